// The analysis document's core: construction and destruction, its COM identity, its event
// table, closing, and the three services every other part of it calls (modified flag,
// settings handed to the host, data-pad notification).
#include "analysis/spike_doc.h"

#include <iterator>

#include "framework/event_table.h"
#include "framework/message_handler.h"
#include "framework/msg_id.h"
#include "sdk/data_pad.h"
#include "sdk/zeb_document.h"

namespace Neuvane {
namespace {

ComPtr<IOnlineDataSource> OnlineSourceOf(IRecordingObject* recording) {
  ComPtr<IOnlineDataSource> source;
  if (recording) recording->QueryInterface(IOnlineDataSource::kIid, source.OutVoid());
  return source;
}

}  // namespace

namespace {

namespace Cmd = SpikeDocCommand;
template <unsigned Index>
constexpr EventIdGetter Command = &SpikeDocCommandId<Index>::GetId;

// The recording document's notifications and the analysis manager's.
template <unsigned Index>
constexpr EventIdGetter RecordingNotification = &MsgIdClass<kHostCalcMessageClass, Index>::GetId;
template <unsigned Index>
constexpr EventIdGetter ManagerNotification =
    &MsgIdClass<kAnalysisManagerMessageClass, Index>::GetId;
constexpr EventIdGetter DocumentReady = &FixedMsgIdClass<0x80000000u>::GetId;
using Client = AnalysisManager::AnalysisClientBase<SpikeDoc>;
using EventSelectedHandler = void (SpikeDoc::*)(uint64_t, uint64_t, uint64_t, uint64_t, int32_t,
                                                uint64_t, uint64_t, uint64_t, uint64_t);

}  // namespace

// Header, 52 entries, end. A search takes the first entry of its type with the id, and no id
// occurs twice with one type, so the order is the one the entries were always listed in.
const EventTableEntry SpikeDoc::kEventTable[] = {
    EventTableHeader(),
    MessageEntry<&SpikeDoc::OnClearAnalysisMessage>(ClearAnalysisMsgId::GetId),
    MessageEntry<&SpikeDoc::OnAnalyzeMessage>(AnalyzeMsgId::GetId),
    ExecuteEntry<&SpikeDoc::OpenAutocorrelationView>(Command<Cmd::kAutocorrelationView>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kAutocorrelationView>),
    ExecuteEntry<&SpikeDoc::OpenCrossCorrelationView>(Command<Cmd::kCrossCorrelationView>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kCrossCorrelationView>),
    ExecuteEntry<&SpikeDoc::OpenIntervalView>(Command<Cmd::kIntervalView>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kIntervalView>),
    ExecuteEntry<&SpikeDoc::OpenAmplitudeView>(Command<Cmd::kAmplitudeView>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kAmplitudeView>),
    ExecuteEntry<&SpikeDoc::OpenRateMeterView>(Command<Cmd::kRateMeterView>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kRateMeterView>),
    ExecuteEntry<&SpikeDoc::OpenPsthView>(Command<Cmd::kPsthView>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kPsthView>),
    ExecuteEntry<&SpikeDoc::ExportNeuroExplorer>(Command<Cmd::kExportNex>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kExportNex>),
    ExecuteEntry<&SpikeDoc::ShowHelp>(Command<Cmd::kHelp>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kHelp>),
    ExecuteEntry<&SpikeDoc::OnClearAnalysisCommand>(Command<Cmd::kClearAnalysis>),
    UpdateEntry<&SpikeDoc::UpdateClearAnalysisCommand>(Command<Cmd::kClearAnalysis>),
    ExecuteEntry<&SpikeDoc::OnAnalyzeCommand>(Command<Cmd::kAnalyze>),
    UpdateEntry<&SpikeDoc::UpdateAnalyzeCommand>(Command<Cmd::kAnalyze>),
    ExecuteEntry<&SpikeDoc::ReselectAnalyzedData>(Command<Cmd::kReselect>),
    UpdateEntry<&SpikeDoc::UpdateReselectCommand>(Command<Cmd::kReselect>),
    ObserverEntry<static_cast<EventSelectedHandler>(&SpikeDoc::OnHostEventSelected)>(
        RecordingNotification<44>),
    ExecuteEntry<&SpikeDoc::OpenDiscriminatorView>(Command<Cmd::kDiscriminatorView>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kDiscriminatorView>),
    ExecuteEntry<&SpikeDoc::ShowSettings>(Command<Cmd::kSettings>),
    UpdateEntry<&SpikeDoc::UpdateSettingsCommand>(Command<Cmd::kSettings>),
    ExecuteEntry<&SpikeDoc::ToggleSpikeMarkers>(Command<Cmd::kSpikeMarkers>),
    UpdateEntry<&SpikeDoc::UpdateSpikeMarkersCommand>(Command<Cmd::kSpikeMarkers>),
    ExecuteEntry<&SpikeDoc::ToggleAnalyzeWhileSampling>(Command<Cmd::kAnalyzeWhileSampling>),
    UpdateEntry<&SpikeDoc::UpdateAnalyzeWhileSamplingCommand>(Command<Cmd::kAnalyzeWhileSampling>),
    UpdateEntry<&SpikeDoc::EnableCommand>(Command<Cmd::kViewsMenu>),
    SubmenuBuildEntry<&SpikeDoc::BuildWindowsMenu>(Command<Cmd::kViewsMenu>),
    SubmenuItemEntry<&SpikeDoc::OnWindowsMenuItem>(Command<Cmd::kViewsMenu>),
    ObserverEntry<&SpikeDoc::OnDocumentReady>(DocumentReady),
    ObserverEntry<&SpikeDoc::OnRecordingNotice>(RecordingNotification<4>),
    ObserverEntry<&SpikeDoc::OnDataChangeRequested>(RecordingNotification<13>),
    ObserverEntry<&SpikeDoc::OnDataChangeDone>(RecordingNotification<14>),
    ObserverEntry<&SpikeDoc::OnDataChangeAt>(RecordingNotification<15>),
    ObserverEntry<&SpikeDoc::OnDataChangeFinished>(RecordingNotification<16>),
    ObserverEntry<&SpikeDoc::OnDataChangeAt>(RecordingNotification<17>),
    ObserverEntry<&SpikeDoc::OnDataChangeFinished>(RecordingNotification<18>),
    ObserverEntry<&SpikeDoc::OnChannelDataChange>(RecordingNotification<19>),
    ObserverEntry<&SpikeDoc::OnDataChangeDone>(RecordingNotification<20>),
    ObserverEntry<&SpikeDoc::OnChannelDataChange>(RecordingNotification<21>),
    ObserverEntry<&SpikeDoc::OnDataChangeDone>(RecordingNotification<22>),
    ObserverEntry<&SpikeDoc::OnChannelChanged>(RecordingNotification<6>),
    // Through the client's operations, so that the document's own answer them.
    ObserverEntry<&Client::OnReportAnalyzedRange, SpikeDoc>(ManagerNotification<7>),
    ObserverEntry<&Client::OnClearAnalysis, SpikeDoc>(ManagerNotification<5>),
    ObserverEntry<&Client::OnRestoreAnalysis, SpikeDoc>(ManagerNotification<6>),
    EventTableEnd(),
};
SpikeDoc::SpikeDoc(IUnknown* hostObject, ICustomDocClass* documentClass, uint32_t flags)
    : KymoChildDocument(nullptr, hostObject, documentClass, flags) {
  // Held while the host is given the sink: a host that takes and drops a reference must not
  // free the document under construction.
  InternalAddRef();
  IRecordingObject* recording = RecordingObject();
  ComPtr<IOnlineDataSource> source = OnlineSourceOf(recording);
  if (source) source->RegisterSink(static_cast<IOnlineDataSink*>(this));
  try {
    views.fill(ViewSlot{});
    spikeData = SpikeData::Make(this);
    settings = std::make_unique<AnalysisSettings>();
    if (recording) {
      ComPtr<IChannelContainer> container;
      if (SUCCEEDED(recording->GetChannelContainer(container.Out())) && container)
        container->AttachChildData(0, static_cast<IKymoDataChildData*>(spikeData.Get()));
    }
  } catch (...) {
    // The host must not keep a sink that is about to be freed.
    if (source) source->UnregisterSink(static_cast<IOnlineDataSink*>(this));
    if (spikeData) spikeData->ClearOwner();
    throw;
  }
  restorePending = false;
  calcUpdatesAllowed = false;
  InternalReleaseStatic();
}

SpikeDoc::~SpikeDoc() {
  // The recording keeps the store and its detector calls it: the store must call back into
  // no freed document, and its block reader (an enumerator that may hold the store) goes now.
  if (spikeData) {
    spikeData->ClearOwner();
    spikeData->ReleaseBlockReader();
  }
}

HRESULT SpikeDoc::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == ISpikeDocInterface::kIid) {
    *out = static_cast<ISpikeDocInterface*>(this);
    AddRef();
    return S_OK;
  }
  // What the document's own map refuses or the framework document does not answer may
  // still be the sink.
  const HRESULT hr = QueryDocumentInterface(iid, out);
  if (SUCCEEDED(hr) || iid != IOnlineDataSink::kIid) return hr;
  *out = static_cast<IOnlineDataSink*>(this);
  AddRef();
  return S_OK;
}

HRESULT SpikeDoc::Close() {
  // Held to the end: the recording's reference to the sink may be the last one.
  const ComPtr<ISpikeDocInterface> self(static_cast<ISpikeDocInterface*>(this));
  if (ComPtr<IOnlineDataSource> source = OnlineSourceOf(RecordingObject()))
    source->UnregisterSink(static_cast<IOnlineDataSink*>(this));
  return KymoChildDocument::Close();
}

const EventTableEntry* SpikeDoc::FindTableEntry(const EventTrigger& trigger, void** owner) {
  static_assert(std::size(kEventTable) == 54, "header, 52 entries and end");
  return FindOwnTableEntry(kEventTable, trigger, this, owner);
}

void SpikeDoc::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(kEventTable, action);
}

void SpikeDoc::SetModified(bool value) {
  if (value) {
    NotifyClientChanged();
    RegisterSettingsWithHost();
  }
  modified = value;
}

void SpikeDoc::RegisterSettingsWithHost() {
  // Settings that came from the recording file are the host's already.
  if (registeredWithHost || settingsPersist.loaded) return;
  ComPtr<IHostPersistRegistry> registry;
  if (IHostDocument* host = HostObjectDocument())
    host->QueryInterface(IHostPersistRegistry::kIid, registry.OutVoid());
  if (registry) {
    BSTR streamName = nullptr;
    registry->RegisterPersistObject(GetHostDocument(), 0, &settingsPersist, 0, 0, &streamName);
    SysFreeString(streamName);
  }
  // Never asked again, whatever the host answered.
  registeredWithHost = true;
}

void SpikeDoc::NotifyDataPadChanged() {
  IKymoDataDocument* data = DataDocument();
  if (!data) return;
  ComPtr<IHostDocument> host;
  data->QueryInterface(IHostDocument::kIid, host.OutVoid());
  if (!host) return;
  const uint32_t serviceType = MsgIdClass<kDataPadServiceFamily, 0>::Id();
  if (serviceType == 0) return;
  ComPtr<IUnknown> object;
  if (FAILED(host->GetHostService(serviceType, 0, object.Out())) || !object) return;
  if (ComPtr<IDataPadService> pad = object.As<IDataPadService>())
    pad->ValuesChanged(MsgIdClass<kDataPadMessageClass, 0>::Id(), 1);
}

DetectionSettingsRecord& SpikeDoc::RecordOf(int32_t channel) {
  DetectionSettingsRecord& record = settings->RecordFor(channel);
  record.channel = channel;
  return record;
}

UnitTemplateSettings SpikeDoc::TemplateSettingsFor(int32_t channel) {
  const DetectionSettingsRecord& record = RecordOf(channel);
  return {record.pretriggerTime, record.totalTime, record.fitTolerance};
}

void SpikeDoc::FireNotification(uint32_t id, ChannelRef data) {
  NotificationRecord record{id, {}};
  for (int i = 0; i < 4; ++i) {
    record.data[i] = static_cast<uint8_t>(data.index >> (8 * i));
    record.data[4 + i] = static_cast<uint8_t>(data.kind >> (8 * i));
  }
  ZEBDocument::FireNotification(record);
}

SpikeViewBase* SpikeDoc::ViewInSlot(int slot) const {
  if (slot < 0 || slot >= kViewSlotCount) return nullptr;
  return views[static_cast<size_t>(slot)].view;
}

}  // namespace Neuvane
