// A histogram view's paging over a replay of P pages (fixed duration, one pane), with the page
// menu brought up to date when the replay ends: linear in P. Counter per_page_vs_9000: this
// run's time per page over the time per page of a 9,000-page replay in the same run (about 1
// when linear, P / 9,000 when each page rebuilt the menu).
//
//   paging_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchView : public Neuvane::AnalysisView {
 public:
  BenchView() {
    paging_.mode = Neuvane::kPagingByDuration;
    paging_.fixedDuration = 0.1;
  }
  void Add(Neuvane::HistogramPane* pane) { panes_.push_back(pane); }
};

// Seconds for one replay of pages pages into a new view.
double SecondsToReplay(int pages) {
  BenchView view;
  view.Add(new Neuvane::HistogramPane(&view, u"Bench", nullptr, 0,
                                      Neuvane::UnitDisplayInfo::ForUnit(0)));
  std::vector<Neuvane::AnalysisEvent> events(1);
  events[0].kind = Neuvane::kAnalysisBlockStart;
  for (int i = 1; i < pages; ++i) {
    Neuvane::AnalysisEvent spike;
    spike.time = i * 0.1 + 0.05;
    events.push_back(spike);
  }
  const auto t0 = Clock::now();
  view.ClearAnalysis(false);
  for (const Neuvane::AnalysisEvent& e : events) {
    view.OnAnalysisEvent(e);
    view.OnSpike(0, e);
  }
  view.UpdateDisplay();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  benchmark::DoNotOptimize(view.PageCount());
  return seconds;
}

void BM_PagedReplay(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  double seconds = 0.0, reference = 0.0;
  for (auto _ : state) {
    seconds += SecondsToReplay(pages);
    reference += SecondsToReplay(9000);
  }
  state.counters["per_page_vs_9000"] = (seconds / pages) / (reference / 9000);
}

BENCHMARK(BM_PagedReplay)->Arg(9000)->Arg(18000)->Arg(36000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
