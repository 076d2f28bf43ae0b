/*
 * Keeps a stack of queens that share one set of intervals and transforms, and turns mouse
 * positions into drags of them. AddQueen hands over the shared values and files the queen twice,
 * in queens for ownership and in zOrder for stacking. A drag runs through BeginTrack, TrackMove
 * and EndTrack in that order; active holds the grabbed queen between them, and the last two do
 * nothing while it is null. Hit tests work in pixels from the plot's corner, drags in data units
 * obtained through DataPosition.
 */
#include "graph/queen_controller.h"

#include <algorithm>
#include <cmath>

#include "graph/queen_messages.h"

namespace MGraph1 {
namespace {

// Two NaNs count as equal here, although == calls them different. Otherwise a position that stays
// NaN would be reported as a move at every step.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Whether the queen's position differs from (x, y).
bool Moved(const Queen& queen, double x, double y) {
  return !Same(queen.positionX, x) || !Same(queen.positionY, y);
}

}  // namespace

QueenController::~QueenController() {
  // Ownership is recorded only in queens; zOrder repeats the same pointers, so deleting through it
  // as well would free a queen twice.
  for (auto& [queen, owned] : queens)
    if (owned) delete queen;
  queens.clear();
  zOrder.clear();
  active = nullptr;
}

bool QueenController::AddQueen(Queen* queen, bool owned) {
  if (!queen) return false;
  // The controller's transforms are shared: whatever the queen owned before goes.
  if (queen->ownsDomainPixelTransform && queen->domainPixelTransform != domainPixelTransform)
    delete queen->domainPixelTransform;
  // The comparison matters when the queen already holds the controller's own transform: deleting
  // that would leave the controller and its other queens with a dangling pointer.
  if (queen->ownsAuxPixelTransform && queen->auxPixelTransform != auxPixelTransform)
    delete queen->auxPixelTransform;
  if (queen->ownsRangePixelTransform && queen->rangePixelTransform != rangePixelTransform)
    delete queen->rangePixelTransform;
  queen->domainPixelTransform = domainPixelTransform;
  queen->auxPixelTransform = auxPixelTransform;
  queen->rangePixelTransform = rangePixelTransform;
  // With the flags cleared, a later AddQueen on another controller does not delete the transforms
  // that belong to this one.
  queen->ownsDomainPixelTransform = queen->ownsAuxPixelTransform = queen->ownsRangePixelTransform =
      false;
  queen->domainUnitTransform = domainUnitTransform;
  queen->auxUnitTransform = auxUnitTransform;
  queen->rangeUnitTransform = rangeUnitTransform;
  queen->ownsDomainUnitTransform = queen->ownsAuxUnitTransform = queen->ownsRangeUnitTransform =
      false;
  queen->auxMin = auxMin;
  queen->auxMax = auxMax;
  queen->pixelWidth = pixelWidth;
  queen->pixelHeight = pixelHeight;
  queen->SetDomain(domainMin, domainMax);
  queen->SetRange(rangeMin, rangeMax);
  queen->visible = true;
  queen->labelPointSize = labelPointSize;
  queens.emplace_back(queen, owned);
  zOrder.insert(zOrder.begin(), queen);
  return true;
}

void QueenController::OnDomainChanged() {
  for (Queen* queen : zOrder) queen->SetDomain(domainMin, domainMax);
}

void QueenController::OnRangeChanged() {
  for (Queen* queen : zOrder) queen->SetRange(rangeMin, rangeMax);
}

void QueenController::Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) {
  const TRect plot = plotRect;
  for (size_t i = zOrder.size(); i-- > 0;) {
    if (!zOrder[i]->visible) continue;
    // Each anchor gets a fresh copy of the clip rectangle, so a change made by one DrawAnchor
    // reaches neither the next queen nor the second pass.
    TRect clip = clipRect;
    zOrder[i]->DrawAnchor(dc, attributeDc, plot, clip);
  }
  // A separate pass, so that no queen's anchor covers the drawing of another queen.
  for (size_t i = zOrder.size(); i-- > 0;)
    if (zOrder[i]->visible) zOrder[i]->ChainedDraw(dc, attributeDc, plot, clipRect);
}

bool QueenController::HitTest(double x, double y, double& best, int& index, Queen*& queen) {
  best = 0.0;
  index = -1;
  queen = nullptr;
  const int px = PixelFromPosition(x);
  const int py = PixelFromPosition(y);
  for (size_t i = 0; i < zOrder.size(); ++i) {
    Queen* candidate = zOrder[i];
    if (!candidate->visible || !candidate->enabled) continue;
    const double d = candidate->HitDistance(px, py);
    // Strictly nearer: on a tie the queen higher in the stack keeps it.
    if (!queen || d < best) {
      best = d;
      index = static_cast<int>(i);
      queen = candidate;
    }
  }
  // The outputs describe the nearest candidate even when it is too far and the result is false. A
  // HitDistance of DBL_MAX fails the strict comparison even at the default limit, so a queen
  // without a pixel position cannot be grabbed.
  return queen && maxHitDistance > best;
}

bool QueenController::DataPosition(int x, int y, const TRect& plotRect, double& dataX,
                                   double& dataY) const {
  if (!domainPixelTransform || !rangePixelTransform) return false;
  dataX = AxisValue(*domainPixelTransform, x, plotRect.left);
  dataY = AxisValue(*rangePixelTransform, y, plotRect.top);
  return true;
}

bool QueenController::ClampedPosition(int x, int y, const TRect& plotRect, double& dataX,
                                      double& dataY) const {
  // A plot rectangle is at least one pixel wide and high, so right − 1 ≥ left.
  const int cx = std::clamp(x, plotRect.left, std::max(plotRect.left, plotRect.right - 1));
  // The last row inside is bottom - 1: in a plot from 10 to 110 a mouse at 300 becomes 109. The
  // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
  const int cy = std::clamp(y, plotRect.top, std::max(plotRect.top, plotRect.bottom - 1));
  return DataPosition(cx, cy, plotRect, dataX, dataY);
}

bool QueenController::BeginTrack(int x, int y, const TRect& plotRect) {
  const MessageQueenControllerTrackBegin begin;
  // Goes out even when no queen is grabbed afterwards, so it has no matching end message in that
  // case.
  Send(&begin);
  double best = 0.0;
  int index = -1;
  Queen* queen = nullptr;
  double mx = 0.0;
  double my = 0.0;
  if (!DataPosition(x, y, plotRect, mx, my)) return false;
  if (!HitTest(static_cast<double>(x) - plotRect.left, static_cast<double>(y) - plotRect.top, best,
               index, queen))
    return false;
  zOrder.erase(zOrder.begin() + index);
  zOrder.insert(zOrder.begin(), queen);
  active = queen;
  for (size_t i = 0; i < zOrder.size(); ++i) {
    Queen* q = zOrder[i];
    q->tracking = true;
    q->changed = false;
    // The distance from the press to the anchor is kept so that the queen does not jump to the
    // mouse: with the anchor at 50 and a press at 47 it is 3, and a mouse at 60 then puts the
    // position at 63.
    q->dragOffsetX = q->anchorX - mx;
    q->dragOffsetY = q->anchorY - my;
    q->positionX = q->anchorX;
    q->positionY = q->anchorY;
    // Must come last: the band and the lasso recover the press point as position minus offset.
    q->OnTrackBegin();
  }
  return true;
}

bool QueenController::TrackMove(int x, int y, const TRect& plotRect) {
  Queen* moving = active;
  double mx = 0.0;
  double my = 0.0;
  if (!moving || !ClampedPosition(x, y, plotRect, mx, my)) return false;
  bool any = false;
  const double oldX = moving->positionX;
  const double oldY = moving->positionY;
  moving->positionX = mx + moving->dragOffsetX;
  moving->positionY = my + moving->dragOffsetY;
  moving->ApplyConstraints(moving->positionX, moving->positionY);
  // Compared only after the constraints have run, so pushing against a limit sends no change.
  if (Moved(*moving, oldX, oldY)) {
    moving->SendChanged();
    any = true;
  }
  moving->OnTrackMove();
  for (size_t i = 0; i < zOrder.size(); ++i) {
    Queen* q = zOrder[i];
    if (q == moving) continue;
    const double qx = q->positionX;
    const double qy = q->positionY;
    double px = moving->positionX;
    double py = moving->positionY;
    if (q->ApplyLinks(moving, px, py)) {
      q->changed = true;
      q->ApplyConstraints(q->positionX, q->positionY);
      if (Moved(*q, qx, qy)) {
        // From here on position minus offset is this queen's own position, no longer the mouse's.
        q->dragOffsetX = q->dragOffsetY = 0.0;
        q->SendChanged();
        any = true;
      }
    }
    q->OnTrackMove();
  }
  return any;
}

void QueenController::EndTrack(int x, int y, const TRect& plotRect) {
  Queen* moving = active;
  if (!moving) return;
  double mx = 0.0;
  double my = 0.0;
  if (!ClampedPosition(x, y, plotRect, mx, my)) {
    // Without transforms the drag ends where it stands.
    mx = moving->positionX - moving->dragOffsetX;
    my = moving->positionY - moving->dragOffsetY;
  }
  // A copy: a receiver of a queen's message may restack the queens.
  const std::vector<Queen*> stack = zOrder;
  for (Queen* queen : stack) queen->EndTrack(moving, mx, my);
  // Cleared after the queens have ended their drag but before the controller's message, whose
  // receivers therefore find no drag in progress.
  active = nullptr;
  const MessageQueenControllerTrackEnd end;
  Send(&end);
}

}  // namespace MGraph1
