// PSTH: one unit's peristimulus time histogram, the pane of the PSTH view. Every spike of the
// unit is binned against the latest stimulus (or page start), on a grid that begins the
// pre-stimulus time before it; the spikes queued since the window start of the current
// stimulus are binned again against each new stimulus once the unit fires after it, so a
// spike in the windows of several stimuli counts for each of them.
//
//   PSTH pane(view, module, unitKey, unit, preStimulusTime);
//   pane.StartPage(0.0); pane.SetStimulusTime(5.0); pane.AddSpike(unitKey, 5.2);
#pragma once

#include <cstdint>
#include <deque>

#include "views/histogram_pane.h"

namespace Neuvane {

class PSTH : public HistogramPane {
 public:
  // Titled "PSTH", its grid from -preStimulusTime.
  PSTH(AnalysisView* view, TModule* module, int unitKey, const UnitDisplayInfo& unit,
       double preStimulusTime);

  // SetStimulusTime(): a new sweep; nothing queued is binned against it yet.
  void SetStimulusTime(double t) override;
  // Flush(): as Reset: a block's end drops the queue.
  void Flush() override { Reset(); }
  // AddSpike(): queues a spike of the unit (times as the view gives them) and, once the pane
  // has a page, bins what is not binned against the current stimulus yet, then drops the
  // spikes before the window start.
  void AddSpike(int unitKey, double t) override;
  void ExtendToTime(double t) override { ExtendXExtent(t - stimulusTime_); }
  // Reset(): empties the queue.
  void Reset() override;
  // EndSweep(): a block ended while sweeps start at stimuli: the queue goes, and nothing is
  // binned until the next stimulus, since the next block's times start again and the last
  // stimulus lies in the block that ended.
  void EndSweep();

  const std::deque<double>& Queue() const { return queue_; }
  uint64_t BinnedCount() const { return binnedCount_; }

 private:
  std::deque<double> queue_;
  // Entries from the queue's front already binned against the current stimulus.
  uint64_t binnedCount_ = 0;
  // Spikes are binned (not only queued) while a sweep is open.
  bool sweepOpen_ = true;
};

}  // namespace Neuvane
