/*
 * Tests axis tick planning from its parts up to the whole plan: rounding a step up to 1, 2 or 5
 * times a power of ten, writing the label of a tick, then choosing the marks of an axis. Request
 * builds a linear axis with a fixed character width, so the spacing of a step and the pixels its
 * labels take can be worked out by hand. The last test covers requests that yield no marks and
 * ranges that leave little choice.
 */
#include "host/axis_ticks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

using Kymora::NiceStepAtLeast;
using Kymora::PickTicks;
using Kymora::TickLabel;
using Kymora::TickPlan;
using Kymora::TickRequest;
using Kymora::TickStep;

TEST(AxisTicks, NiceSteps) {
  struct Case {
    double value;
    int mantissa;
    int exponent;
  };
  // A value that already is a nice step stays as it is, and others go up: 5.5 is past 5, so it
  // becomes 1 times 10^1.
  const Case kCases[] = {
      {1.0, 1, 0},   {1.01, 2, 0},      {2.0, 2, 0},     {2.5, 5, 0},
      {5.0, 5, 0},   {5.5, 1, 1},       {0.001, 1, -3},  {0.0011, 2, -3},
      {999.0, 1, 3}, {1e-300, 1, -300}, {3e300, 5, 300}, {7e-7, 1, -6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    const TickStep step = NiceStepAtLeast(c.value);
    EXPECT_EQ(step.mantissa, c.mantissa);
    EXPECT_EQ(step.exponent, c.exponent);
  }
  EXPECT_EQ(Kymora::NextStep({5, -1}).mantissa, 1);
  EXPECT_EQ(Kymora::NextStep({5, -1}).exponent, 0);
  // Decimal multiples land on the nearest double.
  EXPECT_EQ((TickStep{1, -3}.Multiple(3)), 0.003);
  // In plain doubles -7 * 0.2 gives -1.4000000000000001, so this exact comparison fails if the
  // multiple is taken of a rounded step.
  EXPECT_EQ((TickStep{2, -1}.Multiple(-7)), -1.4);
}

TEST(AxisTicks, Labels) {
  struct Case {
    double value;
    double step;
    double largest;
    const char16_t* label;
  };
  // The step sets the decimals, so 2 among steps of 0.5 reads 2.0; negative zero loses its sign.
  const Case kCases[] = {
      {0.5, 0.5, 2, u"0.5"},
      {2, 0.5, 2, u"2.0"},
      {100, 50, 100, u"100"},
      {-0.0, 1, 5, u"0"},
      {-720, 10, 750, u"-720"},
      {1.000000002, 2e-9, 1.000000003, u"1.000000002"},
      {2e-12, 1e-12, 3e-12, u"2e-12"},
      {2.5e-12, 5e-13, 3e-12, u"2.5e-12"},
      {4e299, 2e299, 1e300, u"4e+299"},
      {12000000, 1000000, 20000000, u"1.2e+07"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TickLabel(c.value, c.step, c.largest), c.label);
  }
}

TickRequest Request(double min, double max, int length, int charWidth) {
  TickRequest request;
  request.min = min;
  request.max = max;
  request.length = length;
  // Captures by value, since the parameters are gone by the time PickTicks calls this.
  request.positionOf = [=](double v) { return (v - min) * length / (max - min); };
  request.extentOf = [=](std::u16string_view label) {
    return static_cast<int>(label.size()) * charWidth;
  };
  request.labelGap = 4;
  return request;
}

TEST(AxisTicks, PicksTheSmallestStepWhoseLabelsKeepApart) {
  // 400 pixels for [0, 8]: labels "0.5", "1.0" ... of 3 characters 5 px wide need
  // 15 + 4 = 19 px; step 0.5 gives 25 px, step 0.2 only 10.
  TickPlan plan = PickTicks(Request(0, 8, 400, 5));
  EXPECT_DOUBLE_EQ(plan.step, 0.5);
  EXPECT_EQ(plan.marks.size(), 17u);
  EXPECT_EQ(plan.marks.front().label, u"0.0");
  EXPECT_EQ(plan.marks.back().offset, 400);
  EXPECT_DOUBLE_EQ(plan.spacing, 25.0);
  // Wider characters need a wider step: 24 + 4 > 25.
  plan = PickTicks(Request(0, 8, 400, 8));
  EXPECT_DOUBLE_EQ(plan.step, 1.0);
  EXPECT_EQ(plan.marks.back().label, u"8");
  // One wide label among narrow ones decides: "10.0" beside "9.5" does not fit 20 px.
  plan = PickTicks(Request(0, 10, 400, 5));
  // Labels such as 9.5 need 15 + 4 = 19 px and would fit at step 0.5.
  EXPECT_DOUBLE_EQ(plan.step, 1.0);
  // Whole numbers only: [0, 3] over 800 pixels still steps by 1.
  TickRequest counts = Request(0, 3, 800, 5);
  // Without this, step 0.1 would fit: 800 / 30 = 26.7 px for labels that need 19.
  counts.wholeNumbers = true;
  plan = PickTicks(counts);
  EXPECT_DOUBLE_EQ(plan.step, 1.0);
  ASSERT_EQ(plan.marks.size(), 4u);
  EXPECT_EQ(plan.marks[3].label, u"3");
}

TEST(AxisTicks, EmptyRequestsAndUnfittableLabels) {
  EXPECT_TRUE(PickTicks(Request(0, 1, 0, 5)).marks.empty());
  EXPECT_TRUE(PickTicks(Request(1, 1, 100, 5)).marks.empty());
  // The width, 3.4e308, overflows a double to infinity.
  EXPECT_TRUE(PickTicks(Request(-1.7e308, 1.7e308, 100, 5)).marks.empty());
  TickRequest request = Request(0, 1, 100, 5);
  request.extentOf = nullptr;
  EXPECT_TRUE(PickTicks(request).marks.empty());
  // Labels wider than the axis: one tick at most.
  const TickPlan one = PickTicks(Request(0.3, 0.7, 20, 40));
  ASSERT_EQ(one.marks.size(), 1u);
  // Step 0.2 would put 0.4 and 0.6 just 10 px apart; step 0.5 has one multiple in the range.
  EXPECT_EQ(one.marks[0].value, 0.5);
  // An interval too narrow to tell doubles apart still ends with distinct labels.
  const TickPlan narrow = PickTicks(Request(1.0, 1.0 + 4 * DBL_EPSILON, 2000, 5));
  EXPECT_GE(narrow.marks.size(), 2u);
  for (size_t i = 1; i < narrow.marks.size(); ++i)
    EXPECT_NE(narrow.marks[i].label, narrow.marks[i - 1].label);
}

}  // namespace
