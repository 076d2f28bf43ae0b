#include "graph/graticule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace MGraph1 {
namespace {

// The most lines either grid draws on one axis, and the most ticks taken from an axis.
constexpr int kMaxGridLines = 10000;

bool Overlaps(const TRect* clip, const TRect& r) {
  return !clip || (clip->right > r.left && clip->left < r.right && clip->bottom > r.top &&
                   clip->top < r.bottom);
}

// The axis's ticks; none when it cannot list them or gives a count that is negative or beyond
// the grid's limit (nothing is allocated for those).
std::vector<AxisTickEntry> TicksOf(IAxisTicks* ticks) {
  int32_t count = 0;
  if (FAILED(ticks->GetTickCount(&count)) || count <= 0 || count > kMaxGridLines) return {};
  std::vector<AxisTickEntry> entries(static_cast<size_t>(count), AxisTickEntry{0, 0});
  int32_t reported = 0;
  if (FAILED(ticks->GetTicks(count, entries.data(), &reported))) return {};
  entries.resize(static_cast<size_t>(std::clamp(reported, 0, count)));
  return entries;
}

// The pixel positions of a spacing grid from origin: first, then adding the negative step
// while the offset stays at or above 0, each truncated; only those not beyond limit.
std::vector<int> SpacingPositions(int origin, double first, double step, int limit) {
  std::vector<int> out;
  double offset = first;
  // The caller checked the count; the bound also holds against rounding in the sums.
  for (int i = 0; i <= kMaxGridLines && offset >= 0.0; ++i, offset += step) {
    const int64_t p = int64_t{origin} + static_cast<int64_t>(offset);
    if (p <= limit) out.push_back(static_cast<int>(p));
  }
  return out;
}

// A dotted pen of the grid's colour for one pass.
class GridPen {
 public:
  GridPen(HDC dc, COLORREF colour) : dc_(dc), pen_(CreatePen(PS_DOT, 0, colour)) {
    if (pen_) previous_ = SelectObject(dc_, pen_);
  }
  ~GridPen() {
    if (previous_) SelectObject(dc_, previous_);
    if (pen_) DeleteObject(pen_);
  }
  GridPen(const GridPen&) = delete;
  GridPen& operator=(const GridPen&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace

GraphGraticule::GraphGraticule(const GraphDisplayInfo& info, IAxis* domain, IAxis* range)
    : domainAxis(domain), rangeAxis(range), displayInfo(info) {}

void GraphGraticule::SetAxes(IAxis* domain, IAxis* range) {
  domainAxis = ComPtr<IAxis>(domain);
  rangeAxis = ComPtr<IAxis>(range);
}

void GraphGraticule::Draw(HDC dc, HDC, const TRect* clip) {
  ComPtr<IAxisTicks> xTicks = domainAxis.As<IAxisTicks>();
  ComPtr<IAxisTicks> yTicks = rangeAxis.As<IAxisTicks>();
  if (!xTicks || !yTicks) {
    DrawSpacingGrid(dc, clip);
    return;
  }
  RECT xRect{};
  RECT yRect{};
  if (FAILED(xTicks->GetRect(&xRect)) || FAILED(yTicks->GetRect(&yRect))) {
    DrawSpacingGrid(dc, clip);
    return;
  }
  if (int64_t{xRect.right} - xRect.left < 2 || int64_t{yRect.bottom} - yRect.top < 2) return;
  const std::vector<AxisTickEntry> xs = TicksOf(xTicks.Get());
  const std::vector<AxisTickEntry> ys = TicksOf(yTicks.Get());
  if (!xs.empty() && !ys.empty()) {
    DrawTickGrid(dc, clip, xs.data(), static_cast<int>(xs.size()), ys.data(),
                 static_cast<int>(ys.size()));
  } else {
    DrawSpacingGrid(dc, clip);
  }
}

void GraphGraticule::DrawTickGrid(HDC dc, const TRect* clip, const AxisTickEntry* xs, int xCount,
                                  const AxisTickEntry* ys, int yCount) {
  const TRect& r = rectangle;
  if (!Overlaps(clip, r)) return;
  // Right and bottom edges exclusive.
  std::vector<int> columns;
  std::vector<int> rows;
  for (int i = 0; i < xCount; ++i) {
    const int64_t x = int64_t{r.left} + xs[i].offset;
    if (r.left <= x && x < r.right) columns.push_back(static_cast<int>(x));
  }
  for (int i = 0; i < yCount; ++i) {
    const int64_t y = int64_t{r.top} + ys[i].offset;
    if (r.top <= y && y < r.bottom) rows.push_back(static_cast<int>(y));
  }
  DrawLines(dc, columns, rows);
}

void GraphGraticule::DrawLines(HDC dc, const std::vector<int>& columns,
                               const std::vector<int>& rows) {
  const TRect& r = rectangle;
  if (displayInfo.graticuleStyle == 0) {
    const GridPen pen(dc, displayInfo.graticuleColour);
    for (int x : columns) {
      MoveToEx(dc, x, r.top, nullptr);
      LineTo(dc, x, r.bottom);
    }
    for (int y : rows) {
      MoveToEx(dc, r.left, y, nullptr);
      LineTo(dc, r.right, y);
    }
    return;
  }
  for (int x : columns)
    for (int y : rows) SetPixel(dc, x, y, displayInfo.graticuleColour);
}

void GraphGraticule::DrawSpacingGrid(HDC dc, const TRect* clip) {
  const TRect& r = rectangle;
  if (!Overlaps(clip, r) || !domainAxis || !rangeAxis) return;
  double xFirst = 0.0, xStep = 0.0, yFirst = 0.0, yStep = 0.0;
  if (FAILED(domainAxis->GetGridSpacing(nullptr, &xFirst, &xStep)) ||
      FAILED(rangeAxis->GetGridSpacing(nullptr, &yFirst, &yStep)))
    return;
  // Only negative steps, and at most the limit's count of steps from the first offset down
  // to 0 (NaN fails every test).
  if (!(xStep < 0.0) || !(yStep < 0.0)) return;
  if (!(-(xFirst / xStep) <= kMaxGridLines) || !(-(yFirst / yStep) <= kMaxGridLines)) return;
  // Right and bottom edges inclusive.
  const std::vector<int> columns = SpacingPositions(r.left, xFirst, xStep, r.right);
  const std::vector<int> rows = SpacingPositions(r.top, yFirst, yStep, r.bottom);
  DrawLines(dc, columns, rows);
}

}  // namespace MGraph1
