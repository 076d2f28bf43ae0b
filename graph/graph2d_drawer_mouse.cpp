// Graph2DDrawer's mouse: the hover pass with its hints, the queen drags, the clicks and the
// cursor over the queens.
#include "graph/annotation.h"
#include "graph/graph2d_drawer.h"
#include "graph/graph_messages.h"
#include "graph/queen.h"
#include "platform/gdi/gdi.h"
#include "platform/owl/window.h"
#include "platform/win32/input.h"
#include "platform/win32/window.h"

namespace MGraph1 {
namespace {

HWND HandleOf(const TWindow* window) { return window ? window->GetHandle() : nullptr; }

// Left and top edges belong to the rectangle, right and bottom do not: from 0 to 100, 99 is inside
// and 100 is outside.
bool Inside(const TRect& r, const TPoint& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// CursorFor(): the cursor over a queen. Of the queen kinds that have a sizing cursor only the
// horizontal line exists here.
LPCWSTR CursorFor(const Queen* queen) {
  // A null queen, meaning nothing was hit, fails the cast too and gives the arrow.
  return dynamic_cast<const QueenLineH*>(queen) ? IDC_SIZENS : IDC_ARROW;
}

}  // namespace

void Graph2DDrawer::OnMouseLeave() {
  const MouseLeaveMsg message(WindowId());
  mouseSender_.Send(&message);
}

// The hover pass: every annotation gets the move, even after one has reported a change, and the
// result tells whether any did. Hints are sent only on a change, whereas the cursor is chosen on
// each pass.
bool Graph2DDrawer::OnMouseMove(int x, int y) {
  TRect plot;
  TRect clip;
  GetPlotRect(plot, clientRect);
  GetClipRect(clip, clientRect);
  bool changed = false;
  // One entry that is not an Annotation, or one that does not invert, is enough to force the
  // ordinary repaint.
  bool allInverting = true;
  for (const DrawerEntry& entry : annotations_) {
    auto* annotation = dynamic_cast<Annotation*>(entry.drawer);
    if (!annotation) {
      allInverting = false;
      continue;
    }
    if (annotation->OnMouseMove(x, y, plot, clip)) changed = true;
    if (!annotation->IsInverting()) allInverting = false;
  }
  if (changed) {
    HWND window = HandleOf(ownerWindow);
    if (allInverting && window) {
      // The markers are moved in place on the window, without a repaint.
      if (HDC dc = GetDC(window)) {
        // Unlike Paint, this does not call ResetMarker first: nothing has erased the window, so
        // the markers drawn last are still on it.
        DrawAnnotations(dc, dc, plot, plot);
        ReleaseDC(window, dc);
      }
    } else {
      Invalidate();
    }
    // The list lives on the stack and the message carries its address, so a receiver must copy
    // what it wants to keep. An empty list is sent as well.
    std::list<HintInfo> hints;
    CollectHints(x, y, hints);
    const MouseTrackHintMsg message(WindowId(), &hints);
    mouseSender_.Send(&message);
  }
  if (queenCursorEnabled && DomainPixelTransform() && RangePixelTransform()) {
    const Queen* queen = nullptr;
    if (Inside(plot, TPoint(x, y))) {
      double best = 0.0;
      int index = -1;
      Queen* found = nullptr;
      // HitTest wants coordinates relative to the plot: x 130 with the plot's left edge at 50 is
      // passed as 80. The tracking calls take client coordinates and the plot rectangle instead.
      if (queenController->HitTest(static_cast<double>(x) - plot.left,
                                   static_cast<double>(y) - plot.top, best, index, found))
        queen = found;
    }
    SetCursor(LoadCursorW(nullptr, CursorFor(queen)));
  }
  return changed;
}

void Graph2DDrawer::GetHints(int x, int y, std::list<HintInfo>& hints) {
  CollectHints(x, y, hints);
}

// Appends to the list without clearing it. With no receiver for mouse messages it adds nothing,
// and that holds for GetHints too.
void Graph2DDrawer::CollectHints(int x, int y, std::list<HintInfo>& hints) {
  if (mouseSender_.ReceiverCount() == 0) return;
  TRect plot;
  TRect clip;
  GetPlotRect(plot, clientRect);
  GetClipRect(clip, clientRect);
  for (const DrawerEntry& entry : annotations_) {
    auto* annotation = dynamic_cast<Annotation*>(entry.drawer);
    if (!annotation) continue;
    HintInfo hint;
    hint.x = x;
    hint.y = y;
    hint.plotRect = plot;
    hint.clipRect = clip;
    if (annotation->GetHintText(hint.text)) hints.push_back(hint);
  }
}

void Graph2DDrawer::HandleMouseDown(unsigned, const TPoint& point) {
  // Recorded before the plot test, so a press outside the plot, on an axis for instance, can still
  // become a click.
  pressPoint_ = point;
  pressPending_ = true;
  TRect plot;
  GetPlotRect(plot, clientRect);
  if (!DomainPixelTransform() || !RangePixelTransform() || !Inside(plot, point)) return;
  if (queenController->BeginTrack(point.x, point.y, plot) && ownerWindow) {
    // With the capture, moves and the release keep arriving when the pointer leaves the window.
    if (HWND window = HandleOf(ownerWindow)) SetCapture(window);
    Invalidate();
  }
}

void Graph2DDrawer::HandleMouseMove(const TPoint& point) {
  // While a queen is being dragged the hover pass is skipped, so hints and cursor stay as they
  // are.
  if (!DomainPixelTransform() || !RangePixelTransform() || !queenController->active) {
    OnMouseMove(point.x, point.y);
    return;
  }
  TRect plot;
  GetPlotRect(plot, clientRect);
  if (queenController->TrackMove(point.x, point.y, plot)) Invalidate();
}

void Graph2DDrawer::HandleMouseUp(unsigned keys, const TPoint& point) {
  // In doubles: far points would overflow the squares of ints.
  const double dx = static_cast<double>(pressPoint_.x) - point.x;
  const double dy = static_cast<double>(pressPoint_.y) - point.y;
  // Strictly less: with clickRadiusSquared_ at 25, a release 3 across and 4 down from the press
  // gives 25 and is no click. A very short queen drag can count as a click too, handled after the
  // drag has ended.
  const bool click = pressPending_ && dx * dx + dy * dy < clickRadiusSquared_;
  pressPending_ = false;
  if (DomainPixelTransform() && RangePixelTransform() && queenController->active) {
    if (ownerWindow) ReleaseCapture();
    TRect plot;
    GetPlotRect(plot, clientRect);
    queenController->EndTrack(point.x, point.y, plot);
    Invalidate();
  }
  if (click) OnClick(keys, pressPoint_, point);
}

void Graph2DDrawer::OnClick(unsigned keys, const TPoint& down, const TPoint& up) {
  TRect plot;
  GetPlotRect(plot, clientRect);
  // Runs from the last entry to the first, because later annotations are drawn over earlier ones
  // and the topmost should get the click first. The first to accept it ends the search.
  for (size_t i = annotations_.size(); i-- > 0;) {
    auto* annotation = dynamic_cast<Annotation*>(annotations_[i].drawer);
    if (annotation && annotation->HandleClick(plot, keys, down, up)) return;
  }
}

}  // namespace MGraph1
