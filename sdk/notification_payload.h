// The layout of notification data: the values a notification carries, laid end to end in the
// order the notification defines, each in its own size, little-endian, without padding. Hosts
// pack payloads with PackPayload; the module's observer entries read them with UnpackPayload.
//
//   std::vector<uint8_t> bytes = PackPayload(uint64_t{start}, int32_t{channel});
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "payloads are little-endian and copied as they lie in memory");

// PayloadValue: a type that may travel in a payload: plain bytes, no pointers (an address
// travels as a 64-bit integer).
template <class T>
concept PayloadValue =
    std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_reference_v<T>;

// PackedSize<Ts...>(): the bytes a payload of these values takes.
template <PayloadValue... Ts>
constexpr uint32_t PackedSize() {
  return static_cast<uint32_t>((size_t{0} + ... + sizeof(Ts)));
}

// PackPayload(): the values, packed.
template <PayloadValue... Ts>
std::vector<uint8_t> PackPayload(const Ts&... values) {
  std::vector<uint8_t> bytes(PackedSize<Ts...>());
  size_t offset = 0;
  ((std::memcpy(bytes.data() + offset, &values, sizeof(Ts)), offset += sizeof(Ts)), ...);
  return bytes;
}

// UnpackPayload(): reads the values from the front of data; false, with nothing read, when
// the payload is shorter than they need (a longer payload may carry more than is read).
template <PayloadValue... Ts>
bool UnpackPayload(const void* data, uint32_t size, Ts&... values) {
  constexpr uint32_t kNeeded = PackedSize<Ts...>();
  if (size < kNeeded) return false;
  if constexpr (kNeeded > 0) {
    if (!data) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t offset = 0;
    ((std::memcpy(&values, bytes + offset, sizeof(Ts)), offset += sizeof(Ts)), ...);
  }
  return true;
}
