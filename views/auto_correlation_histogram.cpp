#include "views/auto_correlation_histogram.h"

#include <climits>
#include <cmath>

#include "foundation/numeric_text.h"
#include "views/histogram_dialogs.h"
#include "views/view_setting_messages.h"

namespace Neuvane {

AutoCorrelationHistogram::AutoCorrelationHistogram(AnalysisView* view, TModule* module, int unitKey,
                                                   const UnitDisplayInfo& unit)
    : HistogramPane(view, u"Autocorrelation Histogram", module, unitKey, unit) {
  SetBinOrigin(lagMin);
}

int AutoCorrelationHistogram::BinIndexOf(double x) {
  const double bin = std::floor((x - lagMin) / binWidth);
  if (!(bin >= static_cast<double>(INT_MIN + 1) && bin <= static_cast<double>(INT_MAX))) {
    return kNoBin;
  }
  return static_cast<int>(bin);
}

void AutoCorrelationHistogram::AddSpike(int unitKey, double time) {
  if (unitKey != UnitKey() || PageCount() == 0) return;
  const double t = time + timeOffset_ - pageStartTime_;
  // No number would never close a reference, nor be dropped: the queue would grow for good.
  if (!std::isfinite(t)) return;
  recentTimes.push_back(t);
  CountPairs(false);
}

void AutoCorrelationHistogram::CountPairs(bool flush) {
  while (referenceIndex < recentTimes.size()) {
    const size_t n = recentTimes.size();
    // A spike within lagMax after the reference may still come.
    if (!flush && !(recentTimes[n - 1] - recentTimes[referenceIndex] > lagMax)) return;
    const double r = recentTimes[referenceIndex];
    for (size_t j = 0; j < n; ++j) {
      if (j == referenceIndex) continue;
      const double d = recentTimes[j] - r;
      const int bin = BinIndexOf(d);
      if (bin < 0 || !(d < lagMax) || bin >= kMaxPageBins) continue;
      // The page cannot grow: counting stops here, queue and reference as they are.
      if (!AddCount(bin)) return;
      ExtendYExtent(d, Pages().back()[static_cast<size_t>(bin)]);
      ExtendXExtent(d);
      AddXStatistic(d);
    }
    // Spikes before the reference whose lag is below lagMin from it are below it from every
    // later reference too.
    while (referenceIndex > 0 && recentTimes.front() - r < lagMin) {
      recentTimes.pop_front();
      --referenceIndex;
    }
    ++referenceIndex;
  }
}

void AutoCorrelationHistogram::ClearQueue() {
  recentTimes.clear();
  referenceIndex = 0;
}

void AutoCorrelationHistogram::Flush() {
  // The window stays: the graph's x range has been widened to whole bins while it followed
  // the counts, and reading it here would give the page's later blocks another origin.
  CountPairs(true);
  ClearQueue();
}

void AutoCorrelationHistogram::OnNewPage(int) {
  CountPairs(true);
  ClearQueue();
}

void AutoCorrelationHistogram::SetupXAxis() {
  if (MGraph1::HistogramWindow* graph = GraphWindow()) {
    graph->SetDomainAutoScaleExtent(lagMin, lagMax);
    graph->SetDomain(lagMin, lagMax);
  }
}

void AutoCorrelationHistogram::Reset() {
  ClearQueue();
  // The x range that the plotter last handed the plot data; until a graph has shown one
  // (the copy is then -DBL_MAX .. DBL_MAX, wider than any double) the window stays.
  if (domainMin < domainMax && std::isfinite(domainMax - domainMin)) {
    lagMin = domainMin;
    lagMax = domainMax;
  }
  SetBinOrigin(lagMin);
}

// ---- the view ----

DEFINE_RESPONSE_TABLE1(AutoCorrelationView, AnalysisView)
EV_COMMAND(AnalysisCommand::kDecreaseBinSize, CmBinWidthDown),
    EV_COMMAND(AnalysisCommand::kIncreaseBinSize, CmBinWidthUp),
    EV_COMMAND(AnalysisCommand::kPagingOptions, CmPagingOptions), END_RESPONSE_TABLE;

uint32_t AutoCorrelationView::SettingId(ViewSettingId n) {
  return ViewSettingMessages<AutoCorrelationView>::Id(n);
}

AutoCorrelationView::AutoCorrelationView(TWindow* parent, IDocViewClass* viewClass,
                                         IDocView2* hostView, IHostDocument* document,
                                         TModule* module)
    : AnalysisView(parent, viewClass, hostView, document, module) {
  xUnits_ = QMK::String(u"s");
  paging_.extraValue = 1.0;
  // The host's values replace the defaults; a setting it does not answer keeps its default.
  for (ViewSettingId n : {kBinWidthSetting, kPagingModeSetting, kBlocksPerPageSetting,
                          kFixedDurationSetting, kSweepsPerPageSetting, kStatisticsFlagsSetting})
    PullSetting(SettingId(n));
}

void AutoCorrelationView::CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) {
  if (!out) return;
  const UnitDisplayInfo unit =
      info ? *info : UnitDisplayInfo::ForUnit(static_cast<int32_t>(unitKey));
  *out = new AutoCorrelationHistogram(this, GetModule(), static_cast<int>(unitKey), unit);
}

void AutoCorrelationView::SendStatisticsFlags(int32_t flags) {
  SendSetting(SettingId(kStatisticsFlagsSetting), MsgValueType::kInt32, flags);
}

void AutoCorrelationView::SendBinWidth(double width) {
  SendSetting(SettingId(kBinWidthSetting), MsgValueType::kDouble, width);
}

void AutoCorrelationView::CmBinWidthDown() { StepBinWidthDown(); }

void AutoCorrelationView::CmBinWidthUp() { StepBinWidthUp(); }

void AutoCorrelationView::CmPagingOptions() {
  RunPagingDialog(&SettingId, false);
}

const EventTableEntry* AutoCorrelationView::FindTableEntry(const EventTrigger& trigger,
                                                           void** owner) {
  if (const EventTableEntry* entry =
          FindOwnTableEntry(ViewSettingMessages<AutoCorrelationView>::kTable, trigger, this, owner))
    return entry;
  return AnalysisView::FindTableEntry(trigger, owner);
}

void AutoCorrelationView::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(ViewSettingMessages<AutoCorrelationView>::kTable, action);
  AnalysisView::ForEachTableEntry(action);
}

}  // namespace Neuvane
