// Tick placement of the host's axes: 1-2-5 steps, the smallest whose labels do not overlap,
// with labels that carry just the digits that tell neighbouring ticks apart. The axis objects
// (axis.h) place their ticks through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kymora {

// TickStep: c × 10^exponent, c one of 1, 2, 5.
struct TickStep {
  int mantissa = 1;
  int exponent = 0;

  double Value() const;
  // Multiple(): k × the step, computed so that decimal steps give the nearest double
  // (3 × 0.001 is 0.003).
  double Multiple(double k) const;
};

// NiceStepAtLeast(): the smallest 1-2-5 step not below value (value > 0 and finite).
TickStep NiceStepAtLeast(double value);
// NextStep(): the 1-2-5 step after step.
TickStep NextStep(TickStep step);

// TickLabel(): value written in the classic form with the significant digits that a step of
// that size needs against the largest magnitude on the axis (1 to 17 digits).
std::u16string TickLabel(double value, double step, double largestMagnitude);

struct AxisTickMark {
  double value = 0.0;     // display units
  double position = 0.0;  // exact pixels from the rectangle's edge
  int offset = 0;         // the pixel
  std::u16string label;
};

struct TickRequest {
  double min = 0.0;  // the interval in display units, min < max, both finite
  double max = 1.0;
  int length = 0;  // pixels along the axis
  bool wholeNumbers = false;
  // The exact pixel position of a display value, from the rectangle's edge.
  std::function<double(double)> positionOf;
  // A label's extent along the axis, in pixels.
  std::function<int(std::u16string_view)> extentOf;
  int labelGap = 0;  // pixels kept free between neighbouring labels
};

struct TickPlan {
  std::vector<AxisTickMark> marks;  // by ascending offset
  double step = 0.0;                // display units; 0 without ticks
  double spacing = 0.0;             // pixels between neighbouring ticks
};

// At most this many ticks on one axis.
inline constexpr int kMaxAxisTicks = 1000;

// PickTicks(): the ticks of the smallest 1-2-5 step whose labels keep labelGap apart; one
// tick or none when even the largest steps do not fit. No ticks for an empty request.
TickPlan PickTicks(const TickRequest& request);

}  // namespace Kymora
