/*
 * Provides two stream objects behind IStream, one over a byte vector and one over a file
 * descriptor, and the task allocator used for the names they hand out. Callers obtain them from
 * CreateMemoryStream and CreateFileStream; the latter opens and checks the file before a stream
 * takes over the descriptor. Each stream keeps its own position under its own mutex, and a
 * position may lie past the end of the data. CopyTo of both kinds runs through CopyStream, which
 * only calls Read and Write, so source and target can be of different kinds. The memory stream can
 * also play out configured faults, and the helpers that inspect it find it through a private
 * interface id.
 */
#include "platform/com/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "platform/com/codepage.h"
#include "platform/com/com_object.h"

// malloc(0) may return null, which a caller would take for a failed allocation, so a request for 0
// bytes asks for 1.
void* CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* p) { std::free(p); }

namespace platform {
namespace {

// A memory stream never grows past this: a seek far beyond the end followed by a write must be
// refused, not turned into a gigantic zero-filled allocation.
constexpr uint64_t kMaxMemoryStreamSize = 0x7FFFFFFFu;
constexpr ULONG kCopyChunk = 64 * 1024;

// Answers the memory stream's own object, so that MemoryStreamBytes recognises only its own.
constexpr IID kMemoryStreamIid = MakeGuid("{5B0E3C71-9A4D-4E1F-8C27-D1A6F0B3E905}");

// The copy comes from CoTaskMemAlloc, so whoever receives the STATSTG releases it with
// CoTaskMemFree. An empty name still yields a buffer, holding just the closing 0. When allocation
// fails, pwcsName is left untouched.
HRESULT CopyName(std::u16string_view name, STATSTG* stat) {
  auto* text = static_cast<OLECHAR*>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  if (!text) return STG_E_INSUFFICIENTMEMORY;
  std::copy(name.begin(), name.end(), text);
  text[name.size()] = 0;
  stat->pwcsName = text;
  return S_OK;
}

// New position of a seek from base by move; false when it would fall before 0 or overflow.
bool SeekTarget(uint64_t base, int64_t move, uint64_t& target) {
  // A base above the signed maximum would turn negative in the cast below. With base 10, a move of
  // -4 gives 6, while -11 gives -1 and is refused; target is written only on success.
  if (base > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
  int64_t result = 0;
  if (__builtin_add_overflow(static_cast<int64_t>(base), move, &result) || result < 0) return false;
  target = static_cast<uint64_t>(result);
  return true;
}

// Reads from source and writes to target in chunks; both counts are reported, also on failure.
HRESULT CopyStream(IStream* source, IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) {
  // Both counts are cleared first, so that they hold 0 on the early returns below as well.
  if (read) read->QuadPart = 0;
  if (written) written->QuadPart = 0;
  if (!target) return STG_E_INVALIDPOINTER;
  std::vector<uint8_t> buffer;
  try {
    // A small copy gets a small buffer: 100 bytes allocate 100, anything from 64 KiB up allocates
    // one chunk.
    buffer.resize(static_cast<size_t>(std::min<uint64_t>(bytes.QuadPart, kCopyChunk)));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  uint64_t totalRead = 0;
  uint64_t totalWritten = 0;
  HRESULT hr = S_OK;
  // Copying 150000 bytes takes chunks of 65536, 65536 and 18928. If the source holds only 70000,
  // the second read returns 4464 and the loop ends there; running out of source is not a failure.
  while (totalRead < bytes.QuadPart) {
    const auto want =
        static_cast<ULONG>(std::min<uint64_t>(bytes.QuadPart - totalRead, kCopyChunk));
    ULONG got = 0;
    hr = source->Read(buffer.data(), want, &got);
    if (FAILED(hr)) break;
    totalRead += got;
    if (got == 0) break;
    ULONG put = 0;
    hr = target->Write(buffer.data(), got, &put);
    // Added before the result is checked, so that bytes taken by a Write that then failed still
    // count. The two totals can therefore differ.
    totalWritten += put;
    if (FAILED(hr)) break;
    // A target that reports success but takes less than offered counts as full; going on would
    // leave a hole in the copied data.
    if (put < got) {
      hr = STG_E_MEDIUMFULL;
      break;
    }
    if (got < want) break;
  }
  if (read) read->QuadPart = totalRead;
  if (written) written->QuadPart = totalWritten;
  // Other success codes from Read or Write are folded into S_OK.
  return FAILED(hr) ? hr : S_OK;
}

FILETIME ToFileTime(const timespec& time) {
  // 100-nanosecond units since 1601-01-01, as Windows counts file times.
  constexpr uint64_t kUnixEpochIn1601 = 116444736000000000ull;
  // One second after the Unix epoch gives 116444736010000000, and 250 ns add 2 ticks, the rest
  // being dropped. A negative tv_sec wraps in the unsigned arithmetic and still yields the right
  // earlier time, as long as it is not before 1601.
  const uint64_t ticks = kUnixEpochIn1601 + static_cast<uint64_t>(time.tv_sec) * 10000000ull +
                         static_cast<uint64_t>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

// One mutex guards the bytes, the position, the faults and the counters, so each Read, Write or
// Seek is atomic. A CopyTo is not: other callers can move the position between its chunks.
class MemoryStream final : public ComObject<MemoryStream, IStream> {
 public:
  MemoryStream(std::vector<uint8_t> bytes, const MemoryStreamFaults& faults)
      : bytes_(std::move(bytes)), faults_(faults) {}

  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    if (faults_.failRead) return STG_E_READFAULT;
    // Reading at or past the end succeeds with 0 bytes. The check also keeps the subtraction below
    // from wrapping when a seek has gone past the end.
    if (position_ >= bytes_.size()) return S_OK;
    const auto count = static_cast<ULONG>(std::min<uint64_t>(bytes, bytes_.size() - position_));
    // A null buffer is accepted for 0 bytes, and memcpy must not be handed one.
    if (count) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (read) *read = count;
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    if (faults_.readOnly) return STG_E_ACCESSDENIED;
    if (faults_.failWrite) return STG_E_WRITEFAULT;
    // A negative failWriteAfter turns this off. With 2, two writes succeed and the third fails, as
    // do those after it.
    if (faults_.failWriteAfter >= 0 && writeCalls_ >= static_cast<uint64_t>(faults_.failWriteAfter))
      return STG_E_WRITEFAULT;
    // Room is what remains below the size cap from the current position, not from the end of the
    // data; at or beyond the cap it is 0.
    uint64_t room = position_ < kMaxMemoryStreamSize ? kMaxMemoryStreamSize - position_ : 0;
    if (faults_.writeLimit >= 0) {
      const auto limit = static_cast<uint64_t>(faults_.writeLimit);
      // The limit counts bytes accepted over the stream's life, so seeking back and overwriting
      // uses it up too. With a limit of 10 and 8 already accepted, a Write of 5 stores 2 and
      // returns STG_E_MEDIUMFULL.
      room = std::min(room, accepted_ < limit ? limit - accepted_ : 0);
    }
    const auto count = static_cast<ULONG>(std::min<uint64_t>(bytes, room));
    if (count) {
      try {
        // Writing past the end after a seek leaves zeros in the gap.
        if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
      } catch (const std::exception&) {
        return STG_E_MEDIUMFULL;
      }
      std::memcpy(bytes_.data() + position_, buffer, count);
      position_ += count;
      accepted_ += count;
    }
    if (written) *written = count;
    // A partial write keeps what it stored and has moved the position, but it is reported as an
    // error and does not count as a succeeded call.
    if (count < bytes) return STG_E_MEDIUMFULL;
    ++writeCalls_;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::lock_guard lock(mutex_);
    if (faults_.failSeek) return STG_E_SEEKERROR;
    uint64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = position_; break;
      case STREAM_SEEK_END: base = bytes_.size(); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    uint64_t target = 0;
    // Only positions before 0 or beyond the signed range are refused. Seeking past the end is
    // allowed and does not grow the data; a later Write does.
    if (!SeekTarget(base, move.QuadPart, target)) return STG_E_INVALIDFUNCTION;
    position_ = target;
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    std::lock_guard lock(mutex_);
    if (faults_.failSetSize) return STG_E_MEDIUMFULL;
    if (faults_.readOnly) return STG_E_ACCESSDENIED;
    if (size.QuadPart > kMaxMemoryStreamSize) return STG_E_MEDIUMFULL;
    try {
      // Growing fills with zeros. The position stays put, so after shrinking it may lie past the
      // end, where Read returns nothing.
      bytes_.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::exception&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    // The lock is not held across the copy: the target may be this very stream.
    return CopyStream(this, target, bytes, read, written);
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    if (flags & ~STATFLAG_NONAME) return STG_E_INVALIDFLAG;
    std::lock_guard lock(mutex_);
    if (faults_.failStat) return STG_E_INVALIDFUNCTION;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    stat->grfMode = faults_.readOnly ? STGM_READ : STGM_READWRITE;
    // A memory stream has no name of its own; the caller still gets one to free.
    if (!(flags & STATFLAG_NONAME)) return CopyName(u"", stat);
    return S_OK;
  }

  HRESULT Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::lock_guard lock(mutex_);
    try {
      // The clone gets its own copy of the bytes, so later writes to one stream do not show in the
      // other. Position and counters come along, which makes the clone reach its write faults at
      // the same point as the original would.
      auto* copy = new MemoryStream(bytes_, faults_);
      copy->position_ = position_;
      copy->accepted_ = accepted_;
      copy->writeCalls_ = writeCalls_;
      copy->InternalAddRef();
      *out = copy;
    } catch (const std::exception&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }

  // Stores a MemoryStream pointer, not an IStream one; AsMemoryStream casts the void pointer back
  // to exactly this type, so the two must change together. The added reference belongs to the
  // caller.
  bool QueryExtraInterface(REFIID iid, void** out) {
    if (iid != kMemoryStreamIid) return false;
    InternalAddRef();
    *out = this;
    return true;
  }

  // Returns a copy taken under the lock, so the caller can read it while others keep writing.
  std::vector<uint8_t> Bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

  void SetFaults(const MemoryStreamFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  MemoryStreamFaults faults_;
  uint64_t accepted_ = 0;    // bytes taken by Write in all, for writeLimit
  uint64_t writeCalls_ = 0;  // Write calls that succeeded, for failWriteAfter
};

namespace {

// The memory stream behind stream, with a reference; null for any other stream.
ComPtr<MemoryStream> AsMemoryStream(IStream* stream) {
  if (!stream) return nullptr;
  void* object = nullptr;
  if (FAILED(stream->QueryInterface(kMemoryStreamIid, &object)) || !object) return nullptr;
  // Adopt takes over the reference that QueryInterface added, without adding a second one.
  return ComPtr<MemoryStream>::Adopt(static_cast<MemoryStream*>(object));
}

// Owns its descriptor and closes it on destruction. Transfers name their offset explicitly and
// leave the kernel's file offset unused; position_ alone says where the next one starts.
class FileStream final : public ComObject<FileStream, IStream> {
 public:
  FileStream(int fd, DWORD access, std::string path)
      : fd_(fd), access_(access), path_(std::move(path)) {}
  ~FileStream() override { ::close(fd_); }

  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    if (access_ == STGM_WRITE) return STG_E_ACCESSDENIED;
    std::lock_guard lock(mutex_);
    // Far past any file an offset can name: nothing to read.
    if (position_ > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - bytes) return S_OK;
    ULONG done = 0;
    HRESULT hr = S_OK;
    // pread may return less than asked, so it is repeated until the request is met, the file ends
    // or an error occurs. If 100 bytes are wanted and 60 remain, the result is S_OK with 60. Bytes
    // read before an error are still reported and move the position.
    while (done < bytes) {
      const ssize_t n = ::pread(fd_, static_cast<uint8_t*>(buffer) + done, bytes - done,
                                static_cast<off_t>(position_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        hr = STG_E_READFAULT;
        break;
      }
      if (n == 0) break;
      done += static_cast<ULONG>(n);
    }
    position_ += done;
    if (read) *read = done;
    return hr;
  }

  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    if (access_ == STGM_READ) return STG_E_ACCESSDENIED;
    std::lock_guard lock(mutex_);
    // Subtracting bytes from the maximum, rather than adding it to the position, keeps the test
    // itself from overflowing.
    if (position_ > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - bytes)
      return STG_E_MEDIUMFULL;
    ULONG done = 0;
    HRESULT hr = S_OK;
    while (done < bytes) {
      const ssize_t n = ::pwrite(fd_, static_cast<const uint8_t*>(buffer) + done, bytes - done,
                                 static_cast<off_t>(position_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A pwrite that takes nothing counts as full; retrying it could loop forever. errno is
        // meaningful only for a negative result, hence the test for 0 first.
        hr = (n == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) ? STG_E_MEDIUMFULL
                                                                              : STG_E_WRITEFAULT;
        break;
      }
      done += static_cast<ULONG>(n);
    }
    position_ += done;
    if (written) *written = done;
    return hr;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::lock_guard lock(mutex_);
    uint64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = position_; break;
      case STREAM_SEEK_END: {
        struct stat info {};
        // The size is asked for on each seek, since a clone or another process may have changed
        // the file.
        if (::fstat(fd_, &info) != 0) return STG_E_SEEKERROR;
        base = static_cast<uint64_t>(info.st_size);
        break;
      }
      default: return STG_E_INVALIDFUNCTION;
    }
    uint64_t target = 0;
    if (!SeekTarget(base, move.QuadPart, target)) return STG_E_INVALIDFUNCTION;
    position_ = target;
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (access_ == STGM_READ) return STG_E_ACCESSDENIED;
    if (size.QuadPart > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
      return STG_E_MEDIUMFULL;
    std::lock_guard lock(mutex_);
    // ftruncate does not touch position_, so the stream may stand past the new end, as with the
    // memory stream.
    while (::ftruncate(fd_, static_cast<off_t>(size.QuadPart)) != 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC || errno == EFBIG ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    return CopyStream(this, target, bytes, read, written);
  }

  HRESULT Commit(DWORD) override {
    if (access_ == STGM_READ) return S_OK;
    // fsync answers EINVAL for descriptors that cannot be synchronised; there is nothing to flush
    // then, so it counts as success.
    return ::fsync(fd_) == 0 || errno == EINVAL ? S_OK : STG_E_WRITEFAULT;
  }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    if (flags & ~STATFLAG_NONAME) return STG_E_INVALIDFLAG;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return STG_E_ACCESSDENIED;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<uint64_t>(info.st_size);
    stat->mtime = ToFileTime(info.st_mtim);
    stat->ctime = ToFileTime(info.st_ctim);
    stat->atime = ToFileTime(info.st_atim);
    stat->grfMode = access_;
    if (flags & STATFLAG_NONAME) return S_OK;
    try {
      return CopyName(Utf8ToUtf16(path_), stat);
    } catch (const std::exception&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
  }

  HRESULT Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    // Positions are our own (pread/pwrite), so a duplicate descriptor keeps the clone apart.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return STG_E_INSUFFICIENTMEMORY;
    try {
      auto* copy = new FileStream(fd, access_, path_);
      {
        // Only the position can change after construction, so it is the one member read under the
        // lock. Unlike a memory clone, this one shares the file's contents with the original.
        std::lock_guard lock(mutex_);
        copy->position_ = position_;
      }
      copy->InternalAddRef();
      *out = copy;
    } catch (const std::exception&) {
      ::close(fd);
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }

 private:
  const int fd_;
  const DWORD access_;
  const std::string path_;
  // Guards position_ and is held across the transfer, so that two concurrent reads or writes
  // cannot use the same offset.
  std::mutex mutex_;
  uint64_t position_ = 0;
};

HRESULT OpenErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return STG_E_FILENOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT: return STG_E_MEDIUMFULL;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    default: return E_FAIL;
  }
}

}  // namespace

// The position starts at 0, so a first Write overwrites the initial bytes instead of appending: 2
// bytes written to a stream of 4 leave its size at 4.
IStream* CreateMemoryStream(std::vector<uint8_t> initial, MemoryStreamFaults faults) {
  return MemoryStream::Create<MemoryStream>(std::move(initial), faults);
}

// An empty result can mean an empty memory stream, a null pointer or a stream of another kind.
std::vector<uint8_t> MemoryStreamBytes(IStream* stream) {
  const ComPtr<MemoryStream> memory = AsMemoryStream(stream);
  return memory ? memory->Bytes() : std::vector<uint8_t>{};
}

void SetMemoryStreamFaults(IStream* stream, const MemoryStreamFaults& faults) {
  if (const ComPtr<MemoryStream> memory = AsMemoryStream(stream)) memory->SetFaults(faults);
}

IStream* CreateFileStream(const std::string& path, DWORD mode, HRESULT* hr) {
  HRESULT ignored = S_OK;
  HRESULT& result = hr ? *hr : ignored;
  // The low two bits select the access; a value matching none of the three modes is refused below.
  // Of the remaining bits only STGM_CREATE has an effect.
  const DWORD access = mode & 3;
  const bool create = (mode & STGM_CREATE) != 0;
  int flags = O_CLOEXEC;
  if (access == STGM_READ) {
    // Creating would truncate a file that was only to be read.
    if (create) {
      result = STG_E_INVALIDFLAG;
      return nullptr;
    }
    flags |= O_RDONLY;
  } else if (access == STGM_WRITE || access == STGM_READWRITE) {
    flags |= access == STGM_WRITE ? O_WRONLY : O_RDWR;
    // With STGM_CREATE an existing file loses its contents on opening; without it a missing file
    // is an error.
    if (create) flags |= O_CREAT | O_TRUNC;
  } else {
    result = STG_E_INVALIDFLAG;
    return nullptr;
  }
  // c_str() ends at the first 0 character, so a path containing one would open a different,
  // shorter name.
  if (path.empty() || path.find('\0') != std::string::npos) {
    result = STG_E_FILENOTFOUND;
    return nullptr;
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result = OpenErrorFromErrno(errno);
    return nullptr;
  }
  struct stat info {};
  // A read-only open also succeeds on a directory, and pipes or devices lack the size and offsets
  // the stream relies on, so only regular files pass. If fstat itself fails, info is still zeroed
  // and the result is STG_E_INVALIDFUNCTION.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = S_ISDIR(info.st_mode) ? STG_E_ACCESSDENIED : STG_E_INVALIDFUNCTION;
    ::close(fd);
    return nullptr;
  }
  try {
    // Until construction succeeds the descriptor has no owner, which is why the handler below
    // closes it; afterwards the stream's destructor does.
    IStream* stream = FileStream::Create<FileStream>(fd, access, path);
    result = S_OK;
    return stream;
  } catch (const std::exception&) {
    ::close(fd);
    result = STG_E_INSUFFICIENTMEMORY;
    return nullptr;
  }
}

}  // namespace platform
