#include "foundation/numeric_text.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace QMK {

namespace {

// Every power of ten up to 1e22 is a double exactly, so one multiplication or division by it
// rounds a decimal correctly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

// x * 10^exponent; correctly rounded while |exponent| <= 22, within a few ulps beyond.
double ScaleByPowerOfTen(double x, int exponent) {
  while (exponent > kLargestExactPower) {
    x *= kExactPowersOfTen[kLargestExactPower];
    exponent -= kLargestExactPower;
  }
  while (exponent < -kLargestExactPower) {
    x /= kExactPowersOfTen[kLargestExactPower];
    exponent += kLargestExactPower;
  }
  return exponent >= 0 ? x * kExactPowersOfTen[exponent] : x / kExactPowersOfTen[-exponent];
}

// The decade and the rounded leading digit (1..10) of a positive finite value.
struct Decade {
  int exponent;
  int leadingDigit;
};

bool DecadeOf(double value, Decade& out) {
  if (!(value > 0.0) || !std::isfinite(value)) return false;
  int exponent = static_cast<int>(std::floor(std::log10(value)));
  double scaled = ScaleByPowerOfTen(value, -exponent);
  // log10 may land one ulp on the wrong side of an integer next to a power of ten.
  if (scaled >= 10.0) {
    ++exponent;
    scaled = ScaleByPowerOfTen(value, -exponent);
  } else if (scaled < 1.0) {
    --exponent;
    scaled = ScaleByPowerOfTen(value, -exponent);
  }
  out.exponent = exponent;
  out.leadingDigit = static_cast<int>(scaled + 0.5);
  return true;
}

}  // namespace

double NextNiceValueUp(double& value) {
  Decade d;
  if (!DecadeOf(value, d)) return value;
  if (d.leadingDigit <= 1) {
    value = ScaleByPowerOfTen(2.0, d.exponent);
  } else if (d.leadingDigit <= 4) {
    value = ScaleByPowerOfTen(5.0, d.exponent);
  } else if (d.leadingDigit <= 9) {
    value = ScaleByPowerOfTen(1.0, d.exponent + 1);
  } else {
    value = ScaleByPowerOfTen(2.0, d.exponent + 1);
  }
  return value;
}

double NextNiceValueDown(double& value) {
  Decade d;
  if (!DecadeOf(value, d)) return value;
  if (d.leadingDigit <= 1) {
    value = ScaleByPowerOfTen(5.0, d.exponent - 1);
  } else if (d.leadingDigit == 2) {
    value = ScaleByPowerOfTen(1.0, d.exponent);
  } else if (d.leadingDigit <= 5) {
    value = ScaleByPowerOfTen(2.0, d.exponent);
  } else {
    value = ScaleByPowerOfTen(5.0, d.exponent);
  }
  return value;
}

UnitsAndPrefix::UnitsAndPrefix(const std::u16string& unitsText, int prefixIndex)
    : units(unitsText) {
  switch (prefixIndex) {
    case kSIPrefixAtto: prefix = u'a'; break;
    case kSIPrefixFemto: prefix = u'f'; break;
    case kSIPrefixPico: prefix = u'p'; break;
    case kSIPrefixNano: prefix = u'n'; break;
    case kSIPrefixMicro: prefix = kMicroSign; break;
    case kSIPrefixMilli: prefix = u'm'; break;
    case kSIPrefixKilo: prefix = u'k'; break;
    case kSIPrefixMega: prefix = u'M'; break;
    case kSIPrefixGiga: prefix = u'G'; break;
    default: prefix = 0; break;
  }
}

int SIPrefixExponent(char16_t prefix) {
  switch (prefix) {
    case u'E': return 18;
    case u'P': return 15;
    case u'T': return 12;
    case u'G': return 9;
    case u'M': return 6;
    case u'k': return 3;
    case u'm': return -3;
    case u'u':
    case kMicroSign: return -6;
    case u'n': return -9;
    case u'p': return -12;
    case u'f': return -15;
    case u'a': return -18;
    default: return 0;
  }
}

bool NearlyEqual(double a, double b) {
  if (a == b) return true;
  const double absA = std::fabs(a);
  const double absB = std::fabs(b);
  if (absA < 1e-32 && absB < 1e-32) return true;
  const double smaller = std::fmin(absA, absB);
  // Against an exact 0 no relative difference is small; NaN fails every comparison below.
  if (!(smaller > 0.0)) return false;
  return std::fabs(a - b) / smaller < 1e-13;
}

void ApproximateFraction(double x, int& numerator, int& denominator) {
  // Numerators and denominators stay below this bound.
  constexpr int64_t kBound = 0x7FFFFFFE;
  constexpr int kMaxTerms = 20;

  numerator = 0;
  denominator = 1;
  if (std::isnan(x)) return;

  const double magnitude = std::fabs(x);
  // 64-bit convergents: a term times a convergent cannot overflow before the bound test.
  int64_t h = 0;
  int64_t k = 1;
  if (magnitude >= 2147483648.0) {
    // The integer part does not fit an int: saturate rather than convert out of range.
    h = INT_MAX;
  } else {
    h = static_cast<int64_t>(magnitude);
    int64_t hPrev = 1;
    int64_t kPrev = 0;
    double remainder = magnitude - static_cast<double>(h);
    for (int term = 0; term < kMaxTerms && remainder >= kFractionRemainderLimit; ++term) {
      const double q = 1.0 / remainder;
      const int64_t a = q >= static_cast<double>(kBound) ? kBound : static_cast<int64_t>(q);
      if ((h > 0 && a >= (kBound - hPrev) / h) || (k > 0 && a >= (kBound - kPrev) / k)) break;
      const int64_t hNext = a * h + hPrev;
      const int64_t kNext = a * k + kPrev;
      hPrev = h;
      kPrev = k;
      h = hNext;
      k = kNext;
      remainder = q - static_cast<double>(a);
    }
  }
  numerator = static_cast<int>(x <= 0.0 ? -h : h);
  denominator = static_cast<int>(k);
}

}  // namespace QMK
