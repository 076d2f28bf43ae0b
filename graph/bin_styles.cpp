// The bin plotter's eight style routines. Edge k of the bins lies at x = origin + k × width;
// its column is kept as a double and truncated where an int is needed. In the bar styles the
// lowest row drawn is base = bottom − 2, and a vertical up to row v ends at LineTo(x, v − 1),
// since a line leaves out its last pixel.
#include <algorithm>
#include <cstdint>

#include "graph/bin_plotter.h"
#include "graph/clip_segment.h"
#include "graph/scoped_pen.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {
namespace {

int Clamped(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int Trunc(double position) { return PixelFromPosition(position); }

// The pixel geometry of one drawing: edges, bin tops and the plot's rows.
class Bins {
 public:
  Bins(const BinDrawContext& c, const AxisTransform& x, const AxisTransform& y)
      : c_(c), x_(x), y_(y) {}

  // Column of edge k, before truncation.
  double Edge(int64_t k) const {
    return (c_.origin + static_cast<double>(k) * c_.binWidth + x_.offset) * x_.scale + left;
  }
  // Row of bin i's top.
  int Top(int i) const { return AxisPixel(y_, c_.values[i], top); }
  // A row clamped to [top, base].
  int Clamp(int row) const { return row < top ? top : (row > base ? base : row); }

  const BinDrawContext& c_;
  const AxisTransform& x_;
  const AxisTransform& y_;
  const int left = c_.plotRect.left;
  const int top = c_.plotRect.top;
  const int right = c_.plotRect.right;
  const int bottom = c_.plotRect.bottom;
  const int lastRow = Clamped(int64_t{bottom} - 1);
  const int base = Clamped(int64_t{bottom} - 2);
};

void Stroke(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A vertical from base up to row v.
void Vertical(HDC dc, int x, int base, int v) { Stroke(dc, x, base, x, Clamped(int64_t{v} - 1)); }

void Cross(HDC dc, int c, int y, int hw, int hh) {
  Stroke(dc, c - hw, y + hh, c + hw + 1, y - hh - 1);
  Stroke(dc, c - hw, y - hh, c + hw + 1, y + hh + 1);
}

}  // namespace

void BinPlotter::DrawBar(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  double xPrev = g.Edge(0);
  int segStart = Trunc(xPrev) > g.left ? Trunc(xPrev) : g.left + 1;
  int prevTop = g.lastRow;
  for (int i = 0; i < c.count && xPrev < g.right; ++i) {
    const int raw = g.Top(i);
    const bool offScale = raw < g.top || raw >= g.lastRow;
    const double xNext = g.Edge(int64_t{i} + 1);
    int segEnd = Trunc(xNext);
    if (segEnd <= g.left)
      segEnd = g.left + 1;
    else if (segEnd >= g.right)
      segEnd = g.right;
    const int top = g.Clamp(raw);
    // The edge between two bars reaches the taller of them.
    if (xPrev > g.left) {
      const int v = std::min(prevTop, top);
      if (v < g.base) Vertical(dc, Trunc(xPrev), g.base, v);
    }
    if (!offScale && xPrev < g.right && segEnd > g.left) Stroke(dc, segStart, top, segEnd, top);
    prevTop = top;
    segStart = segEnd;
    xPrev = xNext;
  }
  if (xPrev > g.left && xPrev < g.right && prevTop < g.base)
    Vertical(dc, Trunc(xPrev), g.base, prevTop);
}

void BinPlotter::DrawFilledBar(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  HBRUSH brush = CreateSolidBrush(c.fillColour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  double xPrev = g.Edge(0);
  int segStart = Trunc(xPrev) > g.left ? Trunc(xPrev) : g.left + 1;
  int prevTop = g.lastRow;
  for (int i = 0; i < c.count && xPrev < g.right; ++i) {
    const int raw = g.Top(i);
    const double xNext = g.Edge(int64_t{i} + 1);
    const bool offScale = raw < g.top || raw >= g.lastRow || xNext <= g.left;
    int segEnd = Trunc(xNext);
    if (segEnd <= g.left)
      segEnd = g.left + 1;
    else if (segEnd >= g.right)
      segEnd = g.right;
    const int top = g.Clamp(raw);
    if (Trunc(xPrev) > g.left) {
      const int v = std::min(prevTop, top);
      if (v < g.base) Vertical(dc, Trunc(xPrev), g.base, v);
    }
    if (!offScale && xPrev < g.right && segEnd > g.left) Stroke(dc, segStart, top, segEnd, top);
    if (xPrev < g.right && segEnd > g.left && top < g.base) {
      // Inside the outline; a bar above the plot is filled up to the top edge.
      const RECT fill{segStart + 1, raw < g.top ? top : top + 1, segEnd, g.lastRow};
      FillRect(dc, &fill, brush);
    }
    prevTop = top;
    segStart = segEnd;
    xPrev = xNext;
  }
  if (xPrev < g.right && prevTop < g.base) Vertical(dc, Trunc(xPrev), g.base, prevTop);
  if (oldBrush) SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

void BinPlotter::DrawStep(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  double xPrev = g.Edge(0);
  int segStart = Trunc(xPrev) > g.left ? Trunc(xPrev) : g.left + 1;
  int prevY = g.lastRow;
  for (int i = 0; i < c.count && xPrev < g.right; ++i) {
    const int raw = g.Top(i);
    const bool offScale = raw < g.top || raw >= g.lastRow;
    const double xNext = g.Edge(int64_t{i} + 1);
    int segEnd = Trunc(xNext);
    if (segEnd <= g.left)
      segEnd = g.left + 1;
    else if (segEnd >= g.right)
      segEnd = g.right;
    const int top = g.Clamp(raw);
    if (xPrev > g.left) Stroke(dc, Trunc(xPrev), prevY, Trunc(xPrev), top);  // the riser
    if (!offScale && xPrev < g.right && segEnd > g.left) Stroke(dc, segStart, top, segEnd, top);
    prevY = top;
    segStart = segEnd;
    xPrev = xNext;
  }
  if (xPrev < g.right && prevY < g.base) Vertical(dc, Trunc(xPrev), g.base, prevY);
}

void BinPlotter::DrawStepDense(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  const int noValue = Clamped(int64_t{g.bottom} + 1);
  int x = Trunc(g.Edge(0));
  int columnTop = noValue;
  // The first riser starts on the plot's last row, as the sparse step's does.
  int prevLevel = g.lastRow;
  bool visitedAll = true;
  for (int i = 0; i < c.count; ++i) {
    if (!(x < g.right)) {
      visitedAll = false;
      break;
    }
    columnTop = std::min(columnTop, g.Top(i));
    const int xNext = Trunc(g.Edge(int64_t{i} + 1));
    if (xNext == x) continue;  // the column keeps collecting
    const int xEnd = std::min(xNext, g.right);
    const bool offScale = columnTop < g.top || columnTop >= g.lastRow;
    int level = g.Clamp(columnTop);
    if (x == g.left) {
      MoveToEx(dc, x + 1, level, nullptr);
      if (!offScale) LineTo(dc, xEnd, level);
    } else if (!offScale) {
      Stroke(dc, x, prevLevel, x, prevLevel < level ? level + 1 : level - 1);
      Stroke(dc, x, level, xEnd, level);
    } else if (level == g.base) {
      // At or below the bottom: down to the last row.
      if (prevLevel < g.base) Stroke(dc, x, prevLevel, x, g.lastRow);
      level = g.lastRow;
    } else {
      // Above the top: up to the top edge, and the level stays there.
      Stroke(dc, x, prevLevel, x, Clamped(int64_t{g.top} - 1));
    }
    prevLevel = level;
    columnTop = noValue;
    x = xEnd;
  }
  if (visitedAll && x < g.right) Vertical(dc, x, g.base, prevLevel);
}

void BinPlotter::DrawLine(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  int xL = Trunc(g.Edge(0));
  for (int i = 0; i < c.count; ++i) {
    const double xR = g.Edge(int64_t{i} + 1);
    const int centre = Trunc((xL + xR) * 0.5);
    if (centre >= g.left) {
      if (centre > g.right) break;
      const int y = g.Top(i);
      if (centre > g.left && y < g.bottom) Vertical(dc, centre, g.base, std::max(y, g.top));
    }
    xL = Trunc(xR);
  }
}

void BinPlotter::DrawDense(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  // Each bin counts toward the column of its truncated right edge; a column shows the
  // highest of its bins.
  int x = Trunc(g.Edge(0));
  int columnTop = Clamped(int64_t{g.bottom} + 1);
  for (int i = 0; i < c.count && x < g.right; ++i) {
    const int xNext = Trunc(g.Edge(int64_t{i} + 1));
    if (xNext == x) {
      columnTop = std::min(columnTop, g.Top(i));
    } else {
      if (columnTop <= g.base && x > g.left) Vertical(dc, x, g.base, std::max(columnTop, g.top));
      columnTop = g.Top(i);
    }
    x = xNext;
  }
  if (columnTop <= g.base && g.left <= x && x < g.right)
    Vertical(dc, x, g.base, std::max(columnTop, g.top));
}

void BinPlotter::DrawDot(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  int xL = Trunc(g.Edge(0));
  for (int i = 0; i < c.count && xL < g.right; ++i) {
    const double xR = g.Edge(int64_t{i} + 1);
    const int centre = Trunc((xL + xR) * 0.5);
    if (centre > g.right) break;
    const int y = g.Top(i);
    if (g.top <= y && y < g.bottom) Cross(dc, centre, y, c.markerHalfWidth, c.markerHalfHeight);
    xL = Trunc(xR);
  }
}

void BinPlotter::DrawFunction(HDC* pdc, BinDrawContext& c) {
  if (!domainPixelTransform || !rangePixelTransform) return;
  HDC dc = *pdc;
  const Bins g(c, *domainPixelTransform, *rangePixelTransform);
  ScopedPen pen(dc, PS_SOLID, 1.0, c.colour);
  struct ClipSegment box;
  box.left = Clamped(int64_t{g.left} + 1);
  box.top = g.top;
  box.right = g.right;
  box.bottom = g.lastRow;
  int prevC = 0, prevY = 0;
  bool prevOff = true;
  for (int i = 0; i < c.count; ++i) {
    const int y = g.Top(i);
    const int centre =
        Trunc((static_cast<double>(Trunc(g.Edge(i))) + Trunc(g.Edge(int64_t{i} + 1))) * 0.5);
    const bool off = y < g.top || y > g.lastRow || centre <= g.left || centre >= g.right;
    if (i > 0) {
      if (off || prevOff) {
        struct ClipSegment s = box;
        s.x0 = static_cast<float>(prevC);
        s.y0 = static_cast<float>(prevY);
        s.x1 = static_cast<float>(centre);
        s.y1 = static_cast<float>(y);
        if (ClipSegment(s)) {
          const int x0 = Trunc(s.x0), y0 = Trunc(s.y0), x1 = Trunc(s.x1), y1 = Trunc(s.y1);
          // A cut end lies on the edge: drawn from there so that its pixel is set.
          if (s.x1 != static_cast<float>(centre) || s.y1 != static_cast<float>(y))
            Stroke(dc, x1, y1, x0, y0);
          else
            Stroke(dc, x0, y0, x1, y1);
        }
      } else {
        Stroke(dc, prevC, prevY, centre, y);
      }
    }
    if (!off) {
      Cross(dc, centre, y, c.markerHalfWidth, c.markerHalfHeight);
      MoveToEx(dc, centre, y, nullptr);
    }
    prevC = centre;
    prevY = y;
    prevOff = off;
  }
}

}  // namespace MGraph1
