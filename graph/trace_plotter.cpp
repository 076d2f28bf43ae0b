/*
 * Draws evenly spaced y samples as a clipped line with optional crosses. Draw calls the virtual
 * DrawTrace, which copies the plotter's intervals into the source, fetches the arrays and packs
 * them into a context; DrawTraceCore turns that context into GDI calls. The intervals go first so
 * that the fetch already finds the current ones. A single-colour trace passes through one shared
 * batch, while per-sample colours go straight to the DC.
 */
#include "graph/trace_plotter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graph/clip_segment.h"
#include "graph/scoped_pen.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {
namespace {

// A batch is drawn once it holds more than this many points.
constexpr size_t kBatchPoints = 128;

// The batch buffers every trace plotter shares: two-point polylines and their counts. They
// live for the process so their storage is reused; only the user-interface thread draws.
struct TraceBatch {
  std::vector<POINT> points;
  std::vector<DWORD> counts;

  void Clear() {
    points.clear();
    counts.clear();
  }
  void Flush(HDC dc) {
    if (!counts.empty())
      PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
    Clear();
  }
};

TraceBatch& SharedBatch() {
  static TraceBatch batch;
  return batch;
}

}  // namespace

int MarkerHalfSize(HDC attributeDc, int logPixelsIndex) {
  const int dpi = GetDeviceCaps(attributeDc, logPixelsIndex);
  // At 96 dpi 2.67 truncates to 2 and halves to 1; at 300 dpi 8.33 gives 8, then 4. Taking the
  // maximum before halving keeps the result at 1 or more.
  return std::max(2, PixelFromPosition(dpi * 2.0 / 72.0)) / 2;
}

void YCPlotter::Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  DrawTrace(dc, attributeDc, plotRect, clipRect);
  dirty = false;
}

bool YCPlotter::IsDirty() {
  if (dirty) return true;
  const auto* source = dynamic_cast<YCPlotData*>(data);
  return source && source->redrawPending;
}

void YCPlotter::SyncIntervals(YCPlotData& source) {
  // The strict comparison also turns down an empty, reversed or NaN interval, so the source then
  // keeps its own.
  if (domainMax > domainMin && (source.domainMin != domainMin || source.domainMax != domainMax)) {
    source.domainMin = domainMin;
    source.domainMax = domainMax;
    source.SetDataChanged(true);
  }
  if (rangeMax > rangeMin && (source.rangeMin != rangeMin || source.rangeMax != rangeMax)) {
    source.rangeMin = rangeMin;
    source.rangeMax = rangeMax;
    source.SetDataChanged(true);
  }
}

TraceDrawContext YCPlotter::BuildContext(HDC attributeDc, const TRect& plotRect,
                                         const TRect& clipRect, int count, const float* values,
                                         double firstX, double stepX, const COLORREF* colours,
                                         const COLORREF* colour) const {
  TraceDrawContext context;
  context.plotRect = plotRect;
  context.clipRect = clipRect;
  // Without values there is nothing to draw, whatever the count says.
  context.count = values ? std::max(count, 0) : 0;
  context.values = values;
  context.firstX = firstX;
  context.stepX = stepX;
  context.colour = this->colour;
  // Without an array this points at the caller's single colour, and stride 0 reads it again for
  // every sample. That variable must therefore outlive the context.
  context.colours = colours ? colours : colour;
  context.colourStride = colours ? 1 : 0;
  context.markerHalfWidth = MarkerHalfSize(attributeDc, LOGPIXELSX);
  context.markerHalfHeight = MarkerHalfSize(attributeDc, LOGPIXELSY);
  return context;
}

void YCPlotter::DrawTrace(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  auto* source = dynamic_cast<YCPlotData*>(data);
  if (!source) return;
  SyncIntervals(*source);
  int count = 0;
  double firstX = 0.0;
  double stepX = 0.0;
  const float* values = nullptr;
  const COLORREF* colours = nullptr;
  COLORREF colour = 0;
  if (!source->GetTrace(series, &count, &firstX, &stepX, &values, &colours, &colour)) return;
  // Cleared only after a successful fetch, so a refused one leaves a pending redraw pending and
  // IsDirty still reports it.
  source->redrawPending = false;
  TraceDrawContext context =
      BuildContext(attributeDc, plotRect, clipRect, count, values, firstX, stepX, colours, &colour);
  // A cross per sample when the samples lie at least four pixels apart on average.
  const int64_t width = std::llabs(int64_t{plotRect.right} - plotRect.left);
  // A plot 400 pixels wide gives a limit of 100: 99 samples get crosses, 100 do not.
  context.markers = count < width / 4;
  DrawTraceCore(dc, attributeDc, context);
}

void YCPlotterEx::DrawTrace(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  auto* source = dynamic_cast<YCPlotDataEx*>(data);
  if (!source) return;
  SyncIntervals(*source);
  int count = 0;
  double firstX = 0.0;
  double stepX = 0.0;
  const float* values = nullptr;
  const COLORREF* colours = nullptr;
  COLORREF colour = 0;
  unsigned flags = 0;
  if (!source->GetTraceEx(series, &count, &firstX, &stepX, &values, &colours, &colour, &flags))
    return;
  source->redrawPending = false;
  TraceDrawContext context =
      BuildContext(attributeDc, plotRect, clipRect, count, values, firstX, stepX, colours, &colour);
  context.markers = (flags & YCPlotDataEx::kMarkers) != 0;
  DrawTraceCore(dc, attributeDc, context);
}

void YCPlotter::DrawTraceCore(HDC dc, HDC, TraceDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  const AxisTransform& xt = *domainPixelTransform;
  const AxisTransform& yt = *rangePixelTransform;
  const TRect& plot = c.plotRect;
  const bool batched = c.colourStride == 0;
  TraceBatch& batch = SharedBatch();
  batch.Clear();
  ScopedPen pen(dc, penStyle, penWidth, RGB(0, 0, 0));

  auto emit = [&](int xa, int ya, int xb, int yb) {
    if (batched) {
      batch.points.push_back(POINT{xa, ya});
      batch.points.push_back(POINT{xb, yb});
      batch.counts.push_back(2);
    } else {
      MoveToEx(dc, xa, ya, nullptr);
      LineTo(dc, xb, yb);
    }
  };
  auto switchPen = [&](COLORREF colour) {
    // What the batch holds was collected under the current pen.
    if (colour != pen.Colour() && batched) batch.Flush(dc);
    pen.Switch(colour);
  };

  struct ClipSegment box;
  // The clip box starts one column inside the plot and ends on its last row. The sums are done in
  // 64 bits and clamped, so extreme rectangles cannot overflow.
  box.left = static_cast<int32_t>(std::min<int64_t>(int64_t{plot.left} + 1, INT32_MAX));
  box.top = plot.top;
  box.right = plot.right;
  box.bottom = static_cast<int32_t>(std::max<int64_t>(int64_t{plot.bottom} - 1, INT32_MIN));
  const int64_t lastRow = int64_t{plot.bottom} - 1;

  int prevX = -1;
  int prevY = -1;
  bool prevOff = true;
  bool gap = true;
  const COLORREF* colourAt = c.colours;
  for (int j = 0; j < c.count; ++j) {
    const COLORREF colour = colourAt ? *colourAt : c.colour;
    // Advanced before the NaN test, so that a skipped sample still uses up its colour and later
    // ones stay paired.
    if (colourAt) colourAt += c.colourStride;
    const float value = c.values[j];
    if (std::isnan(value)) {
      gap = true;
      continue;
    }
    // Floor rather than truncation: with the plot's top at 0, a position of -0.5 becomes row -1
    // and counts as off the plot, not as row 0.
    const int y = PixelFromPosition(std::floor((value + yt.offset) * yt.scale + plot.top));
    const int x = AxisPixel(xt, j * c.stepX + c.firstX, plot.left);
    const bool off = y < plot.top || y > lastRow || x < plot.left || x >= plot.right;
    if (!gap) {
      // Both ends are visible, so the previous sample has already set the pen. With per-sample
      // colours such a segment takes the colour of its start, whereas a clipped one takes that of
      // its end.
      if (!prevOff && !off) {
        emit(prevX, prevY, x, y);
      } else {
        // The struct keyword is needed because the function ClipSegment hides the type of the same
        // name.
        struct ClipSegment s = box;
        s.x0 = static_cast<float>(prevX);
        s.y0 = static_cast<float>(prevY);
        s.x1 = static_cast<float>(x);
        s.y1 = static_cast<float>(y);
        if (ClipSegment(s)) {
          switchPen(colour);
          const int x0 = PixelFromPosition(s.x0), y0 = PixelFromPosition(s.y0);
          const int x1 = PixelFromPosition(s.x1), y1 = PixelFromPosition(s.y1);
          // A cut end lies on the plot's edge: drawn from there, its pixel is set, and the
          // pixel the line leaves out is the start, which the line before already covers.
          if (s.x1 != static_cast<float>(x) || s.y1 != static_cast<float>(y))
            emit(x1, y1, x0, y0);
          else
            emit(x0, y0, x1, y1);
        }
      }
    }
    if (!off) {
      // Done even without crosses, because the next unclipped segment relies on this pen.
      switchPen(colour);
      if (c.markers) {
        const int hw = c.markerHalfWidth;
        const int hh = c.markerHalfHeight;
        // LineTo and PolyPolyline leave out the end pixel, hence the extra 1. With half sizes of 1
        // at (10, 10) the stroke runs from (9, 11) to (12, 8) and sets columns 9 to 11.
        emit(x - hw, y + hh, x + hw + 1, y - hh - 1);
        emit(x - hw, y - hh, x + hw + 1, y + hh + 1);
      }
    }
    // One sample adds at most three segments, or six points, so the batch never holds more than
    // 134 points.
    if (batched && batch.points.size() > kBatchPoints) batch.Flush(dc);
    prevX = x;
    prevY = y;
    prevOff = off;
    gap = false;
  }
  // The remainder must go out while the pen is still selected, before its destructor restores the
  // DC.
  if (batched) batch.Flush(dc);
}

}  // namespace MGraph1
