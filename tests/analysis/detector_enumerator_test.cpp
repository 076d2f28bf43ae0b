/*
 * Checks the spike detector's enumerator against a model that knows a record's events beforehand
 * from a one-pass detector. Random calls drawn from a seed go to the real object, and the model's
 * position, cursor and pending event are then moved by the same rules and compared. Both sides use
 * the same sample source, parameters and record number, so a change to one of these must be
 * followed by a recomputation of the model before the next comparison. Tests with small fixed
 * signals follow, whose answers can be worked out by hand.
 */
#include "analysis/detection/detector_enumerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <sstream>

#include "tests/analysis/detector_oracle.h"

namespace {

using Neuvane::SpikeEvent;
using neuvane_test::OracleParams;
using neuvane_test::OracleRange;
using neuvane_test::ScriptedSampleSource;

// As a position it means that the record has ended; as a search limit it means no upper limit.
constexpr int32_t kEnd = INT32_MAX;

// Events lie packed in the buffer, 48 bytes each, so event 2 starts at byte 96. The index must be
// below the count that Next returned.
SpikeEvent EventAt(const std::vector<uint8_t>& buffer, int32_t i) {
  return SpikeEvent::FromBytes(
      std::span<const uint8_t, 48>(buffer.data() + static_cast<size_t>(i) * 48, 48));
}

// What the enumerator must answer, kept by the test beside it: the record's events from the
// one-pass detector, and the enumerator's position, cursor and pending event.
struct Model {
  // Must be in rising tick order: FirstFrom stops at the first event that is late enough.
  std::vector<SpikeEvent> events;
  OracleRange range;
  int32_t dataEnd = 0;  // where the readable data ends: min(length, hi)
  // Set when the set-up passes INT32_MIN instead of 0. A search without a result then reports no
  // position beyond the range's end.
  bool exact = false;
  // What the enumerator reports. After an event is handed out it stays on that event's tick.
  int32_t position = 0;
  // The first tick that the next search may return, one past the last event handed out.
  int32_t cursor = 0;
  // An event that FindEvent has found and Next has not handed out yet.
  std::optional<SpikeEvent> pending;

  // Leaves position, cursor and pending alone; callers reset those that their operation resets.
  // Pointers from FirstFrom and LastIn don't outlive this call.
  void Recompute(const std::vector<float>& samples, const OracleParams& p,
                 const Neuvane::DetEx_EventDetectorParams& parsed, int32_t record) {
    range = neuvane_test::RangeFor(parsed, record);
    events = neuvane_test::OnePass(samples, p, range);
    dataEnd = range.Empty() ? 0 : static_cast<int32_t>(std::min<int64_t>(samples.size(), range.hi));
  }
  // The first event at or after from settles the answer. With events at 50 and 120, from 60 and
  // before 100, it meets 120 and returns null.
  const SpikeEvent* FirstFrom(int32_t from, int32_t before) const {
    for (const SpikeEvent& e : events)
      if (e.tick >= from) return e.tick < before ? &e : nullptr;
    return nullptr;
  }
  // The upper bound is excluded, so a backward search from an event's own tick finds the one
  // before it.
  const SpikeEvent* LastIn(int32_t lo, int32_t before) const {
    const SpikeEvent* last = nullptr;
    for (const SpikeEvent& e : events)
      if (e.tick >= lo && e.tick < before) last = &e;
    return last;
  }
};

class Oracle {
 public:
  // The seed fixes both signals and calls, so a failing run can be repeated.
  explicit Oracle(uint32_t seed) : rng_(seed) {}

  void Run(int operations) {
    // Parameters come first, because NewSetup computes the model's events from them.
    NewParameters();
    NewSetup();
    // An ASSERT leaves only the helper it stands in, so the loop has to look for the failure
    // itself.
    for (int i = 0; i < operations && !::testing::Test::HasFatalFailure(); ++i) {
      // Out of 100 draws, Next and FindEvent get 35 each, Seek 8, InvalidateRecords 9, MoveRecords
      // 7, and new set-ups and new parameters 3 each.
      const int op = Pick(0, 99);
      if (op < 35)
        CheckNext();
      else if (op < 70)
        CheckFind();
      else if (op < 78)
        CheckSeek();
      else if (op < 87)
        CheckInvalidate();
      else if (op < 94)
        CheckMove();
      else if (op < 97)
        NewSetup();
      else
        NewParameters();
    }
  }

 private:
  // Both ends are included.
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // A tick to ask about: near events, chunk boundaries, the data's end, or anywhere.
  int32_t PickTick() {
    const int32_t length = static_cast<int32_t>(source_->samples.size());
    switch (Pick(0, 9)) {
      case 0:
        // Gives -1, 0 or 1, to cover negative ticks too.
        return Pick(0, 2) - 1;
      case 1:
        return kEnd - Pick(0, 1);
      case 2:
        return std::max(0, length + Pick(-2, 2));
      case 3:
        return std::max(0, (Pick(0, 4) * 100000) + Pick(-2, 2));
      case 4:
      case 5:
      case 6:
      case 7:
        // Two times in three the tick is at most one away from an event; otherwise it lies 2 to
        // total + 2 after it, so 2 to 7 for a total of 5. Without events the general case below is
        // used.
        if (!model_.events.empty()) {
          const auto& e =
              model_.events[static_cast<size_t>(Pick(0, int(model_.events.size()) - 1))];
          // On an event, or inside its window, where runs end while the detector is past them.
          return std::max(0,
                          e.tick + (Pick(0, 2) ? Pick(-1, 1) : Pick(2, std::max(p_.total, 2) + 2)));
        }
        [[fallthrough]];
      default:
        return Pick(0, length + 10);
    }
  }

  void NewParameters() {
    p_ = OracleParams{};
    p_.height = 0.5;
    const int shape = Pick(0, 9);
    // Shapes 0 and 1 force the edges: no pretrigger part, or a window of 0 to 3 ticks.
    p_.pre = shape == 0 ? 0 : Pick(0, 6);
    p_.total = shape == 1 ? Pick(0, 3) : Pick(1, 20);
    if (shape == 2) {
      // Windows longer than a chunk: dead time runs across chunk boundaries.
      p_.pre = Pick(0, 60000);
      p_.total = Pick(100000, 140000);
    }
    p_.channel = Pick(0, 3);
    // One time in three the events are limited to a span of records and ticks. The record is drawn
    // separately, so it can fall outside the span and have an empty range.
    if (Pick(0, 2) == 0) {
      p_.limits[0] = Pick(0, 2);
      p_.limits[1] = Pick(0, 150000);
      p_.limits[2] = Pick(0, 3);
      p_.limits[3] = Pick(0, 350000);
    }
    ASSERT_EQ(neuvane_test::SetText(enumerator_.Get(), neuvane_test::ParamText(p_)), S_OK);
    // The model's range comes from the same text that the enumerator was given.
    parsed_.ReadText(QMK::String(neuvane_test::ParamText(p_).c_str()));
    // New parameters rewind the enumerator to tick 0 and drop the pending event, as a new set-up
    // does.
    model_.position = model_.cursor = 0;
    model_.pending.reset();
    // On the first call from Run there is no source yet; NewSetup then does the computation.
    if (source_) model_.Recompute(source_->samples, p_, parsed_, record_);
    Trace("SetParameters", p_.pre, p_.total, 0);
  }

  void NewSetup() {
    // Includes an empty record, lengths just below and just above one chunk of 100000, and records
    // of several chunks.
    static constexpr size_t kLengths[] = {0, 40, 5000, 99999, 100001, 180000, 260000, 330000};
    const size_t length = kLengths[Pick(0, 7)];
    source_ = ScriptedSampleSource::Make(
        neuvane_test::RandomSignal(rng_, length, static_cast<int>(length / 2000) + Pick(0, 8)));
    source_->maxRead = Pick(0, 5) == 0 ? Pick(1, 700) : INT32_MAX;
    record_ = Pick(0, 3);
    model_.exact = Pick(0, 3) == 0;
    ASSERT_EQ(neuvane_test::SetupOver(enumerator_.Get(), source_.Get(), record_,
                                      model_.exact ? INT32_MIN : 0),
              S_OK);
    model_.position = model_.cursor = 0;
    model_.pending.reset();
    model_.Recompute(source_->samples, p_, parsed_, record_);
    Trace("Setup", static_cast<int64_t>(length), record_, model_.exact);
  }

  void CheckNext() {
    static constexpr int32_t kBytes[] = {0, 47, 48, 100, 480, 4800, 48000};
    // 0 and 47 bytes have no room for an event; 100 has room for two, with 4 bytes left over.
    const int32_t bytes = kBytes[Pick(0, 6)];
    const int32_t end = PickTick();
    // One spare event's room is added, so the byte after the last event can be checked even when
    // the buffer is full.
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes) + 48, 0xAA);
    int32_t count = -1;
    int32_t position = -1;
    const HRESULT hr = events_->Next(bytes, end, buffer.data(), &count, &position);
    ASSERT_TRUE(hr == S_OK || hr == S_FALSE) << hr;

    Model& m = model_;
    const std::string before = "cursor " + std::to_string(m.cursor) + " position " +
                               std::to_string(m.position) + (m.pending ? " pending" : "");
    std::vector<SpikeEvent> want;
    const int32_t capacity = bytes / 48;
    // Follows Next one event at a time until the buffer is full, end is reached or nothing more is
    // found.
    while (m.position < end && static_cast<int32_t>(want.size()) < capacity) {
      // A pending event at or past end is kept for a later call. Say FindEvent found 120 and a
      // Next to 60 pulled the position back to 60: a Next to 100 then returns nothing and 120
      // stays pending.
      if (m.pending && m.pending->tick >= end) break;
      std::optional<SpikeEvent> next = m.pending;
      m.pending.reset();
      if (!next)
        if (const SpikeEvent* e = m.FirstFrom(m.cursor, end)) next = *e;
      if (next) {
        want.push_back(*next);
        // After an event at 50 the position is 50 but the cursor 51, so Next goes on behind it
        // while a FindEvent from the position finds it again.
        m.position = next->tick;
        m.cursor = next->tick + 1;
        continue;
      }
      // Nothing more before end: the data has ended, or the search reached end.
      const int32_t from = std::max(m.cursor, m.range.lo);
      const bool noneLeft = m.FirstFrom(from, kEnd) == nullptr;
      // It must have met the data's end when it had to read past it.
      const int32_t to = std::min(end, m.range.hi);
      // With 5000 samples and no limits, a search to 6000 must report the end, while one to 4000
      // need not. It may do so all the same if no event is left, so the branches below follow the
      // position returned and check only that it is allowed.
      const bool mustEnd =
          !m.range.Empty() && (from >= m.range.hi || (from < to && to > m.dataEnd));
      if (m.range.Empty()) {
        EXPECT_EQ(position, end) << Describe("record outside the range reports end");
        m.position = end;
      } else if (position == kEnd) {
        EXPECT_TRUE(noneLeft) << Describe("the record ended before its last event");
        m.position = kEnd;
      } else {
        EXPECT_FALSE(mustEnd) << Describe("the data ended but Next did not say so");
        // With a range ending at 3000, a search to 4000 gives 3000 in the exact mode and 4000
        // otherwise.
        m.position = m.exact ? std::min(end, m.range.hi) : end;
      }
      // The ticks up to end have been searched, so the next search starts there.
      m.cursor = std::max(m.cursor, end);
      break;
    }
    // The end of the record stays in force for later calls, even with a smaller end. Other
    // positions are pulled back to end.
    if (m.position != kEnd) m.position = std::min(m.position, end);

    // Lists the ticks of both sides before the assertion below ends the check.
    if (count != static_cast<int32_t>(want.size())) {
      std::ostringstream got;
      for (int32_t i = 0; i < count; ++i) got << " " << EventAt(buffer, i).tick;
      got << " / want";
      for (const SpikeEvent& e : want) got << " " << e.tick;
      got << " / all";
      for (const SpikeEvent& e : m.events) got << " " << e.tick;
      ADD_FAILURE() << got.str() << " end " << end << " " << before << Describe("");
    }
    ASSERT_EQ(count, static_cast<int32_t>(want.size())) << Describe("Next count");
    for (int32_t i = 0; i < count; ++i)
      ASSERT_EQ(EventAt(buffer, i).ToBytes(), want[static_cast<size_t>(i)].ToBytes())
          << Describe("Next event") << i;
    EXPECT_EQ(buffer[static_cast<size_t>(count) * 48], 0xAA) << "wrote past its events";
    EXPECT_EQ(position, m.position) << Describe("Next position");
    // The answer follows from the position alone: events can come with S_FALSE when the record
    // ended after them.
    EXPECT_EQ(hr, m.position == kEnd ? S_FALSE : S_OK);
    Trace("Next", bytes, end, count);
  }

  void CheckFind() {
    const int32_t backward = Pick(0, 1);
    const int32_t a = PickTick();
    int32_t lo = Pick(0, 3) == 0 ? PickTick() : 0;
    // A third of the upper limits are drawn ticks; the others are open, written as INT32_MAX or as
    // -1.
    int32_t hi = Pick(0, 2) == 0 ? PickTick() : (Pick(0, 1) ? kEnd : -1);
    const HRESULT hr = events_->FindEvent(backward, a, lo, hi);
    Trace(backward ? "FindEvent back" : "FindEvent", a, lo, hi);

    Model& m = model_;
    HRESULT want = S_FALSE;
    // A backward search from tick 0 or below must even keep the pending event.
    if (backward && a <= 0) {
      // Nothing before tick 0: nothing changes.
    } else {
      // Other searches drop the earlier pending event, also when they find nothing.
      m.pending.reset();
      if (hi < 0) hi = kEnd;
      lo = std::max(lo, 0);
      // An empty span finds nothing and leaves the position at its upper limit.
      if (hi == 0 || lo >= hi) {
        m.position = m.cursor = hi;
      } else {
        // Puts the start inside the span: from 500 with limits 0 and 100 it becomes 99. A search
        // that fails leaves the position there, in both directions.
        const int32_t y = std::min(std::max(a, lo), hi - 1);
        const SpikeEvent* e = backward ? m.LastIn(lo, std::min(a, hi)) : m.FirstFrom(y, hi);
        if (e) {
          m.pending = *e;
          m.position = m.cursor = e->tick;
          want = S_OK;
        } else {
          m.position = m.cursor = y;
        }
      }
    }
    ASSERT_EQ(hr, want) << Describe("FindEvent answer");
    int32_t position = -1;
    ASSERT_EQ(events_->GetPosition(&position), S_OK);
    EXPECT_EQ(position, m.position) << Describe("FindEvent position");
  }

  void CheckSeek() {
    const int32_t tick = PickTick();
    ASSERT_EQ(enumerator_->Seek(tick), S_OK);
    Trace("Seek", tick, 0, 0);
    // The position keeps even a tick of -1, while the search starts at 0.
    model_.position = tick;
    model_.cursor = std::max(tick, 0);
    model_.pending.reset();
  }

  void CheckInvalidate() {
    const int kind = Pick(0, 4);
    // A negative first record, or an end below -1, is refused and changes nothing; an end of -1
    // means no upper limit.
    if (kind == 0) {
      EXPECT_EQ(enumerator_->InvalidateRecords(nullptr, nullptr, nullptr, -1, 3), E_INVALIDARG);
      EXPECT_EQ(enumerator_->InvalidateRecords(nullptr, nullptr, nullptr, 0, -2), E_INVALIDARG);
      return;
    }
    const bool covers = kind != 1;
    // The end is excluded. For record 2 a covering call may be 1 to 3, and one that misses it is 3
    // to 5, after which events and pending must be as before.
    const int32_t first = covers ? Pick(0, record_) : record_ + 1;
    const int32_t end = covers ? (Pick(0, 1) ? -1 : record_ + 1) : record_ + 3;
    if (covers && !source_->samples.empty()) {
      // The record's samples change; the host says so.
      std::vector<float> fresh =
          neuvane_test::RandomSignal(rng_, source_->samples.size(), Pick(1, 40));
      const size_t from = static_cast<size_t>(Pick(0, int(fresh.size()) - 1));
      std::copy(fresh.begin() + static_cast<std::ptrdiff_t>(from), fresh.end(),
                source_->samples.begin() + static_cast<std::ptrdiff_t>(from));
      model_.Recompute(source_->samples, p_, parsed_, record_);
      // The pending event came from the old samples. Position and cursor stay where they are.
      model_.pending.reset();
    }
    ASSERT_EQ(enumerator_->InvalidateRecords(nullptr, nullptr, nullptr, first, end), S_OK);
    Trace("Invalidate", first, end, 0);
  }

  void CheckMove() {
    if (Pick(0, 5) == 0) {
      EXPECT_EQ(enumerator_->MoveRecords(nullptr, -1, 2), E_INVALIDARG);
      return;
    }
    const int32_t a = Pick(0, 4);
    const int32_t b = Pick(0, 4);
    ASSERT_EQ(enumerator_->MoveRecords(nullptr, a, b), S_OK);
    Trace("Move", a, b, record_);
    // The range before the move decides below whether the pending event survives.
    const OracleRange before = model_.range;
    // A move from 1 to 3 turns record 2 into 4. A move from 3 to 1 turns record 4 into 2, and
    // record 2, which lies between, into 1.
    if (a < b && record_ >= a) record_ += b - a;
    if (a > b && record_ >= a)
      record_ -= a - b;
    else if (a > b && record_ >= b)
      record_ = b;
    model_.Recompute(source_->samples, p_, parsed_, record_);
    // The samples stay the same, but the new number can put the record under other limits; the
    // pending event goes only if its range changed.
    if (before.lo != model_.range.lo || before.hi != model_.range.hi) model_.pending.reset();
  }

  void Trace(const char* what, int64_t a, int64_t b, int64_t c) {
    std::ostringstream s;
    s << what << "(" << a << ", " << b << ", " << c << ")";
    trace_.push_back(s.str());
    // Keeps the last 12 calls, enough to show what led to a failure without flooding the message.
    if (trace_.size() > 12) trace_.erase(trace_.begin());
  }

  std::string Describe(const char* what) const {
    std::ostringstream s;
    s << what << "; length " << source_->samples.size() << ", record " << record_ << ", range ["
      << model_.range.lo << ", " << model_.range.hi << "), pre " << p_.pre << ", total " << p_.total
      << ", events " << model_.events.size() << (model_.exact ? ", exact" : "") << "; last calls:";
    for (const std::string& t : trace_) s << " " << t;
    return s.str();
  }

  std::mt19937 rng_;
  // Members are built in this order: the detector needs the class object, and the event interface
  // is asked from the detector.
  Neuvane::SpikeDetClass class_{&Neuvane::spikeDetDescriptor};
  ComPtr<ICalcEnum> enumerator_ = neuvane_test::MakeDetector(class_);
  ComPtr<IEnumEventEx> events_ = enumerator_.As<IEnumEventEx>();
  // Null until the first NewSetup, so PickTick and Describe may be used only after it.
  ComPtr<ScriptedSampleSource> source_;
  OracleParams p_;
  Neuvane::DetEx_EventDetectorParams parsed_;
  int32_t record_ = 0;
  Model model_;
  std::vector<std::string> trace_;
};

// Random signals and random sequences of Next, FindEvent, Seek, InvalidateRecords,
// MoveRecords, Setup and SetParameters: every answer is the one-pass detector's.
TEST(DetectorEnumerator, AgreesWithTheOnePassDetectorUnderRandomAccess) {
  for (uint32_t seed = 1; seed <= 16 && !HasFatalFailure(); ++seed) {
    SCOPED_TRACE(seed);
    // A new object for each seed, so nothing carries over from one run to the next.
    Oracle(seed).Run(140);
  }
}

class DetectorEnumeratorTest : public ::testing::Test {
 protected:
  // Not gtest's own SetUp: each test calls it with its signal, and gets a detector set up on
  // record 0.
  void SetUpOver(std::vector<float> samples, int32_t pre, int32_t total) {
    OracleParams p;
    p.pre = pre;
    p.total = total;
    ASSERT_EQ(neuvane_test::SetText(enumerator.Get(), neuvane_test::ParamText(p)), S_OK);
    source = ScriptedSampleSource::Make(std::move(samples));
    ASSERT_EQ(neuvane_test::SetupOver(enumerator.Get(), source.Get(), 0), S_OK);
  }
  // Next into a buffer of `capacity` events: the ticks, the position and the answer.
  std::vector<int32_t> NextTicks(int32_t capacity, int32_t end, int32_t& position, HRESULT& hr) {
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity) * 48);
    int32_t count = 0;
    hr = events->Next(capacity * 48, end, buffer.data(), &count, &position);
    std::vector<int32_t> ticks;
    for (int32_t i = 0; i < count; ++i) ticks.push_back(EventAt(buffer, i).tick);
    return ticks;
  }

  Neuvane::SpikeDetClass cls{&Neuvane::spikeDetDescriptor};
  ComPtr<ICalcEnum> enumerator = neuvane_test::MakeDetector(cls);
  ComPtr<IEnumEventEx> events = enumerator.As<IEnumEventEx>();
  ComPtr<ScriptedSampleSource> source;
};

TEST_F(DetectorEnumeratorTest, SearchFromTheTickOfAnEventHandedOutFindsItAgain) {
  std::vector<float> s(300, 0.0f);
  s[50] = s[120] = 1.0f;
  SetUpOver(s, 2, 5);
  int32_t position = 0;
  HRESULT hr = S_OK;
  // The buffer is full after one event, so the position stays at 50 instead of moving to 1000.
  EXPECT_EQ(NextTicks(1, 1000, position, hr), std::vector<int32_t>{50});
  EXPECT_EQ(position, 50);
  ASSERT_EQ(events->FindEvent(0, 50, 0, -1), S_OK);
  ASSERT_EQ(events->GetPosition(&position), S_OK);
  EXPECT_EQ(position, 50);
  // The event found by the search is handed out first, then the search goes on behind it.
  EXPECT_EQ(NextTicks(4, 1000, position, hr), (std::vector<int32_t>{50, 120}));
}

TEST_F(DetectorEnumeratorTest, EventCompletedPastTheEndOfARunComesWithTheNextCall) {
  // The first ticks fill the pretrigger part without moving the resume tick, so the run to
  // tick 2 goes on to complete the spike at tick 3.
  SetUpOver({0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, 6, 2);
  int32_t position = 0;
  HRESULT hr = S_OK;
  // The spike at tick 3 lies past the end asked for, so it must not appear yet.
  EXPECT_TRUE(NextTicks(4, 2, position, hr).empty());
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(position, 2);
  // The call goes past the 8 samples, so the same answer brings the held event and the end of the
  // record.
  EXPECT_EQ(NextTicks(4, 100, position, hr), std::vector<int32_t>{3});
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(position, INT32_MAX);
}

TEST_F(DetectorEnumeratorTest, SecondSetupReadsOnlyItsOwnSource) {
  std::vector<float> first(200, 0.0f), second(200, 0.0f);
  first[30] = 1.0f;
  second[70] = 1.0f;
  SetUpOver(first, 1, 3);
  auto other = ScriptedSampleSource::Make(second);
  // Set up again before anything was read, so the first source must show no reads at all.
  ASSERT_EQ(neuvane_test::SetupOver(enumerator.Get(), other.Get(), 1), S_OK);
  int32_t position = 0;
  HRESULT hr = S_OK;
  EXPECT_EQ(NextTicks(4, INT32_MAX, position, hr), std::vector<int32_t>{70});
  EXPECT_EQ(source->reads, 0) << "the first set-up's source was read";
}

TEST_F(DetectorEnumeratorTest, ZeroBufferAndOutOfRangeRecord) {
  std::vector<float> s(100, 0.0f);
  s[10] = 1.0f;
  SetUpOver(s, 0, 1);
  int32_t count = -1;
  int32_t position = 0;
  // A null buffer is an error when there is room for an event, but allowed with a size of 0, where
  // the count still has to be written.
  EXPECT_EQ(events->Next(48, 50, nullptr, &count, &position), E_POINTER);
  EXPECT_EQ(events->Next(0, 50, nullptr, &count, &position), S_OK);
  EXPECT_EQ(count, 0);
  // Limits on records 2 to 3: record 0 has no events and reports the end asked for.
  OracleParams p;
  p.pre = 0;
  p.total = 1;
  p.limits[0] = 2;
  p.limits[2] = 3;
  // The new limits take effect without another set-up.
  ASSERT_EQ(neuvane_test::SetText(enumerator.Get(), neuvane_test::ParamText(p)), S_OK);
  HRESULT hr = S_OK;
  EXPECT_TRUE(NextTicks(4, 70, position, hr).empty());
  EXPECT_EQ(hr, S_OK);
  // A record outside the limits doesn't count as ended: 70 comes back with S_OK, not INT32_MAX.
  EXPECT_EQ(position, 70);
}

TEST_F(DetectorEnumeratorTest, CloneHasNoReadersUntilSetup) {
  std::vector<float> s(100, 0.0f);
  s[10] = 1.0f;
  SetUpOver(s, 0, 1);
  ComPtr<ICalcEnum> clone;
  // The clone takes over the parameters but not the source, so it has no events until its own
  // set-up.
  ASSERT_EQ(enumerator->Clone(nullptr, clone.Out()), S_OK);
  QMK::String a, b;
  ASSERT_EQ(enumerator->GetParameters(QMK::StringOutParam(a)), S_OK);
  ASSERT_EQ(clone->GetParameters(QMK::StringOutParam(b)), S_OK);
  EXPECT_TRUE(a == b);
  auto cloneEvents = clone.As<IEnumEventEx>();
  EXPECT_TRUE(neuvane_test::AllEvents(cloneEvents.Get()).empty());
  ASSERT_EQ(neuvane_test::SetupOver(clone.Get(), source.Get(), 0), S_OK);
  EXPECT_EQ(neuvane_test::AllEvents(cloneEvents.Get()).size(), 1u);

  EventTimingRecord timing{};
  ComPtr<ICalcEnum> fresh = neuvane_test::MakeDetector(cls);
  ASSERT_EQ(fresh->GetTimingInfo(&timing, 7, 8), S_OK);
  // Without a set-up the answer is 1 and 0.0, whatever ticks are passed; the detector that was set
  // up returns the 7 it was given.
  EXPECT_EQ(timing.first, 1);
  EXPECT_EQ(timing.value, 0.0);
  ASSERT_EQ(enumerator->GetTimingInfo(&timing, 7, 8), S_OK);
  EXPECT_EQ(timing.first, 7);
  EXPECT_EQ(timing.value, 2.5);
}

}  // namespace
