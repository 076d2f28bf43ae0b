// Helpers for the stream tests of the spike store: bytes written by a BinOStream, a
// BinIStream over given bytes, and little-endian byte building for golden streams.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/bin_stream.h"

namespace neuvane_test {

using Bytes = std::vector<uint8_t>;

// Written(): what write() put into a BinOStream.
template <class Write>
Bytes Written(Write write) {
  std::stringbuf buffer;
  {
    QMK::BinOStream out(&buffer);
    write(out);
  }
  const std::string text = buffer.str();
  return Bytes(text.begin(), text.end());
}

// InputBuffer: a stream buffer over bytes, for a BinIStream.
class InputBuffer {
 public:
  explicit InputBuffer(const Bytes& bytes)
      : buffer_(std::string(bytes.begin(), bytes.end()), std::ios_base::in) {}
  std::streambuf* Get() { return &buffer_; }

 private:
  std::stringbuf buffer_;
};

inline void AppendI32(Bytes& bytes, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(value) >> (8 * i)));
}
inline void AppendF64(Bytes& bytes, double value) {
  uint64_t bits;
  static_assert(sizeof bits == sizeof value);
  __builtin_memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
inline Bytes I32s(std::initializer_list<int32_t> values) {
  Bytes bytes;
  for (int32_t v : values) AppendI32(bytes, v);
  return bytes;
}

}  // namespace neuvane_test
