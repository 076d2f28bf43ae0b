// The analysis document and changes of the host's data: the question before a change that
// can affect the analysis, the recording document's data-change notifications with the clears
// they make, and, after the host loaded a recording, the calculations made again and a stored
// analysis restored.
#include <vector>

#include "analysis/document_texts.h"
#include "analysis/spike_doc.h"
#include "foundation/xqmk.h"
#include "framework/msg_id.h"
#include "platform/win32/message_box.h"
#include "resources/module_strings.h"
#include "sdk/channel_calculation.h"

namespace Neuvane {
namespace {

// The family of the module's channel calculation class, whose type id tells its calculations
// apart from the host's.
inline constexpr GUID kSpikeChannelCalculationFamily =
    MakeGuid("{B83AA034-D986-41CD-BD18-E49E47D8D2E4}");
// What the module's channel calculations are set up again with.
constexpr int16_t kRebindCalculation = static_cast<int16_t>(0xFFFF);

}  // namespace

bool SpikeDoc::ConfirmDataChange(TickPosition where) {
  const TickPosition start = GetAnalyzedRangeStart();
  const TickPosition end = GetAnalyzedRangeEnd();
  if (where > end) return false;
  // A cleared channel keeps the range {0, 0} .. {1, 0}: it has nothing to lose either.
  if (start == end || !RecordOf(CurrentChannel()).analysed) return false;
  static const QMK::String question = DocumentText(StringId::kClearAnalysisQuestion);
  static const QMK::String caption = DocumentText(StringId::kModuleName);
  const int answer = ShowMessageBox(ApplicationWindow(), question.CStr(), caption.CStr(),
                                    MB_OKCANCEL | MB_ICONEXCLAMATION);
  changeConfirmed = answer == IDOK;
  if (changeConfirmed) return true;
  throw XQMK(QMK::String(u"Kymo data not modified."));
}

bool SpikeDoc::IsChannelAnalyzed(int32_t channel) { return RecordOf(channel).analysed; }

void SpikeDoc::ClearAfterDataChange() {
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  for (int32_t channel : channels) ClearChannelSpikes(channel);
  ClearChannelSpikes(CurrentChannel());
  SetModified(true);
}

void SpikeDoc::OnDataChangeRequested(TickPosition where) {
  changeInProgress = true;
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  bool analysed = false;
  for (int32_t channel : channels) analysed = IsChannelAnalyzed(channel) || analysed;
  if (!analysed) return;
  try {
    if (ConfirmDataChange(where)) ClearAfterDataChange();
  } catch (...) {
    // The host refuses the change, so none is under way: a later notification must ask again.
    changeInProgress = false;
    throw;
  }
}

void SpikeDoc::OnDataChangeDone() {
  if (changeConfirmed) ClearAfterDataChange();
  changeConfirmed = false;
}

void SpikeDoc::OnDataChangeAt(TickPosition where) {
  if (!changeInProgress) ConfirmDataChange(where);
  ClearAfterDataChange();
}

void SpikeDoc::OnDataChangeFinished(TickPosition where) {
  if (changeConfirmed)
    ClearAfterDataChange();
  else if (changeInProgress && where <= GetAnalyzedRangeStart())
    ClearAfterDataChange();
  changeConfirmed = false;
  changeInProgress = false;
}

void SpikeDoc::OnChannelDataChange(int32_t channel) {
  ConfirmDataChange(TickPosition{0, 0});
  if (IsChannelAnalyzed(channel)) ClearAfterDataChange();
}

void SpikeDoc::OnChannelChanged(ChannelRef ref) {
  const int32_t channel = CurrentChannel();
  if (ref.index != static_cast<uint32_t>(channel) || IsCalculatedChannelKind(ref.kind)) return;
  if (settings->RecordFor(channel).analysed) RebuildDetector(channel, true);
}

void SpikeDoc::OnDocumentReady(uint64_t a, uint64_t b) {
  if (a != b) return;
  RegisterClient();
  if (restorePending) RestoreAnalysis();
}

HRESULT SpikeDoc::OnDocumentLoaded() {
  try {
    RecreateCalculations();
  } catch (...) {
    // The host is told nothing: what was made stays, and expressions may be written.
    calcUpdatesAllowed = true;
  }
  return S_OK;
}

void SpikeDoc::RecreateCalculations() {
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  // calcUpdatesAllowed is still clear: only the calculations' channels are found or made.
  for (int32_t channel : channels) GetDetectorCalc(channel);
  spikeData->RecreatePendingUnits();
  calcUpdatesAllowed = true;
}

void SpikeDoc::RestoreAnalysis() {
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  for (int32_t channel : channels) GetDetectorCalc(channel);
  if (!channels.empty()) {
    for (int32_t channel : channels) spikeData->RefreshTemplates(channel);
    for (int32_t channel : channels) RedetectChannel(channel);
  }
  RefreshChannelCalculations();
  restorePending = false;
}

void SpikeDoc::RefreshChannelCalculations() {
  const uint32_t typeId = MsgIdClass<kSpikeChannelCalculationFamily, 0>::Id();
  IRecordingObject* recording = RecordingObject();
  if (!recording || typeId == 0) return;
  int32_t count = 0;
  if (FAILED(recording->GetChannelCount(&count))) return;
  ComPtr<IChannelContainer> container;
  if (FAILED(recording->GetChannelContainer(container.Out())) || !container) return;
  bool refreshed = false;
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<IUnknown> object;
    const ChannelRef ref{static_cast<uint32_t>(i), kChannelKindDocument};
    if (FAILED(container->GetChannel(ref, object.Out())) || !object) continue;
    ComPtr<IChannelCalculationHolder> holder = object.As<IChannelCalculationHolder>();
    ComPtr<IZEBClassObject> calculationClass;
    if (!holder || FAILED(holder->GetCalculationClass(calculationClass.Out())) || !calculationClass)
      continue;
    uint32_t classType = 0;
    if (FAILED(calculationClass->GetTypeId(&classType)) || classType != typeId) continue;
    ComPtr<IChannelCalc> calculation = object.As<IChannelCalc>();
    ComPtr<IUnknown> calcSettings;
    if (!calculation || FAILED(calculation->GetSettings(calcSettings.Out()))) continue;
    calculation->Setup(calcSettings.Get(), kRebindCalculation);
    refreshed = true;
  }
  if (refreshed)
    if (IKymoDataDocument* document = DataDocument()) document->RecalculateAndRedraw(0);
}

}  // namespace Neuvane
