#include "foundation/storage_stream.h"

#include <algorithm>
#include <limits>

namespace {

LARGE_INTEGER Offset(int64_t value) {
  LARGE_INTEGER offset{};
  offset.QuadPart = value;
  return offset;
}

}  // namespace

// ---- StorageStreamBuf ----

StorageStreamBuf::~StorageStreamBuf() {
  if (open_) Close();
}

StorageStreamBuf* StorageStreamBuf::Open(IStream* stream) {
  if (open_ || !stream) return nullptr;
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return nullptr;
  if (stat.pwcsName) CoTaskMemFree(stat.pwcsName);
  switch (stat.grfMode & 3) {
    case STGM_READ: mode_ = kReadable; break;
    case STGM_WRITE: mode_ = kWritable; break;
    default: mode_ = kReadable | kWritable; break;
  }
  stream->AddRef();
  stream_ = stream;
  // A stream that cannot tell its position is taken to stand at 0: sequential reading and
  // writing still work, only positions are relative to where we began.
  ULARGE_INTEGER position{};
  if (FAILED(stream->Seek(Offset(0), STREAM_SEEK_CUR, &position)) ||
      position.QuadPart > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    position.QuadPart = 0;
  }
  streamPos_ = static_cast<int64_t>(position.QuadPart);
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  highWater_ = 0;
  writeFailed_ = false;
  readFailed_ = false;
  open_ = true;
  return this;
}

bool StorageStreamBuf::Close() {
  if (!open_) return false;
  bool ok = true;
  if (OutputPending() || (gptr() && gptr() < egptr())) ok = sync() == 0;
  ok = ok && !writeFailed_;
  stream_->Release();
  stream_ = nullptr;
  open_ = false;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  highWater_ = 0;
  return ok;
}

void StorageStreamBuf::DiscardOutput() {
  setp(nullptr, nullptr);
  highWater_ = 0;
}

bool StorageStreamBuf::OutputPending() const {
  return pbase() && (pptr() > pbase() || highWater_ > 0);
}

void StorageStreamBuf::RaiseHighWater(int fill) { highWater_ = std::max(highWater_, fill); }

int64_t StorageStreamBuf::CurrentPosition() const {
  if (pbase()) return streamPos_ + (pptr() - pbase());
  if (gptr()) return streamPos_ - (egptr() - gptr());
  return streamPos_;
}

int64_t StorageStreamBuf::BytesLeft() {
  if (!open_ || OutputPending()) return -1;
  STATSTG stat{};
  if (FAILED(stream_->Stat(&stat, STATFLAG_NONAME))) return -1;
  if (stat.pwcsName) CoTaskMemFree(stat.pwcsName);
  const uint64_t size = stat.cbSize.QuadPart;
  const int64_t at = CurrentPosition();
  if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) || at < 0) return -1;
  return size > static_cast<uint64_t>(at) ? static_cast<int64_t>(size - static_cast<uint64_t>(at))
                                           : 0;
}

StorageStreamBuf::int_type StorageStreamBuf::underflow() {
  if (!open_ || !(mode_ & kReadable) || readFailed_) return traits_type::eof();
  if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (sync() == -1) return traits_type::eof();
  ULONG read = 0;
  const HRESULT hr = stream_->Read(buffer_, kBufferSize, &read);
  read = std::min<ULONG>(read, kBufferSize);
  streamPos_ += read;
  if (FAILED(hr)) {
    // The IStream may have moved past bytes we do not trust: reading on would skip them.
    readFailed_ = true;
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }
  if (read == 0) {
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }
  setg(buffer_, buffer_, buffer_ + read);
  return traits_type::to_int_type(*gptr());
}

StorageStreamBuf::int_type StorageStreamBuf::overflow(int_type c) {
  if (!open_ || !(mode_ & kWritable) || writeFailed_) return traits_type::eof();
  if (sync() == -1) return traits_type::eof();
  setp(buffer_, buffer_ + kBufferSize);
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int StorageStreamBuf::sync() {
  if (!open_) return -1;
  if (pbase()) {
    const int fill = static_cast<int>(pptr() - pbase());
    const int count = std::max(fill, highWater_);
    if (count > 0) {
      if (writeFailed_) return -1;
      ULONG written = 0;
      const HRESULT hr = stream_->Write(pbase(), static_cast<ULONG>(count), &written);
      streamPos_ += std::min<ULONG>(written, static_cast<ULONG>(count));
      bool ok = SUCCEEDED(hr) && written == static_cast<ULONG>(count);
      if (ok && fill < count) {
        // The write pointer had gone back inside the buffer: the next byte belongs there,
        // not after the high-water mark.
        ULARGE_INTEGER position{};
        ok = SUCCEEDED(stream_->Seek(Offset(fill - count), STREAM_SEEK_CUR, &position));
        if (ok) streamPos_ = static_cast<int64_t>(position.QuadPart);
      }
      if (!ok) {
        // What the buffer held is lost, and the IStream's position is no longer known: all
        // further output is refused so that nothing lands in the wrong place.
        writeFailed_ = true;
        DiscardOutput();
        return -1;
      }
    }
    DiscardOutput();
    return 0;
  }
  if (gptr()) {
    const int64_t unread = egptr() - gptr();
    if (unread > 0) {
      ULARGE_INTEGER position{};
      // On failure the buffer stays as it is, so that reading can go on from it.
      if (FAILED(stream_->Seek(Offset(-unread), STREAM_SEEK_CUR, &position))) return -1;
      streamPos_ = static_cast<int64_t>(position.QuadPart);
    }
    setg(nullptr, nullptr, nullptr);
  }
  return 0;
}

int64_t StorageStreamBuf::Target(off_type offset, std::ios_base::seekdir dir) const {
  const int64_t base = dir == std::ios_base::beg ? 0 : CurrentPosition();
  int64_t target = 0;
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0) return -1;
  return target;
}

StorageStreamBuf::pos_type StorageStreamBuf::SeekStream(off_type offset,
                                                        std::ios_base::seekdir dir) {
  if (!open_) return pos_type(off_type(-1));
  LARGE_INTEGER move{};
  DWORD origin = STREAM_SEEK_SET;
  if (dir == std::ios_base::end) {
    move.QuadPart = offset;
    origin = STREAM_SEEK_END;
  } else {
    // Relative seeks are made absolute from the logical position before synchronising: after
    // it the IStream may stand at the end of output that the write pointer had gone back into.
    const int64_t target = Target(offset, dir);
    if (target < 0) return pos_type(off_type(-1));
    move.QuadPart = target;
  }
  if (sync() == -1) return pos_type(off_type(-1));
  ULARGE_INTEGER position{};
  if (FAILED(stream_->Seek(move, origin, &position)) ||
      position.QuadPart > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return pos_type(off_type(-1));
  }
  streamPos_ = static_cast<int64_t>(position.QuadPart);
  return pos_type(off_type(streamPos_));
}

StorageStreamBuf::pos_type StorageStreamBuf::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode) {
  if (!open_) return pos_type(off_type(-1));
  if (dir == std::ios_base::cur && offset == 0) return pos_type(off_type(CurrentPosition()));
  return SeekStream(offset, dir);
}

StorageStreamBuf::pos_type StorageStreamBuf::seekpos(pos_type position,
                                                     std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

// ---- StorageInStreamBuf, StorageOutStreamBuf ----

StorageInStreamBuf::pos_type StorageInStreamBuf::seekoff(off_type offset,
                                                         std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which) {
  if (!IsOpen()) return pos_type(off_type(-1));
  if (gptr() && dir != std::ios_base::end) {
    const int64_t target = Target(offset, dir);
    const int64_t start = StreamPosition() - (egptr() - eback());
    if (target >= start && target <= StreamPosition()) {
      setg(eback(), eback() + (target - start), egptr());
      return pos_type(off_type(target));
    }
  }
  return StorageStreamBuf::seekoff(offset, dir, which);
}

StorageOutStreamBuf::pos_type StorageOutStreamBuf::seekoff(off_type offset,
                                                           std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which) {
  if (!IsOpen()) return pos_type(off_type(-1));
  if (pbase() && dir != std::ios_base::end) {
    RaiseHighWater(static_cast<int>(pptr() - pbase()));
    const int64_t target = Target(offset, dir);
    if (target >= StreamPosition() && target <= StreamPosition() + HighWater()) {
      setp(pbase(), epptr());
      pbump(static_cast<int>(target - StreamPosition()));
      return pos_type(off_type(target));
    }
  }
  return StorageStreamBuf::seekoff(offset, dir, which);
}

// ---- StorageBinOStreamLite ----

StorageBinOStreamLite::StorageBinOStreamLite(IStream* stream) {
  // The buffer is a member, built after the stream base: it is handed over here.
  SetStreamBuffer(&buffer_);
  if (!buffer_.Open(stream)) {
    SetError(kStorageFailed);
    return;
  }
  *this << QMK::BinStreamHeader::Word(QMK::BinStreamHeader::kCurrentVersion);
}

StorageBinOStreamLite::~StorageBinOStreamLite() {
  if (buffer_.IsOpen()) buffer_.Close();
  SetStreamBuffer(nullptr);
}

HRESULT StorageBinOStreamLite::Close() {
  if (buffer_.IsOpen() && !buffer_.Close()) SetError(kStorageFailed);
  return Result();
}

HRESULT StorageBinOStreamLite::Reset() {
  QMK::BinOStream::Reset();
  if (buffer_.IsOpen()) {
    // Output still in the buffer would otherwise be written over the new, shorter text.
    buffer_.DiscardOutput();
    // Old bytes behind a shorter rewrite would read as data: a failed truncation is an error.
    if (FAILED(buffer_.Stream()->SetSize(ULARGE_INTEGER{}))) SetError(kTransferFailed);
  }
  return Result();
}

// ---- StorageBinIStreamLite ----

StorageBinIStreamLite::StorageBinIStreamLite(IStream* stream) {
  SetStreamBuffer(&buffer_);
  if (!buffer_.Open(stream)) SetError(kStorageFailed);
  ReadHeader();
}

StorageBinIStreamLite::~StorageBinIStreamLite() {
  if (buffer_.IsOpen()) buffer_.Close();
  SetStreamBuffer(nullptr);
}

HRESULT StorageBinIStreamLite::Close() {
  if (buffer_.IsOpen() && !buffer_.Close()) SetError(kTransferFailed);
  return Result();
}
