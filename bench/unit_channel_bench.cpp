// An hour's frequency channel at 20 kHz (72 million ticks, a unit firing at about 10 Hz): the
// host's computed channel as it is read (EventFrequency over the record's events, each block
// turned into raw values by the inverse transform and read back as scale * (raw + offset)),
// beside a plain loop that walks the same events once and writes 1 / the interval for every
// tick. Both give the same values (checked before timing). Counters: ratio (host time / plain
// loop time), events, and the milliseconds of each.
//
//   unit_channel_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "host/computed_expression.h"
#include "sdk/channel_calculation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSecondsPerTick = 1.0 / 20000.0;
constexpr int64_t kTicks = int64_t{3600} * 20000;
// The host reads computed channels in blocks of this many ticks.
constexpr size_t kBlock = 65536;

// Spike times of a unit at about 10 Hz with a 2 ms refractory gap, seeded: exact positions in
// ticks.
std::vector<double> UnitEvents() {
  std::mt19937_64 generator(7);
  std::exponential_distribution<double> interval(10.0);
  std::vector<double> positions;
  double seconds = 0.0;
  while (true) {
    seconds += 0.002 + interval(generator);
    const double tick = std::round(seconds / kSecondsPerTick);
    if (tick >= static_cast<double>(kTicks)) break;
    positions.push_back(tick);
  }
  return positions;
}

// The mapping of a 0 .. 200 Hz range onto the raw values, as the module sets it up.
struct Mapping {
  CalcValueTransform inverse;
  double scale;
  double offset;
};

Mapping FrequencyMapping() {
  const float range = 200.0f;
  const double scale = range / 64000.0f;
  const double offset = 32000.0;
  return {{1.0 / scale, -(scale * offset)}, scale, offset};
}

// The host's way, block by block; returns the sum of the values.
double HostChannel(const Kymora::ComputedRecord& record, const Mapping& m, std::vector<double>& raw,
                   std::vector<double>& values) {
  double sum = 0.0;
  for (int64_t from = 0; from < kTicks; from += static_cast<int64_t>(kBlock)) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(kBlock, kTicks - from));
    record.Evaluate(from, count, raw.data());
    for (size_t i = 0; i < count; ++i) raw[i] = (raw[i] + m.inverse.b) * m.inverse.a;
    for (size_t i = 0; i < count; ++i) values[i] = m.scale * (raw[i] + m.offset);
    for (size_t i = 0; i < count; ++i) sum += values[i];
  }
  return sum;
}

// The plain loop: one walk over the events, the frequency written for every tick.
double PlainLoop(const std::vector<double>& events, std::vector<double>& values) {
  double sum = 0.0;
  size_t next = 0;
  double held = 0.0;
  for (int64_t from = 0; from < kTicks; from += static_cast<int64_t>(kBlock)) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(kBlock, kTicks - from));
    for (size_t i = 0; i < count; ++i) {
      const auto tick = static_cast<double>(from + static_cast<int64_t>(i));
      while (next < events.size() && events[next] <= tick) {
        if (next > 0) held = 1.0 / ((events[next] - events[next - 1]) * kSecondsPerTick);
        ++next;
      }
      values[i] = held;
    }
    for (size_t i = 0; i < count; ++i) sum += values[i];
  }
  return sum;
}

void BM_HourOfFrequencyAt20kHz(benchmark::State& state) {
  const std::vector<double> events = UnitEvents();
  const Kymora::ComputedRecord record(
      Kymora::ParseComputedExpression("EventFrequency(U)"), events, kSecondsPerTick);
  const Mapping mapping = FrequencyMapping();
  std::vector<double> raw(kBlock);
  std::vector<double> values(kBlock);
  std::vector<double> plain(kBlock);
  // The same channel both ways, to rounding of the raw values.
  const double hostSum = HostChannel(record, mapping, raw, values);
  const double plainSum = PlainLoop(events, plain);
  if (std::abs(hostSum - plainSum) > 1e-6 * std::abs(plainSum))
    throw std::logic_error("the host's channel and the plain loop differ");

  double hostSeconds = 0.0;
  double plainSeconds = 0.0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    benchmark::DoNotOptimize(HostChannel(record, mapping, raw, values));
    const Clock::time_point t1 = Clock::now();
    benchmark::DoNotOptimize(PlainLoop(events, plain));
    const Clock::time_point t2 = Clock::now();
    hostSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["events"] = static_cast<double>(events.size());
  state.counters["host_ms"] = hostSeconds * 1e3 / iterations;
  state.counters["plain_ms"] = plainSeconds * 1e3 / iterations;
  state.counters["ratio"] = hostSeconds / plainSeconds;
}

BENCHMARK(BM_HourOfFrequencyAt20kHz)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
