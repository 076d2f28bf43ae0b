/*
 * Counts the gaps between a unit's successive spikes and supplies the view that hosts the panes
 * doing so. AddSpike measures each spike against previousTime, the pane's only state of its own,
 * and passes the gap to the inherited bins, extents and x statistics. The view pulls its settings
 * from the host while it is constructed, sends changes back under ids made by SettingId, and looks
 * up incoming messages in its settings table before the base's.
 */
#include "views/inter_spike_interval_histogram.h"

#include <cmath>

#include "foundation/numeric_text.h"
#include "views/histogram_dialogs.h"
#include "views/view_setting_messages.h"

namespace Neuvane {

InterSpikeIntervalHistogram::InterSpikeIntervalHistogram(AnalysisView* view, TModule* module,
                                                         int unitKey, const UnitDisplayInfo& unit)
    : HistogramPane(view, u"Interspike Interval Histogram", module, unitKey, unit) {}

void InterSpikeIntervalHistogram::AddSpike(int unitKey, double time) {
  if (unitKey != UnitKey() || PageCount() == 0) return;
  // A time that is no number would become the chain's end, and every later interval from it
  // would be no number either: the pane would count nothing until the next Reset.
  if (!std::isfinite(time)) return;
  // Starting a chain only stores the time, as there is no interval yet. With bins of 0.1 s, spikes
  // at 1.0, 1.25, 1.2 and 1.45 count twice in bin 2 (0.25 s each); 1.2 lies before 1.25 and begins
  // a new chain. Two equal times stay in the chain and give an interval of 0.
  if (previousTime > time || previousTime < 0.0) {
    previousTime = time;
    return;
  }
  const double d = time - previousTime;
  // The chain moves on whether or not the interval can be counted.
  previousTime = time;
  const int bin = BinIndexOf(d);
  // AddCount comes first: the line below reads the bin back from the newest page, so a refused
  // index must not get that far, nor widen the axes or enter the statistics.
  if (!AddCount(bin)) return;
  ExtendYExtent(d, Pages().back()[static_cast<size_t>(bin)]);
  ExtendXExtent(d);
  AddXStatistic(d);
}

// ---- the view ----

DEFINE_RESPONSE_TABLE1(InterSpikeIntervalView, AnalysisView)
EV_COMMAND(AnalysisCommand::kDecreaseBinSize, CmBinWidthDown),
    EV_COMMAND(AnalysisCommand::kIncreaseBinSize, CmBinWidthUp),
    EV_COMMAND(AnalysisCommand::kPagingOptions, CmPagingOptions), END_RESPONSE_TABLE;

uint32_t InterSpikeIntervalView::SettingId(ViewSettingId n) {
  return ViewSettingMessages<InterSpikeIntervalView>::Id(n);
}

InterSpikeIntervalView::InterSpikeIntervalView(TWindow* parent, IDocViewClass* viewClass,
                                               IDocView2* hostView, IHostDocument* document,
                                               TModule* module)
    : AnalysisView(parent, viewClass, hostView, document, module) {
  // Settings are pulled here and not in the base constructor, because this class's overrides are
  // not reached while that one runs.
  xUnits_ = QMK::String(u"s");
  // The host's values replace the defaults; a setting it does not answer keeps its default.
  for (ViewSettingId n : {kBinWidthSetting, kPagingModeSetting, kBlocksPerPageSetting,
                          kFixedDurationSetting, kSweepsPerPageSetting, kStatisticsFlagsSetting})
    PullSetting(SettingId(n));
}

void InterSpikeIntervalView::CreatePane(HistogramPane** out, uint32_t unitKey,
                                        UnitDisplayInfo* info) {
  // Without a place for the result nothing is allocated; without info the unit's display data is
  // looked up by its key.
  if (!out) return;
  const UnitDisplayInfo unit =
      info ? *info : UnitDisplayInfo::ForUnit(static_cast<int32_t>(unitKey));
  *out = new InterSpikeIntervalHistogram(this, GetModule(), static_cast<int>(unitKey), unit);
}

void InterSpikeIntervalView::SendStatisticsFlags(int32_t flags) {
  SendSetting(SettingId(kStatisticsFlagsSetting), MsgValueType::kInt32, flags);
}

void InterSpikeIntervalView::SendBinWidth(double width) {
  SendSetting(SettingId(kBinWidthSetting), MsgValueType::kDouble, width);
}

void InterSpikeIntervalView::CmBinWidthDown() { StepBinWidthDown(); }

void InterSpikeIntervalView::CmBinWidthUp() { StepBinWidthUp(); }

void InterSpikeIntervalView::CmPagingOptions() {
  // SettingId goes along as a function, so the shared dialog code can form this view's own message
  // ids.
  RunPagingDialog(&SettingId, false);
}

const EventTableEntry* InterSpikeIntervalView::FindTableEntry(const EventTrigger& trigger,
                                                              void** owner) {
  if (const EventTableEntry* entry = FindOwnTableEntry(
          ViewSettingMessages<InterSpikeIntervalView>::kTable, trigger, this, owner))
    return entry;
  return AnalysisView::FindTableEntry(trigger, owner);
}

void InterSpikeIntervalView::ForEachTableEntry(TableEntryAction& action) {
  // Own table first, then the base's, the same order as the lookup in FindTableEntry.
  ForEachEventTableEntry(ViewSettingMessages<InterSpikeIntervalView>::kTable, action);
  AnalysisView::ForEachTableEntry(action);
}

}  // namespace Neuvane
