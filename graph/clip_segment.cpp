#include "graph/clip_segment.h"

#include <cmath>

namespace MGraph1 {
namespace {

constexpr int kLeft = 8;
constexpr int kRight = 4;
constexpr int kAbove = 2;
constexpr int kBelow = 1;

// Each move puts one point on an edge for good, so a segment settles within four moves; the
// bound only guards against rounding that walks a point back and forth across a corner.
constexpr int kMaxMoves = 16;

// Beyond the right edge means past the last column, right − 1, where such a point is moved;
// likewise below. For whole-pixel ends that is x ≥ right (y ≥ bottom); for a point already
// moved onto one edge it keeps the other coordinate from passing the far edge's last pixel
// unnoticed, which would let a clip end outside the box or run the segment backwards.
int Outcode(double x, double y, const struct ClipSegment& box) {
  int code = 0;
  if (x < box.left) code |= kLeft;
  if (x > box.right - 1.0) code |= kRight;
  if (y < box.top) code |= kAbove;
  if (y > box.bottom - 1.0) code |= kBelow;
  return code;
}

}  // namespace

bool ClipSegment(struct ClipSegment& s) {
  // A NaN end has no outcode bit under these comparisons and would be taken as inside.
  if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1))
    return false;
  if (s.left >= s.right || s.top >= s.bottom) return false;
  double x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
  for (int moves = 0; moves <= kMaxMoves; ++moves) {
    const int code0 = Outcode(x0, y0, s);
    const int code1 = Outcode(x1, y1, s);
    if ((code0 | code1) == 0) {
      s.x0 = static_cast<float>(x0);
      s.y0 = static_cast<float>(y0);
      s.x1 = static_cast<float>(x1);
      s.y1 = static_cast<float>(y1);
      return true;
    }
    if (code0 & code1) return false;
    const bool first = code0 != 0;
    const int code = first ? code0 : code1;
    double x, y;
    if (code & kLeft) {
      x = s.left;
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    } else if (code & kRight) {
      x = s.right - 1.0;
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    } else if (code & kAbove) {
      y = s.top;
      x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    } else {
      y = s.bottom - 1.0;
      x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    }
    if (first) {
      x0 = x;
      y0 = y;
    } else {
      x1 = x;
      y1 = y;
    }
  }
  return false;
}

}  // namespace MGraph1
