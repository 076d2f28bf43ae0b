// The built-in synthetic recording: three units of different shapes and heights on channel 1
// over noise, and a stimulus channel 2, in several records, all made from a seed. The kymora
// program uses it when no file is named; tests know where its spikes lie.
#pragma once

#include <cstdint>
#include <vector>

#include "host/recording/recording.h"
#include "host/recording/recording_source.h"

namespace Kymora {

// A spike the recording holds: its record, the tick where its waveform starts and its unit
// (0, 1 or 2: the tallest first).
struct SyntheticSpike {
  int record;
  int32_t tick;
  int unit;
};

struct SyntheticRecording {
  Recording recording;
  std::vector<SyntheticSpike> spikes;  // in record and tick order
};

// The units' peak heights on channel 1, in its units (mV); the noise has a standard deviation
// of kSyntheticNoise.
inline constexpr double kSyntheticPeaks[3] = {0.9, 0.6, 0.4};
inline constexpr double kSyntheticNoise = 0.02;

// MakeSyntheticRecording(): the same options give the same samples, bit for bit, on every
// machine (our own generator, no library distributions). Spikes keep at least 6 ms apart, so
// each one can be detected on its own.
SyntheticRecording MakeSyntheticRecording(const SyntheticOptions& options = {});

}  // namespace Kymora
