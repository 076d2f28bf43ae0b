// The list of items that combo boxes and list boxes share: adding, finding and selecting
// items, the CB_ and LB_ messages that do the same under two numbers, and painting the rows.
// Only platform/win32/control_list.cpp, control_combobox.cpp and control_listbox.cpp include it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/internal/control_state.h"

namespace platform::controls {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
};

struct ListData : ControlData {
  std::vector<ListItem> items;
  int selection = -1;
  int top = 0;
  bool dropped = false;
  size_t editLimit = kLiftedEditLimit;
};

inline int CountOf(const ListData& list) { return static_cast<int>(list.items.size()); }
inline bool InRange(const ListData& list, intptr_t index) { return index >= 0 && index < CountOf(list); }

// The first item after `start` (-1: from the first) whose text equals, or begins with, the
// text, searching on from the top past the end; case is ignored.
LRESULT FindItem(const ListData& list, intptr_t start, LPCWSTR text, bool exact, LRESULT error);

// The messages combo boxes and list boxes share (their CB_ and LB_ numbers differ).
struct ListMessages {
  UINT add, insert, remove, reset, count, getSel, setSel, getText, getTextLen, setData, getData, findExact,
      find, select;
  LRESULT error;
};
inline constexpr ListMessages kComboMessages{CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                             CB_GETCOUNT,     CB_GETCURSEL,    CB_SETCURSEL,    CB_GETLBTEXT,
                                             CB_GETLBTEXTLEN, CB_SETITEMDATA,  CB_GETITEMDATA,  CB_FINDSTRINGEXACT,
                                             CB_FINDSTRING,   CB_SELECTSTRING, CB_ERR};
inline constexpr ListMessages kListMessages{LB_ADDSTRING,  LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                            LB_GETCOUNT,   LB_GETCURSEL,    LB_SETCURSEL,    LB_GETTEXT,
                                            LB_GETTEXTLEN, LB_SETITEMDATA,  LB_GETITEMDATA,  LB_FINDSTRINGEXACT,
                                            LB_FINDSTRING, LB_SELECTSTRING, LB_ERR};

// Answers one of those messages; false for others. selectionChanged: the combo box shows the
// selected item's text.
bool ListMessage(HWND hwnd, ListData* list, const ListMessages& m, bool sorted, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT* answer, bool* selectionChanged);

// Keyboard moves through the items; answers the new selection, or -2 when the key does not
// move it.
int KeySelection(const ListData& list, WPARAM key, int page);
// A typed character selects the next item that begins with it (-2: none).
int CharSelection(const ListData& list, WPARAM c);

void PaintItems(HDC dc, const ListData& list, RECT area, bool focused);

}  // namespace platform::controls
