// The detection step over long float recordings (20 and 50 kHz, 1 to 100 spikes per second),
// straight over the samples and through the source reader over a host record source, and the
// detector enumerator as the host drives it (Next streaming a record, FindEvent with warm and
// cold checkpoints), each timed beside a plain loop that finds the same crossings in the same
// run.
//
//   detection_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "analysis/detection/detector_enumerator.h"
#include "analysis/detection/spike_detector.h"
#include "host/recording/float_sample_source.h"

namespace {

// Counts calls of operator new in the whole process and is never reset, so a reader takes the
// difference of two loads, as BM_Detection does around its timed run.
std::atomic<int64_t> gAllocations{0};

}  // namespace

// Every allocation is counted, so a figure can show that none happens per sample. Kept out of
// line: inlined into a caller, g++ takes the malloc/free pair for a mismatch.
__attribute__((noinline)) void* operator new(size_t size) {
  // Relaxed order is enough: the counter is only a tally, and no other data is published through
  // it.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failed allocation here, so a request for
  // zero bytes asks for one.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Must stay paired with the malloc in operator new above; frees are not counted.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSeconds = 60.0;
// Ten standard deviations above the noise and half the height of a lone spike, so noise alone
// practically never crosses it.
constexpr double kThreshold = 0.5;
constexpr double kPretrigger = 0.001;  // the module's default settings
constexpr double kTotal = 0.004;

struct Recording {
  std::shared_ptr<const std::vector<float>> samples;
  double secondsPerTick;
};

// Noise (sd 0.05) with biphasic 1 ms spikes of height 1 at Poisson times.
const Recording& GetRecording(int sampleRate, int spikeRate) {
  // References to map elements stay valid when other entries are added, so callers may keep the
  // returned Recording, as EnumeratorRun does, while later benchmarks add theirs.
  static std::map<std::pair<int, int>, Recording> cache;
  auto& r = cache[{sampleRate, spikeRate}];
  if (!r.samples) {
    // The seed depends only on the two rates, so a given pair yields the same noise and spikes in
    // every run of one build.
    std::mt19937 rng(static_cast<uint32_t>(sampleRate * 1000 + spikeRate));
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::exponential_distribution<double> gap(spikeRate);
    auto v = std::make_shared<std::vector<float>>(static_cast<size_t>(kSeconds * sampleRate));
    for (float& x : *v) x = noise(rng);
    const size_t spikeLength = static_cast<size_t>(sampleRate / 1000);
    // Gaps have a mean of 1/spikeRate seconds and no lower limit, so spikes can overlap and add
    // up, or fall into the dead time of the one before. The count found can therefore lie below
    // spikeRate * 60.
    for (double t = gap(rng); t < kSeconds; t += gap(rng)) {
      const size_t at = static_cast<size_t>(t * sampleRate);
      for (size_t i = 0; i < spikeLength && at + i < v->size(); ++i) {
        // One sine period with its second half scaled down: at 20 kHz a spike has 20 samples, so i
        // = 5 gives phase 0.25 and +1, and i = 15 gives phase 0.75 and -0.4.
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

// Two searches are compared by the number of crossings and the sum of their ticks, which needs no
// list of events; a shifted crossing changes the sum unless another shift offsets it.
struct Found {
  size_t count = 0;
  int64_t tickSum = 0;
  bool operator==(const Found&) const = default;
};

// The reference: the same crossings with the same dead time, without keeping a window.
Found Reference(std::span<const float> s, double height, size_t pre, size_t total) {
  Found f;
  const size_t n = s.size();
  // 0 before the first sample, 1 when the last sample looked at was at or above the height, 2 when
  // it was below. Only a step from 2 to above counts, so a record that starts above the height has
  // no crossing there.
  int level = 0;
  size_t i = 0;
  while (i < n) {
    const bool above = s[i] >= height;
    if (above && level == 2) {
      // The samples of the window already passed, the crossing included; fewer than pre exist
      // before it near the start. With pre = 20 and total = 80, a crossing at 1000 has 21 and ends
      // at 1059, while one at 5 has 6 and ends at 79.
      const size_t have = std::min(i, pre) + 1;
      const size_t end = have >= total ? i : i + (total - have);
      // A window that runs past the record is no event, and since a later crossing never ends
      // earlier, the search can stop here.
      if (end >= n) break;
      ++f.count;
      f.tickSum += static_cast<int64_t>(i);
      // The samples inside the window are skipped, but its last one sets the level: if it is still
      // above the height, the signal must first fall below before the next crossing counts.
      level = s[end] >= height ? 1 : 2;
      i = end + 1;
      continue;
    }
    level = above ? 1 : 2;
    ++i;
  }
  return f;
}

// A store that assigns no unit: it refuses every manual assignment and classifies every spike as
// -1, so a run with a store adds no sorting work of its own.
struct NoUnits : Neuvane::SpikeSorter {
  bool ApplyManualAssignment(int32_t, int32_t, Neuvane::SpikeEvent&, int32_t) override {
    return false;
  }
  int32_t ClassifySpike(std::span<const float>, double, double, int32_t, int32_t,
                        uint32_t&) override {
    return -1;
  }
};

// The tick counts are computed last, once the times and the tick length are in place. The
// benchmarks hand the resulting pretriggerTicks and totalTicks to Reference, so both sides use the
// same window.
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
  // Far beyond the last tick of these records (3,000,000 samples at 50 kHz), so the end of the
  // samples is what ends the search.
  state.runEnd = INT32_MAX;
  const std::vector<float>& s = *r.samples;
  Found f;
  size_t pos = 0;
  Neuvane::SpikeEvent event;
  while (pos < s.size()) {
    size_t used = 0;
    // Each call gets the samples not yet used and the tick of the first of them, and reports at
    // most one event. The same state must go into every call, as it carries the search from one
    // piece to the next.
    const bool found = Neuvane::DetectInSamples(state, p, std::span(s).subspan(pos),
                                                static_cast<int32_t>(pos), used, event);
    pos += used;
    if (!found) break;
    ++f.count;
    f.tickSum += event.tick;
  }
  return f;
}

// Runs the same search through DetectStep, which fetches its own samples from the source. The
// source is declared before the parameters that are set up with it, so it is released after they
// are gone.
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

// The values travel as the third benchmark argument and are cast back in BM_Detection.
enum Way { kInMemory = 0, kReader = 1, kReaderMeasured = 2 };

// Each iteration runs one form of the detection and then the reference loop over the same samples,
// and gives up if their crossings differ. Building the parameters, and for the reader its source,
// falls inside the timed part.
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
    // Read before the clock starts and again after it stops, so the reference loop is left out but
    // the set-up allocations of the run are included.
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
  // Speed relative to the reference loop: 0.5 means that the detection took twice as long.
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

// The detector enumerator with the module's default settings over a host record source.
struct EnumeratorRun {
  // The parameters are set once, before the first Setup; later calls of Setup renew only the
  // source and the enumerator's readers.
  explicit EnumeratorRun(const Recording& r) : recording(r) {
    cls.CreateInstance(nullptr, enumerator.Out());
    events = enumerator.As<IEnumEventEx>();
    // Repeats kThreshold, kPretrigger and kTotal as text. They must change together, or the
    // enumerator and the reference, whose window comes from MakeParams, would find different
    // crossings.
    const QMK::String text(u"SpikeDet 0 0.5 0.001 0.004 0 0 0 -1 -1 -1 -1");
    int32_t flags = 0;
    enumerator->SetParameters(text.Rep(), &flags);
    Setup();
  }
  // A new set-up: new readers, no checkpoints.
  void Setup() {
    source = Kymora::FloatSampleSource::Make(recording.samples, recording.secondsPerTick);
    IUnknown* raw = static_cast<IFloatSampleSource*>(source.Get());
    enumerator->Setup(0, 1, &raw, nullptr, recording.secondsPerTick, 0);
  }
  // Every event of the record, read with Next into a buffer of 1024 events.
  Found StreamAll() {
    Found f;
    for (;;) {
      int32_t count = 0;
      int32_t position = 0;
      // The capacity is passed in bytes, 1024 * 48 = 49152, not in events.
      const HRESULT hr = events->Next(static_cast<int32_t>(buffer.size()), INT32_MAX,
                                      buffer.data(), &count, &position);
      // The events are added before the result is checked, so a last batch that comes with
      // something other than S_OK still counts.
      for (int32_t i = 0; i < count; ++i) {
        int32_t tick;
        // Events lie 48 bytes apart with the tick in the first four; memcpy reads it from the byte
        // buffer without alignment or aliasing trouble.
        std::memcpy(&tick, buffer.data() + static_cast<size_t>(i) * 48, 4);
        ++f.count;
        f.tickSum += tick;
      }
      if (hr != S_OK) return f;
    }
  }

  const Recording& recording;
  // Declared before the interface pointers, so the class object is destroyed only after they are
  // released.
  Neuvane::SpikeDetClass cls{&Neuvane::spikeDetDescriptor};
  ComPtr<ICalcEnum> enumerator;
  ComPtr<IEnumEventEx> events;
  ComPtr<Kymora::FloatSampleSource> source;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(1024 * 48);
};

void BM_EnumeratorNext(benchmark::State& state) {
  const Recording& r =
      GetRecording(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  EnumeratorRun run(r);
  const auto p = MakeParams(r);
  double detectSeconds = 0;
  double referenceSeconds = 0;
  Found found;
  for (auto _ : state) {
    // Outside the timed part: without it, every iteration after the first would find the
    // checkpoints and the position left by the one before.
    run.Setup();
    const auto t0 = Clock::now();
    found = run.StreamAll();
    const auto t1 = Clock::now();
    const Found reference = Reference(*r.samples, kThreshold,
                                      static_cast<size_t>(p.pretriggerTicks),
                                      static_cast<size_t>(p.totalTicks));
    const auto t2 = Clock::now();
    if (!(reference == found)) {
      state.SkipWithError("the enumerator and the reference loop found different crossings");
      break;
    }
    const double d = std::chrono::duration<double>(t1 - t0).count();
    detectSeconds += d;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(d);
  }
  const double iterations = static_cast<double>(state.iterations());
  const double samples = static_cast<double>(r.samples->size()) * iterations;
  state.counters["spikes"] = static_cast<double>(found.count);
  state.counters["kev/s"] = static_cast<double>(found.count) * iterations / detectSeconds / 1e3;
  state.counters["MS/s"] = samples / detectSeconds / 1e6;
  state.counters["ref_MS/s"] = samples / referenceSeconds / 1e6;
  state.counters["ratio"] = referenceSeconds / detectSeconds;
}

BENCHMARK(BM_EnumeratorNext)
    ->ArgNames({"rate", "spikes"})
    ->ArgsProduct({{20000, 50000}, {1, 100}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// FindEvent forward from random ticks of a 60 s record. Warm: the record was read once, so
// every search starts at the checkpoint of its chunk. Cold: the checkpoints are dropped before
// every search, which then detects from the record's start. The reference loop scans from the
// record's start to the same tick, as a detector without checkpoints would.
void BM_FindEvent(benchmark::State& state) {
  const Recording& r = GetRecording(static_cast<int>(state.range(0)), 10);
  const bool warm = state.range(1) != 0;
  EnumeratorRun run(r);
  if (warm) run.StreamAll();
  const auto p = MakeParams(r);
  // A fixed seed makes the warm and the cold run search from the same sequence of ticks.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> at(0, static_cast<int32_t>(r.samples->size()) - 1);
  double findSeconds = 0;
  double referenceSeconds = 0;
  int64_t searches = 0;
  for (auto _ : state) {
    const int32_t tick = at(rng);
    // Done before the clock starts, so a cold figure holds the search but not the cost of dropping
    // the checkpoints.
    if (!warm) run.enumerator->InvalidateRecords(nullptr, nullptr, nullptr, 0, -1);
    const auto t0 = Clock::now();
    const HRESULT hr = run.events->FindEvent(0, tick, 0, -1);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(hr);
    // The span ends just before the tick, so the reference time grows with it, from nothing at
    // tick 0 to nearly the whole record. Its result is not compared with that of FindEvent; only
    // the times are used.
    const Found reference =
        Reference(std::span<const float>(*r.samples).first(static_cast<size_t>(tick)), kThreshold,
                  static_cast<size_t>(p.pretriggerTicks), static_cast<size_t>(p.totalTicks));
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(reference);
    const double d = std::chrono::duration<double>(t1 - t0).count();
    findSeconds += d;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    ++searches;
    state.SetIterationTime(d);
  }
  state.counters["us/find"] = findSeconds / static_cast<double>(searches) * 1e6;
  state.counters["ref_us"] = referenceSeconds / static_cast<double>(searches) * 1e6;
  // Above 1 when FindEvent is faster on average than scanning from the record's start.
  state.counters["ratio"] = referenceSeconds / findSeconds;
  state.SetLabel(warm ? "warm" : "cold");
}

BENCHMARK(BM_FindEvent)
    ->ArgNames({"rate", "warm"})
    ->ArgsProduct({{20000, 50000}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
