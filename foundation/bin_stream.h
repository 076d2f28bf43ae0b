// QMK::BinIStream and QMK::BinOStream: the one binary format of everything the module persists
// (a header word, plain values little-endian, strings in the form of the stream's version) over
// any std::streambuf. The document's settings, the units and the manual assignments use them.
//
//   QMK::BinOStream out(&buffer);   out << int32_t(11) << true << QMK::String(u"unit");
//   QMK::BinIStream in(&buffer);    in.ReadHeader();  in >> version >> flag >> name;
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <ios>
#include <streambuf>
#include <type_traits>

#include "foundation/qmk_string.h"
#include "sdk/bin_stream_interface.h"

namespace QMK {

// BinStreamHeader: the first word of a stream, 0x55VVAAAA (bytes AA AA VV 55), VV the version.
struct BinStreamHeader {
  static constexpr uint32_t kMask = 0xFF00FFFFu;
  static constexpr uint32_t kSignature = 0x5500AAAAu;
  // The version our writers put into the header.
  static constexpr int kCurrentVersion = 21;
  // A stream without a header is read as this version.
  static constexpr int kHeaderlessVersion = 1;

  static constexpr uint32_t Word(int version) {
    return kSignature | (static_cast<uint32_t>(version & 0xFF) << 16);
  }
  static constexpr bool IsHeader(uint32_t word) { return (word & kMask) == kSignature; }
  static constexpr int VersionOf(uint32_t word) { return static_cast<int>((word >> 16) & 0xFF); }
};

// BinStreamString: the two string forms.
//   version >= 10: int32 marker, int32 n, int32 check (= -n), payload; a negative marker means
//                  n UTF-16 units, any other n bytes of ANSI text; n counts the stored terminator.
//   version <= 9:  uint32 n (at most 64000), then n bytes of ANSI text.
struct BinStreamString {
  static constexpr int kFirstMarkedVersion = 10;
  // What our writer puts first: UTF-16 payload.
  static constexpr int32_t kUtf16Marker = static_cast<int32_t>(0x80000001u);
  static constexpr uint32_t kMaxOldFormLength = 64000;
};

// BinStreamValue: the plain values the streams carry as their little-endian bytes. Booleans go
// as int32 (their own overloads); wchar_t has no stored width and is refused.
template <class T>
concept BinStreamValue =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, wchar_t> &&
     (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8)) ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

namespace BinStreamBytes {

template <size_t N> struct UnsignedOfSize;
template <> struct UnsignedOfSize<1> { using Type = uint8_t; };
template <> struct UnsignedOfSize<2> { using Type = uint16_t; };
template <> struct UnsignedOfSize<4> { using Type = uint32_t; };
template <> struct UnsignedOfSize<8> { using Type = uint64_t; };

// Encode(), Decode(): a value as its little-endian bytes, whatever the machine's byte order.
template <BinStreamValue T>
void Encode(T value, uint8_t* out) {
  using U = typename UnsignedOfSize<sizeof(T)>::Type;
  const U bits = std::bit_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}
template <BinStreamValue T>
T Decode(const uint8_t* in) {
  using U = typename UnsignedOfSize<sizeof(T)>::Type;
  U bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits = static_cast<U>(bits | (U(in[i]) << (8 * i)));
  return std::bit_cast<T>(bits);
}

}  // namespace BinStreamBytes

// InputSizeHint: a stream buffer that knows how many bytes are left to read. The reader refuses
// string lengths beyond it before it allocates anything; other buffers are read in bounded chunks.
class InputSizeHint {
 public:
  // BytesLeft(): bytes between the read position and the end; -1 when unknown.
  virtual int64_t BytesLeft() = 0;

 protected:
  ~InputSizeHint() = default;
};

// BinStreamAttachment: an object that a stream tells when it goes away or (for output) is
// reset; the stream forgets it right after.
class BinStreamAttachment {
 public:
  virtual void StreamDetached() = 0;

 protected:
  ~BinStreamAttachment() = default;
};

// BinStream: the buffer and the sticky error state both directions share.
class BinStream {
 public:
  static constexpr int kGood = 0;
  // A short read or write, a failed seek, or damaged data.
  static constexpr int kTransferFailed = 2;
  // A failed synchronisation, or storage that could not be opened.
  static constexpr int kStorageFailed = 4;

  // The buffer is deleted with the stream when ownsBuffer is set.
  explicit BinStream(std::streambuf* buffer = nullptr, bool ownsBuffer = false)
      : buffer_(buffer), ownsBuffer_(ownsBuffer) {}
  virtual ~BinStream();
  BinStream(const BinStream&) = delete;
  BinStream& operator=(const BinStream&) = delete;

  std::streambuf* StreamBuffer() const { return buffer_; }
  // State(): 0 while good, else the failures seen (2 and/or 4); it never returns to 0.
  int State() const { return state_; }
  bool Good() const { return state_ == kGood; }
  void SetError(int failure) { state_ |= failure; }

 protected:
  // For adapters whose buffer is a member, built after this base.
  void SetStreamBuffer(std::streambuf* buffer) { buffer_ = buffer; }
  HRESULT Result() const { return Good() ? S_OK : E_FAIL; }
  // Tell(): the buffer's position; -1 (and state 2) when it cannot tell.
  int64_t Tell(std::ios_base::openmode which);
  // The 32-bit position the interfaces report; -1 when unknown.
  HRESULT ReportPosition(std::ios_base::openmode which, int* position);

 private:
  std::streambuf* buffer_;
  int state_ = kGood;
  bool ownsBuffer_;
};

// BinIStream: reads the format. Plain objects with an owner: AddRef and Release count nothing.
class BinIStream : public IBinInStream, public BinStream {
 public:
  // Reads nothing yet: ReadHeader() fixes the version; until then strings are read in the
  // headerless form.
  explicit BinIStream(std::streambuf* buffer = nullptr, bool ownsBuffer = false)
      : BinStream(buffer, ownsBuffer) {}
  ~BinIStream() override;

  // ReadHeader(): the version from the header word; a stream without one is version 1 and is
  // read from its start again; a stream already in error is version 0.
  void ReadHeader();
  int Version() const { return version_; }
  void SetVersion(int version) { version_ = version; }

  // ReadRaw(): n bytes; false, with state 2, when they could not all be read. Reads nothing
  // once the stream is in error.
  bool ReadRaw(void* out, size_t n);

  // Plain values are left unchanged when the read fails.
  template <BinStreamValue T>
  BinIStream& operator>>(T& value) {
    uint8_t bytes[sizeof(T)];
    if (ReadRaw(bytes, sizeof bytes)) value = BinStreamBytes::Decode<T>(bytes);
    return *this;
  }
  // A boolean is stored as int32; any value but 0 is true.
  BinIStream& operator>>(bool& value);
  // A string in the stream's form. Inconsistent lengths, lengths beyond the data and truncated
  // text throw XQMK(kXQMKDamagedString) with the string emptied and the stream in error; a
  // stream that fails before the length is known gives the empty string.
  BinIStream& operator>>(String& text);

  void Attach(BinStreamAttachment* attachment) { attachment_ = attachment; }

  // IUnknown: no reference counting, no other interfaces.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT GetStatus() override { return Result(); }
  HRESULT GetPosition(int* position) override;
  HRESULT Seek(unsigned position) override;
  HRESULT ReadByte(char* out) override;
  HRESULT Read16(void* out) override;
  HRESULT Read32(void* out) override;
  HRESULT ReadFloat(float* out) override;
  HRESULT ReadDouble(double* out) override;
  HRESULT ReadBytes(void* out, unsigned n) override;
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT Reserved14() override { return E_NOTIMPL; }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16() override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  // Damaged strings answer kXQMKDamagedString; the caller gets the empty string then.
  HRESULT ReadString(IQMKString** out) override;
  HRESULT GetVersion(int* version) override;
  HRESULT Read16Alt(void* out) override { return Read16(out); }
  HRESULT Read32Alt(void* out) override { return Read32(out); }
  HRESULT Read64(void* out) override;
  HRESULT Read64Alt(void* out) override { return Read64(out); }

 private:
  template <BinStreamValue T>
  HRESULT ReadInto(void* out);
  // ReadFloat/ReadDouble: the value, or 0 when the bytes are not there.
  template <BinStreamValue T>
  HRESULT ReadOrZero(T* out);
  // Damaged(): empties text, puts the stream in error and throws.
  [[noreturn]] void Damaged(String& text);
  // ReadChunked(): n untrusted bytes into a growing buffer (no allocation ahead of the data).
  template <class Unit, class Container>
  bool ReadChunked(uint64_t units, Container& out);
  // BytesKnownLeft(): what the buffer can tell of the bytes left; -1 unknown.
  int64_t BytesKnownLeft();
  void ReadUtf16(String& text, uint32_t n);
  void ReadAnsi(String& text, uint32_t n);

  int version_ = BinStreamHeader::kHeaderlessVersion;
  BinStreamAttachment* attachment_ = nullptr;
};

// BinOStream: writes the format, strings always in the UTF-16 form of version 10 and later.
class BinOStream : public IBinOutStream, public BinStream {
 public:
  explicit BinOStream(std::streambuf* buffer = nullptr, bool ownsBuffer = false)
      : BinStream(buffer, ownsBuffer) {}
  ~BinOStream() override;

  // WriteRaw(): n bytes; false, with state 2, when they could not all be written. Writes
  // nothing once the stream is in error.
  bool WriteRaw(const void* data, size_t n);

  template <BinStreamValue T>
  BinOStream& operator<<(T value) {
    uint8_t bytes[sizeof(T)];
    BinStreamBytes::Encode(value, bytes);
    WriteRaw(bytes, sizeof bytes);
    return *this;
  }
  // Only a real bool: a pointer must not turn into one silently.
  template <std::same_as<bool> B>
  BinOStream& operator<<(B value) {
    return *this << static_cast<int32_t>(value ? 1 : 0);
  }
  BinOStream& operator<<(const String& text);
  BinOStream& operator<<(const char16_t* text) { return *this << String(text); }

  void Attach(BinStreamAttachment* attachment) { attachment_ = attachment; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT GetStatus() override { return Result(); }
  HRESULT GetPosition(int* position) override;
  HRESULT Seek(unsigned position) override;
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT WriteByte(int value) override;
  HRESULT Write16(int value) override;
  HRESULT Write32(int value) override;
  HRESULT WriteFloat(float value) override;
  HRESULT WriteDouble(double value) override;
  HRESULT WriteBytes(const void* data, unsigned n) override;
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT Reserved14() override { return E_NOTIMPL; }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16() override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT Reserved18() override { return E_NOTIMPL; }
  HRESULT WriteString(IQMKString* text) override;
  HRESULT Write64(const void* data) override;
  HRESULT Flush() override;
  // Moves the output to position 0 (when good) and tells the attached object.
  HRESULT Reset() override;

 private:
  // The Write slots of the plain values: the value's bytes, the stream's state as the answer.
  template <BinStreamValue T>
  HRESULT WriteValue(T value);

  BinStreamAttachment* attachment_ = nullptr;
};

}  // namespace QMK
