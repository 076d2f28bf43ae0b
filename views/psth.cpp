#include "views/psth.h"

namespace Neuvane {

PSTH::PSTH(AnalysisView* view, TModule* module, int unitKey, const UnitDisplayInfo& unit,
           double preStimulusTime)
    : HistogramPane(view, u"PSTH", module, unitKey, unit) {
  SetBinOrigin(-preStimulusTime);
}

void PSTH::SetStimulusTime(double t) {
  stimulusTime_ = t;
  binnedCount_ = 0;
  sweepOpen_ = true;
}

void PSTH::AddSpike(int unitKey, double t) {
  if (unitKey != UnitKey()) return;
  queue_.push_back(t);
  if (PageCount() == 0 || !sweepOpen_) return;
  while (binnedCount_ < queue_.size()) {
    const double d = queue_[static_cast<size_t>(binnedCount_++)] - stimulusTime_;
    const int bin = BinIndexOf(d);
    // Before the grid, in no bin, or past what a page holds: not counted.
    if (bin < 0 || !AddCount(bin)) continue;
    ExtendYExtent(d, Pages().back()[static_cast<size_t>(bin)]);
    ExtendXExtent(d);
    AddXStatistic(d);
  }
  // Spikes before the window start can fall in no later window: stimuli come in time order.
  // Written so that a time that is no number goes too, rather than holding the queue.
  const double origin = BinOrigin();
  while (!queue_.empty() && !(queue_.front() - stimulusTime_ >= origin)) {
    queue_.pop_front();
    if (binnedCount_ > 0) --binnedCount_;
  }
}

void PSTH::Reset() {
  queue_.clear();
  binnedCount_ = 0;
  sweepOpen_ = true;
}

void PSTH::EndSweep() {
  Reset();
  sweepOpen_ = false;
}

}  // namespace Neuvane
