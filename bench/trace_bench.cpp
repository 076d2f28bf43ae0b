// The trace plotter's drawing of the waveform overlay: a thousand single-colour traces of 40
// samples, drawn by DrawTraceCore (two-point polylines in batches, one PolyPolyline per batch)
// beside the same segments drawn with one LineTo each, on a cairo image and on a recording DC,
// in the same run.
//
//   graph_bench --benchmark_filter=Trace --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "graph/trace_plotter.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTraces = 1000;
constexpr int kSamples = 40;
constexpr TRect kPlot{60, 0, 860, 500};

// Spike-like waveforms, each shifted a little, across the whole plot.
const std::vector<std::vector<float>>& Waveforms() {
  static const std::vector<std::vector<float>> traces = [] {
    std::mt19937 rng(7);
    std::normal_distribution<float> shift(0.0f, 20.0f);
    std::vector<std::vector<float>> out(kTraces, std::vector<float>(kSamples));
    for (auto& t : out) {
      const float s = shift(rng);
      for (int j = 0; j < kSamples; ++j)
        t[j] = 250.0f + s - 180.0f * std::exp(-0.05f * (j - 12) * (j - 12)) +
               90.0f * std::exp(-0.02f * (j - 22) * (j - 22));
    }
    return out;
  }();
  return traces;
}

struct Drawing {
  MGraph1::AxisTransform xt{20.0, 0.0};  // sample j at left + 20 j
  MGraph1::AxisTransform yt{1.0, 0.0};
  MGraph1::YCPlotter plotter;
  COLORREF colour = RGB(0, 0, 255);

  Drawing() {
    plotter.domainPixelTransform = &xt;
    plotter.rangePixelTransform = &yt;
  }
  void Plotted(HDC dc) {
    for (const auto& t : Waveforms()) {
      MGraph1::TraceDrawContext c;
      c.plotRect = kPlot;
      c.clipRect = kPlot;
      c.count = kSamples;
      c.values = t.data();
      c.firstX = 0.0;
      c.stepX = 1.0;
      c.colour = colour;
      c.colours = &colour;
      c.colourStride = 0;
      plotter.DrawTraceCore(dc, dc, c);
    }
  }
  // The reference: a pen per trace and one LineTo per segment, the same pixel positions.
  void Reference(HDC dc) {
    for (const auto& t : Waveforms()) {
      HPEN pen = CreatePen(PS_SOLID, 1, colour);
      HGDIOBJ old = SelectObject(dc, pen);
      for (int j = 0; j < kSamples; ++j) {
        const int x = MGraph1::AxisPixel(xt, j, kPlot.left);
        const int y = MGraph1::PixelFromPosition(std::floor(t[j] + kPlot.top));
        if (j == 0)
          MoveToEx(dc, x, y, nullptr);
        else
          LineTo(dc, x, y);
      }
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
};

void Run(benchmark::State& state, HDC dc, bool recording) {
  Drawing drawing;
  double plotted = 0.0, reference = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    drawing.Plotted(dc);
    const auto t1 = Clock::now();
    drawing.Reference(dc);
    const auto t2 = Clock::now();
    if (recording) platform::ClearRecording(dc);
    const double d = std::chrono::duration<double>(t1 - t0).count();
    plotted += d;
    reference += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(d);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ms"] = plotted / iterations * 1e3;
  state.counters["ref_ms"] = reference / iterations * 1e3;
  // Above 1: the batched drawing is faster than a LineTo per segment.
  state.counters["ratio"] = reference / plotted;
}

void BM_TraceOnImage(benchmark::State& state) {
  HDC dc = platform::CreateImageDC(900, 520);
  Run(state, dc, false);
  DeleteDC(dc);
}
BENCHMARK(BM_TraceOnImage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TraceOnRecording(benchmark::State& state) {
  HDC dc = platform::CreateRecordingDC(900, 520);
  Run(state, dc, true);
  // GDI calls per pass of each way, counted once.
  Drawing drawing;
  drawing.Plotted(dc);
  state.counters["calls"] = static_cast<double>(platform::RecordingOf(dc)->records.size());
  platform::ClearRecording(dc);
  drawing.Reference(dc);
  state.counters["ref_calls"] = static_cast<double>(platform::RecordingOf(dc)->records.size());
  DeleteDC(dc);
}
BENCHMARK(BM_TraceOnRecording)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
