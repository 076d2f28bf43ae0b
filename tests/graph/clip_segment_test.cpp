/*
 * Tests the cutting of a line segment to a half-open pixel box: the call moves the ends in place
 * and returns whether anything is left. A helper turns a refusal into an empty optional, so a
 * table of edge cases, random segments and non-finite ends can all be checked the same way. The
 * random segments are judged by a second algorithm in double precision that works on the same
 * fixed box.
 */
#include "graph/clip_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace {

// The box callers pass for a plot rectangle (10, 5, 50, 40): left + 1, top, right, bottom − 1.
constexpr int kLeft = 11, kTop = 5, kRight = 50, kBottom = 39;

struct ClipSegmentRecord {
  float x0, y0, x1, y1;
};

// The function has the same name as the struct and hides it, so the type must be written with the
// struct keyword. After a refusal the ends left in s are dropped unread.
std::optional<ClipSegmentRecord> Clip(ClipSegmentRecord in) {
  struct MGraph1::ClipSegment s;
  s.x0 = in.x0;
  s.y0 = in.y0;
  s.x1 = in.x1;
  s.y1 = in.y1;
  s.left = kLeft;
  s.top = kTop;
  s.right = kRight;
  s.bottom = kBottom;
  if (!MGraph1::ClipSegment(s)) return std::nullopt;
  EXPECT_EQ(s.left, kLeft);  // the box is left alone
  EXPECT_EQ(s.bottom, kBottom);
  return ClipSegmentRecord{s.x0, s.y0, s.x1, s.y1};
}

TEST(ClipSegment, Cases) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    ClipSegmentRecord in;
    std::optional<ClipSegmentRecord> out;
  };
  // Diagonal cut at both ends: y = x − 6 meets left 11 at y 5 and the last row 38 at x 44. Past a
  // corner by a fraction: the line reaches the last column 49 at t = 28 / 80 = 0.35, where y = 23
  // + 0.35 · 43 = 38.05, just below the box.
  const Case kCases[] = {
      {"inside: unchanged", {12, 6, 40, 30}, ClipSegmentRecord{12, 6, 40, 30}},
      {"on the left and top edges", {11, 5, 11, 38}, ClipSegmentRecord{11, 5, 11, 38}},
      {"both left of the box", {0, 10, 10, 20}, std::nullopt},
      {"both right", {50, 10, 60, 20}, std::nullopt},
      {"both above", {20, 0, 30, 4}, std::nullopt},
      {"both below, on the box's bottom", {20, 39, 30, 45}, std::nullopt},
      {"to the right: cut at right − 1", {30, 20, 70, 20}, ClipSegmentRecord{30, 20, 49, 20}},
      {"to the left: cut at left", {30, 20, 0, 20}, ClipSegmentRecord{30, 20, 11, 20}},
      {"upwards: cut at top", {20, 25, 20, -5}, ClipSegmentRecord{20, 25, 20, 5}},
      {"downwards: cut at bottom − 1", {20, 25, 20, 60}, ClipSegmentRecord{20, 25, 20, 38}},
      {"the start moves too", {20, -15, 20, 25}, ClipSegmentRecord{20, 5, 20, 25}},
      {"across the whole box", {0, 20, 100, 20}, ClipSegmentRecord{11, 20, 49, 20}},
      {"diagonal past a corner", {45, -5, 55, 5}, std::nullopt},
      {"past a corner by a fraction", {77, 23, -3, 66}, std::nullopt},
      {"diagonal cut at both ends", {1, -5, 61, 55}, ClipSegmentRecord{11, 5, 44, 38}},
      {"a NaN end", {20, 20, kNaN, 20}, std::nullopt},
      {"a NaN start inside the box", {kNaN, kNaN, 20, 20}, std::nullopt},
      {"an infinite end", {20, 20, 20, kInf}, std::nullopt},
      {"a negative infinite end", {-kInf, 20, 20, 20}, std::nullopt},
  };
  for (const Case& c : kCases) {
    const auto out = Clip(c.in);
    // ASSERT ends the test on a mismatch, so c.out is not read below while empty.
    ASSERT_EQ(out.has_value(), c.out.has_value()) << c.name;
    if (!out) continue;
    EXPECT_FLOAT_EQ(out->x0, c.out->x0) << c.name;
    EXPECT_FLOAT_EQ(out->y0, c.out->y0) << c.name;
    EXPECT_FLOAT_EQ(out->x1, c.out->x1) << c.name;
    EXPECT_FLOAT_EQ(out->y1, c.out->y1) << c.name;
  }
}

// The last four values are left, top, right and bottom: with right equal to left, the half-open
// box has no columns.
TEST(ClipSegment, AnEmptyBoxHoldsNothing) {
  struct MGraph1::ClipSegment s {
    5, 5, 6, 6, 10, 0, 10, 20
  };
  EXPECT_FALSE(MGraph1::ClipSegment(s));
  struct MGraph1::ClipSegment inverted {
    5, 5, 6, 6, 10, 0, 0, 20
  };
  EXPECT_FALSE(MGraph1::ClipSegment(inverted)) << "right before left";
}

// Liang–Barsky on the closed box [left, right − 1] × [top, bottom − 1], which is what the
// half-open box holds of whole-pixel positions.
struct Oracle {
  bool accepted = false;
  double x0, y0, x1, y1;
};

// Writes the segment as start + t · (dx, dy) and each edge as p · t <= q. Negative p is an entry
// and may raise t0, positive p an exit and may lower t1. For (0, 20) to (100, 20), t0 = −11 / −100
// = 0.11 and t1 = 49 / 100 = 0.49, so x runs from 11 to 49.
Oracle LiangBarsky(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - kLeft, (kRight - 1) - x0, y0 - kTop, (kBottom - 1) - y0};
  double t0 = 0.0, t1 = 1.0;
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: dividing by p is impossible, and the sign of q alone tells the side.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return {};
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return {};
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return {};
      t1 = std::min(t1, t);
    }
  }
  return {true, x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy};
}

TEST(ClipSegment, AgreesWithLiangBarskyOnWholePixelEnds) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> x(-30, 90);
  std::uniform_int_distribution<int> y(-30, 75);
  int accepted = 0, rejected = 0, skipped = 0;
  for (int i = 0; i < 200000; ++i) {
    // Braced initialisers are evaluated left to right, so the draws reach x0, y0, x1, y1 in a
    // fixed order.
    const ClipSegmentRecord in{static_cast<float>(x(rng)), static_cast<float>(y(rng)),
                               static_cast<float>(x(rng)), static_cast<float>(y(rng))};
    const Oracle o = LiangBarsky(in.x0, in.y0, in.x1, in.y1);
    if (o.accepted && std::hypot(o.x1 - o.x0, o.y1 - o.y0) < 1e-3) {
      ++skipped;  // a touch of the box: either answer will do
      continue;
    }
    const auto out = Clip(in);
    ASSERT_EQ(out.has_value(), o.accepted)
        << "(" << in.x0 << "," << in.y0 << ")-(" << in.x1 << "," << in.y1 << ")";
    if (!out) {
      ++rejected;
      continue;
    }
    ++accepted;
    EXPECT_NEAR(out->x0, o.x0, 1e-3) << in.x0 << "," << in.y0 << " " << in.x1 << "," << in.y1;
    EXPECT_NEAR(out->y0, o.y0, 1e-3) << in.x0 << "," << in.y0 << " " << in.x1 << "," << in.y1;
    EXPECT_NEAR(out->x1, o.x1, 1e-3) << in.x0 << "," << in.y0 << " " << in.x1 << "," << in.y1;
    EXPECT_NEAR(out->y1, o.y1, 1e-3) << in.x0 << "," << in.y0 << " " << in.x1 << "," << in.y1;
  }
  // Both answers must have been exercised well.
  EXPECT_GT(accepted, 20000);
  EXPECT_GT(rejected, 20000);
  RecordProperty("skipped", skipped);
}

// A NaN compares false with any bound, so a check that only looks for ends outside the box would
// let it through.
TEST(ClipSegment, NonFiniteEndsAreAlwaysRejected) {
  constexpr float kValues[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
  for (float bad : kValues) {
    for (int at = 0; at < 4; ++at) {
      float v[4] = {20, 20, 30, 30};  // inside the box
      v[at] = bad;
      EXPECT_FALSE(Clip({v[0], v[1], v[2], v[3]})) << bad << " at " << at;
    }
  }
}

}  // namespace
