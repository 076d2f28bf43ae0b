// The "ListBox" class: a single-selection list of rows that scrolls to keep the selection in
// view; clicks, arrow and paging keys and typed initials choose, LBS_NOTIFY reports it.
#include "platform/win32/internal/control_list.h"

#include <algorithm>

#include "platform/win32/input.h"

namespace platform::controls {
namespace {

struct ListBoxData : ListData {
  // Set by the focus messages and read when painting, to choose the colours of the selected row.
  bool focused = false;
};

// Counts whole rows only, so a height of two and a half rows gives 2. The minimum of 1 keeps the
// paging keys moving in a very low box.
int VisibleRows(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return std::max<int>(1, (client.bottom - client.top) / kItemHeight);
}

// Moves top by the least that brings the selection into view. With 5 rows, top 0 and selection 7,
// top becomes 3 and items 3 to 7 show. Without a selection the view stays.
void ScrollToSelection(HWND hwnd, ListData* list) {
  if (list->selection < 0) return;
  const int rows = VisibleRows(hwnd);
  if (list->selection < list->top)
    list->top = list->selection;
  else if (list->selection >= list->top + rows)
    list->top = list->selection - rows + 1;
}

// An item the person chose: shown selected, and the parent told if it asked (LBS_NOTIFY).
void SelectByUser(HWND hwnd, ListData* list, int index) {
  list->selection = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  // The notification comes last because the parent's handler may do anything to the control;
  // callers return without touching the state again.
  if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
}

LRESULT ListBoxMessage(HWND hwnd, ListBoxData* data, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  bool selectionChanged = false;
  // The shared list messages are tried first; what they leave goes to the switch below.
  if (ListMessage(hwnd, data, kListMessages, StyleOf(hwnd) & LBS_SORT, message, wParam, lParam, &answer,
                  &selectionChanged)) {
    // Limited to selection changes, so a mere query cannot undo a scroll position set with
    // LB_SETTOPINDEX.
    if (selectionChanged) ScrollToSelection(hwnd, data);
    return answer;
  }
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETTEXT:
      // A list box shows its items, never its text: nothing to repaint.
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Taking the focus runs other handlers, so the state is fetched again and may be gone.
      if (!(data = DataOf<ListBoxData>(hwnd))) return 0;
      const int y = GET_Y_LPARAM(lParam);
      // Tested before dividing, because integer division rounds towards zero and a point just
      // above the list would count as the top row.
      const int index = y < 0 ? -1 : data->top + y / kItemHeight;
      // A click below the last item, or on the one already selected, changes nothing and sends
      // nothing.
      if (InRange(*data, index) && index != data->selection) SelectByUser(hwnd, data, index);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      const int next = KeySelection(*data, wParam, VisibleRows(hwnd));
      if (next >= 0) {
        // ScrollToSelection reads the selection, so it is set beforehand; SelectByUser sets it
        // once more and then notifies.
        data->selection = next;
        ScrollToSelection(hwnd, data);
        SelectByUser(hwnd, data, next);
      } else {
        // A key that moves nothing, including Down on the last item, is offered to the dialog.
        ForwardDialogKey(hwnd, wParam);
      }
      return 0;
    }
    case WM_CHAR: {
      const int next = CharSelection(*data, wParam);
      if (next >= 0) {
        data->selection = next;
        ScrollToSelection(hwnd, data);
        SelectByUser(hwnd, data, next);
      }
      return 0;
    }
    case WM_SETFOCUS:
      data->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      ControlPaint paint(hwnd, data->font, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
      if (!paint.dc()) return 0;
      paint.FillBackground(paint.client());
      PaintItems(paint.dc(), *data, paint.client(), data->focused);
      return 0;
    }
    case LB_GETSEL:
      if (!InRange(*data, static_cast<INT>(wParam))) return LB_ERR;
      return static_cast<INT>(wParam) == data->selection ? 1 : 0;
    case LB_GETTOPINDEX:
      return data->top;
    case LB_SETTOPINDEX:
      if (!InRange(*data, static_cast<INT>(wParam))) return LB_ERR;
      // Any existing item may be put on top, even the last, which leaves empty space beneath it.
      data->top = static_cast<INT>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETITEMHEIGHT:
      return kItemHeight;
    default:
      return DefControlProc(hwnd, data, message, wParam, lParam);
  }
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<ListBoxData>(hwnd, message, wParam, lParam, ListBoxMessage);
}

}  // namespace platform::controls
