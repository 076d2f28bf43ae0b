/*
 * Takes the detector's parameter set from text to ticks: texts are read into a
 * DetEx_EventDetectorParams, written out again, converted to sample counts and bound to sample
 * sources. ReadText expects a leading word and a tick source in front of the height, while
 * WriteText produces neither, so the round trip puts them back before reading. SetupSources works
 * from fields set beforehand, because the pretrigger and total tick counts come from the two times
 * and secondsPerTick.
 */
#include "analysis/detection/detector_params.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "tests/analysis/scripted_sample_source.h"

namespace {

using Neuvane::DetEx_EventDetectorParams;

QMK::String Text(const char* s) { return QMK::String(s, 0); }

// Keeps the low byte of each UTF-16 unit, which is exact for the ASCII digits, signs and blanks of
// a written parameter text.
std::string Narrow(const QMK::String& s) {
  std::string out;
  for (char16_t c : s.View()) out.push_back(static_cast<char>(c));
  return out;
}

// The text gives each limit as record, then tick, but TickPosition holds {tick, record}, so "3
// 1500.5" is expected as {1501, 3}.
struct ReadCase {
  const char* name;
  const char* text;
  double height;
  double pre;
  double total;
  int32_t channel;
  int32_t discrimination;
  int32_t signal;
  TickPosition start;
  TickPosition end;
};

constexpr TickPosition kNone0 = Neuvane::kNoLimitStart;
constexpr TickPosition kNone1 = Neuvane::kNoLimitEnd;

TEST(DetectorParams, ReadsParameterText) {
  // TickPosition is {tick, record}.
  const ReadCase kCases[] = {
      {"limits -1 -1 -1 -1 mean none", "SpikeDet 0 0.2 0.001 0.004 2 0 1 -1 -1 -1 -1", 0.2,
       0.001, 0.004, 2, 0, 1, kNone0, kNone1},
      {"limits 0 0 0 0 mean none", "SpikeDet 0 0.2 0.001 0.004 2 1 0 0 0 0 0", 0.2, 0.001,
       0.004, 2, 1, 0, kNone0, kNone1},
      {"text ending before the limits means none", "SpikeDet 0 -0.5 0.002 0.01 7 0 0", -0.5,
       0.002, 0.01, 7, 0, 0, kNone0, kNone1},
      {"limits are rounded and clamped", "x 0 1 0 0 0 0 0 3 1500.5 -7 2.5e9", 1, 0, 0, 0, 0, 0,
       {1501, 3}, {INT32_MAX, INT32_MAX}},
      {"-2.5 rounds to -3, a negative start becomes 0", "x 0 1 0 0 0 0 0 -2.5 4.5 2.4 -0.4", 1,
       0, 0, 0, 0, 0, {5, 0}, {0, 2}},
      {"halves round away from zero", "x 0 1 0 0 0 0 0 1 2.5 3 4.49", 1, 0, 0, 0, 0, 0, {3, 1},
       {4, 3}},
      {"limits beyond int32", "x 0 1 0 0 0 0 0 1e300 -1e300 5 1e300", 1, 0, 0, 0, 0, 0,
       {0, INT32_MAX}, {INT32_MAX, 5}},
      {"an unreadable end limit counts as the largest", "x 0 1 0 0 0 0 0 2 3 4 end", 1, 0, 0, 0,
       0, 0, {3, 2}, {INT32_MAX, 4}},
      {"exponent forms", "SpikeDet 0 2e-1 1E-3 4.0e-3 0 0 0 1e0 2e1 3e0 4e2", 0.2, 0.001, 0.004,
       0, 0, 0, {20, 1}, {400, 3}},
  };
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    DetEx_EventDetectorParams p;
    p.ReadText(Text(c.text));
    // Exact comparison is intended: 0.2 and 2e-1 must both read as the double the compiler makes
    // of 0.2.
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.pretriggerTime, c.pre);
    EXPECT_EQ(p.totalTriggerTime, c.total);
    EXPECT_EQ(p.sourceChannelIndex, c.channel);
    EXPECT_EQ(p.discriminationMode, c.discrimination);
    EXPECT_EQ(p.signalMode, c.signal);
    EXPECT_EQ(p.rangeStart, c.start);
    EXPECT_EQ(p.rangeEnd, c.end);
  }
}

// A field that cannot be read also voids the limits after it. In the text with 99999999999 the
// channel exceeds int32, so the 1 2 3 4 behind it must not turn into {2, 1} and {4, 3}. 1e99999
// exceeds the double range, yet the height has to stay finite.
TEST(DetectorParams, BrokenTextReadsWithoutFailingAndMeansNoLimits) {
  for (const char* text : {"", "SpikeDet", "SpikeDet 0 abc 1 2 3 4 5 6 7 8 9",
                           "SpikeDet 0 0.2 0.001 0.004 99999999999 0 0 1 2 3 4",
                           "\xff\xfe garbage \x01", "SpikeDet 0 1e99999 0 0 0 0 0 1 1 1 1"}) {
    SCOPED_TRACE(text);
    DetEx_EventDetectorParams p;
    p.ReadText(Text(text));
    EXPECT_EQ(p.rangeStart, kNone0);
    EXPECT_EQ(p.rangeEnd, kNone1);
    EXPECT_TRUE(std::isfinite(p.height));
  }
  DetEx_EventDetectorParams p;
  // The cast selects the constructor that takes a string object, here with none behind it.
  p.ReadText(QMK::String(static_cast<IQMKString*>(nullptr)));
  EXPECT_EQ(p.rangeEnd, kNone1);
}

// Unset is what the limits hold before a read; reading a text without limits replaces it with
// kNoLimitStart and kNoLimitEnd.
TEST(DetectorParams, ANewParameterSetHoldsUnsetLimits) {
  DetEx_EventDetectorParams p;
  EXPECT_EQ(p.rangeStart, Neuvane::kUnsetLimit);
  EXPECT_EQ(p.rangeEnd, Neuvane::kUnsetLimit);
}

// Shortest means the fewest digits that still read back exactly, so 0.2 is not written as
// 0.20000000000000001. Limits go out record first: {1234567, 2} becomes "2 1234567".
TEST(DetectorParams, WritesShortestExactText) {
  DetEx_EventDetectorParams p;
  p.height = 0.2;
  p.pretriggerTime = 0.001;
  p.totalTriggerTime = 0.004;
  p.sourceChannelIndex = 3;
  p.discriminationMode = 1;
  p.signalMode = 0;
  p.rangeStart = {1234567, 2};
  p.rangeEnd = {INT32_MAX, INT32_MAX};
  p.tickSource = 5;  // not written
  EXPECT_EQ(Narrow(p.WriteText()), "0.2 0.001 0.004 3 1 0 2 1234567 2147483647 2147483647");
}

TEST(DetectorParams, WrittenTextReadsBackToTheSameValues) {
  std::mt19937_64 rng(7);
  auto randomDouble = [&] {
    // Any finite double: random bits, NaN and infinity skipped.
    for (;;) {
      const double d = std::bit_cast<double>(rng());
      if (std::isfinite(d)) return d;
    }
  };
  for (int i = 0; i < 2000; ++i) {
    DetEx_EventDetectorParams p;
    // One round in three uses a short decimal such as 0.137; the others use random bits, which
    // bring in tiny, huge and negative heights.
    p.height = i % 3 ? randomDouble() : static_cast<double>(rng() % 1000) / 1000;
    p.pretriggerTime = std::fabs(randomDouble());
    p.totalTriggerTime = static_cast<double>(rng() % 100000) * 1e-5;
    p.sourceChannelIndex = static_cast<int32_t>(rng() % 64);
    p.discriminationMode = static_cast<int32_t>(rng() % 2);
    p.signalMode = static_cast<int32_t>(rng() % 2);
    // The remainder lies between 0 and INT32_MAX - 1, so reading has nothing to clamp and the
    // limits can be compared directly.
    p.rangeStart = {static_cast<int32_t>(rng() % INT32_MAX), static_cast<int32_t>(rng() % 100)};
    p.rangeEnd = {static_cast<int32_t>(rng() % INT32_MAX), static_cast<int32_t>(rng() % 100)};
    const std::u16string text = u"SpikeDet 0 " + std::u16string(p.WriteText().View());
    DetEx_EventDetectorParams q;
    q.ReadText(QMK::String(text.c_str(), static_cast<unsigned>(text.size())));
    // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
    ASSERT_EQ(std::bit_cast<uint64_t>(q.height), std::bit_cast<uint64_t>(p.height)) << i;
    ASSERT_EQ(q.pretriggerTime, p.pretriggerTime);
    ASSERT_EQ(q.totalTriggerTime, p.totalTriggerTime);
    ASSERT_EQ(q.sourceChannelIndex, p.sourceChannelIndex);
    ASSERT_EQ(q.discriminationMode, p.discriminationMode);
    ASSERT_EQ(q.signalMode, p.signalMode);
    // Four zero limits read as none, so that one combination cannot come back as written.
    const bool allZero = p.rangeStart == TickPosition{0, 0} && p.rangeEnd == TickPosition{0, 0};
    if (!allZero) {
      ASSERT_EQ(q.rangeStart, p.rangeStart);
      ASSERT_EQ(q.rangeEnd, p.rangeEnd);
    }
  }
}

// The quotient is rounded to the nearest tick and kept between 0 and kMaxWindowTicks: 0.0015 /
// 0.001 gives 1.5 and so 2, 0.00449 / 0.001 gives 4. A quotient that overflows, like 1e300 /
// 1e-300, ends at the upper bound; NaN and tick lengths that are zero or negative give 0.
TEST(DetectorParams, TimesBecomeBoundedSampleCounts) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double seconds;
    double secondsPerTick;
    int32_t ticks;
  };
  const Case kCases[] = {
      {0.0015, 0.001, 2},     {0.004, 0.001, 4},    {0.00449, 0.001, 4},
      {0.0, 0.001, 0},        {-0.5, 0.001, 0},     {kNaN, 0.001, 0},
      {-kInf, 0.001, 0},      {kInf, 0.001, Neuvane::kMaxWindowTicks},
      {1e300, 1e-300, Neuvane::kMaxWindowTicks},    {60.0, 1.0 / 50000, 3000000},
      {0.004, 0.0, 0},        {0.004, -0.001, 0},   {0.004, kNaN, 0},
      {0.004, kInf, 0},       {1.0, 5e-324, Neuvane::kMaxWindowTicks},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.secondsPerTick);
    EXPECT_EQ(Neuvane::TimeToTicks(c.seconds, c.secondsPerTick), c.ticks);
  }
}

// The entry at the count index is a closing marker behind the real ones, PNEND for parameters and
// ALEND for aliases, so both arrays hold one element more than their count.
TEST(DetectorParams, ParameterTableAndIdentity) {
  EXPECT_EQ(Neuvane::kDetectorParams[0].name, u"Tick Source");
  EXPECT_EQ(Neuvane::kDetectorParams[3].name, u"Total trigger time [s]");
  EXPECT_EQ(Neuvane::kDetectorParams[10].name, u"LimitEnd Tick");
  EXPECT_EQ(Neuvane::kDetectorParams[10].upper, 1.7976931348623157e308);
  EXPECT_EQ(Neuvane::kDetectorParams[1].lower, -1.7976931348623157e308);
  EXPECT_EQ(Neuvane::kDetectorParams[Neuvane::kDetectorParamCount].name, u"PNEND");
  EXPECT_EQ(Neuvane::kDetectorAliases[0], u"SpikeDetector");
  EXPECT_EQ(Neuvane::kDetectorAliases[Neuvane::kDetectorAliasCount], u"ALEND");
  EXPECT_TRUE(Neuvane::SpikeDetAcceptsSource(0x7FFFFFFF));
  EXPECT_FALSE(Neuvane::SpikeDetAcceptsSource(0x80000000));
}

// The tick counts are 0.001 / 0.001 = 1 and 0.004 / 0.001 = 4. The second source must not even be
// called.
TEST(DetectorParams, SetupSourcesOpensOnlyTheFirstSource) {
  auto first = neuvane_test::ScriptedSampleSource::Make({1, 2});
  auto second = neuvane_test::ScriptedSampleSource::Make({3});
  IUnknown* sources[] = {first.Get(), second.Get()};
  DetEx_EventDetectorParams p;
  p.secondsPerTick = 0.001;
  p.pretriggerTime = 0.001;
  p.totalTriggerTime = 0.004;
  p.SetupSources(2, sources);
  ASSERT_EQ(p.sources.Count(), 1u);
  EXPECT_TRUE(p.FirstSource()->ReadsFromHost());
  EXPECT_EQ(p.pretriggerTicks, 1);
  EXPECT_EQ(p.totalTicks, 4);
  EXPECT_EQ(p.spikeStore, nullptr);
  EXPECT_EQ(second->HostCalls(), 0);

  DetEx_EventDetectorParams none;
  none.SetupSources(0, nullptr);
  EXPECT_EQ(none.FirstSource(), nullptr);
  IUnknown* nullSource = nullptr;
  // A list with one null entry still yields a source object, one that does not read from the host;
  // an empty list yields none.
  none.SetupSources(1, &nullSource);
  ASSERT_NE(none.FirstSource(), nullptr);
  EXPECT_FALSE(none.FirstSource()->ReadsFromHost());

  // A copy takes over the computed tick counts but not the opened sources, so it has to be set up
  // itself before it can read.
  DetEx_EventDetectorParams copy(p);
  EXPECT_EQ(copy.FirstSource(), nullptr);
  EXPECT_EQ(copy.totalTicks, 4);
  p.ReleaseSources();
  EXPECT_EQ(p.FirstSource(), nullptr);
}

}  // namespace
