/*
 * Converts a spike event to its 48-byte record and back. Shifts fix the byte order whatever the
 * machine's own, and floating-point fields travel as raw bit patterns, so nothing is rounded.
 * Writer and reader spell out the same offsets separately, so a layout change must touch both.
 */
#include "analysis/detection/spike_event.h"

#include <bit>

namespace Neuvane {
namespace {

// Lowest byte first: 0x00808080 is stored as 80 80 80 00.
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return v;
}
uint64_t GetU64(const uint8_t* at) {
  uint64_t v = 0;
  // Widened before shifting: a promoted byte is only an int, too narrow for shifts of 32 and up.
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
  return v;
}

}  // namespace

void SpikeEvent::ToBytes(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  PutU32(p + 0, static_cast<uint32_t>(tick));
  PutU32(p + 4, std::bit_cast<uint32_t>(tickFraction));
  PutU64(p + 8, std::bit_cast<uint64_t>(value));
  PutU64(p + 16, std::bit_cast<uint64_t>(height));
  PutU64(p + 24, std::bit_cast<uint64_t>(width));
  PutU32(p + 32, static_cast<uint32_t>(unit));
  PutU32(p + 36, colour);
  PutU32(p + 40, static_cast<uint32_t>(sourceChannelIndex));
  // A constant rather than the reserved field, so no stale bytes stay in the caller's buffer.
  PutU32(p + 44, 0);
}

SpikeEvent::Bytes SpikeEvent::ToBytes() const {
  Bytes bytes{};
  ToBytes(std::span<uint8_t, kSize>(bytes));
  return bytes;
}

SpikeEvent SpikeEvent::FromBytes(std::span<const uint8_t, kSize> bytes) {
  const uint8_t* p = bytes.data();
  SpikeEvent event;
  event.tick = static_cast<int32_t>(GetU32(p + 0));
  event.tickFraction = std::bit_cast<float>(GetU32(p + 4));
  event.value = std::bit_cast<double>(GetU64(p + 8));
  event.height = std::bit_cast<double>(GetU64(p + 16));
  event.width = std::bit_cast<double>(GetU64(p + 24));
  event.unit = static_cast<int32_t>(GetU32(p + 32));
  event.colour = GetU32(p + 36);
  event.sourceChannelIndex = static_cast<int32_t>(GetU32(p + 40));
  return event;
}

}  // namespace Neuvane
