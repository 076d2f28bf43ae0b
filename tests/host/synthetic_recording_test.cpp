/*
 * Checks generated recordings in two ways: that a seed fixes every sample, and that the spike list
 * returned beside the recording agrees with the samples in it. The first test compares runs and
 * pins a digest; the second uses the default options and looks up each listed spike in channel 0.
 * Channel 1 carries the stimulus.
 */
#include "host/recording/synthetic_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using Kymora::MakeSyntheticRecording;
using Kymora::SyntheticOptions;

TEST(SyntheticRecording, TheSameSeedGivesTheSameRecording) {
  const SyntheticOptions options{7, 2, 1.0, 10000.0};
  const Kymora::SyntheticRecording a = MakeSyntheticRecording(options);
  const Kymora::SyntheticRecording b = MakeSyntheticRecording(options);
  const Kymora::SyntheticRecording other = MakeSyntheticRecording({8, 2, 1.0, 10000.0});
  ASSERT_EQ(a.recording.RecordCount(), 2);
  ASSERT_EQ(a.recording.ChannelCount(), 2);
  for (int record = 0; record < 2; ++record) {
    for (int channel = 0; channel < 2; ++channel)
      EXPECT_EQ(a.recording.CopySamples(channel, record), b.recording.CopySamples(channel, record));
  }
  EXPECT_NE(a.recording.CopySamples(0, 0), other.recording.CopySamples(0, 0));
  ASSERT_EQ(a.spikes.size(), b.spikes.size());
  // The generator and the waveforms are our own arithmetic, so the bytes never move: a digest
  // of them is fixed.
  uint64_t digest = 1469598103934665603ull;
  // Xor then multiply, wrapping at 64 bits, makes the result depend on sample order as well as on
  // each bit. A deliberate change to the generator or waveforms needs a new expected value.
  for (const float sample : a.recording.CopySamples(0, 1)) {
    uint32_t bits;
    std::memcpy(&bits, &sample, 4);
    digest = (digest ^ bits) * 1099511628211ull;
  }
  EXPECT_EQ(digest, 15629476727899098378ull);
}

TEST(SyntheticRecording, HoldsSeparatedSpikesOfThreeUnitsAndAStimulus) {
  const Kymora::SyntheticRecording data = MakeSyntheticRecording();
  EXPECT_EQ(data.recording.RecordCount(), 3);
  EXPECT_EQ(data.recording.Channel(0).UnitsText(), "mV");
  int perUnit[3] = {0, 0, 0};
  std::vector<std::vector<float>> electrode;
  for (int record = 0; record < data.recording.RecordCount(); ++record)
    electrode.push_back(data.recording.CopySamples(0, record));
  for (size_t i = 0; i < data.spikes.size(); ++i) {
    const Kymora::SyntheticSpike& spike = data.spikes[i];
    // These bounds stop the test before unit is used as an index into perUnit and kSyntheticPeaks.
    ASSERT_GE(spike.unit, 0);
    ASSERT_LT(spike.unit, 3);
    ++perUnit[spike.unit];
    // Ticks restart with each record, so only neighbours in the same record are compared; a list
    // out of order would fail too.
    if (i > 0 && data.spikes[i - 1].record == spike.record) {
      EXPECT_GE(spike.tick - data.spikes[i - 1].tick, 120);
    }
    // The unit's peak stands out of the noise within its waveform.
    const std::vector<float>& samples = electrode[spike.record];
    // The 40-tick search is shorter than the 120-tick spacing, so the next spike cannot supply the
    // peak.
    const float peak =
        *std::max_element(samples.begin() + spike.tick, samples.begin() + spike.tick + 40);
    EXPECT_NEAR(peak, Kymora::kSyntheticPeaks[spike.unit], 0.15);
  }
  for (int count : perUnit) EXPECT_GT(count, 50);
  const std::vector<float> stimulus = data.recording.CopySamples(1, 0);
  // 240 samples equal exactly 5.0, which a float holds without rounding.
  EXPECT_EQ(std::count(stimulus.begin(), stimulus.end(), 5.0f), 12 * 20);
  EXPECT_THROW(MakeSyntheticRecording({1, 0, 1.0, 10000.0}), std::invalid_argument);
}

}  // namespace
