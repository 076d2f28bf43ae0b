// TWindow's default message handlers: closing, destroying, painting and erasing, the owner-draw
// messages passed on to the control they are about, and the rest left to the default procedure.
#include "platform/owl/window.h"

#include "platform/gdi/gdi.h"
#include "platform/owl/controls.h"
#include "platform/win32/owner_draw.h"

namespace {

// The control object an owner-draw message of a parent is about: none for menu items and for
// controls without a TControl object. A control being destroyed is a TWindow by then, so it is
// not reached either.
TControl* OwnerDrawnControl(UINT ctlType, HWND item) {
  if (ctlType == ODT_MENU || !item) return nullptr;
  return dynamic_cast<TControl*>(::GetWindowPtr(item));
}

}  // namespace

int TWindow::EvCreate(CREATESTRUCTW&) { return static_cast<int>(DefaultProcessing()); }

void TWindow::EvClose() {
  if (IsFlagSet(wfAlias)) {
    if (CanClose()) DefaultProcessing();
    return;
  }
  CloseWindow();
}

void TWindow::EvDestroy() {
  if (IsFlagSet(wfMainWindow)) PostQuitMessage(0);
  DefaultProcessing();
}

void TWindow::EvPaint() {
  if (IsFlagSet(wfAlias) || IsFlagSet(wfPredefinedClass)) {
    DefaultProcessing();
    return;
  }
  const HWND hwnd = handle_;
  PAINTSTRUCT paint{};
  BeginPaint(hwnd, &paint);
  // EndPaint after the DC object has put its objects back, even when Paint throws.
  struct EndPaintScope {
    ~EndPaintScope() { EndPaint(hwnd, &paint); }
    HWND hwnd;
    PAINTSTRUCT& paint;
  } endPaint{hwnd, paint};
  TDC dc(paint.hdc);
  TRect rect(paint.rcPaint);
  Paint(dc, paint.fErase != 0, rect);
}

bool TWindow::EvEraseBkgnd(HDC dc) {
  if (bkgndColor_ == TColor::None) return DefaultProcessing() != 0;
  if (bkgndColor_ == TColor::Transparent) return true;
  const RECT client = GetClientRect();
  const HBRUSH brush = CreateSolidBrush(bkgndColor_.GetValue());
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  return true;
}

void TWindow::EvSize(uint, const TSize&) { DefaultProcessing(); }
void TWindow::EvMove(const TPoint&) { DefaultProcessing(); }
bool TWindow::EvWindowPosChanging(WINDOWPOS&) { return DefaultProcessing() != 0; }
void TWindow::EvWindowPosChanged(const WINDOWPOS&) { DefaultProcessing(); }
void TWindow::EvMouseMove(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonDown(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonUp(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonDblClk(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvRButtonDown(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvRButtonUp(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvRButtonDblClk(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvMButtonDown(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvMButtonUp(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvMouseHover(uint, const TPoint&) { DefaultProcessing(); }
void TWindow::EvMouseLeave() { DefaultProcessing(); }
void TWindow::EvMouseWheel(uint, int, const TPoint&) { DefaultProcessing(); }
void TWindow::EvCaptureChanged(HWND) { DefaultProcessing(); }
void TWindow::EvCancelMode() { DefaultProcessing(); }
uint TWindow::EvNCHitTest(const TPoint&) { return static_cast<uint>(DefaultProcessing()); }
bool TWindow::EvSetCursor(HWND, uint, uint) { return DefaultProcessing() != 0; }
uint TWindow::EvMouseActivate(HWND, uint, uint) { return static_cast<uint>(DefaultProcessing()); }
void TWindow::EvActivate(uint, bool, HWND) { DefaultProcessing(); }
void TWindow::EvTimer(uint) { DefaultProcessing(); }
void TWindow::EvSetFocus(HWND) { DefaultProcessing(); }
void TWindow::EvKillFocus(HWND) { DefaultProcessing(); }
void TWindow::EvKeyDown(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvKeyUp(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvChar(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvSysKeyDown(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvSysKeyUp(uint, uint, uint) { DefaultProcessing(); }
uint TWindow::EvGetDlgCode(const MSG*) { return static_cast<uint>(DefaultProcessing()); }
void TWindow::EvContextMenu(HWND, int, int) { DefaultProcessing(); }
void TWindow::EvInitMenuPopup(HMENU, uint, bool) { DefaultProcessing(); }
void TWindow::EvMenuSelect(uint, uint, HMENU) { DefaultProcessing(); }
void TWindow::EvSysCommand(uint, const TPoint&) { DefaultProcessing(); }
// The structures are the sender's, passed on to the control to fill in or draw from.
void TWindow::EvDrawItem(uint, const DRAWITEMSTRUCT& drawInfo) {
  if (TControl* control = OwnerDrawnControl(drawInfo.CtlType, drawInfo.hwndItem)) {
    control->DrawItem(const_cast<DRAWITEMSTRUCT&>(drawInfo));
    return;
  }
  DefaultProcessing();
}

// WM_MEASUREITEM names no window: the control is the child of that id. A list measures its
// items while it is being created, before its object has the window, so a child object of
// that id without a window yet is asked too.
void TWindow::EvMeasureItem(uint, MEASUREITEMSTRUCT& measureInfo) {
  TControl* control = nullptr;
  if (measureInfo.CtlType != ODT_MENU) {
    const int id = static_cast<int>(measureInfo.CtlID);
    control = OwnerDrawnControl(measureInfo.CtlType, GetDlgItem(id));
    if (!control) {
      control = dynamic_cast<TControl*>(
          FirstThat([id](TWindow& child) { return !child.GetHandle() && child.Attr.Id == id; }));
    }
  }
  if (control) {
    control->MeasureItem(measureInfo);
    return;
  }
  DefaultProcessing();
}

int TWindow::EvCompareItem(uint, const COMPAREITEMSTRUCT& compareInfo) {
  if (TControl* control = OwnerDrawnControl(compareInfo.CtlType, compareInfo.hwndItem))
    return control->CompareItem(const_cast<COMPAREITEMSTRUCT&>(compareInfo));
  return static_cast<int>(DefaultProcessing());
}

void TWindow::EvDeleteItem(uint, const DELETEITEMSTRUCT& deleteInfo) {
  if (TControl* control = OwnerDrawnControl(deleteInfo.CtlType, deleteInfo.hwndItem)) {
    control->DeleteItem(const_cast<DELETEITEMSTRUCT&>(deleteInfo));
    return;
  }
  DefaultProcessing();
}
HBRUSH TWindow::EvCtlColor(HDC, HWND, uint) { return reinterpret_cast<HBRUSH>(DefaultProcessing()); }
void TWindow::EvHScroll(uint, uint, HWND) { DefaultProcessing(); }
void TWindow::EvVScroll(uint, uint, HWND) { DefaultProcessing(); }
void TWindow::EvSysColorChange() { DefaultProcessing(); }
void TWindow::EvThemeChanged() { DefaultProcessing(); }
void TWindow::EvEnable(bool) { DefaultProcessing(); }
void TWindow::EvShowWindow(bool, uint) { DefaultProcessing(); }
void TWindow::EvSetFont(HFONT, bool) { DefaultProcessing(); }
HFONT TWindow::EvGetFont() { return reinterpret_cast<HFONT>(DefaultProcessing()); }
