// The analysis document's table of open views: telling views apart by kind, handing them the
// analysis events and the current channel's units, and rebuilding one view from the stored
// analysis.
#include <string>
#include <vector>

#include "analysis/spike_doc.h"
#include "platform/com/oleauto.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"
#include "views/unit_display_info.h"

namespace Neuvane {

ViewKind SpikeDoc::ViewKindOf(const SpikeViewBase* view) {
  if (!view) return kNoAnalysisView;
  if (dynamic_cast<const AmplitudeHistogramView*>(view)) return kAmplitudeHistogramKind;
  if (dynamic_cast<const InterSpikeIntervalView*>(view)) return kInterSpikeIntervalKind;
  if (dynamic_cast<const RateMeterView*>(view)) return kRateMeterKind;
  if (dynamic_cast<const PSTHView*>(view)) return kPsthKind;
  if (dynamic_cast<const DiscriminatorViewEx*>(view)) return kDiscriminatorKind;
  if (dynamic_cast<const AutoCorrelationView*>(view)) return kAutoCorrelationKind;
  if (dynamic_cast<const CrossCorrelationView*>(view)) return kCrossCorrelationKind;
  return kNoAnalysisView;
}

QMK::String SpikeDoc::GetDocumentName() {
  IKymoDataDocument* host = DataDocument();
  ComPtr<ICustomDocument> named;
  if (!host || FAILED(host->QueryInterface(ICustomDocument::kIid, named.OutVoid())) || !named)
    return QMK::String();
  BSTR name = nullptr;
  QMK::String text;
  if (SUCCEEDED(named->GetName(&name)) && name) text = QMK::String(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

void SpikeDoc::SetViewEntry(int32_t kind, bool registered, SpikeViewBase* view) {
  if (kind < 0 || kind >= kViewSlotCount) return;
  views[static_cast<size_t>(kind)] = ViewSlot{registered, view};
}

void SpikeDoc::BroadcastAnalysisEvent(const AnalysisEvent& event) {
  for (const ViewSlot& slot : views)
    if (slot.view) slot.view->OnAnalysisEvent(event);
  if (event.kind == kAnalysisSpike) {
    for (const ViewSlot& slot : views)
      if (slot.view) slot.view->OnSpike(static_cast<uint32_t>(event.unit), event);
  } else if (event.kind == kAnalysisReference) {
    for (const ViewSlot& slot : views)
      if (slot.view) slot.view->OnSpike(kReferenceUnitKey, event);
  }
}

void SpikeDoc::SendUnitsToView(SpikeViewBase& view) {
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  spikeData->GetUnitsForChannel(CurrentChannel(), names, ids, false);
  for (int32_t id : ids) {
    const UnitDisplayInfo info = UnitDisplayInfo::ForUnit(id);
    view.AddUnitPane(static_cast<uint32_t>(id), &info);
  }
}

void SpikeDoc::SendUnitsToViews() {
  for (const ViewSlot& slot : views)
    if (slot.view) SendUnitsToView(*slot.view);
}

void SpikeDoc::RefreshView(SpikeViewBase* view, bool force) {
  const ViewKind kind = ViewKindOf(view);
  if (kind == kRateMeterKind) {
    // The Rate Meter is fed only by a fresh analysis.
    if (force || rateMeterRefreshPending) {
      rateMeterRefreshPending = false;
      AnalyzeCurrentChannel();
    }
    return;
  }
  if (kind == kNoAnalysisView) return;
  // The view replayed into is the one emptied and paged (none for the Discriminator): with two
  // views of a kind open, the table's other one keeps its counts and this one gets no
  // replay on top of its own.
  auto* shown = dynamic_cast<AnalysisView*>(view);
  int32_t page = 0;
  if (shown) {
    page = shown->CurrentPage();
    shown->ClearAnalysis(false);
  }
  if (spikeData->FeedView(*view)) {
    if (shown) shown->GoToPage(page);
    NotifyDataPadChanged();
  } else if (shown) {
    // A cancelled replay leaves the view empty rather than half filled.
    shown->ClearAnalysis(true);
  }
}

}  // namespace Neuvane
