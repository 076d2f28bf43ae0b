// AnalysisEvent: the record in which the analysis document and its spike store hand blocks,
// spikes, stimulus and reference events to the open analysis views. Passed by reference; a
// view never keeps it.
#pragma once

#include <cstdint>

namespace Neuvane {

enum AnalysisEventKind : int32_t {
  kAnalysisSpike = 0,
  kAnalysisStimulus = 1,
  kAnalysisTimeAdvanced = 2,  // raised by a view to itself while sampling
  kAnalysisBlockStart = 3,
  kAnalysisBlockEnd = 4,
  kAnalysisReference = 5,
};

// The unit key under which views bin reference events.
inline constexpr uint32_t kReferenceUnitKey = static_cast<uint32_t>(-3);

struct AnalysisEvent {
  int32_t kind = kAnalysisSpike;
  int32_t block = 0;     // record index
  double time = 0.0;     // seconds from the start of the record
  double width = 0.0;    // milliseconds; spikes only
  double height = 0.0;   // channel units; spikes only
  int32_t unit = -1;     // spikes only; -1 unassigned

  friend bool operator==(const AnalysisEvent&, const AnalysisEvent&) = default;
};

}  // namespace Neuvane
