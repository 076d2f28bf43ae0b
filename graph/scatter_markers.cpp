// The scatter plotter's shapes: markers for every shape bit, the legend and the error box.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "graph/scatter_plotter.h"
#include "graph/scoped_pen.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {
namespace {

// The shape bits in the order that decides between several: the first set one wins.
constexpr unsigned kShapes[] = {
    XYCPlotData::kFilledUpTriangle,   XYCPlotData::kFilledSquare,     XYCPlotData::kFilledDiamond,
    XYCPlotData::kFilledDownTriangle, XYCPlotData::kOpenUpTriangle,   XYCPlotData::kOpenSquare,
    XYCPlotData::kOpenDiamond,        XYCPlotData::kOpenDownTriangle,
};

// The result is one shape even when several bits are set: a filled diamond together with an open
// square gives the diamond. 0 means that no shape bit is set, which DrawMarker draws as a cross.
unsigned FirstShape(unsigned flags) {
  for (unsigned shape : kShapes)
    if (flags & shape) return shape;
  return 0;
}

void FillPolygon(HDC dc, HBRUSH brush, const POINT* points, int count) {
  // Filled through a region, so the pen selected in the DC adds no outline and the brush need not
  // be selected.
  HRGN region = CreatePolygonRgn(points, count, ALTERNATE);
  FillRgn(dc, region, brush);
  DeleteObject(region);
}

// An open figure in the current pen, back to its first point.
void Outline(HDC dc, std::initializer_list<POINT> points) {
  // LineTo leaves out its end pixel; the next side starts there and sets it, and the closing side
  // ends on a pixel already drawn. The list must hold at least one point.
  MoveToEx(dc, points.begin()->x, points.begin()->y, nullptr);
  for (auto p = std::next(points.begin()); p != points.end(); ++p) LineTo(dc, p->x, p->y);
  LineTo(dc, points.begin()->x, points.begin()->y);
}

int Clamped(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void XYCPlotterBase::DrawMarker(HDC dc, int x, int y, int hw, int hh, COLORREF colour,
                                unsigned flags) const {
  // Positions and half sizes are pixel positions from the helper (at most 2^29), so these
  // sums stay inside the int range.
  const int e = PixelFromPosition(hw * 2.5);
  // Filled shapes reach 2.5 half sizes from the centre: a half size of 4 gives 10 pixels.
  const int f = PixelFromPosition(hh * 2.5);
  const unsigned shape = FirstShape(flags);
  // The range test holds only as long as no open shape's constant lies between these two. Inside
  // it, the final else is left with the down triangle.
  if (shape >= XYCPlotData::kFilledUpTriangle && shape <= XYCPlotData::kFilledDownTriangle) {
    HBRUSH brush = CreateSolidBrush(colour);
    if (shape == XYCPlotData::kFilledUpTriangle) {
      const POINT p[] = {{x, y - f}, {x - e, y + f}, {x + e, y + f}};
      FillPolygon(dc, brush, p, 3);
    } else if (shape == XYCPlotData::kFilledSquare) {
      HRGN region = CreateRectRgn(x - e, y + f, x + e, y - f);
      FillRgn(dc, region, brush);
      DeleteObject(region);
    } else if (shape == XYCPlotData::kFilledDiamond) {
      const POINT p[] = {{x - e, y}, {x, y + f}, {x + e, y}, {x, y - f}};
      FillPolygon(dc, brush, p, 4);
    } else {
      const POINT p[] = {{x, y + f}, {x - e, y - f}, {x + e, y - f}};
      FillPolygon(dc, brush, p, 3);
    }
    DeleteObject(brush);
    return;
  }
  // Open triangles and the open square reach two half sizes out, 8 pixels for 4, while the open
  // diamond uses the same 2.5 as the filled shapes.
  const int w2 = 2 * hw;
  const int h2 = 2 * hh;
  switch (shape) {
    case XYCPlotData::kOpenUpTriangle:
      Outline(dc, {{x, y - h2}, {x - w2, y + h2}, {x + w2, y + h2}});
      return;
    case XYCPlotData::kOpenSquare:
      Outline(dc, {{x - w2, y + h2}, {x + w2, y + h2}, {x + w2, y - h2}, {x - w2, y - h2}});
      return;
    case XYCPlotData::kOpenDiamond:
      Outline(dc, {{x - e, y}, {x, y + f}, {x + e, y}, {x, y - f}});
      return;
    case XYCPlotData::kOpenDownTriangle:
      Outline(dc, {{x, y + h2}, {x - w2, y - h2}, {x + w2, y - h2}});
      return;
    default: {
      // One pixel further for a pen one pixel wide, so that the last pixel is drawn.
      const int g = PixelFromPosition(2.0 - penWidth);
      // Both strokes run from left to right, so the correction is added at the right end only. It
      // is 1 for a pen width of 1, 0 for 2 and negative for wider pens, which shortens the
      // strokes.
      MoveToEx(dc, x - hw, y + hh, nullptr);
      LineTo(dc, x + hw + g, y - hh - g);
      MoveToEx(dc, x - hw, y - hh, nullptr);
      LineTo(dc, x + hw + g, y + hh + g);
    }
  }
}

void XYCPlotterBase::DrawLegend(HDC dc, const ScatterDrawContext& c, XYCPlotDataBase& source) {
  const int x0 = Clamped(int64_t{c.plotRect.left} + 1);
  const int y0 = c.plotRect.top;
  // 9 points on this device, through the DC's mapping.
  int height = MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
  SIZE window{1, 1}, viewport{1, 1};
  GetWindowExtEx(dc, &window);
  GetViewportExtEx(dc, &viewport);
  // Turns device pixels into logical units: a height of 12 with a window extent of 200 over a
  // viewport extent of 100 becomes 24. The extents start at 1, so a failed query leaves the height
  // as it is.
  if (viewport.cy != 0) height = MulDiv(height, window.cy, viewport.cy);
  const bool display = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                           display ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg 2");
  HGDIOBJ oldFont = SelectObject(dc, font);
  // Set explicitly because the DC may arrive with another alignment, such as the TA_BOTTOM that
  // QueenLineH::Draw leaves behind. The offsets below count from the top-left corner of the text.
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // A row is 1.5 text heights; the sample line runs from r to L, the marker sits at its middle s
  // and the label starts at t. With a text height of 16 and an average width of 6, r is 24, L is
  // 90, s is 57 and t is 102.
  const int r = PixelFromPosition(tm.tmHeight * 1.5);
  const int64_t L = int64_t{tm.tmAveCharWidth} * 15;
  const int s = PixelFromPosition((L - r) * 0.5 + r);
  const int t = PixelFromPosition(r * 0.5 + L);
  const int textOffset = PixelFromPosition(tm.tmHeight * 0.5);
  // An estimate from the average character width with 30 percent added, not a measurement of the
  // label.
  const int64_t labelRight =
      x0 + static_cast<int64_t>(source.seriesLabel.size() * tm.tmAveCharWidth * 1.3) + t;

  // One row per shape bit that is set; the cross, drawn without one, gets a row of its own.
  unsigned rows[std::size(kShapes)];
  size_t rowCount = 0;
  for (unsigned shape : kShapes)
    if (c.flags & shape) rows[rowCount++] = shape;
  if (rowCount == 0) rows[rowCount++] = 0;

  // legendRow counts rows of height r from the plot's top: row 2 with r = 24 starts 48 below it. A
  // series with several shapes continues into the rows that follow.
  int64_t y = y0 + int64_t{source.legendRow} * r;
  for (size_t i = 0; i < rowCount; ++i, y += r) {
    const int row = Clamped(y);
    MoveToEx(dc, Clamped(x0 + int64_t{r}), row, nullptr);
    LineTo(dc, Clamped(x0 + L), row);
    TextOutW(dc, Clamped(int64_t{x0} + t), Clamped(y - textOffset), source.seriesLabel.c_str(),
             static_cast<int>(source.seriesLabel.size()));
    // One bit per call: with c.flags instead, FirstShape would pick the same shape for every row.
    DrawMarker(dc, Clamped(int64_t{x0} + s), row, c.markerHalfWidth, c.markerHalfHeight, c.colour,
               rows[i]);
    // The legend's bounds only grow here, so they cover all rows drawn since they were last reset.
    source.legendLeft = std::min(source.legendLeft, x0);
    source.legendRight = std::max(source.legendRight, Clamped(labelRight));
    source.legendTop = std::min(source.legendTop, Clamped(y - textOffset));
    source.legendBottom = std::max(source.legendBottom, Clamped(y - textOffset + r));
    source.legendRowHeight = std::max(source.legendRowHeight, r);
  }
  SetTextAlign(dc, oldAlign);
  // The old font goes back first, because GDI objects must not be deleted while they are selected
  // into a DC.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void XYCPlotterBase::DrawErrorBox(HDC dc, const ScatterDrawContext& c, XYCPlotDataBase& source) {
  constexpr double kNone = 2147483647.0;
  const double ex = source.errorBoxX;
  const double ey = source.errorBoxY;
  // This value in either coordinate switches the box off, as do NaN and infinity.
  if (!std::isfinite(ex) || !std::isfinite(ey) || ex == kNone || ey == kNone) return;
  const TRect& plot = c.plotRect;
  // The transforms are used without a test: DrawPoints, the caller, has already returned if either
  // is null.
  const int64_t cx = AxisPixel(*domainPixelTransform, ex, plot.left);
  const int64_t cy = AxisPixel(*rangePixelTransform, ey, plot.top);
  int64_t w = int64_t{c.markerHalfWidth} * source.errorBoxScale * 4;
  int64_t h = int64_t{c.markerHalfHeight} * source.errorBoxScale * 4;
  // Half the width is shortened, so the box stays centred on its point: with the right edge at
  // 200, cx = 190 and w = 16, w becomes 9 and the box spans 181 to 199.
  if (cx + w + 1 > plot.right) w = plot.right - cx - 1;
  if (cy + h + 1 > plot.bottom) h = plot.bottom - cy - 1;
  if (w <= 1 || h <= 1 || cx <= plot.left + int64_t{1} || cy <= plot.top + int64_t{1} ||
      cx >= plot.right - int64_t{1} || cy >= plot.bottom - int64_t{1})
    return;
  ScopedPen pen(dc, penStyle, penWidth, source.errorBoxColour);
  const int left = Clamped(cx - w), right = Clamped(cx + w);
  const int top = Clamped(cy - h), bottom = Clamped(cy + h);
  MoveToEx(dc, left, top, nullptr);
  LineTo(dc, right, top);
  LineTo(dc, right, bottom);
  LineTo(dc, left, bottom);
  LineTo(dc, left, top);
}

}  // namespace MGraph1
