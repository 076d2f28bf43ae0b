// The detection step over long float recordings (20 and 50 kHz, 1 to 100 spikes per second),
// straight over the samples and through the source reader over a host record source, each
// timed beside a plain loop that finds the same crossings in the same run.
//
//   detection_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "analysis/detection/spike_detector.h"
#include "host/recording/float_sample_source.h"

namespace {

std::atomic<int64_t> gAllocations{0};

}  // namespace

// Every allocation is counted, so a figure can show that none happens per sample. Kept out of
// line: inlined into a caller, g++ takes the malloc/free pair for a mismatch.
__attribute__((noinline)) void* operator new(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSeconds = 60.0;
constexpr double kThreshold = 0.5;
constexpr double kPretrigger = 0.001;  // the module's default settings
constexpr double kTotal = 0.004;

struct Recording {
  std::shared_ptr<const std::vector<float>> samples;
  double secondsPerTick;
};

// Noise (sd 0.05) with biphasic 1 ms spikes of height 1 at Poisson times.
const Recording& GetRecording(int sampleRate, int spikeRate) {
  static std::map<std::pair<int, int>, Recording> cache;
  auto& r = cache[{sampleRate, spikeRate}];
  if (!r.samples) {
    std::mt19937 rng(static_cast<uint32_t>(sampleRate * 1000 + spikeRate));
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::exponential_distribution<double> gap(spikeRate);
    auto v = std::make_shared<std::vector<float>>(static_cast<size_t>(kSeconds * sampleRate));
    for (float& x : *v) x = noise(rng);
    const size_t spikeLength = static_cast<size_t>(sampleRate / 1000);
    for (double t = gap(rng); t < kSeconds; t += gap(rng)) {
      const size_t at = static_cast<size_t>(t * sampleRate);
      for (size_t i = 0; i < spikeLength && at + i < v->size(); ++i) {
        const double phase = static_cast<double>(i) / spikeLength;
        (*v)[at + i] += static_cast<float>(phase < 0.5 ? std::sin(phase * 2 * M_PI)
                                                       : 0.4 * std::sin(phase * 2 * M_PI));
      }
    }
    r.samples = v;
    r.secondsPerTick = 1.0 / sampleRate;
  }
  return r;
}

struct Found {
  size_t count = 0;
  int64_t tickSum = 0;
  bool operator==(const Found&) const = default;
};

// The reference: the same crossings with the same dead time, without keeping a window.
Found Reference(const std::vector<float>& s, double height, size_t pre, size_t total) {
  Found f;
  const size_t n = s.size();
  int level = 0;
  size_t i = 0;
  while (i < n) {
    const bool above = s[i] >= height;
    if (above && level == 2) {
      const size_t have = std::min(i, pre) + 1;
      const size_t end = have >= total ? i : i + (total - have);
      if (end >= n) break;
      ++f.count;
      f.tickSum += static_cast<int64_t>(i);
      level = s[end] >= height ? 1 : 2;
      i = end + 1;
      continue;
    }
    level = above ? 1 : 2;
    ++i;
  }
  return f;
}

struct NoUnits : Neuvane::SpikeSorter {
  bool ApplyManualAssignment(int32_t, int32_t, Neuvane::SpikeEvent&, int32_t) override {
    return false;
  }
  int32_t ClassifySpike(std::span<const float>, double, double, int32_t, int32_t,
                        uint32_t&) override {
    return -1;
  }
};

Neuvane::DetEx_EventDetectorParams MakeParams(const Recording& r) {
  Neuvane::DetEx_EventDetectorParams p;
  p.height = kThreshold;
  p.pretriggerTime = kPretrigger;
  p.totalTriggerTime = kTotal;
  p.secondsPerTick = r.secondsPerTick;
  p.ComputeTickCounts();
  return p;
}

Found InMemory(const Recording& r) {
  const auto p = MakeParams(r);
  Neuvane::DetEx_DetectorState state(0);
  state.runEnd = INT32_MAX;
  const std::vector<float>& s = *r.samples;
  Found f;
  size_t pos = 0;
  Neuvane::SpikeEvent event;
  while (pos < s.size()) {
    size_t used = 0;
    const bool found = Neuvane::DetectInSamples(state, p, std::span(s).subspan(pos),
                                                static_cast<int32_t>(pos), used, event);
    pos += used;
    if (!found) break;
    ++f.count;
    f.tickSum += event.tick;
  }
  return f;
}

Found ThroughReader(const Recording& r, Neuvane::SpikeSorter* store) {
  auto source = Kymora::FloatSampleSource::Make(r.samples, r.secondsPerTick);
  auto p = MakeParams(r);
  IUnknown* raw = source.Get();
  p.SetupSources(1, &raw);
  p.spikeStore = store;
  Neuvane::DetEx_DetectorState state(0);
  state.runEnd = INT32_MAX;
  Found f;
  Neuvane::SpikeEvent event;
  while (Neuvane::DetectStep(state, p, event)) {
    ++f.count;
    f.tickSum += event.tick;
  }
  return f;
}

enum Way { kInMemory = 0, kReader = 1, kReaderMeasured = 2 };

void BM_Detection(benchmark::State& state) {
  const int sampleRate = static_cast<int>(state.range(0));
  const int spikeRate = static_cast<int>(state.range(1));
  const auto way = static_cast<Way>(state.range(2));
  const Recording& r = GetRecording(sampleRate, spikeRate);
  const auto p = MakeParams(r);
  const auto pre = static_cast<size_t>(p.pretriggerTicks);
  const auto total = static_cast<size_t>(p.totalTicks);
  NoUnits store;

  double detectSeconds = 0;
  double referenceSeconds = 0;
  int64_t allocations = 0;
  Found found;
  for (auto _ : state) {
    const int64_t allocationsBefore = gAllocations.load();
    const auto t0 = Clock::now();
    found = way == kInMemory ? InMemory(r)
                             : ThroughReader(r, way == kReaderMeasured ? &store : nullptr);
    const auto t1 = Clock::now();
    allocations += gAllocations.load() - allocationsBefore;
    const Found reference = Reference(*r.samples, kThreshold, pre, total);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(reference);
    if (!(reference == found)) {
      state.SkipWithError("the detection and the reference loop found different crossings");
      break;
    }
    const double d = std::chrono::duration<double>(t1 - t0).count();
    detectSeconds += d;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(d);
  }
  const double samples =
      static_cast<double>(r.samples->size()) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(samples));
  state.counters["spikes"] = static_cast<double>(found.count);
  state.counters["MS/s"] = samples / detectSeconds / 1e6;
  state.counters["ref_MS/s"] = samples / referenceSeconds / 1e6;
  state.counters["ratio"] = referenceSeconds / detectSeconds;
  state.counters["allocs/run"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.SetLabel(way == kInMemory ? "in memory" : way == kReader ? "reader" : "reader+measure");
}

BENCHMARK(BM_Detection)
    ->ArgNames({"rate", "spikes", "way"})
    ->ArgsProduct({{20000, 50000}, {1, 10, 100}, {kInMemory, kReader, kReaderMeasured}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
