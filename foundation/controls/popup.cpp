#include "foundation/controls/popup.h"

#include <algorithm>

#include "foundation/controls/host_ui.h"
#include "platform/owl/gadget.h"
#include "platform/win32/system_metrics.h"

namespace QMK {

namespace {

constexpr int kOffset = 2;           // from the point to the popup's corner
constexpr int kRightMargin = 10;     // kept free at the work area's right edge
constexpr int kGapAbovePoint = 3;    // with the offset: the bottom edge 1 pixel above the point

}  // namespace

Popup::Popup(TWindow* parent, const TPoint& point, const String& text)
    : TWindow(parent, nullptr),
      text_(text),
      font_(std::make_unique<TGadgetWindowFont>()),
      position_(point.OffsetBy(kOffset, kOffset)) {
  // Made here and now, never again with its parent.
  DisableAutoCreate();
  Attr.Style = WS_POPUP | WS_DISABLED | WS_BORDER;
  SetBkgndColor(TColor(kBackground));

  TScreenDC screen;
  screen.SelectObject(*font_);
  TRect extent(0, 0, kWrapWidth, 0);
  screen.DrawText(text_.CStr(), -1, extent, DT_CALCRECT | DT_WORDBREAK);
  screen.RestoreFont();
  Attr.X = position_.x;
  Attr.Y = position_.y;
  Attr.W = extent.Width() + 5;
  Attr.H = extent.Height() + 2;

  Create();
}

Popup::~Popup() {
  // The window goes first: it may still paint with the font.
  Destroy();
}

bool Popup::Create() {
  const bool created = TWindow::Create();
  ShowIfApplicationVisible();
  return created;
}

void Popup::ShowIfApplicationVisible() {
  if (GetHandle() && IsHostApplicationVisible()) ShowWindow(SW_SHOWNOACTIVATE);
}

void Popup::SetupWindow() {
  TWindow::SetupWindow();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromPoint(position_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const int left = std::min<int>(position_.x, work.right - Attr.W - kRightMargin);
  int top = position_.y;
  if (position_.y + Attr.H > work.bottom) top = position_.y - Attr.H - kGapAbovePoint;
  MoveWindow(left, top, Attr.W, Attr.H, true);
}

void Popup::Paint(TDC& dc, bool, TRect&) {
  dc.SelectObject(*font_);
  dc.SetBkColor(TColor(kBackground));
  dc.SetTextColor(TColor(RGB(0, 0, 0)));
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  TRect client = GetClientRect();
  client.left += 1;
  client.right += 1;
  dc.DrawText(text_.CStr(), -1, client, DT_WORDBREAK);
  dc.RestoreFont();
}

}  // namespace QMK
