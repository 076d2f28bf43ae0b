#include "analysis/detection/spike_measure.h"

#include <cmath>
#include <cstddef>

namespace Neuvane {
namespace {

// Peak search: the first sample strictly above every earlier one and above 0.0.
void FindPeak(std::span<const float> s, size_t& p, double& v) {
  p = 0;
  v = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (static_cast<double>(s[i]) > v) {
      p = i;
      v = s[i];
    }
  }
}

// A width that is not a finite, non-negative time means the window had nothing to measure.
double SaneWidth(double width) { return std::isfinite(width) && width >= 0.0 ? width : 0.0; }

bool IsFlat(std::span<const float> s) {
  for (float x : s)
    if (!(x == s[0])) return false;
  return true;
}

}  // namespace

void MeasureMonophasic(std::span<const float> s, double secondsPerTick, double& height,
                       double& width) {
  size_t p;
  double v;
  FindPeak(s, p, v);
  height = v;
  width = 0.0;
  // Without a positive peak the half height is 0 and the crossings below would divide by the
  // difference of equal samples.
  if (!(v > 0.0) || IsFlat(s)) return;
  const double h = v * 0.5;
  const size_t n = s.size();

  // Left: walk down from the peak to the first sample below half height; prev is the sample
  // after it, so the crossing is interpolated between the two.
  double left = 0.0;
  double prev = 0.0;
  for (size_t j = p + 1; j-- > 0;) {
    const double sj = s[j];
    if (h > sj) {
      left = static_cast<double>(j) + (h - sj) / (prev - sj);
      break;
    }
    prev = sj;
  }

  // Right: walk up from the peak; a is the last sample not below half height.
  size_t a = p;
  double right = static_cast<double>(a);
  bool crossed = false;
  for (size_t k = p; k < n; ++k) {
    if (h > static_cast<double>(s[k])) {
      const double sa = s[a];
      right = a + 1 < n ? static_cast<double>(a) + (h - sa) / (static_cast<double>(s[a + 1]) - sa)
                        : static_cast<double>(a);
      crossed = true;
      break;
    }
    a = k;
  }
  if (!crossed) right = static_cast<double>(a);
  width = SaneWidth((right - left) * secondsPerTick);
}

void MeasureBiphasic(std::span<const float> s, double secondsPerTick, double& height,
                     double& width) {
  size_t p;
  double v;
  FindPeak(s, p, v);
  size_t t = p;
  double m = v;
  for (size_t i = p; i < s.size(); ++i) {
    if (m > static_cast<double>(s[i])) {
      t = i;
      m = s[i];
    }
  }
  height = v - m;
  width = SaneWidth(static_cast<double>(t - p) * secondsPerTick);
}

}  // namespace Neuvane
