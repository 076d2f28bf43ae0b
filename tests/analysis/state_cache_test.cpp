/*
 * Checks that spike searches within one record resume from stored checkpoints, and that the set of
 * caches keyed by record index stays right when records are inserted or removed. RecordCacheTest
 * feeds a signal with known spikes; its sample source logs what was asked of it, so a test can
 * tell a resumed search from one that began again at tick 0. The RecordCaches tests need no
 * samples: they look at status codes, cache addresses and the scanned record's index.
 */
#include "analysis/detection/state_cache.h"

#include <gtest/gtest.h>

#include <numeric>

#include "analysis/detection/spike_detector.h"
#include "tests/analysis/scripted_sample_source.h"

namespace {

using Cache = EEH2::RecordCache<Neuvane::DetEx_EventAlgorithm>;
using Caches = EEH2::RecordCaches<Neuvane::DetEx_EventAlgorithm>;
using neuvane_test::ScriptedSampleSource;

constexpr EEH2::RecordRange kWhole{0, INT32_MAX};

TEST(RangeOfRecord, LimitsCutTheFirstAndLastRecord) {
  struct Case {
    TickPosition start, end;
    int32_t record;
    int32_t lo, hi;
  };
  // A limit applies only to its own record: with start {100, 2} and end {900, 4}, record 3 lies
  // strictly between and stays uncut. Equal bounds 0, 0 stand for an empty range.
  const Case kCases[] = {
      {{0, 0}, {INT32_MAX, INT32_MAX}, 5, 0, INT32_MAX},  // no limits
      {{100, 2}, {900, 4}, 2, 100, INT32_MAX},            // start record
      {{100, 2}, {900, 4}, 3, 0, INT32_MAX},              // between
      {{100, 2}, {900, 4}, 4, 0, 900},                    // end record
      {{100, 2}, {900, 2}, 2, 100, 900},                  // both in one record
      {{100, 2}, {900, 4}, 1, 0, 0},                      // before
      {{100, 2}, {900, 4}, 5, 0, 0},                      // after
      {{-1, -1}, {-1, -1}, 0, 0, 0},                      // never set: nothing
  };
  for (const Case& c : kCases) {
    const EEH2::RecordRange r = EEH2::RangeOfRecord(c.start, c.end, c.record);
    EXPECT_EQ(r.lo, c.lo) << c.record;
    EXPECT_EQ(r.hi, c.hi) << c.record;
  }
}

// One record of 330,000 samples with spikes every 20,000 ticks from 15,000 on.
class RecordCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<float> s(330000, 0.0f);
    // Spikes stand at 15,000 + k * 20,000, the last at 315,000, and their height of 1 clears the
    // 0.5 set below.
    for (size_t t = 15000; t < s.size(); t += 20000) s[t] = 1.0f;
    source = ScriptedSampleSource::Make(std::move(s));
    params.height = 0.5;
    params.pretriggerTime = 0.002;
    params.totalTriggerTime = 0.005;
    params.secondsPerTick = 0.001;
    IUnknown* raw = static_cast<IFloatSampleSource*>(source.Get());
    params.SetupSources(1, &raw);
  }
  int SamplesRead() const { return std::accumulate(source->asked.begin(), source->asked.end(), 0); }
  size_t PresentCheckpoints() const {
    size_t n = 0;
    for (const auto& c : cache.Checkpoints()) n += c != nullptr;
    return n;
  }

  ComPtr<ScriptedSampleSource> source;
  Neuvane::DetEx_EventDetectorParams params;
  Cache cache;
};

TEST_F(RecordCacheTest, FirstSearchRunsFromTheStartAndLeavesCheckpoints) {
  const Cache::Result r = cache.SearchForward(params, kWhole, 250000, INT32_MAX);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.event.tick, 255000);
  EXPECT_EQ(PresentCheckpoints(), 3u);  // chunks 0, 1 and 2
  // Going back re-detects from the checkpoint of the target's chunk only.
  source->asked.clear();
  const Cache::Result back = cache.SearchForward(params, kWhole, 210000, INT32_MAX);
  ASSERT_TRUE(back.found);
  EXPECT_EQ(back.event.tick, 215000);
  // A run from tick 0 would have asked for more than 215,000 samples.
  EXPECT_LE(SamplesRead(), 20000);
}

TEST_F(RecordCacheTest, BackwardSearchGoesOnIntoEarlierChunks) {
  // The last spike left is at 95,000, so nothing lies between 100,000 and the search start, and
  // the search has to step back.
  std::fill(source->samples.begin() + 100000, source->samples.end(), 0.0f);
  const Cache::Result r = cache.SearchBackward(params, kWhole, 0, 100005);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.event.tick, 95000);
  EXPECT_FALSE(cache.SearchBackward(params, kWhole, 96000, 330000).found);
}

TEST_F(RecordCacheTest, EndOfDataIsRememberedUntilCleared) {
  // No spike follows 315,000, so the search runs to the end of the samples and the cache notes
  // where that is.
  EXPECT_FALSE(cache.SearchForward(params, kWhole, 320000, INT32_MAX).found);
  EXPECT_TRUE(cache.Complete());
  EXPECT_EQ(cache.DataEnd(), 330000);
  const int readsBefore = source->reads;
  EXPECT_EQ(cache.SearchForward(params, kWhole, 400000, INT32_MAX).reached, EEH2::kEndOfData);
  EXPECT_EQ(source->reads, readsBefore);
  cache.Clear();
  EXPECT_FALSE(cache.Complete());
  EXPECT_TRUE(cache.Checkpoints().empty());
}

TEST(RecordCaches, InvalidateChecksItsRange) {
  Caches caches;
  EXPECT_EQ(caches.Invalidate(-1, 3), E_INVALIDARG);
  EXPECT_EQ(caches.Invalidate(0, -2), E_INVALIDARG);
  EXPECT_EQ(caches.Invalidate(5, 2), S_OK);  // empty range
  EXPECT_EQ(caches.Invalidate(0, -1), S_OK);
  EXPECT_EQ(caches.Invalidate(INT32_MAX, -1), S_OK);
}

TEST(RecordCaches, MoveShiftsTheCachesAndTheScannedRecord) {
  struct Case {
    int32_t a, b, record;
    std::vector<int32_t> after;  // indices that hold the caches made at 0, 2, 4 (-1: gone)
    int32_t recordAfter;
  };
  // With a < b, b - a records are inserted at a; with a > b, records b to a - 1 are removed.
  // Move(3, 1) takes index 4 to 2 and drops index 2.
  const Case kCases[] = {
      {1, 3, 2, {0, 4, 6}, 4},   // two inserted at 1
      {9, 12, 2, {0, 2, 4}, 2},  // inserted past every cache
      {3, 1, 4, {0, -1, 2}, 2},  // records 1 and 2 removed
      {3, 1, 2, {0, -1, 2}, 1},  // the scanned record itself removed
      {2, 2, 2, {0, 2, 4}, 2},
  };
  for (const Case& c : kCases) {
    Caches caches;
    // The addresses are kept to show that Move re-indexes the existing caches instead of building
    // new ones.
    const Cache* made[3] = {&caches.Get(0), &caches.Get(2), &caches.Get(4)};
    int32_t record = c.record;
    ASSERT_EQ(caches.Move(c.a, c.b, record), S_OK);
    EXPECT_EQ(record, c.recordAfter) << c.a << "->" << c.b;
    for (size_t i = 0; i < 3; ++i)
      if (c.after[i] >= 0) {
        EXPECT_EQ(caches.Find(c.after[i]), made[i]) << c.a << "->" << c.b;
      }
    // The scanned record was removed, so record now equals b, and no cache may be found there that
    // would pass for its own.
    if (c.record >= c.b && c.record < c.a) {
      EXPECT_EQ(caches.Find(record), nullptr);
    }
  }
  Caches caches;
  int32_t record = 0;
  EXPECT_EQ(caches.Move(-1, 2, record), E_INVALIDARG);
  EXPECT_EQ(caches.Move(2, -1, record), E_INVALIDARG);
}

}  // namespace
