// A file system small enough to fill: a 64 KiB tmpfs mounted for one test, which can be
// filled to the last byte or made read-only. Mounting needs root; without it the tests that
// fill it skip and say why, and a read-only folder is one without write permission. The
// writers' tests (platform, analysis, host) share it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_fs {

// ReadBytes(): the whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in a folder, sorted: a writer that failed leaves no temporary file.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SmallFileSystem {
 public:
  SmallFileSystem() {
    namespace fs = std::filesystem;
    folder_ = fs::temp_directory_path() /
              ("small-fs-" + std::to_string(getpid()) + "-" + std::to_string(Counter()++));
    fs::create_directories(folder_);
    if (geteuid() != 0) {
      reason_ = "mounting a small tmpfs needs root";
    } else if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      reason_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    chmod(folder_.c_str(), 0755);
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // Usable(): mounted; otherwise SkipReason() says why not.
  bool Usable() const { return mounted_; }
  const std::string& SkipReason() const { return reason_; }
  const std::filesystem::path& Folder() const { return folder_; }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Fill(): writes a filler file until the file system has no byte left.
  void Fill() const {
    const int fd = open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> chunk(512, 'f');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    while (write(fd, chunk.data(), 1) > 0) {
    }
    close(fd);
  }
  // MakeReadOnly(): remounts the file system read-only (root ignores permissions); without
  // the mount, takes the folder's write permission away.
  void MakeReadOnly() const {
    if (!mounted_) {
      ASSERT_EQ(chmod(folder_.c_str(), 0555), 0) << std::strerror(errno);
      return;
    }
    ASSERT_EQ(mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
        << std::strerror(errno);
  }
  // ReadOnlyReason(): the system's reason a write into the read-only folder fails.
  std::string ReadOnlyReason() const { return std::strerror(mounted_ ? EROFS : EACCES); }

 private:
  static int& Counter() {
    static int counter = 0;
    return counter;
  }

  std::filesystem::path folder_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace test_fs

// Skips the test, with the reason, when the small file system cannot be had.
#define SKIP_WITHOUT_SMALL_FILE_SYSTEM(fs) \
  if (!(fs).Usable()) GTEST_SKIP() << (fs).SkipReason()
