// The "Button" class: push buttons, check boxes, radio buttons and group boxes; clicks by
// mouse, space bar and BM_CLICK, checks by BM_SETCHECK, and the automatic kinds' own checking.
#include "platform/win32/internal/control_state.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/input.h"

namespace platform::controls {
namespace {

// A check box's square and a radio button's circle, in pixels.
constexpr int kCheckBoxSize = 13;

// The state of one button between messages. A press by mouse or space bar sets tracking or
// spaceDown, and the click comes only on release, so every way of losing the press has to clear
// these flags.
struct ButtonData : ControlData {
  // One of the BST_ check values; written only by BM_SETCHECK, which keeps it in the range of the
  // button's type.
  WPARAM check = BST_UNCHECKED;
  // Only the look, and changed through SetPushed so that the window is repainted.
  bool pushed = false;
  bool focused = false;
  bool tracking = false;  // the left button went down on it and it holds the capture
  bool spaceDown = false;
};

// Read from the style each time, because BM_SETSTYLE can change the type of a living button.
DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckable(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
         type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool IsButton(HWND hwnd) {
  // A longer class name is cut to 15 characters, still longer than "Button", so it cannot match by
  // being cut.
  WCHAR name[16];
  return GetClassNameW(hwnd, name, 16) && SameName(name, WC_BUTTONW);
}

// The siblings of a control's group: from the nearest sibling at or before it with WS_GROUP
// up to the next one with WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd) {
  HWND start = hwnd;
  // With siblings A, B, C, D and WS_GROUP on A and D, a call for C walks back to A and then
  // collects A, B, C. Without any WS_GROUP before it, the walk ends at the first sibling.
  while (!(StyleOf(start) & WS_GROUP)) {
    const HWND previous = GetWindow(start, GW_HWNDPREV);
    if (!previous) break;
    start = previous;
  }
  std::vector<HWND> group{start};
  for (HWND h = GetWindow(start, GW_HWNDNEXT); h && !(StyleOf(h) & WS_GROUP); h = GetWindow(h, GW_HWNDNEXT))
    group.push_back(h);
  return group;
}

// Carries out a finished click for mouse, space bar and BM_CLICK alike. Checks are changed by
// sending BM_SETCHECK, which also limits the value and repaints.
void ClickButton(HWND hwnd) {
  const ButtonData* data = DataOf<ButtonData>(hwnd);
  if (!data) return;
  switch (ButtonType(hwnd)) {
    case BS_AUTOCHECKBOX:
      SendMessageW(hwnd, BM_SETCHECK, data->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Goes round from unchecked (0) to checked (1) to indeterminate (2) and back to 0.
      SendMessageW(hwnd, BM_SETCHECK, (data->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      for (HWND other : GroupOf(hwnd)) {
        // A group may hold controls of other classes and kinds, whose check must not be touched.
        if (other != hwnd && IsButton(other) && ButtonType(other) == BS_AUTORADIOBUTTON)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      break;
    default:
      break;
  }
  // Sent last, so the parent finds the new checks when it asks. Its handler may destroy the
  // window, so callers do not use the button's data after ClickButton.
  Notify(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The coordinates are signed: while the button holds the capture, the mouse can be left of or
  // above it.
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The right and bottom edges are outside: in a button 75 wide, x = 74 counts and 75 does not.
  return p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
}

void SetPushed(HWND hwnd, ButtonData* data, bool pushed) {
  // Spares a repaint for each mouse move or repeated key that changes nothing.
  if (data->pushed == pushed) return;
  data->pushed = pushed;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PaintButton(HWND hwnd, const ButtonData& data) {
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & BS_TYPEMASK;
  // The parent draws this kind, so it is handled before ControlPaint is set up.
  if (type == BS_OWNERDRAW) {
    DrawOwnerItem(hwnd, ODT_BUTTON, (data.pushed ? ODS_SELECTED : 0) | (data.focused ? ODS_FOCUS : 0));
    return;
  }
  ControlPaint paint(hwnd, data.font,
                     type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                     COLOR_BTNFACE);
  const HDC dc = paint.dc();
  if (!dc) return;
  const std::u16string text = TextOf(hwnd);
  RECT r = paint.client();
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  switch (type) {
    case BS_GROUPBOX: {
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      RECT frame = r;
      // Puts the top line at the middle of the label: with a text height of 16 the line is at 8
      // and the label covers 0 to 16.
      frame.top += metrics.tmHeight / 2;
      paint.Frame(frame, COLOR_BTNSHADOW);
      if (!text.empty()) {
        RECT label{r.left + 8, r.top, r.right - 8, r.top + metrics.tmHeight};
        // DT_CALCRECT draws nothing and fits the rectangle to the text, so the fill below breaks
        // the frame only behind the label.
        DrawTextW(dc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        paint.FillBackground(label);
        DrawTextW(dc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
      }
      return;
    }
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON: {
      paint.FillBackground(r);
      paint.Frame(r, COLOR_WINDOWFRAME);
      if (type == BS_DEFPUSHBUTTON) {
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        paint.Frame(inner, COLOR_WINDOWFRAME);
      }
      // Moves the text one pixel right and down while the frame stays, which makes the button look
      // pressed.
      if (data.pushed) r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
      DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    }
    default: {
      paint.FillBackground(r);
      const bool leftText = style & BS_LEFTTEXT;
      // Centres the box vertically: in a height of 20, (20 - 13) / 2 = 3, so it covers 3 to 16.
      const int top = r.top + (r.bottom - r.top - kCheckBoxSize) / 2;
      const int left = leftText ? r.right - kCheckBoxSize : r.left;
      const RECT box{left, top, left + kCheckBoxSize, top + kCheckBoxSize};
      const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      if (radio) {
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (data.check == BST_CHECKED) {
          const HGDIOBJ old = SelectObject(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
          // Inset by 4 on each side, the dot is 13 - 8 = 5 pixels across.
          Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
          // The earlier brush goes back so that later drawing on this context does not use the
          // dot's.
          SelectObject(dc, old);
        }
      } else {
        FillRect(dc, &box, GetSysColorBrush(data.pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        paint.Frame(box, COLOR_BTNSHADOW);
        if (data.check == BST_CHECKED) {
          MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
          LineTo(dc, box.left + 5, box.top + 9);
          LineTo(dc, box.left + 10, box.top + 3);
        } else if (data.check == BST_INDETERMINATE) {
          const RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
          FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNSHADOW));
        }
      }
      RECT label = r;
      if (leftText)
        label.right = box.left - 4;
      else
        label.left = box.right + 4;
      DrawTextW(dc, text.c_str(), -1, &label, (leftText ? DT_RIGHT : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
      return;
    }
  }
}

LRESULT ButtonMessage(HWND hwnd, ButtonData* data, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD type = ButtonType(hwnd);
  switch (message) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      // Lets the mouse reach the controls that the group box surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must count as a press too.
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      // SetFocus and SetCapture send messages whose handlers may destroy the button, so the data
      // is looked up again before use.
      data = DataOf<ButtonData>(hwnd);
      if (!data) return 0;
      data->tracking = true;
      SetPushed(hwnd, data, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button releases its look and dragging back presses it again, while
      // tracking goes on.
      if (data->tracking) SetPushed(hwnd, data, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!data->tracking) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that case would otherwise
      // take the release for a lost capture.
      data->tracking = false;
      SetPushed(hwnd, data, false);
      ReleaseCapture();
      if (Inside(hwnd, lParam)) ClickButton(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture during the press, so it ends without a click.
      if (data->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        data->tracking = false;
        SetPushed(hwnd, data, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == static_cast<WPARAM>(VK_SPACE) && type != BS_GROUPBOX) {
        data->spaceDown = true;
        SetPushed(hwnd, data, true);
        return 0;
      }
      ForwardDialogKey(hwnd, wParam, true);
      return 0;
    case WM_KEYUP:
      // A space bar pressed while another control had the focus does not click this one on
      // release.
      if (wParam == static_cast<WPARAM>(VK_SPACE) && data->spaceDown) {
        data->spaceDown = false;
        SetPushed(hwnd, data, false);
        ClickButton(hwnd);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_SETFOCUS:
      data->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      // Losing the focus drops a press by space bar or mouse without a click.
      data->spaceDown = false;
      SetPushed(hwnd, data, false);
      if (data->tracking) {
        data->tracking = false;
        // The capture is given up only if it is still this button's.
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_PAINT:
      PaintButton(hwnd, *data);
      return 0;
    case BM_GETCHECK:
      return IsCheckable(type) ? static_cast<LRESULT>(data->check) : 0;
    case BM_SETCHECK: {
      if (!IsCheckable(type)) return 0;
      const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
      // Any value is brought into range: 5 becomes 2 for a three-state button and 1 for the
      // others. The parent is not notified, and other radio buttons are left to ClickButton.
      const WPARAM check =
          threeState ? std::min<WPARAM>(wParam, BST_INDETERMINATE) : (wParam ? BST_CHECKED : BST_UNCHECKED);
      if (check != data->check) {
        data->check = check;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case BM_GETSTATE:
      // Check, pushed and focus use separate bits: checked with the focus gives 1 | 8 = 9.
      return static_cast<LRESULT>((IsCheckable(type) ? data->check : 0) | (data->pushed ? BST_PUSHED : 0) |
                                  (data->focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
      // Changes the look only; no click follows.
      SetPushed(hwnd, data, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Replaces the low 16 bits, which hold the button's own styles, and keeps the window styles
      // above: 0x50010000 with 1 gives 0x50010001.
      const DWORD style = (StyleOf(hwnd) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      // What a click would do, without moving the focus or the capture.
      if (IsWindowEnabled(hwnd) && type != BS_GROUPBOX) ClickButton(hwnd);
      return 0;
    default:
      return DefControlProc(hwnd, data, message, wParam, lParam);
  }
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<ButtonData>(hwnd, message, wParam, lParam, ButtonMessage);
}

}  // namespace platform::controls
