/*
 * Checks the spike detector by running the same signals through it in different ways and comparing
 * events, sample windows and stopping points. A table of small signals goes through a reader over
 * a scripted host and through the in-memory routine, with several read sizes, so that chunk
 * borders cannot change a result. Further tests follow a single step with no reader, with a
 * finished state, with a spike store, and with data that arrives late. The last test runs random
 * signals beside a plain one-sample-at-a-time detector and also resumes from a copied state. In
 * each run the detector state carries the window, trigger and resume tick from one step to the
 * next, so steps must follow the samples in order.
 */
#include "analysis/detection/spike_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "host/recording/float_sample_source.h"
#include "tests/analysis/scripted_sample_source.h"

namespace {

using Neuvane::DetEx_DetectorState;
using Neuvane::DetEx_EventDetectorParams;
using Neuvane::DetectInSamples;
using Neuvane::DetectStep;
using Neuvane::SpikeEvent;
using neuvane_test::ScriptedSampleSource;

// Signals and expected results share this one constant because they are compared bit for bit, and
// two NaNs with different bits would not match.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A spike store that takes no spike: it keeps the windows and arguments it was shown.
struct RecordingSorter : Neuvane::SpikeSorter {
  // A negative assignUnit refuses the spike, which then goes on to ClassifySpike. On acceptance
  // only the unit is set, so the event keeps the colour it came with.
  bool ApplyManualAssignment(int32_t channel, int32_t record, SpikeEvent& event,
                             int32_t halfWindow) override {
    assignments.push_back({channel, record, event.tick, halfWindow});
    if (assignUnit < 0) return false;
    event.unit = assignUnit;
    return true;
  }
  // The window is copied because the span is only a view, and the detector trims its window once
  // the event is complete. The colour is written only when a unit is given, so a refused spike
  // shows whether the default colour survives.
  int32_t ClassifySpike(std::span<const float> window, double height, double width,
                        int32_t channel, int32_t signalMode, uint32_t& colour) override {
    windows.emplace_back(window.begin(), window.end());
    measured.push_back({height, width});
    classified.push_back({channel, signalMode});
    if (classifyUnit >= 0) colour = 0x123456;
    return classifyUnit;
  }
  // With both units at -1 nothing is accepted, so each event passes through both calls and
  // windows[i] belongs to the i-th event.
  int32_t assignUnit = -1;
  int32_t classifyUnit = -1;
  // Each entry holds channel, record, trigger tick and half window, in that order.
  std::vector<std::vector<int32_t>> assignments;
  std::vector<std::vector<float>> windows;
  // Height first, then width, the order of the ClassifySpike parameters.
  std::vector<std::pair<double, double>> measured;
  std::vector<std::pair<int32_t, int32_t>> classified;
};

// An event reduced to what the tables compare. The tick is that of the trigger, while the value is
// the last sample of the window: a trigger at tick 7 with a window ending at tick 11 gives {7,
// sample 11}.
struct Got {
  int32_t tick;
  float value;
  friend bool operator==(const Got& a, const Got& b) {
    // Comparing bytes lets a NaN equal itself, which == on floats would deny. It also tells 0 from
    // -0.
    return a.tick == b.tick && std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
  }
};
// GoogleTest finds this by argument-dependent lookup and prints readable values when a comparison
// fails.
void PrintTo(const Got& g, std::ostream* os) { *os << "{" << g.tick << ", " << g.value << "}"; }

// One signal with its settings and the results expected from each way of running it. The fields
// with defaults are named only by the cases that need them.
struct Case {
  const char* name;
  std::vector<float> samples;
  double height;
  double preTime;    // seconds
  double totalTime;  // seconds
  int32_t expectPre;
  int32_t expectTotal;
  std::vector<Got> events;
  std::vector<float> firstWindow = {};       // what the store saw first (empty: not checked)
  std::vector<float> windowAfterFirst = {};  // the state's window after the first event
  // The first tick that may not be read: with 11 the last usable sample is number 10.
  int32_t stopTick = INT32_MAX;
  // Bounds where a spike may start, not where its window may end: an untriggered state stops once
  // its resume tick gets here, but a started window is still filled.
  int32_t runEnd = INT32_MAX;
  double secondsPerTick = 0.001;
};

constexpr double kMs = 0.001;

// A window is complete when it holds expectTotal samples, counted from the oldest one kept. With
// pretrigger 3 and total 8, a trigger at tick 7 has samples 4 to 6 before it and is complete at
// tick 11. A trigger at tick 1 has only sample 0 before it, so the window runs on to tick 7 to
// reach 8. Afterwards the last expectPre samples stay as the start of the next window.
const Case kCases[] = {
    {.name = "crossing at the threshold",
     .samples = {0.0f, 0.5f, 1.0f}, .height = 0.5, .preTime = 0, .totalTime = kMs,
     .expectPre = 0, .expectTotal = 1, .events = {{1, 0.5f}}},
    {.name = "starts above: waits for a sample below",
     .samples = {1, 1, 0, 1}, .height = 0.5, .preTime = 0, .totalTime = kMs,
     .expectPre = 0, .expectTotal = 1, .events = {{3, 1}}},
    {.name = "pretrigger 3, total 8: 3 before, the trigger, 4 after",
     .samples = {0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 5, 4, 3, 2, 1, 0.5f, 0.4f}, .height = 1,
     .preTime = 3 * kMs, .totalTime = 8 * kMs, .expectPre = 3, .expectTotal = 8,
     .events = {{7, 1}}, .firstWindow = {0.1f, 0.2f, 0.3f, 5, 4, 3, 2, 1},
     .windowAfterFirst = {3, 2, 1}},
    {.name = "near the record start the window is completed with later samples",
     .samples = {0, 5, 4, 3, 2, 1, 0.5f, 0.25f, 0, 0}, .height = 2, .preTime = 3 * kMs,
     .totalTime = 8 * kMs, .expectPre = 3, .expectTotal = 8, .events = {{1, 0.25f}},
     .firstWindow = {0, 5, 4, 3, 2, 1, 0.5f, 0.25f}, .windowAfterFirst = {1, 0.5f, 0.25f}},
    {.name = "dead time: a second crossing inside the window gives no event",
     .samples = {0, 2, 0, 2, 0, 0, 2, 0, 0, 0}, .height = 1, .preTime = 0,
     .totalTime = 4 * kMs, .expectPre = 0, .expectTotal = 4, .events = {{1, 0}, {6, 0}}},
    {.name = "the next spike can trigger on the first sample after a window ending below",
     .samples = {0, 2, 2, 0, 2, 2, 2, 0}, .height = 1, .preTime = 0, .totalTime = 3 * kMs,
     .expectPre = 0, .expectTotal = 3, .events = {{1, 0}, {4, 2}}},
    {.name = "a window ending above makes the next spike wait for a sample below",
     .samples = {0, 2, 2, 2, 2, 0, 2, 0, 0}, .height = 1, .preTime = 0, .totalTime = 3 * kMs,
     .expectPre = 0, .expectTotal = 3, .events = {{1, 2}, {6, 0}}},
    {.name = "a window that needs the sample at the stop tick gives no event",
     .samples = {0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 5, 4, 3, 2, 1, 0.5f, 0.4f}, .height = 1,
     .preTime = 3 * kMs, .totalTime = 8 * kMs, .expectPre = 3, .expectTotal = 8, .events = {},
     .stopTick = 11},
    {.name = "the stop tick right after the window still gives the event",
     .samples = {0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 5, 4, 3, 2, 1, 0.5f, 0.4f}, .height = 1,
     .preTime = 3 * kMs, .totalTime = 8 * kMs, .expectPre = 3, .expectTotal = 8,
     .events = {{7, 1}}, .stopTick = 12},
    {.name = "total not above pretrigger: the event comes at the trigger sample",
     .samples = {0, 0, 0, 0, 5, 0}, .height = 1, .preTime = 3 * kMs, .totalTime = 2 * kMs,
     .expectPre = 3, .expectTotal = 2, .events = {{4, 5}}, .firstWindow = {0, 0, 0, 5},
     .windowAfterFirst = {0, 0, 5}},
    {.name = "a NaN counts as below, so the sample after it can trigger",
     .samples = {1, kNaN, 1, kNaN, kNaN}, .height = 0.5, .preTime = 0, .totalTime = kMs,
     .expectPre = 0, .expectTotal = 1, .events = {{2, 1}}},
    {.name = "a NaN sample never triggers and is kept in the window",
     .samples = {0, kNaN, 0, 3, kNaN, 0}, .height = 0.5, .preTime = kMs, .totalTime = 3 * kMs,
     .expectPre = 1, .expectTotal = 3, .events = {{3, kNaN}}, .firstWindow = {0, 3, kNaN}},
    {.name = "times round to ticks: 1.5 ticks give 2, 4.4 ticks give 4",
     .samples = {0, 0, 0.1f, 0.2f, 5, 4, 3, 0}, .height = 1, .preTime = 0.0015,
     .totalTime = 0.0044, .expectPre = 2, .expectTotal = 4, .events = {{4, 4}},
     .firstWindow = {0.1f, 0.2f, 5, 4}},
    {.name = "an untriggered state stops when its resume tick reaches the run end",
     .samples = {0, 2, 0, 2, 0, 0, 2, 0, 0, 0}, .height = 1, .preTime = 0,
     .totalTime = 4 * kMs, .expectPre = 0, .expectTotal = 4, .events = {{1, 0}}, .runEnd = 5},
    {.name = "a spike triggered before the run end is completed past it",
     .samples = {0, 2, 0, 2, 0, 0, 2, 0, 0, 0}, .height = 1, .preTime = 0,
     .totalTime = 4 * kMs, .expectPre = 0, .expectTotal = 4, .events = {{1, 0}}, .runEnd = 2},
    {.name = "negative and NaN times count as no ticks",
     .samples = {0, 2, 0}, .height = 1, .preTime = -1.0,
     .totalTime = std::numeric_limits<double>::quiet_NaN(), .expectPre = 0, .expectTotal = 0,
     .events = {{1, 2}}, .firstWindow = {2}},
    {.name = "a time beyond the bound is clamped to the longest window",
     .samples = {0, 2, 0, 0}, .height = 1, .preTime = 1e300, .totalTime = 1e300,
     .expectPre = Neuvane::kMaxWindowTicks, .expectTotal = Neuvane::kMaxWindowTicks,
     .events = {}},
    {.name = "without a usable interval the times count as no ticks",
     .samples = {0, 2, 0}, .height = 1, .preTime = 3 * kMs, .totalTime = 8 * kMs,
     .expectPre = 0, .expectTotal = 0, .events = {{1, 2}},
     .secondsPerTick = std::numeric_limits<double>::quiet_NaN()},
    {.name = "a zero interval counts as unusable too",
     .samples = {0, 2, 0}, .height = 1, .preTime = 3 * kMs, .totalTime = 8 * kMs,
     .expectPre = 0, .expectTotal = 0, .events = {{1, 2}}, .secondsPerTick = 0.0},
};

// The times must be set before ComputeTickCounts, which turns them into pretriggerTicks and
// totalTicks. The sorter may be null when only those counts are wanted.
DetEx_EventDetectorParams MakeParams(const Case& c, RecordingSorter* sorter) {
  DetEx_EventDetectorParams p;
  p.height = c.height;
  p.pretriggerTime = c.preTime;
  p.totalTriggerTime = c.totalTime;
  p.secondsPerTick = c.secondsPerTick;
  p.sourceChannelIndex = 4;
  p.ComputeTickCounts();
  p.spikeStore = sorter;
  return p;
}

struct DetectionRun {
  std::vector<Got> events;
  std::vector<float> windowAfterFirst;
};

// Through the reader over a host that delivers at most maxRead samples per call.
DetectionRun RunThroughReader(const Case& c, int maxRead, RecordingSorter& sorter) {
  auto host = ScriptedSampleSource::Make(c.samples);
  // Small reads split windows over many host calls, which must not show in the events.
  host->maxRead = maxRead;
  DetEx_EventDetectorParams p = MakeParams(c, &sorter);
  IUnknown* source = host.Get();
  p.SetupSources(1, &source);
  // Set again so that the run does not depend on what SetupSources leaves in this field.
  p.spikeStore = &sorter;
  // The stop tick and the position are both set before the first step, so no sample at or past the
  // stop can enter a window.
  p.FirstSource()->SetStopTick(c.stopTick);
  p.FirstSource()->Seek(0);
  DetEx_DetectorState state(0);
  state.runEnd = c.runEnd;
  DetectionRun run;
  SpikeEvent event;
  // The first false ends the run: the samples are fixed, so it means that the data, the stop tick
  // or the run end was reached.
  while (DetectStep(state, p, event)) {
    run.events.push_back({event.tick, static_cast<float>(event.value)});
    // The copy is taken right after the first event, because the next step adds new samples to
    // this window.
    if (run.events.size() == 1)
      run.windowAfterFirst.assign(state.window.begin(), state.window.end());
  }
  return run;
}

// Straight over the samples in memory, chunk samples at a time.
DetectionRun RunInMemory(const Case& c, size_t chunk, RecordingSorter& sorter) {
  const DetEx_EventDetectorParams p = MakeParams(c, &sorter);
  DetEx_DetectorState state(0);
  state.runEnd = c.runEnd;
  // The in-memory routine has no reader to hold a stop tick, so the samples are cut here instead.
  // The default INT32_MAX leaves the size to decide.
  const size_t n = std::min(c.samples.size(), static_cast<size_t>(c.stopTick));
  DetectionRun run;
  size_t pos = 0;
  while (pos < n) {
    const size_t take = std::min(chunk, n - pos);
    size_t used = 0;
    SpikeEvent event;
    // The tick of the chunk's first sample is passed along because the span alone does not say
    // where it lies in the record.
    const bool found = DetectInSamples(state, p, std::span(c.samples).subspan(pos, take),
                                       static_cast<int32_t>(pos), used, event);
    // Advance by what was consumed, not by what was offered. An event ends the call in the middle
    // of a chunk: if it completes at tick 11, the next call must begin at 12, or the samples
    // behind it would be lost.
    pos += used;
    if (found) {
      run.events.push_back({event.tick, static_cast<float>(event.value)});
      if (run.events.size() == 1)
        run.windowAfterFirst.assign(state.window.begin(), state.window.end());
    } else if (used < take) {
      // Calling again with the same run end would consume nothing more, and the loop would not
      // finish.
      break;  // run end
    }
  }
  return run;
}

// The four-iterator form of std::equal also fails on different lengths, and the byte comparison
// accepts NaNs at the same place.
bool SameSamples(const std::vector<float>& a, const std::vector<float>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float x, float y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
  });
}

// Each case must give the same events in each of the five ways, so a failure in only some of them
// points at block or chunk borders rather than at the detection rule.
TEST(DetectStep, TableOfCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeParams(c, nullptr).pretriggerTicks, c.expectPre);
    EXPECT_EQ(MakeParams(c, nullptr).totalTicks, c.expectTotal);
    struct Way {
      const char* name;
      std::function<DetectionRun(RecordingSorter&)> run;
    };
    // Reads of 1 put a border between all samples, and reads of 3 put borders at varying places in
    // the windows. The chunk of 1 << 20 is larger than any signal in the table.
    const Way ways[] = {
        {"reader, whole blocks", [&](RecordingSorter& s) { return RunThroughReader(c, 1024, s); }},
        {"reader, reads of 1", [&](RecordingSorter& s) { return RunThroughReader(c, 1, s); }},
        {"reader, reads of 3", [&](RecordingSorter& s) { return RunThroughReader(c, 3, s); }},
        {"in memory, at once", [&](RecordingSorter& s) { return RunInMemory(c, 1 << 20, s); }},
        {"in memory, one by one", [&](RecordingSorter& s) { return RunInMemory(c, 1, s); }},
    };
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      // A new sorter for each way, so windows[0] is the first window of this run and not of an
      // earlier one.
      RecordingSorter sorter;
      const DetectionRun run = way.run(sorter);
      EXPECT_EQ(run.events, c.events);
      if (!c.firstWindow.empty()) {
        // Must be an ASSERT, since the next line reads the first element.
        ASSERT_FALSE(sorter.windows.empty());
        EXPECT_TRUE(SameSamples(sorter.windows[0], c.firstWindow));
      }
      if (!c.windowAfterFirst.empty()) {
        EXPECT_EQ(run.windowAfterFirst, c.windowAfterFirst);
      }
    }
  }
}

TEST(DetectStep, WithoutAReaderThereIsNoEvent) {
  DetEx_EventDetectorParams p;
  DetEx_DetectorState state(0);
  // The run end is set out of the way, so the missing reader is what stops the step.
  state.runEnd = INT32_MAX;
  SpikeEvent event;
  // A marker value: a step that finds nothing must leave the caller's event as it was.
  event.tick = 77;
  EXPECT_FALSE(DetectStep(state, p, event));
  EXPECT_EQ(event.tick, 77);
}

TEST(DetectStep, FinishedStateAnswersAtOnceWithTheLastResumeTick) {
  DetEx_EventDetectorParams p;
  DetEx_DetectorState state(10);
  // Finishing moves the resume tick from the starting value to INT32_MAX, so no run end lies
  // beyond it. The step returns false even though the parameters have no reader.
  state.MarkFinished();
  SpikeEvent event;
  EXPECT_FALSE(DetectStep(state, p, event));
  EXPECT_EQ(state.ResumeTick(), INT32_MAX);
}

TEST(DetectStep, EventWithoutAStoreIsZeroedThenFilled) {
  auto host = ScriptedSampleSource::Make({0, 3, 2, 0});
  DetEx_EventDetectorParams p;
  p.height = 1;
  // Two samples from the trigger on: 3 at tick 1 starts the window and 2 at tick 2 completes it,
  // hence tick 1 and value 2.0. A window of one sample would give 3.0.
  p.totalTriggerTime = 2 * kMs;
  p.secondsPerTick = kMs;
  p.sourceChannelIndex = 9;
  IUnknown* source = host.Get();
  p.SetupSources(1, &source);
  ASSERT_EQ(p.spikeStore, nullptr);
  DetEx_DetectorState state(0);
  state.runEnd = INT32_MAX;
  SpikeEvent event;
  // Filled with a byte pattern so that a field the step forgets to write shows up in the byte
  // comparison below. The cast to void* keeps compilers from warning about memset on a class type.
  std::memset(static_cast<void*>(&event), 0xAB, sizeof event);
  ASSERT_TRUE(DetectStep(state, p, event));
  SpikeEvent expected;
  expected.tick = 1;
  expected.value = 2.0;
  expected.sourceChannelIndex = 9;
  EXPECT_EQ(event.ToBytes(), expected.ToBytes());
  EXPECT_EQ(event.unit, -1);
  EXPECT_EQ(event.colour, 0x808080u);
  EXPECT_EQ(event.height, 0.0);
  EXPECT_EQ(event.reserved, 0u);
}

// The first three values after the name steer the detector and the sorter. The rest is what the
// event must hold afterwards and whether ClassifySpike was reached.
struct StoreCase {
  const char* name;
  int32_t discriminationMode;
  int32_t assignUnit;
  int32_t classifyUnit;
  double height;
  double width;
  int32_t unit;
  uint32_t colour;
  bool classified;
};

TEST(DetectStep, SpikeStoreMeasuresThenAssignsOrClassifies) {
  // Window (pretrigger 2, total 6): 0 1 | 4 2 1 0 at 1 ms per tick.
  // Monophasic: half height 2 crossed at 1 + (2-1)/(4-1) and at 3 + 0 -> width 1.6667 ms.
  // Biphasic: peak 4 at index 2, trough 0 at index 5 -> height 4, width 3 ms.
  const StoreCase kStoreCases[] = {
      {"monophasic, classified", 0, -1, 5, 4.0, (3.0 - (1.0 + 1.0 / 3.0)) * kMs, 5, 0x123456,
       true},
      {"biphasic, classified", 1, -1, 5, 4.0, 3 * kMs, 5, 0x123456, true},
      {"no unit accepts it", 0, -1, -1, 4.0, (3.0 - (1.0 + 1.0 / 3.0)) * kMs, -1, 0x808080,
       true},
      {"a manual assignment decides first", 7, 2, 5, 4.0, 3 * kMs, 2, 0x808080, false},
  };
  // In the last case both units would accept the spike, 2 by manual assignment and 5 by
  // classification. The event must get 2, keep the default colour and still carry the measured
  // height and width.
  for (const StoreCase& c : kStoreCases) {
    SCOPED_TRACE(c.name);
    auto host = ScriptedSampleSource::Make({0, 0, 1, 4, 2, 1, 0, 0});
    RecordingSorter sorter;
    sorter.assignUnit = c.assignUnit;
    sorter.classifyUnit = c.classifyUnit;
    DetEx_EventDetectorParams p;
    p.height = 3;
    p.pretriggerTime = 2 * kMs;
    p.totalTriggerTime = 6 * kMs;
    p.secondsPerTick = kMs;
    // Channel, record and signal mode get values that the sorter records, so the checks below can
    // see that each reaches the right argument.
    p.sourceChannelIndex = 6;
    p.record = 3;
    p.signalMode = 1;
    p.discriminationMode = c.discriminationMode;
    IUnknown* source = host.Get();
    p.SetupSources(1, &source);
    p.spikeStore = &sorter;
    DetEx_DetectorState state(0);
    state.runEnd = INT32_MAX;
    SpikeEvent event;
    ASSERT_TRUE(DetectStep(state, p, event));
    // The threshold 3 is first reached by the 4 at index 3. Two samples before it and three after
    // it make the window of indices 1 to 6.
    EXPECT_EQ(event.tick, 3);
    EXPECT_DOUBLE_EQ(event.height, c.height);
    EXPECT_DOUBLE_EQ(event.width, c.width);
    EXPECT_EQ(event.unit, c.unit);
    EXPECT_EQ(event.colour, c.colour);
    EXPECT_EQ(event.sourceChannelIndex, 6);
    // One call even where the assignment is refused: it comes before classification in all cases.
    ASSERT_EQ(sorter.assignments.size(), 1u);
    EXPECT_EQ(sorter.assignments[0], (std::vector<int32_t>{6, 3, 3, 3}));  // half of 6 samples
    EXPECT_EQ(sorter.classified.size(), c.classified ? 1u : 0u);
    if (c.classified) {
      EXPECT_EQ(sorter.classified[0], (std::pair<int32_t, int32_t>{6, 1}));
      EXPECT_EQ(sorter.measured[0].first, event.height);
      EXPECT_EQ(sorter.measured[0].second, event.width);
      EXPECT_EQ(sorter.windows[0], (std::vector<float>{0, 1, 4, 2, 1, 0}));
    }
  }
}

TEST(DetectStep, PartialWindowWaitsForDataThatArrivesLater) {
  auto host = ScriptedSampleSource::Make({0, 0, 5, 4});
  // Tells the reader that the end of the present samples is not the end of the record.
  host->growing = true;
  DetEx_EventDetectorParams p;
  p.height = 1;
  p.pretriggerTime = kMs;
  p.totalTriggerTime = 4 * kMs;
  p.secondsPerTick = kMs;
  IUnknown* source = host.Get();
  p.SetupSources(1, &source);
  DetEx_DetectorState state(0);
  state.runEnd = INT32_MAX;
  SpikeEvent event;
  // The trigger is at tick 2 and the window holds 0, 5, 4, one sample short of four. The step
  // gives no event but keeps the partial window in the state.
  EXPECT_FALSE(DetectStep(state, p, event));
  EXPECT_TRUE(state.triggered);
  // While triggered, the resume tick stays at the trigger and does not follow the samples read.
  EXPECT_EQ(state.ResumeTick(), 2);
  EXPECT_FALSE(p.FirstSource()->IsExhausted());
  // The new signal repeats the samples already read, since the reader goes on from its position.
  // The next one, 3 at tick 4, completes the window.
  host->samples = {0, 0, 5, 4, 3, 0};
  ASSERT_TRUE(DetectStep(state, p, event));
  EXPECT_EQ(event.tick, 2);
  EXPECT_EQ(event.value, 3.0);
  // Only now may the end of the samples count as final, so the same false answer comes with an
  // exhausted reader.
  host->growing = false;
  EXPECT_FALSE(DetectStep(state, p, event));
  EXPECT_TRUE(p.FirstSource()->IsExhausted());
}

// The detector as the steps read, one sample at a time over a deque: the reference the
// reader's block scanning must agree with, event for event and in where it stops.
struct BruteEvent {
  int32_t tick;
  float value;
  std::vector<float> window;
};
struct BruteDetector {
  BruteDetector(const std::vector<float>& samples, size_t count, double h, size_t p, size_t w)
      : s(samples), n(count), height(h), pre(p), total(w) {}
  // A reference, not a copy: the caller's vector must outlive the detector.
  const std::vector<float>& s;
  size_t n;  // samples before the stop tick
  double height;
  size_t pre;
  size_t total;
  std::deque<float> window;
  // 0 before the first sample, 1 after a sample at or above the height, 2 after one below it. Only
  // 2 allows a trigger, so a signal that starts high must fall first.
  int level = 0;
  bool triggered = false;
  int32_t trigger = 0;
  // Moves to the next tick once the untriggered window is full, stands at the trigger while a
  // spike is being collected, and is one past the trigger after an event.
  int32_t resume = 0;
  size_t pos = 0;

  // One detection step up to runEnd; the event, if one was completed.
  std::optional<BruteEvent> Step(int32_t runEnd) {
    for (;;) {
      // Tested before each sample. With run end 2 and a trigger at tick 1, resume stays at 1, so
      // the window is still filled beyond tick 2.
      if (pos >= n || resume >= runEnd) return std::nullopt;
      const float x = s[pos];
      const auto t = static_cast<int32_t>(pos++);
      window.push_back(x);
      // A comparison with NaN is false, so a NaN counts as below and prepares the next trigger.
      const bool above = x >= height;
      // Here level still describes the previous sample, so it must not be updated before this
      // test.
      if (above && !triggered && level == 2) {
        triggered = true;
        trigger = t;
        resume = t;
      }
      // Comes after the trigger test, so a triggering sample drops nothing from the window. One
      // pop is enough because one sample is added per round.
      if (!triggered && window.size() > pre) {
        window.pop_front();
        resume = t + 1;
      }
      level = above ? 1 : 2;
      // Also true at the trigger itself when total is not above the samples already held: with 3
      // before the trigger and total 2, the window has 4 and the event comes at once.
      if (triggered && window.size() >= total) {
        BruteEvent e{trigger, x, {window.begin(), window.end()}};
        // The window's samples are used up, but resume goes back to just behind the trigger. It
        // catches up with the next untriggered sample that overfills the window.
        resume = trigger + 1;
        while (window.size() > pre) window.pop_front();
        // The level is left alone, so after a window that ends above the height the next spike
        // waits for a sample below it.
        triggered = false;
        return e;
      }
    }
  }
  // The trigger tick is compared only while triggered, since it is left over from the last spike
  // otherwise. The reader's position must equal pos, which shows that both consumed the same
  // number of samples.
  bool SameState(const DetEx_DetectorState& st, int32_t readerTick) const {
    return st.resumeTick == resume && st.triggered == triggered &&
           (!triggered || st.triggerTick == trigger) && st.level == level &&
           SameSamples({st.window.begin(), st.window.end()}, {window.begin(), window.end()}) &&
           readerTick == static_cast<int32_t>(pos);
  }
};

// Drives both detectors with random signals, settings and read lengths, then repeats the rest of
// the run from a copied state. A failure names its seed.
TEST(DetectStep, AgreesWithABruteForceDetectorOnRandomSignals) {
  int64_t eventsSeen = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // This and pick draw from the same generator, so adding, removing or reordering a draw changes
    // the data of a seed. The standard distributions may also give other numbers in another
    // library.
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<>(a, b)(rng); };
    // The size may be 0, which covers an empty record.
    std::vector<float> samples(static_cast<size_t>(pick(0, 6000)));
    const double nanRate = pick(0, 3) == 0 ? 0.02 : 0.0;
    for (float& x : samples) {
      // Noise between -1 and 1, with 1 to 4 added to about one sample in fifty. Heights from -0.5
      // to 2.5 therefore lie partly inside the noise and partly above it.
      x = static_cast<float>(uniform(-1, 1) + (uniform(0, 1) < 0.02 ? uniform(1, 4) : 0.0));
      if (uniform(0, 1) < nanRate) x = kNaN;
    }
    const double height = uniform(-0.5, 2.5);
    const int pre = pick(0, 12);
    // Drawn independently of pre, so totals at or below the pretrigger occur too.
    const int total = pick(0, 30);
    const bool negated = pick(0, 1) == 1;
    const bool hostRecording = pick(0, 1) == 1;
    // Pauses (reads that deliver nothing for now) stop a step early where the reference
    // cannot know it; with them only the events are compared.
    const bool pauses = !hostRecording && pick(0, 1) == 1;
    const int32_t stop = pick(0, 3) == 0 ? pick(0, static_cast<int>(samples.size())) : INT32_MAX;

    // What the detector should see. Only the host recording applies the negation, so only then is
    // the reference signal turned over.
    std::vector<float> seen = samples;
    if (hostRecording && negated)
      for (float& x : seen) x = -x;
    const size_t n = std::min(samples.size(), static_cast<size_t>(stop));
    BruteDetector brute(seen, n, height, static_cast<size_t>(pre), static_cast<size_t>(total));

    // Through the reader, with short reads and run ends raised piecewise, as the state cache
    // drives it; a copy of the state taken on the way must resume to the same events.
    auto makeSource = [&]() -> ComPtr<IUnknown> {
      if (hostRecording) {
        auto rec = Kymora::FloatSampleSource::Make(
            std::make_shared<const std::vector<float>>(samples), 0.001, negated);
        return ComPtr<IUnknown>(static_cast<IUnknown*>(rec.Get()));
      }
      auto scripted = ScriptedSampleSource::Make(samples);
      // Each entry is the length of one read, and 0 is a pause. The lengths are drawn anew on each
      // call, so the resumed run below meets other block borders than the first one.
      for (int i = 0; i < 200; ++i)
        scripted->script.push_back(pauses && pick(0, 4) == 0 ? 0 : pick(1, 40));
      return ComPtr<IUnknown>(static_cast<IUnknown*>(scripted.Get()));
    };
    RecordingSorter sorter;
    DetEx_EventDetectorParams p;
    p.height = height;
    // One second per tick makes the times below equal to tick counts.
    p.secondsPerTick = 1.0;
    p.pretriggerTime = pre;
    p.totalTriggerTime = total;
    ComPtr<IUnknown> source = makeSource();
    IUnknown* raw = source.Get();
    p.SetupSources(1, &raw);
    p.spikeStore = &sorter;
    p.FirstSource()->SetStopTick(stop);
    p.FirstSource()->Seek(0);

    DetEx_DetectorState state(0);
    // A low first run end makes the detector stop and continue several times within a signal.
    state.runEnd = pick(0, 200);
    std::vector<Got> got;
    std::vector<BruteEvent> expected;
    std::optional<DetEx_DetectorState> checkpoint;
    int32_t checkpointTick = 0;
    size_t eventsBeforeCheckpoint = 0;
    SpikeEvent event;
    // The bound ends the test if a step stops making progress. It is not meant to be reached.
    for (int guard = 0; guard < 100000; ++guard) {
      const bool found = DetectStep(state, p, event);
      if (found) got.push_back({event.tick, static_cast<float>(event.value)});
      // Without pauses both detectors take each step with the same run end, so a difference shows
      // at the call where it arises and not only in the final list.
      if (!pauses) {
        const std::optional<BruteEvent> e = brute.Step(state.runEnd);
        ASSERT_EQ(found, e.has_value()) << "call " << guard;
        if (e) expected.push_back(*e);
        ASSERT_TRUE(brute.SameState(state, p.FirstSource()->GetPosition())) << "call " << guard;
      }
      // No event can mean three things: the data is exhausted, the run end was reached and must be
      // raised, or the host paused and the step is simply tried again.
      if (!found) {
        if (p.FirstSource()->IsExhausted()) break;
        if (state.resumeTick >= state.runEnd)
          state.runEnd = pick(0, 2) == 0 ? INT32_MAX : state.runEnd + pick(1, 300);
      }
      // Taken after a random step, so the copy may hold a half-filled window or a spike still
      // being collected.
      if (!checkpoint && pick(0, 20) == 0) {
        checkpoint = state;
        // The reader's position is kept next to the state, because the window already holds
        // samples up to here. Reading from the resume tick would add some of them twice.
        checkpointTick = p.FirstSource()->GetPosition();
        eventsBeforeCheckpoint = got.size();
      }
    }
    // Run ends and pauses only delay events, so the reference can run to the end in one go.
    if (pauses) {
      while (const auto e = brute.Step(INT32_MAX)) expected.push_back(*e);
    }
    // An ASSERT, as the loop below indexes both lists by the same number.
    ASSERT_EQ(got.size(), expected.size());
    eventsSeen += static_cast<int64_t>(got.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], (Got{expected[i].tick, expected[i].value}));
      EXPECT_TRUE(SameSamples(sorter.windows[i], expected[i].window));
    }

    if (checkpoint) {
      // The copied parameters keep the settings but not the reader, so sources, stop tick and
      // position have to be set up again.
      DetEx_EventDetectorParams q(p);
      EXPECT_EQ(q.FirstSource(), nullptr);
      ComPtr<IUnknown> again = makeSource();
      IUnknown* rawAgain = again.Get();
      q.SetupSources(1, &rawAgain);
      q.FirstSource()->SetStopTick(stop);
      q.FirstSource()->Seek(checkpointTick);
      checkpoint->runEnd = INT32_MAX;
      std::vector<Got> resumed;
      // Runs until the reader is exhausted and not until the first false, which may only be a
      // pause.
      for (int guard = 0; guard < 100000 && !q.FirstSource()->IsExhausted(); ++guard)
        if (DetectStep(*checkpoint, q, event))
          resumed.push_back({event.tick, static_cast<float>(event.value)});
      // Only events found after the copy was taken can appear in the resumed run.
      const auto after = got.begin() + static_cast<ptrdiff_t>(eventsBeforeCheckpoint);
      EXPECT_EQ(resumed, std::vector<Got>(after, got.end()));
    }
  }
  // The signals are meant to carry spikes; a generator that makes none tests nothing.
  EXPECT_GT(eventsSeen, 10000);
}

}  // namespace
