/*
 * Checks the enumerator that passes on only the spikes of one chosen unit, each turned from a
 * 48-byte detector event into a 16-byte plain one. SelectorOverDetector runs two detectors on the
 * same random record: one supplies the reference list, the other feeds the selector, so their
 * enumeration positions stay apart. ScriptedEvents then replaces the detector to check buffer
 * sizing and a wrong count from the source. A selector gets its unit as text and needs a source
 * through Setup before it can deliver events.
 */
#include "analysis/detection/unit_selector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/com/com_object.h"
#include "tests/analysis/detector_oracle.h"

namespace {

using Neuvane::SpikeEvent;
using neuvane_test::ScriptedSampleSource;

// Units from the spike's last sample, so that every detection of a spike gives it the same
// unit: -1 to 2.
struct UnitsBySample : Neuvane::SpikeSorter {
  bool ApplyManualAssignment(int32_t, int32_t, SpikeEvent&, int32_t) override { return false; }
  int32_t ClassifySpike(std::span<const float> window, double, double, int32_t, int32_t,
                        uint32_t& colour) override {
    // fabs keeps the remainder from going negative, which bounds the unit to -1 to 2: a last
    // sample of -0.25 gives 250, 250 % 4 = 2, unit 1.
    const int32_t unit = static_cast<int32_t>(std::fabs(window.back()) * 1000.0f) % 4 - 1;
    if (unit >= 0) colour = 0x100 * static_cast<uint32_t>(unit);
    return unit;
  }
};

using Plain = std::array<uint8_t, 16>;

std::vector<Plain> PlainOfUnit(const std::vector<SpikeEvent>& spikes, int32_t unit) {
  std::vector<Plain> out;
  for (const SpikeEvent& e : spikes) {
    if (e.unit != unit) continue;
    const SpikeEvent::Bytes bytes = e.ToBytes();
    // Uses the same converter as the selector's expected output form, so the comparison checks
    // which events are chosen; the conversion has its own test with hand-set numbers.
    out.push_back(Neuvane::SelectorEvent(bytes));
  }
  return out;
}

ComPtr<ICalcEnum> MakeSelector(Neuvane::UnitSelectorClass& cls, int32_t unit) {
  ComPtr<ICalcEnum> e;
  cls.CreateInstance(nullptr, e.Out());
  const std::string text = std::to_string(unit);
  // The text is an optional minus sign and digits, so widening each char gives valid UTF-16.
  neuvane_test::SetText(e.Get(), std::u16string(text.begin(), text.end()));
  return e;
}

TEST(SelectorEvent, RoundsTheTickAndKeepsTheValueBytes) {
  struct Case {
    int32_t tick;
    float fraction;
    double value;
    int32_t wantTick;
    float wantResidual;
  };
  // Tick plus residual keeps the exact time: 10 + 0.6 becomes 11 with -0.4. At INT32_MAX there is
  // no next tick, so the fraction stays as it was.
  const Case kCases[] = {
      {1234, 0.0f, 0.75, 1234, 0.0f},
      {10, 0.6f, -2.0, 11, 0.6f - 1.0f},
      {10, 0.25f, 3.0, 10, 0.25f},
      {INT32_MAX, 0.9f, 1.0, INT32_MAX, 0.9f},  // clamped, not wrapped
  };
  for (const Case& c : kCases) {
    SpikeEvent e;
    e.tick = c.tick;
    e.tickFraction = c.fraction;
    e.value = c.value;
    const Plain out = Neuvane::SelectorEvent(e.ToBytes());
    int32_t tick;
    float residual;
    double value;
    // Layout of the plain form: int32 tick at byte 0, float residual at 4, double value at 8.
    std::memcpy(&tick, out.data(), 4);
    std::memcpy(&residual, out.data() + 4, 4);
    std::memcpy(&value, out.data() + 8, 8);
    EXPECT_EQ(tick, c.wantTick) << c.tick;
    EXPECT_NEAR(residual, c.wantResidual, 1e-6) << c.tick;
    EXPECT_EQ(value, c.value);
  }
}

// A detector over a random record whose spikes get units, and a selector over a second
// detector on the same record (the first one gives the expected events).
class SelectorOverDetector : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(11);
    source = ScriptedSampleSource::Make(neuvane_test::RandomSignal(rng, 260000, 300));
    all = Detect(detector);
    // The fixed seed makes the record repeatable; the floor of 100 spikes keeps the comparisons
    // below from passing on nearly empty lists.
    ASSERT_GT(all.size(), 100u);
  }
  std::vector<SpikeEvent> Detect(ComPtr<ICalcEnum>& e) {
    e = neuvane_test::MakeDetector(detectorClass);
    neuvane_test::OracleParams p;
    neuvane_test::SetText(e.Get(), neuvane_test::ParamText(p));
    neuvane_test::SetupOver(e.Get(), source.Get(), 0);
    // The store goes in before the next line draws the events, since units are given during
    // detection.
    static_cast<Neuvane::SpikeDetEnumerator*>(e.Get())->Parameters().spikeStore = &units;
    return neuvane_test::AllEvents(e.As<IEnumEventEx>().Get());
  }
  ComPtr<IEnumEventEx> SelectorFor(int32_t unit) {
    Detect(feed);
    ComPtr<ICalcEnum> selector = MakeSelector(selectorClass, unit);
    IUnknown* raw = static_cast<ICalcEnum*>(feed.Get());
    EXPECT_EQ(selector->Setup(0, 1, &raw, nullptr, 0.001, 0), S_OK);
    ComPtr<IEnumEventEx> events = selector.As<IEnumEventEx>();
    // Detect already drew events from feed, so it is wound back before the selector reads from it.
    feed->Seek(0);
    return events;
  }

  // Declared first and so destroyed last: the detectors below are given its address.
  UnitsBySample units;
  Neuvane::SpikeDetClass detectorClass{&Neuvane::spikeDetDescriptor};
  Neuvane::UnitSelectorClass selectorClass{&Neuvane::unitSelectorDescriptor};
  ComPtr<ScriptedSampleSource> source;
  ComPtr<ICalcEnum> detector, feed;
  std::vector<SpikeEvent> all;
};

TEST_F(SelectorOverDetector, NextGivesTheUnitsEventsInPlainForm) {
  // The sorter never gives unit 7, so an empty result is expected for it.
  for (const int32_t unit : {-1, 0, 2, 7}) {
    ComPtr<IEnumEventEx> selector = SelectorFor(unit);
    std::vector<Plain> got;
    std::vector<uint8_t> buffer(16 * 5 + 8);
    HRESULT hr = S_OK;
    int32_t calls = 0;
    // The end limit grows by 7,919 ticks a call, so the events come in portions. The cap on calls
    // ends the loop if S_FALSE never comes, and keeps end below 792 million, within int32.
    for (int32_t end = 0; hr == S_OK && calls < 100000; end += 7919, ++calls) {
      int32_t count = -1;
      int32_t position = 0;
      // 88 bytes: room for five events, never more.
      hr = selector->Next(static_cast<int32_t>(buffer.size()), end, buffer.data(), &count,
                          &position);
      ASSERT_LE(count, 5);
      for (int32_t i = 0; i < count; ++i) {
        Plain p;
        std::memcpy(p.data(), buffer.data() + 16 * i, 16);
        got.push_back(p);
      }
    }
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(got, PlainOfUnit(all, unit)) << unit;
  }
}

TEST_F(SelectorOverDetector, FindEventSkipsOtherUnits) {
  ComPtr<IEnumEventEx> selector = SelectorFor(1);
  std::vector<int32_t> ticks;
  for (const SpikeEvent& e : all)
    if (e.unit == 1) ticks.push_back(e.tick);
  ASSERT_GT(ticks.size(), 10u);
  std::mt19937 rng(5);
  for (int i = 0; i < 60; ++i) {
    // Start ticks can lie past the 260,000 samples, so forward searches that find nothing can
    // occur too.
    const int32_t a = static_cast<int32_t>(rng() % 270000);
    const bool backward = i % 2 == 1;
    const HRESULT hr = selector->FindEvent(backward, a, 0, -1);
    // The unit's first event at or after a, or its last one before a.
    std::optional<int32_t> want;
    // Relies on ascending ticks: forward stops at the first match, backward keeps overwriting want
    // until the ticks reach a.
    for (const int32_t t : ticks) {
      if (!backward && t >= a) {
        want = t;
        break;
      }
      if (backward && t < a) want = t;
    }
    ASSERT_EQ(hr, want ? S_OK : S_FALSE) << a << (backward ? " back" : "");
    if (!want) continue;
    int32_t position = -1;
    ASSERT_EQ(selector->GetPosition(&position), S_OK);
    EXPECT_EQ(position, *want);
    uint8_t buffer[16];
    int32_t count = 0;
    // A successful find leaves the event itself still to be delivered: Next with room for one must
    // return it, not the one after.
    ASSERT_EQ(selector->Next(16, INT32_MAX, buffer, &count, &position), S_OK);
    ASSERT_EQ(count, 1);
    int32_t tick = 0;
    std::memcpy(&tick, buffer, 4);
    EXPECT_EQ(tick, *want);
  }
}

// An event source that serves scripted 48-byte events and misreports its counts.
class ScriptedEvents final : public platform::ComObject<ScriptedEvents, IEnumEventEx> {
 public:
  HRESULT Next(int32_t bytes, int32_t, void* buffer, int32_t* count, int32_t* position) override {
    asked.push_back(bytes);
    // Serves the list from its front on each call and drops nothing, so successive calls see the
    // same events.
    const int32_t n = std::min<int32_t>(bytes / 48, static_cast<int32_t>(events.size()));
    for (int32_t i = 0; i < n; ++i)
      events[static_cast<size_t>(i)].ToBytes(
          std::span<uint8_t, 48>(static_cast<uint8_t*>(buffer) + 48 * i, 48));
    *count = n + overReport;
    // An arbitrary marker, by which the test sees that the selector hands on the source's
    // position.
    if (position) *position = 77;
    return S_OK;
  }
  HRESULT FindEvent(int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT GetPosition(int32_t* out) override {
    *out = 77;
    return S_OK;
  }
  HRESULT QueryValue6(int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT Clone(IEnumEventEx**) override { return E_NOTIMPL; }
  HRESULT GetEventSize(int32_t* out) override {
    *out = 48;
    return S_OK;
  }
  HRESULT GetEventTypeId(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT QueryValue10(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimingInfo(EventTimingRecord* r, int32_t a, int32_t b) override {
    *r = EventTimingRecord{a, b, 4.0};
    return S_OK;
  }
  std::vector<SpikeEvent> events;
  int32_t overReport = 0;
  std::vector<int32_t> asked;
};

TEST(UnitSelector, ReadsNoMoreThanItCanWriteAndClampsTheSourcesCount) {
  Neuvane::UnitSelectorClass cls(&Neuvane::unitSelectorDescriptor);
  ComPtr<ICalcEnum> selector = MakeSelector(cls, 2);
  ComPtr<IEnumEventEx> source =
      ComPtr<IEnumEventEx>::Adopt(ScriptedEvents::Create<ScriptedEvents>());
  auto* fake = static_cast<ScriptedEvents*>(source.Get());
  for (const int32_t unit : {2, -1, 2, 5}) {
    SpikeEvent e;
    e.tick = 100 + static_cast<int32_t>(fake->events.size());
    e.unit = unit;
    fake->events.push_back(e);
  }
  IUnknown* raw = source.Get();
  ASSERT_EQ(selector->Setup(0, 1, &raw, nullptr, 0.001, 0), S_OK);
  ComPtr<IEnumEventEx> events = selector.As<IEnumEventEx>();

  uint8_t buffer[16 * 4 + 8] = {};
  int32_t count = -1;
  int32_t position = 0;
  // 40 / 16 leaves room for two plain events, hence a request of 2 * 48 = 96 bytes. The two read
  // have units 2 and -1, and one passes.
  ASSERT_EQ(events->Next(40, 1000, buffer, &count, &position), S_OK);
  EXPECT_EQ(fake->asked.back(), 96) << "40 bytes hold two events";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(position, 77);

  fake->overReport = 1000;
  // Room for four. The source writes four but claims 1,004; taking that at its word would mean
  // reading far beyond the events it wrote.
  ASSERT_EQ(events->Next(64, 1000, buffer, &count, &position), S_OK);
  EXPECT_EQ(count, 2) << "units 2, -1, 2, 5 with the count claimed by the source cut to 4";
  // With no room a null buffer is accepted, and the claimed 1,000 is cut to 0.
  ASSERT_EQ(events->Next(0, 1000, nullptr, &count, &position), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(fake->asked.back(), 0);

  EventTimingRecord timing{};
  ASSERT_EQ(selector->GetTimingInfo(&timing, 3, 4), S_OK);
  EXPECT_EQ(timing.value, 4.0);
  // Not a calculated enumerator: no seek and no sample info to pass on.
  EXPECT_EQ(selector->Seek(5), S_FALSE);
  EXPECT_EQ(selector->GetSampleInfo(nullptr, nullptr), S_FALSE);
}

TEST(UnitSelector, WithoutASourceItAnswersErrors) {
  Neuvane::UnitSelectorClass cls(&Neuvane::unitSelectorDescriptor);
  ComPtr<ICalcEnum> selector;
  ASSERT_EQ(cls.CreateInstance(nullptr, selector.Out()), S_OK);
  ComPtr<IEnumEventEx> events = selector.As<IEnumEventEx>();
  QMK::String text;
  ASSERT_EQ(selector->GetParameters(QMK::StringOutParam(text)), S_OK);
  EXPECT_TRUE(text == u"-1") << "the unit starts as the unassigned one";

  IUnknown* none = nullptr;
  EXPECT_EQ(selector->Setup(0, 1, &none, nullptr, 0.0, 0), E_FAIL);
  EXPECT_EQ(selector->Setup(0, 0, nullptr, nullptr, 0.0, 0), E_FAIL);
  int32_t count = -1;
  int32_t position = 0;
  uint8_t buffer[16];
  EXPECT_EQ(events->Next(16, 100, buffer, &count, &position), E_UNEXPECTED);
  // The count is cleared on failure too, so a caller looping over it handles no stale events.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(events->FindEvent(0, 0, 0, 100), E_UNEXPECTED);
  EXPECT_EQ(events->GetPosition(&position), E_UNEXPECTED);
  EventTimingRecord timing{};
  EXPECT_EQ(events->GetTimingInfo(&timing, 0, 0), E_UNEXPECTED);
  EXPECT_EQ(selector->Seek(0), S_FALSE);
  EXPECT_EQ(selector->GetSampleInfo(nullptr, nullptr), S_FALSE);
  EXPECT_EQ(selector->InvalidateRecords(nullptr, nullptr, nullptr, 0, -1), E_NOTIMPL);
  int32_t size = 0;
  ASSERT_EQ(events->GetEventSize(&size), S_OK);
  EXPECT_EQ(size, 16);

  // The first integer of the text is the unit; text without one leaves it.
  struct Case {
    const char16_t* text;
    const char16_t* after;
  };
  // One selector runs through these cases, so their order matters: the 17 from the second is what
  // the last two must leave in place.
  const Case kCases[] = {{u"2", u"2"}, {u"  17 4", u"17"}, {u"abc", u"17"}, {u"", u"17"}};
  for (const Case& c : kCases) {
    int32_t flags = 0;
    ASSERT_EQ(selector->SetParameters(QMK::String(c.text).Rep(), &flags), S_OK);
    EXPECT_EQ(flags, 0x40000000);
    ASSERT_EQ(selector->GetParameters(QMK::StringOutParam(text)), S_OK);
    EXPECT_TRUE(text == c.after) << std::string(text.View().begin(), text.View().end());
  }
}

}  // namespace
