// Manual assignments: the units the user gave single spikes by hand, which decide before any
// classification. The spike store keeps one list for all channels and writes it into the
// document settings stream; the unit editing of the document sets and removes them.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bin_stream.h"
#include "sdk/recording_services.h"

namespace Neuvane {

struct ManualAssignment {
  int32_t unit = -1;         // -1: the spike is excluded from all units
  int32_t record = 0;
  int32_t tick = 0;
  int32_t channel = 0;
  // Ticks within which a detection still finds the spike: 0 when made, half the spike
  // window once a detection matched it.
  int32_t tolerance = 0;
  int32_t spikeIndex = -1;   // index in the store when made; -1 when unknown

  friend bool operator==(const ManualAssignment&, const ManualAssignment&) = default;
};

// The version our writer puts before every record; version 3 added the spike index.
inline constexpr int32_t kManualAssignmentVersion = 3;

// ManualAssignments: the list in the order the assignments were made; every operation scans
// it from the front.
class ManualAssignments {
 public:
  const std::vector<ManualAssignment>& List() const { return list_; }
  bool Empty() const { return list_.empty(); }

  // Apply(): the first assignment of the channel and record whose tick lies within its
  // tolerance of tick, which from now on tolerates halfWindow; null when none applies.
  const ManualAssignment* Apply(int32_t channel, int32_t record, int32_t tick,
                                int32_t halfWindow);
  // Set(): replaces the assignment that covers the spike, or appends a new one.
  void Set(int32_t channel, TickPosition position, int32_t unit, int32_t spikeIndex);
  // RemoveChannel(): erases every assignment of the channel; true when any was erased.
  bool RemoveChannel(int32_t channel);
  // RemoveUnit(): erases the assignments to a unit that leaves the store, so that a later
  // unit with the same id does not inherit its spikes; the number erased.
  size_t RemoveUnit(int32_t unitId);
  void Clear() { list_.clear(); }

  // Load(): replaces the list with the stream's records. Stops at the first failed read,
  // keeping the records read whole before it; false then (the stream is in error).
  bool Load(QMK::BinIStream& in);
  // Save(): the count and every record at the newest version.
  void Save(QMK::BinOStream& out) const;

 private:
  std::vector<ManualAssignment> list_;
};

}  // namespace Neuvane
