#include "views/cross_correlation_histogram.h"

#include <cmath>

#include "views/analysis_event.h"

namespace Neuvane {

CrossCorrelationHistogram::CrossCorrelationHistogram(AnalysisView* view, TModule* module,
                                                     int unitKey, const UnitDisplayInfo& unit)
    : HistogramPane(view, u"Cross-correlation Histogram", module, unitKey, unit) {
  SetBinOrigin(lagStart_);
}

void CrossCorrelationHistogram::AddSpike(int unitKey, double t) {
  if (PageCount() == 0) return;
  const double p = t + timeOffset_ - pageStartTime_;
  // A time that is no number pairs with nothing and would hold a queue's front.
  if (!std::isfinite(p)) return;
  bool queued = false;
  if (unitKey == UnitKey()) {
    targets_.push_back(p);
    queued = true;
  }
  if (unitKey == static_cast<int>(kReferenceUnitKey)) {
    references_.push_back(p);
    queued = true;
  }
  if (queued) CountPairs(false);
}

void CrossCorrelationHistogram::CountLag(double lag) {
  const double bin = std::floor((lag - lagStart_) / BinWidth());
  // Before the window, at or past its end, or past what a page holds: not counted.
  if (!(bin >= 0.0 && lag < lagEnd_) || bin >= static_cast<double>(kMaxPageBins)) return;
  const int index = static_cast<int>(bin);
  if (!AddCount(index)) return;
  ExtendYExtent(lag, Pages().back()[static_cast<size_t>(index)]);
  ExtendXExtent(lag);
  AddXStatistic(lag);
}

void CrossCorrelationHistogram::CountPairs(bool flush) {
  while (!references_.empty() && !targets_.empty()) {
    const double r = references_.front();
    // The reference waits until a target later than its whole window has been queued.
    if (!flush && !(targets_.back() - r > lagEnd_)) return;
    for (const double x : targets_) CountLag(x - r);
    // Targets before this reference's window lie before every later reference's window.
    while (!targets_.empty() && lagStart_ > targets_.front() - r) targets_.pop_front();
    references_.pop_front();
  }
}

void CrossCorrelationHistogram::Flush() {
  CountPairs(true);
  targets_.clear();
  references_.clear();
}

void CrossCorrelationHistogram::SetupXAxis() {
  MGraph1::HistogramWindow* graph = GraphWindow();
  if (!graph) return;
  graph->SetDomainAutoScaleExtent(lagStart_, lagEnd_);
  graph->SetDomain(lagStart_, lagEnd_);
}

void CrossCorrelationHistogram::Reset() {
  targets_.clear();
  references_.clear();
  // The plot's range reaches the data only once a plotter has laid it out: before that the
  // data holds the whole double range. That, and anything but a proper interval of finite
  // width, leaves the window as it is.
  if (domainMin < domainMax && std::isfinite(domainMax - domainMin)) {
    lagStart_ = domainMin;
    lagEnd_ = domainMax;
  }
  SetBinOrigin(lagStart_);
}

}  // namespace Neuvane
