#include "analysis/manual_assignment.h"

#include <algorithm>
#include <cstdlib>

namespace Neuvane {
namespace {

// Whether the assignment covers a spike of the channel and record at tick. In 64 bits: ticks
// and tolerances from a stream may lie anywhere in 32 bits.
bool Covers(const ManualAssignment& a, int32_t channel, int32_t record, int32_t tick) {
  return a.channel == channel && a.record == record &&
         std::llabs(int64_t{a.tick} - tick) <= int64_t{a.tolerance};
}

}  // namespace

const ManualAssignment* ManualAssignments::Apply(int32_t channel, int32_t record, int32_t tick,
                                                 int32_t halfWindow) {
  for (ManualAssignment& a : list_) {
    if (!Covers(a, channel, record, tick)) continue;
    a.tolerance = halfWindow;
    return &a;
  }
  return nullptr;
}

void ManualAssignments::Set(int32_t channel, TickPosition position, int32_t unit,
                            int32_t spikeIndex) {
  const ManualAssignment made{unit, position.record, position.tick, channel, 0, spikeIndex};
  for (ManualAssignment& a : list_) {
    if (Covers(a, channel, position.record, position.tick)) {
      a = made;
      return;
    }
  }
  list_.push_back(made);
}

bool ManualAssignments::RemoveChannel(int32_t channel) {
  return std::erase_if(list_, [&](const ManualAssignment& a) { return a.channel == channel; }) >
         0;
}

size_t ManualAssignments::RemoveUnit(int32_t unitId) {
  return std::erase_if(list_, [&](const ManualAssignment& a) { return a.unit == unitId; });
}

bool ManualAssignments::Load(QMK::BinIStream& in) {
  list_.clear();
  int32_t count = 0;
  in >> count;
  // The count is not trusted for any allocation: records are read one by one until the
  // count is reached or the stream fails.
  for (int32_t i = 0; i < count && in.Good(); ++i) {
    int32_t version = 0;
    ManualAssignment a;
    in >> version >> a.unit >> a.record >> a.tick >> a.channel >> a.tolerance;
    // Versions up to 2 have no spike index; the comparison is unsigned, so a negative
    // version reads one.
    if (static_cast<uint32_t>(version) > 2) in >> a.spikeIndex;
    if (!in.Good()) break;
    list_.push_back(a);
  }
  return in.Good();
}

void ManualAssignments::Save(QMK::BinOStream& out) const {
  out << static_cast<int32_t>(list_.size());
  for (const ManualAssignment& a : list_) {
    out << kManualAssignmentVersion << a.unit << a.record << a.tick << a.channel << a.tolerance
        << a.spikeIndex;
  }
}

}  // namespace Neuvane
