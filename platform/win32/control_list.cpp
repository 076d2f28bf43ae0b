// The list of items under combo boxes and list boxes: inserting in place or sorted, finding
// without case, the messages both answer under their own numbers, keyboard moves and rows.
#include "platform/win32/internal/control_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/input.h"

namespace platform::controls {
namespace {

// An empty prefix matches every text. Both sides are folded one UTF-16 unit at a time.
bool SameTextPrefix(const std::u16string& text, const std::u16string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
  }
  return true;
}

// With the sizes equal, a matching prefix is a match of the whole text.
bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && SameTextPrefix(a, b);
}

// Orders by folded code units, not by language rules, so "abc" and "ABC" count as equal when
// sorting.
bool LessText(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

// Where an item goes: at the index asked (-1: the end), or its sorted place.
LRESULT InsertItem(ListData* list, intptr_t index, LPCWSTR text, bool sorted, LRESULT error) {
  // A null text is added as an empty item rather than refused.
  if (!text) text = u"";
  if (sorted) {
    const std::u16string value(text);
    // upper_bound places a new item after those equal to it, so equal items keep the order in
    // which they were added. Adding "apple" to "Apple", "pear" gives index 1. The search relies on
    // the items already being in LessText order.
    index = std::upper_bound(
                list->items.begin(), list->items.end(), value,
                [](const std::u16string& v, const ListItem& item) { return LessText(v, item.text); }) -
            list->items.begin();
  } else if (index == -1) {
    index = CountOf(*list);
  } else if (index < 0 || index > CountOf(*list)) {
    return error;
  }
  try {
    list->items.insert(list->items.begin() + index, ListItem{text, 0});
  } catch (const std::bad_alloc&) {
    return error == CB_ERR ? CB_ERRSPACE : LB_ERRSPACE;
  }
  // Keeps the same item selected after the shift: with item 2 selected, an insertion at 1 or 2
  // makes it 3. Without a selection, -1 is below every valid index and stays.
  if (list->selection >= index) ++list->selection;
  return index;
}

// Answers the number of items left, not the index. Removing the selected item clears the
// selection; removing one above it moves the selection up by one.
LRESULT DeleteItem(ListData* list, intptr_t index, LRESULT error) {
  if (!InRange(*list, index)) return error;
  list->items.erase(list->items.begin() + index);
  if (list->selection == index)
    list->selection = -1;
  else if (list->selection > index)
    --list->selection;
  // The first visible row must remain a real item: with top 4 and five items, a deletion gives top
  // 3. The inner max keeps the upper bound at 0 when the list becomes empty, since clamp needs
  // bounds in order.
  list->top = std::clamp(list->top, 0, std::max(CountOf(*list) - 1, 0));
  return CountOf(*list);
}

// The message carries no buffer size, so the caller must provide room for the item's length plus a
// terminator; the length message gives the former. The answer leaves the terminator out.
LRESULT CopyItemText(const ListData& list, intptr_t index, LPARAM buffer, LRESULT error) {
  if (!InRange(list, index) || !buffer) return error;
  const std::u16string& text = list.items[static_cast<size_t>(index)].text;
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return static_cast<LRESULT>(text.size());
}

}  // namespace

// Searches in a circle, beginning after start and trying start itself last. Any start outside the
// list, such as -1, begins at item 0.
LRESULT FindItem(const ListData& list, intptr_t start, LPCWSTR text, bool exact, LRESULT error) {
  if (!text || list.items.empty()) return error;
  const std::u16string wanted(text);
  const int count = CountOf(list);
  const int first = InRange(list, start) ? static_cast<int>(start) + 1 : 0;
  for (int n = 0; n < count; ++n) {
    // The remainder wraps the search. With three items and start 2, first is 3 and the order is 0,
    // 1, 2.
    const int i = (first + n) % count;
    const std::u16string& t = list.items[static_cast<size_t>(i)].text;
    if (exact ? SameText(t, wanted) : SameTextPrefix(t, wanted)) return i;
  }
  return error;
}

// Serves both kinds of control: m supplies the message numbers and the error value of the one
// calling. True means the message was handled and answer is set. selectionChanged is only ever set
// to true here, so the caller must clear it beforehand.
bool ListMessage(HWND hwnd, ListData* list, const ListMessages& m, bool sorted, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT* answer, bool* selectionChanged) {
  const auto index = static_cast<intptr_t>(static_cast<INT>(wParam));
  // Remembered because inserting and deleting can shift the selection as a side effect; the
  // comparison at the end catches that.
  const int before = list->selection;
  if (message == m.add) {
    *answer = InsertItem(list, -1, reinterpret_cast<LPCWSTR>(lParam), sorted, m.error);
  } else if (message == m.insert) {
    *answer = InsertItem(list, index, reinterpret_cast<LPCWSTR>(lParam), false, m.error);
  } else if (message == m.remove) {
    *answer = DeleteItem(list, index, m.error);
  } else if (message == m.reset) {
    // Selection and top are indexes into items, so they must be reset together with it.
    list->items.clear();
    list->selection = -1;
    list->top = 0;
    *answer = m.error == CB_ERR ? CB_OKAY : LB_OKAY;
    *selectionChanged = true;
  } else if (message == m.count) {
    *answer = CountOf(*list);
  } else if (message == m.getSel) {
    *answer = list->selection;
  } else if (message == m.setSel) {
    // An index out of range (or -1) clears the selection and answers the error.
    list->selection = InRange(*list, index) ? static_cast<int>(index) : -1;
    *answer = list->selection >= 0 ? list->selection : m.error;
    *selectionChanged = true;
  } else if (message == m.getText) {
    *answer = CopyItemText(*list, index, lParam, m.error);
  } else if (message == m.getTextLen) {
    *answer = InRange(*list, index)
                  ? static_cast<LRESULT>(list->items[static_cast<size_t>(index)].text.size())
                  : m.error;
  } else if (message == m.setData) {
    if (!InRange(*list, index)) {
      *answer = m.error;
    } else {
      // The value is stored as given and never interpreted; if it is a pointer, the list does not
      // free what it points to.
      list->items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      *answer = 0;
    }
  } else if (message == m.getData) {
    *answer =
        InRange(*list, index) ? static_cast<LRESULT>(list->items[static_cast<size_t>(index)].data) : m.error;
  } else if (message == m.findExact || message == m.find) {
    *answer = FindItem(*list, index, reinterpret_cast<LPCWSTR>(lParam), message == m.findExact, m.error);
  } else if (message == m.select) {
    *answer = FindItem(*list, index, reinterpret_cast<LPCWSTR>(lParam), false, m.error);
    // When nothing matches, the earlier selection stays.
    if (*answer != m.error) {
      list->selection = static_cast<int>(*answer);
      *selectionChanged = true;
    }
  } else {
    // Leaves before the repaint, so a message that is not about the list reaches the caller's own
    // switch with nothing altered.
    return false;
  }
  // Compares indexes, not items: with item 3 selected, deleting item 1 gives 2 and counts as a
  // change.
  if (list->selection != before) *selectionChanged = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Works out where a key would move the selection without changing the list. The answer -2 means
// nothing to do, for an unknown key, an empty list or no movement; it is distinct from -1, which
// stands for no selection.
int KeySelection(const ListData& list, WPARAM key, int page) {
  const int count = CountOf(list);
  if (count == 0) return -2;
  const int current = list.selection;
  int next;
  switch (key) {
    case VK_DOWN:
      // With nothing selected, Down, Up and the paging keys all start at the first item.
      next = current < 0 ? 0 : std::min(current + 1, count - 1);
      break;
    case VK_UP:
      next = current < 0 ? 0 : std::max(current - 1, 0);
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = count - 1;
      break;
    case VK_NEXT:
      // Paging stops at the ends: from item 3 with a page of 5 and seven items, min(8, 6) gives 6.
      next = current < 0 ? 0 : std::min(current + page, count - 1);
      break;
    case VK_PRIOR:
      next = current < 0 ? 0 : std::max(current - page, 0);
      break;
    default:
      return -2;
  }
  return next == current ? -2 : next;
}

// Finds the next item starting with the typed character. Because FindItem begins after the
// selection, repeating a letter cycles: in "Ada", "Bob", "Ann" with item 0 selected, "a" gives 2,
// then 0.
int CharSelection(const ListData& list, WPARAM c) {
  if (c < 0x20) return -2;
  const char16_t text[2] = {static_cast<char16_t>(c), 0};
  const LRESULT found = FindItem(list, list.selection, text, false, -2);
  // FindItem reaches the selected item last, so getting it back means no other item matches.
  return found == list.selection ? -2 : static_cast<int>(found);
}

// The area is a copy whose top moves down row by row. Drawing stops at the last item or the bottom
// edge, where a partial row is cut off.
void PaintItems(HDC dc, const ListData& list, RECT area, bool focused) {
  for (int i = list.top; i < CountOf(list) && area.top < area.bottom; ++i) {
    RECT row{area.left, area.top, area.right, std::min<LONG>(area.top + kItemHeight, area.bottom)};
    const bool selected = i == list.selection;
    if (selected) {
      // Without the focus the selection stays visible, but in the muted button colour.
      FillRect(dc, &row, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    RECT text = row;
    text.left += 2;
    DrawTextW(dc, list.items[static_cast<size_t>(i)].text.c_str(), -1, &text,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    area.top += kItemHeight;
  }
}

}  // namespace platform::controls

namespace platform {

// Acts out a choice by the person: setting the selection by message does not notify the parent, so
// the notification is sent here.
bool ChooseListItem(HWND control, int index) {
  WCHAR name[16];
  if (!GetClassNameW(control, name, 16)) return false;
  const bool combo = controls::SameName(name, WC_COMBOBOXW);
  if (!combo && !controls::SameName(name, WC_LISTBOXW)) return false;
  const int count = static_cast<int>(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  // An index of -1 is accepted and clears the selection.
  if (index < -1 || index >= count) return false;
  SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (combo) {
    controls::Notify(control, CBN_SELCHANGE);
    // The parent's handler has just run and may have destroyed the control, so that is checked
    // before the open list is closed.
    if (IsWindow(control) && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0))
      SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
  } else if (StyleOf(control) & LBS_NOTIFY) {
    controls::Notify(control, LBN_SELCHANGE);
  }
  return true;
}

}  // namespace platform
