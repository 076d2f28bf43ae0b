#include "views/cross_correlation_histogram.h"

#include <cmath>
#include <initializer_list>

#include "analysis/channel_queries.h"
#include "analysis/spike_doc.h"
#include "foundation/numeric_text.h"
#include "framework/msg_id.h"
#include "views/analysis_event.h"
#include "views/analysis_tool_bar.h"
#include "views/analysis_view.h"
#include "views/view_setting_messages.h"
#include "views/cross_corr_paging_dialog.h"

namespace Neuvane {

// ---- the pane ----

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

// ---- the view ----

DEFINE_RESPONSE_TABLE1(CrossCorrelationView, AnalysisView)
EV_COMMAND(AnalysisCommand::kDecreaseBinSize, CmBinWidthDown),
    EV_COMMAND(AnalysisCommand::kIncreaseBinSize, CmBinWidthUp),
    EV_COMMAND(AnalysisCommand::kPagingOptions, CmPagingOptions), END_RESPONSE_TABLE;

uint32_t CrossCorrelationView::SettingId(ViewSettingId n) {
  return ViewSettingMessages<CrossCorrelationView>::Id(n);
}

CrossCorrelationView::CrossCorrelationView(TWindow* parent, IDocViewClass* viewClass,
                                           IDocView2* hostView, IHostDocument* document,
                                           TModule* module)
    : AnalysisView(parent, viewClass, hostView, document, module) {
  SetDefaults();
  // The host's values replace the defaults; a setting it does not answer keeps its default.
  for (ViewSettingId n : {kBinWidthSetting, kPagingModeSetting, kBlocksPerPageSetting,
                          kFixedDurationSetting, kSweepsPerPageSetting, kStatisticsFlagsSetting})
    PullSetting(SettingId(n));
}

CrossCorrelationView::CrossCorrelationView() { SetDefaults(); }

void CrossCorrelationView::SetDefaults() {
  xUnits_ = QMK::String(u"s");
  paging_.extraValue = 1.0;
}

void CrossCorrelationView::OnAnalysisEvent(const AnalysisEvent& event) {
  AnalysisView::OnAnalysisEvent(event);
  if (event.kind != kAnalysisBlockEnd) return;
  // Modes 0 and 1 have flushed the panes with the block's time offset already.
  if (paging_.mode == kNoPaging || paging_.mode == kPagingByBlocks) return;
  for (HistogramPane* pane : panes_) pane->Flush();
}

void CrossCorrelationView::CreatePane(HistogramPane** out, uint32_t unitKey,
                                      UnitDisplayInfo* info) {
  if (!out) return;
  const UnitDisplayInfo unit =
      info ? *info : UnitDisplayInfo::ForUnit(static_cast<int32_t>(unitKey));
  *out = new CrossCorrelationHistogram(this, GetModule(), static_cast<int>(unitKey), unit);
}

void CrossCorrelationView::SendStatisticsFlags(int32_t flags) {
  SendSetting(SettingId(kStatisticsFlagsSetting), MsgValueType::kInt32, flags);
}

void CrossCorrelationView::SendBinWidth(double width) {
  SendSetting(SettingId(kBinWidthSetting), MsgValueType::kDouble, width);
}

void CrossCorrelationView::EnablePagingCommand(TCommandEnabler& enabler) {
  enabler.SetText(u"Open Paging and Reference Options Dialog");
  enabler.Enable(true);
}

void CrossCorrelationView::UpdateStatusText() {
  if (!toolBar_) return;
  SpikeDoc* doc = Document();
  const QMK::String source =
      doc ? doc->GetReferenceSourceName(doc->CurrentChannel()) : QMK::String();
  QMK::String text(u"Reference Source: ");
  text += source.IsEmpty() ? QMK::String(u"Not selected") : source;
  toolBar_->StatusText().SetText(text.CStr());
}

void CrossCorrelationView::CmBinWidthDown() { StepBinWidthDown(); }

void CrossCorrelationView::CmBinWidthUp() { StepBinWidthUp(); }

void CrossCorrelationView::CmPagingOptions() {
  SpikeDoc* doc = Document();
  PagingSettings copy = paging_;
  const int32_t channel = doc ? doc->CurrentChannel() : 0;
  EventChannelMap channels;
  if (doc) SpikeDoc::MapEventSourcesByName(doc->RecordingData(), channels);
  QMK::String reference = doc ? doc->GetReferenceSourceName(channel) : QMK::String();
  CrossCorrPagingDialog dialog(this, &copy, &reference, &channels);
  if (dialog.Execute() == IDCANCEL) return;
  if (doc) doc->SetReferenceSourceName(reference);
  if (!SamePaging(copy, paging_)) {
    SendPagingSettings(copy, &SettingId);
  }
  // The panes are rebuilt from a new analysis, whatever changed.
  if (doc) doc->RedetectChannel(channel);
}

const EventTableEntry* CrossCorrelationView::FindTableEntry(const EventTrigger& trigger,
                                                            void** owner) {
  if (const EventTableEntry* entry = FindOwnTableEntry(
          ViewSettingMessages<CrossCorrelationView>::kTable, trigger, this, owner))
    return entry;
  return AnalysisView::FindTableEntry(trigger, owner);
}

void CrossCorrelationView::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(ViewSettingMessages<CrossCorrelationView>::kTable, action);
  AnalysisView::ForEachTableEntry(action);
}

}  // namespace Neuvane
