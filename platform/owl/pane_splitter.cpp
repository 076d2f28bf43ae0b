/*
 * Shares a window's width between a left and a right pane with a draggable bar between them. The
 * bar's place is kept as a fraction, not in pixels: BarRect turns it into a rectangle for the
 * current client size, and LayoutPanes, Paint, hit testing and the cursor all work from that
 * rectangle. A drag runs from button down through mouse moves to button up or loss of capture, and
 * each move rewrites the fraction and lays out again. The left pane has to be set before a right
 * one is accepted.
 */
#include "platform/owl/pane_splitter.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/win32/system_metrics.h"

DEFINE_RESPONSE_TABLE1(TPaneSplitter, TWindow)
  EV_WM_SIZE,
  EV_WM_LBUTTONDOWN,
  EV_WM_MOUSEMOVE,
  EV_WM_LBUTTONUP,
  EV_WM_CAPTURECHANGED,
  EV_WM_SETCURSOR,
END_RESPONSE_TABLE;

TPaneSplitter::TPaneSplitter(TWindow* parent, LPCWSTR title, int splitterWidth, TModule* module)
    : TWindow(parent, title, module),
      barWidth_(splitterWidth > 0 ? splitterWidth : kDefaultSplitterWidth) {
  // Keeps the splitter's own erasing and painting off the panes, which would otherwise flicker on
  // each layout.
  Attr.Style |= WS_CLIPCHILDREN;
}

int TPaneSplitter::PaneCount() const { return (left_ ? 1 : 0) + (right_ ? 1 : 0); }

void TPaneSplitter::Adopt(TWindow* pane) {
  pane->SetParent(this);
  // A pane made without a parent was to be a window of its own.
  pane->Attr.Style = (pane->Attr.Style & ~(WS_OVERLAPPEDWINDOW | WS_POPUP)) | WS_CHILD | WS_VISIBLE;
  pane->EnableAutoCreate();
  // Before the splitter has a window there is no parent handle to create the pane under, so
  // creation is then left to the auto-create flag.
  if (GetHandle() && !pane->GetHandle()) pane->Create();
}

bool TPaneSplitter::SplitPane(TWindow* target, TWindow* newPane, TSplitDirection direction,
                              float percent) {
  if (!target) return false;
  if (direction == psNone) {
    if (left_) return false;
    left_ = target;
    Adopt(target);
  } else if (direction == psVertical) {
    if (target != left_ || right_ || !newPane || newPane == target) return false;
    // NaN or a share outside 0..1 would put the bar outside the window.
    fraction_ = std::isfinite(percent) ? std::clamp(percent, 0.0f, 1.0f) : 0.5f;
    right_ = newPane;
    Adopt(newPane);
  } else {
    return false;
  }
  LayoutPanes();
  return true;
}

void TPaneSplitter::SetSplitterWidth(int width) {
  barWidth_ = std::max(width, 0);
  LayoutPanes();
}

TRect TPaneSplitter::BarRect() const {
  if (!left_ || !right_ || !GetHandle()) return TRect(0, 0, 0, 0);
  const TRect client = GetClientRect();
  // With a client 204 wide, a bar of 4 and a fraction of 0.25, room is 200 and the bar covers 50
  // to 54. A client narrower than the bar gives room 0, and the bar starts at 0 and is cut to the
  // client's width.
  const int room = std::max(client.Width() - barWidth_, 0);
  const int left = static_cast<int>(std::lround(static_cast<double>(fraction_) * room));
  return TRect(left, 0, std::min(left + barWidth_, std::max(client.Width(), 0)),
               client.Height());
}

void TPaneSplitter::LayoutPanes() {
  if (!GetHandle()) return;
  const TRect client = GetClientRect();
  if (!right_) {
    if (left_ && left_->GetHandle()) left_->MoveWindow(client, true);
    return;
  }
  const TRect bar = BarRect();
  if (left_->GetHandle()) left_->MoveWindow(TRect(0, 0, bar.left, client.Height()), true);
  if (right_->GetHandle())
    right_->MoveWindow(TRect(bar.right, 0, std::max(client.Width(), bar.right), client.Height()),
                       true);
  InvalidateRect(bar, true);
}

void TPaneSplitter::SetupWindow() {
  TWindow::SetupWindow();
  // Layouts asked for before the window existed returned at once, so the first real one happens
  // here.
  LayoutPanes();
}

void TPaneSplitter::Paint(TDC& dc, bool, TRect&) {
  const TRect bar = BarRect();
  if (bar.Width() > 0) ::FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
}

void TPaneSplitter::EvSize(uint sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  LayoutPanes();
}

void TPaneSplitter::EvLButtonDown(uint, const TPoint& point) {
  const TRect bar = BarRect();
  if (bar.Width() <= 0 || point.x < bar.left || point.x >= bar.right) return;
  dragging_ = true;
  // Keeps the bar from jumping to the pointer: a press at 52 on a bar starting at 50 stores 2, and
  // a move to 80 then puts the bar's edge at 78.
  grabOffset_ = point.x - bar.left;
  SetCapture();
}

void TPaneSplitter::MoveBarTo(int x) {
  const int room = std::max(GetClientRect().Width() - barWidth_, 0);
  // Without room the division below would be by zero; returning keeps the old fraction for when
  // the window grows again.
  if (room <= 0) return;
  fraction_ = static_cast<float>(std::clamp(x, 0, room)) / static_cast<float>(room);
  LayoutPanes();
}

void TPaneSplitter::EvMouseMove(uint, const TPoint& point) {
  if (dragging_) MoveBarTo(point.x - grabOffset_);
}

void TPaneSplitter::EvLButtonUp(uint, const TPoint& point) {
  if (!dragging_) return;
  MoveBarTo(point.x - grabOffset_);
  // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED before it returns.
  dragging_ = false;
  if (GetCapture() == GetHandle()) ReleaseCapture();
}

void TPaneSplitter::EvCaptureChanged(HWND hWndCapture) {
  // Another window took the mouse: the bar stays where it was last moved to.
  if (hWndCapture != GetHandle()) dragging_ = false;
}

bool TPaneSplitter::EvSetCursor(HWND hWndCursor, uint codeHitTest, uint mouseMsg) {
  // Over a pane the message names the pane's window, so a client hit on this window itself means
  // the bar.
  if (hWndCursor == GetHandle() && codeHitTest == HTCLIENT && BarRect().Width() > 0) {
    ::SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    return true;
  }
  return TWindow::EvSetCursor(hWndCursor, codeHitTest, mouseMsg);
}
