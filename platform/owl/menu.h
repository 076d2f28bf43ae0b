// The window library's menus: TMenu wraps (and may own) an HMENU, TPopupMenu is a popup that can
// be tracked. The popup and colour menus, the tool-bar drop-down gadget and the views' menus
// use them.
#pragma once

#include <string>

#include "platform/win32/menu.h"
#include "platform/owl/gdi.h"
#include "platform/owl/geometry.h"

// TMenu: an HMENU and whether it is ours to destroy. A menu whose handle could not be made is
// not OK (IsOK() false) and every call on it fails.
class TMenu {
 public:
  // A new, empty menu bar.
  explicit TMenu(TAutoDelete autoDelete = AutoDelete);
  // Wraps an existing menu.
  explicit TMenu(HMENU handle, TAutoDelete autoDelete = NoAutoDelete);
  // The menu bar of a window.
  explicit TMenu(HWND window, TAutoDelete autoDelete = NoAutoDelete);
  // A deep copy: a new menu bar with copies of the items and of their submenus.
  TMenu(const TMenu& original, TAutoDelete autoDelete = AutoDelete);
  // A menu bar loaded from a menu resource of the module.
  TMenu(HINSTANCE instance, TResId id, TAutoDelete autoDelete = AutoDelete);
  virtual ~TMenu();
  TMenu& operator=(const TMenu&) = delete;

  HMENU GetHandle() const { return handle_; }
  operator HMENU() const { return handle_; }  // NOLINT: passed wherever a menu handle is
  bool IsOK() const { return handle_ && ::IsMenu(handle_); }

  // newItem is the command, or the submenu's handle with MF_POPUP.
  bool AppendMenu(UINT flags, UINT_PTR newItem = static_cast<UINT_PTR>(-1), LPCWSTR newText = nullptr);
  bool AppendMenu(UINT flags, UINT_PTR newItem, const TBitmap& bitmap);
  bool InsertMenu(UINT item, UINT flags, UINT_PTR newItem = static_cast<UINT_PTR>(-1),
                  LPCWSTR newText = nullptr);
  bool ModifyMenu(UINT item, UINT flags, UINT_PTR newItem = static_cast<UINT_PTR>(-1),
                  LPCWSTR newText = nullptr);
  bool RemoveMenu(UINT item, UINT flags);
  bool DeleteMenu(UINT item, UINT flags);
  // True when the item exists.
  bool CheckMenuItem(UINT item, UINT check);
  bool CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags);
  bool EnableMenuItem(UINT item, UINT enable);
  // 0 for a menu that is not OK.
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  UINT GetMenuState(UINT item, UINT flags) const;
  int GetMenuString(UINT item, LPWSTR text, int count, UINT flags) const;
  std::u16string GetMenuString(UINT item, UINT flags) const;
  HMENU GetSubMenu(int position) const;
  bool GetMenuItemInfo(UINT item, bool byPosition, MENUITEMINFOW& info) const;
  bool SetMenuItemInfo(UINT item, bool byPosition, const MENUITEMINFOW& info);
  bool InsertMenuItem(UINT item, bool byPosition, const MENUITEMINFOW& info);

  // DeepCopy(): appends copies of count items of source from position offset (-1: all the
  // rest) to destination; submenus are copied too.
  static void DeepCopy(TMenu& destination, const TMenu& source, int offset = 0, int count = -1);

 protected:
  // For the popup: a handle made by the derived class.
  TMenu(HMENU handle, bool owned) : handle_(handle), owned_(owned) {}

  HMENU handle_ = nullptr;
  bool owned_ = false;
};

// TPopupMenu: a popup menu; tracking it asks the UI script which item the user chose.
class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TAutoDelete autoDelete = AutoDelete);
  explicit TPopupMenu(HMENU handle, TAutoDelete autoDelete = NoAutoDelete);
  // A popup with deep copies of the menu's items.
  explicit TPopupMenu(const TMenu& menu, TAutoDelete autoDelete = AutoDelete);

  // TrackPopupMenu(): as the Win32 call (menu.h); with TPM_RETURNCMD the command chosen.
  int TrackPopupMenu(UINT flags, int x, int y, int reserved, HWND owner, const TRect* rect = nullptr);
  int TrackPopupMenu(UINT flags, const TPoint& point, int reserved, HWND owner,
                     const TRect* rect = nullptr);
  int TrackPopupMenuEx(UINT flags, const TPoint& point, HWND owner, const TPMPARAMS* params = nullptr);
};
