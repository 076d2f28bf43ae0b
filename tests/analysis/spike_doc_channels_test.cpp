// The analysis document's channel queries (analysis/spike_doc_channels.cpp) and the batch
// reader of host enumerators (analysis/interface_batch_reader.h): spike waveforms, channel
// units, the event sources by display name against a scripted host and the real one, and the
// stored source names and range.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "analysis/detection/detector_params.h"
#include "analysis/interface_batch_reader.h"
#include "platform/com/codepage.h"
#include "platform/com/com_object.h"
#include "platform/com/persist.h"
#include "sdk/si_prefix.h"
#include "tests/analysis/spike_doc_fixture.h"

namespace {

using neuvane_test::SpikeDocOverHost;
using Neuvane::EventChannelMap;
using Neuvane::SpikeDoc;

// ScriptedNames: hands out the names it holds; a script of counts to claim per call (the true
// number of names is written whatever is claimed).
class ScriptedNames : public platform::ComObject<ScriptedNames, IChannelNameEnum> {
 public:
  // Takes the list by value, so a caller that passes a vector it keeps leaves this object holding
  // copies of the strings until it is destroyed.
  explicit ScriptedNames(std::vector<QMK::String> names) : names_(std::move(names)) {}

  HRESULT Next(uint32_t count, IQMKString** out, uint32_t* fetched) override {
    asked.push_back(count);
    uint32_t n = 0;
    // The position next_ survives between calls, so 40 names asked for 16 at a time come out as
    // 16, 16, 8 and then 0. An empty name still fills its slot, as null, and is counted in n.
    for (; n < count && next_ < names_.size(); ++n, ++next_)
      out[n] = names_[next_].IsEmpty() ? nullptr : names_[next_].AddRefRep();
    *fetched = n;
    // A scripted claim replaces the reported count only after the slots are written, and one is
    // used up per call. The return code below still follows the true n, so a claim of 1000 comes
    // with 16 written items and S_OK.
    if (!claims.empty()) {
      *fetched = claims.front();
      claims.pop_front();
    }
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Reset(int32_t* position) override {
    ++resets;
    next_ = 0;
    *position = 0;
    return S_OK;
  }

  std::vector<uint32_t> asked;
  std::deque<uint32_t> claims;
  int resets = 0;

 private:
  std::vector<QMK::String> names_;
  size_t next_ = 0;
};

std::vector<QMK::String> Numbered(int n) {
  std::vector<QMK::String> names;
  for (int i = 0; i < n; ++i) names.emplace_back(("n" + std::to_string(i)).c_str(), CP_UTF8);
  return names;
}

std::vector<std::u16string> ReadNames(IChannelNameEnum* names) {
  Neuvane::InterfaceBatchReader<IChannelNameEnum, IQMKString> reader{ComPtr<IChannelNameEnum>(names)};
  std::vector<std::u16string> read;
  // A null Current() ends the loop, so the reader has to step over null items itself. Each name is
  // copied into a std::u16string before Advance(), so the result doesn't depend on how long the
  // reader holds the item.
  for (reader.Reset(); IQMKString* name = reader.Current(); reader.Advance())
    read.emplace_back(QMK::String(name).View());
  return read;
}

TEST(InterfaceBatchReader, ReadsEveryItemInBatchesOfSixteenAndReleasesThem) {
  const std::vector<QMK::String> kept = Numbered(40);
  ComPtr<ScriptedNames> names(new ScriptedNames(kept));
  const std::vector<std::u16string> read = ReadNames(names.Get());
  ASSERT_EQ(read.size(), 40u);
  EXPECT_EQ(read[0], u"n0");
  EXPECT_EQ(read[39], u"n39");
  EXPECT_EQ(names->resets, 1);
  // The third batch brings 8 of 16 with S_FALSE, yet the reader asks once more and stops only when
  // a batch brings nothing.
  EXPECT_EQ(names->asked, (std::vector<uint32_t>{16, 16, 16, 16})) << "16 + 16 + 8, then none";
  names.Reset();  // the enumerator's own copies go with it
  // The reader ended with ReadNames and the enumerator is gone, so a string still shared here
  // means that a reference handed out by Next was not released.
  for (const QMK::String& name : kept) EXPECT_FALSE(name.IsShared()) << "every item released";
}

TEST(InterfaceBatchReader, TakesNoMoreThanABatchAndPassesOverNullItems) {
  std::vector<QMK::String> kept = Numbered(20);
  kept[3] = QMK::String();  // handed out as null
  ComPtr<ScriptedNames> names(new ScriptedNames(kept));
  // Only 16 slots were written for this claim. Reading on to 1000 would run past the batch, so the
  // count has to be cut to the batch size.
  names->claims = {1000};  // the first batch claims far more than fit
  const std::vector<std::u16string> read = ReadNames(names.Get());
  // 20 names less the null one at index 3. The four names of the second batch are still reached,
  // which shows that neither the false claim nor the null ends the reading early.
  ASSERT_EQ(read.size(), 19u);
  EXPECT_EQ(read[2], u"n2");
  EXPECT_EQ(read[3], u"n4");
  EXPECT_EQ(read.back(), u"n19");
}

// ScriptedSources: the recording data's calculation service and channel source over a table
// of names.
class ScriptedSources
    : public platform::ComObject<ScriptedSources, IChannelCalculationService, IHostChannelSource> {
 public:
  // One row of the table. Names and refs should be unique, since both lookups return the first
  // match. An events value of 0 still gives an event channel, one that reports no events, while a
  // negative value gives an object without IEventChannel.
  struct Entry {
    std::u16string name;
    ChannelRef ref;
    int32_t events;         // -1: the channel object is no event channel
    std::u16string display;
    bool resolves = true;
  };

  class Channel : public platform::ComObject<Channel, IEventChannel> {
   public:
    explicit Channel(int32_t events) : events_(events) {}
    HRESULT GetEventCount(uint32_t, int32_t* out) override {
      *out = events_;
      return S_OK;
    }

   private:
    int32_t events_;
  };
  // Offers IPersist and no event or service interface, so it serves both as a channel that carries
  // no events and as a host object that lacks the services.
  class Plain : public platform::ComObject<Plain, IPersist> {
   public:
    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  };

  std::vector<Entry> entries;

  HRESULT GetNameEnumerator(uint32_t which, IUnknown** out) override {
    *out = nullptr;
    if (which != kAllChannelNames) return E_INVALIDARG;
    std::vector<QMK::String> names;
    for (const Entry& e : entries) names.emplace_back(e.name.c_str());
    *out = ScriptedNames::Create(std::move(names));
    return S_OK;
  }
  HRESULT GetRefOfName(void*, IQMKString* name, ChannelRef* out) override {
    const Entry* e = Find(name);
    // An entry with resolves false is still listed by the enumerator and still has a display name;
    // only the step from name to ref fails.
    if (!e || !e->resolves) return E_INVALIDARG;
    *out = e->ref;
    return S_OK;
  }
  HRESULT GetChannelObject(ChannelRef ref, IUnknown** out) override {
    *out = nullptr;
    for (const Entry& e : entries) {
      if (!(e.ref == ref)) continue;
      *out = e.events < 0 ? static_cast<IUnknown*>(Plain::Create())
                          : static_cast<IUnknown*>(Channel::Create(e.events));
      return S_OK;
    }
    return E_INVALIDARG;
  }
  HRESULT GetDisplayName(void*, IQMKString* name, IQMKString** out) override {
    const Entry* e = Find(name);
    *out = e ? QMK::String(e->display.c_str()).AddRefRep() : nullptr;
    return e ? S_OK : E_INVALIDARG;
  }

  // This and the other E_NOTIMPL methods complete the two interfaces. A lookup that came to depend
  // on one would get a failure rather than scripted data.
  HRESULT CreateCalculatedChannel(void*, int16_t, IQMKString*, IQMKString**,
                                  ChannelRef*) override {
    return E_NOTIMPL;
  }
  HRESULT DeleteByName(void*, IQMKString*) override { return E_NOTIMPL; }
  HRESULT GetNameOfRef(void*, ChannelRef, IQMKString**) override { return E_NOTIMPL; }
  HRESULT AddDisplayLink(void*, ChannelRef, const DisplayLinkRecord*) override { return E_NOTIMPL; }
  HRESULT GetDisplayLink(void*, ChannelRef, int32_t, DisplayLinkRecord*, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT RemoveDisplayLink(void*, ChannelRef, const DisplayLinkRecord*) override {
    return E_NOTIMPL;
  }
  HRESULT SetChannelOptions(void*, IQMKString*, uint32_t) override { return E_NOTIMPL; }
  HRESULT Rename(void*, IQMKString*, IQMKString*) override { return E_NOTIMPL; }

 private:
  const Entry* Find(IQMKString* name) const {
    const QMK::String text(name);
    for (const Entry& e : entries)
      if (text.View() == e.name) return &e;
    return nullptr;
  }
};

constexpr ChannelRef Ref(uint32_t index) { return ChannelRef{index, 0x20000000}; }

TEST(MapEventSourcesByName, MapsEveryEventCarryingSourceByItsDisplayName) {
  ComPtr<ScriptedSources> sources(new ScriptedSources);
  // The second to fourth rows each fail at a different step: no events counted, no event
  // interface, no ref for the name. The two "Stimulus" rows share a display name and so compete
  // for one key.
  sources->entries = {
      {u"stim a", Ref(0), 12, u"Stimulus"},
      {u"no events", Ref(1), 0, u"Quiet"},
      {u"no event channel", Ref(2), -1, u"Plain"},
      {u"unresolved", Ref(3), 5, u"Lost", false},
      {u"stim b", Ref(4), 1, u"Stimulus"},  // the later one wins
  };
  // More than a batch of names.
  for (uint32_t i = 0; i < 20; ++i)
    sources->entries.push_back({u"calc " + std::u16string(1, u'a' + i), Ref(10 + i), 3,
                                u"Calc " + std::u16string(1, u'a' + i)});
  EventChannelMap map;
  SpikeDoc::MapEventSourcesByName(static_cast<IChannelCalculationService*>(sources.Get()), map);
  // 25 entries less the three that drop out leave 22, and the shared "Stimulus" key makes 21. The
  // size and the absent names are checked before any lookup of a missing key, because operator[]
  // adds the key.
  EXPECT_EQ(map.Size(), 21u);
  EXPECT_EQ(map[u"Stimulus"], Ref(4));
  for (const char16_t* absent : {u"Quiet", u"Plain", u"Lost"}) EXPECT_FALSE(map.Contains(absent));
  EXPECT_EQ(map[u"Calc a"], Ref(10));
  EXPECT_EQ(map[u"Calc t"], Ref(29));
  // Looking up an absent name files it under no channel.
  EXPECT_EQ(map[u"nothing"], kNoChannel);
  EXPECT_TRUE(map.Contains(u"nothing"));
}

TEST(MapEventSourcesByName, LeavesTheMapAsItIsWithoutTheHostsServices) {
  EventChannelMap map;
  // An entry made beforehand shows that the map is not cleared when the services are missing,
  // neither for an object without them nor for null.
  map[u"kept"] = Ref(7);
  ComPtr<ScriptedSources::Plain> nothing(new ScriptedSources::Plain);
  SpikeDoc::MapEventSourcesByName(static_cast<IPersist*>(nothing.Get()), map);
  SpikeDoc::MapEventSourcesByName(nullptr, map);
  EXPECT_EQ(map.Size(), 1u);
  EXPECT_EQ(map[u"kept"], Ref(7));
}

// A recording of one channel at 10 kHz whose samples are their own tick numbers.
Kymora::Recording RampRecording() {
  Kymora::Recording recording({Kymora::ChannelInfo{"Ramp", "V"}});
  std::vector<float> ramp(2000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
  recording.AddRecord({0.0001, 0.0}, {ramp});
  return recording;
}

class Waveforms : public SpikeDocOverHost {
 protected:
  // Doesn't call the base SetUp, which would first open the synthetic recording. The classes must
  // therefore be registered here, before Open, since the analysis document is made through its
  // registered class.
  void SetUp() override {
    neuvane_test::RegisterModuleClasses();
    Open(RampRecording());
    Neuvane::SpikeEvent event;
    event.tick = 500;
    event.colour = 0x123456;
    doc->spikeData->AddSpike(0, event);
  }
  Neuvane::SpikeWaveform Waveform(int32_t i) {
    Neuvane::SpikeWaveform w;
    // A count no query should return, so that a 0 seen by a test was written by GetSpikeWaveform
    // and not left over from here.
    w.count = -1;
    doc->GetSpikeWaveform(i, w);
    return w;
  }
};

TEST_F(Waveforms, AStoredSpikesWindowStartsAtItsPretrigger) {
  // Stored spikes are numbered from 1; index 0 means the selected spike. At 0.0001 s per tick the
  // 0.001 s pretrigger is 10 ticks, so the 40-tick window of tick 500 runs from 490 to 529.
  const Neuvane::SpikeWaveform w = Waveform(1);
  ASSERT_EQ(w.count, 40);
  EXPECT_EQ(w.firstTime, -0.001);
  EXPECT_EQ(w.interval, 0.0001);
  EXPECT_EQ(w.colour, 0x123456u);
  ASSERT_NE(w.samples, nullptr);
  EXPECT_EQ(w.samples[0], 490.0f);
  EXPECT_EQ(w.samples[39], 529.0f);
  // The samples belong to the document's buffer, so read them before asking for another waveform.
  EXPECT_EQ(w.samples, doc->waveformBuffer.data()) << "lent from the document";
}

TEST_F(Waveforms, OnlyExistingSpikesAndTheCurrentChannelsSelectionHaveOne) {
  for (int32_t i : {2, -1, INT32_MIN}) {
    const Neuvane::SpikeWaveform w = Waveform(i);
    EXPECT_EQ(w.count, 0) << i;
    EXPECT_EQ(w.samples, nullptr) << i;
  }
  EXPECT_EQ(Waveform(0).count, 0) << "nothing selected";

  doc->selectedSpikeChannel = 0;
  // Tick 5 less 10 pretrigger ticks starts the window at tick -5. Index 4 is then tick -1, filled
  // with zero, index 5 is tick 0, whose own value is 0, and index 6 is tick 1, the first to show
  // that real samples follow.
  doc->selectedSpikePos = {5, 0};
  const Neuvane::SpikeWaveform selected = Waveform(0);
  ASSERT_EQ(selected.count, 40);
  EXPECT_EQ(selected.colour, 0u);
  EXPECT_EQ(selected.samples[4], 0.0f) << "before the record: zeros";
  EXPECT_EQ(selected.samples[5], 0.0f);
  EXPECT_EQ(selected.samples[6], 1.0f);

  doc->selectedSpikePos = {5, 9};
  EXPECT_EQ(Waveform(0).count, 0) << "no such record";
  // Puts the valid position back, so that the changed current channel is the only cause of the
  // empty result below.
  doc->selectedSpikePos = {5, 0};
  doc->settings->currentChannel = 1;
  EXPECT_EQ(Waveform(0).count, 0) << "selected on another channel";
}

TEST_F(Waveforms, WindowTimesFromADamagedStreamAreBoundedAsTheDetectorBoundsThem) {
  // A reference into the document's settings, so each change below takes effect at the next
  // waveform query.
  Neuvane::DetectionSettingsRecord& record = doc->RecordOf(0);
  record.pretriggerTime = std::numeric_limits<double>::quiet_NaN();
  record.totalTime = -1.0;
  EXPECT_EQ(Waveform(1).count, 0);
  // The pretrigger is still NaN and counts as 0 ticks, so the window starts at tick 500 itself.
  // Index 1499 is tick 1999, the last of the 2000 samples, and the rest up to kMaxWindowTicks is
  // zeros.
  record.totalTime = std::numeric_limits<double>::infinity();
  const Neuvane::SpikeWaveform huge = Waveform(1);
  EXPECT_EQ(huge.count, Neuvane::kMaxWindowTicks);
  EXPECT_EQ(huge.samples[0], 500.0f) << "no pretrigger ticks";
  EXPECT_EQ(huge.samples[1499], 1999.0f);
  EXPECT_EQ(huge.samples[1500], 0.0f) << "past the data";
}

TEST_F(SpikeDocOverHost, TellsTheCurrentChannelsUnits) {
  QMK::UnitsAndPrefix units;
  doc->GetCurrentChannelUnits(units);
  EXPECT_EQ(units.units, u"mV") << "the synthetic electrode's samples are millivolts";
  EXPECT_EQ(units.prefix, 0);
  Kymora::Recording recording({{"Electrode", "V", kSIPrefixMilli}});
  recording.AddRecord({0.0001, 0.0}, {std::vector<float>(10)});
  Open(std::move(recording));
  doc->GetCurrentChannelUnits(units);
  EXPECT_EQ(units.units, u"V");
  EXPECT_EQ(units.prefix, u'm');
  // The recording has no such channel. The same units object still holds "V" and 'm' from the
  // query before, so the empty values below prove that it is reset and not just left alone.
  doc->settings->currentChannel = 9;
  doc->GetCurrentChannelUnits(units);
  EXPECT_EQ(units.units, u"");
  EXPECT_EQ(units.prefix, 0);
}

TEST_F(SpikeDocOverHost, ResolvesSourceNamesToTheRecordingsEventCarryingCalculations) {
  Kymora::CalcEngine& engine = host->Engine();
  const int calc = engine.AddCalculation(
      "Spikes", "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, -1, -1, -1, -1)");
  // Differs from the calculation above only in its name and second argument, 50 in place of 0.2,
  // with which no spike is found.
  engine.AddCalculation("Nothing", "SpikeDet(ch1, 50, 0.001, 0.004, 0, 1, 0, -1, -1, -1, -1)");

  EventChannelMap map;
  SpikeDoc::MapEventSourcesByName(doc->RecordingData(), map);
  EXPECT_EQ(map.Size(), 1u) << "recorded channels and an empty calculation carry no events";
  EXPECT_EQ(map[u"Spikes"], Kymora::CalculationRef(calc));

  doc->SetStimulusSourceName(u"Spikes");
  // The setter accepts a name that leads to no events. Resolving it gives kNoChannel, but the
  // stored name stays as it was given.
  doc->SetReferenceSourceName(u"Stimulus");  // a recorded channel: no events
  EXPECT_EQ(doc->ResolveStimulusSource(0), Kymora::CalculationRef(calc));
  EXPECT_EQ(doc->ResolveReferenceSource(0), kNoChannel);
  EXPECT_EQ(doc->GetReferenceSourceName(0), u"Stimulus");
  EXPECT_EQ(doc->settings->RecordFor(0).stimulusSource, u"Spikes");

  // Looks with count(), which adds nothing, and must come before the resolve call, which creates
  // the record for channel 4 as a side effect.
  EXPECT_FALSE(doc->settings->channelSettings.count(4));
  EXPECT_EQ(doc->ResolveStimulusSource(4), kNoChannel) << "no name: none";
  ASSERT_TRUE(doc->settings->channelSettings.count(4)) << "the record is made";
  EXPECT_EQ(doc->settings->channelSettings.at(4).channel, 4);
}

TEST_F(SpikeDocOverHost, TellsTheCurrentChannelsAnalysedRange) {
  // Ranges are kept per channel, and setting one for channel 1 doesn't make it current. Channel 0
  // therefore still reports {0, 0} until currentChannel changes. Positions are tick first, then
  // record: {10, 1} is tick 10 of record 1.
  doc->settings->SetAnalyzedRange(1, {10, 1}, {20, 2}, true);
  EXPECT_EQ(doc->GetAnalyzedRangeStart(), (TickPosition{0, 0}));
  doc->settings->currentChannel = 1;
  EXPECT_EQ(doc->GetAnalyzedRangeStart(), (TickPosition{10, 1}));
  EXPECT_EQ(doc->GetAnalyzedRangeEnd(), (TickPosition{20, 2}));
}

}  // namespace
