// InterSpikeIntervalHistogram: the pane of the interspike interval view. It chains a unit's
// spikes by their event times and bins the interval from each spike to the one before it,
// on the page of the later spike; an earlier time, a Reset or the first spike starts a chain.
#pragma once

#include "views/histogram_pane.h"

namespace Neuvane {

class InterSpikeIntervalHistogram : public HistogramPane {
 public:
  InterSpikeIntervalHistogram(AnalysisView* view, TModule* module, int unitKey,
                              const UnitDisplayInfo& unit);

  // AddSpike(): the interval from the unit's previous spike to time (s, the event's own),
  // counted in bin floor(d / w) of the newest page.
  void AddSpike(int unitKey, double time) override;
  // Reset(): the next spike starts a chain.
  void Reset() override { previousTime = -1.0; }

  // PreviousTime(): the time of the chain's last spike; below 0 when there is none.
  double PreviousTime() const { return previousTime; }

 private:
  double previousTime = -1.0;
};

}  // namespace Neuvane
