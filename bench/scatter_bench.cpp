// The scatter plotter on a dense scatter: a million points on ten thousand distinct pixels
// beside ten thousand points, one on each of the same pixels, drawn on a cairo image in the
// same run. Covered markers are skipped, so the cost follows the pixels more than the points.
//
//   graph_bench --benchmark_filter=Scatter --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "graph/scatter_plotter.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGrid = 100;  // 100 x 100 pixels, 4 apart
constexpr TRect kPlot{0, 0, 420, 420};

class Points : public MGraph1::XYCPlotData {
 public:
  explicit Points(int count, bool shuffled) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> cell(0, kGrid * kGrid - 1);
    for (int i = 0; i < count; ++i) {
      const int c = shuffled ? cell(rng) : i % (kGrid * kGrid);
      x.push_back(10.0f + 4.0f * static_cast<float>(c % kGrid) + 0.25f);
      y.push_back(10.0f + 4.0f * static_cast<float>(c / kGrid) + 0.25f);
    }
  }
  bool GetPoints(int, int* count, int* first, const float** px, const float** py,
                 const COLORREF** colours, COLORREF* colour, unsigned* flags) override {
    *count = static_cast<int>(x.size());
    *first = 0;
    *px = x.data();
    *py = y.data();
    *colours = nullptr;
    *colour = RGB(0, 0, 200);
    *flags = kMarkers;
    return true;
  }
  std::vector<float> x, y;
};

struct Scatter {
  explicit Scatter(Points& points) {
    plotter.domainPixelTransform = &identity;
    plotter.rangePixelTransform = &identity;
    plotter.SetData(&points, 0, false);
  }
  void Draw(HDC dc) {
    TRect plot = kPlot, clip = kPlot;
    plotter.Draw(dc, dc, plot, clip);
  }
  MGraph1::AxisTransform identity{1.0, 0.0};
  MGraph1::XYCPlotter plotter;
};

void BM_ScatterDense(benchmark::State& state) {
  HDC dc = platform::CreateImageDC(kPlot.right, kPlot.bottom);
  Points million(1000000, true), reference(kGrid * kGrid, false);
  Scatter dense(million), plain(reference);
  double denseSeconds = 0.0, referenceSeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    dense.Draw(dc);
    const auto t1 = Clock::now();
    plain.Draw(dc);
    const auto t2 = Clock::now();
    const double d = std::chrono::duration<double>(t1 - t0).count();
    denseSeconds += d;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(d);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["pixels"] = static_cast<double>(million.pixelMap.size());
  state.counters["ms"] = denseSeconds / iterations * 1e3;
  state.counters["ref_ms"] = referenceSeconds / iterations * 1e3;
  // A hundred times the points: how many times the time of one marker per pixel.
  state.counters["cost"] = denseSeconds / referenceSeconds;
}
BENCHMARK(BM_ScatterDense)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
