// Regions as banded rectangles: building, combining and testing them, and the region API.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"

namespace platform::gdi {
namespace {

// Builds regions as lists of non-empty rectangles in bands: bands run downwards without
// overlapping, the rectangles of one band share top and bottom, and they run left to right without
// touching. The builders cut the plane into horizontal strips, work out the spans of each strip
// and pass them to AppendBand, which keeps the list in this form. Point and span lookups depend on
// that order, so operations that can disturb it, moving and mapping, rebuild through FromRects.
// The API functions at the end look up the RegionObject behind a handle and read its region or
// replace it in place.
struct Span {
  LONG left;
  LONG right;
};

// Merges touching or overlapping spans, sorted.
std::vector<Span> MergeSpans(std::vector<Span> spans) {
  // With the left edges in order, a span can only meet the last one kept, so one pass is enough.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.left < b.left; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (s.right <= s.left) continue;
    // The <= also joins spans that merely touch: {0,5} and {5,9} become {0,9}. The max keeps the
    // longer end when one span lies within another, as {2,4} in {0,9}.
    if (!out.empty() && s.left <= out.back().right)
      out.back().right = std::max(out.back().right, s.right);
    else
      out.push_back(s);
  }
  return out;
}

// The distinct edges of both lists cut the row into intervals where membership cannot change, so
// testing the left end of each settles it. For a = {0,10}, b = {4,6} and RGN_DIFF the edges are 0,
// 4, 6, 10; the middle interval is dropped and {0,4}, {6,10} remain.
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  // Walk the edges of both: inside-ness of each side toggles at its span edges.
  std::vector<LONG> xs;
  for (const Span& s : a) xs.insert(xs.end(), {s.left, s.right});
  for (const Span& s : b) xs.insert(xs.end(), {s.left, s.right});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto inside = [](const std::vector<Span>& spans, LONG x) {
    for (const Span& s : spans)
      if (s.left <= x && x < s.right) return true;
    return false;
  };
  std::vector<Span> out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    const bool ia = inside(a, xs[i]);
    const bool ib = inside(b, xs[i]);
    bool keep = false;
    switch (mode) {
      case RGN_AND: keep = ia && ib; break;
      case RGN_OR: keep = ia || ib; break;
      case RGN_XOR: keep = ia != ib; break;
      case RGN_DIFF: keep = ia && !ib; break;
      // Not reached through CombineRgn, which rejects unknown modes, while Combine answers
      // RGN_COPY before any spans are made.
      default: keep = ia; break;
    }
    if (!keep) continue;
    // Rejoins kept neighbours, so that RGN_OR of {0,5} and {5,9} yields a single span. AppendBand
    // compares spans one by one and would miss equal bands if they were split differently.
    if (!out.empty() && out.back().right == xs[i])
      out.back().right = xs[i + 1];
    else
      out.push_back({xs[i], xs[i + 1]});
  }
  return out;
}

// BandAt(): the first rectangle of the band containing row y (bands follow each other
// downwards), or where it would be.
std::vector<RECT>::const_iterator BandAt(const std::vector<RECT>& rects, LONG y) {
  // A binary search, valid only because bottoms never decrease along a banded list.
  return std::partition_point(rects.begin(), rects.end(),
                              [y](const RECT& r) { return r.bottom <= y; });
}

// The spans of a banded rectangle list in the band that contains row y.
std::vector<Span> SpansAt(const std::vector<RECT>& rects, LONG y) {
  std::vector<Span> spans;
  // The walk stops at the first rectangle that starts below y. A row in the gap between two bands
  // therefore gives no spans.
  for (auto it = BandAt(rects, y); it != rects.end() && it->top <= y; ++it)
    spans.push_back({it->left, it->right});
  return spans;
}

// No rectangle of either list starts or ends between two neighbouring values of the result, so
// callers can sample a strip at its top row and apply the answer to all of it.
std::vector<LONG> Edges(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<LONG> ys;
  for (const RECT& r : a) ys.insert(ys.end(), {r.top, r.bottom});
  for (const RECT& r : b) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  return ys;
}

// Appends a band, joining it to the band above when that one ends here with the same spans.
void AppendBand(std::vector<RECT>& out, size_t& lastBandStart, LONG top, LONG bottom,
                const std::vector<Span>& spans) {
  // A strip without spans leaves lastBandStart alone. The gap shows later, when the old bottom
  // differs from the new top and the bands stay apart.
  if (spans.empty()) return;
  if (lastBandStart < out.size() && out[lastBandStart].bottom == top &&
      out.size() - lastBandStart == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i)
      same = out[lastBandStart + i].left == spans[i].left &&
             out[lastBandStart + i].right == spans[i].right;
    if (same) {
      // Growing the band instead of adding one keeps the list minimal: (0,0,10,5) followed by the
      // strip 5 to 8 with span {0,10} becomes (0,0,10,8).
      for (size_t i = lastBandStart; i < out.size(); ++i) out[i].bottom = bottom;
      return;
    }
  }
  lastBandStart = out.size();
  for (const Span& s : spans) out.push_back(RECT{s.left, top, s.right, bottom});
}

}  // namespace

// A single rectangle is already a valid band. Swapped corners are put in order first, and an empty
// rectangle gives a region without rectangles.
Region Region::FromRect(const RECT& r) {
  Region region;
  const RECT n = NormalizedRect(r);
  if (!RectEmpty(n)) region.rects_.push_back(n);
  return region;
}

// Accepts rectangles in any order, overlapping or with swapped corners. (0,0,10,10) and
// (5,5,15,15) have the edges 0, 5, 10, 15 and come out as (0,0,10,5), (0,5,15,10), (5,10,15,15).
Region Region::FromRects(const std::vector<RECT>& input) {
  std::vector<RECT> rects;
  for (const RECT& r : input) {
    const RECT n = NormalizedRect(r);
    if (!RectEmpty(n)) rects.push_back(n);
  }
  // Order by top lets the sweep take in each rectangle once, through the index next.
  std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
  std::vector<LONG> ys = Edges(rects, {});
  Region region;
  size_t lastBand = 0;
  // A sweep downwards keeps the rectangles that cover the current band.
  std::vector<RECT> active;
  size_t next = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    // Once ended rectangles are gone and started ones added, each active rectangle spans the whole
    // strip, because its bottom is itself one of the edges.
    active.erase(std::remove_if(active.begin(), active.end(),
                                [&](const RECT& r) { return r.bottom <= ys[i]; }),
                 active.end());
    while (next < rects.size() && rects[next].top <= ys[i]) active.push_back(rects[next++]);
    std::vector<Span> spans;
    for (const RECT& r : active) spans.push_back({r.left, r.right});
    AppendBand(region.rects_, lastBand, ys[i], ys[i + 1], MergeSpans(std::move(spans)));
  }
  return region;
}

// Scans one pixel row at a time, pairing the points where polygon edges cross the row's centre
// line. AppendBand then folds equal rows into taller bands.
Region Region::FromPolygons(const std::vector<std::vector<PointD>>& polygons, int fillMode) {
  double top = std::numeric_limits<double>::max();
  double bottom = std::numeric_limits<double>::lowest();
  for (const auto& polygon : polygons)
    for (const PointD& p : polygon) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  Region region;
  // Without any points the starting extremes are still in place, top above bottom, and the region
  // stays empty.
  if (top > bottom) return region;
  const LONG y0 = RoundToLong(std::floor(top));
  const LONG y1 = RoundToLong(std::ceil(bottom));
  size_t lastBand = 0;
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (LONG y = y0; y < y1; ++y) {
    const double yc = y + 0.5;  // a pixel belongs when its centre does
    crossings.clear();
    for (const auto& polygon : polygons) {
      const size_t n = polygon.size();
      for (size_t i = 0; i < n && n >= 3; ++i) {
        const PointD& a = polygon[i];
        const PointD& b = polygon[(i + 1) % n];
        // The upper end counts and the lower does not, so a vertex exactly on yc is counted once
        // where the outline passes through it. Horizontal edges never match, which also keeps the
        // divisor below from being zero.
        if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y)) {
          const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
          crossings.push_back({x, a.y < b.y ? 1 : -1});
        }
      }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    std::vector<Span> spans;
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].direction;
      // Two nested squares drawn in the same direction give windings 1, 2, 1 across the middle,
      // all filled under WINDING. ALTERNATE skips the second interval and leaves a hole.
      const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Finds the first pixel whose centre is at or right of the crossing: 2.5 gives 2, 2.6 gives
      // 3. The right end uses the same rule but is exclusive, so shapes sharing an edge do not
      // both claim a pixel.
      const LONG left = RoundToLong(std::ceil(crossings[i].x - 0.5));
      const LONG right = RoundToLong(std::ceil(crossings[i + 1].x - 0.5));
      if (right > left) spans.push_back({left, right});
    }
    AppendBand(region.rects_, lastBand, y, y + 1, MergeSpans(std::move(spans)));
  }
  return region;
}

// Neither input changes; the result is a new region, which lets callers assign it over one of the
// operands.
Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  Region region;
  std::vector<LONG> ys = Edges(a.rects_, b.rects_);
  size_t lastBand = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i)
    AppendBand(region.rects_, lastBand, ys[i], ys[i + 1],
               CombineSpans(SpansAt(a.rects_, ys[i]), SpansAt(b.rects_, ys[i]), mode));
  return region;
}

bool Region::Contains(LONG x, LONG y) const {
  for (auto it = BandAt(rects_, y); it != rects_.end() && it->top <= y; ++it)
    if (it->left <= x && x < it->right) return true;
  return false;
}

// Corners of rect may be swapped. An empty rect intersects nothing, and edges that only touch do
// not count.
bool Region::Intersects(const RECT& rect) const {
  const RECT n = NormalizedRect(rect);
  for (const RECT& r : rects_)
    if (!RectEmpty(IntersectRects(r, n))) return true;
  return false;
}

RECT Region::Box() const {
  RECT box{0, 0, 0, 0};
  for (const RECT& r : rects_) box = UnionRects(box, r);
  return box;
}

// The rectangle count suffices because banding is minimal: any rectangular area is held as exactly
// one rectangle.
int Region::Complexity() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region Region::Offset(LONG dx, LONG dy) const {
  // Saturating: a region pushed past the coordinate range piles up at its edge.
  auto add = [](LONG v, LONG d) {
    // Adding in 64 bits avoids signed overflow before the clamp.
    const int64_t sum = int64_t{v} + d;
    return static_cast<LONG>(std::clamp<int64_t>(sum, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
  };
  std::vector<RECT> rects;
  rects.reserve(rects_.size());
  for (const RECT& r : rects_)
    rects.push_back(RECT{add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)});
  // Clamping can flatten rectangles or make them overlap, so the list is banded afresh and empty
  // ones drop out.
  return FromRects(rects);
}

// Maps two opposite corners and rounds them. A negative scale swaps corners and a small one can
// collapse or merge rectangles; FromRects puts all of that in order.
Region Region::Mapped(const Affine& t) const {
  if (t.IsIdentity()) return *this;
  std::vector<RECT> rects;
  rects.reserve(rects_.size());
  for (const RECT& r : rects_) {
    const PointD a = t.Apply({double(r.left), double(r.top)});
    const PointD b = t.Apply({double(r.right), double(r.bottom)});
    rects.push_back(RECT{RoundToLong(a.x), RoundToLong(a.y), RoundToLong(b.x), RoundToLong(b.y)});
  }
  return FromRects(rects);
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

HRGN NewRegion(Region region) {
  auto object = std::make_shared<RegionObject>();
  object->region = std::move(region);
  return AddObject(object);
}

// The points of all polygons lie in one run, so the index at carries on from one polygon to the
// next. Counts must have been checked by the caller.
std::vector<std::vector<PointD>> Polygons(const POINT* points, const INT* counts, int polygons) {
  std::vector<std::vector<PointD>> out;
  size_t at = 0;
  for (int i = 0; i < polygons; ++i) {
    std::vector<PointD> polygon;
    for (int k = 0; k < counts[i]; ++k, ++at)
      polygon.push_back({double(points[at].x), double(points[at].y)});
    out.push_back(std::move(polygon));
  }
  return out;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(Region::FromRect(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return Fail<HRGN>(ERROR_INVALID_PARAMETER);
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
  if (!points || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING))
    return Fail<HRGN>(ERROR_INVALID_PARAMETER);
  // Two points pass this check but enclose nothing, since FromPolygons takes edges only from
  // polygons of three or more.
  for (int i = 0; i < polygons; ++i)
    if (counts[i] < 2) return Fail<HRGN>(ERROR_INVALID_PARAMETER);
  return NewRegion(Region::FromPolygons(Polygons(points, counts, polygons), fillMode));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  auto region = Find<RegionObject>(handle);
  if (!region) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  region->region = Region::FromRect(RECT{left, top, right, bottom});
  return TRUE;
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
  auto dst = Find<RegionObject>(destination);
  auto ra = Find<RegionObject>(a);
  // RGN_COPY ignores b, so its handle may be null or invalid; reusing ra satisfies the check
  // below.
  auto rb = mode == RGN_COPY ? ra : Find<RegionObject>(b);
  if (!dst || !ra || !rb) return Fail<int>(ERROR_INVALID_HANDLE, RGN_ERROR);
  if (mode < RGN_AND || mode > RGN_COPY) return Fail<int>(ERROR_INVALID_PARAMETER, RGN_ERROR);
  // The destination may also be a or b, as the new region is complete before it is assigned.
  dst->region = Region::Combine(ra->region, rb->region, mode);
  return dst->region.Complexity();
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  auto region = Find<RegionObject>(handle);
  if (!region) return Fail<int>(ERROR_INVALID_HANDLE, RGN_ERROR);
  region->region = region->region.Offset(dx, dy);
  return region->region.Complexity();
}

// A bad handle simply answers FALSE, without going through Fail as the changing calls do.
BOOL PtInRegion(HRGN handle, int x, int y) {
  auto region = Find<RegionObject>(handle);
  return region && region->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN handle, const RECT* rect) {
  auto region = Find<RegionObject>(handle);
  return region && rect && region->region.Intersects(*rect) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = Find<RegionObject>(a);
  auto rb = Find<RegionObject>(b);
  if (!ra || !rb) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // Regions that cover the same pixels have the same rectangle list however they were built,
  // because spans and bands are joined wherever possible.
  return ra->region == rb->region ? TRUE : FALSE;
}

int GetRgnBox(HRGN handle, RECT* box) {
  auto region = Find<RegionObject>(handle);
  if (!region || !box) return Fail<int>(ERROR_INVALID_HANDLE, RGN_ERROR);
  *box = region->region.Box();
  return region->region.Complexity();
}
