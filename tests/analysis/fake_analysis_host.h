// Fakes for the spike store's tests: a host recording (tick intervals, start times, samples,
// event readers, calculation names) that records what it was asked, a document that owns the
// store, a view that logs every call as a line of text, and the host's progress display
// registered with the real framework library.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/progress_indicator.h"
#include "analysis/spike_store_owner.h"
#include "foundation/qmk_string.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_object.h"
#include "sdk/recording_services.h"
#include "tests/analysis/scripted_sample_source.h"
#include "views/spike_view_base.h"
#include "views/unit_display_info.h"

namespace neuvane_test {

// Does just enough to be attached: it reports a usable event size, while fetching and seeking
// fail, so code reading from it gets no events.
class FakeEventReader : public platform::ComObject<FakeEventReader, IEnumEventEx> {
 public:
  HRESULT Next(int32_t, int32_t, void*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT FindEvent(int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT GetPosition(int32_t*) override { return E_NOTIMPL; }
  HRESULT QueryValue6(int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT Clone(IEnumEventEx**) override { return E_NOTIMPL; }
  HRESULT GetEventSize(int32_t* out) override {
    *out = 48;
    return S_OK;
  }
  HRESULT GetEventTypeId(int32_t*) override { return E_NOTIMPL; }
  HRESULT QueryValue10(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimingInfo(EventTimingRecord*, int32_t, int32_t) override { return E_NOTIMPL; }
};

// A record's number is its index in the recording's records, and channels maps a channel index to
// its samples from tick 0.
struct FakeRecord {
  double secondsPerTick = 0.001;
  double startSeconds = 0.0;
  std::map<int32_t, std::vector<float>> channels;
  // Not derived from the sample vectors, so a test that needs both has to keep them consistent.
  int32_t ticks = 0;  // the record's length, when the recording tells positions
};

// FakeRecordingData: the recording object and its recording data in one object, as the store
// and the sample reader reach them.
class FakeRecordingData
    : public platform::ComObject<FakeRecordingData, IRecordingData, IChannelCalculationService> {
 public:
  static ComPtr<FakeRecordingData> Make() {
    return ComPtr<FakeRecordingData>(new FakeRecordingData);
  }

  // One shape for three logs. Sample reader calls leave flags at 0; event source calls leave flags
  // and end at 0 and carry the record in start.record.
  struct ReaderCall {
    uint32_t kind;
    int32_t index;
    uint32_t flags;
    TickPosition start;
    int32_t end;
  };

  std::vector<FakeRecord> records;
  // Checked before makeEventReader, so it wins when both are set.
  bool refuseEventReaders = false;
  // Caps of the sample reader's reads, as ScriptedSampleSource takes them.
  std::deque<int> readScript;
  std::map<uint32_t, std::u16string> calcNames;  // by calculation index
  // Old name first, new name second, in the order of the calls.
  std::vector<std::pair<std::u16string, std::u16string>> renames;
  std::vector<ReaderCall> eventReaderCalls;
  // The event readers handed out, when set; FakeEventReader otherwise.
  std::function<ComPtr<IUnknown>()> makeEventReader;
  // The record a sampling block's host value names, when set.
  std::optional<int32_t> samplingRecord;
  std::vector<ReaderCall> sampleReaderCalls;
  // Positions, told only when set: every position converts to itself; record lengths are
  // the records' ticks; the end is recordingEnd when given.
  bool tellsPositions = false;
  std::optional<TickPosition> recordingEnd;
  std::vector<int32_t> lengthRequests;
  // Calculated channels: every request refused, and counted.
  int calculatedChannelRequests = 0;
  // Display links of every source channel: links, with op 8 failing from the call at index
  // failLinkAt on (-1: never); every call is counted.
  std::vector<DisplayLinkRecord> links;
  int failLinkAt = -1;
  int linkRequests = 0;
  std::vector<DisplayLinkRecord> removedLinks;

  // Whatever host value is passed, the answer is the same record; without one set, the call is not
  // supported.
  HRESULT GetSamplingRecord(uint32_t, int32_t* record, int32_t) override {
    if (!samplingRecord) return E_NOTIMPL;
    *record = *samplingRecord;
    return S_OK;
  }
  // The request is logged before the checks, so refused ones show up in lengthRequests too. A
  // refusal leaves 0 in out.
  HRESULT GetRecordLength(uint32_t, int32_t record, int32_t* out) override {
    lengthRequests.push_back(record);
    *out = 0;
    if (!tellsPositions || record < 0 || static_cast<size_t>(record) >= records.size())
      return E_NOTIMPL;
    *out = records[static_cast<size_t>(record)].ticks;
    return S_OK;
  }
  // Depends on recordingEnd alone and answers even while tellsPositions is false.
  HRESULT GetRecordingEnd(uint32_t, TickPosition* out) override {
    if (!recordingEnd) return E_NOTIMPL;
    *out = *recordingEnd;
    return S_OK;
  }
  // Unlike the position calls this works without tellsPositions; on an unknown record out is left
  // untouched.
  HRESULT GetSecondsPerTick(uint32_t, int32_t record, double* out) override {
    if (record < 0 || static_cast<size_t>(record) >= records.size()) return E_INVALIDARG;
    *out = records[static_cast<size_t>(record)].secondsPerTick;
    return S_OK;
  }
  HRESULT ConvertRawPosition(uint32_t, int32_t, TickPosition position,
                             TickPosition* out) override {
    if (!tellsPositions) return E_NOTIMPL;
    *out = position;
    return S_OK;
  }
  HRESULT ConvertStoredPosition(uint32_t, int32_t, TickPosition position,
                                TickPosition* out) override {
    if (!tellsPositions) return E_NOTIMPL;
    *out = position;
    return S_OK;
  }
  // The call is logged first, then refusal, the test's own factory and the default reader are
  // tried in that order. The caller receives a reference of its own in each successful case.
  HRESULT CreateEventEnumerator(uint32_t kind, int32_t index, uint32_t flags, TickPosition start,
                                int32_t end, uint32_t, IUnknown** out) override {
    eventReaderCalls.push_back({kind, index, flags, start, end});
    *out = nullptr;
    if (refuseEventReaders) return E_FAIL;
    if (makeEventReader) {
      *out = makeEventReader().Detach();
      // A factory that returns null counts as a failure, so S_OK comes with an object.
      return *out ? S_OK : E_FAIL;
    }
    *out = FakeEventReader::Create();
    return S_OK;
  }
  // An unknown record or channel gives S_FALSE and a null pointer. That is a success code, so
  // callers must look at the pointer and not just at SUCCEEDED.
  HRESULT CreateSampleReader(uint32_t kind, int32_t index, TickPosition start, int32_t end,
                             uint32_t, IUnknown** out) override {
    sampleReaderCalls.push_back({kind, index, 0, start, end});
    *out = nullptr;
    if (start.record < 0 || static_cast<size_t>(start.record) >= records.size()) return S_FALSE;
    const auto& channels = records[static_cast<size_t>(start.record)].channels;
    const auto found = channels.find(index);
    if (found == channels.end()) return S_FALSE;
    ComPtr<ScriptedSampleSource> source = ScriptedSampleSource::Make(found->second);
    // Every reader starts with the full list of caps; reads through one reader do not use up those
    // of the next.
    source->script = readScript;
    // Moves to the start tick so that the first read begins there. The end is only logged, so the
    // reader can deliver samples beyond it.
    source->Skip(start.tick, nullptr);
    *out = source.Detach();
    return S_OK;
  }
  // Comment positions: {record, tick} when positions are told.
  HRESULT GetCommentEventPosition(TickPosition position, int32_t* recordAndOffset) override {
    if (!tellsPositions) return E_NOTIMPL;
    // The array has the record first, the reverse of TickPosition's {tick, record}.
    recordAndOffset[0] = position.record;
    recordAndOffset[1] = position.tick;
    return S_OK;
  }
  // Event sources of calculations, by calculation index; every request is kept.
  std::map<uint32_t, ComPtr<IUnknown>> eventSources;
  std::vector<ReaderCall> eventSourceCalls;
  // The request is kept even when no source is registered for the index. The map retains its own
  // reference, and the caller gets a second one through the temporary pointer.
  HRESULT GetCalculationEventSource(uint32_t kind, int32_t record, int32_t index,
                                    IUnknown** out) override {
    eventSourceCalls.push_back({kind, index, 0, TickPosition{0, record}, 0});
    *out = nullptr;
    const auto found = eventSources.find(static_cast<uint32_t>(index));
    if (found == eventSources.end()) return E_NOTIMPL;
    *out = ComPtr<IUnknown>(found->second).Detach();
    return S_OK;
  }
  // Time is linear within a record: with a start of 2 s and 0.001 s per tick, tick 500 is at 2.5
  // s. The tick is not checked against the record's length.
  HRESULT GetTimeOfPosition(uint32_t, uint32_t flags, TickPosition position,
                            double* out) override {
    // One flag value is accepted, so a caller passing another fails visibly instead of getting a
    // time.
    if (flags != 0x80000001 || position.record < 0 ||
        static_cast<size_t>(position.record) >= records.size())
      return E_INVALIDARG;
    const FakeRecord& r = records[static_cast<size_t>(position.record)];
    *out = r.startSeconds + position.tick * r.secondsPerTick;
    return S_OK;
  }

  // Both outputs are set before failing, so the caller finds no name and kNoChannel, not
  // leftovers.
  HRESULT CreateCalculatedChannel(void*, int16_t, IQMKString*, IQMKString** name,
                                  ChannelRef* ref) override {
    ++calculatedChannelRequests;
    *name = nullptr;
    *ref = kNoChannel;
    return E_NOTIMPL;
  }
  HRESULT DeleteByName(void*, IQMKString*) override { return E_NOTIMPL; }
  HRESULT GetRefOfName(void*, IQMKString*, ChannelRef*) override { return E_NOTIMPL; }
  // Looks at the index alone and ignores the rest of the reference. The string is handed out with
  // a reference that the caller has to release.
  HRESULT GetNameOfRef(void*, ChannelRef ref, IQMKString** out) override {
    *out = nullptr;
    const auto found = calcNames.find(ref.index);
    if (found == calcNames.end()) return E_INVALIDARG;
    *out = QMK::String(found->second.c_str()).AddRefRep();
    return S_OK;
  }
  HRESULT AddDisplayLink(void*, ChannelRef, const DisplayLinkRecord*) override { return E_NOTIMPL; }
  // The count is written before the index is checked, so a caller learns it even from an index out
  // of range, for instance when there are no links.
  HRESULT GetDisplayLink(void*, ChannelRef, int32_t index, DisplayLinkRecord* link,
                         int32_t* count) override {
    // Numbers the call from 0 before deciding on failure: with failLinkAt at 2, calls 0 and 1 are
    // answered and all from the third on fail.
    const int call = linkRequests++;
    if (failLinkAt >= 0 && call >= failLinkAt) return E_FAIL;
    *count = static_cast<int32_t>(links.size());
    if (index < 0 || static_cast<size_t>(index) >= links.size()) return E_INVALIDARG;
    *link = links[static_cast<size_t>(index)];
    return S_OK;
  }
  // Only records the request; links stays as it is, so a removed link is still returned by
  // GetDisplayLink and still counted.
  HRESULT RemoveDisplayLink(void*, ChannelRef, const DisplayLinkRecord* link) override {
    removedLinks.push_back(*link);
    return S_OK;
  }
  HRESULT SetChannelOptions(void*, IQMKString*, uint32_t) override { return E_NOTIMPL; }
  HRESULT GetNameEnumerator(uint32_t, IUnknown**) override { return E_NOTIMPL; }
  // Every calculation carrying the old name is renamed, duplicates included. A name that matches
  // none is still logged and answered with S_OK.
  HRESULT Rename(void*, IQMKString* name, IQMKString* newName) override {
    const std::u16string from(QMK::String(name).View());
    const std::u16string to(QMK::String(newName).View());
    renames.emplace_back(from, to);
    for (auto& [index, text] : calcNames)
      if (text == from) text = to;
    return S_OK;
  }
  HRESULT GetDisplayName(void*, IQMKString*, IQMKString**) override { return E_NOTIMPL; }
};

// FakeHostContext: the recording object the host hands to enumerators as their context; its
// channel container answers child data by type id.
class FakeHostContext : public platform::ComObject<FakeHostContext, IRecordingObject> {
 public:
  // Counts the requests and keeps the last type id asked for, so a test can check how the child
  // was looked up.
  class Container : public platform::ComObject<Container, IChannelContainer> {
   public:
    HRESULT ReevaluateChannel(ChannelRef, uint32_t, IUnknown*) override { return E_NOTIMPL; }
    HRESULT GetChannel(ChannelRef, IUnknown** out) override {
      *out = nullptr;
      return E_NOTIMPL;
    }
    HRESULT AttachChildData(uint32_t, IUnknown*) override { return E_NOTIMPL; }
    // Returns the same child for any type id, with a reference for the caller; with no child set
    // it gives S_FALSE and null.
    HRESULT GetChildData(uint32_t, uint32_t typeId, IUnknown** out) override {
      ++requests;
      askedType = typeId;
      *out = child.Get();
      if (!*out) return S_FALSE;
      (*out)->AddRef();
      return S_OK;
    }
    ComPtr<IUnknown> child;
    int requests = 0;
    uint32_t askedType = 0;
  };

  static ComPtr<FakeHostContext> Make() { return ComPtr<FakeHostContext>(new FakeHostContext); }

  HRESULT GetChannelCount(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT CheckSpikePosition(const TickPosition*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetEventIndexPosition(int32_t, TickPosition*) override { return E_NOTIMPL; }
  // Resetting container to null makes this fail, which lets a test play a recording without one.
  HRESULT GetChannelContainer(IChannelContainer** out) override {
    *out = container.Get();
    if (!*out) return E_FAIL;
    (*out)->AddRef();
    return S_OK;
  }

  ComPtr<Container> container{new Container};
};

// FakeDocument: the store's owner. Broadcasts go to the views in its slots, as the
// document's own broadcast does, and are logged.
class FakeDocument : public Neuvane::SpikeStoreOwner {
 public:
  FakeDocument() : recording(FakeRecordingData::Make()) {}

  // Runs in two rounds: all views get the general event first, and for a spike they are then
  // called again with the unit as key. In a LoggingView the "spike" line therefore comes before
  // its "key" line.
  void BroadcastAnalysisEvent(const Neuvane::AnalysisEvent& event) override {
    broadcasts.push_back(event);
    for (Neuvane::SpikeViewBase* view : views)
      if (view) view->OnAnalysisEvent(event);
    if (event.kind == Neuvane::kAnalysisSpike)
      for (Neuvane::SpikeViewBase* view : views)
        if (view) view->OnSpike(static_cast<uint32_t>(event.unit), event);
  }
  // The slot is used unchecked and must lie between 0 and kViewSlotCount - 1; an empty slot gives
  // null.
  Neuvane::SpikeViewBase* ViewInSlot(int slot) const override { return views[slot]; }
  int32_t CurrentChannel() const override { return currentChannel; }
  // The pointer is lent without an added reference and stays valid as long as recording holds the
  // object.
  IRecordingData* RecordingData() const override { return recording.Get(); }
  // The cast is needed because the recording implements two interfaces, each with its own IUnknown
  // base, and a direct conversion would be ambiguous.
  IUnknown* RecordingObject() const override {
    return static_cast<IRecordingData*>(recording.Get());
  }
  Neuvane::UnitTemplateSettings TemplateSettingsFor(int32_t) override { return templateSettings; }
  // Indexes count up from nextCalc, so the first calculation is 100 and the second 101. The name
  // is entered in the recording as well, where GetNameOfRef and Rename then find it.
  ChannelRef CreateUnitSelectorCalc(int32_t, int32_t, const QMK::String& displayName) override {
    const ChannelRef ref{nextCalc++, 0x40000000};
    recording->calcNames[ref.index] = std::u16string(displayName.View());
    return ref;
  }
  // The name stays in calcNames, so a removed calculation can still be looked up by its reference.
  void RemoveUnitCalc(ChannelRef calc) override { removedCalcs.push_back(calc.index); }
  void FireNotification(uint32_t id, ChannelRef data) override {
    notifications.emplace_back(id, data.index);
  }

  ComPtr<FakeRecordingData> recording;
  // Views are borrowed: a test must keep them alive while they sit in a slot. Empty slots are
  // skipped in broadcasts.
  Neuvane::SpikeViewBase* views[Neuvane::kViewSlotCount] = {};
  int32_t currentChannel = 0;
  Neuvane::UnitTemplateSettings templateSettings{0.002, 0.005, 0.5};
  uint32_t nextCalc = 100;
  std::vector<Neuvane::AnalysisEvent> broadcasts;
  std::vector<uint32_t> removedCalcs;
  // Pairs of notification id and calculation index.
  std::vector<std::pair<uint32_t, uint32_t>> notifications;
};

// LoggingView: every call as a line, times in seconds.
class LoggingView : public Neuvane::SpikeViewBase {
 public:
  // A spike reads like "spike 1 0.25 w0.002 h0.5 u3". The %g format keeps six significant digits,
  // so 12.3456789 is logged as 12.3457 and expected lines must be written that way.
  void OnAnalysisEvent(const Neuvane::AnalysisEvent& e) override {
    // Indexed by the event's kind, so the order has to follow the kind values, and a new kind
    // needs an entry here.
    static const char* const kNames[] = {"spike", "stimulus", "advance",
                                         "start", "end",      "reference"};
    char line[128];
    if (e.kind == Neuvane::kAnalysisSpike)
      std::snprintf(line, sizeof line, "spike %d %g w%g h%g u%d", e.block, e.time, e.width,
                    e.height, e.unit);
    else
      std::snprintf(line, sizeof line, "%s %d %g", kNames[e.kind], e.block, e.time);
    log.push_back(line);
  }
  void OnSpike(uint32_t key, const Neuvane::AnalysisEvent&) override {
    // Printed as signed, so the key of unit -1 appears as "key -1" and not as 4294967295.
    log.push_back("key " + std::to_string(static_cast<int32_t>(key)));
  }
  void ClearAnalysis(bool removePanes) override {
    log.push_back(removePanes ? "clear panes" : "clear");
  }

  std::vector<std::string> log;
};

// The indicator and its class refer to each other; the indicator's methods are therefore defined
// after the class is complete.
class FakeProgressClass;

class FakeProgressIndicator
    : public platform::ComObject<FakeProgressIndicator, IProgressIndicator> {
 public:
  explicit FakeProgressIndicator(FakeProgressClass* owner) : owner_(owner) {}
  int32_t Update(int32_t percent) override;
  HRESULT SetText(IQMKString* text) override;

 private:
  // Held without a reference. The class object made by Instance() lives as long as the process, so
  // it outlasts its indicators.
  FakeProgressClass* owner_;
};

// FakeProgressClass: the host's progress display, registered once with the framework library
// under its type id; tests set how it answers.
class FakeProgressClass : public platform::ComObject<FakeProgressClass, IProgressClass> {
 public:
  // Instance(): the registered class object; registers the framework first when needed.
  static FakeProgressClass& Instance() {
    // The static makes the registration happen once per process, however many tests ask for the
    // object.
    static FakeProgressClass* instance = [] {
      DWORD cookie = 0;
      // Has to come before the factory is used, so that the framework library can be found under
      // its class id when the progress class is looked up.
      CoRegisterClassObject(CLSID_ZEBFrameWork, zeb::FrameworkClassObject(), CLSCTX_INPROC_SERVER,
                            REGCLS_MULTIPLEUSE, &cookie);
      auto* made = new FakeProgressClass;
      made->InternalAddRef();  // kept for the process
      ComPtr<IZEBObjectFactory> factory;
      zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
      factory->RegisterClassObject(made);
      return made;
    }();
    // Runs on every call, so calling Instance() again in the middle of a test wipes its settings
    // and logs. Keep the returned reference instead.
    instance->Reset();
    return *instance;
  }

  void Reset() {
    refuse = false;
    cancelAtUpdate = -1;
    updates.clear();
    texts.clear();
    titles.clear();
  }

  // Answers with the id the analysis code itself uses for the progress class, so a lookup by that
  // id leads to this object.
  HRESULT GetTypeId(uint32_t* out) override {
    *out = Neuvane::ProgressClassTypeId();
    return S_OK;
  }
  HRESULT GetCategory(const GUID** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetName(BSTR* out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }
  // A refused request leaves no title behind, so titles counts the indicators really created. The
  // other texts are not kept.
  HRESULT CreateIndicator(int32_t, IQMKString* title, IQMKString*, IQMKString*, int32_t,
                          IProgressIndicator** out) override {
    *out = nullptr;
    if (refuse) return E_FAIL;
    titles.emplace_back(QMK::String(title).View());
    *out = FakeProgressIndicator::Create(this);
    return S_OK;
  }

  bool refuse = false;
  // The default of -1 matches no update, so nothing is cancelled.
  int cancelAtUpdate = -1;  // the update (0-based) that answers "cancel"
  std::vector<int32_t> updates;
  std::vector<std::u16string> texts;
  std::vector<std::u16string> titles;
};

// The percentage is stored first, so size - 1 is the index of the current update. With
// cancelAtUpdate at 2 the third update returns 1 and those around it 0.
inline int32_t FakeProgressIndicator::Update(int32_t percent) {
  owner_->updates.push_back(percent);
  return static_cast<int>(owner_->updates.size()) - 1 == owner_->cancelAtUpdate ? 1 : 0;
}

inline HRESULT FakeProgressIndicator::SetText(IQMKString* text) {
  owner_->texts.emplace_back(QMK::String(text).View());
  return S_OK;
}

}  // namespace neuvane_test
