// The queens' shapes: the blob's handles, the threshold line with its label, the selection band
// and the lasso.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "foundation/controls/dialog_font.h"
#include "graph/bin_plotter.h"
#include "graph/queen.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {
namespace {

// Saturated like a pixel position: the handle of a far point stays outside the window.
int Offset(int pixel, int64_t delta) {
  // The sum is formed in 64 bits, so a pixel near the int limits cannot wrap before it is
  // saturated.
  return PixelFromPosition(static_cast<double>(pixel + delta));
}

void FillSquare(HDC dc, int x, int y, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  // FillRect leaves out the right and bottom edges, so -5 and +6 give 11 pixels centred on the
  // point: x = 100 fills 95 to 105.
  const RECT square{Offset(x, -5), Offset(y, -5), Offset(x, 6), Offset(y, 6)};
  FillRect(dc, &square, brush);
  DeleteObject(brush);
}

void FillRow(HDC dc, const TRect& plot, int y, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  const RECT row{plot.left, y, plot.right, y + 1};
  FillRect(dc, &row, brush);
  DeleteObject(brush);
}

double Squared(double d) { return d * d; }

}  // namespace

QueenBlob::QueenBlob() : Queen(1) {
  anchorX = positionX = 500.0;
  anchorY = positionY = 500.0;
}

// Measured to the anchor, where a drag starts, in squared pixels: a press 3 to the right and 4
// below gives 25. The origin passed on is 0 because x and y already count from the plot's corner.
double QueenBlob::HitDistance(int x, int y) {
  int ax = 0;
  int ay = 0;
  if (!PixelX(anchorX, 0, ax) || !PixelY(anchorY, 0, ay)) return DBL_MAX;
  return Squared(static_cast<double>(x) - ax) + Squared(static_cast<double>(y) - ay);
}

void QueenBlob::Draw(HDC dc, HDC, TRect& plotRect, TRect&) {
  int x = 0;
  int y = 0;
  // The anchor comes first, so the position's square covers it while both lie on the same spot.
  if (PixelX(anchorX, plotRect.left, x) && PixelY(anchorY, plotRect.top, y))
    FillSquare(dc, x, y, anchorColour);
  if (PixelX(positionX, plotRect.left, x) && PixelY(positionY, plotRect.top, y))
    FillSquare(dc, x, y, colour);
}

QueenLineH::QueenLineH() { CreateDialogFontHandle(nullptr, &labelFont, labelPointSize, 0); }

QueenLineH::~QueenLineH() {
  if (labelFont) DeleteObject(labelFont);
}

// The horizontal distance does not count: the line can be grabbed along its whole width, and a
// press 4 rows away gives 16.
double QueenLineH::HitDistance(int, int y) {
  int ay = 0;
  if (!PixelY(anchorY, 0, ay)) return DBL_MAX;
  return Squared(static_cast<double>(y) - ay);
}

void QueenLineH::Draw(HDC dc, HDC, TRect& plotRect, TRect&) {
  int y = 0;
  if (!PixelY(positionY, plotRect.top, y) || y < plotRect.top || y >= plotRect.bottom) return;
  FillRow(dc, plotRect, y, colour);
  HGDIOBJ previous = labelFont ? SelectObject(dc, labelFont) : nullptr;
  // Bottom-aligned, the label sits on the line; the alignment is left so for whoever draws next.
  SetTextAlign(dc, TA_BOTTOM);
  if (!label.empty())
    TextOutW(dc, plotRect.left + 2, y, label.c_str(), static_cast<int>(label.size()));
  if (previous) SelectObject(dc, previous);
}

void QueenLineH::DrawAnchor(HDC dc, HDC, const TRect& plotRect, TRect&) {
  int y = 0;
  if (!PixelY(anchorY, plotRect.top, y) || y < plotRect.top || y >= plotRect.bottom) return;
  FillRow(dc, plotRect, y, anchorColour);
}

void QueenLineH::UpdateFont(HDC dc) {
  if (labelFont) DeleteObject(labelFont);
  // Cleared before the new attempt, so that a creation that sets nothing cannot leave a deleted
  // handle for Draw or the destructor. The size is read now; a later change of labelPointSize
  // needs another call.
  labelFont = nullptr;
  CreateDialogFontHandle(dc, &labelFont, labelPointSize, 0);
}

void SelectionQueen::OnTrackBegin() {
  // The controller has set position to the anchor and the offset to anchor minus press, so the
  // difference is the press: anchor 10 and press 40 give an offset of -30 and a pressX of 40.
  // Zeroing the offset then makes the position follow the mouse itself.
  const double pressX = positionX - dragOffsetX;
  dragOffsetX = 0.0;
  hasSelection = false;
  bandStart = bandEnd = 0.0;
  startX = positionX = pressX;
}

void SelectionQueen::OnTrackMove() {
  // startX is the press, so a click without a move selects nothing. Once set, the flag survives a
  // return to the starting point until the next press.
  if (positionX != startX) hasSelection = true;
}

void SelectionQueen::SnapToBins() {
  if (!plotter) return;
  const double s = plotter->GetBinSize();
  // Written as a negated comparison so that a NaN bin size is refused too; the band then keeps its
  // previous ends.
  if (!(s > 0.0) || !std::isfinite(s)) return;
  const double origin = gridOrigin_.value_or(domainMin);
  // Toward zero, in doubles: a far end gives a far band, never an overflowed index.
  const double a = std::trunc((positionX - origin) / s);
  const double b = std::trunc((startX - origin) / s);
  // The band covers whole bins, including both end bins, whichever way the drag went: with origin
  // 0 and bin size 10, a press at 37 and the mouse at 12 give bins 3 and 1 and a band from 10 to
  // 40.
  bandStart = std::min(a, b) * s + origin;
  bandEnd = (std::max(a, b) + 1.0) * s + origin;
}

void SelectionQueen::Draw(HDC dc, HDC, TRect& plotRect, TRect&) {
  if (!hasSelection || !plotter || !domainPixelTransform) return;
  // Snapped again at each paint, so that the band follows a bin size changed since the last one.
  SnapToBins();
  const int xs = AxisPixel(*domainPixelTransform, bandStart, plotRect.left);
  const int xe = AxisPixel(*domainPixelTransform, bandEnd, plotRect.left);
  const int lo = std::min(xs, xe);
  const int hi = std::max(xs, xe);
  // Drawn whenever it overlaps the plot, also when it covers all of it.
  if (lo >= plotRect.right || hi < plotRect.left) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ previousBrush = brush ? SelectObject(dc, brush) : nullptr;
  // This mix applies to the outline and the fill alike and combines them with the pixels already
  // there, so the plot shows through the band.
  const int previousMix = SetROP2(dc, R2_NOTXORPEN);
  Rectangle(dc, std::max(lo, plotRect.left), plotRect.top, std::min(hi, plotRect.right) + 1,
            plotRect.bottom - 1);
  SetROP2(dc, previousMix);
  if (previousBrush) SelectObject(dc, previousBrush);
  if (brush) DeleteObject(brush);
}

void QueenFreeHand::OnTrackBegin() {
  // The lasso records the path of the mouse, not of the queen, hence the offset is taken off.
  // Assigning one point also discards the previous lasso.
  const double x = positionX - dragOffsetX;
  const double y = positionY - dragOffsetY;
  pointsX.assign(1, x);
  pointsY.assign(1, y);
  lastX = x;
  lastY = y;
}

void QueenFreeHand::OnTrackMove() {
  const double x = positionX - dragOffsetX;
  const double y = positionY - dragOffsetY;
  if (x == lastX && y == lastY) return;
  pointsX.push_back(x);
  pointsY.push_back(y);
  lastX = x;
  lastY = y;
}

void QueenFreeHand::Draw(HDC dc, HDC, TRect& plotRect, TRect&) {
  const size_t count = std::min(pointsX.size(), pointsY.size());
  if (count == 0 || !domainPixelTransform || !rangePixelTransform) return;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ previous = pen ? SelectObject(dc, pen) : nullptr;
  IntersectClipRect(dc, plotRect.left + 1, plotRect.top, plotRect.right, plotRect.bottom - 1);
  const auto at = [&](size_t i) {
    return POINT{AxisPixel(*domainPixelTransform, pointsX[i], plotRect.left),
                 AxisPixel(*rangePixelTransform, pointsY[i], plotRect.top)};
  };
  const POINT first = at(0);
  MoveToEx(dc, first.x, first.y, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const POINT p = at(i);
    LineTo(dc, p.x, p.y);
  }
  // The figure stays open while the drag runs and is closed to its first point afterwards.
  if (!tracking) LineTo(dc, first.x, first.y);
  SelectClipRgn(dc, nullptr);
  if (previous) SelectObject(dc, previous);
  if (pen) DeleteObject(pen);
}

}  // namespace MGraph1
