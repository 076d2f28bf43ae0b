/*
 * Moves numbers, raw bytes and strings through a std::streambuf, by C++ operators and by interface
 * slots that answer an HRESULT. Payload bytes pass through ReadRaw and WriteRaw, which refuse to
 * work once the stream is in error, so the first failure stops the transfers after it. The slots
 * that can throw run their work inside Guarded, while the operators let a damaged string escape as
 * an exception. ReadHeader has to run before strings are read, because the version it stores
 * selects the string layout.
 */
#include "foundation/bin_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/xqmk.h"

namespace QMK {
namespace {

// Payloads up to this size are read straight into their destination (a damaged length shows
// as a short read). Longer ones are first checked against what the buffer says is left, and
// when it cannot say, read in chunks of this size, so that a damaged length costs no more
// memory than the data that is really there.
constexpr uint64_t kChunkBytes = 1 << 20;

// Every slot answers an HRESULT; what the inside throws becomes one, and the stream stays in
// error, since its position is no longer known to match the data.
template <class Body>
HRESULT Guarded(BinStream& stream, Body body) {
  try {
    return body();
  } catch (const XQMK& error) {
    // The error is set before the code is returned, so later transfers are refused even if the
    // caller ignores this result.
    stream.SetError(BinStream::kTransferFailed);
    return error.Code();
  } catch (const std::bad_alloc&) {
    stream.SetError(BinStream::kTransferFailed);
    return E_OUTOFMEMORY;
  } catch (...) {
    stream.SetError(BinStream::kTransferFailed);
    return E_FAIL;
  }
}

}  // namespace

// ---- BinStream ----

BinStream::~BinStream() {
  if (ownsBuffer_) delete buffer_;
}

// Seeking by 0 from the current position reports where the stream is without moving it. A missing
// buffer, an exception and a refused seek all end the same way: the stream goes into error and the
// answer is -1.
int64_t BinStream::Tell(std::ios_base::openmode which) {
  int64_t position = -1;
  if (buffer_) {
    try {
      position = static_cast<int64_t>(buffer_->pubseekoff(0, std::ios_base::cur, which));
    } catch (...) {
      position = -1;
    }
  }
  if (position < 0) {
    SetError(kTransferFailed);
    return -1;
  }
  return position;
}

// The null check comes first, so a bad argument leaves the stream's state alone. As an example of
// the wrap, position 3,000,000,000 is reported as -1,294,967,296.
HRESULT BinStream::ReportPosition(std::ios_base::openmode which, int* position) {
  if (!position) return E_POINTER;
  const int64_t at = Tell(which);
  // Positions travel as 32 bits; beyond that they wrap, as the interface has always done.
  *position = at < 0 ? -1 : static_cast<int>(static_cast<uint32_t>(at));
  return Result();
}

// ---- BinIStream ----

BinIStream::~BinIStream() {
  // The pointer is cleared before the call, so the attachment hears of the detachment once even if
  // its handler comes back to this stream.
  if (BinStreamAttachment* attachment = std::exchange(attachment_, nullptr)) {
    attachment->StreamDetached();
  }
}

// Succeeds only if all n bytes arrive. After a short read the front of out may already be
// overwritten and the position has moved, so callers must discard what they got. Zero bytes
// succeed without a buffer being needed.
bool BinIStream::ReadRaw(void* out, size_t n) {
  if (!Good()) return false;
  if (n == 0) return true;
  std::streambuf* buffer = StreamBuffer();
  if (!buffer) {
    SetError(kTransferFailed);
    return false;
  }
  const std::streamsize got = buffer->sgetn(static_cast<char*>(out), static_cast<std::streamsize>(n));
  if (got != static_cast<std::streamsize>(n)) {
    SetError(kTransferFailed);
    return false;
  }
  return true;
}

// A stream already in error gets version 0. Otherwise the headerless version is set before the
// first read, so it also stands when fewer than four bytes are there, though the stream is then in
// error. Data without a header needs a buffer that can seek back.
void BinIStream::ReadHeader() {
  if (!Good()) {
    version_ = 0;
    return;
  }
  version_ = BinStreamHeader::kHeaderlessVersion;
  uint32_t word = 0;
  uint8_t bytes[4];
  if (!ReadRaw(bytes, sizeof bytes)) return;
  word = BinStreamBytes::Decode<uint32_t>(bytes);
  if (BinStreamHeader::IsHeader(word)) {
    version_ = BinStreamHeader::VersionOf(word);
    return;
  }
  // No header: those four bytes are the first data.
  if (StreamBuffer()->pubseekoff(-4, std::ios_base::cur, std::ios_base::in) == std::streampos(-1)) {
    SetError(kTransferFailed);
  }
}

// A bool takes four bytes and every nonzero value reads as true, so a stored 2 gives true. On a
// failed read the value is left as it was.
BinIStream& BinIStream::operator>>(bool& value) {
  int32_t stored = 0;
  uint8_t bytes[4];
  if (ReadRaw(bytes, sizeof bytes)) {
    stored = BinStreamBytes::Decode<int32_t>(bytes);
    value = stored != 0;
  }
  return *this;
}

// Does not return: callers go on after it as if their check had passed. The text is cleared first,
// so nobody sees a half-read string.
void BinIStream::Damaged(String& text) {
  text.Clear();
  SetError(kTransferFailed);
  throw XQMK(kXQMKDamagedString);
}

// A result of -1 means the buffer cannot tell, which is also the answer when there is no buffer.
int64_t BinIStream::BytesKnownLeft() {
  auto* hint = dynamic_cast<InputSizeHint*>(StreamBuffer());
  return hint ? hint->BytesLeft() : -1;
}

// Grows the container by one chunk at a time, and only after the chunk before it has fully
// arrived. 1,200,000 UTF-16 units, for example, are read as 524,288, 524,288 and 151,424. On
// failure the container keeps an incomplete tail and must be thrown away.
template <class Unit, class Container>
bool BinIStream::ReadChunked(uint64_t units, Container& out) {
  const uint64_t chunkUnits = kChunkBytes / sizeof(Unit);
  uint64_t done = 0;
  while (done < units) {
    const uint64_t step = std::min(units - done, chunkUnits);
    out.resize(static_cast<size_t>(done + step));
    if (!ReadRaw(out.data() + done, static_cast<size_t>(step * sizeof(Unit)))) return false;
    done += step;
  }
  return true;
}

// Reads n stored units. "abc" with its terminator has n = 4 and gets length 3; three units without
// a terminator also give length 3. The test for n == 0 has to come first there, since no last unit
// exists to look at.
void BinIStream::ReadUtf16(String& text, uint32_t n) {
  const uint64_t bytes = uint64_t{n} * 2;
  const int64_t left = bytes > kChunkBytes ? BytesKnownLeft() : -1;
  if (left >= 0 && bytes > static_cast<uint64_t>(left)) Damaged(text);

  char16_t* units = nullptr;
  // The string's present buffer is reused only when it is large enough and not shared, because
  // writing into a shared one would change other strings too.
  if (bytes <= kChunkBytes || left >= 0) {
    // Room for the text and a terminator we may have to add.
    units = (!text.IsShared() && text.Capacity() >= n + 1) ? text.Buffer() : text.AllocBuffer(n + 1);
    if (!ReadRaw(units, static_cast<size_t>(bytes))) Damaged(text);
  } else {
    // With the length unconfirmed, the data collects in a vector, and the string's own buffer is
    // allocated only when all of it has arrived.
    std::vector<char16_t> read;
    if (!ReadChunked<char16_t>(n, read)) Damaged(text);
    units = text.AllocBuffer(n + 1);
    std::copy(read.begin(), read.end(), units);
  }
  // Units are stored low byte first, so a big-endian machine swaps each one: 0x4100 as read
  // becomes 0x0041.
  if constexpr (std::endian::native == std::endian::big) {
    for (uint32_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
  }
  // n counts the terminator the writer stored; a payload without one gets ours.
  text.SetLength(n == 0 || units[n - 1] != 0 ? n : n - 1);
}

// The bytes go through a std::string because they still need converting from the code page, and
// its c_str supplies the final 0 when the payload has none.
void BinIStream::ReadAnsi(String& text, uint32_t n) {
  const int64_t left = n > kChunkBytes ? BytesKnownLeft() : -1;
  if (left >= 0 && n > static_cast<uint64_t>(left)) Damaged(text);
  std::string bytes;
  if (n <= kChunkBytes || left >= 0) {
    bytes.resize(n);
    if (!ReadRaw(bytes.data(), n)) Damaged(text);
  } else if (!ReadChunked<char>(n, bytes)) {
    Damaged(text);
  }
  // The text ends at its first 0 byte, or after the n bytes.
  text = String(bytes.c_str(), kAnsiCodePageArgument);
}

// Newer streams store a marker, a length and the negated length; older ones store a single
// unsigned length, and the marker then stays 0, which selects the ANSI reader. A negative marker
// selects UTF-16.
BinIStream& BinIStream::operator>>(String& text) {
  int64_t marker = 0;
  int64_t n = 0;
  bool lengthKnown = false;
  if (version_ >= BinStreamString::kFirstMarkedVersion) {
    int32_t words[3] = {0, 0, 0};
    *this >> words[0];
    if (Good()) *this >> words[1];
    if (Good()) *this >> words[2];
    if (Good()) {
      marker = words[0];
      n = words[1];
      // In 64 bits: n = INT32_MIN and check = INT32_MIN must not pass as consistent.
      if (n + int64_t{words[2]} != 0) Damaged(text);
      lengthKnown = true;
    }
  } else {
    uint32_t stored = 0;
    *this >> stored;
    if (Good()) {
      if (stored > BinStreamString::kMaxOldFormLength) Damaged(text);
      n = stored;
      lengthKnown = true;
    }
  }
  // Running out of data within the length words does not throw, unlike damage: the text is emptied
  // and the stream stays in error.
  if (!lengthKnown || !Good()) {
    text.Clear();
    return *this;
  }
  // Negative lengths are damage, and the text plus a terminator must fit a representation.
  if (n < 0 || static_cast<uint64_t>(n) + 1 > QMKString::kMaxCapacity) Damaged(text);
  if (marker < 0) {
    ReadUtf16(text, static_cast<uint32_t>(n));
  } else {
    ReadAnsi(text, static_cast<uint32_t>(n));
  }
  return *this;
}

HRESULT BinIStream::QueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT BinIStream::GetPosition(int* position) {
  return Guarded(*this, [&] { return ReportPosition(std::ios_base::in, position); });
}

// Input streams are read front to back only.
HRESULT BinIStream::Seek(unsigned) { return E_NOTIMPL; }

// The caller's byte is written even on failure, as 0.
HRESULT BinIStream::ReadByte(char* out) {
  if (!out) return E_POINTER;
  return Guarded(*this, [&] {
    char value = 0;
    if (!ReadRaw(&value, 1)) value = 0;
    *out = value;
    return Result();
  });
}

// The destination is untyped and may be unaligned, hence the memcpy. A failed read leaves it
// untouched, unlike ReadOrZero, which stores a zero.
template <BinStreamValue T>
HRESULT BinIStream::ReadInto(void* out) {
  if (!out) return E_POINTER;
  return Guarded(*this, [&] {
    T value{};
    uint8_t bytes[sizeof(T)];
    if (ReadRaw(bytes, sizeof bytes)) {
      value = BinStreamBytes::Decode<T>(bytes);
      std::memcpy(out, &value, sizeof value);
    }
    return Result();
  });
}

HRESULT BinIStream::Read16(void* out) { return ReadInto<uint16_t>(out); }
HRESULT BinIStream::Read32(void* out) { return ReadInto<uint32_t>(out); }
HRESULT BinIStream::Read64(void* out) { return ReadInto<uint64_t>(out); }

template <BinStreamValue T>
HRESULT BinIStream::ReadOrZero(T* out) {
  if (!out) return E_POINTER;
  return Guarded(*this, [&] {
    T value{};
    uint8_t bytes[sizeof(T)];
    if (ReadRaw(bytes, sizeof bytes)) value = BinStreamBytes::Decode<T>(bytes);
    *out = value;
    return Result();
  });
}

HRESULT BinIStream::ReadFloat(float* out) { return ReadOrZero(out); }

HRESULT BinIStream::ReadDouble(double* out) { return ReadOrZero(out); }

// A null destination is accepted when n is 0. After a short read the destination may be partly
// filled.
HRESULT BinIStream::ReadBytes(void* out, unsigned n) {
  if (!out && n) return E_POINTER;
  return Guarded(*this, [&] {
    ReadRaw(out, n);
    return Result();
  });
}

HRESULT BinIStream::ReadString(IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Declared outside the guarded body so that it still exists after an exception and can be handed
  // out, with a reference that the caller owns.
  String text;
  const HRESULT hr = Guarded(*this, [&] {
    *this >> text;
    return Result();
  });
  // Also on failure: callers that only look at the result later get the empty string.
  *out = text.AddRefRep();
  return hr;
}

// The version is delivered even when the stream is in error.
HRESULT BinIStream::GetVersion(int* version) {
  if (!version) return E_POINTER;
  *version = version_;
  return Result();
}

// ---- BinOStream ----

BinOStream::~BinOStream() {
  if (BinStreamAttachment* attachment = std::exchange(attachment_, nullptr)) {
    attachment->StreamDetached();
  }
}

bool BinOStream::WriteRaw(const void* data, size_t n) {
  if (!Good()) return false;
  if (n == 0) return true;
  std::streambuf* buffer = StreamBuffer();
  if (!buffer) {
    SetError(kTransferFailed);
    return false;
  }
  const std::streamsize put =
      buffer->sputn(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  if (put != static_cast<std::streamsize>(n)) {
    SetError(kTransferFailed);
    return false;
  }
  return true;
}

// Writes only the marked form. "abc" becomes the marker, 4, -4 and eight bytes; an empty string
// still stores length 1 and its terminator.
BinOStream& BinOStream::operator<<(const String& text) {
  // The length and the payload include the terminator.
  const uint32_t length = text.Length() + 1;
  *this << BinStreamString::kUtf16Marker;
  if (Good()) *this << static_cast<int32_t>(length);
  if (Good()) *this << -static_cast<int32_t>(length);
  if (!Good()) return *this;
  const char16_t* units = text.CStr();
  if constexpr (std::endian::native == std::endian::little) {
    WriteRaw(units, size_t{length} * 2);
  } else {
    for (uint32_t i = 0; i < length && Good(); ++i) *this << static_cast<uint16_t>(units[i]);
  }
  return *this;
}

HRESULT BinOStream::QueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT BinOStream::GetPosition(int* position) {
  return Guarded(*this, [&] { return ReportPosition(std::ios_base::out, position); });
}

// The position counts from the start of the stream. A stream already in error is not moved.
HRESULT BinOStream::Seek(unsigned position) {
  return Guarded(*this, [&] {
    if (!Good()) return E_FAIL;
    std::streambuf* buffer = StreamBuffer();
    if (!buffer ||
        buffer->pubseekpos(std::streampos(position), std::ios_base::out) == std::streampos(-1)) {
      SetError(kTransferFailed);
    }
    return Result();
  });
}

template <BinStreamValue T>
HRESULT BinOStream::WriteValue(T value) {
  return Guarded(*this, [&] {
    *this << value;
    return Result();
  });
}

// Only the low byte is kept, so 300 is written as 44.
HRESULT BinOStream::WriteByte(int value) { return WriteValue(static_cast<uint8_t>(value)); }

// Only the low 16 bits are kept, so 70000 is written as 4464.
HRESULT BinOStream::Write16(int value) { return WriteValue(static_cast<uint16_t>(value)); }

HRESULT BinOStream::Write32(int value) { return WriteValue(static_cast<int32_t>(value)); }

HRESULT BinOStream::WriteFloat(float value) { return WriteValue(value); }

HRESULT BinOStream::WriteDouble(double value) { return WriteValue(value); }

HRESULT BinOStream::WriteBytes(const void* data, unsigned n) {
  if (!data && n) return E_POINTER;
  return Guarded(*this, [&] {
    WriteRaw(data, n);
    return Result();
  });
}

// The conversion to String happens inside the guard, so a failed allocation also comes back as an
// HRESULT.
HRESULT BinOStream::WriteString(IQMKString* text) {
  return Guarded(*this, [&] {
    // Shares a native representation, copies any other; null is the empty string.
    *this << String(text);
    return Result();
  });
}

HRESULT BinOStream::Write64(const void* data) {
  if (!data) return E_POINTER;
  return Guarded(*this, [&] {
    uint64_t value = 0;
    std::memcpy(&value, data, sizeof value);
    *this << value;
    return Result();
  });
}

// A failed sync is recorded as a storage error, which keeps it distinct from a failed transfer.
HRESULT BinOStream::Flush() {
  return Guarded(*this, [&] {
    if (!Good()) return E_FAIL;
    std::streambuf* buffer = StreamBuffer();
    if (!buffer || buffer->pubsync() == -1) SetError(kStorageFailed);
    return Result();
  });
}

// Goes back to the start if the stream is good, but does not clear an existing error. The
// attachment is let go in either case, and the destructor then finds nothing left to notify. If
// the seek throws, the attachment stays until the destructor or another Reset.
HRESULT BinOStream::Reset() {
  return Guarded(*this, [&] {
    if (Good()) {
      std::streambuf* buffer = StreamBuffer();
      if (!buffer || buffer->pubseekpos(0, std::ios_base::out) == std::streampos(-1)) {
        SetError(kTransferFailed);
      }
    }
    if (BinStreamAttachment* attachment = std::exchange(attachment_, nullptr)) {
      attachment->StreamDetached();
    }
    return Result();
  });
}

}  // namespace QMK
