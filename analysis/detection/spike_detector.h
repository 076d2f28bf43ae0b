// The detector state and the detection step: finds upward threshold crossings in one record
// and turns each completed window into a measured, sorted spike event. The per-record state
// cache keeps copies of states as checkpoints and resumes detection from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/detection/detector_params.h"
#include "analysis/detection/sample_window.h"
#include "analysis/detection/spike_event.h"

namespace EEH2 {

// StateBase: what the state cache asks of every detector state.
class StateBase {
 public:
  virtual ~StateBase() = default;          // 0
  virtual int32_t ResumeTick() const = 0;  // 1
  virtual void MarkFinished() = 0;         // 2

 protected:
  StateBase() = default;
  StateBase(const StateBase&) = default;
  StateBase& operator=(const StateBase&) = default;
};

}  // namespace EEH2

namespace Neuvane {

// Class of the previous sample relative to the threshold.
enum DetectorLevel : int32_t {
  kLevelNone = 0,   // no sample yet: the first sample of a record never triggers
  kLevelAbove = 1,  // at or above
  kLevelBelow = 2,  // below (a NaN sample counts as below)
};

class DetEx_DetectorState : public EEH2::StateBase {
 public:
  // resumeTick: -1 for an empty checkpoint, the chunk start for a chunk started from scratch.
  explicit DetEx_DetectorState(int32_t resumeTick = -1) : resumeTick(resumeTick) {}
  DetEx_DetectorState(const DetEx_DetectorState&) = default;
  DetEx_DetectorState& operator=(const DetEx_DetectorState&) = default;

  int32_t ResumeTick() const override { return resumeTick; }
  void MarkFinished() override { finished = true; }

  // Same fields, window samples compared bit for bit.
  friend bool operator==(const DetEx_DetectorState& a, const DetEx_DetectorState& b) {
    return a.sourceResumeTicks == b.sourceResumeTicks && a.runEnd == b.runEnd &&
           a.finished == b.finished && a.level == b.level && a.window == b.window &&
           a.triggerTick == b.triggerTick && a.triggered == b.triggered &&
           a.resumeTick == b.resumeTick;
  }

  std::vector<int32_t> sourceResumeTicks;  // per reader: where it resumes when run again
  int32_t runEnd = 0;       // an untriggered state stops when its resume tick reaches it
  bool finished = false;    // the record has no more data
  int32_t level = kLevelNone;
  SampleWindow window;      // samples around the current or next trigger, oldest first
  int32_t triggerTick = 0;
  bool triggered = false;   // a trigger was seen and its window is not complete
  // How far the state has advanced: the tick after the newest sample that can no longer be
  // part of a window; while triggered, the trigger tick.
  int32_t resumeTick;
};

// DetectStep(): scans the first source reader of params from state until a spike's window is
// complete (writes out and answers true) or until it stops: the state is finished, there is no
// reader, the reader has no data now, or the resume tick reached the state's run end. A partial
// window stays in the state. The reader must be positioned and its stop tick set.
bool DetectStep(DetEx_DetectorState& state, DetEx_EventDetectorParams& params, SpikeEvent& out);

// DetectInSamples(): the same steps over samples already in memory, samples[i] being tick
// firstTick + i, for callers without a reader. consumed counts the samples used; answers true
// when the last of them completed a window (out then holds the event).
bool DetectInSamples(DetEx_DetectorState& state, const DetEx_EventDetectorParams& params,
                     std::span<const float> samples, int32_t firstTick, size_t& consumed,
                     SpikeEvent& out);

// The algorithm as the state cache instantiates it.
struct DetEx_EventAlgorithm {
  using State = DetEx_DetectorState;
  using Params = DetEx_EventDetectorParams;
  using Event = SpikeEvent;
  static bool DetectStep(State& state, Params& params, Event& out) {
    return Neuvane::DetectStep(state, params, out);
  }
};

}  // namespace Neuvane
