#include "views/inter_spike_interval_histogram.h"

#include <cmath>

namespace Neuvane {

InterSpikeIntervalHistogram::InterSpikeIntervalHistogram(AnalysisView* view, TModule* module,
                                                         int unitKey, const UnitDisplayInfo& unit)
    : HistogramPane(view, u"Interspike Interval Histogram", module, unitKey, unit) {}

void InterSpikeIntervalHistogram::AddSpike(int unitKey, double time) {
  if (unitKey != UnitKey() || PageCount() == 0) return;
  // A time that is no number would become the chain's end, and every later interval from it
  // would be no number either: the pane would count nothing until the next Reset.
  if (!std::isfinite(time)) return;
  if (previousTime > time || previousTime < 0.0) {
    previousTime = time;
    return;
  }
  const double d = time - previousTime;
  // The chain moves on whether or not the interval can be counted.
  previousTime = time;
  const int bin = BinIndexOf(d);
  if (!AddCount(bin)) return;
  ExtendYExtent(d, Pages().back()[static_cast<size_t>(bin)]);
  ExtendXExtent(d);
  AddXStatistic(d);
}

}  // namespace Neuvane
