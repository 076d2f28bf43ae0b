// SpikeDoc: the analysis document, one per host recording document in which the module is
// active. It owns the spike store and the detection settings, keeps the table of open
// analysis views and the three event readers of its analysis, answers the views' questions
// about the current channel, and is the sink of the host's sampling callbacks. Views, view
// classes and data-pad items find it through ISpikeDocInterface.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/analysis_client.h"
#include "analysis/analysis_settings.h"
#include "analysis/channel_queries.h"
#include "analysis/event_reader.h"
#include "analysis/persist_stream_settings.h"
#include "analysis/spike_data.h"
#include "analysis/spike_doc_ids.h"
#include "analysis/spike_store_owner.h"
#include "foundation/numeric_text.h"
#include "framework/document_base.h"
#include "sdk/online_data_sink.h"
#include "views/view_kind.h"

struct ClassMessageHandlerRecord;

// ISpikeDocInterface: the marker by which views and data-pad items recognise the analysis
// document among the host document's interfaces; the answer is cast to SpikeDoc.
struct ISpikeDocInterface : IUnknown {
  static constexpr IID kIid = MakeGuid("{3D91EA9D-DC2F-4753-A2F6-BC3BD146A5FA}");
  using Base = IUnknown;
};

namespace Neuvane {

class SpikeViewBase;

class SpikeDoc : public AnalysisManager::AnalysisClientBase<SpikeDoc>,
                 public KymoChildDocument,
                 public ISpikeDocInterface,
                 public IOnlineDataSink,
                 public SpikeStoreOwner {
 public:
  static constexpr GUID kClassGuid = SpikeDocGUID;

  // Made by the document class only, which hands out its ICustomDocument. Registers the sink
  // with the recording and attaches the spike store to it.
  SpikeDoc(IUnknown* hostObject, ICustomDocClass* documentClass, uint32_t flags);
  ~SpikeDoc() override;

  // RegisterCommands(): the module's commands, tool bar and menu, added to the document
  // class's message handler.
  static void RegisterCommands(ClassMessageHandlerRecord& record);

  // ISpikeDocInterface, the document's own interfaces (forwarding the rest to the framework
  // document), then IOnlineDataSink.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  // At zero the count is stamped before the document deletes itself.
  ULONG Release() override { return InternalRelease(); }

  // Close(): unregisters the sink from the recording, then lets the data document go.
  HRESULT Close() override;

  // GetPersistObject(): the settings' persist object (no reference added) for flag 0 and kind
  // 2; null and S_FALSE for anything else. *outValue is 0 in every case.
  HRESULT GetPersistObject(uint32_t flag, uint32_t kind, int32_t* outValue, void** out) override;

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // IOnlineDataSink: the sampling callbacks; not built yet.
  HRESULT CanSample(IQMKString** message, VARIANT_BOOL* can) override {
    if (message) *message = nullptr;
    if (can) *can = VARIANT_FALSE;
    return E_NOTIMPL;
  }
  HRESULT OnSamplingStarted() override { return E_NOTIMPL; }
  HRESULT OnBlockStarted(uint32_t, uint32_t, int32_t, const void*, uint64_t, int32_t,
                         VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT OnDataArrived(int32_t) override { return E_NOTIMPL; }
  HRESULT OnBlockEnded(uint32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT OnSamplingStopped() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT OnSamplingInfo(IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetFixedValue(int32_t*) override { return E_NOTIMPL; }
  HRESULT QueryOnlineRequirement(uint32_t, uint32_t, uint32_t, int32_t*) override {
    return E_NOTIMPL;
  }

  // SetModified(): with true, tells the analysis manager and hands the settings to the host
  // first; then the flag takes the value.
  void SetModified(bool value);
  // RegisterSettingsWithHost(): hands settingsPersist to the host document, once, unless the
  // settings came from the recording; whatever the host answers, it is not asked again.
  void RegisterSettingsWithHost();
  // NotifyDataPadChanged(): tells the host's data pad that the module's values changed.
  void NotifyDataPadChanged();

  // ---- settings stream (persist_stream_settings.cpp) ----

  // SaveSettingsStream(): the settings, units, assignments and selected unit into the stream;
  // with clearDirty, modified is cleared once all of it reached the stream. STG_E_WRITEFAULT,
  // modified kept, when the stream failed at its opening, at a write or at its close.
  HRESULT SaveSettingsStream(IStream* stream, bool clearDirty);
  // LoadSettingsStream(): reads what the stream holds into the document (ReadSettingsStream)
  // and answers its result; a stream of a later version shows the message and changes nothing.
  HRESULT LoadSettingsStream(IStream* stream);
  // InitNewSettings(): an empty spike store and new default settings; units and manual
  // assignments stay.
  void InitNewSettings();

  // ---- views table ----

  // ViewKindOf(): the kind of a view by its dynamic type; kNoAnalysisView for anything else.
  static ViewKind ViewKindOf(const SpikeViewBase* view);
  // SetViewEntry(): a view's own entry, written when its window is set up or cleaned up; a
  // kind outside the table is ignored.
  void SetViewEntry(int32_t kind, bool registered, SpikeViewBase* view);
  // BroadcastAnalysisEvent(): the event to every view in the table, registered or not; a
  // spike or reference event then goes to OnSpike as well.
  void BroadcastAnalysisEvent(const AnalysisEvent& event) override;
  // SendUnitsToView(): a pane for each unit of the current channel, in the store's order.
  void SendUnitsToView(SpikeViewBase& view);
  void SendUnitsToViews();
  // RefreshView(): rebuilds a view from the stored analysis (the Rate Meter by analysing the
  // current channel again, when forced or due).
  void RefreshView(SpikeViewBase* view, bool force);
  // AnalyzeCurrentChannel(): the analysis of the current channel over its range; not built
  // yet, so it analyses nothing.
  void AnalyzeCurrentChannel() {}

  // ---- channel queries ----

  void GetCurrentChannelUnits(QMK::UnitsAndPrefix& out);
  // GetSpikeWaveform(): i > 0 names stored spike i - 1, 0 the selected spike; count 0 when
  // there is no such spike or its record has no usable tick interval.
  void GetSpikeWaveform(int32_t i, SpikeWaveform& out);
  // MapEventSourcesByName(): every event-carrying channel or calculation of the recording by
  // display name; the later of two equal display names wins. The map stays as it is when
  // the recording data lacks the services.
  static void MapEventSourcesByName(IUnknown* recordingData, EventChannelMap& map);
  // The channel's stimulus or reference source; none for an empty name or one that no longer
  // carries events.
  ChannelRef ResolveStimulusSource(int32_t channel);
  ChannelRef ResolveReferenceSource(int32_t channel);
  void SetStimulusSourceName(const QMK::String& name);
  void SetReferenceSourceName(const QMK::String& name);
  QMK::String GetReferenceSourceName(int32_t channel);
  TickPosition GetAnalyzedRangeStart();
  TickPosition GetAnalyzedRangeEnd();

  // ---- SpikeStoreOwner ----

  SpikeViewBase* ViewInSlot(int slot) const override;
  int32_t CurrentChannel() const override { return settings->currentChannel; }
  IRecordingData* RecordingData() const override { return KymoChildDocument::RecordingData(); }
  IRecordingObject* RecordingObject() const override {
    return KymoChildDocument::RecordingObject();
  }
  UnitTemplateSettings TemplateSettingsFor(int32_t channel) override;
  // The units' calculations are not made yet: a unit gets none.
  ChannelRef CreateUnitSelectorCalc(int32_t, int32_t, const QMK::String&) override {
    return kNoChannel;
  }
  void RemoveUnitCalc(ChannelRef) override {}
  using ZEBDocument::FireNotification;
  void FireNotification(uint32_t id, ChannelRef data) override;

  // RecordOf(): the channel's record, made when missing, its channel set.
  DetectionSettingsRecord& RecordOf(int32_t channel);

  // ---- members ----

  PersistStreamSettings<SpikeDoc> settingsPersist{this};
  int32_t samplesInBlock = 0;
  VARIANT_BOOL blockAnalysed = VARIANT_FALSE;
  bool sampling = false;
  bool onlineActive = false;
  bool blockInProgress = false;
  int32_t samplingRecord = 0;
  bool redetectPending = false;
  bool modified = false;
  bool registeredWithHost = false;
  int32_t dataPadUnit = -1;
  bool restorePending = false;
  bool calcUpdatesAllowed = false;
  bool changeConfirmed = false;
  bool changeInProgress = false;
  bool rateMeterRefreshPending = false;
  ComPtr<SpikeData> spikeData;
  std::unique_ptr<AnalysisSettings> settings;
  int32_t selectedSpike = -1;
  int32_t selectedUnit = -1;
  TickPosition selectedSpikePos{INT_MAX, INT_MAX};
  int32_t selectedSpikeChannel = INT32_MIN;  // 0x80000000: nothing selected
  std::vector<float> waveformBuffer;
  std::array<ViewSlot, kViewSlotCount> views{};
  // Declared in this order so that they go in the reverse one: reference, stimulus, spikes.
  EventReader spikeReader;
  EventReader stimulusReader;
  EventReader referenceReader;

 private:
  // The document's event table; its entries come with the document's commands and messages.
  static const EventTableEntry kEventTable[];

  ChannelRef ResolveSource(const QMK::String& name);
};

}  // namespace Neuvane
