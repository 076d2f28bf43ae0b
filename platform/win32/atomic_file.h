// The one way a file is written: the bytes go into a temporary file beside the target, which
// is flushed, synced and renamed over it, and then the folder is synced. The target holds
// either its earlier content or all of the new one. Tables, summaries, PDFs, SVGs, PNGs, NEX
// files and metafiles of the host, the module and the platform are all written through here.
//
//   platform::AtomicFile file(path);
//   file.Write(bytes.data(), bytes.size());
//   if (!file.Commit()) Report(file.Message());  // "cannot write "out.csv": No space left ..."
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/win_types.h"

constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_DIRECTORY = 267;

namespace platform {

// AtomicFile: a file written in pieces and put in place by Commit(). Destroyed without a
// successful Commit, it leaves the target as it was and no temporary file behind. A target
// that exists and is no regular file (a device such as /dev/stdout, a pipe) cannot be
// replaced: it is written straight through, and its write errors are reported the same way.
class AtomicFile {
 public:
  // Creates the temporary file at once; a failure shows in Failed() and Message().
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Write(): appends the bytes; false once anything failed (later writes do nothing).
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Commit(): writes what is buffered, syncs and renames over the target; true when the
  // target now holds every byte written. Runs once; false, with the target as it was, after
  // any failure.
  bool Commit();
  // Abandon(): drops what was written; the target stays as it was.
  void Abandon();

  bool Failed() const { return error_ != 0; }
  // Error(): the system's error number of the first failure, 0 while none.
  int Error() const { return error_; }
  // Message(): the first failure as one line naming the file and the system's reason, as
  // `cannot write "out.csv": No space left on device`; empty while none.
  std::string Message() const;
  const std::string& Path() const { return path_; }
  // TemporaryPath(): the temporary file, for a writer that fills it by name instead of
  // through Write (a database library writing a database there), and closes it before
  // Commit; Commit then syncs it, renames it over the target and syncs the folder, as for
  // Write. Empty when there is none: the target is written straight through, or it failed.
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  void Fail(const char* what, int error);
  bool Flush();
  void Close();

  std::string path_;       // as the caller named it
  std::string target_;     // where the file goes (a symbolic link's target)
  std::string temporary_;  // empty when writing straight through
  int fd_ = -1;
  int error_ = 0;
  const char* what_ = "";
  bool done_ = false;
  std::vector<uint8_t> buffer_;
};

// WriteFileAtomically(): the whole file at once through an AtomicFile; false on failure,
// with its one-line message in *message when given.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* message = nullptr);
inline bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                                std::string* message = nullptr) {
  return WriteFileAtomically(path, bytes.data(), bytes.size(), message);
}
inline bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                std::string* message = nullptr) {
  return WriteFileAtomically(path, bytes.data(), bytes.size(), message);
}

// Win32ErrorFromErrno(): the Win32 error a writer of the platform answers for a system error
// number (ERROR_DISK_FULL for ENOSPC, ERROR_ACCESS_DENIED for EACCES, ...).
DWORD Win32ErrorFromErrno(int error);

}  // namespace platform
