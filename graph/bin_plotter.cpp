/*
 * Turns the plotter's interval and bin size into a request to the binned source and passes the
 * answer to one style routine. Interval changes are pushed to the source as they happen, and
 * DrawBins sends the bin width and x interval again just before it asks. A redraw is due while
 * either the plotter's own flag or the source's redrawPending is set; a draw that got its bins
 * clears both.
 */
#include "graph/bin_plotter.h"

#include <cmath>
#include <cstdint>

#include "foundation/xqmk.h"
#include "graph/trace_plotter.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {

BinPlotData* BinPlotter::BinnedSource() const { return dynamic_cast<BinPlotData*>(data); }

BinPlotDataV3* BinPlotter::GetBinData() { return dynamic_cast<BinPlotDataV3*>(data); }

const BinPlotDataV3* BinPlotter::GetBinData() const {
  return dynamic_cast<const BinPlotDataV3*>(data);
}

void BinPlotter::Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  // DrawBins leaves the plotter dirty when it could not ask for bins, so that it is drawn
  // again once it can.
  DrawBins(dc, attributeDc, plotRect, clipRect);
}

void BinPlotter::OnDomainChanged() {
  if (BinPlotData* source = BinnedSource()) source->SetDomain(domainMin, domainMax);
}

void BinPlotter::OnRangeChanged() {
  BinPlotData* source = BinnedSource();
  // Written as a negated test so that NaN bounds are refused along with empty or reversed ones.
  if (!source || !(rangeMax > rangeMin)) return;
  // OnDataChanged comes through here too; without this return every data change would mark the
  // source changed again.
  if (source->rangeMin == rangeMin && source->rangeMax == rangeMax) return;
  source->rangeMin = rangeMin;
  source->rangeMax = rangeMax;
  source->SetDataChanged(true);
}

void BinPlotter::OnDataChanged() {
  OnDomainChanged();
  OnRangeChanged();
}

void BinPlotter::SetData(PlotData* source, int seriesIndex, bool owned) {
  if (source && !dynamic_cast<BinPlotData*>(source)) throw XQMK(QMK::String(u"Wrong data format"));
  Plotter::SetData(source, seriesIndex, owned);
}

bool BinPlotter::GetHint(HintInfo* hint) {
  auto* source = dynamic_cast<PlotDataBase*>(data);
  if (!source) return false;
  return source->GetHint(series, hint, hint ? hint->plotRect : TRect());
}

bool BinPlotter::IsDirty() {
  if (dirty) return true;
  const BinPlotData* source = BinnedSource();
  return source && source->redrawPending;
}

void BinPlotter::SetStyle(int value) {
  style = value;
  dirty = true;
}

void BinPlotter::SetBinSize(double size) {
  // NaN passes a test for size <= 0 and would leave the bin count and the pixels per bin
  // undefined.
  if (!(size > 0.0) || !std::isfinite(size)) throw XQMK(QMK::String(u"Broken bin size"));
  binSize = size;
}

void BinPlotter::DrawBins(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  BinPlotDataV3* source = GetBinData();
  // Taken in 64 bits, since the difference of two extreme int edges can overflow an int.
  const int64_t width = int64_t{plotRect.right} - plotRect.left;
  const int64_t height = int64_t{plotRect.bottom} - plotRect.top;
  if (!source || !domainPixelTransform || width < 1 || height < 1) return;
  source->SetBinWidth(binSize);
  source->SetDomain(domainMin, domainMax);
  BinRequest request;
  request.series = series;
  request.min = domainMin;
  request.max = domainMax;
  request.width = binSize;
  // A refused request clears only the plotter's flag; redrawPending stays as it was, so a pending
  // source still makes IsDirty true.
  if (!source->GetBins(request)) {
    dirty = false;
    return;
  }
  source->redrawPending = false;

  BinDrawContext c;
  c.plotRect = plotRect;
  c.clipRect = clipRect;
  // A null array gives count 0, so the style loops never read values.
  c.count = request.values && request.count > 0 ? request.count : 0;
  c.values = request.values;
  c.domainMin = domainMin;
  c.domainMax = domainMax;
  c.rangeMax = rangeMax;
  c.rangeMin = rangeMin;
  c.origin = request.origin;
  c.binWidth = request.width;
  c.colour = colour;
  c.fillColour = fillColour;
  c.markerHalfWidth = MarkerHalfSize(attributeDc, LOGPIXELSX);
  c.markerHalfHeight = MarkerHalfSize(attributeDc, LOGPIXELSY);

  // A bin a pixel wide or narrower: drawn a pixel column at a time.
  const double pixelsPerBin = static_cast<double>(width) / ((domainMax - domainMin) / binSize);
  // With 500 columns over an interval of 10, a bin size of 0.005 makes 2000 bins at 0.25 pixels
  // each, which is dense; 0.1 makes 100 bins at 5 pixels, which is not.
  const bool dense = pixelsPerBin <= 1.0;
  HDC target = dc;
  switch (style) {
    case Bar:
      dense ? DrawDense(&target, c) : DrawBar(&target, c);
      break;
    case FilledBar:
      dense ? DrawDense(&target, c) : DrawFilledBar(&target, c);
      break;
    case Step:
      dense ? DrawStepDense(&target, c) : DrawStep(&target, c);
      break;
    case Line:
      dense ? DrawDense(&target, c) : DrawLine(&target, c);
      break;
    // Dot and Function have no dense variant and go bin by bin at any zoom.
    case Dot:
      DrawDot(&target, c);
      break;
    case Function:
      DrawFunction(&target, c);
      break;
    default:
      break;
  }
  dirty = false;
}

}  // namespace MGraph1
