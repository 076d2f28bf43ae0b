// Helpers for the analysis driver's and the calculations' tests over the real host: the
// samples of a recording, the spikes the brute-force detector finds in a range with the
// measurements the detector makes of their windows, and a fixture over a synthetic recording
// of three one-second records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/detection/detector_params.h"
#include "analysis/detection/spike_measure.h"
#include "host/recording/synthetic_recording.h"
#include "tests/analysis/detector_oracle.h"
#include "tests/analysis/spike_doc_fixture.h"

namespace neuvane_test {

// SamplesOf(): every sample of a channel in a record, read as the host's readers read them.
inline std::vector<float> SamplesOf(const Kymora::Recording& recording, int channel, int record) {
  ComPtr<Kymora::FloatSampleSource> source = recording.SampleSource(channel, record, false);
  int32_t length = 0;
  source->GetLength(&length);
  std::vector<float> samples(static_cast<size_t>(length));
  int32_t got = 0;
  source->Read(length, samples.data(), &got);
  samples.resize(static_cast<size_t>(std::max(got, 0)));
  return samples;
}

struct ExpectedSpike {
  TickPosition position;
  float height;
  float width;  // ms
};

// OracleSpikes(): the spikes of channel (0-based) from `from` to `to` for the detection
// settings, biphasic and of positive polarity, found by the brute-force detector record by
// record and measured over their windows.
inline std::vector<ExpectedSpike> OracleSpikes(const Kymora::Recording& recording, int channel,
                                               const Neuvane::DetectionSettingsRecord& settings,
                                               TickPosition from, TickPosition to) {
  std::vector<ExpectedSpike> spikes;
  for (int r = from.record; r <= to.record && r < recording.RecordCount(); ++r) {
    const double dt = recording.Record(r).secondsPerTick;
    OracleParams params;
    params.height = settings.threshold;
    params.pre = Neuvane::TimeToTicks(settings.pretriggerTime, dt);
    params.total = Neuvane::TimeToTicks(settings.totalTime, dt);
    params.channel = channel;
    const std::vector<float> samples = SamplesOf(recording, channel, r);
    const OracleRange range{r == from.record ? from.tick : 0,
                            r == to.record ? to.tick : INT32_MAX};
    for (const Neuvane::SpikeEvent& event : OnePass(samples, params, range)) {
      const size_t first = static_cast<size_t>(std::max(0, event.tick - params.pre));
      const std::span<const float> window(samples.data() + first,
                                          static_cast<size_t>(params.total));
      double height = 0.0;
      double width = 0.0;
      Neuvane::MeasureBiphasic(window, dt, height, width);
      spikes.push_back({{event.tick, r},
                        Neuvane::ToSingle(height),
                        Neuvane::ToSingle(width * 1000.0)});
    }
  }
  return spikes;
}

// ExpectStoredSpikes(): the store holds exactly the expected spikes, in order, measured.
inline void ExpectStoredSpikes(const Neuvane::SpikeData& store,
                               const std::vector<ExpectedSpike>& expected) {
  ASSERT_EQ(store.SpikeCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("spike " + std::to_string(i));
    EXPECT_EQ(store.Positions()[i], expected[i].position);
    EXPECT_FLOAT_EQ(store.Heights()[i], expected[i].height);
    EXPECT_FLOAT_EQ(store.Widths()[i], expected[i].width);
  }
}

inline std::vector<TickPosition> Positions(const std::vector<ExpectedSpike>& spikes) {
  std::vector<TickPosition> positions;
  for (const ExpectedSpike& spike : spikes) positions.push_back(spike.position);
  return positions;
}

// SyntheticAnalysis: the document over three one-second records of the synthetic recording
// (units on channel 1, stimulus pulses on channel 2), the fake progress display answering.
class SyntheticAnalysis : public SpikeDocOverHost {
 protected:
  void SetUp() override {
    SpikeDocOverHost::SetUp();
    Open(std::move(
        Kymora::MakeSyntheticRecording({.records = 3, .recordSeconds = 1.0}).recording));
    progress = &FakeProgressClass::Instance();
  }

  // AnalyseWithTwoUnits(): contour units of the synthetic recording's tallest and middle
  // spikes, as a person draws them, then an analysis.
  void AnalyseWithTwoUnits() {
    doc->AddContourUnit({0, 10, 10, 0}, {0.75, 0.75, 2.0, 2.0});
    doc->AddContourUnit({0, 10, 10, 0}, {0.5, 0.5, 0.75, 0.75});
    ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
    ASSERT_GT(doc->spikeData->SpikeCount(), 10u);
  }

  const Kymora::Recording& Data() const { return host->TheRecording(); }
  ChannelRef Detector(int32_t channel) const {
    return doc->spikeData->DetectorCalcs().at(channel);
  }
  // Expression(): the text the engine holds for the channel's detector.
  std::string Expression(int32_t channel) const {
    return host->Engine().ExpressionText(static_cast<int>(Detector(channel).index));
  }
  TickPosition DataEnd() const {
    const int last = Data().RecordCount() - 1;
    return {Data().Ticks(last), last};
  }
  std::vector<TickPosition> StoredPositions() const {
    const std::span<const TickPosition> stored = doc->spikeData->Positions();
    return std::vector<TickPosition>(stored.begin(), stored.end());
  }

  FakeProgressClass* progress = nullptr;
};

}  // namespace neuvane_test
