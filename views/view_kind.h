// ViewKind and ViewSlot: the index of an analysis view in the analysis document's table of
// open views, and one entry of that table. Views enter themselves under their kind when their
// window is set up and leave when it is cleaned up.
#pragma once

#include <cstdint>

namespace Neuvane {

class SpikeViewBase;

enum ViewKind : int32_t {
  kNoAnalysisView = -1,
  kAmplitudeHistogramKind = 1,
  kInterSpikeIntervalKind = 2,
  kRateMeterKind = 3,
  kPsthKind = 4,
  kDiscriminatorKind = 5,
  kAutoCorrelationKind = 6,
  kCrossCorrelationKind = 7,
};

struct ViewSlot {
  bool registered = false;       // set up and not yet cleaned up
  SpikeViewBase* view = nullptr;  // not owned; null when no view of the kind is open
};

}  // namespace Neuvane
