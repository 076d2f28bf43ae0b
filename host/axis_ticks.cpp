#include "host/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "sdk/axis.h"

namespace Kymora {
namespace {

// Tick multiples within this fraction of a step of the interval's ends still count.
constexpr double kEndTolerance = 1e-9;

double PowerOfTen(int exponent) { return std::pow(10.0, exponent); }

std::u16string Widen(const char* begin, const char* end) { return std::u16string(begin, end); }

// Whether neighbouring labels keep gap pixels apart (centred on their ticks).
bool LabelsFit(const std::vector<AxisTickMark>& marks, const std::vector<int>& extents, int gap) {
  for (size_t i = 0; i + 1 < marks.size(); ++i) {
    const int64_t distance = int64_t{marks[i + 1].offset} - marks[i].offset;
    const int64_t needed = (int64_t{extents[i]} + extents[i + 1] + 1) / 2 + gap;
    if (distance < needed) return false;
  }
  return true;
}

}  // namespace

double TickStep::Value() const { return mantissa * PowerOfTen(exponent); }

double TickStep::Multiple(double k) const {
  const double units = k * mantissa;
  // Dividing by an exact power of ten rounds once; multiplying by 10^-n would round twice.
  if (exponent < 0 && exponent >= -22) return units / PowerOfTen(-exponent);
  return units * PowerOfTen(exponent);
}

TickStep NiceStepAtLeast(double value) {
  int exponent = static_cast<int>(std::floor(std::log10(value)));
  // log10 may land one off near powers of ten; the loops below put it right.
  while (PowerOfTen(exponent) > value) --exponent;
  while (PowerOfTen(exponent + 1) <= value) ++exponent;
  for (int mantissa : {1, 2, 5}) {
    const TickStep step{mantissa, exponent};
    if (step.Value() >= value) return step;
  }
  return TickStep{1, exponent + 1};
}

TickStep NextStep(TickStep step) {
  if (step.mantissa == 1) return {2, step.exponent};
  if (step.mantissa == 2) return {5, step.exponent};
  return {1, step.exponent + 1};
}

std::u16string TickLabel(double value, double step, double largestMagnitude) {
  value += 0.0;  // never "-0"
  char text[64];
  const int stepExponent = static_cast<int>(std::floor(std::log10(step)));
  const int largestExponent =
      largestMagnitude > 0.0 ? static_cast<int>(std::floor(std::log10(largestMagnitude))) : 0;
  std::to_chars_result written{};
  if (largestExponent >= -4 && largestExponent < 7) {
    const int decimals = std::clamp(-stepExponent, 0, 20);
    written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  } else {
    const int digits = std::clamp(largestExponent - stepExponent + 1, 1, 17);
    written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  }
  if (written.ec != std::errc()) return u"?";
  return Widen(text, written.ptr);
}

TickPlan PickTicks(const TickRequest& request) {
  TickPlan plan;
  const double span = request.max - request.min;
  if (!(request.min < request.max) || !std::isfinite(span) || request.length <= 0 ||
      !request.positionOf || !request.extentOf)
    return plan;
  const double largest = std::max(std::fabs(request.min), std::fabs(request.max));
  // At most one tick per pixel and never more than kMaxAxisTicks.
  double smallest = span / std::min(request.length, kMaxAxisTicks);
  if (request.wholeNumbers) smallest = std::max(smallest, 1.0);
  if (!(smallest > 0.0) || !std::isfinite(smallest)) return plan;
  const int shortestLabel = request.extentOf(u"0");

  for (TickStep step = NiceStepAtLeast(smallest);; step = NextStep(step)) {
    const double s = step.Value();
    if (!std::isfinite(s)) return plan;
    const double first = std::ceil(request.min / s - kEndTolerance);
    const double last = std::floor(request.max / s + kEndTolerance);
    const double count = last - first + 1.0;
    if (!(count <= kMaxAxisTicks)) continue;
    const double spacing = s * request.length / span;
    // A cheap refusal before every label is written and measured: every label holds at
    // least one character, and truncation takes at most one pixel off a distance.
    if (count >= 2.0 && spacing + 1.0 < request.labelGap + shortestLabel) continue;
    std::vector<AxisTickMark> marks;
    marks.reserve(static_cast<size_t>(std::max(count, 0.0)));
    // Counted by index: beyond 2^53, ++k would stand still.
    for (int i = 0; i < static_cast<int>(count); ++i) {
      AxisTickMark mark;
      mark.value = step.Multiple(first + i) + 0.0;
      mark.position = request.positionOf(mark.value);
      mark.offset = PixelFromPosition(mark.position);
      mark.label = TickLabel(mark.value, s, largest);
      marks.push_back(std::move(mark));
    }
    std::sort(marks.begin(), marks.end(),
              [](const AxisTickMark& a, const AxisTickMark& b) { return a.position < b.position; });
    std::vector<int> extents;
    extents.reserve(marks.size());
    for (const AxisTickMark& mark : marks) extents.push_back(request.extentOf(mark.label));
    if (marks.size() <= 1 || LabelsFit(marks, extents, request.labelGap)) {
      plan.marks = std::move(marks);
      plan.step = plan.marks.empty() ? 0.0 : s;
      plan.spacing = plan.marks.empty() ? 0.0 : spacing;
      return plan;
    }
  }
}

}  // namespace Kymora
