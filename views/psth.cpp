/*
 * Bins a unit's spikes by their distance from a stimulus and supplies the view that holds such
 * panes. A pane queues spike times, bins the unbinned ones against stimulusTime_ when a spike
 * arrives, and drops those too old for the window; SetStimulusTime makes the remaining queue count
 * afresh. The view decides at each block end whether the queues are merely emptied or the sweep is
 * closed too. Its settings come from the host, and paging changes go back as messages before the
 * channel is detected again.
 */
#include "views/psth.h"

#include <cmath>
#include <initializer_list>

#include "analysis/channel_queries.h"
#include "analysis/spike_doc.h"
#include "foundation/numeric_text.h"
#include "framework/msg_id.h"
#include "views/analysis_tool_bar.h"
#include "views/analysis_view.h"
#include "views/view_setting_messages.h"
#include "views/psth_paging_dialog.h"

namespace Neuvane {

// ---- the pane ----

PSTH::PSTH(AnalysisView* view, TModule* module, int unitKey, const UnitDisplayInfo& unit,
           double preStimulusTime)
    : HistogramPane(view, u"PSTH", module, unitKey, unit) {
  // The grid starts at a negative offset: with 1.0 s before the stimulus and bins of 0.1 s, a
  // spike 0.25 s after it lies 1.25 s into the grid, in bin 12.
  SetBinOrigin(-preStimulusTime);
}

void PSTH::SetStimulusTime(double t) {
  stimulusTime_ = t;
  // The queue stays and only its binned mark goes back to 0. With a window start of -1.0, a spike
  // at 5.2 counts at 0.2 for a stimulus at 5.0; after a stimulus at 5.5, the next spike makes it
  // count again at -0.3.
  binnedCount_ = 0;
  sweepOpen_ = true;
}

void PSTH::AddSpike(int unitKey, double t) {
  if (unitKey != UnitKey()) return;
  // Queued before the tests below, because a spike in the pre-stimulus window arrives ahead of its
  // stimulus and has to wait for it.
  queue_.push_back(t);
  if (PageCount() == 0 || !sweepOpen_) return;
  while (binnedCount_ < queue_.size()) {
    // The mark moves on even if the spike is then not counted, so it is not tried twice against
    // the same stimulus.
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
  // Stops at the first spike inside the window. For a stimulus at 5.0 and an origin of -1.0, 3.9
  // (-1.1) goes and 4.2 (-0.8) stays.
  while (!queue_.empty() && !(queue_.front() - stimulusTime_ >= origin)) {
    queue_.pop_front();
    // Everything queued is binned by now, so the mark shrinks with the queue; otherwise the next
    // spike would be taken for one already binned.
    if (binnedCount_ > 0) --binnedCount_;
  }
}

// stimulusTime_ is kept, so later spikes are still binned against the last stimulus until a new
// one is set.
void PSTH::Reset() {
  queue_.clear();
  binnedCount_ = 0;
  sweepOpen_ = true;
}

void PSTH::EndSweep() {
  Reset();
  // Has to follow Reset, which opens the sweep.
  sweepOpen_ = false;
}

// ---- the view ----

namespace {

using View = PSTHView;
// Forms the id from the view's class number and the setting's index: class number 3 and index 2
// would give 0x30002.
template <unsigned N>
using SettingIdOf = MsgIdClass<View::kViewGuid, N>;

constexpr double kDefaultBinWidth = 0.1;       // s
constexpr double kDefaultPreStimulusTime = 1.0;  // s

}  // namespace

DEFINE_RESPONSE_TABLE1(PSTHView, AnalysisView)
EV_COMMAND(AnalysisCommand::kDecreaseBinSize, CmBinWidthDown),
    EV_COMMAND(AnalysisCommand::kIncreaseBinSize, CmBinWidthUp),
    EV_COMMAND(AnalysisCommand::kPagingOptions, CmPagingOptions), END_RESPONSE_TABLE;

// Blocks per page and fixed duration have no entry, as this view has one count, set through
// SetSweepsPerPage, and its dialog offers no duration. Handlers inherited from AnalysisView name
// View so that their entries are made for this class.
const EventTableEntry PSTHView::kEventTable[] = {
    EventTableHeader(),
    MessageEntry<&AnalysisView::SetBinWidth, View>(SettingIdOf<kBinWidthSetting>::GetId),
    MessageEntry<&AnalysisView::SetPagingMode, View>(SettingIdOf<kPagingModeSetting>::GetId),
    MessageEntry<&PSTHView::SetSweepsPerPage>(SettingIdOf<kSweepsPerPageSetting>::GetId),
    MessageEntry<&PSTHView::SetPreStimulusTime>(SettingIdOf<kPreStimulusSetting>::GetId),
    MessageEntry<&AnalysisView::SetStatisticsFlags, View>(
        SettingIdOf<kStatisticsFlagsSetting>::GetId),
    EventTableEnd(),
};

uint32_t PSTHView::SettingId(ViewSettingId n) {
  return ViewSettingMessages<PSTHView>::Id(n);
}

PSTHView::PSTHView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                   IHostDocument* document, TModule* module)
    : AnalysisView(parent, viewClass, hostView, document, module) {
  // Must come before the pulls, or the defaults would overwrite the host's values.
  SetDefaults();
  // The host's values replace the defaults; a setting it does not answer keeps its default.
  for (ViewSettingId n : {kPreStimulusSetting, kPagingModeSetting, kSweepsPerPageSetting,
                          kBinWidthSetting, kStatisticsFlagsSetting})
    PullSetting(SettingId(n));
}

PSTHView::PSTHView() { SetDefaults(); }

void PSTHView::SetDefaults() {
  binWidth_ = kDefaultBinWidth;
  xUnits_ = QMK::String(u"s");
  paging_.mode = kPagingByBlocks;
  paging_.extraValue = kDefaultPreStimulusTime;
}

void PSTHView::OnAnalysisEvent(const AnalysisEvent& event) {
  // The base handles the event first, so the queues are cleared only after it has done its part.
  AnalysisView::OnAnalysisEvent(event);
  if (event.kind != kAnalysisBlockEnd) return;
  // Modes 0 and 1 have flushed the panes with the block's time offset already.
  const int32_t mode = paging_.mode;
  if (mode == kNoPaging || mode == kPagingByBlocks) return;
  for (HistogramPane* pane : panes_) {
    auto* psth = dynamic_cast<PSTH*>(pane);
    if (!psth) continue;
    // With stimulus paging the pane must wait for the next stimulus; with a fixed duration Flush
    // empties the queue but leaves the sweep open.
    if (mode == kPagingByStimulus)
      psth->EndSweep();
    else
      psth->Flush();
  }
}

void PSTHView::CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) {
  if (!out) return;
  const UnitDisplayInfo unit =
      info ? *info : UnitDisplayInfo::ForUnit(static_cast<int32_t>(unitKey));
  *out = new PSTH(this, GetModule(), static_cast<int>(unitKey), unit, paging_.extraValue);
}

void PSTHView::SendStatisticsFlags(int32_t flags) {
  SendSetting(SettingId(kStatisticsFlagsSetting), MsgValueType::kInt32, flags);
}

void PSTHView::SendBinWidth(double width) {
  SendSetting(SettingId(kBinWidthSetting), MsgValueType::kDouble, width);
}

void PSTHView::EnablePagingCommand(TCommandEnabler& enabler) {
  enabler.SetText(u"Open Paging and Stimulus Options Dialog");
  // Enabled even without a document, a case CmPagingOptions allows for.
  enabler.Enable(true);
}

HRESULT PSTHView::SetPreStimulusTime(double seconds) {
  // A time that is no finite number would keep every spike queued and count none.
  if (!std::isfinite(seconds)) return S_OK;
  paging_.extraValue = seconds;
  for (HistogramPane* pane : panes_) pane->SetBinOrigin(-seconds);
  return S_OK;
}

HRESULT PSTHView::SetSweepsPerPage(int32_t sweeps) {
  AnalysisView::SetSweepsPerPage(sweeps);
  // One number serves both paging modes, so the block count follows the sweep count.
  paging_.blocksPerPage = sweeps;
  return S_OK;
}

void PSTHView::CmBinWidthDown() { StepBinWidthDown(); }

void PSTHView::CmBinWidthUp() { StepBinWidthUp(); }

void PSTHView::CmPagingOptions() {
  SpikeDoc* doc = Document();
  EventChannelMap channels;
  if (doc) SpikeDoc::MapEventSourcesByName(doc->RecordingData(), channels);
  // The dialog edits copies, so cancelling leaves the view and the document as they were.
  PagingSettings copy = paging_;
  QMK::String stimulus = doc ? doc->RecordOf(doc->CurrentChannel()).stimulusSource : QMK::String();
  PSTHPagingDialog dialog(this, &copy, &stimulus, &channels);
  if (dialog.Execute() == IDCANCEL) return;
  // Set ahead of the detection at the end, which is to run with the chosen stimulus.
  if (doc) doc->SetStimulusSourceName(stimulus);
  // Brought in line before the comparison, since the dialog edits only the sweep count. The other
  // changes are not stored here but go out as settings, for which kEventTable has the handlers.
  paging_.blocksPerPage = copy.sweepsPerPage;
  if (!SamePaging(copy, paging_)) {
    SendSetting(SettingId(kPagingModeSetting), MsgValueType::kInt32Alt, copy.mode);
    SendSetting(SettingId(kSweepsPerPageSetting), MsgValueType::kInt32Alt, copy.sweepsPerPage);
    SendSetting(SettingId(kPreStimulusSetting), MsgValueType::kDouble, copy.extraValue);
  }
  // The panes are rebuilt from a new analysis, whatever changed.
  if (doc) doc->RedetectChannel(doc->CurrentChannel());
}

const EventTableEntry* PSTHView::FindTableEntry(const EventTrigger& trigger, void** owner) {
  if (const EventTableEntry* entry = FindOwnTableEntry(kEventTable, trigger, this, owner))
    return entry;
  return AnalysisView::FindTableEntry(trigger, owner);
}

void PSTHView::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(kEventTable, action);
  AnalysisView::ForEachTableEntry(action);
}

}  // namespace Neuvane
