/*
 * Wraps Win32 menu handles in objects that may own them, and copies menus item by item. The
 * members pass their arguments to the system call on handle_ and turn its differing failure values
 * into a bool, a zero count or an empty string where they can. Copying runs through DeepCopy() to
 * CopyItem(), which has platform::CopyMenuDeep() duplicate a submenu, so that the copy and its
 * source can be destroyed independently.
 */
#include "platform/owl/menu.h"

#include <vector>

#include "platform/win32/window.h"

namespace {

// One item of source as InsertMenuItem takes it, with its submenu copied.
bool CopyItem(HMENU destination, HMENU source, int position) {
  // Asks twice: with no buffer the first call reports the text's length in cch, and the second
  // fetches the text with the other fields. Item data and bitmap handles are carried over as they
  // are, so both menus refer to the same ones.
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STRING;
  if (!GetMenuItemInfoW(source, static_cast<UINT>(position), TRUE, &info)) return false;
  // One more than the length leaves room for the terminator: a text of 4 characters needs 5, and
  // cch must then state the buffer's size.
  std::vector<WCHAR> text(info.cch + 1, 0);
  info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS |
               MIIM_DATA | MIIM_BITMAP;
  info.dwTypeData = text.data();
  info.cch = static_cast<UINT>(text.size());
  if (!GetMenuItemInfoW(source, static_cast<UINT>(position), TRUE, &info)) return false;
  HMENU copy = nullptr;
  if (info.hSubMenu) {
    copy = platform::CopyMenuDeep(info.hSubMenu, true);
    if (!copy) return false;
    // A popup item's id is its submenu's handle; the copy's follows its own submenu.
    if (info.wID == static_cast<UINT>(reinterpret_cast<uintptr_t>(info.hSubMenu)))
      info.wID = static_cast<UINT>(reinterpret_cast<uintptr_t>(copy));
    info.hSubMenu = copy;
  }
  // Position -1 appends, which keeps the source's order. Until the insertion succeeds the copied
  // submenu belongs to no menu, so a failure has to destroy it here.
  if (!InsertMenuItemW(destination, static_cast<UINT>(-1), TRUE, &info)) {
    if (copy) DestroyMenu(copy);
    return false;
  }
  return true;
}

}  // namespace

TMenu::TMenu(TAutoDelete autoDelete) : handle_(::CreateMenu()), owned_(autoDelete == AutoDelete) {}

TMenu::TMenu(HMENU handle, TAutoDelete autoDelete)
    : handle_(handle), owned_(autoDelete == AutoDelete) {}

// The handle is the one the window uses, not a copy; with AutoDelete this object would destroy it.
TMenu::TMenu(HWND window, TAutoDelete autoDelete)
    : handle_(::GetMenu(window)), owned_(autoDelete == AutoDelete) {}

// The new menu starts empty and is filled by DeepCopy(), so its ownership is independent of the
// original's.
TMenu::TMenu(const TMenu& original, TAutoDelete autoDelete)
    : handle_(::CreateMenu()), owned_(autoDelete == AutoDelete) {
  DeepCopy(*this, original);
}

TMenu::TMenu(HINSTANCE instance, TResId id, TAutoDelete autoDelete)
    : handle_(::LoadMenuW(instance, id)), owned_(autoDelete == AutoDelete) {}

TMenu::~TMenu() {
  // A menu attached to a window is destroyed with that window; IsMenu() keeps a handle that has
  // gone that way from being destroyed again.
  if (owned_ && handle_ && ::IsMenu(handle_)) ::DestroyMenu(handle_);
}

bool TMenu::AppendMenu(UINT flags, UINT_PTR newItem, LPCWSTR newText) {
  return ::AppendMenuW(handle_, flags, newItem, newText) != FALSE;
}

// MF_BITMAP makes the system read the text argument as a bitmap handle. The menu doesn't take the
// bitmap over, so it must stay alive while the item shows it.
bool TMenu::AppendMenu(UINT flags, UINT_PTR newItem, const TBitmap& bitmap) {
  return ::AppendMenuW(handle_, flags | MF_BITMAP, newItem,
                       reinterpret_cast<LPCWSTR>(static_cast<HGDIOBJ>(bitmap))) != FALSE;
}

bool TMenu::InsertMenu(UINT item, UINT flags, UINT_PTR newItem, LPCWSTR newText) {
  return ::InsertMenuW(handle_, item, flags, newItem, newText) != FALSE;
}

bool TMenu::ModifyMenu(UINT item, UINT flags, UINT_PTR newItem, LPCWSTR newText) {
  return ::ModifyMenuW(handle_, item, flags, newItem, newText) != FALSE;
}

// Detaches a submenu without destroying it, so its handle can be used again; DeleteMenu() destroys
// the submenu along with the item.
bool TMenu::RemoveMenu(UINT item, UINT flags) { return ::RemoveMenu(handle_, item, flags) != FALSE; }

bool TMenu::DeleteMenu(UINT item, UINT flags) { return ::DeleteMenu(handle_, item, flags) != FALSE; }

bool TMenu::CheckMenuItem(UINT item, UINT check) {
  // The system call returns the former check state, where 0 means unchecked; only -1 says that the
  // item doesn't exist.
  return ::CheckMenuItem(handle_, item, check) != static_cast<DWORD>(-1);
}

bool TMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags) {
  return ::CheckMenuRadioItem(handle_, first, last, check, flags) != FALSE;
}

bool TMenu::EnableMenuItem(UINT item, UINT enable) {
  // As with CheckMenuItem(), the former state comes back and -1 alone is failure.
  return ::EnableMenuItem(handle_, item, enable) != -1;
}

// The system reports an invalid menu as -1, which unsigned would be a huge count; loops over the
// items get 0 instead.
UINT TMenu::GetMenuItemCount() const {
  const int count = ::GetMenuItemCount(handle_);
  return count < 0 ? 0 : static_cast<UINT>(count);
}

// An item that opens a submenu yields -1 as an unsigned value, not an id.
UINT TMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(handle_, position); }

UINT TMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(handle_, item, flags); }

int TMenu::GetMenuString(UINT item, LPWSTR text, int count, UINT flags) const {
  return ::GetMenuStringW(handle_, item, text, count, flags);
}

// Measures first, then reads into a buffer with room for the terminator and trims it to what was
// copied. A missing item and one without text both give an empty string.
std::u16string TMenu::GetMenuString(UINT item, UINT flags) const {
  const int length = ::GetMenuStringW(handle_, item, nullptr, 0, flags);
  if (length <= 0) return std::u16string();
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int copied = ::GetMenuStringW(handle_, item, text.data(), length + 1, flags);
  text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
  return text;
}

HMENU TMenu::GetSubMenu(int position) const { return ::GetSubMenu(handle_, position); }

bool TMenu::GetMenuItemInfo(UINT item, bool byPosition, MENUITEMINFOW& info) const {
  return ::GetMenuItemInfoW(handle_, item, byPosition, &info) != FALSE;
}

bool TMenu::SetMenuItemInfo(UINT item, bool byPosition, const MENUITEMINFOW& info) {
  return ::SetMenuItemInfoW(handle_, item, byPosition, &info) != FALSE;
}

bool TMenu::InsertMenuItem(UINT item, bool byPosition, const MENUITEMINFOW& info) {
  return ::InsertMenuItemW(handle_, item, byPosition, &info) != FALSE;
}

// A negative count means up to the end, and a larger one is cut to what is there: of 5 items,
// offset 3 and count 4 copy positions 3 and 4. Comparing with total - offset avoids overflow in
// offset + count. An item that fails to copy is left out and the rest go on.
void TMenu::DeepCopy(TMenu& destination, const TMenu& source, int offset, int count) {
  const int total = ::GetMenuItemCount(source.handle_);
  if (total <= 0 || offset < 0 || offset >= total) return;
  const int end = count < 0 || count > total - offset ? total : offset + count;
  for (int position = offset; position < end; ++position)
    CopyItem(destination.handle_, source.handle_, position);
}

TPopupMenu::TPopupMenu(TAutoDelete autoDelete) : TMenu(::CreatePopupMenu(), autoDelete == AutoDelete) {}

TPopupMenu::TPopupMenu(HMENU handle, TAutoDelete autoDelete)
    : TMenu(handle, autoDelete == AutoDelete) {}

// The items go into a popup menu even when the source is a menu bar, since TrackPopupMenu() needs
// a popup handle.
TPopupMenu::TPopupMenu(const TMenu& menu, TAutoDelete autoDelete)
    : TMenu(::CreatePopupMenu(), autoDelete == AutoDelete) {
  DeepCopy(*this, menu);
}

// The result stays an int because with TPM_RETURNCMD it is the chosen item's id, and 0 when
// nothing was chosen.
int TPopupMenu::TrackPopupMenu(UINT flags, int x, int y, int reserved, HWND owner, const TRect* rect) {
  return ::TrackPopupMenu(handle_, flags, x, y, reserved, owner, rect);
}

int TPopupMenu::TrackPopupMenu(UINT flags, const TPoint& point, int reserved, HWND owner,
                               const TRect* rect) {
  return ::TrackPopupMenu(handle_, flags, point.x, point.y, reserved, owner, rect);
}

int TPopupMenu::TrackPopupMenuEx(UINT flags, const TPoint& point, HWND owner, const TPMPARAMS* params) {
  return ::TrackPopupMenuEx(handle_, flags, point.x, point.y, owner, params);
}
