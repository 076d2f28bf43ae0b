// The bin plotter's dense drawing: a hundred thousand bins against five hundred on one plot
// 500 pixels wide, both drawn a pixel column at a time (bar style) on a cairo image in the
// same run. The columns, not the bins, make the GDI calls.
//
//   graph_bench --benchmark_filter=Bins --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "graph/bin_plotter.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr TRect kPlot{50, 0, 550, 300};

class Bins : public MGraph1::BinPlotDataV3 {
 public:
  explicit Bins(int count) : values(count) {
    std::mt19937 rng(23);
    std::gamma_distribution<float> height(2.0f, 40.0f);
    for (float& v : values) v = height(rng);
  }
  bool GetBins(MGraph1::BinRequest& r) override {
    r.origin = r.min;
    r.count = static_cast<int>(values.size());
    r.values = values.data();
    return true;
  }
  std::vector<float> values;
};

struct Histogram {
  explicit Histogram(Bins& bins)
      : xt{static_cast<double>(kPlot.right - kPlot.left) / bins.values.size(), 0.0} {
    plotter.domainPixelTransform = &xt;
    plotter.rangePixelTransform = &yt;
    plotter.SetData(&bins, 0, false);
    plotter.SetBinSize(1.0);
    plotter.SetDomain(0, static_cast<double>(bins.values.size()));
    plotter.SetStyle(MGraph1::Bar);
  }
  void Draw(HDC dc) {
    TRect plot = kPlot, clip = kPlot;
    plotter.Draw(dc, dc, plot, clip);
  }
  MGraph1::AxisTransform xt;
  MGraph1::AxisTransform yt{-1.0, -300.0};  // 0 on the bottom row
  MGraph1::BinPlotter plotter;
};

void BM_BinsDense(benchmark::State& state) {
  HDC dc = platform::CreateImageDC(600, 300);
  Bins many(100000), few(500);
  Histogram dense(many), reference(few);
  double denseSeconds = 0.0, referenceSeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    dense.Draw(dc);
    const auto t1 = Clock::now();
    reference.Draw(dc);
    const auto t2 = Clock::now();
    const double d = std::chrono::duration<double>(t1 - t0).count();
    denseSeconds += d;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(d);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ms"] = denseSeconds / iterations * 1e3;
  state.counters["ref_ms"] = referenceSeconds / iterations * 1e3;
  // 200 times the bins: how many times the time of 500 bins.
  state.counters["cost"] = denseSeconds / referenceSeconds;
}
BENCHMARK(BM_BinsDense)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
