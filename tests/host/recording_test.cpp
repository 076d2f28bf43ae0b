/*
 * Exercises an in-memory recording through its public calls: unit text, records with their timing,
 * change listeners, sample sources, and the overlay kept over a fixed source. Each test builds its
 * own Recording, so none leans on another's state. Sample calls take the channel first and the
 * record second, both counted from 0.
 */
#include "host/recording/recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using Kymora::Recording;
using testing::ElementsAre;

TEST(Recording, WritesAChannelsUnitsWithItsPrefix) {
  struct Case {
    const char* units;
    int prefix;
    const char* text;
  };
  // Prefix 8 adds nothing and each step away is a factor of a thousand: 7 gives m, 6 gives u, 10
  // gives M. At 8, units already written "mV" and empty units come back unchanged.
  const Case kCases[] = {
      {"V", 7, "mV"}, {"V", 6, "uV"}, {"Hz", 10, "MHz"}, {"mV", 8, "mV"}, {"", 8, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ((Kymora::ChannelInfo{"x", c.units, c.prefix}.UnitsText()), c.text);
  }
}

TEST(Recording, KeepsRecordsWithTheirTiming) {
  Recording recording({{"a", "V", 8}, {"b", "V", 8}});
  EXPECT_EQ(recording.AddRecord({0.5, 2.0}, {{1, 2, 3}}), 0);
  EXPECT_EQ(recording.Ticks(0), 3);
  // Only channel 0 was given samples, so channel 1 exists in the record but is empty.
  EXPECT_TRUE(recording.CopySamples(1, 0).empty());
  // Start plus ticks times tick length: 2.0 + 3 * 0.5 = 3.5. Tick 3 is one past the last sample
  // and still has a time.
  EXPECT_DOUBLE_EQ(recording.TimeOf(0, 3), 3.5);
  EXPECT_THROW(recording.AddRecord({0.0, 0.0}, {}), std::invalid_argument);
  EXPECT_THROW(recording.AddRecord({NAN, 0.0}, {}), std::invalid_argument);
  // Fewer sample lists than channels is accepted above; three lists for two channels is not.
  EXPECT_THROW(recording.AddRecord({1.0, 0.0}, {{}, {}, {}}), std::invalid_argument);
  EXPECT_THROW(recording.CopySamples(2, 0), std::out_of_range);
}

TEST(Recording, SourcesReadChangedSamplesAndListenersHearOfThem) {
  Recording recording({{"a", "V", 8}});
  recording.AddRecord({1.0, 0.0}, {{1, 2}});
  const ComPtr<Kymora::FloatSampleSource> negated = recording.SampleSource(0, 0, true);
  std::vector<std::tuple<int, int, int>> heard;
  const int id =
      recording.AddChangeListener([&](int c, int f, int e) { heard.emplace_back(c, f, e); });
  recording.ReplaceSamples(0, 0, {4, 5, 6});
  recording.AppendSamples(0, 0, {7});
  float samples[8];
  int32_t got = 0;
  // Eight samples are asked for and four exist: three replaced, one appended, each negated on
  // reading.
  negated->Read(8, samples, &got);
  EXPECT_EQ(got, 4);
  EXPECT_THAT(std::vector<float>(samples, samples + got), ElementsAre(-4, -5, -6, -7));
  recording.RemoveChangeListener(id);
  recording.AppendSamples(0, 0, {8});
  EXPECT_THAT(heard, ElementsAre(std::make_tuple(0, 0, 1), std::make_tuple(0, 0, 1)));
}

// Once its source is fixed, a recording's overlay holds only what the host changed after it:
// samples appended, samples replaced (the source's then dropped), channels and records added.
TEST(Recording, TheOverlayHoldsWhatChangedAfterTheSource) {
  Recording recording({{"a", "V", 8}, {"b", "V", 8}});
  recording.AddRecord({1.0, 0.0}, {{1, 2}, {3}});
  const ComPtr<Kymora::FloatSampleSource> before = recording.SampleSource(0, 0, false);
  Kymora::RecordingSource source;
  source.kind = Kymora::RecordingSource::Kind::kSynthetic;
  recording.SetSource(source);
  EXPECT_EQ(recording.SourceChannelCount(), 2);
  EXPECT_EQ(recording.SourceRecordCount(), 1);
  EXPECT_TRUE(recording.OverlaySamples(0, 0).empty()) << "the source's samples are no change";
  EXPECT_THAT(recording.CopySamples(0, 0), ElementsAre(1, 2));

  recording.AppendSamples(0, 0, {5});
  recording.ReplaceSamples(1, 0, {8, 9});
  // The new record belongs wholly to the overlay, so the source's record count stays 1.
  const int added = recording.AddRecord({0.5, 9.0}, {{6}});
  EXPECT_FALSE(recording.SamplesReplaced(0, 0));
  EXPECT_THAT(recording.OverlaySamples(0, 0), ElementsAre(5));
  EXPECT_TRUE(recording.SamplesReplaced(1, 0));
  EXPECT_THAT(recording.OverlaySamples(1, 0), ElementsAre(8, 9));
  EXPECT_THAT(recording.OverlaySamples(0, added), ElementsAre(6));
  EXPECT_EQ(recording.SourceRecordCount(), 1);
  // A source made before reads through the same samples.
  float samples[4];
  int32_t got = 0;
  before->Read(4, samples, &got);
  EXPECT_THAT(std::vector<float>(samples, samples + got), ElementsAre(1, 2, 5));
}

}  // namespace
