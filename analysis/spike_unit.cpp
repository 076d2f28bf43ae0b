#include "analysis/spike_unit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/numeric_text.h"
#include "views/unit_colour_palette.h"

namespace Neuvane {
namespace {

// Reads n doubles into values, one at a time, so that a count larger than the data costs
// no more than the data. A count the stream cannot hold is refused before anything is read.
bool ReadPoints(QMK::BinIStream& in, int32_t n, std::vector<double>& values) {
  if (!in.Good()) return false;
  if (n < 0) {
    in.SetError(QMK::BinStream::kTransferFailed);
    return false;
  }
  if (auto* hint = dynamic_cast<QMK::InputSizeHint*>(in.StreamBuffer())) {
    const int64_t left = hint->BytesLeft();
    if (left >= 0 && int64_t{n} * 8 > left) {
      in.SetError(QMK::BinStream::kTransferFailed);
      return false;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    double value = 0.0;
    in >> value;
    if (!in.Good()) return false;
    values.push_back(value);
  }
  return true;
}

}  // namespace

float ToSingle(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Values just beyond the largest float still round to it; only those past the halfway
  // point to the next power of two become infinite.
  constexpr double kRoundsToMax = kMax + 0x1p103;
  if (value >= kRoundsToMax) return std::numeric_limits<float>::infinity();
  if (value <= -kRoundsToMax) return -std::numeric_limits<float>::infinity();
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

COLORREF UnitColour(int32_t unitId) { return UnitColourPalette::Current().UnitColour(unitId); }

QMK::String NumberedUnitName(int64_t n) {
  QMK::String text(u"Unit ");
  for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
  return text;
}

bool SpikeUnit::Match(std::span<const float>, double, double, int32_t, double&) const {
  return false;
}

void SpikeUnit::Save(QMK::BinOStream& out) const {
  out << kUnitStreamVersion << GetType() << id << name << channel << static_cast<int32_t>(colour)
      << referencePosition.record << referencePosition.tick << tolerance
      << static_cast<int32_t>(contourX.size());
  for (double x : contourX) out << x;
  out << static_cast<int32_t>(contourY.size());
  for (double y : contourY) out << y;
}

bool SpikeUnit::Load(QMK::BinIStream& in) {
  // Every version has the same fields; the version is not needed to read them.
  int32_t version = 0;
  int32_t storedColour = 0;
  in >> version >> type >> id;
  in >> name;
  in >> channel >> storedColour >> referencePosition.record >> referencePosition.tick >>
      tolerance;
  colour = static_cast<COLORREF>(storedColour);
  int32_t n = 0;
  in >> n;
  if (!ReadPoints(in, n, contourX)) return false;
  int32_t m = 0;
  in >> m;
  return ReadPoints(in, m, contourY);
}

QMK::String SpikeUnit::GetDisplayName() const {
  QMK::String text(u"Neuvane (");
  text += name;
  text += u")";
  return text;
}

bool ContourUnit::Match(std::span<const float>, double height, double width, int32_t,
                        double&) const {
  const double px = ToSingle(width);
  const double py = ToSingle(height);
  const size_t n = std::min(contourX.size(), contourY.size());
  if (n < 3) return false;
  const std::vector<double>& x = contourX;
  const std::vector<double>& y = contourY;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    // The edge crosses the horizontal through the point (so y[i] != y[j]); count it when the
    // crossing lies to the right of the point.
    if ((y[i] > py) != (y[j] > py) && (x[j] - x[i]) * (py - y[i]) / (y[j] - y[i]) + x[i] > px)
      inside = !inside;
  }
  return inside;
}

bool TemplateUnit::Match(std::span<const float> window, double, double, int32_t signalMode,
                         double& distance) const {
  const size_t nw = window.size();
  const size_t nt = templateSamples.size();
  if (nw == 0 || nt == 0) return false;
  int num = 0, den = 0;
  QMK::ApproximateFraction(static_cast<double>(nw) / static_cast<double>(nt), num, den);
  // Lengths too far apart to walk together compare nothing.
  if (num <= 0 || den <= 0) return false;
  const float sign = signalMode == 1 ? -1.0f : 1.0f;
  double sum = 0.0;
  int64_t count = 0;
  for (size_t w = 0, t = 0; t < nt && w < nw; w += static_cast<size_t>(num),
                                               t += static_cast<size_t>(den)) {
    const float d = window[w] - sign * templateSamples[t];
    sum += static_cast<double>(d) * static_cast<double>(d);
    ++count;
  }
  distance = std::sqrt(sum / static_cast<double>(count));
  return tolerance > distance;
}

}  // namespace Neuvane
