// The analysis document's spike selection and unit editing: selecting a stored spike (from
// the Discriminator or from the host's own view), manual assignments of the selected spike,
// template, contour and deleted units, each followed by a new sorting of the channel.
#include <climits>
#include <memory>
#include <vector>

#include "analysis/detection/spike_event.h"
#include "analysis/spike_doc.h"
#include "framework/host_data_helpers.h"
#include "platform/owl/application.h"
#include "sdk/host_event.h"
#include "sdk/kymo_comment.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"
#include "views/discriminator/select_unit_dialog.h"
#include "views/unit_display_info.h"

namespace Neuvane {
namespace {

// Stands in selectedSpikeChannel for "nothing selected". AssignSelectedSpike and
// EditSpikeAssignment test the channel against it before they touch the other selection fields.
constexpr int32_t kNoSelection = INT32_MIN;  // 0x80000000
constexpr uint32_t kSelectedSpikeWord = 0x801E0000;

TWindow* MainWindow() {
  TApplication* application = platform::GetApplicationObject();
  return application ? application->GetMainWindow() : nullptr;
}

}  // namespace

// The cast gives null for an empty slot, so callers may use this whether or not the Discriminator
// is open.
void SpikeDoc::UpdateDiscriminator() {
  if (auto* discriminator = dynamic_cast<DiscriminatorViewEx*>(views[kDiscriminatorKind].view)) {
    discriminator->UpdateDisplay();
    discriminator->UpdateUnitButtons();
  }
}

// Resets the four selection fields together, since the channel, position, index and unit describe
// one spike and are read by different methods.
void SpikeDoc::ClearSelection() {
  selectedSpikeChannel = kNoSelection;
  selectedSpikePos = TickPosition{0, 0};
  selectedSpike = -1;
  selectedUnit = -1;
}

// Makes a stored spike the selection, shows it in the host's views and refreshes the
// Discriminator. An index at or past SpikeCount() returns false and leaves the earlier selection
// fields as they were.
bool SpikeDoc::SetSelectedSpike(uint32_t index, bool showComment) {
  TickPosition pos{INT_MAX, INT_MAX};
  const bool found = index < spikeData->SpikeCount();
  if (found) {
    const StoredSpike spike = spikeData->SpikeAt(index);
    pos = spike.position;
    selectedUnit = spike.unit;
  }
  // A spike sorted to no unit (-1) leaves the data pad on the unit it already shows.
  if (selectedUnit != -1) {
    dataPadUnit = selectedUnit;
    NotifyDataPadChanged();
  }
  if (!found) return false;
  selectedSpike = static_cast<int32_t>(index);

  IRecordingObject* object = RecordingObject();
  int32_t answer = 0;
  // Only an exact S_OK lets the position go out to the host's views; any other success code skips
  // the broadcast, but the spike is still selected.
  if (object && object->CheckSpikePosition(&pos, &answer) == S_OK) {
    ComPtr<IHostDocument> container;
    if (IKymoDataDocument* data = DataDocument())
      data->QueryInterface(IHostDocument::kIid, container.OutVoid());
    const HostViewPosition record{pos, 0, HostViewWords{{kSelectedSpikeWord, 0, 0}}};
    BroadcastToHostViews(container.Get(), record);
  }
  if (settings->showSpikeMarkers && showComment) ShowSpikeComment(pos, 0, CurrentChannel());
  selectedSpikeChannel = CurrentChannel();
  selectedSpikePos = pos;
  UpdateDiscriminator();
  return true;
}

// Maps a host event back to a stored spike by its tick position. Events of another type, failed
// host calls and positions matching no stored spike leave the selection unchanged.
void SpikeDoc::OnHostEventSelected(IUnknown* event) {
  if (!event) return;
  TickPosition pos{INT_MAX, INT_MAX};
  // The host's event markers are comment objects: their own position and type serve.
  ComPtr<IKymoCommentEx> comment;
  event->QueryInterface(IKymoCommentEx::kIid, comment.OutVoid());
  if (comment) {
    if (comment->GetType() != GetSpikeEventTypeId()) return;
    if (FAILED(comment->GetTickPosition(&pos))) return;
  } else {
    // Without the comment interface the position takes two steps: the event gives its index, and
    // the recording object turns that index into a position.
    ComPtr<IHostEvent> hostEvent;
    if (FAILED(event->QueryInterface(IHostEvent::kIid, hostEvent.OutVoid())) || !hostEvent)
      return;
    uint32_t typeId = 0;
    if (FAILED(hostEvent->GetEventTypeId(&typeId)) || typeId != GetSpikeEventTypeId()) return;
    int32_t index = 0;
    if (FAILED(hostEvent->GetEventIndex(&index))) return;
    IRecordingObject* object = RecordingObject();
    if (!object || FAILED(object->GetEventIndexPosition(index, &pos))) return;
  }
  const int32_t i = spikeData->FindSpike(pos);
  // The user is looking at the host's event already: no comment.
  if (i >= 0) SetSelectedSpike(static_cast<uint32_t>(i), false);
}

void SpikeDoc::OnHostEventSelected(uint64_t event, uint64_t, uint64_t, uint64_t, int32_t, uint64_t,
                                   uint64_t, uint64_t, uint64_t) {
  OnHostEventSelected(reinterpret_cast<IUnknown*>(static_cast<uintptr_t>(event)));
}

// Selects the spike and hands back its unit's contour for drawing. xs and ys keep the caller's
// values when there is no unit or it can't be found.
bool SpikeDoc::SelectSpike(int32_t index, std::vector<double>& xs, std::vector<double>& ys) {
  // A negative index is no stored spike: it stays one past the end as uint32 would not.
  const bool ok = index >= 0 && SetSelectedSpike(static_cast<uint32_t>(index), true);
  if (selectedUnit != -1) {
    if (const SpikeUnit* unit = spikeData->FindUnit(selectedUnit)) {
      xs = unit->contourX;
      ys = unit->contourY;
    }
  }
  return ok;
}

// Answers only while the channel of the selection is the current one; otherwise it returns false
// with the outputs untouched. A spike counts as excluded when a manual assignment gives it a
// negative unit.
bool SpikeDoc::GetSelectedSpike(int32_t& index, QMK::String& unitName, bool& excluded) {
  if (selectedSpikeChannel != CurrentChannel()) return false;
  index = selectedSpike;
  if (selectedUnit != -1) spikeData->GetUnitInfo(selectedUnit, &unitName, nullptr, nullptr, nullptr);
  excluded = false;
  for (const ManualAssignment& assignment : spikeData->ManualAssignmentList())
    if (assignment.unit < 0 && assignment.spikeIndex == selectedSpike) excluded = true;
  return true;
}

// Stores the assignment by channel and position, then detects the channel again so that the
// sorting takes it up. A unit of -1 excludes the spike.
void SpikeDoc::AssignSelectedSpike(int32_t unit) {
  // Without a selection there is no spike to assign: storing one would file an assignment
  // for channel 0x80000000 at {0, 0}.
  if (selectedSpikeChannel == kNoSelection) return;
  spikeData->SetManualAssignment(selectedSpikeChannel, selectedSpikePos, unit, selectedSpike);
  RedetectChannel(CurrentChannel());
  SetModified(true);
}

// Commands from 7 up carry the unit id as an offset: 7 assigns unit 0 and 9 assigns unit 2. Below
// that, 3 asks for the unit, 4 excludes the spike and 5 drops the channel's manual assignments;
// other values do nothing.
void SpikeDoc::EditSpikeAssignment(int32_t command) {
  if (command >= 7) {
    AssignSelectedSpike(command - 7);
  } else if (command == 4) {
    AssignSelectedSpike(-1);
  } else if (command == 3) {
    // Tested before the dialog opens, so the user isn't asked for a unit that could not be
    // assigned.
    if (selectedSpikeChannel == kNoSelection) return;
    int32_t unit = -1;
    if (AskUnitForSpike(unit)) AssignSelectedSpike(unit);
  } else if (command == 5) {
    // Detection runs again, and the document becomes modified, only when an assignment was really
    // removed.
    if (spikeData->RemoveManualAssignments(CurrentChannel())) {
      RedetectChannel(CurrentChannel());
      SetModified(true);
    }
  }
}

bool SpikeDoc::AskUnitForSpike(int32_t& unit) {
  auto dialog = std::make_unique<SelectUnitDlg>(MainWindow(), this);
  if (dialog->Execute() != IDOK) return false;
  unit = dialog->UnitId();
  return true;
}

// Shared last step of adding a template or contour unit: the views get their pane before the
// analysis runs, so the spikes sorted into the unit have somewhere to go.
void SpikeDoc::AnnounceNewUnit(int32_t id) {
  const UnitDisplayInfo info = UnitDisplayInfo::ForUnit(id);
  for (const ViewSlot& slot : views)
    if (slot.view) slot.view->AddUnitPane(static_cast<uint32_t>(id), &info);
  dataPadUnit = id;
  NotifyDataPadChanged();
  SetModified(true);
  const auto detector = spikeData->DetectorCalcs().find(CurrentChannel());
  // With no detector calculation for the channel there is nothing to sort yet; the unit is still
  // added and shown.
  if (detector == spikeData->DetectorCalcs().end()) return;
  RefreshDetectorCalc(detector->second);
  if (blockInProgress && settings->analyzeWhileSampling)
    redetectPending = true;  // the channel is analysed again when sampling ends
  else
    AnalyzeChannel(CurrentChannel());
}

// Builds the unit from the selected spike, so the selection must belong to the current channel; if
// not, it is merely cleared. When the store refuses with -1, the selection stays.
void SpikeDoc::AddTemplateUnit() {
  if (CurrentChannel() == selectedSpikeChannel) {
    const int32_t id = spikeData->AddTemplateUnit(CurrentChannel(), selectedSpikePos);
    if (id == -1) return;
    AnnounceNewUnit(id);
  }
  ClearSelection();
  UpdateDiscriminator();
}

void SpikeDoc::AddContourUnit(const std::vector<double>& xs, const std::vector<double>& ys) {
  const int32_t id = spikeData->AddContourUnit(CurrentChannel(), xs, ys);
  if (id == -1) return;
  AnnounceNewUnit(id);
}

void SpikeDoc::DeleteUnit(int32_t id) {
  // Repeats until the store reports nothing more to remove under this id.
  while (spikeData->RemoveUnit(id)) {
  }
  for (const ViewSlot& slot : views)
    if (slot.view) slot.view->RemoveUnitPane(id);
  SetModified(true);
  // The selection may still name the deleted unit, which SelectSpike would look up again.
  ClearSelection();
  UpdateDiscriminator();
  // Also while sampling: the deleted unit's spikes must not stay sorted under it.
  ReanalyzeCurrentChannel();
}

// Refreshes the detector calculation before analysing, and does nothing for a channel without one.
void SpikeDoc::ReanalyzeCurrentChannel() {
  const auto detector = spikeData->DetectorCalcs().find(CurrentChannel());
  if (detector == spikeData->DetectorCalcs().end()) return;
  RefreshDetectorCalc(detector->second);
  AnalyzeChannel(CurrentChannel());
}

}  // namespace Neuvane
