/*
 * Checks how KymoBuffer fills a caller's vector with the samples of one channel from a given tick
 * on. Recording() gives each sample the value 100 plus its tick, so an expected number tells which
 * tick it came from. The table covers windows that reach over either end of the record and reads
 * that come back short. A second test looks at the request that arrives at the host instead of at
 * the samples.
 */
#include "analysis/kymo_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <vector>

#include "tests/analysis/fake_analysis_host.h"

namespace {

using neuvane_test::FakeRecordingData;

// Tick t of channel 1 holds 100 + t; the record has 20 ticks.
ComPtr<FakeRecordingData> Recording() {
  ComPtr<FakeRecordingData> recording = FakeRecordingData::Make();
  std::vector<float> samples(20);
  for (int t = 0; t < 20; ++t) samples[t] = 100.0f + t;
  recording->records.push_back({0.001, 0.0, {{1, samples}}});
  return recording;
}

TEST(KymoBuffer, ReadsAlignedWindows) {
  constexpr float kOld = 7.0f;  // what the buffer held before
  struct Case {
    const char* name;
    int32_t channel;
    int32_t tick;
    size_t length;
    // Each entry caps one read of the fake. With {3, 2, 1, 5} a window of 8 fills as 3 + 2 + 1 +
    // 2; with {2, 0, 3} the 0 ends the data after two samples and the rest is zeroed.
    std::deque<int> readCaps;
    std::vector<float> expected;
  };
  const Case kCases[] = {
      {"inside the record", 1, 5, 4, {}, {105, 106, 107, 108}},
      {"three ticks before the record's start", 1, -3, 10, {},
       {0, 0, 0, 100, 101, 102, 103, 104, 105, 106}},
      {"wholly before the start: left as it was", 1, -10, 10, {}, std::vector<float>(10, kOld)},
      {"the lowest tick there is", 1, INT_MIN, 3, {}, {kOld, kOld, kOld}},
      {"the record ends after 4 samples", 1, 16, 10, {}, {116, 117, 118, 119, 0, 0, 0, 0, 0, 0}},
      {"short reads are read on until the window is full", 1, 0, 8, {3, 2, 1, 5},
       {100, 101, 102, 103, 104, 105, 106, 107}},
      {"a reader with nothing more for now ends the data", 1, 0, 5, {2, 0, 3},
       {100, 101, 0, 0, 0}},
      {"a channel without a reader empties the buffer", 9, 0, 5, {}, {}},
      {"an empty buffer reads nothing", 1, 0, 0, {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new recording for each case, so neither unused caps nor references carry over to the next.
    ComPtr<FakeRecordingData> recording = Recording();
    recording->readScript = c.readCaps;
    std::vector<float> buffer(c.length, kOld);
    {
      // The block destroys the reader before the count below is taken, so a reference it failed to
      // give back would show as more than 1.
      Neuvane::KymoBuffer reader(static_cast<IRecordingData*>(recording.Get()), c.channel);
      reader.Read({c.tick, 0}, buffer);
    }
    EXPECT_EQ(buffer, c.expected);
    // Only the reader of the read is alive, and it is gone with it.
    EXPECT_EQ(recording->RefCount(), 1u);
  }
}

// A window from tick -2 is requested from tick 0, as the record has nothing earlier; the two
// missing ticks are made up in the buffer. The end stays open at INT_MAX and is not derived from
// the window's length.
TEST(KymoBuffer, AsksTheHostForTheClampedStart) {
  ComPtr<FakeRecordingData> recording = Recording();
  std::vector<float> buffer(6);
  Neuvane::KymoBuffer reader(static_cast<IRecordingData*>(recording.Get()), 1);
  reader.Read({-2, 0}, buffer);
  ASSERT_EQ(recording->sampleReaderCalls.size(), 1u);
  const auto& call = recording->sampleReaderCalls[0];
  EXPECT_EQ(call.kind, Neuvane::kRecordedChannelKind);
  EXPECT_EQ(call.index, 1);
  EXPECT_EQ(call.start, (TickPosition{0, 0}));
  EXPECT_EQ(call.end, INT_MAX);

  // A source that is no recording gives nothing to read.
  Neuvane::KymoBuffer orphan(nullptr, 1);
  // The buffer still has its 6 elements here, so an empty one afterwards shows that the read
  // cleared it.
  orphan.Read({0, 0}, buffer);
  EXPECT_TRUE(buffer.empty());
}

}  // namespace
