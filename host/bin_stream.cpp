/*
 * Reads and writes plain values and strings in a byte vector, through Take and Put, which do the
 * copying and advance the position. One position serves both directions, so reading back what was
 * just written needs a Seek first. A read past the end or a failed allocation sets a flag that
 * makes later transfers and seeks fail until Reset; a null argument is refused without setting it.
 */
#include "host/bin_stream.h"

#include <bit>
#include <cstring>
#include <new>

#include "host/strings/host_string.h"
#include "platform/com/codepage.h"

namespace Kymora {
namespace {

// Take and Put copy raw memory without swapping bytes, so the stored format is the machine's own.
static_assert(std::endian::native == std::endian::little, "values are kept in the machine's order");

// The marked string form: marker, n (units or bytes, the terminator counted), -n, payload.
constexpr int32_t kUtf16Marker = static_cast<int32_t>(0x80000001u);
// A longer string is taken for damage.
constexpr int32_t kLongestString = 1 << 24;

}  // namespace

ComPtr<HostBinStream> HostBinStream::Make(std::vector<uint8_t> bytes) {
  return ComPtr<HostBinStream>::Adopt(
      static_cast<HostBinStream*>(static_cast<IBinInStream*>(Create(std::move(bytes)))));
}

HRESULT HostBinStream::GetStatus() { return failed_ ? E_FAIL : S_OK; }

HRESULT HostBinStream::GetPosition(int* position) {
  if (!position) return E_POINTER;
  *position = static_cast<int>(position_);
  return GetStatus();
}

HRESULT HostBinStream::Seek(unsigned position) {
  if (failed_) return E_FAIL;
  // Positions past the end are accepted: a read of any length there fails, while a write fills the
  // gap with zeros. With 4 bytes stored, Seek(10) and WriteByte leave 11 bytes, 4 to 9 being zero.
  position_ = position;
  return S_OK;
}

HRESULT HostBinStream::Take(void* out, size_t n) {
  // The position is compared first because the unsigned subtraction would wrap if it lay past the
  // end.
  if (failed_ || position_ > bytes_.size() || bytes_.size() - position_ < n) {
    failed_ = true;
    return E_FAIL;
  }
  if (n > 0) std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return S_OK;
}

HRESULT HostBinStream::Put(const void* data, size_t n) {
  if (failed_) return E_FAIL;
  try {
    // The vector only grows here, so overwriting in the middle keeps the bytes behind.
    if (bytes_.size() < position_ + n) bytes_.resize(position_ + n);
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return E_OUTOFMEMORY;
  }
  if (n > 0) std::memcpy(bytes_.data() + position_, data, n);
  position_ += n;
  return S_OK;
}

HRESULT HostBinStream::ReadByte(char* out) {
  if (!out) return E_POINTER;
  // Going through a local gives the caller 0 on failure, where Read16, Read32 and Read64 leave the
  // output as it was.
  char value = 0;
  const HRESULT hr = Take(&value, 1);
  *out = value;
  return hr;
}

HRESULT HostBinStream::Read16(void* out) {
  if (!out) return E_POINTER;
  return Take(out, 2);
}

HRESULT HostBinStream::Read32(void* out) {
  if (!out) return E_POINTER;
  return Take(out, 4);
}

HRESULT HostBinStream::ReadFloat(float* out) {
  if (!out) return E_POINTER;
  float value = 0.0f;
  const HRESULT hr = Take(&value, 4);
  *out = value;
  return hr;
}

HRESULT HostBinStream::ReadDouble(double* out) {
  if (!out) return E_POINTER;
  double value = 0.0;
  const HRESULT hr = Take(&value, 8);
  *out = value;
  return hr;
}

HRESULT HostBinStream::ReadBytes(void* out, unsigned n) {
  if (!out && n > 0) return E_POINTER;
  return Take(out, n);
}

HRESULT HostBinStream::Read64(void* out) {
  if (!out) return E_POINTER;
  return Take(out, 8);
}

HRESULT HostBinStream::ReadString(IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  int32_t marker = 0;
  int32_t count = 0;
  int32_t check = 0;
  if (FAILED(Take(&marker, 4)) || FAILED(Take(&count, 4)) || FAILED(Take(&check, 4))) return E_FAIL;
  // The sign test comes first, so the negation never meets the lowest int32_t, which has no
  // positive counterpart.
  if (count < 0 || count > kLongestString || check != -count) {
    failed_ = true;
    return E_FAIL;
  }
  try {
    std::u16string text;
    // The marker's top bit selects the payload: set means 2-byte units, clear means single bytes
    // in the ANSI code page.
    if (marker < 0) {
      text.resize(static_cast<size_t>(count));
      if (FAILED(Take(text.data(), 2 * text.size()))) return E_FAIL;
    } else {
      std::string bytes(static_cast<size_t>(count), '\0');
      if (FAILED(Take(bytes.data(), bytes.size()))) return E_FAIL;
      text = platform::AnsiToUtf16(bytes);
    }
    // The stored terminator, and anything after a unit 0, is not text.
    *out = MakeString(text);
    return S_OK;
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return E_OUTOFMEMORY;
  }
}

HRESULT HostBinStream::GetVersion(int* version) {
  if (!version) return E_POINTER;
  *version = kVersion;
  return S_OK;
}

HRESULT HostBinStream::WriteByte(int value) {
  // Only the low 8 bits are kept: 0x1FF is stored as 0xFF.
  const auto byte = static_cast<uint8_t>(value);
  return Put(&byte, 1);
}

HRESULT HostBinStream::Write16(int value) {
  const auto half = static_cast<uint16_t>(value);
  return Put(&half, 2);
}

HRESULT HostBinStream::Write32(int value) { return Put(&value, 4); }
HRESULT HostBinStream::WriteFloat(float value) { return Put(&value, 4); }
HRESULT HostBinStream::WriteDouble(double value) { return Put(&value, 8); }

HRESULT HostBinStream::WriteBytes(const void* data, unsigned n) {
  if (!data && n > 0) return E_POINTER;
  return Put(data, n);
}

HRESULT HostBinStream::Write64(const void* data) {
  if (!data) return E_POINTER;
  return Put(data, 8);
}

HRESULT HostBinStream::WriteString(IQMKString* text) {
  try {
    std::u16string units = text ? TextOf(text) : std::u16string();
    // The terminator is counted, so "ab" is stored as the marker, 3, -3 and 6 bytes of text, 18
    // bytes in all. Null is written like an empty string, with count 1.
    units.push_back(u'\0');
    // Refused before the first Put, so a string that is too long leaves the stream unchanged and
    // usable.
    if (units.size() > static_cast<size_t>(kLongestString)) return E_INVALIDARG;
    const auto count = static_cast<int32_t>(units.size());
    const int32_t check = -count;
    // These results can be dropped: a failed Put sets the flag, and the last Put then returns
    // E_FAIL.
    Put(&kUtf16Marker, 4);
    Put(&count, 4);
    Put(&check, 4);
    return Put(units.data(), 2 * units.size());
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return E_OUTOFMEMORY;
  }
}

HRESULT HostBinStream::Reset() {
  bytes_.clear();
  position_ = 0;
  failed_ = false;
  return S_OK;
}

}  // namespace Kymora
