#include "analysis/detection/spike_measure.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
  const char* name;
  std::vector<float> window;
  double height;
  double widthTicks;  // width at one second per tick
};

TEST(MeasureMonophasic, HandComputedSpikes) {
  const Case kCases[] = {
      // Peak 10 at 2, half height 5: rises through it at 1 + (5-4)/(10-4), falls at
      // 2 + (5-10)/(2-10).
      {"interpolated on both sides", {0, 4, 10, 2, 0}, 10, (2 + 5.0 / 8) - (1 + 1.0 / 6)},
      {"one positive sample", {3}, 3, 0},
      {"never below half height on the left", {6, 8, 10, 4}, 10, 2 + 5.0 / 6},
      {"never below half height on the right", {0, 10, 9, 8}, 10, 3 - 0.5},
      // The first of two equal maxima is the peak; the second would give width 2.
      {"first of equal maxima", {0, 10, 0, 10, 10, 0}, 10, 1.5 - 0.5},
      // A sample equal to half height is not below it: the crossings lie one sample further out.
      {"samples exactly at half height", {0, 5, 10, 5, 0}, 10, 3 - 1},
      {"a window at or below zero has height 0 and width 0", {-1, -2, -1}, 0, 0},
      {"all zeros", {0, 0, 0}, 0, 0},
      {"a flat window has width 0", {2, 2, 2}, 2, 0},
      {"a NaN next to the crossing gives width 0, not NaN", {0, kNaN, 10, 0}, 10, 0},
      {"an infinite peak gives width 0", {0, kInf, 0}, kInf, 0},
      {"an empty window", {}, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double height = -1, width = -1;
    Neuvane::MeasureMonophasic(c.window, 1.0, height, width);
    EXPECT_EQ(height, c.height);
    EXPECT_NEAR(width, c.widthTicks, 1e-12);
    Neuvane::MeasureMonophasic(c.window, 0.001, height, width);
    EXPECT_NEAR(width, c.widthTicks * 0.001, 1e-15);
  }
}

TEST(MeasureMonophasic, UnusableIntervalNeverGivesANonFiniteWidth) {
  for (double spt :
       {std::numeric_limits<double>::quiet_NaN(), -1.0, std::numeric_limits<double>::infinity()}) {
    double height = 0, width = -1;
    Neuvane::MeasureMonophasic(std::vector<float>{0, 4, 10, 2, 0}, spt, height, width);
    EXPECT_EQ(width, 0.0);
  }
}

TEST(MeasureBiphasic, HandComputedSpikes) {
  const Case kCases[] = {
      {"peak to the first of equal troughs", {0, 5, 10, 2, -4, -4, 1}, 14, 2},
      {"peak is the last sample", {0, 1, 5}, 0, 0},
      {"trough before the peak does not count", {-9, 0, 3, 1}, 2, 1},
      // The peak search starts from 0, so a negative window is measured from index 0.
      {"a window below zero", {-1, -3, -2}, 3, 1},
      {"a flat window", {2, 2, 2}, 0, 0},
      {"NaN samples are never the trough", {0, 6, kNaN, 1, kNaN}, 5, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double height = -1, width = -1;
    Neuvane::MeasureBiphasic(c.window, 0.5, height, width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(width, c.widthTicks * 0.5);
  }
}

}  // namespace
