// The "ComboBox" class: a closed field over a list that drops down by click, F4 or
// CB_SHOWDROPDOWN; a drop-down list picks only its items, a drop-down combo's field is typed in.
#include "platform/win32/internal/control_list.h"

#include <algorithm>
#include <string>

#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"

namespace platform::controls {
namespace {

// A closed combo box's height, in pixels: what a classic Windows shows with the 8-point
// dialog font.
constexpr int kComboFieldHeight = 21;
// F4 opens and closes a combo box's list.
constexpr WPARAM kKeyF4 = 0x73;

struct ComboData : ListData {
  bool focused = false;
};

DWORD ComboType(HWND hwnd) { return StyleOf(hwnd) & 0x3; }

// The closed field shows the selected item; a drop-down combo's field is an edit of its own.
void ShowComboSelection(HWND hwnd, const ListData& list) {
  if (list.selection >= 0)
    StoreText(hwnd, list.items[static_cast<size_t>(list.selection)].text);
  else
    StoreText(hwnd, u"");
  InvalidateRect(hwnd, nullptr, TRUE);
}

// An item the person chose: the field shows it and the parent hears of it.
void SelectByUser(HWND hwnd, ListData* list, int index) {
  list->selection = index;
  ShowComboSelection(hwnd, *list);
  Notify(hwnd, CBN_SELCHANGE);
}

void PaintCombo(HWND hwnd, const ListData& list, bool focused) {
  ControlPaint paint(hwnd, list.font, WM_CTLCOLOREDIT, COLOR_WINDOW);
  const HDC dc = paint.dc();
  if (!dc) return;
  RECT r = paint.client();
  r.bottom = std::min<LONG>(r.bottom, kComboFieldHeight);
  paint.FillBackground(r);
  paint.Frame(r, COLOR_BTNSHADOW);
  const int arrowWidth = GetSystemMetrics(SM_CXVSCROLL);
  RECT arrow{std::max<LONG>(r.right - arrowWidth, r.left), r.top, r.right, r.bottom};
  FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
  paint.Frame(arrow, COLOR_BTNSHADOW);
  const int cx = (arrow.left + arrow.right) / 2;
  const int cy = (arrow.top + arrow.bottom) / 2;
  MoveToEx(dc, cx - 3, cy - 1, nullptr);
  LineTo(dc, cx, cy + 2);
  LineTo(dc, cx + 4, cy - 2);
  RECT field{r.left + 3, r.top, arrow.left - 1, r.bottom};
  const bool highlight = focused && ComboType(hwnd) == CBS_DROPDOWNLIST && list.selection >= 0;
  if (highlight) {
    FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  const std::u16string text = TextOf(hwnd);
  DrawTextW(dc, text.c_str(), -1, &field, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (list.dropped) {
    RECT drop{paint.client().left, r.bottom, paint.client().right, paint.client().bottom};
    FillRect(dc, &drop, GetSysColorBrush(COLOR_WINDOW));
    PaintItems(dc, list, drop, true);
  }
}

void SetDropped(HWND hwnd, ListData* list, bool dropped) {
  if (list->dropped == dropped) return;
  list->dropped = dropped;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
}

LRESULT ComboMessage(HWND hwnd, ComboData* data, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  bool selectionChanged = false;
  if (ListMessage(hwnd, data, kComboMessages, StyleOf(hwnd) & CBS_SORT, message, wParam, lParam, &answer,
                  &selectionChanged)) {
    if (selectionChanged) ShowComboSelection(hwnd, *data);
    return answer;
  }
  switch (message) {
    case WM_CREATE: {
      // The window keeps the closed field's height; the template's height is the list's.
      RECT r;
      GetWindowRect(hwnd, &r);
      if (r.bottom - r.top > kComboFieldHeight)
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, kComboFieldHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETDLGCODE:
      // An open list takes Enter and Escape itself.
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (ComboType(hwnd) == CBS_DROPDOWNLIST ? 0 : DLGC_HASSETSEL) |
             (data->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if ((data = DataOf<ComboData>(hwnd))) SetDropped(hwnd, data, !data->dropped);
      return 0;
    case WM_KEYDOWN: {
      if (wParam == kKeyF4) {
        SetDropped(hwnd, data, !data->dropped);
        return 0;
      }
      if (data->dropped &&
          (wParam == static_cast<WPARAM>(VK_RETURN) || wParam == static_cast<WPARAM>(VK_ESCAPE))) {
        SetDropped(hwnd, data, false);
        return 0;
      }
      const int next = KeySelection(*data, wParam, 8);
      if (next >= 0)
        SelectByUser(hwnd, data, next);
      else
        ForwardDialogKey(hwnd, wParam);
      return 0;
    }
    case WM_CHAR: {
      if (ComboType(hwnd) == CBS_DROPDOWNLIST) {
        const int next = CharSelection(*data, wParam);
        if (next >= 0) SelectByUser(hwnd, data, next);
        return 0;
      }
      // The drop-down combo's edit field: typing at its end.
      std::u16string text = TextOf(hwnd);
      if (wParam == VK_BACK) {
        if (text.empty()) return 0;
        text.erase(PreviousPosition(text, text.size()));
      } else if (wParam >= 0x20 && text.size() < data->editLimit) {
        text.push_back(static_cast<char16_t>(wParam));
      } else {
        return 0;
      }
      StoreText(hwnd, text);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, CBN_EDITUPDATE);
      Notify(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_SETFOCUS:
      data->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      SetDropped(hwnd, data, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_SETTEXT: {
      // A drop-down list shows only its items: a text that is one of them selects it.
      if (ComboType(hwnd) != CBS_DROPDOWNLIST) return DefControlProc(hwnd, data, message, wParam, lParam);
      const LRESULT found = FindItem(*data, -1, reinterpret_cast<LPCWSTR>(lParam), true, CB_ERR);
      if (found == CB_ERR) return CB_ERR;
      data->selection = static_cast<int>(found);
      ShowComboSelection(hwnd, *data);
      return TRUE;
    }
    case WM_PAINT:
      PaintCombo(hwnd, *data, data->focused);
      return 0;
    case CB_SHOWDROPDOWN:
      SetDropped(hwnd, data, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return data->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
      data->editLimit = wParam == 0 ? kLiftedEditLimit : wParam;
      return TRUE;
    case CB_GETITEMHEIGHT:
      return static_cast<INT>(wParam) == -1 ? kComboFieldHeight - 6 : kItemHeight;
    default:
      return DefControlProc(hwnd, data, message, wParam, lParam);
  }
}

}  // namespace

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<ComboData>(hwnd, message, wParam, lParam, ComboMessage);
}

}  // namespace platform::controls
