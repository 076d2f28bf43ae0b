#include "platform/win32/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBufferSize = 64 * 1024;

// A name of our own beside the target, so that the rename stays within one file system.
std::string TemporaryName(const fs::path& folder, const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return (folder / ("." + name + "." + std::to_string(getpid()) + "-" +
                    std::to_string(counter++) + ".tmp"))
      .string();
}

// The file a symbolic link names is the one replaced, not the link.
std::string ResolvedTarget(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  const std::string name = fs::path(path_).filename().string();
  if (path_.empty()) {
    Fail("write", ENOENT);
    return;
  }
  if (name.empty() || name == "." || name == "..") {
    Fail("write", EISDIR);
    return;
  }
  target_ = ResolvedTarget(path_);

  struct stat existing {};
  const bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    Fail("write", EISDIR);
    return;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    do {
      fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail("write", errno);
    return;
  }

  const fs::path target(target_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string targetName = target.filename().string();
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = TemporaryName(folder, targetName);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    Fail("write", error);
    return;
  }
  // A file that is replaced keeps its permissions.
  if (exists) fchmod(fd_, existing.st_mode & 07777);
  buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
  if (!done_) Abandon();
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (done_ || Failed()) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t room = kBufferSize - buffer_.size();
    const size_t part = std::min(room, size);
    buffer_.insert(buffer_.end(), bytes, bytes + part);
    bytes += part;
    size -= part;
    if (buffer_.size() == kBufferSize && !Flush()) return false;
  }
  return true;
}

bool AtomicFile::Flush() {
  size_t written = 0;
  while (written < buffer_.size()) {
    const ssize_t n = write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail("write", n < 0 ? errno : ENOSPC);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  buffer_.clear();
  return true;
}

void AtomicFile::Close() {
  if (fd_ < 0) return;
  // The descriptor is gone whatever close answers; only the first failure is kept.
  if (close(fd_) != 0 && !Failed()) Fail("write", errno);
  fd_ = -1;
}

bool AtomicFile::Commit() {
  if (done_) return false;
  if (!Failed() && Flush()) {
    // A device or a pipe has nothing to sync; a file that does not sync is not written.
    if (fsync(fd_) != 0 && !(temporary_.empty() && (errno == EINVAL || errno == EROFS)))
      Fail("write", errno);
  }
  Close();
  if (Failed() || temporary_.empty()) {
    Abandon();
    return !Failed();
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail("replace", errno);
    Abandon();
    return false;
  }
  temporary_.clear();
  done_ = true;
  // The new content is in place once renamed; syncing the folder makes the new name last
  // through a crash, where the system can (a folder that cannot be synced is no failure).
  const fs::path target(target_);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void AtomicFile::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  buffer_.clear();
  done_ = true;
}

void AtomicFile::Fail(const char* what, int error) {
  if (Failed()) return;
  what_ = what;
  error_ = error != 0 ? error : EIO;
}

std::string AtomicFile::Message() const {
  if (!Failed()) return std::string();
  return std::string("cannot ") + what_ + " \"" + path_ + "\": " + std::strerror(error_);
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* message) {
  AtomicFile file(path);
  file.Write(data, size);
  const bool ok = file.Commit();
  if (!ok && message) *message = file.Message();
  return ok;
}

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_DIRECTORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_WRITE_FAULT;
  }
}

}  // namespace platform
