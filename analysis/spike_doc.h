// SpikeDoc: the analysis document, one per host recording document in which the module is
// active. It owns the spike store and the detection settings, keeps the table of open
// analysis views, analyses channels block by block with its three event readers over the
// detector and unit-selector calculations it keeps in the host recording, answers the
// views' questions about the current channel, and is the sink of the host's sampling
// callbacks. Views, view classes and data-pad items find it through ISpikeDocInterface.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <iosfwd>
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

// BlockStreamTicks: one tick for each of a block's three event streams.
struct BlockStreamTicks {
  int32_t spikes = 0;
  int32_t stimulus = 0;
  int32_t reference = 0;
};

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
  // OnDocumentLoaded(): the host has attached the document to a loaded recording: the
  // calculations are made again (RecreateCalculations). S_OK.
  HRESULT OnDocumentLoaded() override;

  // GetPersistObject(): the settings' persist object (no reference added) for flag 0 and kind
  // 2; null and S_FALSE for anything else. *outValue is 0 in every case.
  HRESULT GetPersistObject(uint32_t flag, uint32_t kind, int32_t* outValue, void** out) override;

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // ---- IOnlineDataSink: sampling (spike_doc_online.cpp) ----

  // CanSample(): refused, with the reason, while online mode would analyse the selection.
  HRESULT CanSample(IQMKString** message, VARIANT_BOOL* can) override;
  HRESULT OnSamplingStarted() override;
  // OnBlockStarted(): a block whose record the host cannot name is not analysed (E_FAIL).
  HRESULT OnBlockStarted(uint32_t unused1, uint32_t unused2, int32_t hostValue,
                         const void* blockInfo, uint64_t value, int32_t count,
                         VARIANT_BOOL analyse) override;
  // OnDataArrived(): analyses the block's new samples; each arrival adds only the events
  // after the last one the block added, read on from there.
  HRESULT OnDataArrived(int32_t newSamples) override;
  HRESULT OnBlockEnded(uint32_t unused1, uint32_t unused2) override;
  HRESULT OnSamplingStopped() override;
  HRESULT Reserved9() override { return S_OK; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT OnSamplingInfo(IUnknown* hostObject) override;
  // GetFixedValue(): always 200.
  HRESULT GetFixedValue(int32_t* out) override;
  // QueryOnlineRequirement(): 0x80000000 unless a view changes it.
  HRESULT QueryOnlineRequirement(uint32_t a, uint32_t b, uint32_t c, int32_t* value) override;

  // ---- analysis-manager client (analysis_client.cpp) ----

  bool RegisterClient() override;
  void OnReportAnalyzedRange(int32_t value) override;
  void OnClearAnalysis() override;
  void OnRestoreAnalysis() override;
  // KnownToHost(): the host has the settings, handed over or loaded from the recording.
  bool KnownToHost() const { return registeredWithHost || settingsPersist.loaded; }

  // ---- host data changes and restore after load (spike_doc_changes.cpp) ----

  // ConfirmDataChange(): asks the user when a change at where can affect the current
  // channel's analysis; true when the user agreed, false when nothing was to be asked. Throws
  // XQMK ("Kymo data not modified.") when the user refused.
  bool ConfirmDataChange(TickPosition where);
  // IsChannelAnalyzed(): the channel's analysed flag (a missing record is made).
  bool IsChannelAnalyzed(int32_t channel);
  // The recording document's data-change notifications. The clears they make remove spikes,
  // analysed flags and ranges; units and manual assignments stay.
  void OnDataChangeRequested(TickPosition where);  // 13
  void OnDataChangeDone();                         // 14, 20, 22
  void OnDataChangeAt(TickPosition where);         // 15, 17
  void OnDataChangeFinished(TickPosition where);   // 16, 18
  void OnChannelDataChange(int32_t channel);       // 19, 21
  // OnChannelChanged(): the current (recorded) channel changed: an analysed one is detected
  // again.
  void OnChannelChanged(ChannelRef ref);  // 6
  void OnRecordingNotice() {}             // 4: nothing to do
  // OnDocumentReady(): the host's ready message: with two equal values the client registers
  // and a loaded analysis is restored.
  void OnDocumentReady(uint64_t a, uint64_t b);
  // RecreateCalculations(): after the host loaded the recording: the channels of the
  // detector calculations, the loaded units with their unit-selector calculations; from now
  // on expressions are written.
  void RecreateCalculations();
  // RestoreAnalysis(): the detector expressions written, templates read again, the analysed
  // channels detected again and the module's channel calculations bound again.
  void RestoreAnalysis();
  void RefreshChannelCalculations();

  // SetModified(): with true, tells the analysis manager and hands the settings to the host
  // first; then the flag takes the value.
  void SetModified(bool value);
  // RegisterSettingsWithHost(): hands settingsPersist to the host document, once, unless the
  // settings came from the recording; whatever the host answers, it is not asked again.
  void RegisterSettingsWithHost();
  // NotifyDataPadChanged(): tells the host's data pad that the module's values changed.
  void NotifyDataPadChanged();

  // ---- data pad (spike_doc_data_pad.cpp) ----

  // DataPadValue(): function number's value (analysis/data_pad_statistics.h) into value, which
  // the caller has just cleared: the current channel's title, the name of the unit the data
  // pad reports (dataPadUnit; "No Unit Selected" without one) or a statistic of the open view
  // of the function's group (none while that view is closed). S_OK for 0 to 79 (also when nothing was written); E_FAIL, value
  // untouched, for any other number; the failure of clearing value when it could not be.
  HRESULT DataPadValue(int32_t number, VARIANT* value);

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
  // GetDocumentName(): the host document's name, asked of its ICustomDocument; empty when
  // it has none or gives none.
  QMK::String GetDocumentName();

  // ---- commands, menus and tool bar (spike_doc_commands.cpp) ----

  // EnableCommand(): the update of commands that are always enabled.
  void EnableCommand(ICommandUI* ui);
  // The view commands ask the host to open a view of their class over the document; the
  // Rate Meter's then analyses the current channel.
  void OpenDiscriminatorView();
  void OpenAmplitudeView();
  void OpenIntervalView();
  void OpenRateMeterView();
  void OpenPsthView();
  void OpenAutocorrelationView();
  void OpenCrossCorrelationView();
  // BuildWindowsMenu(): the Windows drop-down's six views, in place of what the menu held.
  HRESULT BuildWindowsMenu(void* menu, uint64_t unused);
  // OnWindowsMenuItem(): the view of a drop-down item; 0, whatever the index.
  HRESULT OnWindowsMenuItem(void* unused, uint32_t index);
  // ShowSettings(): the settings dialog over the current channel; OK with a change (or on a
  // channel not analysed) stores the edited record, makes its channel current and analyses.
  void ShowSettings();
  // UpdateSettingsCommand(): enabled unless sampling.
  void UpdateSettingsCommand(ICommandUI* ui);
  // ExportNeuroExplorer(): the save dialog, then the export to the file chosen; an export
  // that fails tells the user why.
  void ExportNeuroExplorer();
  void ToggleSpikeMarkers();
  void UpdateSpikeMarkersCommand(ICommandUI* ui);
  void ToggleAnalyzeWhileSampling();
  // UpdateAnalyzeWhileSamplingCommand(): enabled unless sampling, checked when on.
  void UpdateAnalyzeWhileSamplingCommand(ICommandUI* ui);
  // UpdateClearAnalysisCommand(), UpdateReselectCommand(): enabled for an analysed current
  // channel whose range is not empty.
  void UpdateClearAnalysisCommand(ICommandUI* ui);
  void UpdateReselectCommand(ICommandUI* ui);
  // ReselectAnalyzedData(): the current channel's analysed range becomes the host's selection
  // again.
  void ReselectAnalyzedData();
  // ShowHelp(): the document site opens the module's help file.
  void ShowHelp();

  // ---- analysis driver ----

  // The Analyze and Clear Analysis commands send the document's own messages, which come
  // back through the router to the message handlers. The handlers answer S_OK (handled).
  void OnAnalyzeCommand();
  HRESULT OnAnalyzeMessage();
  void OnClearAnalysisCommand();
  // OnClearAnalysisMessage(): with units defined, asks first; anything but OK keeps all.
  HRESULT OnClearAnalysisMessage();
  // UpdateAnalyzeCommand(): enabled unless sampling; "Analyze Selection" or "Analyze Channel"
  // after the current channel's data source.
  void UpdateAnalyzeCommand(ICommandUI* ui);
  // AnalyzeCurrentChannel(): the current channel over the selection or the whole channel;
  // an empty selection analyses the stored range again.
  void AnalyzeCurrentChannel();
  // SelectChannel(): makes the channel current and analyses its stored range.
  void SelectChannel(int32_t channel);
  // AnalyzeChannel(): the channel's stored range, block by block, into the store and the
  // views; a cancelled block clears the channel's analysis but keeps its units.
  void AnalyzeChannel(int32_t channel);
  // ProcessBlock(): one block's spikes, then its stimulus and reference events, from start
  // to endTick; false when cancelled (or there is no progress display), with every reader's
  // enumerator released.
  bool ProcessBlock(ChannelRef detector, ChannelRef stimulus, ChannelRef reference,
                    TickPosition start, int32_t endTick, int32_t& count);
  // UpdateAllViews(): every registered view redraws.
  void UpdateAllViews();
  // SetThreshold(): the current channel's threshold, re-detecting an analysed channel while
  // not sampling; whether the channel is (still) analysed when the value changed, else false.
  bool SetThreshold(double threshold);
  void RedetectChannel(int32_t channel);
  void RedetectAllChannels();
  // ClearChannelAnalysis(): the channel's calculation, range, spikes, units and manual
  // assignments go.
  void ClearChannelAnalysis(int32_t channel);
  void ClearAllAnalyses();
  void ClearCurrentAndNotify();

  // ---- detector and unit-selector calculations ----

  // GetDetectorCalc(): the channel's detector calculation, made when it has none (none when
  // the host makes none); once the recording is loaded its expression is written anew.
  ChannelRef GetDetectorCalc(int32_t channel);
  // RebuildDetector(): the calculation, its spike-marker link, optionally a new analysis.
  void RebuildDetector(int32_t channel, bool reanalyse);
  // RemoveDetectorCalc(): the calculation goes from the channel's detector channel, which
  // stays.
  void RemoveDetectorCalc(int32_t channel);
  // RefreshDetectorCalc(): the host evaluates the calculation again (not within a sampling
  // block).
  void RefreshDetectorCalc(ChannelRef calc);
  // ExtendAnalyzedRanges(): every analysed whole-channel range reaches the end of the data.
  void ExtendAnalyzedRanges();
  // UpdateSpikeMarkerLinks(): the detectors' marker links follow showSpikeMarkers.
  void UpdateSpikeMarkerLinks();
  // HasSpikeMarkerLink(): whether channel has a marker link to the calculation index.
  static bool HasSpikeMarkerLink(IRecordingData* data, int32_t calcIndex, int32_t channel);
  static void RemoveSpikeMarkerLink(IRecordingData* data, int32_t calcIndex, int32_t channel);

  // ---- channel queries ----

  void GetCurrentChannelUnits(QMK::UnitsAndPrefix& out);
  // GetChannelTitle(): the title the host shows for a channel; empty when it gives none.
  QMK::String GetChannelTitle(int32_t channel);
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

  // ---- unit editing and spike selection (spike_doc_units.cpp) ----

  // OnHostEventSelected(): a spike event selected in the host's view selects its spike,
  // without a comment; anything else changes nothing.
  void OnHostEventSelected(IUnknown* event);
  // The recording's notification of a selected event (44): the event is the first value
  // (sdk/recording_notifications.h); the others are not read.
  void OnHostEventSelected(uint64_t event, uint64_t, uint64_t, uint64_t, int32_t, uint64_t,
                           uint64_t, uint64_t, uint64_t);
  // SetSelectedSpike(): selects stored spike index and shows its position in the host's
  // views; false, the selection kept, for an index past the stored spikes.
  bool SetSelectedSpike(uint32_t index, bool showComment);
  // SelectSpike(): SetSelectedSpike with a comment; xs and ys get the contour of the
  // selected spike's unit.
  bool SelectSpike(int32_t index, std::vector<double>& xs, std::vector<double>& ys);
  // GetSelectedSpike(): false, outputs untouched, when the selection is not the current
  // channel's.
  bool GetSelectedSpike(int32_t& index, QMK::String& unitName, bool& excluded);
  // EditSpikeAssignment(): one of the spike menu's codes (3 ask, 4 exclude, 5 clear the
  // channel's assignments, 7 + n unit n); others, and edits without a selection, do nothing.
  void EditSpikeAssignment(int32_t command);
  // AskUnitForSpike(): the unit chosen in the Select Unit dialog; false when cancelled.
  bool AskUnitForSpike(int32_t& unit);
  void AddTemplateUnit();
  void AddContourUnit(const std::vector<double>& xs, const std::vector<double>& ys);
  void DeleteUnit(int32_t id);
  void ReanalyzeCurrentChannel();
  // ShowSpikeComment(): asks the host to show the spike-marker event at the spike as a
  // comment in its recording view.
  void ShowSpikeComment(const TickPosition& position, int32_t reserved, int32_t channel);

  // ---- SpikeStoreOwner ----

  SpikeViewBase* ViewInSlot(int slot) const override;
  int32_t CurrentChannel() const override { return settings->currentChannel; }
  IRecordingData* RecordingData() const override { return KymoChildDocument::RecordingData(); }
  IRecordingObject* RecordingObject() const override {
    return KymoChildDocument::RecordingObject();
  }
  UnitTemplateSettings TemplateSettingsFor(int32_t channel) override;
  // CreateUnitSelectorCalc(): the unit's calculated channel "NeuvaneUnit<id + 1>", titled
  // with the display name, selecting the unit's spikes from the channel's detector.
  ChannelRef CreateUnitSelectorCalc(int32_t channel, int32_t unitId,
                                    const QMK::String& displayName) override;
  // RemoveUnitCalc(): removes the unit's calculation and deletes its channel.
  void RemoveUnitCalc(ChannelRef calc) override;
  using ZEBDocument::FireNotification;
  void FireNotification(uint32_t id, ChannelRef data) override;

  // RecordOf(): the channel's record, made when missing, its channel set.
  DetectionSettingsRecord& RecordOf(int32_t channel);

  // ---- members ----

  PersistStreamSettings<SpikeDoc> settingsPersist{this};
  int32_t samplesInBlock = 0;
  VARIANT_BOOL blockAnalysed = VARIANT_FALSE;
  bool sampling = false;
  // The units text of spike heights the amplitude views show; nothing assigns it a text.
  QMK::String amplitudeUnits;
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
  // Online: where the block's next reading of each stream starts (after the last event it
  // added), and the event sources resolved for the block (none until found).
  BlockStreamTicks onlineFrom{};
  ChannelRef onlineStimulus = kNoChannel;
  ChannelRef onlineReference = kNoChannel;
  // Declared in this order so that they go in the reverse one: reference, stimulus, spikes.
  EventReader spikeReader;
  EventReader stimulusReader;
  EventReader referenceReader;

 private:
  // The document's event table; its entries come with the document's commands and messages.
  static const EventTableEntry kEventTable[];

  ChannelRef ResolveSource(const QMK::String& name);
  // RequestView(): the host's open-view request for a view class's type id.
  void RequestView(uint32_t viewTypeId);
  // The recording data's calculation service, or null.
  ComPtr<IChannelCalculationService> CalculationService() const;
  // ChannelOf(): the channel object of a reference, or null.
  ComPtr<IUnknown> ChannelOf(ChannelRef ref) const;
  // ClearAfterDataChange(): every channel's spikes, flags and ranges (units kept), then the
  // document marked modified.
  void ClearAfterDataChange();
  // ClearChannelSpikes(): the channel is left unanalysed and empty, its units and manual
  // assignments kept (a cancelled analysis, a change of the data).
  void ClearChannelSpikes(int32_t channel);
  // ReadBlock(): what ProcessBlock does, each stream read from its own tick on; lastAdded,
  // when given, takes the tick of each stream's last event added (unchanged without one).
  bool ReadBlock(ChannelRef detector, ChannelRef stimulus, ChannelRef reference, int32_t record,
                 const BlockStreamTicks& from, int32_t endTick, int32_t& count,
                 BlockStreamTicks* lastAdded);
  // ClearSelectionAndViews(): what every clear does after the store: views emptied (with
  // their unit panes when removePanes), the spike selection cleared, everything redrawn.
  void ClearSelectionAndViews(bool removePanes);
  void ReleaseReaders();
  // The edit steps every assignment takes: stored, the channel sorted again, modified.
  void AssignSelectedSpike(int32_t unit);
  // A new unit's pane in every view, the data pad told, the channel analysed again (or,
  // within a sampling block analysed online, when sampling ends).
  void AnnounceNewUnit(int32_t id);
  void ClearSelection();
  void UpdateDiscriminator();
};

// ReadPositionRange(): the four range limits that end a detector's parameter text: start
// record and tick (0 when missing), end record and tick (INT_MAX when missing), rounded half
// away from zero into int32; a negative start becomes 0, a negative end INT_MAX. S_OK.
HRESULT ReadPositionRange(TickPosition& start, TickPosition& end, std::wistream& in);

}  // namespace Neuvane
