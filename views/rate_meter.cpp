/*
 * Puts spikes into the rate meter's pages and ties the view to its settings and commands. A
 * spike's time is shifted onto the page, turned into a bin and counted in the newest page; only a
 * counted spike goes on to the axis extents and the X statistics. The view starts from defaults,
 * pulls the host's values over them and sends changes back under the same setting ids.
 */
#include "views/rate_meter.h"

#include "foundation/numeric_text.h"
#include "views/histogram_dialogs.h"
#include "views/view_setting_messages.h"

namespace Neuvane {

RateMeter::RateMeter(AnalysisView* view, TModule* module, int unitKey, const UnitDisplayInfo& unit)
    : HistogramPane(view, u"Rate Meter", module, unitKey, unit) {}

void RateMeter::AddSpike(int unitKey, double time) {
  // Pages().back() below needs at least one page, so a spike that arrives before the first page is
  // dropped like one of another unit.
  if (unitKey != UnitKey() || PageCount() == 0) return;
  const double x = PageTime(time);
  const int bin = BinIndexOf(x);
  // The bin must be accepted before it serves as an index, since a negative one cast to size_t
  // would lie far outside the page. With width 1, offset 0 and a page start of 10, a spike at 12.4
  // gives x = 2.4 and bin 2.
  if (!AddCount(bin)) return;
  // Read after AddCount, so that the Y extent covers the raised count.
  ExtendYExtent(x, Pages().back()[static_cast<size_t>(bin)]);
  ExtendXExtent(x);
  AddXStatistic(x);
}

void RateMeter::ExtendToTime(double time) { ExtendXExtent(PageTime(time)); }

// ---- the view ----

DEFINE_RESPONSE_TABLE1(RateMeterView, AnalysisView)
EV_COMMAND(AnalysisCommand::kDecreaseBinSize, CmBinWidthDown),
    EV_COMMAND(AnalysisCommand::kIncreaseBinSize, CmBinWidthUp),
    EV_COMMAND(AnalysisCommand::kPagingOptions, CmPagingOptions), END_RESPONSE_TABLE;

uint32_t RateMeterView::SettingId(ViewSettingId n) {
  return ViewSettingMessages<RateMeterView>::Id(n);
}

RateMeterView::RateMeterView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                             IHostDocument* document, TModule* module)
    : AnalysisView(parent, viewClass, hostView, document, module) {
  binWidth_ = 1.0;
  xUnits_ = QMK::String(u"s");
  // The host's values replace the defaults; a setting it does not answer keeps its default.
  for (ViewSettingId n : {kBinWidthSetting, kPagingModeSetting, kBlocksPerPageSetting,
                          kFixedDurationSetting, kSweepsPerPageSetting, kStatisticsFlagsSetting})
    PullSetting(SettingId(n));
}

void RateMeterView::CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) {
  if (!out) return;
  // Without info the pane gets the unit's default appearance.
  const UnitDisplayInfo unit =
      info ? *info : UnitDisplayInfo::ForUnit(static_cast<int32_t>(unitKey));
  *out = new RateMeter(this, GetModule(), static_cast<int>(unitKey), unit);
}

void RateMeterView::SendStatisticsFlags(int32_t flags) {
  SendSetting(SettingId(kStatisticsFlagsSetting), MsgValueType::kInt32, flags);
}

void RateMeterView::SendBinWidth(double width) {
  SendSetting(SettingId(kBinWidthSetting), MsgValueType::kDouble, width);
}

void RateMeterView::CmBinWidthDown() { StepBinWidthDown(); }

void RateMeterView::CmBinWidthUp() { StepBinWidthUp(); }

void RateMeterView::CmPagingOptions() {
  // Without force the document leaves a Rate Meter as it is: the old pages would stay on
  // screen under the new settings.
  RunPagingDialog(&SettingId, true);
}

const EventTableEntry* RateMeterView::FindTableEntry(const EventTrigger& trigger, void** owner) {
  // The view's own entries are searched first, so one of them takes precedence over an
  // AnalysisView entry for the same trigger.
  if (const EventTableEntry* entry =
          FindOwnTableEntry(ViewSettingMessages<RateMeterView>::kTable, trigger, this, owner))
    return entry;
  return AnalysisView::FindTableEntry(trigger, owner);
}

void RateMeterView::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(ViewSettingMessages<RateMeterView>::kTable, action);
  AnalysisView::ForEachTableEntry(action);
}

}  // namespace Neuvane
