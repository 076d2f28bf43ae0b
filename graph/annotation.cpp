/*
 * Turns a mouse position or a given data position into a point supplied by a data source, and
 * draws a marker there. The point, its text and its flags are set by a query to the source, and
 * drawing and hint text later read that shared state. With an inverting pen mode the marker is
 * removed by drawing it a second time, so its last pixel position is kept between draws. The bin
 * variant first asks the source again when its hint has gone stale, then draws the same way.
 */
#include "graph/annotation.h"

#include <cmath>
#include <limits>

#include "graph/plot_data.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {

BasicAnnotation::~BasicAnnotation() {
  if (ownsSource) delete source;
  source = nullptr;
}

void BasicAnnotation::SetSource(PlotData* value, int seriesIndex, bool owned) {
  // Setting the same source again must not delete it, since it stays in use; only its series and
  // ownership change.
  if (ownsSource && source && source != value) delete source;
  source = value;
  series = seriesIndex;
  ownsSource = owned;
}

bool BasicAnnotation::IsInverting() { return ropMode == R2_NOT; }

bool BasicAnnotation::Query(HintInfo& record, const TRect& plotRect) {
  hasPoint = false;
  hit = false;
  // Not a number until the source writes them: a source that answers without placing a point
  // (the mouse outside its interval) gives no point, no text and no marker.
  record.dataX = std::numeric_limits<double>::quiet_NaN();
  record.dataY = std::numeric_limits<double>::quiet_NaN();
  auto* hints = dynamic_cast<PlotDataBase*>(source);
  if (!hints || !hints->GetHint(series, &record, plotRect)) return false;
  // On either failure the held text and point keep their earlier values, so readers must test
  // hasPoint first.
  if (std::isnan(record.dataX) || std::isnan(record.dataY)) return false;
  hintText = record.text;
  pointX = record.dataX;
  pointY = record.dataY;
  hit = record.hit;
  hasPoint = true;
  return true;
}

bool BasicAnnotation::OnMouseMove(int x, int y, const TRect& plotRect, const TRect& clipRect) {
  // An inverting marker on the screen must be drawn again to go, whatever the mouse finds.
  const bool markerToRemove = IsInverting() && markerDrawn;
  if (!domainPixelTransform || !rangePixelTransform) {
    hasPoint = false;
    hit = false;
    return markerToRemove;
  }
  // The mouse position in axis units is held even if the query fails; a successful query replaces
  // it with the source's point.
  pointX = AxisValue(*domainPixelTransform, x, plotRect.left);
  pointY = AxisValue(*rangePixelTransform, y, plotRect.top);
  HintInfo record;
  record.x = x;
  record.y = y;
  record.xInPlot = x - plotRect.left;
  record.yInPlot = y - plotRect.top;
  record.plotRect = plotRect;
  record.clipRect = clipRect;
  record.mouseX = pointX;
  record.mouseY = pointY;
  Query(record, plotRect);
  return hasPoint || markerToRemove;
}

bool BasicAnnotation::SetPointAt(double x, double y, const TRect& plotRect) {
  pointX = x;
  pointY = y;
  HintInfo record;
  record.plotRect = plotRect;
  record.clipRect = plotRect;
  record.mouseX = x;
  record.mouseY = y;
  Query(record, plotRect);
  return true;
}

bool BasicAnnotation::GetHintText(std::u16string& text) {
  if (hasPoint) text = hintText;
  return hasPoint;
}

void BasicAnnotation::DrawMarker(HDC dc, int x, int y, const TRect& plot) const {
  // In 64 bits and saturated: a far point's caret or cross stays outside the window.
  const auto at = [](int64_t v) { return PixelFromPosition(static_cast<double>(v)); };
  const int64_t h = markerHalfSize;
  if (y < plot.top) {
    // LineTo leaves out its end pixel, hence the extra 1. With x = 10, h = 3 and top = 0 the caret
    // runs from (7, 3) over (10, 0) to (13, 3).
    MoveToEx(dc, at(x - h), at(plot.top + h), nullptr);
    LineTo(dc, x, plot.top);
    LineTo(dc, at(x + h + 1), at(plot.top + h + 1));
  } else if (y < plot.bottom) {
    MoveToEx(dc, x, at(y - h), nullptr);
    LineTo(dc, x, at(y + h + 1));
    MoveToEx(dc, at(x - h), y, nullptr);
    LineTo(dc, at(x + h + 1), y);
  } else {
    MoveToEx(dc, at(x - h), at(int64_t{plot.bottom} - h - 2), nullptr);
    LineTo(dc, x, at(int64_t{plot.bottom} - 2));
    LineTo(dc, at(x + h + 1), at(int64_t{plot.bottom} - h - 3));
  }
}

void BasicAnnotation::Draw(HDC dc, HDC, TRect& plotRect, TRect&) {
  if (markerStyle != 1) return;
  bool drawNew = hasPoint && hit && visible && !std::isnan(pointX) && !std::isnan(pointY) &&
                 domainPixelTransform && rangePixelTransform;
  int px = 0;
  int py = 0;
  if (drawNew) {
    px = AxisPixel(*domainPixelTransform, pointX, plotRect.left);
    py = AxisPixel(*rangePixelTransform, pointY, plotRect.top);
    // Only a point outside horizontally is dropped; one above or below the plot gets a caret at
    // that edge.
    if (px < plotRect.left || px >= plotRect.right) drawNew = false;
  }
  const bool removeOld = IsInverting() && markerDrawn;
  if (!drawNew && !removeOld) return;
  const int previous = SetROP2(dc, ropMode);
  if (removeOld) {
    // Inverting the same pixels again restores them, so this must use the old position and come
    // before the new marker overwrites it.
    DrawMarker(dc, lastMarkerX, lastMarkerY, plotRect);
    markerDrawn = false;
  }
  if (drawNew) {
    DrawMarker(dc, px, py, plotRect);
    lastMarkerX = px;
    lastMarkerY = py;
    markerDrawn = true;
  }
  SetROP2(dc, previous);
}

void BinAnnotation::Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  auto* hints = dynamic_cast<PlotDataBase*>(source);
  if (hints && hints->hintStale && pointX != -DBL_MAX) {
    // The query overwrites the point: compare with the one held before it.
    const double heldX = pointX;
    const double heldY = pointY;
    HintInfo record;
    record.plotRect = plotRect;
    record.clipRect = plotRect;
    record.mouseX = heldX;
    record.mouseY = heldY;
    // Listeners are told only when the source moved the point; the message points into the local
    // record, which ends with this block.
    if (Query(record, plotRect) && (pointX != heldX || pointY != heldY)) {
      const HintTextChangedMsg message(series, &record.text);
      Send(&message);
    }
  }
  BasicAnnotation::Draw(dc, attributeDc, plotRect, clipRect);
}

}  // namespace MGraph1
