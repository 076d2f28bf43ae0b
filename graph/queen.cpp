#include "graph/queen.h"

#include <cmath>

#include "graph/queen_messages.h"

namespace MGraph1 {
namespace {

using F = QueenConstraint::Flags;

// Set(): target = value; whether that changed it (NaN into NaN changes nothing).
bool Set(double& target, double value) {
  if (target == value || (std::isnan(target) && std::isnan(value))) return false;
  target = value;
  return true;
}

// One entry on the candidate (x, y) and the queen's position. For a link, moving is the queen
// being dragged and (x, y) its position; the entry's own bits apply only when it links to that
// queen. The bits that take the moving queen's x or y take the candidate's, after its clamps.
bool ApplyEntry(Queen& queen, const QueenConstraint& c, bool link, Queen* moving, double& x,
                double& y) {
  const int f = c.flags;
  bool changed = false;
  if ((f & F::RaiseX) && x < c.value) changed |= Set(x, c.value);
  if ((f & F::RaiseY) && y < c.value) changed |= Set(y, c.value);
  if ((f & F::LowerX) && x > c.value) changed |= Set(x, c.value);
  if ((f & F::LowerY) && y > c.value) changed |= Set(y, c.value);
  if (link && c.other != moving) return changed;
  if ((f & F::FollowSmallerX) && x < queen.positionX) changed |= Set(queen.positionX, x);
  if ((f & F::FollowSmallerY) && y < queen.positionY) changed |= Set(queen.positionY, y);
  if ((f & F::FollowLargerX) && x > queen.positionX) changed |= Set(queen.positionX, x);
  if ((f & F::FollowLargerY) && y > queen.positionY) changed |= Set(queen.positionY, y);
  if (link) {
    if (f & F::XFromMovingY) changed |= Set(queen.positionX, y);
    if (f & F::YFromMovingX) changed |= Set(queen.positionY, x);
    if (f & F::XFromMovingX) changed |= Set(queen.positionX, x);
    if (f & F::YFromMovingY) changed |= Set(queen.positionY, y);
  }
  if (const Queen* other = c.other) {
    if ((f & F::RaiseToOtherX) && queen.positionX < other->positionX)
      changed |= Set(queen.positionX, other->positionX);
    if ((f & F::LowerToOtherX) && queen.positionX > other->positionX)
      changed |= Set(queen.positionX, other->positionX);
    if ((f & F::RaiseToOtherY) && queen.positionY < other->positionY)
      changed |= Set(queen.positionY, other->positionY);
    if ((f & F::LowerToOtherY) && queen.positionY > other->positionY)
      changed |= Set(queen.positionY, other->positionY);
  }
  return changed;
}

}  // namespace

bool Queen::ApplyConstraints(double& x, double& y) {
  bool changed = false;
  // By index: an entry may name this queen, whose lists stay as they are meanwhile.
  for (size_t i = 0; i < constraints.size(); ++i)
    changed |= ApplyEntry(*this, constraints[i], false, nullptr, x, y);
  return changed;
}

bool Queen::ApplyLinks(Queen* moving, double& x, double& y) {
  bool changed = false;
  for (size_t i = 0; i < links.size(); ++i)
    changed |= ApplyEntry(*this, links[i], true, moving, x, y);
  return changed;
}

void Queen::SendChanged() {
  const MessageQueenChanged message(queenId, anchorX, anchorY, positionX, positionY);
  Send(&message);
}

void Queen::EndTrack(Queen* moving, double x, double y) {
  const double oldAnchorX = anchorX;
  const double oldAnchorY = anchorY;
  bool moved = false;
  if (this == moving) {
    positionX = x + dragOffsetX;
    positionY = y + dragOffsetY;
    ApplyConstraints(positionX, positionY);
    anchorX = positionX;
    anchorY = positionY;
    moved = true;
  } else if (moving) {
    double px = moving->positionX;
    double py = moving->positionY;
    if (ApplyLinks(moving, px, py)) {
      ApplyConstraints(px, py);
      positionX = anchorX = px;
      positionY = anchorY = py;
      moved = true;
    } else if (changed) {
      ApplyConstraints(positionX, positionY);
      anchorX = positionX;
      anchorY = positionY;
      moved = true;
    }
  }
  changed = false;
  if (moved) {
    const MessageQueenTrackEnd message(queenId, anchorX, anchorY, positionX, positionY);
    Send(&message);
  }
  tracking = false;
  OnTrackEnd(oldAnchorX, oldAnchorY);
}

bool Queen::PixelX(double value, int origin, int& out) const {
  if (!domainPixelTransform) return false;
  out = AxisPixel(*domainPixelTransform, value, origin);
  return true;
}

bool Queen::PixelY(double value, int origin, int& out) const {
  if (!rangePixelTransform) return false;
  out = AxisPixel(*rangePixelTransform, value, origin);
  return true;
}

}  // namespace MGraph1
