/*
 * Checks number helpers that step a value through the 1-2-5 series, map SI prefixes to characters
 * and exponents, compare doubles with a tolerance, and approximate a double by a fraction of two
 * ints. Most tests walk a local table and stream the input into the failure message, so a failing
 * row identifies itself. The stepping functions and ApproximateFraction write through their
 * reference arguments, so the table loops start each row with fresh locals.
 */
#include "foundation/numeric_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace QMK {
namespace {

// A start value with the results of one step each way. Starts off the series are taken as a nearby
// whole leading digit: 1.4 steps as 1 does, so down gives 0.5 rather than 1, and 9.6 steps as 10
// does, giving 20 and 5.
struct StepCase {
  double value;
  double up;
  double down;
};

// Results compare exactly: a step lands on the double of the decimal itself.
const StepCase kStepCases[] = {
    {1, 2, 0.5},        {2, 5, 1},          {3, 5, 2},         {5, 10, 2},
    {7, 10, 5},         {9.6, 20, 5},       {10, 20, 5},       {200, 500, 100},
    {0.02, 0.05, 0.01}, {0.05, 0.1, 0.02},  {0.3, 0.5, 0.2},   {0.07, 0.1, 0.05},
    {1e-7, 2e-7, 5e-8}, {4.4, 5, 2},        {1.4, 2, 0.5},     {0.001, 0.002, 0.0005},
    {1e20, 2e20, 5e19}, {2.5e-3, 5e-3, 2e-3}, {0.9, 1, 0.5},
};

TEST(NiceValue, StepsThroughOneTwoFive) {
  for (const StepCase& c : kStepCases) {
    double up = c.value;
    // The result is both returned and stored in the argument, and callers may use either, so both
    // are compared.
    EXPECT_EQ(NextNiceValueUp(up), c.up) << "up from " << c.value;
    EXPECT_EQ(up, c.up) << "up from " << c.value;
    double down = c.value;
    EXPECT_EQ(NextNiceValueDown(down), c.down) << "down from " << c.value;
    EXPECT_EQ(down, c.down) << "down from " << c.value;
  }
}

TEST(NiceValue, RepeatedStepsStayOnExactDecimals) {
  const double kUp[] = {1e-6, 2e-6, 5e-6, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3};
  // One variable runs through both loops, so a rounding error in any step would carry into the
  // next and fail there. The way down starts from the 1e-3 that the way up ends on.
  double value = kUp[0];
  for (size_t i = 1; i < std::size(kUp); ++i) EXPECT_EQ(NextNiceValueUp(value), kUp[i]);
  // Testing i before decrementing it lets the unsigned index reach 0 without wrapping; the first
  // pass uses i = 8 and expects 5e-4.
  for (size_t i = std::size(kUp) - 1; i-- > 0;) EXPECT_EQ(NextNiceValueDown(value), kUp[i]);
}

TEST(NiceValue, OutsideTheDomainLeavesTheValueAlone) {
  const double kOutside[] = {0.0, -1.0, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  for (double v : kOutside) {
    double up = v;
    double down = v;
    EXPECT_EQ(NextNiceValueUp(up), v);
    EXPECT_EQ(NextNiceValueDown(down), v);
  }
  // NaN compares unequal to itself, so it can't share the table and needs isnan.
  double nan = std::nan("");
  EXPECT_TRUE(std::isnan(NextNiceValueUp(nan)));
  EXPECT_TRUE(std::isnan(NextNiceValueDown(nan)));
}

TEST(NiceValue, ExtremeMagnitudesStayFinitePositiveOrOverflowToInfinity) {
  double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_GT(NextNiceValueUp(tiny), std::numeric_limits<double>::denorm_min());
  double huge = 1e300;
  // Compared as a ratio, because neighbouring doubles near 2e300 lie far more than any usable
  // absolute tolerance apart.
  EXPECT_NEAR(NextNiceValueUp(huge) / 2e300, 1.0, 1e-15);
  double largest = std::numeric_limits<double>::max();
  // The largest double is about 1.8e308, and the next step, 2e308, can't be represented.
  EXPECT_EQ(NextNiceValueUp(largest), std::numeric_limits<double>::infinity());
}

TEST(UnitsAndPrefix, PrefixCharacterOfEachIndex) {
  // Indexes 2 to 11 carry a prefix except 8, which means none; anything outside that range,
  // negative included, also gives 0.
  const struct {
    int index;
    char16_t prefix;
  } kCases[] = {{2, u'a'}, {3, u'f'},  {4, u'p'}, {5, u'n'},  {6, u'\u00B5'}, {7, u'm'},
                {8, 0},    {9, u'k'},  {10, u'M'}, {11, u'G'}, {12, 0},        {1, 0},
                {0, 0},    {-1, 0},    {100, 0}};
  for (const auto& c : kCases) {
    const UnitsAndPrefix up(u"V", c.index);
    EXPECT_EQ(up.units, u"V");
    EXPECT_EQ(up.prefix, c.prefix) << "index " << c.index;
  }
}

TEST(SIPrefixExponent, PowerOfTenOfEachCharacter) {
  // Case matters: k is 3 but K is 0. Micro is accepted as u or U+00B5, while the Greek letter
  // U+03BC counts as no prefix.
  const struct {
    char16_t prefix;
    int exponent;
  } kCases[] = {{u'E', 18}, {u'P', 15},  {u'T', 12},  {u'G', 9},        {u'M', 6},
                {u'k', 3},  {u'm', -3},  {u'u', -6},  {u'\u00B5', -6},  {u'n', -9},
                {u'p', -12}, {u'f', -15}, {u'a', -18}, {u'K', 0},        {u'g', 0},
                {0, 0},     {u'\u03BC', 0}};
  for (const auto& c : kCases)
    EXPECT_EQ(SIPrefixExponent(c.prefix), c.exponent) << "prefix U+" << std::hex << int(c.prefix);
}

TEST(SIPrefix, EveryIndexedPrefixHasItsExponent) {
  for (int index = kSIPrefixAtto; index <= kSIPrefixGiga; ++index) {
    if (index == kSIPrefixNone) continue;
    // Neighbouring indexes are a factor of 1000 apart; index 2 is six below 8, giving 3 * -6 = -18
    // for atto.
    EXPECT_EQ(SIPrefixExponent(UnitsAndPrefix(u"", index).prefix), 3 * (index - kSIPrefixNone));
  }
}

TEST(NearlyEqual, RelativeToleranceAndTinyValues) {
  const double kNaN = std::nan("");
  const double kInf = std::numeric_limits<double>::infinity();
  // The relative tolerance lies between 1e-14 and 1e-12. Against zero, 1e-33 still counts as equal
  // but 1e-32 doesn't. Equal infinities match, although their difference is NaN, and NaN matches
  // nothing, itself included.
  const struct {
    double a, b;
    bool equal;
  } kCases[] = {
      {1.0, 1.0, true},           {1.0, 1.0 + 1e-14, true}, {1.0, 1.0 + 1e-12, false},
      {-1.0, -1.0 - 1e-14, true}, {1.0, -1.0, false},       {0.0, 1e-33, true},
      {0.0, 1e-20, false},        {0.0, 1e-32, false},      {-1e-33, 1e-33, true},
      {1e300, 1e300 * (1 + 1e-14), true}, {kInf, kInf, true}, {kInf, 1e308, false},
      {kNaN, kNaN, false},        {kNaN, 1.0, false},       {0.0, kNaN, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NearlyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(NearlyEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(ApproximateFraction, SmallRatios) {
  const struct {
    double x;
    int numerator, denominator;
  } kCases[] = {
      {0.75, 3, 4},     {1.5, 3, 2},      {-0.25, -1, 4},   {2.0, 2, 1},   {0.0, 0, 1},
      {-0.0, 0, 1},     {1.0 / 3, 1, 3},  {0.1, 1, 10},     {-2.5, -5, 2}, {22.0 / 7, 22, 7},
      {-7.0, -7, 1},    {0.999999, 999999, 1000000},
      // Remainder 4.66e-10 is above the limit 1/0x7FFFFFFE: one more term, 1/2145922746.
      {4.66e-10, 1, 2145922746},
      // Below the limit: no term at all.
      {4.6e-10, 0, 1},
  };
  for (const auto& c : kCases) {
    // Starting from 99 shows that both outputs are written even when the result is 0/1.
    int n = 99, d = 99;
    ApproximateFraction(c.x, n, d);
    EXPECT_EQ(n, c.numerator) << c.x;
    EXPECT_EQ(d, c.denominator) << c.x;
  }
}

TEST(ApproximateFraction, RemainderLimitIsOneOverTheBound) {
  EXPECT_EQ(kFractionRemainderLimit, 1.0 / 2147483646.0);
  EXPECT_NEAR(kFractionRemainderLimit, 4.656612877414201e-10, 1e-24);
  // The double 0x3E00000040000000 lies above it; a remainder between the two still counts.
  const double hexLimit = std::bit_cast<double>(uint64_t{0x3E00000040000000});
  EXPECT_GT(hexLimit, kFractionRemainderLimit);
  // The reciprocal of this midpoint is about 2147483391, which falls inside the range expected of
  // d below.
  const double between = (hexLimit + kFractionRemainderLimit) / 2;
  int n = 0, d = 0;
  ApproximateFraction(between, n, d);
  EXPECT_EQ(n, 1);
  EXPECT_GT(d, 2147483000);
  EXPECT_LT(d, 0x7FFFFFFE);
}

TEST(ApproximateFraction, PiStaysWithinTheBound) {
  // None of these values is a ratio of two ints, so the approximation has to stop at the bound
  // rather than at an exact match.
  for (double x : {std::numbers::pi, -std::numbers::pi, std::numbers::e, std::sqrt(2.0)}) {
    int n = 0, d = 0;
    ApproximateFraction(x, n, d);
    EXPECT_LT(std::abs(n), 0x7FFFFFFE) << x;
    EXPECT_GT(d, 0) << x;
    EXPECT_LT(d, 0x7FFFFFFE) << x;
    EXPECT_NEAR(static_cast<double>(n) / d, x, 1e-15) << x;
  }
}

TEST(ApproximateFraction, LargeMagnitudesAndNaNDoNotOverflow) {
  const double kInf = std::numeric_limits<double>::infinity();
  // Too large a magnitude saturates at plus or minus 0x7FFFFFFF over 1, so the negative end never
  // becomes INT_MIN. For 2147483645.5 the half is dropped, since 4294967291/2 wouldn't fit an int.
  const struct {
    double x;
    int numerator, denominator;
  } kCases[] = {
      {1e20, 0x7FFFFFFF, 1},        {-1e20, -0x7FFFFFFF, 1},     {kInf, 0x7FFFFFFF, 1},
      {-kInf, -0x7FFFFFFF, 1},      {2147483648.0, 0x7FFFFFFF, 1},
      {2147483647.5, 0x7FFFFFFF, 1}, {2147483645.5, 2147483645, 1},
      {std::nan(""), 0, 1},
  };
  for (const auto& c : kCases) {
    int n = 99, d = 99;
    ApproximateFraction(c.x, n, d);
    EXPECT_EQ(n, c.numerator) << c.x;
    EXPECT_EQ(d, c.denominator) << c.x;
  }
}

}  // namespace
}  // namespace QMK
