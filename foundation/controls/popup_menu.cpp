/*
 * Runs a button that drops a popup menu and can keep one of its items checked. A left click or the
 * space bar leads to ShowMenu, which tracks the popup with the button as owner, so the menu's
 * command, measuring and drawing messages come back to the button. EvCommand then moves the check,
 * passes the command to the parent and reports the new selection. checkedId_ links the two halves:
 * the check sets it and DrawItem paints that item on the face. tracking_ and reopenGuard_ stop one
 * popup from opening over or straight after another.
 */
#include "foundation/controls/popup_menu.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/gdi/frame_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/system_metrics.h"

namespace {

// Bounds each recursive walk below, so even a menu nested in itself cannot recurse without end.
constexpr int kMaxDepth = platform::kMaxMenuDepth;

// GetMenuItemCount gives -1 for an invalid handle, in which case the loop does not run. Entries
// with submenus are cleared too, since MarkPath checks them.
void UncheckAll(HMENU menu, int depth) {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    CheckMenuItem(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_UNCHECKED);
    if (depth + 1 < kMaxDepth)
      if (HMENU sub = GetSubMenu(menu, position)) UncheckAll(sub, depth + 1);
  }
}

// Searches depth first and returns the menu that directly holds the item, not the top one, because
// MarkPath needs it as its target. Entries with a submenu are searched but never matched
// themselves, and separators are passed over because they can share an id such as 0 with a real
// item.
HMENU HolderOf(HMENU menu, UINT id, int depth) {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (HMENU sub = GetSubMenu(menu, position)) {
      if (depth + 1 < kMaxDepth)
        if (HMENU found = HolderOf(sub, id, depth + 1)) return found;
    } else if (GetMenuItemID(menu, position) == id &&
               !(GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR)) {
      return menu;
    }
  }
  return nullptr;
}

bool Contains(HMENU menu, HMENU target, int depth) {
  if (menu == target) return true;
  if (depth >= kMaxDepth) return false;
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position)
    if (HMENU sub = GetSubMenu(menu, position); sub && Contains(sub, target, depth + 1)) return true;
  return false;
}

// Checks, from menu down, the entries whose submenu is or holds target.
void MarkPath(HMENU menu, HMENU target, int depth) {
  if (menu == target || depth >= kMaxDepth) return;
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    HMENU sub = GetSubMenu(menu, position);
    // If the item lies in Zoom, inside View, the first pass checks View in the top menu, the next
    // checks Zoom in View, and the one after stops because it has reached target.
    if (sub && Contains(sub, target, depth + 1)) {
      CheckMenuItem(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_CHECKED);
      MarkPath(sub, target, depth + 1);
      return;
    }
  }
}

// The standard answers of a dialog's buttons (IDOK 1 to IDCONTINUE 11): a dialog ends or asks
// for help on them, so a menu item with such an id is never passed on as a command.
bool IsDialogButtonId(uint id) { return id >= static_cast<uint>(IDOK) && id <= static_cast<uint>(IDCONTINUE); }

// FillRect accepts a system colour index plus one in place of a brush; the one keeps index 0 from
// looking like a null handle. There is no object to delete.
HBRUSH SysBrush(int index) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)); }

}  // namespace

void ExclusivePopupMenu::SelectItem(int id) { CheckItem(id); }

void ExclusivePopupMenu::CheckItem(int id) {
  const HMENU top = GetHandle();
  UncheckAll(top, 0);
  // Stored before the lookup, so -1 or an id the menu lacks leaves every item unchecked and is
  // still remembered.
  checkedId_ = id;
  HMENU holder = FindItemMenu(id);
  if (!holder) return;
  ::CheckMenuItem(holder, static_cast<UINT>(id), MF_BYCOMMAND | MF_CHECKED);
  MarkPath(top, holder, 0);
}

HMENU ExclusivePopupMenu::FindItemMenu(int id) const {
  if (id == -1) return nullptr;
  return HolderOf(GetHandle(), static_cast<UINT>(id), 0);
}

DEFINE_RESPONSE_TABLE1(PopupMenu, TButton)
  EV_WM_LBUTTONDOWN,
  EV_WM_KEYDOWN,
  EV_WM_LBUTTONUP,
  EV_WM_DRAWITEM,
  EV_WM_MEASUREITEM,
  EV_WM_INITMENUPOPUP,
END_RESPONSE_TABLE;

PopupMenu::PopupMenu(TWindow* parent)
    : TWindow(parent), TButton(parent, kControlId), parent_(parent) {}

PopupMenu::~PopupMenu() = default;

void PopupMenu::SetupWindow() {
  TButton::SetupWindow();
  // Replaces the button's type bits once the window exists; owner drawing is what brings the
  // painting to DrawItem.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void PopupMenu::SelectItem(int id) {
  if (options_ & pmoExclusiveCheck) CheckItem(id);
}

void PopupMenu::CheckItem(int id) {
  ExclusivePopupMenu::CheckItem(id);
  // The face shows the checked item only with pmoShowSelection, so only then does a new check need
  // a repaint.
  if ((options_ & pmoShowSelection) && Button()) Invalidate(false);
}

void PopupMenu::ShowMenu(HWND previousFocus) {
  // A popup already open (a handler that asks for it again while it is tracked) stays the one.
  if (tracking_ || !Button()) return;
  ::SetFocus(nullptr);
  SendMessage(BM_SETSTATE, TRUE);
  // A guard left by the previous popup uses up this one press: nothing opens, and the assignment
  // below clears the guard, so the following press opens the menu again.
  const bool guardWasSet = reopenGuard_;
  if (!guardWasSet) {
    if (CanDropDown()) {
      const TRect bounds = GetWindowRect();
      const TPoint at = leftAligned_ ? bounds.BottomLeft() : bounds.BottomRight();
      // TrackPopupMenu dispatches messages until the popup closes, so handlers can call ShowMenu
      // again during this call.
      tracking_ = true;
      GetPopup().TrackPopupMenu(leftAligned_ ? TPM_LEFTALIGN : TPM_RIGHTALIGN, at, 0, Button());
      tracking_ = false;
    } else {
      OnDropDownRefused();
    }
  }
  if (!Button()) return;  // a handler destroyed the button
  SetFocus();
  // The click that closed the popup over the button must not open it again.
  POINT cursor{};
  GetCursorPos(&cursor);
  reopenGuard_ = !guardWasSet && WindowFromPoint(cursor) == Button();
  if ((options_ & pmoRestoreFocus) && previousFocus && ::IsWindow(previousFocus)) ::SetFocus(previousFocus);
  SendMessage(BM_SETSTATE, FALSE);
}

void PopupMenu::EvLButtonDown(uint, const TPoint&) {
  // Read before the default processing, which moves the focus to the button; otherwise
  // pmoRestoreFocus would have nothing to go back to.
  const HWND focus = ::GetFocus();
  DefaultProcessing();
  ShowMenu(focus);
}

void PopupMenu::EvLButtonUp(uint, const TPoint&) { DefaultProcessing(); }

void PopupMenu::EvKeyDown(uint key, uint, uint) {
  const HWND focus = ::GetFocus();
  DefaultProcessing();
  if (key == VK_SPACE) ShowMenu(focus);
}

void PopupMenu::EvMeasureItem(uint, MEASUREITEMSTRUCT& measureInfo) {
  TSize size(static_cast<int>(measureInfo.itemWidth), static_cast<int>(measureInfo.itemHeight));
  MeasureItem(static_cast<int>(measureInfo.itemID), measureInfo.itemData, size);
  // A negative size from MeasureItem becomes 0; cast straight to UINT, -1 would turn into
  // 4294967295.
  measureInfo.itemWidth = static_cast<UINT>(std::max(0, size.cx));
  measureInfo.itemHeight = static_cast<UINT>(std::max(0, size.cy));
}

// The popup's owner is the button, so the parent would not hear of the opening menu, and could not
// update its items, without this relay.
void PopupMenu::EvInitMenuPopup(HMENU popupMenu, uint index, bool sysMenu) {
  if (parent_ && parent_->GetHandle())
    parent_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popupMenu), MAKELPARAM(index, sysMenu ? 1 : 0));
}

void PopupMenu::MeasureItem(int, ULONG_PTR, TSize& size) { size = TSize(100, 20); }

LRESULT PopupMenu::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  HMENU holder = GetPopup().FindItemMenu(static_cast<int>(id));
  if (!holder) return TButton::EvCommand(id, hWndCtl, notifyCode);
  // The popup closed because of a choice, not a click on the button, so the next press must be
  // free to open it.
  reopenGuard_ = false;
  const bool checked = options_ & pmoExclusiveCheck;
  if (checked) CheckItem(static_cast<int>(id));
  // The comparison with Button() keeps the command from being sent back to this same window.
  if (parent_ && parent_->GetHandle() && parent_->GetHandle() != Button()) {
    if (!IsDialogButtonId(id))
      parent_->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(notifyCode)), 0);
    // Remembered here unless the check did it already.
    if (!checked) checkedId_ = static_cast<int>(id);
    // Shaped like a control's notification, with the button's id and handle. It follows the update
    // of checkedId_ in both cases, so a handler can already read the new selection, and it is also
    // sent for the dialog ids held back above.
    parent_->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetId()), static_cast<WORD>(kSelectionChanged)),
                         reinterpret_cast<LPARAM>(Button()));
  }
  return 0;
}

void PopupMenu::EvDrawItem(uint controlId, const DRAWITEMSTRUCT& drawInfo) {
  // Menu items arrive here because the button owns the popup; anything else is the button's own
  // face and goes to the base class.
  if (drawInfo.CtlType != ODT_MENU) {
    TButton::EvDrawItem(controlId, drawInfo);
    return;
  }
  TDC dc(drawInfo.hDC);
  DrawMenuItem(dc, TRect(drawInfo.rcItem), static_cast<int>(drawInfo.itemID), drawInfo.itemData,
               drawInfo.itemAction, drawInfo.itemState);
}

void PopupMenu::DrawItem(DRAWITEMSTRUCT& drawInfo) {
  TDC dc(drawInfo.hDC);
  // Remains 0 when no item is checked or the menu does not know checkedId_.
  ULONG_PTR data = 0;
  if (HasCheckedItem()) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    if (GetPopup().GetMenuItemInfo(static_cast<UINT>(checkedId_), false, info)) data = info.dwItemData;
  }
  AdjustFaceItemData(data);
  // BM_GETSTATE also reports the pushed state that ShowMenu sets while the popup is open.
  const bool pressed = (drawInfo.itemState & ODS_SELECTED) || (SendMessage(BM_GETSTATE) & BST_PUSHED);
  DrawFace(dc, GetClientRect(), checkedId_, data, drawInfo.itemState, pressed);
}

void PopupMenu::DrawFace(TDC& dc, const TRect& rect, int checkedId, ULONG_PTR itemData, UINT itemState,
                         bool pressed) {
  const HDC hdc = dc.GetHDC();
  RECT face = rect;
  RECT arrow = face;
  if (options_ & pmoShowSelection) {
    FillRect(hdc, &face, SysBrush(COLOR_BTNFACE));
    // A face 100 wide with a 17-pixel scroll bar puts the arrow from 83 to 100; a face narrower
    // than the arrow gives it the whole width. Without pmoShowSelection the arrow always fills the
    // face.
    arrow.left = std::max(face.left, face.right - GetSystemMetrics(SM_CXHSCROLL));
    if (checkedId != -1) {
      TRect content(face.left + 3, face.top + 3, arrow.left, face.bottom - 3);
      DrawItemContent(dc, content, checkedId, itemData, itemState);
    }
  }
  if (options_ & pmoFlatGlyph) {
    DrawFrameControl(hdc, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_FLAT | DFCS_TRANSPARENT);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(hdc, &face, black);
  } else {
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (options_ & pmoShowSelection) state |= DFCS_FLAT;
    if (itemState & (ODS_DISABLED | ODS_GRAYED)) state |= DFCS_INACTIVE;
    if (pressed) state |= DFCS_PUSHED;
    DrawFrameControl(hdc, &arrow, DFC_SCROLL, state);
  }
  // Drawn last, so that the edge lies over the content and the arrow.
  if (options_ & pmoShowSelection) {
    RECT border = face;
    DrawEdge(hdc, &border, pressed ? EDGE_SUNKEN : EDGE_RAISED,
             BF_RECT | ((options_ & pmoFlatGlyph) ? BF_FLAT : 0));
  }
}

void PopupMenu::DrawMenuItem(TDC& dc, const TRect& itemRect, int itemId, ULONG_PTR itemData, UINT,
                             UINT itemState) {
  const HDC hdc = dc.GetHDC();
  const bool inverted = DrawsInverted();
  RECT item = itemRect;
  if (inverted) FillRect(hdc, &item, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const int checkWidth = GetSystemMetrics(SM_CXMENUCHECK);
  if (itemState & ODS_CHECKED) {
    const int checkHeight = GetSystemMetrics(SM_CYMENUCHECK);
    // Centres the check: in an item 20 high starting at 40, a 15-pixel check runs from 42 to 57.
    RECT cell{item.left, item.top + (item.bottom - item.top - checkHeight) / 2, item.left + checkWidth, 0};
    cell.bottom = cell.top + checkHeight;
    // The check is a monochrome glyph painted in the context's text and background colours, hence
    // the swap and the restoring afterwards.
    const COLORREF oldText = SetTextColor(hdc, inverted ? RGB(255, 255, 255) : GetSysColor(COLOR_MENUTEXT));
    const COLORREF oldBk = SetBkColor(hdc, inverted ? RGB(0, 0, 0) : GetSysColor(COLOR_MENU));
    DrawFrameControl(hdc, &cell, DFC_MENU, DFCS_MENUCHECK);
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBk);
  }
  // The check column stays clear of the content: with a 15-pixel check, an item from 0 to 100 has
  // its frame from 16 to 99 and its text from 18 to 97.
  RECT content{item.left + checkWidth + 1, item.top + 1, item.right - 1, item.bottom - 1};
  if (itemState & ODS_SELECTED) {
    RECT frame = content;
    DrawFrameControl(hdc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | ((itemState & ODS_GRAYED) ? DFCS_INACTIVE : 0));
  } else {
    FillRect(hdc, &content, inverted ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : SysBrush(COLOR_MENU));
  }
  TRect inner(content.left + 2, content.top + 2, content.right - 2, content.bottom - 2);
  DrawItemContent(dc, inner, itemId, itemData, itemState);
}

void PopupMenu::DrawItemContent(TDC& dc, const TRect& rect, int itemId, ULONG_PTR, UINT) {
  // Both options must be set; with just one of them nothing is drawn here.
  if ((options_ & (pmoExclusiveCheck | pmoItemText)) != (pmoExclusiveCheck | pmoItemText)) return;
  WCHAR buffer[512];
  const int length =
      GetPopup().GetMenuString(static_cast<UINT>(itemId), buffer, static_cast<int>(std::size(buffer)), MF_BYCOMMAND);
  // Ampersands are taken out so that DrawTextW does not turn them into underlines: "&Open" is
  // drawn as "Open". An unknown id gives length 0 and an empty text.
  std::u16string text;
  for (int i = 0; i < length; ++i)
    if (buffer[i] != u'&') text.push_back(buffer[i]);
  const HDC hdc = dc.GetHDC();
  // Transparent, so that the button frame of a selected item shows between the letters.
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  RECT r = rect;
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, DT_VCENTER);
  SetBkMode(hdc, oldMode);
}
