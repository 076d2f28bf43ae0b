// The histogram views' replay: 10^6 spikes of four units over 50 blocks, with a stimulus about
// every second and reference events at 10 Hz, fed to a view with a pane per unit as the
// analysis document replays its store (block starts and ends, stimuli before a spike at their
// position, reference events after it). Each view's time is reported beside a plain loop that
// bins the same values (every count the view made, at its bin's centre, in a shuffled order)
// into one vector per pane with their sum and sum of squares, in the same run: counter
// vs_plain_binning is the view's time over the loop's.
//
//   histogram_replay_bench --benchmark_counters_tabular=true
//
// A view is one line of kViews: its class and the paging it replays with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "views/analysis_event.h"
#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace {

using Clock = std::chrono::steady_clock;
using Neuvane::AnalysisEvent;
using Neuvane::AnalysisView;

constexpr int kUnits = 4;
constexpr int kBlocks = 50;
constexpr int kSpikesPerUnitAndBlock = 5000;  // 4 x 5,000 x 50 = 10^6 spikes
constexpr double kRateHz = 10.0;
constexpr double kReferenceRateHz = 10.0;
constexpr double kSecondsPerTick = 5e-5;

// The replayed stream, made once: positions on a 20 kHz tick grid, as the store holds them.
const std::vector<AnalysisEvent>& Stream() {
  static const std::vector<AnalysisEvent> stream = [] {
    std::mt19937_64 rng(20261221);
    std::exponential_distribution<double> interval(kRateHz);
    std::exponential_distribution<double> referenceInterval(kReferenceRateHz);
    std::uniform_real_distribution<double> stimulusInterval(0.8, 1.2);
    std::normal_distribution<double> height(0.0, 0.05);
    std::vector<AnalysisEvent> events;
    const auto event = [](int32_t kind, int32_t block, int64_t tick, int32_t unit = -1) {
      AnalysisEvent e;
      e.kind = kind;
      e.block = block;
      e.time = static_cast<double>(tick) * kSecondsPerTick;
      e.unit = unit;
      return e;
    };
    for (int32_t b = 0; b < kBlocks; ++b) {
      struct Spike {
        int64_t tick;
        int32_t unit;
        double height;
      };
      std::vector<Spike> spikes;
      for (int32_t u = 0; u < kUnits; ++u) {
        double t = 0.0;
        for (int i = 0; i < kSpikesPerUnitAndBlock; ++i) {
          t += interval(rng);
          spikes.push_back({std::llround(t / kSecondsPerTick), u, 0.2 * (u + 1) + height(rng)});
        }
      }
      std::sort(spikes.begin(), spikes.end(),
                [](const Spike& a, const Spike& b) { return a.tick < b.tick; });
      const int64_t last = spikes.back().tick;
      std::vector<int64_t> stimuli, references;
      for (double t = stimulusInterval(rng); t / kSecondsPerTick < last; t += stimulusInterval(rng))
        stimuli.push_back(std::llround(t / kSecondsPerTick));
      for (double t = referenceInterval(rng); t / kSecondsPerTick < last;
           t += referenceInterval(rng))
        references.push_back(std::llround(t / kSecondsPerTick));
      events.push_back(event(Neuvane::kAnalysisBlockStart, b, spikes.front().tick));
      size_t i = 0, j = 0;
      for (const Spike& s : spikes) {
        for (; i < stimuli.size() && stimuli[i] <= s.tick; ++i)
          events.push_back(event(Neuvane::kAnalysisStimulus, b, stimuli[i]));
        AnalysisEvent spike = event(Neuvane::kAnalysisSpike, b, s.tick, s.unit);
        spike.height = s.height;
        events.push_back(spike);
        for (; j < references.size() && references[j] <= s.tick; ++j)
          events.push_back(event(Neuvane::kAnalysisReference, b, references[j]));
      }
      events.push_back(event(Neuvane::kAnalysisBlockEnd, b, last));
    }
    return events;
  }();
  return stream;
}

// A view without window or document, as the document's tests drive views, with its paging.
template <class V>
class Bare : public V {
 public:
  Bare(int32_t mode, int32_t perPage) {
    this->paging_.mode = mode;
    this->paging_.blocksPerPage = perPage;
    this->paging_.sweepsPerPage = perPage;
  }
};

struct ViewCase {
  const char* name;
  std::function<std::unique_ptr<AnalysisView>()> make;
};

template <class V>
ViewCase Case(const char* name, int32_t mode, int32_t perPage = 1) {
  return {name, [=] { return std::unique_ptr<AnalysisView>(new Bare<V>(mode, perPage)); }};
}

// The views, each with the paging it replays with. Another view is one more line.
const ViewCase kViews[] = {
    Case<Neuvane::AmplitudeHistogramView>("Amplitude", Neuvane::kNoPaging),
    Case<Neuvane::InterSpikeIntervalView>("InterspikeInterval", Neuvane::kNoPaging),
    Case<Neuvane::RateMeterView>("RateMeter", Neuvane::kPagingByBlocks, 1),
    Case<Neuvane::PSTHView>("PSTH", Neuvane::kPagingByStimulus, 1000),
    Case<Neuvane::AutoCorrelationView>("Autocorrelation", Neuvane::kNoPaging),
    Case<Neuvane::CrossCorrelationView>("CrossCorrelation", Neuvane::kNoPaging),
};

std::unique_ptr<AnalysisView> Prepared(const ViewCase& c) {
  std::unique_ptr<AnalysisView> view = c.make();
  for (uint32_t u = 0; u < kUnits; ++u) view->AddUnitPane(u, nullptr);
  // What the panes' window set-up does: the view's width, the axis (a correlation's window).
  view->SetBinWidth(view->BinWidth());
  for (Neuvane::HistogramPane* pane : view->Panes()) pane->SetupXAxis();
  return view;
}

// Seconds for one replay into the view, as the document sends it.
double Replay(AnalysisView& view) {
  const auto t0 = Clock::now();
  view.ClearAnalysis(false);
  for (const AnalysisEvent& e : Stream()) {
    view.OnAnalysisEvent(e);
    if (e.kind == Neuvane::kAnalysisSpike)
      view.OnSpike(static_cast<uint32_t>(e.unit), e);
    else if (e.kind == Neuvane::kAnalysisReference)
      view.OnSpike(Neuvane::kReferenceUnitKey, e);
  }
  view.UpdateDisplay();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The values a replay binned: per pane, every count at its bin's centre, shuffled.
struct PaneValues {
  double gridStart = 0.0;
  double width = 1.0;
  std::vector<double> values;
};
std::vector<PaneValues> BinnedValues(const AnalysisView& view) {
  std::mt19937_64 rng(7);
  std::vector<PaneValues> panes;
  for (const Neuvane::HistogramPane* pane : view.Panes()) {
    PaneValues p{pane->GridStart(), pane->BinWidth(), {}};
    for (const std::vector<float>& page : pane->Pages())
      for (size_t k = 0; k < page.size(); ++k)
        p.values.insert(p.values.end(), static_cast<size_t>(page[k]),
                        p.gridStart + (static_cast<double>(k) + 0.5) * p.width);
    std::shuffle(p.values.begin(), p.values.end(), rng);
    panes.push_back(std::move(p));
  }
  return panes;
}

// Seconds for the plain loop: each value into bin floor((v - start) / w) of a growing vector,
// with its sum and sum of squares.
double PlainBinning(const std::vector<PaneValues>& panes, size_t& binned) {
  const auto t0 = Clock::now();
  binned = 0;
  for (const PaneValues& p : panes) {
    std::vector<float> counts;
    double sum = 0.0, squares = 0.0;
    for (const double v : p.values) {
      const double bin = std::floor((v - p.gridStart) / p.width);
      if (!(bin >= 0.0)) continue;
      const auto k = static_cast<size_t>(bin);
      if (k >= counts.size()) counts.resize(k + 1, 0.0f);
      counts[k] += 1.0f;
      sum += v;
      squares += v * v;
    }
    binned += p.values.size();
    benchmark::DoNotOptimize(counts.data());
    benchmark::DoNotOptimize(sum + squares);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Replay(benchmark::State& state, const ViewCase* c) {
  std::unique_ptr<AnalysisView> view = Prepared(*c);
  Replay(*view);
  const std::vector<PaneValues> values = BinnedValues(*view);
  double seconds = 0.0, reference = 0.0;
  size_t binned = 0;
  for (auto _ : state) {
    seconds += Replay(*view);
    reference += PlainBinning(values, binned);
  }
  state.counters["vs_plain_binning"] = seconds / reference;
  state.counters["values_binned"] = static_cast<double>(binned);
  state.counters["pages"] = view->PageCount();
  state.counters["replay_ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
}

const bool kRegistered = [] {
  for (const ViewCase& c : kViews)
    benchmark::RegisterBenchmark((std::string("BM_Replay/") + c.name).c_str(), BM_Replay, &c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
