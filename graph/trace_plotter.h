// The trace plotters: YCPlotter draws a YCPlotData trace (y values at evenly spaced x) as one
// line through the samples, with a small cross at each sample when they lie far enough apart;
// YCPlotterEx draws a YCPlotDataEx trace, whose flags ask for the crosses. Single-colour
// traces are collected into short polylines drawn in batches (the waveform overlay draws
// thousands of traces), per-sample colours are drawn at once.
//
//   MGraph1::YCPlotterEx plotter;
//   plotter.SetData(&waveforms, 3, false);
//   plotter.Draw(dc, dc, plotRect, clipRect);
#pragma once

#include "graph/graph_drawer.h"
#include "graph/plot_data.h"

namespace MGraph1 {

// MarkerHalfSize(): one typographic point in whole pixels of the device, at least 1:
// max(2, trunc(dpi × 2 / 72)) / 2, with LOGPIXELSX or LOGPIXELSY as logPixelsIndex.
int MarkerHalfSize(HDC attributeDc, int logPixelsIndex);

// TraceDrawContext: one fetched trace, as DrawTraceCore draws it.
struct TraceDrawContext {
  TRect plotRect;
  TRect clipRect;
  int count = 0;
  const float* values = nullptr;
  double firstX = 0.0;
  double stepX = 0.0;
  COLORREF colour = 0;  // the plotter's colour
  // With colourStride 1 a colour per sample; with 0 the source's one colour.
  const COLORREF* colours = nullptr;
  int colourStride = 0;
  bool markers = false;
  int markerHalfWidth = 1;
  int markerHalfHeight = 1;
};

class YCPlotter : public Plotter {
 public:
  // Draw(): DrawTrace, then the plotter is clean.
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;  // 10
  bool IsDirty() override;                                                        // 27
  // DrawTrace(): copies the intervals into the source, fetches the trace (GetTrace) and draws
  // it; crosses when the samples lie at least four pixels apart on average.
  virtual void DrawTrace(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect);  // 28
  // DrawTraceCore(): the drawing both plotters share. A NaN value breaks the line; segments
  // that leave the plot are clipped; a sample off the plot gets no cross.
  virtual void DrawTraceCore(HDC dc, HDC attributeDc, TraceDrawContext& context);  // 29

 protected:
  // SyncIntervals(): a proper interval of the plotter that differs from the source's copy is
  // copied into it, and the source's data is marked changed.
  void SyncIntervals(YCPlotData& source);
  // BuildContext(): the context of a fetched trace; markers are the caller's.
  TraceDrawContext BuildContext(HDC attributeDc, const TRect& plotRect, const TRect& clipRect,
                                int count, const float* values, double firstX, double stepX,
                                const COLORREF* colours, const COLORREF* colour) const;
};

class YCPlotterEx : public YCPlotter {
 public:
  // DrawTrace(): as YCPlotter's, over GetTraceEx; its flags ask for the crosses.
  void DrawTrace(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;  // 28
};

}  // namespace MGraph1
