// CrossCorrelationHistogram: one unit's cross-correlation histogram, the pane of the
// Cross-correlation view. It counts the lags (target time minus reference time) from each
// reference event (unit key -3) to the unit's own spikes (the targets) that lie in the lag
// window [start, end), in bins counted from the window start. A reference waits until a
// target later than its whole window arrives, or until a flush; both queues hold about one
// window of page-relative times.
//
//   CrossCorrelationHistogram pane(view, module, unitKey, unit);
//   pane.StartPage(0.0); pane.AddSpike(-3, 10.0); pane.AddSpike(unitKey, 9.5); pane.Flush();
#pragma once

#include <deque>

#include "views/histogram_pane.h"

namespace Neuvane {

class CrossCorrelationHistogram : public HistogramPane {
 public:
  // Titled "Cross-correlation Histogram", the lag window [-1, 1).
  CrossCorrelationHistogram(AnalysisView* view, TModule* module, int unitKey,
                            const UnitDisplayInfo& unit);

  // Flush(): counts every pending reference against the queued targets and empties both
  // queues; the lag window stays, so that one page keeps one bin grid.
  void Flush() override;
  // OnNewPage(): as Flush; the pending lags go to the page just begun.
  void OnNewPage(int /*pageCount*/) override { Flush(); }
  // AddSpike(): once the pane has a page, queues a target (the unit's key) or a reference
  // (-3) at its page-relative time and counts the references whose window is complete.
  void AddSpike(int unitKey, double t) override;
  // SetupXAxis(): the graph's x extent and range become the lag window.
  void SetupXAxis() override;
  // Reset(): empties both queues and takes the lag window from the x range the graph last
  // showed (a drag-scaled axis sets the next analysis's window); the bin origin follows.
  void Reset() override;
  // GridStart(): bins begin at the lag window start, not at a multiple of the width.
  double GridStart() const override { return lagStart_; }

  // CountPairs(): the references whose window is complete (with flush: all of them) against
  // the queued targets, each reference once.
  void CountPairs(bool flush);

  double LagWindowStart() const { return lagStart_; }
  double LagWindowEnd() const { return lagEnd_; }
  const std::deque<double>& Targets() const { return targets_; }
  const std::deque<double>& References() const { return references_; }

 private:
  void CountLag(double lag);

  std::deque<double> targets_;
  std::deque<double> references_;
  double lagStart_ = -1.0;
  double lagEnd_ = 1.0;
};

}  // namespace Neuvane
