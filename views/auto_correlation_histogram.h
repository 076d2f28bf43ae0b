// AutoCorrelationHistogram: the pane of the autocorrelation view. It queues its unit's spikes
// as page times and, once no later spike can fall into a reference spike's lag window, counts
// the lags from that reference to every queued spike in [lagMin, lagMax), so each pair of
// spikes counts twice (d and -d). Its bins start at lagMin, the x range its graph showed at
// the last Reset; block ends and page starts count what is pending and keep the window.
//
//   pane.AddSpike(unit, t);   // queued; references it closes are counted
//   pane.Flush();             // block end: the rest counted, the queue emptied
#pragma once

#include <cstddef>
#include <deque>

#include "views/histogram_pane.h"

namespace Neuvane {

class AutoCorrelationHistogram : public HistogramPane {
 public:
  AutoCorrelationHistogram(AnalysisView* view, TModule* module, int unitKey,
                           const UnitDisplayInfo& unit);

  // Flush(): after a block end: every pending reference counted, the queue emptied.
  void Flush() override;
  // OnNewPage(): as Flush, into the page that has just begun.
  void OnNewPage(int pageCount) override;
  // BinIndexOf(): the bin of lag x on the grid from lagMin.
  int BinIndexOf(double x) override;
  // AddSpike(): the spike's page time joins the queue; the references it closes are counted.
  void AddSpike(int unitKey, double time) override;
  // SetupXAxis(): the graph shows the lag window, and its plot data keeps it for Reset.
  void SetupXAxis() override;
  // Reset(): the queue emptied; the lag window becomes the x range the graph shows, when it
  // shows one.
  void Reset() override;
  double GridStart() const override { return lagMin; }

  double LagMin() const { return lagMin; }
  double LagMax() const { return lagMax; }
  const std::deque<double>& RecentTimes() const { return recentTimes; }
  size_t ReferenceIndex() const { return referenceIndex; }

 private:
  // CountPairs(): counts the lags of the pending references, oldest first; without flush
  // only those that a spike more than lagMax after them closed.
  void CountPairs(bool flush);
  void ClearQueue();

  std::deque<double> recentTimes;  // page times (s), oldest first
  // The references before it have had their lags counted; those from it on have not.
  size_t referenceIndex = 0;
  double lagMin = -1.0;
  double lagMax = 1.0;
};

}  // namespace Neuvane
