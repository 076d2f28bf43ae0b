// RecordingData: the host recording's data services as modules call them: tick intervals,
// record lengths and times, positions, sample readers over recorded channels, event readers
// over calculated channels, the calculated channels themselves (made empty, given their
// expressions by the host's channel calculations, renamed, deleted), the display links of
// recorded channels, the names of channels and calculations and their channel objects.
// RecordingObject is the recording as a module document and the calculated enumerators see
// it: its channel container keeps the child data that documents attach (the analysis
// document's spike store), and it keeps the online sinks of the documents.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/calc_engine.h"
#include "host/child_data_container.h"
#include "host/recording/recording.h"
#include "platform/com/com_object.h"
#include "sdk/channel_calculation.h"
#include "sdk/online_data_sink.h"
#include "sdk/recording_services.h"

namespace Kymora {

// Reference kinds: a recorded channel (both forms modules use), and a calculated channel of
// the engine. Event readers are asked with bit 31 added to the kind.
inline constexpr uint32_t kRecordedChannelRefKind = 0xC0000000;
inline constexpr uint32_t kRecordedChannelReadKind = 0xC0001000;
inline constexpr uint32_t kCalculationRefKind = kChannelKindCalculated;
inline constexpr uint32_t kEventReaderKindBit = 0x80000000;
// The question for the record a sampling block writes.
inline constexpr uint32_t kSamplingRecordQuery = 0xC0000000;
// The flags of the time-of-position question: seconds from the start of the recording.
inline constexpr uint32_t kRecordingTimeFlags = 0x80000001;

// CalculationRef(): the reference of the engine's calculation calc.
constexpr ChannelRef CalculationRef(int calc) {
  return ChannelRef{static_cast<uint32_t>(calc), kCalculationRefKind};
}

class RecordingData;

// IHostRecordingData: the host's own face of its recording data, by which the host's
// calculation objects know a context object for theirs.
struct IHostRecordingData : IUnknown {
  static constexpr IID kIid = MakeGuid("{7D23E8FE-00B5-4F42-BE75-8575267AD58A}");
  using Base = IUnknown;
  virtual RecordingData& Data() = 0;
};

// RecordingData is also the host source of channel calculations (IHostSampleSource): the
// samples their output is computed on.
class RecordingData
    : public platform::ComObject<RecordingData, IRecordingData, IChannelCalculationService,
                                 IHostChannelSource, IHostSampleSource, IHostRecordingData> {
 public:
  // Both must outlive the object; without an engine there are no calculations.
  static ComPtr<RecordingData> Make(const Recording& recording, CalcEngine* engine);

  // GetSamplingRecord(): the record a sampling block of hostValue writes (which 0xC0000000);
  // E_INVALIDARG for a value no block was given, or another question.
  HRESULT GetSamplingRecord(uint32_t which, int32_t* record, int32_t hostValue) override;
  // SetSamplingRecord(): the sampling run names its block's record by hostValue.
  void SetSamplingRecord(int32_t hostValue, int32_t record) {
    samplingRecords_[hostValue] = record;
  }
  HRESULT GetRecordLength(uint32_t reserved, int32_t record, int32_t* out) override;
  // GetRecordingEnd(): the end of the last record, {its length, its index}; E_FAIL with an
  // invalid position for a recording without records.
  HRESULT GetRecordingEnd(uint32_t flags, TickPosition* out) override;
  // GetChannelPropertyObject(): a recorded channel's properties (IChannelProperties) for
  // kChannelObjectAsShown; E_INVALIDARG for another form or a channel that does not exist.
  HRESULT GetChannelPropertyObject(uint32_t form, int32_t channel, uint32_t reserved,
                                   IUnknown** out) override;
  // GetSelectionType(): a selection of the recording is a range, {kRangeSelectionType, 0}.
  HRESULT GetSelectionType(uint32_t reserved, SelectionTypeRecord* out) override;
  // GetChannelText(): kChannelUnitsTextProperty gives a recorded channel's units as shown
  // ("mV"; empty without units); E_INVALIDARG for another property, or a channel or record
  // that does not exist.
  HRESULT GetChannelText(uint32_t property, int32_t record, int32_t channel,
                         IQMKString** out) override;
  // GetSecondsPerTick(): the record's interval for flags 0; E_INVALIDARG for a record that
  // does not exist.
  HRESULT GetSecondsPerTick(uint32_t flags, int32_t record, double* out) override;
  // ConvertRawPosition(), ConvertStoredPosition(): a position of a recorded channel is the
  // same for every channel: the position itself, when the channel exists and the position
  // lies in a record (its end included); else E_INVALIDARG with an invalid position.
  HRESULT ConvertRawPosition(uint32_t flags, int32_t channel, TickPosition position,
                             TickPosition* out) override;
  HRESULT ConvertStoredPosition(uint32_t flags, int32_t channel, TickPosition position,
                                TickPosition* out) override;
  // CreateEventEnumerator(): the engine's reader of a calculation's events in the start's
  // record, moved to the start tick. Recorded channels carry no events: E_INVALIDARG.
  HRESULT CreateEventEnumerator(uint32_t kind, int32_t index, uint32_t flags, TickPosition start,
                                int32_t endTick, uint32_t reserved, IUnknown** out) override;
  // CreateSampleReader(): a reader over a recorded channel's record from the start tick;
  // S_FALSE with no reader for a channel or record that does not exist or a start past the
  // record's end.
  HRESULT CreateSampleReader(uint32_t kind, int32_t channel, TickPosition start, int32_t endTick,
                             uint32_t reserved, IUnknown** out) override;
  // GetCommentEventPosition(), GetCalculationEventSource(): in host_comments.cpp. A comment's
  // event lies at {record, tick} of its position in a record that exists; a calculation's
  // event source reads the calculation in one existing record.
  HRESULT GetCommentEventPosition(TickPosition position, int32_t* recordAndOffset) override;
  HRESULT GetCalculationEventSource(uint32_t kind, int32_t record, int32_t index,
                                    IUnknown** out) override;
  // GetTimeOfPosition(): seconds from the start of the recording to the position.
  HRESULT GetTimeOfPosition(uint32_t reserved, uint32_t flags, TickPosition position,
                            double* out) override;

  // CreateCalculatedChannel(): a new calculated channel without an expression, named as
  // requested when that name is free, else after it with a number; "Calculation" and a
  // number without a requested name. While restored calculations are offered, the first one
  // made before under the same requested name (or, like this request, none) is handed back
  // instead, under its title.
  HRESULT CreateCalculatedChannel(void* reserved, int16_t option, IQMKString* requestedName,
                                  IQMKString** name, ChannelRef* ref) override;
  // DeleteByName(): the calculation and the display links to it go; E_INVALIDARG when no
  // calculation has the name.
  HRESULT DeleteByName(void* reserved, IQMKString* name) override;
  // GetRefOfName(): the calculation titled name, else the recorded channel of that name;
  // E_INVALIDARG when neither has it.
  HRESULT GetRefOfName(void* reserved, IQMKString* name, ChannelRef* out) override;
  // GetNameOfRef(): the calculation's title (its name until renamed); E_INVALIDARG when
  // there is no such calculation.
  HRESULT GetNameOfRef(void* reserved, ChannelRef ref, IQMKString** out) override;
  // Display links of a recorded channel, in the order they were added. AddDisplayLink():
  // S_FALSE for a link the channel has already. GetDisplayLink(): *count is the number of
  // links (0 for a channel that does not exist); E_INVALIDARG for an index past them.
  // RemoveDisplayLink(): the first link to the same target of the same type; S_FALSE when
  // there is none.
  HRESULT AddDisplayLink(void* reserved, ChannelRef source, const DisplayLinkRecord* link) override;
  HRESULT GetDisplayLink(void* reserved, ChannelRef source, int32_t index,
                         DisplayLinkRecord* link, int32_t* count) override;
  HRESULT RemoveDisplayLink(void* reserved, ChannelRef source,
                            const DisplayLinkRecord* link) override;
  // SetChannelOptions(): kept for the calculation of that name; E_INVALIDARG without one.
  HRESULT SetChannelOptions(void* reserved, IQMKString* name, uint32_t options) override;
  // GetNameEnumerator(): the names of the recorded channels, then the calculations' titles,
  // as they stand now; E_INVALIDARG for anything but kAllChannelNames.
  HRESULT GetNameEnumerator(uint32_t which, IUnknown** out) override;
  // Rename(): gives the calculation titled name the title newName; E_INVALIDARG when none
  // has that title, the new title is empty or another calculation has it.
  HRESULT Rename(void* reserved, IQMKString* name, IQMKString* newName) override;
  // GetDisplayName(): what GetRefOfName finds is shown under the name itself.
  HRESULT GetDisplayName(void* reserved, IQMKString* name, IQMKString** out) override;

  // GetChannelObject(): a recorded channel's (no events) or a calculation's (the events of
  // all its records, and the holder of its expression); E_INVALIDARG for a reference to
  // neither.
  HRESULT GetChannelObject(ChannelRef ref, IUnknown** out) override;

  // CheckOutputRecord(): S_OK for a record the recording has, E_INVALIDARG otherwise.
  HRESULT CheckOutputRecord(int32_t reserved, int32_t record, int32_t option) override;
  RecordingData& Data() override { return *this; }

  const Recording& TheRecording() const { return recording_; }
  // ReadCalculationEvents(): every event of a calculation in a record, in tick order; throws
  // CalcError when it has no events to read (no engine, no such calculation or record).
  std::vector<CalcEvent> ReadCalculationEvents(int calc, int record);

  // What the channel objects, the channel container and the host's channel calculations do
  // to a calculation. InstallExpression(): E_INVALIDARG for text the engine refuses, which
  // leaves the calculation without an expression. ClearExpressionOf(): S_FALSE when it had
  // none. Reevaluate(): E_INVALIDARG for a reference to no calculation.
  HRESULT InstallExpression(int calc, const std::string& text);
  HRESULT ClearExpressionOf(int calc);
  HRESULT Reevaluate(ChannelRef ref);
  // SetRecordingObject(): the recording object the data belongs to, which QueryInterface
  // answers for IRecordingObject while it is set (no reference: the object owns this data and
  // clears it when it goes).
  void SetRecordingObject(IRecordingObject* object) { recordingObject_ = object; }
  bool QueryExtraInterface(REFIID iid, void** out);

  // EventCountOf(): the calculation's events in all records; 0 when it cannot be read.
  int64_t EventCountOf(int calc);
  bool HasExpression(int calc) const { return engine_ && engine_->HasExpression(calc); }

  // The display links of recorded channel channel, and the options set for calculation calc.
  std::vector<DisplayLinkRecord> DisplayLinks(int channel) const;
  uint32_t ChannelOptions(int calc) const;

  // The calculated channels module documents made (CreateCalculatedChannel), each with the
  // name it was asked for (none: empty). A module makes its calculations again whenever a
  // saved document is opened; a saved document keeps this list so that they are its own
  // again instead of a second set.
  using ModuleCalculations = std::map<int, std::optional<std::string>>;
  const ModuleCalculations& ModuleMadeCalculations() const { return moduleMade_; }
  // OfferRestoredCalculations(): the restored calculations of a saved document that its
  // modules made, offered to them while they make their calculations again (see
  // CreateCalculatedChannel); they count as made by a module whether taken or not. A taken
  // one whose first new expression reads other recorded channels than the saved one loses
  // the display links it had on those channels: they showed what it no longer reads.
  // WithdrawRestoredCalculations(): the modules have restored; new requests get new channels.
  void OfferRestoredCalculations(const ModuleCalculations& calculations);
  void WithdrawRestoredCalculations() { offered_.clear(); }

 private:
  friend class platform::ComObject<RecordingData, IRecordingData, IChannelCalculationService,
                                   IHostChannelSource, IHostSampleSource, IHostRecordingData>;
  RecordingData(const Recording& recording, CalcEngine* engine)
      : recording_(recording), engine_(engine) {}

  bool HasRecord(int32_t record) const;
  // IsPosition(): whether the position lies in a record, its end included.
  bool IsPosition(TickPosition position) const;
  // CalculationOf(): the index of the calculation a reference names, or -1.
  int CalculationOf(ChannelRef ref) const;
  // FindTitle(): the calculation with the title, or -1.
  int FindTitle(const std::string& title) const;
  // FindChannel(): the first recorded channel of that name, or -1.
  int FindChannel(const std::string& name) const;
  // ForgetLinksOfReclaimed(): for a calculation handed back and not given an expression
  // since, the display links it loses with the new text (see OfferRestoredCalculations).
  void ForgetLinksOfReclaimed(int calc, const std::string& text);
  // LinksOf(): the links of a recorded channel's reference, or null for no such channel.
  std::vector<DisplayLinkRecord>* LinksOf(ChannelRef source);

  const Recording& recording_;
  CalcEngine* engine_;
  IRecordingObject* recordingObject_ = nullptr;
  std::map<int, std::vector<DisplayLinkRecord>> links_;  // by recorded channel
  std::map<int, uint32_t> options_;                      // by calculation
  std::map<int32_t, int32_t> samplingRecords_;           // by host value
  ModuleCalculations moduleMade_;
  ModuleCalculations offered_;
  std::set<int> reclaimed_;  // handed back, no new expression yet
};

// RecordingObject: the context of enumerators and the recording object of module documents.
class RecordingObject : public platform::ComObject<RecordingObject, IRecordingObject,
                                                   IOnlineDataSource, IHostChannelSource> {
 public:
  static ComPtr<RecordingObject> Make(const Recording& recording, CalcEngine* engine);
  ~RecordingObject();

  HRESULT GetChannelCount(int32_t* out) override;
  // GetChannelName(): a recorded channel's name; E_INVALIDARG for one that does not exist.
  HRESULT GetChannelName(int32_t channel, IQMKString** out) override;
  // GetChannelProperties(): the units property of a recorded channel, asked in either form
  // (the host shows channels as recorded); E_INVALIDARG for another property or a channel
  // that does not exist.
  HRESULT GetChannelProperties(uint32_t property, int32_t which, uint32_t channel,
                               IChannelProperties** out) override;
  // CheckSpikePosition(): S_OK for a position inside the recording, S_FALSE outside it.
  HRESULT CheckSpikePosition(const TickPosition* position, int32_t* out) override;
  // GetEventIndexPosition(): the position of the event with that index among those the
  // recording view lists (SetEventPositions); E_INVALIDARG for an index outside them.
  HRESULT GetEventIndexPosition(int32_t index, TickPosition* out) override;
  void SetEventPositions(std::vector<TickPosition> positions) {
    eventPositions_ = std::move(positions);
  }
  HRESULT GetChannelContainer(IChannelContainer** out) override;

  // RegisterSink(): keeps the sink (one reference) until it is unregistered; S_FALSE when it
  // is kept already.
  HRESULT RegisterSink(IOnlineDataSink* sink) override;
  // UnregisterSink(): lets the sink go; S_FALSE when it was not kept.
  HRESULT UnregisterSink(IOnlineDataSink* sink) override;
  // The sinks sampling calls, in the order they came.
  std::vector<IOnlineDataSink*> Sinks() const;

  HRESULT GetChannelObject(ChannelRef ref, IUnknown** out) override;

  ChildDataContainer& Container() { return *container_.Get(); }
  RecordingData& Data() { return *data_.Get(); }

  // Also answers the recording data and its calculation service, and the channel container
  // as the recording's channel data (IChannelContainer), as a calculation site's data
  // object does.
  bool QueryExtraInterface(REFIID iid, void** out);

 private:
  friend class platform::ComObject<RecordingObject, IRecordingObject, IOnlineDataSource,
                                   IHostChannelSource>;
  RecordingObject(const Recording& recording, CalcEngine* engine);

  const Recording& recording_;
  ComPtr<ChildDataContainer> container_;
  ComPtr<RecordingData> data_;
  std::vector<ComPtr<IOnlineDataSink>> sinks_;
  std::vector<TickPosition> eventPositions_;
};

}  // namespace Kymora
