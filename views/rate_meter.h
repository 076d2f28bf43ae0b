// RateMeter: the pane of the rate meter view. It bins each of its unit's spikes by its time
// on the page, event time + time offset - page start, so that the pages of modes 0 and 1 run
// on across their blocks; while sampling, the x extent follows the samples that arrive.
#pragma once

#include "views/histogram_pane.h"

namespace Neuvane {

class RateMeter : public HistogramPane {
 public:
  RateMeter(AnalysisView* view, TModule* module, int unitKey, const UnitDisplayInfo& unit);

  // AddSpike(): the spike's page time in bin floor(x / w) of the newest page; a time before
  // the page start counts nowhere.
  void AddSpike(int unitKey, double time) override;
  // ExtendToTime(): the x extent reaches time on the page, spikes or not.
  void ExtendToTime(double time) override;

  // PageTime(): time as a time on the page.
  double PageTime(double time) const { return time + timeOffset_ - pageStartTime_; }
};

}  // namespace Neuvane
