// The host recording document and the services it hands out, as far as the module calls
// them: positions and channel references, the data document, the recording object and its
// channel container, the recording data, the calculation service and the event enumerator.
#pragma once

#include <compare>
#include <cstddef>

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"

struct IOnlineDataSink;

// TickPosition: a sample position; ordered by record, then tick. A record of INT_MAX marks
// an invalid position.
struct TickPosition {
  int32_t tick;
  int32_t record;

  friend constexpr bool operator==(const TickPosition&, const TickPosition&) = default;
  friend constexpr std::strong_ordering operator<=>(const TickPosition& a, const TickPosition& b) {
    if (auto order = a.record <=> b.record; order != 0) return order;
    return a.tick <=> b.tick;
  }
};
static_assert(sizeof(TickPosition) == 8);

// ChannelRef: the host's two-word reference of a channel or calculated channel. A document
// channel is {channel, 0xC0000000}.
struct ChannelRef {
  uint32_t index;
  uint32_t kind;

  friend constexpr bool operator==(const ChannelRef&, const ChannelRef&) = default;
};
static_assert(sizeof(ChannelRef) == 8);

inline constexpr uint32_t kChannelKindDocument = 0xC0000000;
// The kind of a calculated channel's reference: the low byte of the kind tells it apart.
inline constexpr uint32_t kChannelKindCalculated = 4;
inline constexpr bool IsCalculatedChannelKind(uint32_t kind) { return (kind & 0xFF) == 4; }
inline constexpr ChannelRef kNoChannel{0x80000000, 0xC0000000};

// DisplayLinkRecord: a display link between a source channel and a calculation.
struct DisplayLinkRecord {
  ChannelRef target;
  int32_t linkType;  // FixedMessageId::kSpikeMarkerLink for the spike markers
  int32_t reserved;  // 0
};
static_assert(sizeof(DisplayLinkRecord) == 16);

// EventTimingRecord: the timing an event source reports (1, 1, 0.0 without a host source).
struct EventTimingRecord {
  int64_t first;
  int64_t second;
  double value;
};
static_assert(sizeof(EventTimingRecord) == 24);

struct IRecordingObject;
struct IChannelContainer;
struct SelectionTypeRecord;

// IKymoDataDocument: the host's recording document. The services of slots 8, 21, 50, 51, 52
// and 65 are kept by the module's documents; their roles are told where they are used.
struct IKymoDataDocument : IUnknown {
  static constexpr IID kIid = MakeGuid("{864B2DE1-3F7F-11D1-9981-00C0DF492697}");
  using Base = IUnknown;
  // The selection service; its {30720619-2F9C-4A61-AB1F-EBE679C9321F} interface reads the
  // current selection.
  virtual HRESULT GetService8(IUnknown** out) = 0;                          // 8
  virtual HRESULT GetChannelCount(uint32_t reserved, int32_t* out) = 0;     // 12
  // The recording object, with one reference.
  virtual HRESULT GetRecordingObject(IRecordingObject** out) = 0;           // 16
  virtual HRESULT GetService21(IUnknown** out) = 0;                         // 21
  // Recalculates the calculated channels and redraws (the module passes 0).
  virtual HRESULT RecalculateAndRedraw(uint32_t flags) = 0;                 // 39
  virtual HRESULT GetService50(IUnknown** out) = 0;                         // 50
  virtual HRESULT GetService51(IUnknown** out) = 0;                         // 51
  virtual HRESULT GetService52(IUnknown** out) = 0;                         // 52
  // The selection display service (the module passes 0): ISelectionDisplay's pointer
  // (sdk/zeb_document.h).
  virtual HRESULT GetService65(uint32_t argument, IUnknown** out) = 0;      // 65
};

// The channel property whose object gives the channel's units.
inline constexpr uint32_t kChannelUnitsProperty = 0x40002000;
// Which form of a channel a property is asked of: as the host shows it, or as recorded.
inline constexpr int32_t kChannelAsShown = 0;
inline constexpr int32_t kChannelAsRecorded = -2;

// IChannelUnits: the units of a channel (the object of kChannelUnitsProperty).
struct IChannelUnits : IUnknown {
  using Base = IUnknown;
  // The SI prefix, in the host's numbering (SIPrefixIndex, 8 for none).
  virtual HRESULT GetPrefixIndex(int32_t* out) = 0;                         // 3
  // The units without their prefix ("V"), with one reference (reserved 0).
  virtual HRESULT GetUnitsText(uint32_t reserved, IQMKString** out) = 0;    // 4
};

// IChannelProperties: the properties of one channel of a recording object.
struct IChannelProperties : IUnknown {
  using Base = IUnknown;
  // The object of a property, with one reference; E_INVALIDARG for a property the channel
  // does not have.
  virtual HRESULT GetPropertyObject(uint32_t property, IChannelUnits** out) = 0;  // 19
};

// IRecordingObject: the recording behind a data document (reached through its slot 16); the
// recording data, as a host data source, answers it too.
struct IRecordingObject : IUnknown {
  static constexpr IID kIid = MakeGuid("{2BC6F321-B62F-11D2-8227-00C0DFE13362}");
  using Base = IUnknown;
  virtual HRESULT GetChannelCount(int32_t* out) = 0;                        // 5
  // The name of a channel (0-based), with one reference. Not pure: a recording object without
  // named channels (a calculation's context) answers E_NOTIMPL.
  virtual HRESULT GetChannelName(int32_t /*channel*/, IQMKString** out) {    // 26
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // The properties of a channel (0-based) asked as which (kChannelAsShown, kChannelAsRecorded)
  // for a property, with one reference. Not pure: a recording object without channel
  // properties (a calculation's context) answers E_NOTIMPL.
  virtual HRESULT GetChannelProperties(uint32_t /*property*/, int32_t /*which*/,
                                       uint32_t /*channel*/, IChannelProperties** out) {  // 43
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // S_OK when a selected spike at the position may be shown.
  virtual HRESULT CheckSpikePosition(const TickPosition* position, int32_t* out) = 0;  // 60
  virtual HRESULT GetEventIndexPosition(int32_t index, TickPosition* out) = 0;         // 61
  // The channel container, with one reference.
  virtual HRESULT GetChannelContainer(IChannelContainer** out) = 0;         // 72
};

struct CalcOutputFormat;

// IChannelContainer (IHostChannelData): the channels of a recording (reached through recording
// object slot 72, or asked of the recording object): their objects, the data modules attach,
// and the computed channels of channel calculations. Slots 4 and 12 are not pure: channel
// data that computes no channels answers E_NOTIMPL.
struct IChannelContainer : IUnknown {
  static constexpr IID kIid = MakeGuid("{6C82CF2C-7B05-4814-90FF-47052E486E26}");
  using Base = IUnknown;
  // A new output source of a channel calculation, read in format with the units text
  // (reserved 0, 0), with one reference.
  virtual HRESULT CreateOutputSource(const CalcOutputFormat* /*format*/, IQMKString* /*units*/,
                                     int32_t /*reserved1*/, int32_t /*reserved2*/,
                                     IUnknown** out) {                      // 4
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Makes the host evaluate a calculated channel again (the module passes 0x40000000). For a
  // recorded channel with a calculation's IHostCalculationLink as channel, the channel is
  // computed by that calculation from now on.
  virtual HRESULT ReevaluateChannel(ChannelRef ref, uint32_t flags, IUnknown* channel) = 0;  // 9
  // The channel object of a reference, with one reference.
  virtual HRESULT GetChannel(ChannelRef ref, IUnknown** out) = 0;           // 10
  // The source of the host's samples that channel calculations read (IHostSampleSource),
  // with one reference; S_FALSE and null when there is none.
  virtual HRESULT GetHostSource(IUnknown** out) {                          // 12
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Attaches the module's child data to the recording (reserved 0).
  virtual HRESULT AttachChildData(uint32_t reserved, IUnknown* childData) = 0;  // 14
  // The child data attached under a type id, with one reference; S_FALSE and null when
  // there is none (reserved 0).
  virtual HRESULT GetChildData(uint32_t reserved, uint32_t typeId, IUnknown** out) = 0;  // 15
};

// IOnlineDataSource: what the recording object answers for online analysis: it keeps the
// sinks it calls while it samples (sdk/online_data_sink.h), each with a reference.
struct IOnlineDataSource : IUnknown {
  static constexpr IID kIid = MakeGuid("{91BC9AF0-D20B-11D3-80E8-00A0C9E26433}");
  using Base = IUnknown;
  virtual HRESULT RegisterSink(IOnlineDataSink* sink) = 0;                  // 3
  virtual HRESULT UnregisterSink(IOnlineDataSink* sink) = 0;                // 4
};

// The text property of a channel that is its units as the host shows them ("mV").
inline constexpr uint32_t kChannelUnitsTextProperty = 0xC0000000;
// The form of a channel whose object the recording data hands out: as the host shows it.
inline constexpr uint32_t kChannelObjectAsShown = 0x40000000;

// IRecordingData: records, positions, readers and event sources of a recording. It is the
// host data source that event draw classes are handed: it answers IRecordingObject, whose
// channel container holds the recording's child data.
struct IRecordingData : IUnknown {
  static constexpr IID kIid = MakeGuid("{AD6CD303-7868-4A12-B4AE-97C02EE8F5E3}");
  using Base = IUnknown;
  // The properties object of a channel (0-based) in a form (kChannelObjectAsShown; reserved
  // 0), with one reference; the data pad's functions ask it. Not pure: a recording data
  // without channel properties answers E_NOTIMPL.
  virtual HRESULT GetChannelPropertyObject(uint32_t /*form*/, int32_t /*channel*/,    // 3
                                           uint32_t /*reserved*/, IUnknown** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // The record that sampling writes (the module passes 0xC0000000).
  virtual HRESULT GetSamplingRecord(uint32_t which, int32_t* record, int32_t hostValue) = 0;  // 7
  // The number of ticks in a record (reserved 0).
  virtual HRESULT GetRecordLength(uint32_t reserved, int32_t record, int32_t* out) = 0;  // 9
  // The end of the whole recording (the module passes 0x80000000).
  virtual HRESULT GetRecordingEnd(uint32_t flags, TickPosition* out) = 0;    // 10
  // A text property of a channel (0-based) in a record, with one reference. Not pure: a
  // recording data without channel texts answers E_NOTIMPL.
  virtual HRESULT GetChannelText(uint32_t /*property*/, int32_t /*record*/, int32_t /*channel*/,
                                 IQMKString** out) {                          // 15
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Seconds per tick of a record (flags 0), or the 8-byte record value (0xC0000000).
  virtual HRESULT GetSecondsPerTick(uint32_t flags, int32_t record, double* out) = 0;  // 19
  // Position conversions for a channel (flags 0x40000000); S_OK on success. 25 serves the
  // selection and the recording end, 26 stored ranges.
  virtual HRESULT ConvertRawPosition(uint32_t flags, int32_t channel, TickPosition position,
                                     TickPosition* out) = 0;               // 25
  virtual HRESULT ConvertStoredPosition(uint32_t flags, int32_t channel, TickPosition position,
                                        TickPosition* out) = 0;            // 26
  // An event enumerator over a channel or calculation from a position, with one reference.
  virtual HRESULT CreateEventEnumerator(uint32_t channelKind, int32_t channelIndex,
                                        uint32_t flags, TickPosition start, int32_t endTick,
                                        uint32_t reserved, IUnknown** out) = 0;  // 31
  // A sample reader over a channel from a position; S_FALSE when there is nothing to read.
  virtual HRESULT CreateSampleReader(uint32_t channelKind, int32_t channelIndex,
                                     TickPosition start, int32_t endTick, uint32_t reserved,
                                     IUnknown** out) = 0;                  // 32
  // Where a comment's event lies: {record, offset}.
  virtual HRESULT GetCommentEventPosition(TickPosition position, int32_t* recordAndOffset) = 0;  // 44
  // The event source of a calculation, with one reference.
  virtual HRESULT GetCalculationEventSource(uint32_t kind, int32_t record, int32_t index,
                                            IUnknown** out) = 0;           // 46
  // What a selection of this data selects (reserved 0): a range of the recording is
  // {kRangeSelectionType, zero payload}. Not pure: a recording data that answers no selection
  // type answers E_NOTIMPL and leaves *out alone.
  virtual HRESULT GetSelectionType(uint32_t /*reserved*/,                               // 52
                                   SelectionTypeRecord* /*out*/) {
    return E_NOTIMPL;
  }
  // Seconds from the start of the recording to a position (reserved 0, flags 0x80000001).
  virtual HRESULT GetTimeOfPosition(uint32_t reserved, uint32_t flags, TickPosition position,
                                    double* out) = 0;                      // 53
};

// IChannelCalculationService: calculated channels and display links (asked of the
// recording data). Every operation takes a reserved first argument (null).
struct IChannelCalculationService : IUnknown {
  static constexpr IID kIid = MakeGuid("{920CDDCC-3748-4EC1-83F8-59EFEE7ED007}");
  using Base = IUnknown;
  // A new calculated channel; its name (one reference) and reference come back.
  virtual HRESULT CreateCalculatedChannel(void* reserved, int16_t option,
                                          IQMKString* requestedName, IQMKString** name,
                                          ChannelRef* ref) = 0;            // 3
  virtual HRESULT DeleteByName(void* reserved, IQMKString* name) = 0;       // 4
  virtual HRESULT GetRefOfName(void* reserved, IQMKString* name, ChannelRef* out) = 0;  // 5
  // S_OK when the calculation exists.
  virtual HRESULT GetNameOfRef(void* reserved, ChannelRef ref, IQMKString** out) = 0;   // 6
  virtual HRESULT AddDisplayLink(void* reserved, ChannelRef source,
                                 const DisplayLinkRecord* link) = 0;       // 7
  // The link at an index of the source channel, and the number of its links.
  virtual HRESULT GetDisplayLink(void* reserved, ChannelRef source, int32_t index,
                                 DisplayLinkRecord* link, int32_t* count) = 0;  // 8
  virtual HRESULT RemoveDisplayLink(void* reserved, ChannelRef source,
                                    const DisplayLinkRecord* link) = 0;    // 9
  virtual HRESULT SetChannelOptions(void* reserved, IQMKString* name, uint32_t options) = 0;  // 10
  // An enumerator (IChannelNameEnum) of the names of channels and calculations, with one
  // reference; which is kAllChannelNames for all of them.
  virtual HRESULT GetNameEnumerator(uint32_t which, IUnknown** out) = 0;    // 12
  virtual HRESULT Rename(void* reserved, IQMKString* name, IQMKString* newName) = 0;  // 13
  // The name a person sees for a channel or calculation name, with one reference.
  virtual HRESULT GetDisplayName(void* reserved, IQMKString* name, IQMKString** out) = 0;  // 14
};

inline constexpr uint32_t kAllChannelNames = 0x80000000;

// IChannelNameEnum: names of channels and calculations, in the host's order.
struct IChannelNameEnum : IUnknown {
  static constexpr IID kIid = MakeGuid("{6B0E3F1A-92C4-4D57-8A3E-5C1F0B7D2E94}");
  using Base = IUnknown;
  // Up to count names, each with a reference; *fetched says how many. S_OK when all count
  // came, else S_FALSE.
  virtual HRESULT Next(uint32_t count, IQMKString** names, uint32_t* fetched) = 0;  // 3
  // Back to the first name; *position becomes the index of the next name handed out (0).
  virtual HRESULT Reset(int32_t* position) = 0;                             // 7
};

// HostViewWords: the three words of a position record that say what the position is for.
struct HostViewWords {
  uint32_t words[3];
};
static_assert(sizeof(HostViewWords) == 12);

// HostViewPosition: a position handed to the host's views (a selected spike's, for one).
struct HostViewPosition {
  TickPosition position;
  uint32_t wordA;
  HostViewWords wordsB;  // {0x801E0000, 0, 0} for a selected spike
};
static_assert(sizeof(HostViewPosition) == 24 && offsetof(HostViewPosition, wordA) == 8 &&
                  offsetof(HostViewPosition, wordsB) == 12,
              "the record's fields lie end to end");

// IHostPositionView: a host view that can show a position.
struct IHostPositionView : IUnknown {
  static constexpr IID kIid = MakeGuid("{E99E1950-6188-11D3-80B1-005004AD3C53}");
  using Base = IUnknown;
  virtual HRESULT ShowPosition(const HostViewPosition* record, HostViewWords wordsB,
                               uint32_t wordA) = 0;                      // 9
};

// IHostChannelSource: channel objects of a recording object (and of its recording data).
struct IHostChannelSource : IUnknown {
  static constexpr IID kIid = MakeGuid("{C2406F50-F163-11D2-8098-00A0C9E26433}");
  using Base = IUnknown;
  // The channel object of a reference, with one reference.
  virtual HRESULT GetChannelObject(ChannelRef ref, IUnknown** out) = 0;     // 10
};

// IEventChannel: what a channel object tells of the events its channel carries.
struct IEventChannel : IUnknown {
  static constexpr IID kIid = MakeGuid("{0D4A8E61-7B35-4F2C-9E18-A3C65F2B7D40}");
  using Base = IUnknown;
  // The number of events in the whole channel (reserved 0); 0 for a channel of samples.
  virtual HRESULT GetEventCount(uint32_t reserved, int32_t* out) = 0;       // 11
};

// IEnumEventEx: events of a channel or calculation in tick order, fetched into a buffer.
struct IEnumEventEx : IUnknown {
  static constexpr IID kIid = MakeGuid("{FCC78051-74C0-4E33-BDCA-8BDC0A6FCA9A}");
  using Base = IUnknown;
  // Fetches the next whole events before endTick into buffer (as many as bufferBytes hold;
  // *count of them), each once and in tick order. *position: the last event's tick when the
  // buffer filled, else endTick (how far it got). S_FALSE when the record's data ended
  // (position INT32_MAX). A call may answer fewer events than fit.
  virtual HRESULT Next(int32_t bufferBytes, int32_t endTick, void* buffer, int32_t* count,
                       int32_t* position) = 0;                             // 3
  // Moves to the first event in [lo, hi) at or after a (backward: the last one before a);
  // the next Next hands it out first. hi < 0: no upper bound. S_FALSE when there is none.
  virtual HRESULT FindEvent(int32_t backward, int32_t a, int32_t lo, int32_t hi) = 0;  // 4
  virtual HRESULT GetPosition(int32_t* out) = 0;                            // 5
  virtual HRESULT QueryValue6(int32_t argument, int32_t* out) = 0;          // 6
  virtual HRESULT Clone(IEnumEventEx** out) = 0;                            // 7
  virtual HRESULT GetEventSize(int32_t* out) = 0;                           // 8
  virtual HRESULT GetEventTypeId(int32_t* out) = 0;                         // 9
  virtual HRESULT QueryValue10(int32_t* out) = 0;                           // 10
  virtual HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) = 0;  // 11
};
