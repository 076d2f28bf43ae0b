// The NeuroExplorer file of 1,000,000 spikes over 10 records, in 4 to 128 units: one pass over
// the spikes whatever the number of units. Counters, each measured in the same run: vs_4_units
// (this build's time over the time of the same spikes in 4 units) and ratio (over a plain loop
// that writes the 1,000,000 timestamps).
//
//   nex_export_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/nex_export.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSpikes = 1000000;
constexpr double kSecondsPerTick = 1.0 / 20000;

struct Spikes {
  std::vector<TickPosition> positions;
  std::vector<int32_t> unitIds;
  std::vector<Neuvane::NexUnit> units;
};

// Spikes in store order over 10 records of 100,000,000 ticks, units drawn at random.
Spikes MakeSpikes(int unitCount) {
  Spikes s;
  std::mt19937 rng(static_cast<uint32_t>(unitCount));
  std::uniform_int_distribution<int32_t> unit(1, unitCount);
  for (size_t i = 0; i < kSpikes; ++i) {
    const auto record = static_cast<int32_t>(i / (kSpikes / 10));
    const auto tick = static_cast<int32_t>((i % (kSpikes / 10)) * 997);
    s.positions.push_back({tick, record});
    s.unitIds.push_back(unit(rng));
  }
  for (int u = 1; u <= unitCount; ++u) {
    const std::u16string name = u"unit " + std::u16string(1, static_cast<char16_t>(u'0' + u % 10));
    s.units.push_back({QMK::String(name.c_str()), u});
  }
  return s;
}

bool RecordStart(int32_t record, double& seconds) {
  seconds = record * 6000.0;
  return true;
}

double SecondsToBuild(const Spikes& s) {
  const auto t0 = Clock::now();
  const std::vector<uint8_t> file =
      Neuvane::BuildNexFile(s.units, s.positions, s.unitIds, kSecondsPerTick, RecordStart);
  benchmark::DoNotOptimize(file.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The reference: every spike's timestamp written once, little-endian, into a file's bytes.
double SecondsToWriteTimestamps(const Spikes& s) {
  const auto t0 = Clock::now();
  std::vector<uint8_t> bytes(4 * kSpikes);
  for (size_t i = 0; i < kSpikes; ++i) {
    double start = 0.0;
    RecordStart(s.positions[i].record, start);
    const auto t = static_cast<int32_t>(
        std::round((s.positions[i].tick * kSecondsPerTick + start) / kSecondsPerTick));
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(t >> (8 * b));
  }
  benchmark::DoNotOptimize(bytes.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_BuildNexFile(benchmark::State& state) {
  const Spikes spikes = MakeSpikes(static_cast<int>(state.range(0)));
  const Spikes four = MakeSpikes(4);
  double seconds = 0.0, fourSeconds = 0.0, referenceSeconds = 0.0;
  for (auto _ : state) {
    const double d = SecondsToBuild(spikes);
    fourSeconds += SecondsToBuild(four);
    referenceSeconds += SecondsToWriteTimestamps(spikes);
    seconds += d;
    state.SetIterationTime(d);
  }
  state.counters["vs_4_units"] = seconds / fourSeconds;
  state.counters["ratio"] = seconds / referenceSeconds;
}

BENCHMARK(BM_BuildNexFile)
    ->ArgName("units")
    ->Arg(4)
    ->Arg(32)
    ->Arg(128)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
