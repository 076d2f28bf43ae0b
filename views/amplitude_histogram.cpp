/*
 * Counts the spikes of each unit by height and connects the amplitude view to its settings and
 * commands. A spike enters through the view's OnSpike(), which passes its height to the panes with
 * the same unit key, and the pane's AddSpike() bins it on the newest page and updates extents and
 * statistics. Amplitude units come from the document and are pushed to the panes' x axes. Settings
 * travel as messages whose ids belong to this view class: the constructor pulls them, the Send
 * methods publish changes, and the event table lookups receive them.
 */
#include "views/amplitude_histogram.h"

#include <initializer_list>

#include "analysis/spike_doc.h"
#include "foundation/numeric_text.h"
#include "framework/msg_id.h"
#include "views/analysis_view.h"
#include "views/view_setting_messages.h"
#include "views/histogram_dialogs.h"

namespace Neuvane {

// ---- the pane ----

AmplitudeHistogram::AmplitudeHistogram(AnalysisView* view, TModule* module, int unitKey,
                                       const UnitDisplayInfo& unit)
    : HistogramPane(view, u"Amplitude Histogram 0", module, unitKey, unit) {
  // The pane may have no graph window, so each use in this class checks for null.
  if (MGraph1::HistogramWindow* graph = GraphWindow()) graph->SetDomainTitle(u"Amplitude");
}

void AmplitudeHistogram::AddSpike(int unitKey, double value) {
  // Pages().back() below needs at least one page, so spikes that come before the first page are
  // dropped.
  if (unitKey != UnitKey() || PageCount() == 0) return;
  // floor(v / w) on the grid from 0: NaN and bins past the int range are kNoBin, which
  // AddCount refuses with every negative bin.
  const int bin = BinIndexOf(value);
  // AddCount() must succeed before the lines below run: it proves that the bin exists on the page,
  // and a refused height must not widen the extents or shift the mean. With bins of 0.1, a height
  // of 0.25 goes to bin 2.
  if (bin == kNoBin || bin < 0 || !AddCount(bin)) return;
  // Read after the increment, so the y extent takes in the bar at its new height.
  ExtendYExtent(value, Pages().back()[static_cast<size_t>(bin)]);
  ExtendXExtent(value);
  AddXStatistic(value);
}

void AmplitudeHistogram::SetXUnits(const std::u16string& units) {
  if (MGraph1::HistogramWindow* graph = GraphWindow()) graph->SetDomainUnits(units);
}

void AmplitudeHistogram::SetupXAxis() {
  MGraph1::HistogramWindow* graph = GraphWindow();
  if (!graph) return;
  const SpikeDoc* doc = Document();
  // Without a document the units are cleared, so no earlier text stays on the axis.
  graph->SetDomainUnits(doc ? std::u16string(doc->amplitudeUnits.View()) : std::u16string());
}

// ---- the view ----

DEFINE_RESPONSE_TABLE1(AmplitudeHistogramView, AnalysisView)
EV_COMMAND(AnalysisCommand::kDecreaseBinSize, CmBinWidthDown),
    EV_COMMAND(AnalysisCommand::kIncreaseBinSize, CmBinWidthUp),
    EV_COMMAND(AnalysisCommand::kPagingOptions, CmPagingOptions), END_RESPONSE_TABLE;

// Static, so that it can be handed as a plain function to shared code such as the paging dialog.
uint32_t AmplitudeHistogramView::SettingId(ViewSettingId n) {
  return ViewSettingMessages<AmplitudeHistogramView>::Id(n);
}

AmplitudeHistogramView::AmplitudeHistogramView(TWindow* parent, IDocViewClass* viewClass,
                                               IDocView2* hostView, IHostDocument* document,
                                               TModule* module)
    : AnalysisView(parent, viewClass, hostView, document, module) {
  // The host's values replace the defaults; a setting it does not answer keeps its default.
  for (ViewSettingId n : {kBinWidthSetting, kPagingModeSetting, kBlocksPerPageSetting,
                          kFixedDurationSetting, kSweepsPerPageSetting, kStatisticsFlagsSetting})
    PullSetting(SettingId(n));
}

// Nothing is counted while the view is waiting. The pane's signed key is cast for the comparison,
// so keys such as kReferenceUnitKey, which is -3 as unsigned, still match. The loop does not stop
// at the first match.
void AmplitudeHistogramView::OnSpike(uint32_t unitKey, const AnalysisEvent& event) {
  if (waiting_) return;
  for (HistogramPane* pane : panes_)
    if (static_cast<uint32_t>(pane->UnitKey()) == unitKey)
      pane->AddSpike(static_cast<int>(unitKey), event.height);
}

void AmplitudeHistogramView::CreatePane(HistogramPane** out, uint32_t unitKey,
                                        UnitDisplayInfo* info) {
  // With no place for the result nothing is made, so no pane is left without a holder. A null info
  // is allowed and gives the unit's default display.
  if (!out) return;
  const UnitDisplayInfo unit =
      info ? *info : UnitDisplayInfo::ForUnit(static_cast<int32_t>(unitKey));
  *out = new AmplitudeHistogram(this, GetModule(), static_cast<int>(unitKey), unit);
}

void AmplitudeHistogramView::UpdateXUnits() {
  const SpikeDoc* doc = Document();
  // Stored before UpdateBinWidthText() runs, so the new units are in place by then. Without a
  // document they become empty.
  xUnits_ = doc ? doc->amplitudeUnits : QMK::String();
  const std::u16string units(xUnits_.View());
  for (HistogramPane* pane : panes_) pane->SetXUnits(units);
  UpdateBinWidthText();
}

void AmplitudeHistogramView::SendStatisticsFlags(int32_t flags) {
  // The value type named here must agree with the argument: kInt32 with an int32_t, kDouble with a
  // double in SendBinWidth().
  SendSetting(SettingId(kStatisticsFlagsSetting), MsgValueType::kInt32, flags);
}

void AmplitudeHistogramView::SendBinWidth(double width) {
  SendSetting(SettingId(kBinWidthSetting), MsgValueType::kDouble, width);
}

void AmplitudeHistogramView::CmBinWidthDown() { StepBinWidthDown(); }

void AmplitudeHistogramView::CmBinWidthUp() { StepBinWidthUp(); }

void AmplitudeHistogramView::CmPagingOptions() {
  // Passing SettingId makes the shared dialog code use this view's message ids.
  RunPagingDialog(&SettingId, false);
}

const EventTableEntry* AmplitudeHistogramView::FindTableEntry(const EventTrigger& trigger,
                                                              void** owner) {
  // This class's setting messages are tried first, with this object as the owner, and the base
  // class sees only what they do not match.
  if (const EventTableEntry* entry = FindOwnTableEntry(
          ViewSettingMessages<AmplitudeHistogramView>::kTable, trigger, this, owner))
    return entry;
  return AnalysisView::FindTableEntry(trigger, owner);
}

// Visits the same table as FindTableEntry() and in the same order; a table added to one belongs in
// the other, or entries would be found but not listed.
void AmplitudeHistogramView::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(ViewSettingMessages<AmplitudeHistogramView>::kTable, action);
  AnalysisView::ForEachTableEntry(action);
}

}  // namespace Neuvane
