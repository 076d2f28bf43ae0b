// The drawer's back buffer: painting a 100,000-point scatter when the buffer can be reused
// (nothing dirty: one copy, then the queens and annotations) against a full redraw of the
// content (a dirty plotter), both on the same cairo image in the same run.
//
//   graph_bench --benchmark_filter=Paint --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "graph/graph2d_drawer.h"
#include "graph/scatter_plotter.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr TRect kClient{0, 0, 640, 480};

class Points : public MGraph1::XYCPlotData {
 public:
  explicit Points(int count) {
    std::mt19937 rng(29);
    std::normal_distribution<float> width(2.0f, 0.6f), height(0.4f, 0.12f);
    for (int i = 0; i < count; ++i) {
      x.push_back(width(rng));
      y.push_back(height(rng));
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

// The Discriminator's plot in miniature: widths 0 to 4 ms against heights 0 to 1, without axes
// (a benchmark has no host), so the content is the grid-less frame and the scatter.
struct ScatterDrawer {
  ScatterDrawer() : points(100000) {
    drawer.clientRect = kClient;
    drawer.Layout(kClient, false);
    TRect plot;
    drawer.GetPlotRect(plot, kClient);
    drawer.SetDomainPixelTransform({plot.Width() / 4.0, 0.0});
    drawer.SetRangePixelTransform({-static_cast<double>(plot.Height()), -1.0});
    plotter.SetData(&points, 0, false);
    drawer.AddPlotter(&plotter, false);
  }
  Points points;
  MGraph1::XYCPlotter plotter;
  MGraph1::Graph2DDrawer drawer;
};

void BM_PaintReusedBuffer(benchmark::State& state) {
  HDC dc = platform::CreateImageDC(kClient.Width(), kClient.Height());
  ScatterDrawer scatter;
  scatter.drawer.Paint(dc, true, kClient);  // builds the buffer
  double reusedSeconds = 0.0, redrawSeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scatter.drawer.Paint(dc, true, kClient);
    const auto t1 = Clock::now();
    scatter.plotter.dirty = true;  // the reference: the whole content drawn again
    scatter.drawer.Paint(dc, true, kClient);
    const auto t2 = Clock::now();
    const double reused = std::chrono::duration<double>(t1 - t0).count();
    reusedSeconds += reused;
    redrawSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(reused);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ms"] = reusedSeconds / iterations * 1e3;
  state.counters["redraw_ms"] = redrawSeconds / iterations * 1e3;
  // How many times faster a paint that reuses the buffer is than one that redraws it.
  state.counters["speedup"] = redrawSeconds / reusedSeconds;
  DeleteDC(dc);
}
BENCHMARK(BM_PaintReusedBuffer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
