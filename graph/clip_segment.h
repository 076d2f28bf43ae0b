// ClipSegment: the line clip every plotter uses for a segment that leaves the plot (the bin
// plotter's function style, scatter lines, traces). Cohen–Sutherland over floats on a box whose
// right and bottom edges are outside, as a rectangle's are.
//
//   struct ClipSegment s{x0, y0, x1, y1, plot.left + 1, plot.top, plot.right, plot.bottom - 1};
//   if (ClipSegment(s)) { ...draw from (s.x0, s.y0) to (s.x1, s.y1)... }
#pragma once

#include <cstdint>

namespace MGraph1 {

// The segment (updated in place) and the clip box: a point is inside when left ≤ x < right
// and top ≤ y < bottom. Record and function share the name, as POSIX's stat does; write the
// record as `struct ClipSegment` where the function is in scope.
struct ClipSegment {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// ClipSegment(): false when nothing of the segment lies in the box, or when an end is not
// finite; otherwise true with the segment cut to the box. A point beyond the right edge moves
// onto the last column, x = right − 1, one beyond the bottom onto the last row, y = bottom − 1;
// the ends that come out lie in [left, right − 1] × [top, bottom − 1].
bool ClipSegment(struct ClipSegment& segment);

}  // namespace MGraph1
