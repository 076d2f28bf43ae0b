// Neuvane::SpikeEvent: the 48-byte record the detector emits for every spike, which the spike
// store, the unit selector and the host's event drawing read back byte for byte. Its byte form
// is little-endian and written field by field; GetSpikeEventTypeId names it to the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/com/guid.h"

namespace Neuvane {

// Unit and colour of a spike that no unit took.
inline constexpr int32_t kUnassignedUnit = -1;
inline constexpr uint32_t kUnassignedColour = 0x808080;

// The event draw class's GUID; its class number makes the event type id.
inline constexpr GUID kSpikeEventDrawGuid = MakeGuid("{7EA2E069-D86C-4542-9492-4B1D468CC2A7}");

struct SpikeEvent {
  static constexpr size_t kSize = 48;
  using Bytes = std::array<uint8_t, kSize>;

  int32_t tick = 0;              // first sample at or above the threshold, within the record
  float tickFraction = 0.0f;     // always 0 from the detector
  double value = 0.0;            // the sample that completed the window
  double height = 0.0;           // in the source channel's units
  double width = 0.0;            // seconds
  int32_t unit = kUnassignedUnit;
  uint32_t colour = kUnassignedColour;
  int32_t sourceChannelIndex = 0;
  uint32_t reserved = 0;         // the record's last four bytes; always 0

  // ToBytes(): the record as the host stores it.
  void ToBytes(std::span<uint8_t, kSize> out) const;
  Bytes ToBytes() const;
  // FromBytes(): a record back from its bytes; the last four bytes are not read.
  static SpikeEvent FromBytes(std::span<const uint8_t, kSize> bytes);

  friend bool operator==(const SpikeEvent&, const SpikeEvent&) = default;
};

static_assert(sizeof(SpikeEvent) == SpikeEvent::kSize);
static_assert(offsetof(SpikeEvent, tick) == 0);
static_assert(offsetof(SpikeEvent, tickFraction) == 4);
static_assert(offsetof(SpikeEvent, value) == 8);
static_assert(offsetof(SpikeEvent, height) == 16);
static_assert(offsetof(SpikeEvent, width) == 24);
static_assert(offsetof(SpikeEvent, unit) == 32);
static_assert(offsetof(SpikeEvent, colour) == 36);
static_assert(offsetof(SpikeEvent, sourceChannelIndex) == 40);
static_assert(offsetof(SpikeEvent, reserved) == 44);

// GetSpikeEventTypeId(): (class number of kSpikeEventDrawGuid) << 16, asked of the host's
// message-id service once per process; 0 while the service cannot be reached.
uint32_t GetSpikeEventTypeId();

}  // namespace Neuvane
