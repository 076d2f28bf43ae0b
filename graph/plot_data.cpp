/*
 * Answers plotters with bins or traces and turns a mouse position into a hint, coordinated by
 * change flags. Setters mark the data or the layout as changed; BinPlotDataV3::GetBins then
 * settles the count, resizes, refills and returns a pointer into the source's own vector. Both
 * GetHint methods refuse while the data is marked changed, so a fetch has to come first.
 */
#include "graph/plot_data.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/text_stream.h"

namespace MGraph1 {
namespace {

// The texts of the default hints: numbers in the default wide-stream format under the user's
// locale, the series as an unsigned decimal.
std::u16string SeriesText(int series, const wchar_t* tail) {
  QMK::OStringStream out;
  out << L" Series " << static_cast<unsigned>(series) << tail;
  return std::u16string(out.str().View());
}

std::u16string DefaultBinHint(int series, double x, double y) {
  QMK::OStringStream out;
  out << L" Default Hint = Series " << static_cast<unsigned>(series) << L": (x=" << x << L", y="
      << y << L") = 4 cows (mean = 4.5 moo) [Hint: Override me!]";
  return std::u16string(out.str().View());
}

}  // namespace

// NaN and out-of-range values are handled first because casting them to int is undefined. The cast
// drops the fraction towards zero, so -0.5 would become 0; callers apply floor first to keep
// positions left of the start negative.
int SaturateToInt(double value) {
  if (std::isnan(value) || value <= INT_MIN) return INT_MIN;
  if (value >= INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

PlotData::~PlotData() = default;

bool PlotDataBase::GetHint(int, HintInfo*, const TRect&) { return false; }

void PlotDataBase::SetDataChanged(bool changed) {
  dataChanged = changed;
  if (changed) {
    redrawPending = true;
    hintStale = true;
  }
}

// Virtual calls in a constructor do not reach derived overrides, so the base version is named
// outright.
BinPlotData::BinPlotData() { PlotDataBase::SetDataChanged(true); }

// A negative count empties the bins but leaves the layout dirty. Resizing keeps the values of the
// bins that remain until the next fill.
void BinPlotData::UpdateBins() {
  const size_t wanted = validBinCount > 0 ? static_cast<size_t>(validBinCount) : 0;
  if (bins.size() != wanted) {
    bins.resize(wanted, 0.0f);
    SetDataChanged(true);
  }
  // Also when no resize was needed: a new width or domain with the same count would
  // otherwise leave the layout dirty for good, and every hint failing.
  if (bins.size() == wanted && validBinCount >= 0) binningDirty = false;
}

void BinPlotData::SetBinWidth(double width) {
  if (width == binWidth) return;
  binWidth = width;
  SetDataChanged(true);
  binningDirty = true;
}

// Only the layout is marked here; UpdateBins raises the data flags if the size really differs.
void BinPlotData::SetBinCount(int count) {
  validBinCount = count;
  binningDirty = true;
}

void BinPlotData::SetDomain(double min, double max) {
  // Also refuses NaN at either end, since the comparison is then false.
  if (!(min < max)) return;
  if (min == domainMin && max == domainMax) return;
  domainMin = min;
  domainMax = max;
  SetDataChanged(true);
  binningDirty = true;
}

bool BinPlotData::GetHint(int series, HintInfo* hint, const TRect&) {
  if (!hint || IsDataChanged() || IsBinningDirty()) return false;
  // Cleared before GetBins, so a resize during that call can raise it again and the hint is asked
  // for once more.
  hintStale = false;
  BinRequest request;
  request.series = series;
  request.min = domainMin;
  request.max = domainMax;
  request.width = binWidth;
  if (!GetBins(request)) return false;
  const double m = hint->mouseX;
  if (std::isnan(m)) return false;
  if (domainMin <= m && m <= domainMax) {
    const double width = request.width;
    // With origin 0, width 0.5 and the mouse at 1.3, floor(2.6) gives bin 2, whose centre is 2 *
    // 0.5 + 0.25 = 1.25.
    const int bin = SaturateToInt(std::floor((m - request.origin) / width));
    if (bin >= 0 && bin < request.count && request.values) {
      hint->dataX = bin * width + request.origin + width * 0.5;
      hint->dataY = request.values[bin];
      hint->text = DefaultBinHint(series, hint->dataX, hint->dataY);
      hint->hit = true;
    } else {
      hint->dataY = 0.0;
      hint->text = SeriesText(series, L" out of range");
      hint->hit = false;
    }
  } else {
    hint->text = SeriesText(series, L" out of range, like, I can't see it");
    hint->hit = false;
  }
  return true;
}

bool BinPlotDataV3::GetBins(BinRequest& r) {
  // An interval of 0 to 10 with width 2.5 gives quotient 4 and 6 bins. Zero width over a proper
  // interval gives infinity and so 1000 bins; 0 / 0 gives NaN, which the next test refuses.
  const double quotient = std::floor((r.max - r.min) / r.width);
  if (!(quotient >= 0.0)) return false;
  // 1000 also for a quotient beyond the int range.
  const int count = quotient >= 998.0 ? 1000 : static_cast<int>(quotient) + 2;
  r.count = count;
  // The order matters: a new count dirties the layout, refreshing resizes the bins and marks the
  // data changed, and only then does FillBins write into storage of the right size.
  if (bins.size() != static_cast<size_t>(count)) SetBinCount(count);
  if (IsBinningDirty()) RefreshBins();
  if (IsDataChanged()) FillBins(r.series, static_cast<int>(bins.size()), bins.data());
  r.origin = r.min;
  r.count = static_cast<int>(bins.size());
  r.values = bins.empty() ? nullptr : bins.data();
  return true;
}

void BinPlotDataV3::FillBins(int, int count, float* values) {
  for (int i = 0; i < count; ++i) values[i] = static_cast<float>(std::rand()) / 32767.0f;
  ClearDataChanged();
}

bool YCPlotData::GetTrace(int, int*, double*, double*, const float**, const COLORREF**, COLORREF*) {
  return false;
}

bool YCPlotData::GetHint(int series, HintInfo* hint, const TRect&) {
  if (!hint || IsDataChanged()) return false;
  int count = 0;
  double firstX = 0.0;
  double stepX = 0.0;
  const float* values = nullptr;
  const COLORREF* colours = nullptr;
  COLORREF colour = 0;
  if (!GetTrace(series, &count, &firstX, &stepX, &values, &colours, &colour)) return false;
  hintStale = false;
  const double m = hint->mouseX;
  if (std::isnan(m)) return false;
  if (domainMin <= m && m <= domainMax) {
    // The nearest sample.
    const int i = SaturateToInt(std::floor((m - firstX + stepX * 0.5) / stepX));
    hint->dataX = snapHintToSample ? i * stepX + firstX : m;
    // Inside the interval the text is left as it came, even when no sample is hit.
    if (i >= 0 && i < count && values) {
      hint->dataY = values[i];
      hint->hit = true;
    } else {
      hint->dataY = 0.0;
      hint->hit = false;
    }
  } else {
    hint->text = SeriesText(series, L" out of range");
    hint->hit = false;
  }
  return true;
}

}  // namespace MGraph1
