// The "Static" class: labels, filled and framed rectangles, and owner-drawn statics; with
// SS_NOTIFY it reports clicks, without it mouse input passes through to what lies beneath.
#include "platform/win32/internal/control_state.h"

#include <string>

namespace platform::controls {
namespace {

// A static keeps nothing of its own but the font.
using StaticData = ControlData;

void PaintStatic(HWND hwnd, const StaticData& data) {
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & SS_TYPEMASK;
  // Handled before ControlPaint is created, because DrawOwnerItem makes its own BeginPaint and
  // EndPaint pair and one WM_PAINT should have only one.
  if (type == SS_OWNERDRAW) {
    DrawOwnerItem(hwnd, ODT_STATIC, 0);
    return;
  }
  ControlPaint paint(hwnd, data.font, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  const HDC dc = paint.dc();
  if (!dc) return;
  RECT r = paint.client();
  // The rectangle and frame types return from here without drawing text; the destructor of paint
  // ends the painting on each of these returns.
  switch (type) {
    case SS_BLACKRECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      return;
    case SS_GRAYRECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      return;
    case SS_WHITERECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      return;
    case SS_BLACKFRAME:
      // Only the outline is drawn, since the background is filled further down, for text types
      // alone.
      paint.Frame(r, COLOR_WINDOWFRAME);
      return;
    case SS_ETCHEDFRAME:
      paint.Frame(r, COLOR_BTNSHADOW);
      return;
    case SS_ICON:
    case SS_BITMAP:
      return;
    default:
      break;
  }
  paint.FillBackground(r);
  const std::u16string text = TextOf(hwnd);
  UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  // Labels wrap at words unless the type is SS_LEFTNOWORDWRAP.
  format |= type == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
  // Without this style, DrawTextW takes "&" as a mark to underline the next character.
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred label is drawn on
  // one line even if its type would wrap.
  if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
  DrawTextW(dc, text.c_str(), -1, &r, format);
}

LRESULT StaticMessage(HWND hwnd, StaticData* data, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // HTTRANSPARENT makes Windows go on looking for a window underneath, so without SS_NOTIFY
      // clicks do not land on the label.
      return (StyleOf(hwnd) & SS_NOTIFY) ? DefWindowProcW(hwnd, message, wParam, lParam) : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      // The style is tested again because a button message can also be sent directly, without a
      // hit test.
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_PAINT:
      PaintStatic(hwnd, *data);
      return 0;
    default:
      return DefControlProc(hwnd, data, message, wParam, lParam);
  }
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<StaticData>(hwnd, message, wParam, lParam, StaticMessage);
}

}  // namespace platform::controls
