/*
 * Checks the conversion between axis values and pixels in both directions. AxisPixel adds the
 * offset, multiplies by the scale and adds the pixel origin, then yields a whole pixel kept within
 * plus or minus kPixelLimit; AxisValue undoes this for a pixel position. The cases concentrate on
 * input that a plain cast to int could not handle, such as NaN, infinities and huge products.
 */
#include "graph/axis_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using MGraph1::AxisPixel;
using MGraph1::AxisTransform;
using MGraph1::AxisValue;
using MGraph1::kPixelLimit;
using MGraph1::PixelFromPosition;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(AxisTransform, PixelsTruncateTowardZeroAndSaturate) {
  struct Case {
    const char* name;
    AxisTransform transform;
    double value;
    int origin;
    int pixel;
  };
  // Each transform is {scale, offset}: {2.0, 0.5} takes 1.0 to (1.0 + 0.5) × 2 + 100 = 103. NaN
  // has no side to saturate to, so it shares the negative limit.
  const Case kCases[] = {
      {"identity", {1.0, 0.0}, 12.9, 0, 12},
      {"offset and scale", {2.0, 0.5}, 1.0, 100, 103},
      {"negative truncates toward zero", {1.0, 0.0}, -12.9, 0, -12},
      {"negative through the origin", {-3.0, -1.0}, 0.0, 10, 13},
      {"scale 0 gives the origin", {0.0, 0.0}, 12345.0, 7, 7},
      {"scale 0 with an infinite value: NaN", {0.0, 0.0}, kInf, 7, -kPixelLimit},
      {"NaN value", {1.0, 0.0}, kNaN, 50, -kPixelLimit},
      {"NaN scale", {kNaN, 0.0}, 1.0, 50, -kPixelLimit},
      {"+1e300", {1.0, 0.0}, 1e300, 0, kPixelLimit},
      {"-1e300", {1.0, 0.0}, -1e300, 0, -kPixelLimit},
      {"huge scale", {1e300, 0.0}, 1e10, 0, kPixelLimit},
      {"+inf", {1.0, 0.0}, kInf, 0, kPixelLimit},
      {"-inf", {1.0, 0.0}, -kInf, 0, -kPixelLimit},
      {"just inside the limit", {1.0, 0.0}, kPixelLimit - 0.5, 0, kPixelLimit - 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AxisPixel(c.transform, c.value, c.origin), c.pixel);
  }
  // A saturated position lies outside any rectangle GDI can draw, and two of them still
  // subtract without overflow.
  EXPECT_GT(kPixelLimit, 1 << 27);
  EXPECT_EQ(PixelFromPosition(1e300) - PixelFromPosition(-1e300), 2 * kPixelLimit);
}

TEST(AxisTransform, ValuesFromPixels) {
  // The inverse is (pixel − origin) / scale − offset: (103 − 100) / 2 − 0.5 = 1.0.
  EXPECT_DOUBLE_EQ(AxisValue(AxisTransform{2.0, 0.5}, 103.0, 100), 1.0);
  EXPECT_DOUBLE_EQ(AxisValue(AxisTransform{-3.0, -1.0}, 13.0, 10), 0.0);
  // Scale 0 turns every pixel back into 0.
  for (double pixel : {-5.0, 0.0, 17.0, 1e9})
    EXPECT_EQ(AxisValue(AxisTransform{0.0, 4.0}, pixel, 3), 0.0);
  const AxisTransform defaults;
  EXPECT_EQ(defaults.scale, 1.0);
  EXPECT_EQ(defaults.offset, 0.0);
}

}  // namespace
