/*
 * Draws an x/y series as markers, single pixels and connecting lines, and records in the source's
 * pixel map which point lies on which plot pixel. SyncDomain and SyncRange copy the drawer's
 * intervals into the source and flag it as changed. Draw fetches the series, fills a
 * ScatterDrawContext and opens the map around DrawPoints, which walks the points once and uses the
 * map to leave out covered markers. The source's redrawPending and pointsAppended decide whether
 * the map is cleared first or added to.
 */
#include "graph/scatter_plotter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "graph/clip_segment.h"
#include "graph/scoped_pen.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {
namespace {

// The draw pass every scatter plotter of the process counts: a marker is covered only by one
// drawn in the same pass. Only the user-interface thread draws.
unsigned gPass = 0;

// Counted unsigned because wrapping is defined there, while overflow of a signed counter is not.
int NextPass() { return static_cast<int>(++gPass); }

// max(2, trunc(dpi × size / 72)): the marker half size in pixels for a size in points.
int MarkerPixels(HDC dc, int logPixelsIndex, double points) {
  // At 96 dpi a size of 3 points gives 4 pixels; 1 point would give 1 and is raised to 2.
  return std::max(2, PixelFromPosition(GetDeviceCaps(dc, logPixelsIndex) * points / 72.0));
}

int Clamped(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A clip end: saturated like a pixel position, so that a point far off still gives a finite
// direction; NaN stays NaN and the clip refuses it.
float ClipEnd(double position) {
  return static_cast<float>(std::clamp<double>(position, -kPixelLimit, kPixelLimit));
}

template <typename Source>
void SyncDomain(const GraphDrawer& drawer, Source* source) {
  // An empty, reversed or NaN interval is not passed on: the source keeps the last one it had.
  if (!source || !(drawer.domainMax > drawer.domainMin)) return;
  // Draw comes through here at each paint; without this return every paint would flag the data as
  // changed.
  if (source->domainMin == drawer.domainMin && source->domainMax == drawer.domainMax) return;
  source->domainMin = drawer.domainMin;
  source->domainMax = drawer.domainMax;
  source->SetDataChanged(true);
}

template <typename Source>
void SyncRange(const GraphDrawer& drawer, Source* source) {
  if (!source || !(drawer.rangeMax > drawer.rangeMin)) return;
  if (source->rangeMin == drawer.rangeMin && source->rangeMax == drawer.rangeMax) return;
  source->rangeMin = drawer.rangeMin;
  source->rangeMax = drawer.rangeMax;
  source->SetDataChanged(true);
}

}  // namespace

void XYCPlotterBase::OnDomainChanged() { SyncDomain(*this, GetData()); }
void XYCPlotterBase::OnRangeChanged() { SyncRange(*this, GetData()); }

void XYCPlotterBase::OnDataChanged() {
  OnDomainChanged();
  OnRangeChanged();
}

bool XYCPlotterBase::HasDataChanged() {
  const XYCPlotDataBase* source = GetData();
  return !source || source->redrawPending;
}

bool XYCPlotterBase::IsDirty() {
  if (dirty) return true;
  const XYCPlotDataBase* source = GetData();
  // Appended points call for a paint too, although HasDataChanged reports only a pending full
  // redraw.
  return source && (source->redrawPending || source->pointsAppended);
}

// Null both without data and for a source of another type, so callers must test the result.
XYCPlotDataBase* XYCPlotterBase::GetData() { return dynamic_cast<XYCPlotDataBase*>(data); }

XYCPlotData* XYCPlotter::GetData() { return dynamic_cast<XYCPlotData*>(data); }

void XYCPlotter::Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  XYCPlotData* source = GetData();
  if (!source) return;
  // Synchronised before the flags are read and the series is fetched, so that both already reflect
  // the new interval.
  SyncDomain(*this, source);
  SyncRange(*this, source);
  Series points;
  bool clearMap = true;
  // A plain repaint, with neither flag set, also takes this branch and rebuilds the map; only
  // appended points without a pending redraw go the other way.
  if (source->redrawPending || !source->pointsAppended) {
    if (!source->HasSeries(series) || !Fetch(*source, series, points)) {
      dirty = false;
      return;
    }
  } else {
    // Only appended: the points already drawn stay in the map.
    if (!Fetch(*source, series, points)) {
      dirty = false;
      return;
    }
    source->pointsAppended = false;
    clearMap = false;
  }
  source->redrawPending = false;

  ScatterDrawContext c;
  c.plotRect = plotRect;
  c.clipRect = clipRect;
  // A missing array or a negative count becomes 0, and DrawPoints then returns at once.
  c.count = points.x && points.y ? std::max(points.count, 0) : 0;
  c.x = points.x;
  c.y = points.y;
  c.domainMin = domainMin;
  c.domainMax = domainMax;
  c.rangeMax = rangeMax;
  c.rangeMin = rangeMin;
  // With colours per point, DrawPoints takes those for the points, and this single colour, the
  // plotter's own, serves the legend.
  c.colour = points.colours ? colour : points.colour;
  c.colours = points.colours;
  c.colourStride = points.colours ? 1 : 0;
  c.firstIndex = points.firstIndex;
  c.markers = (points.flags & XYCPlotData::kMarkers) != 0;
  c.lines = (points.flags & XYCPlotData::kLines) != 0;
  c.flags = points.flags;
  HDC metrics = attributeDc ? attributeDc : dc;
  c.markerHalfWidth = MarkerPixels(metrics, LOGPIXELSX, markerWidth);
  c.markerHalfHeight = MarkerPixels(metrics, LOGPIXELSY, markerHeight);

  if (clearMap) source->ClearPixelMap();
  uint64_t cookie = 0;
  const int width = Clamped(std::llabs(int64_t{plotRect.right} - plotRect.left));
  const int height = Clamped(std::llabs(int64_t{plotRect.bottom} - plotRect.top));
  // If the map does not open, the points are still drawn but not through the source's map, and
  // EndPixelMap is not called.
  if (source->BeginPixelMap(width, height, &cookie)) c.pixelMap = source;
  DrawPoints(dc, c);
  if (c.pixelMap) source->EndPixelMap();
  dirty = false;
}

void XYCPlotterBase::DrawPoints(HDC dc, ScatterDrawContext& c) {
  if (c.count < 1) return;
  if (!domainPixelTransform || !rangePixelTransform) return;
  const int pass = NextPass();
  const AxisTransform& xt = *domainPixelTransform;
  const AxisTransform& yt = *rangePixelTransform;
  const TRect& plot = c.plotRect;
  // The plot's bottom row is kept free, matching the clip box below: with bottom at 110, a py of
  // 108.9 is inside and 109 is off.
  const double lastRow = int64_t{plot.bottom} - 1.0;
  const bool recording = c.pixelMap && !(c.flags & XYCPlotData::kNoPixelMap);
  const int hw = c.markerHalfWidth;
  const int hh = c.markerHalfHeight;
  ScopedPen pen(dc, penStyle, penWidth, RGB(0, 0, 0));

  struct ClipSegment box;
  box.left = Clamped(int64_t{plot.left} + 1);
  box.top = plot.top;
  box.right = plot.right;
  box.bottom = Clamped(int64_t{plot.bottom} - 1);

  double prevX = -1.0;
  double prevY = -1.0;
  bool prevOff = true;
  bool prevNoY = false;
  for (int i = 0; i < c.count; ++i) {
    const COLORREF colour = c.colours ? c.colours[int64_t{i} * c.colourStride] : c.colour;
    const double px = (c.x[i] + xt.offset) * xt.scale + plot.left;
    const double py = (c.y[i] + yt.offset) * yt.scale + plot.top;
    // A NaN y keeps its tick on the top edge, but has no cell and no segment.
    const bool noY = std::isnan(py);
    // An infinite py fails one of the comparisons, but a NaN py passes them all, so such a point
    // is not off and can still get its tick.
    const bool off =
        !std::isfinite(px) || px < plot.left || px >= plot.right || py < plot.top || py >= lastRow;

    bool covered = false;
    if (recording && !off && !noY) {
      const int cellX = PixelFromPosition(px - plot.left);
      const int cellY = PixelFromPosition(py - plot.top);
      // The index counts within the whole series, not the fetched batch: with firstIndex 100, the
      // third point is 102.
      const int index = static_cast<int>(int64_t{i} + c.firstIndex);
      PixelMapEntry entry;
      if (c.pixelMap->GetPixel(cellX, cellY, entry)) {
        // Only the cell's latest entry counts: red, blue, red on one cell draws all three, since
        // the second red finds blue there. The cell is rewritten even when covered, so the map
        // names the last point on it.
        covered = entry.colour == colour && entry.pass == pass;
        c.pixelMap->SetPixel(cellX, cellY, c.x[i], c.y[i], index, colour, pass);
      } else {
        c.pixelMap->AddPixelEntry(cellX, cellY,
                                  PixelMapEntry{-1, c.x[i], c.y[i], index, pass, colour});
      }
    }

    // A NaN y breaks the line on both sides: of three points with the middle one NaN, neither
    // segment is drawn.
    if (c.lines && i > 0 && !noY && !prevNoY) {
      if (!off && !prevOff) {
        pen.Switch(colour);
        MoveToEx(dc, PixelFromPosition(prevX), PixelFromPosition(prevY), nullptr);
        LineTo(dc, PixelFromPosition(px), PixelFromPosition(py));
      } else {
        struct ClipSegment s = box;
        s.x0 = ClipEnd(prevX);
        s.y0 = ClipEnd(prevY);
        s.x1 = ClipEnd(px);
        s.y1 = ClipEnd(py);
        // Kept before the call because ClipSegment moves the ends in place; comparing afterwards
        // shows whether the far end was cut.
        const float endX = s.x1, endY = s.y1;
        if (ClipSegment(s)) {
          pen.Switch(colour);
          const int x0 = PixelFromPosition(s.x0), y0 = PixelFromPosition(s.y0);
          const int x1 = PixelFromPosition(s.x1), y1 = PixelFromPosition(s.y1);
          // A cut end lies on the edge: drawn from there so that its pixel is set.
          const bool endMoved = s.x1 != endX || s.y1 != endY;
          MoveToEx(dc, endMoved ? x1 : x0, endMoved ? y1 : y0, nullptr);
          LineTo(dc, endMoved ? x0 : x1, endMoved ? y0 : y1);
        }
      }
    }

    // A covered point has already had its line segment above; only its marker or pixel is saved.
    if (!off && !covered) {
      if (!c.markers) {
        // A NaN y has no row to set.
        if (!noY) SetPixel(dc, PixelFromPosition(px), PixelFromPosition(py), colour);
      } else {
        pen.Switch(colour);
        if (noY) {
          MoveToEx(dc, PixelFromPosition(px - hw), plot.top, nullptr);
          // The extra pixel makes up for the one LineTo leaves out: px = 50 with a half width of 4
          // sets 46 to 54.
          LineTo(dc, PixelFromPosition(px + hw + 1.0), plot.top);
        } else {
          DrawMarker(dc, PixelFromPosition(px), PixelFromPosition(py), hw, hh, colour, c.flags);
        }
      }
    }
    // Remembered for points outside the plot as well, so that a line coming in from there can be
    // clipped and drawn.
    prevX = px;
    prevY = py;
    prevOff = off;
    prevNoY = noY;
  }
  // Drawn last, on top of the points. A series without points returned earlier and gets neither
  // legend nor box.
  if (XYCPlotDataBase* source = GetData()) {
    if (c.flags & XYCPlotData::kLegend) DrawLegend(dc, c, *source);
    DrawErrorBox(dc, c, *source);
  }
  dirty = false;
}

}  // namespace MGraph1
