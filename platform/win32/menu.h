// Menus: the HMENU registry (menu bars and popups, items by position or by command with text,
// data, state and submenus, owner-drawn items), popup tracking answered by the UI script, and
// menus loaded from RT_MENU resources. OWL's TMenu, the popup and colour menus and the tool-bar
// drop-down gadget stand on it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/gdi_recording.h"
#include "platform/win32/owner_draw.h"
#include "platform/win32/window.h"

// Item flags of AppendMenu, InsertMenu, ModifyMenu and the answers of GetMenuState.
constexpr UINT MF_INSERT = 0x00000000;
constexpr UINT MF_CHANGE = 0x00000080;
constexpr UINT MF_APPEND = 0x00000100;
constexpr UINT MF_DELETE = 0x00000200;
constexpr UINT MF_REMOVE = 0x00001000;
constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_SEPARATOR = 0x00000800;
constexpr UINT MF_ENABLED = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_UNCHECKED = 0x00000000;
constexpr UINT MF_CHECKED = 0x00000008;
constexpr UINT MF_USECHECKBITMAPS = 0x00000200;
constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_BITMAP = 0x00000004;
constexpr UINT MF_OWNERDRAW = 0x00000100;
constexpr UINT MF_POPUP = 0x00000010;
constexpr UINT MF_MENUBARBREAK = 0x00000020;
constexpr UINT MF_MENUBREAK = 0x00000040;
constexpr UINT MF_UNHILITE = 0x00000000;
constexpr UINT MF_HILITE = 0x00000080;
constexpr UINT MF_DEFAULT = 0x00001000;
constexpr UINT MF_SYSMENU = 0x00002000;
constexpr UINT MF_HELP = 0x00004000;
constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;
constexpr UINT MF_MOUSESELECT = 0x00008000;

// MENUITEMINFOW: which members count (fMask), the item's type and its state.
constexpr UINT MIIM_STATE = 0x00000001;
constexpr UINT MIIM_ID = 0x00000002;
constexpr UINT MIIM_SUBMENU = 0x00000004;
constexpr UINT MIIM_CHECKMARKS = 0x00000008;
constexpr UINT MIIM_TYPE = 0x00000010;
constexpr UINT MIIM_DATA = 0x00000020;
constexpr UINT MIIM_STRING = 0x00000040;
constexpr UINT MIIM_BITMAP = 0x00000080;
constexpr UINT MIIM_FTYPE = 0x00000100;

constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_RADIOCHECK = 0x00000200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFT_RIGHTORDER = 0x00002000;
constexpr UINT MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;

constexpr UINT MFS_GRAYED = 0x00000003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_ENABLED = MF_ENABLED;
constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
constexpr UINT MFS_UNHILITE = MF_UNHILITE;
constexpr UINT MFS_DEFAULT = MF_DEFAULT;

// TrackPopupMenu(Ex) flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_RECURSE = 0x0001;
constexpr UINT TPM_HORPOSANIMATION = 0x0400;
constexpr UINT TPM_HORNEGANIMATION = 0x0800;
constexpr UINT TPM_VERPOSANIMATION = 0x1000;
constexpr UINT TPM_VERNEGANIMATION = 0x2000;
constexpr UINT TPM_NOANIMATION = 0x4000;

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;
constexpr DWORD ERROR_POPUP_ALREADY_ACTIVE = 1446;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;  // the text (MIIM_STRING, or MIIM_TYPE with MFT_STRING)
  UINT cch;           // in: the buffer's size in units; out: the text's length
  HBITMAP hbmpItem;
};
// Callers written for older systems pass the structure without hbmpItem.
constexpr UINT MENUITEMINFO_SIZE_VERSION_400W = offsetof(MENUITEMINFOW, hbmpItem);

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;  // screen coordinates: the menu is placed so as not to cover it
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, through them, its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// MF_POPUP: idNewItem is the submenu's handle. MF_OWNERDRAW: newItem is the item's data,
// not a text. MF_BITMAP: newItem is the bitmap handle. Refused (FALSE) for a submenu that is
// the menu itself or holds it.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
// position: before that item (MF_BYPOSITION, -1 appends) or before the item with that command.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
// Replaces the item's type, state, id, text or data; a submenu it held is destroyed when the
// new item is not that submenu, as Windows does.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
// MIIM_STRING (or MIIM_TYPE with a string item): with a null dwTypeData only cch is set to the
// text's length; otherwise up to cch - 1 units and a terminator are copied and cch set to the
// units copied.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
// RemoveMenu keeps the submenu of the item alive (the caller owns it now); DeleteMenu
// destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// -1 for a handle that is not a menu.
int GetMenuItemCount(HMENU menu);
// The command of the item at that position; (UINT)-1 for a submenu or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
// Null when the item has no submenu.
HMENU GetSubMenu(HMENU menu, int position);
// Units copied without the terminator (cut to maxCount - 1); with a null buffer the text's
// length; 0 when there is no such item.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);
// The item's MF_ state and type bits; for a submenu also MF_POPUP and the submenu's item count
// in the high byte. (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous MF_CHECKED or MF_UNCHECKED, (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Checks item `check` with a radio mark and unchecks the others in first..last (positions, or
// the commands' positions in the menu that holds first).
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The previous MF_ENABLED, MF_GRAYED or MF_DISABLED, -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);

// Tracking a popup: the mouse capture is released (the open menu has the mouse); unless
// TPM_NONOTIFY the owner gets WM_ENTERMENULOOP, then WM_INITMENUPOPUP for the menu and for
// each submenu (depth first, lParam its position); then WM_MEASUREITEM and WM_DRAWITEM for
// every owner-drawn item (each menu level is drawn into a recording DC, see LastMenuDrawings);
// the UI script chooses (ScriptPopupMenuChoice); then WM_EXITMENULOOP. With TPM_RETURNCMD the
// answer is the command chosen (0: none); otherwise a chosen command is posted to the owner as
// WM_COMMAND (the command's low 16 bits in the low word, as Windows has it) and the answer is
// TRUE. FALSE for a bad menu or owner, and while another menu is
// tracked without TPM_RECURSE.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* reserved2);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);

// LoadMenuW(): a menu bar built from an RT_MENU resource in the format of EncodeMenuTemplate.
// Null with ERROR_RESOURCE_*_NOT_FOUND when there is none, ERROR_INVALID_PARAMETER when the
// resource is damaged.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);

namespace platform {

// One item of a menu template. Flags are AppendMenu's (MF_POPUP, MF_SEPARATOR, MF_GRAYED,
// MF_DISABLED, MF_CHECKED, MF_MENUBREAK, MF_HELP, ...); id counts for command items only.
struct MenuTemplateItem {
  UINT flags = MF_STRING;
  UINT id = 0;
  std::u16string text;
  std::vector<MenuTemplateItem> submenu;  // with MF_POPUP
};

// The RT_MENU resource format, little-endian: "NVMN", a 16-bit version (1), then a level: a
// 16-bit item count and per item 16-bit flags, a 32-bit id, a 16-bit text length and the UTF-16
// text; a popup item is followed by its own level. At most kMaxMenuDepth levels.
constexpr int kMaxMenuDepth = 16;
std::vector<BYTE> EncodeMenuTemplate(const std::vector<MenuTemplateItem>& items);
// CreateMenuFromTemplate(): a menu bar (popup: a popup menu) from template bytes; null with
// ERROR_INVALID_PARAMETER for damaged bytes (truncated, wrong magic or version, too deep,
// trailing bytes, unknown flags).
HMENU CreateMenuFromTemplate(std::span<const BYTE> bytes, bool popup = false);
// CopyMenuDeep(): a new menu with the same items, submenus copied too; null for a bad handle.
HMENU CopyMenuDeep(HMENU menu, bool popup);

// How the last tracked popup was laid out and drawn: one entry per menu level (the menu first,
// then its submenus depth first), in screen coordinates, with the recording of its drawing.
struct MenuDrawing {
  HMENU menu = nullptr;
  RECT screenRect{};
  std::vector<RECT> itemRects;  // client coordinates of the menu window, one per item
  std::shared_ptr<RecordingLog> log;
};
std::vector<MenuDrawing> LastMenuDrawings();

// The number of live menus (to find menus that are never destroyed).
size_t LiveMenuCount();
// Between tests: destroys every menu and forgets the last drawings.
void ResetMenusForTesting();

}  // namespace platform
