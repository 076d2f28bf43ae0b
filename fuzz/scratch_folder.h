// ScratchFile: the file a fuzz target hands its input to, for readers that take a path. It lies
// in a folder of the process's own under /tmp, made once and removed with its content when the
// process ends; each input overwrites the file.
//
//   static fuzz::ScratchFolder folder;
//   const std::string path = folder.Write("input.edf", data, size);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzz {

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/neuvane-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Write(): the bytes as the folder's file `name`, replacing what an earlier input left there
  // (written plainly: a scratch copy of the input, not a file anyone keeps); aborts when the
  // file cannot be written, since the input would not be tested.
  std::string Write(const std::string& name, const uint8_t* data, size_t size) const {
    const std::string path = path_ + "/" + name;
    // Removed first: ext4 flushes a file that is cut to nothing and written again when it is
    // closed, which would make each input wait for the disk.
    unlink(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return path;
  }

 private:
  std::string path_;
};

}  // namespace fuzz
