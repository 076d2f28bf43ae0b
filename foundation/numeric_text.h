// Numeric helpers shared by the user interface and the analysis: 1-2-5 stepping of bin widths,
// the SI prefixes of channel units, a relative comparison of doubles and the approximation of a
// ratio by a fraction of 32-bit integers. Pure functions, callable from any thread.
#pragma once

#include <string>

#include "sdk/si_prefix.h"

namespace QMK {

// The host's numbering of SI prefixes, which the sdk declares for host and module alike.
using ::SIPrefixIndex;
using enum ::SIPrefixIndex;

// The micro sign U+00B5, the prefix character of index 6.
inline constexpr char16_t kMicroSign = u'\u00B5';

// NextNiceValueUp(): replaces value by the next larger 1-2-5 value and returns it. The leading
// digit is rounded first, so 9.6 counts as 10 and steps to 20. Results are the doubles of exact
// decimals (0.05, not 5 * 0.01) while the decade lies within 1e-22..1e22. A value that is not
// positive and finite is left as it is.
double NextNiceValueUp(double& value);

// NextNiceValueDown(): replaces value by the next smaller 1-2-5 value and returns it; same
// rounding and domain as NextNiceValueUp().
double NextNiceValueDown(double& value);

// A channel's units text and its SI prefix character (0 = none).
struct UnitsAndPrefix {
  UnitsAndPrefix() = default;
  // The prefix character of an SIPrefixIndex; 8 and every value outside 2..11 give none.
  UnitsAndPrefix(const std::u16string& units, int prefixIndex);

  std::u16string units;
  char16_t prefix = 0;
};

// SIPrefixExponent(): the power of ten of a prefix character ('k' 3, 'u' and the micro sign -6,
// ...); any other character, upper-case 'K' among them, gives 0.
int SIPrefixExponent(char16_t prefix);

// NearlyEqual(): a and b equal within a relative 1e-13, or both below 1e-32 in magnitude.
// A NaN is equal to nothing.
bool NearlyEqual(double a, double b);

// Continued-fraction terms stop once the remainder falls below 1 / 0x7FFFFFFE.
inline constexpr double kFractionRemainderLimit = 1.0 / 0x7FFFFFFE;

// ApproximateFraction(): numerator / denominator close to x by at most 20 continued-fraction
// terms after the integer part; a term that would take either to 0x7FFFFFFE or more is not
// taken. The numerator carries the sign. A NaN gives 0/1; a magnitude of 2^31 or more
// saturates to +-0x7FFFFFFF / 1.
void ApproximateFraction(double x, int& numerator, int& denominator);

}  // namespace QMK
