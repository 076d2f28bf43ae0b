/*
 * Builds a recording record by record from one seeded generator: noise first, then spike
 * candidates per bin, then stimuli with their answers. The candidates are sorted and thinned, and
 * the survivors are added to the noise and listed as the known spikes. All records draw from the
 * same generator in sequence, so adding, removing or reordering a draw changes every sample drawn
 * after it.
 */
#include "host/recording/synthetic_recording.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "sdk/si_prefix.h"

namespace Kymora {

namespace {

// SplitMix64: small, fast and the same everywhere; the library's distributions are not.
class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A uniform value in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Roughly normal with standard deviation 1, from sums only (no library functions whose last
  // bit may differ between machines); never beyond 6.
  double Normal() {
    double sum = 0.0;
    // Twelve uniforms have mean 6 and variance 12 * 1/12 = 1, so subtracting 6 centres the sum.
    for (int i = 0; i < 12; ++i) sum += Uniform();
    return sum - 6.0;
  }

 private:
  uint64_t state_;
};

// A smooth bump over [-1, 1], 1 at 0: polynomial, so every machine computes the same samples.
double Bump(double x) {
  // Without this the polynomial would rise again outside the interval: x = 2 gives y = -3 and a
  // result of 9.
  if (x <= -1.0 || x >= 1.0) return 0.0;
  const double y = 1.0 - x * x;
  return y * y;
}

struct Phase {
  double height;    // relative to the unit's peak
  double centreMs;  // from the waveform's start
  double halfWidthMs;
};

// Unit 0: tall and biphasic; unit 1: broad; unit 2: short and sharp with a long undershoot.
const std::vector<Phase> kShapes[3] = {
    {{1.0, 0.3, 0.25}, {-0.4, 0.9, 0.4}},
    {{1.0, 0.6, 0.6}, {-0.15, 1.6, 0.4}},
    {{1.0, 0.15, 0.15}, {-0.45, 0.9, 0.75}},
};
// Must reach past the last phase's end, 1.6 + 0.4 = 2.0 ms for unit 1, or the waveform is cut off.
constexpr double kShapeMs = 2.2;
constexpr double kRatesHz[3] = {6.0, 9.0, 12.0};
constexpr double kSeparationMs = 6.0;
constexpr double kStimulusPeriodS = 0.5;
constexpr double kStimulusWidthMs = 1.0;
constexpr double kStimulusVolts = 5.0;
constexpr double kResponseLatencyMs = 8.0;
constexpr double kResponseProbability = 0.7;

std::vector<float> Template(int unit, double rateHz) {
  // The extra sample counts tick 0: at 1000 Hz, 2.2 truncates to 2, giving samples at 0, 1 and 2
  // ms.
  const int length = static_cast<int>(kShapeMs * 1e-3 * rateHz) + 1;
  std::vector<float> samples(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double ms = i * 1e3 / rateHz;
    double value = 0.0;
    for (const Phase& phase : kShapes[unit])
      value += phase.height * Bump((ms - phase.centreMs) / phase.halfWidthMs);
    samples[i] = static_cast<float>(kSyntheticPeaks[unit] * value);
  }
  return samples;
}

}  // namespace

SyntheticRecording MakeSyntheticRecording(const SyntheticOptions& options) {
  // The negated comparisons refuse NaN too. At 1000 Hz or more binTicks is at least 1, without
  // which the bin loop would never advance.
  if (options.records < 1 || !(options.rateHz >= 1000.0) || !(options.recordSeconds > 0.1) ||
      options.rateHz * options.recordSeconds > INT32_MAX)
    throw std::invalid_argument("synthetic recording: unusable options");
  Generator generator(options.seed);
  SyntheticRecording result;
  result.recording.AddChannel(ChannelInfo{"Electrode", "mV"});
  result.recording.AddChannel(ChannelInfo{"Stimulus", "V", kSIPrefixNone});

  const double ticksPerMs = options.rateHz * 1e-3;
  const int32_t ticks = static_cast<int32_t>(options.recordSeconds * options.rateHz);
  const std::vector<float> templates[3] = {Template(0, options.rateHz), Template(1, options.rateHz),
                                           Template(2, options.rateHz)};
  const int32_t separation = static_cast<int32_t>(kSeparationMs * ticksPerMs);
  const int32_t margin = static_cast<int32_t>(2.0 * ticksPerMs);
  const int32_t binTicks = static_cast<int32_t>(ticksPerMs);

  for (int record = 0; record < options.records; ++record) {
    std::vector<float> electrode(static_cast<size_t>(ticks));
    std::vector<float> stimulus(static_cast<size_t>(ticks), 0.0f);
    for (float& sample : electrode)
      sample = static_cast<float>(kSyntheticNoise * generator.Normal());

    // Candidates: each unit fires in a 1 ms bin with its rate's probability; unit 0 also
    // answers most stimuli after a fixed latency with a little jitter.
    std::vector<SyntheticSpike> candidates;
    for (int32_t bin = 0; bin + binTicks <= ticks; bin += binTicks) {
      for (int unit = 0; unit < 3; ++unit) {
        // The second draw happens only on a hit, so changing a rate also shifts all later draws.
        if (generator.Uniform() < kRatesHz[unit] * 1e-3)
          candidates.push_back(
              {record, bin + static_cast<int32_t>(generator.Uniform() * binTicks), unit});
      }
    }
    const int32_t period = static_cast<int32_t>(kStimulusPeriodS * options.rateHz);
    const int32_t width = static_cast<int32_t>(kStimulusWidthMs * ticksPerMs);
    // Starts half a period in: at 20 kHz and 6 s, ticks 5000, 15000 up to 115000, twelve pulses.
    for (int32_t start = period / 2; start + width < ticks; start += period) {
      std::fill(stimulus.begin() + start, stimulus.begin() + start + width,
                static_cast<float>(kStimulusVolts));
      if (generator.Uniform() < kResponseProbability) {
        // Between 7 and 9 ms after the pulse starts; an answer past the record's end is dropped
        // below.
        const double latency = kResponseLatencyMs + 2.0 * generator.Uniform() - 1.0;
        candidates.push_back({record, start + static_cast<int32_t>(latency * ticksPerMs), 0});
      }
    }
    // The thinning compares neighbours in time, but stimulus answers were appended after all the
    // bins.
    std::sort(candidates.begin(), candidates.end(),
              [](const SyntheticSpike& a, const SyntheticSpike& b) { return a.tick < b.tick; });

    // Lets the first candidate pass the distance test. Distance counts from the last spike kept:
    // at 20 kHz (120 ticks), after one at 1000, 1080 is dropped and 1130 kept.
    int32_t last = -separation;
    for (const SyntheticSpike& spike : candidates) {
      const std::vector<float>& shape = templates[spike.unit];
      if (spike.tick - last < separation || spike.tick < margin ||
          spike.tick + static_cast<int32_t>(shape.size()) + margin >= ticks)
        continue;
      for (size_t i = 0; i < shape.size(); ++i) electrode[spike.tick + i] += shape[i];
      result.spikes.push_back(spike);
      last = spike.tick;
    }
    // Leaves a one-second gap between records: 6 s records start at 0, 7 and 14 s.
    const RecordInfo info{1.0 / options.rateHz, record * (options.recordSeconds + 1.0)};
    result.recording.AddRecord(info, {std::move(electrode), std::move(stimulus)});
  }
  // Set after the last record, so that none of them counts as a later change; the options suffice
  // to make the samples again.
  RecordingSource source;
  source.kind = RecordingSource::Kind::kSynthetic;
  source.synthetic = options;
  result.recording.SetSource(std::move(source));
  return result;
}

}  // namespace Kymora
