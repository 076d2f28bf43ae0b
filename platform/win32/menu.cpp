/*
 * Keeps menus in a process-wide table keyed by made-up handles and gives them the Win32 menu
 * calls, template loading and a scripted form of popup tracking. The public calls take the
 * registry's mutex and hand over to helpers ending in Locked, which find an item as a menu pointer
 * plus an index and then change it. Tracking is the exception: it copies items out and releases
 * the mutex before sending messages, because the owner's handlers may call these same functions. A
 * tracked popup goes through initialisation messages, layout and drawing into recordings, then a
 * choice taken from the UI script. The template code builds its menus through the public calls and
 * so must run unlocked.
 */
#include "platform/win32/menu.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/gdi/frame_control.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/resources.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/ui_script.h"

namespace {

// One menu entry. What it shows depends on type: text for a string item, bitmap for a bitmap item,
// data for an owner-drawn one. The submenu and bitmaps are plain handles, so copying an Item
// shares them instead of duplicating them.
struct Item {
  UINT type = MFT_STRING;  // MFT_ bits
  UINT state = 0;          // MFS_ bits
  UINT id = 0;
  HMENU submenu = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
  HBITMAP bitmap = nullptr;
  HBITMAP checkedBitmap = nullptr;
  HBITMAP uncheckedBitmap = nullptr;

  // MFT_STRING has no bit of its own (it is 0), so a string item is recognised by the absence of
  // the other three kinds.
  bool IsString() const { return (type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) == 0; }
};

struct Menu {
  bool popup = false;
  std::vector<Item> items;
};

// All menu state of the process. The mutex guards every member and is not recursive: code holding
// it must not call a public menu function, nor send a message whose handler could.
struct Registry {
  std::mutex mutex;
  std::map<uintptr_t, Menu> menus;  // a map: references to its menus survive insertions
  // Handles start above the 16-bit range, so that the id AppendMenu gives a submenu item (its
  // handle) is never a command id.
  uintptr_t next = 0x00D00001;
  // The number of Track calls now running; a count instead of a flag, because TPM_RECURSE lets one
  // popup open inside another.
  int trackingDepth = 0;
  // The levels drawn by the latest Track call that got as far as layout, a parent before its
  // submenus.
  std::vector<platform::MenuDrawing> lastDrawings;
};

// Never destroyed: menus may still be destroyed by objects that outlive static destruction.
Registry& Reg() {
  static Registry* registry = new Registry;
  return *registry;
}

uintptr_t Key(HMENU menu) { return reinterpret_cast<uintptr_t>(menu); }
HMENU Handle(uintptr_t key) { return reinterpret_cast<HMENU>(key); }

// Records the error and passes value through, so that a failure fits in one return statement.
// Handle results name the type, Fail<HMENU>, because a bare nullptr would deduce nullptr_t.
template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// The functions below ending in Locked expect the registry's mutex to be held.
Menu* LookupLocked(HMENU menu) {
  // The pointer returned stays good until this menu is erased, and only while the mutex is held.
  auto it = Reg().menus.find(Key(menu));
  return it == Reg().menus.end() ? nullptr : &it->second;
}

// Handles count upwards and are not reused, so a stale handle of a destroyed menu does not match a
// newer one.
HMENU NewMenuLocked(bool popup) {
  const uintptr_t key = Reg().next++;
  Reg().menus[key].popup = popup;
  return Handle(key);
}

// Removes the menu from the table before going down into its submenus. A submenu reached a second
// time is then simply not found, so it is not destroyed twice.
void DestroyLocked(HMENU menu, int depth) {
  auto it = Reg().menus.find(Key(menu));
  if (it == Reg().menus.end()) return;
  std::vector<Item> items = std::move(it->second.items);
  Reg().menus.erase(it);
  if (depth >= platform::kMaxMenuDepth) return;
  for (const Item& item : items)
    if (item.submenu) DestroyLocked(item.submenu, depth + 1);
}

// Whether target is root or lies somewhere below it.
bool ContainsLocked(HMENU root, HMENU target, int depth) {
  if (root == target) return true;
  // The depth limit bounds the recursion whatever shape the menus have.
  if (depth >= platform::kMaxMenuDepth) return false;
  const Menu* menu = LookupLocked(root);
  if (!menu) return false;
  for (const Item& item : menu->items)
    if (item.submenu && ContainsLocked(item.submenu, target, depth + 1)) return true;
  return false;
}

// Where an item was found. It points into the menu's vector, so it holds only under the mutex and
// until items are inserted or erased; handle names the menu that really holds the item, which may
// be a submenu of the one searched.
struct Location {
  Menu* menu = nullptr;
  HMENU handle = nullptr;
  size_t index = 0;
  Item& item() const { return menu->items[index]; }
};

// By position in the menu itself, or by command anywhere below it (a command item first; a
// submenu item whose id matches only when nothing deeper does).
std::optional<Location> FindLocked(HMENU handle, UINT item, UINT flags, int depth = 0) {
  Menu* menu = LookupLocked(handle);
  if (!menu) return std::nullopt;
  // MF_BYCOMMAND is 0, so a call without MF_BYPOSITION searches by command. Positions count
  // separators and do not reach into submenus.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return std::nullopt;
    return Location{menu, handle, item};
  }
  std::optional<Location> submenuItem;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const Item& candidate = menu->items[i];
    if (candidate.submenu) {
      if (depth + 1 < platform::kMaxMenuDepth) {
        if (auto inner = FindLocked(candidate.submenu, item, flags, depth + 1)) return inner;
      }
      // Only remembered for now, since a later entry may still hold a command with this id. The
      // first such submenu item wins.
      if (candidate.id == item && !submenuItem) submenuItem = Location{menu, handle, i};
    } else if (candidate.id == item && !(candidate.type & MFT_SEPARATOR)) {
      return Location{menu, handle, i};
    }
  }
  return submenuItem;
}

// A submenu may go into menu unless it is gone or would hold menu itself.
bool SubmenuAcceptableLocked(HMENU menu, HMENU submenu) {
  if (!submenu) return true;
  if (!LookupLocked(submenu)) return false;
  // Prevents cycles. If A holds B, putting A into B asks whether A contains B, finds it and
  // refuses; putting a menu into itself is refused because root equals target.
  return !ContainsLocked(submenu, menu, 0);
}

// The MF_ bits that become an item's type; the matching MFT_ names have the same values, so they
// are stored unchanged. MF_POPUP and MF_BYPOSITION are left out because they steer the call and do
// not describe the item.
constexpr UINT kTypeFlags =
    MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP;
// The bits kept in an item's state. MENUITEMINFO states are cut down to the same set.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// The item AppendMenu, InsertMenu and ModifyMenu describe.
Item ItemFromFlags(UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  Item item;
  item.type = flags & kTypeFlags;
  item.state = flags & kStateFlags;
  item.id = static_cast<UINT>(idNewItem);
  // For MF_POPUP idNewItem is the submenu's handle, and the id set above keeps its low 32 bits.
  // CopyDeep relies on that to recognise such ids.
  if (flags & MF_POPUP) item.submenu = reinterpret_cast<HMENU>(idNewItem);
  if (item.type & MF_SEPARATOR) {
    item.id = 0;
  } else if (item.type & MF_OWNERDRAW) {
    item.data = reinterpret_cast<ULONG_PTR>(newItem);
  } else if (item.type & MF_BITMAP) {
    item.bitmap = reinterpret_cast<HBITMAP>(const_cast<WCHAR*>(newItem));
  } else if (newItem) {
    // The text is copied, so the caller's string need not outlive the call. An empty string still
    // makes a text item; only a null pointer makes a separator.
    item.text = newItem;
  } else {
    // A text item without a text is a separator, as on Windows.
    item.type |= MF_SEPARATOR;
  }
  return item;
}

// Accepts the current structure size and the older, shorter one that ends before hbmpItem.
bool InfoSizeValid(const MENUITEMINFOW* info) {
  return info &&
         (info->cbSize == sizeof(MENUITEMINFOW) || info->cbSize == MENUITEMINFO_SIZE_VERSION_400W);
}

// Must be asked before hbmpItem is read or written: with the older size that member lies beyond
// the caller's structure.
bool HasBitmapMember(const MENUITEMINFOW& info) { return info.cbSize >= sizeof(MENUITEMINFOW); }

// Applies the members fMask names; false (nothing changed) for an unacceptable submenu.
bool ApplyInfoLocked(HMENU menu, Item& item, const MENUITEMINFOW& info) {
  // Tested before anything is assigned, so that a refusal leaves the item as it was.
  if ((info.fMask & MIIM_SUBMENU) && !SubmenuAcceptableLocked(menu, info.hSubMenu)) return false;
  // MIIM_TYPE sets the type and its content together, with dwTypeData read as a bitmap handle or a
  // string. The separate MIIM_FTYPE, MIIM_STRING and MIIM_BITMAP steps come later and therefore
  // win if both forms are given.
  if (info.fMask & MIIM_TYPE) {
    item.type = info.fType;
    if (item.type & MFT_BITMAP) {
      item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
      item.text.clear();
    } else if (item.IsString()) {
      item.text = info.dwTypeData ? std::u16string(info.dwTypeData) : std::u16string();
    }
  }
  if (info.fMask & MIIM_FTYPE) item.type = info.fType;
  if (info.fMask & MIIM_STRING)
    item.text = info.dwTypeData ? std::u16string(info.dwTypeData) : std::u16string();
  if ((info.fMask & MIIM_BITMAP) && HasBitmapMember(info)) item.bitmap = info.hbmpItem;
  if (info.fMask & MIIM_STATE) item.state = info.fState & kStateFlags;
  if (info.fMask & MIIM_ID) item.id = info.wID;
  // The previous submenu is merely detached and stays in the table; ModifyMenuW, by contrast,
  // destroys the one it replaces.
  if (info.fMask & MIIM_SUBMENU) item.submenu = info.hSubMenu;
  if (info.fMask & MIIM_CHECKMARKS) {
    item.checkedBitmap = info.hbmpChecked;
    item.uncheckedBitmap = info.hbmpUnchecked;
  }
  if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
  return true;
}

// Without a buffer this reports the full length, terminator not counted, so a caller asks once for
// the length and again with cch one larger. With a buffer the text is cut to fit: "Delete" with
// cch 4 writes "Del" and a terminator and sets cch to 3.
void CopyText(const std::u16string& text, MENUITEMINFOW& info) {
  if (!info.dwTypeData || info.cch == 0) {
    info.cch = static_cast<UINT>(text.size());
    return;
  }
  const size_t n = std::min<size_t>(text.size(), info.cch - 1);
  std::copy_n(text.begin(), n, info.dwTypeData);
  info.dwTypeData[n] = 0;
  info.cch = static_cast<UINT>(n);
}

BOOL InsertLocked(HMENU menu, UINT position, bool byPosition, Item item) {
  Menu* target = LookupLocked(menu);
  if (!target) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  // The default is the end of the menu. A position past the last item keeps it, which is how
  // AppendMenuW's position of -1 appends.
  size_t index = target->items.size();
  HMENU holder = menu;
  if (byPosition) {
    if (position < target->items.size()) index = position;
  } else {
    // By command, the new item goes in front of the one found, in whichever submenu holds that
    // one. Target and holder therefore both move to that menu.
    auto where = FindLocked(menu, position, MF_BYCOMMAND);
    if (!where) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    target = where->menu;
    holder = where->handle;
    index = where->index;
  }
  // Checked against the menu that will really hold the item, since a cycle could arise there even
  // if the menu named by the caller would accept the submenu.
  if (!SubmenuAcceptableLocked(holder, item.submenu)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

BOOL RemoveLocked(HMENU menu, UINT position, UINT flags, bool destroySubmenu) {
  if (!LookupLocked(menu)) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  auto where = FindLocked(menu, position, flags);
  if (!where) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
  // Read before the erase, after which the location no longer refers to this item.
  const HMENU submenu = where->item().submenu;
  where->menu->items.erase(where->menu->items.begin() + static_cast<std::ptrdiff_t>(where->index));
  // DeleteMenu and RemoveMenu differ here: RemoveMenu leaves the submenu alive, so its handle can
  // be inserted elsewhere.
  if (destroySubmenu && submenu) DestroyLocked(submenu, 1);
  return TRUE;
}

// The owner-draw state of an item.
UINT OwnerDrawState(const Item& item) {
  UINT state = 0;
  if (item.state & MF_GRAYED) state |= ODS_GRAYED;
  if (item.state & MF_DISABLED) state |= ODS_DISABLED;
  if (item.state & MF_CHECKED) state |= ODS_CHECKED;
  if (item.state & MF_HILITE) state |= ODS_SELECTED;
  if (item.state & MF_DEFAULT) state |= ODS_DEFAULT;
  return state;
}

// Copies the items so the caller can work without the mutex while handlers change the menu. An
// unknown menu gives an empty list.
std::vector<Item> SnapshotItems(HMENU menu) {
  std::lock_guard lock(Reg().mutex);
  const Menu* m = LookupLocked(menu);
  return m ? m->items : std::vector<Item>();
}

// The text as it is measured: an '&' is dropped and the character after it kept, and a tab counts
// as a space. "&Open\tCtrl+O" gives "Open Ctrl+O", "&&" gives "&", and a lone '&' at the end
// stays.
std::u16string WithoutPrefixes(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out.push_back(text[i] == u'\t' ? u' ' : text[i]);
  }
  return out;
}

// Popup menus: a 3-pixel frame, text rows of SM_CYMENU, separators half of that, a check-mark
// column on the left and a submenu-arrow column on the right.
constexpr LONG kMenuFrame = 3;

// Places, measures and draws one menu level, then its submenus.
void LayOutLevel(HMENU menu, HWND owner, POINT origin, UINT flags, const RECT* exclude, int depth,
                 std::vector<platform::MenuDrawing>& drawings) {
  if (depth >= platform::kMaxMenuDepth) return;
  // One copy serves both measuring and drawing, so sizes, rectangles and items keep the same
  // indices even if the owner alters the menu in between.
  const std::vector<Item> items = SnapshotItems(menu);
  const LONG check = GetSystemMetrics(SM_CXMENUCHECK);
  const LONG rowHeight = GetSystemMetrics(SM_CYMENU);

  // Used only to measure text; the real drawing surface needs the total size, which is not known
  // yet.
  HDC measuring = platform::CreateRecordingDC(1, 1);
  std::vector<SIZE> sizes;
  for (const Item& item : items) {
    SIZE size{0, rowHeight};
    if (item.type & MFT_OWNERDRAW) {
      // The height starts at the normal row height, so an owner that leaves it alone gets an
      // ordinary row. With a 13-pixel check mark, a measured width of 100 becomes 112.
      MEASUREITEMSTRUCT measure{ODT_MENU, 0, item.id, 0, static_cast<UINT>(rowHeight), item.data};
      SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
      // The check-mark column is added to what the owner measured, as Windows does.
      size = {static_cast<LONG>(std::min<UINT>(measure.itemWidth, 0x7FFF)) + check - 1,
              static_cast<LONG>(std::min<UINT>(measure.itemHeight, 0x7FFF))};
    } else if (item.type & MFT_SEPARATOR) {
      size = {0, rowHeight / 2};
    } else if (item.type & MFT_BITMAP) {
      BITMAP info{};
      // If the bitmap cannot be read, the row keeps its preset size: no width and the normal
      // height.
      if (GetObjectW(item.bitmap, sizeof(info), &info)) size = {info.bmWidth + 2 * check, info.bmHeight};
    } else {
      const std::u16string shown = WithoutPrefixes(item.text);
      SIZE extent{0, 0};
      GetTextExtentPoint32W(measuring, shown.c_str(), static_cast<int>(shown.size()), &extent);
      size = {extent.cx + 2 * check, std::max(rowHeight, extent.cy)};
    }
    sizes.push_back(size);
  }
  DeleteDC(measuring);

  LONG width = 0;
  LONG height = 0;
  for (const SIZE& size : sizes) {
    width = std::max(width, size.cx);
    height += size.cy;
  }
  platform::MenuDrawing drawing;
  drawing.menu = menu;
  // Rows are stacked in the menu's own coordinates, starting inside the frame. With a row height
  // of 19, a text, a separator and a text take 19, 9 and 19 pixels: their tops are 3, 22 and 31,
  // and the outer height is 47 + 6 = 53.
  LONG y = kMenuFrame;
  for (const SIZE& size : sizes) {
    drawing.itemRects.push_back(RECT{kMenuFrame, y, kMenuFrame + width, y + size.cy});
    y += size.cy;
  }
  const LONG outerWidth = width + 2 * kMenuFrame;
  const LONG outerHeight = height + 2 * kMenuFrame;
  POINT at = origin;
  // Alignment applies to the top level alone. Submenus receive the same flags but are placed by
  // their parent's row.
  if (depth == 0) {
    if (flags & TPM_RIGHTALIGN) at.x -= outerWidth;
    else if (flags & TPM_CENTERALIGN) at.x -= outerWidth / 2;
    if (flags & TPM_BOTTOMALIGN) at.y -= outerHeight;
    else if (flags & TPM_VCENTERALIGN) at.y -= outerHeight / 2;
    // Kept clear of the excluded rectangle: below it (TPM_VERTICAL) or beside it.
    if (exclude && at.x < exclude->right && at.x + outerWidth > exclude->left &&
        at.y < exclude->bottom && at.y + outerHeight > exclude->top) {
      // For an excluded rectangle from (10,10) to (50,30) and a menu at (20,20), TPM_VERTICAL
      // moves the top to 30; otherwise the left edge moves to 50.
      if (flags & TPM_VERTICAL) at.y = exclude->bottom;
      else at.x = exclude->right;
    }
  }
  drawing.screenRect = RECT{at.x, at.y, at.x + outerWidth, at.y + outerHeight};

  HDC dc = platform::CreateRecordingDC(std::max<LONG>(outerWidth, 1), std::max<LONG>(outerHeight, 1));
  RECT frame{0, 0, outerWidth, outerHeight};
  FillRect(dc, &frame, platform::SysBrush(COLOR_MENU));
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    RECT r = drawing.itemRects[i];
    const bool grayed = item.state & MFS_GRAYED;
    const bool hilite = item.state & MFS_HILITE;
    if (item.type & MFT_OWNERDRAW) {
      // Saved and restored around the owner's drawing, so that the fonts, colours or modes it
      // selects do not carry over to later items.
      const int saved = SaveDC(dc);
      SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
      SetBkColor(dc, GetSysColor(COLOR_MENU));
      // For menus the window member of the structure carries the menu handle, hence the cast.
      DRAWITEMSTRUCT draw{ODT_MENU,           0,  item.id, ODA_DRAWENTIRE, OwnerDrawState(item),
                          reinterpret_cast<HWND>(menu), dc, r,       item.data};
      SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
      RestoreDC(dc, saved);
      continue;
    }
    if (item.type & MFT_SEPARATOR) {
      // A two-pixel band round the middle of the row: for a row from 22 to 31 it runs from 25 to
      // 27.
      RECT line{r.left, r.top + (r.bottom - r.top) / 2 - 1, r.right, r.top + (r.bottom - r.top) / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    const int saved = SaveDC(dc);
    if (hilite) FillRect(dc, &r, platform::SysBrush(COLOR_HIGHLIGHT));
    // Grayed takes precedence over highlighted for the text colour, while the background still
    // shows the highlight.
    const COLORREF text = GetSysColor(grayed ? COLOR_GRAYTEXT : hilite ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, text);
    SetBkColor(dc, GetSysColor(hilite ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    if (item.state & MFS_CHECKED) {
      RECT cell{r.left, r.top, r.left + check, r.bottom};
      DrawFrameControl(dc, &cell, DFC_MENU, (item.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    if (item.submenu) {
      RECT cell{r.right - check, r.top, r.right, r.bottom};
      DrawFrameControl(dc, &cell, DFC_MENU, DFCS_MENUARROW);
    }
    if (item.IsString()) {
      // Leaves the check-mark and arrow columns free, matching the two check widths added when the
      // text was measured.
      RECT textRect{r.left + check, r.top, r.right - check, r.bottom};
      DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &textRect,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_EXPANDTABS);
    }
    RestoreDC(dc, saved);
  }
  drawing.log = platform::RecordingOf(dc);
  DeleteDC(dc);
  // Copied out first, because the move into drawings empties drawing. Pushing before the recursion
  // puts a parent ahead of its submenus.
  const RECT placed = drawing.screenRect;
  const std::vector<RECT> rects = drawing.itemRects;
  drawings.push_back(std::move(drawing));

  for (size_t i = 0; i < items.size(); ++i) {
    // An owner-draw handler may have destroyed a submenu since the items were copied, so its
    // handle is tested again.
    if (!items[i].submenu || !IsMenu(items[i].submenu)) continue;
    // Lines the submenu's first row up with the parent's row. A parent row at 3 gives the parent's
    // own top, and the submenu's frame then brings its first row back to 3.
    const POINT next{placed.right - kMenuFrame, placed.top + rects[i].top - kMenuFrame};
    LayOutLevel(items[i].submenu, owner, next, flags, nullptr, depth + 1, drawings);
  }
}

// WM_INITMENUPOPUP for the menu, then for each of its submenus depth first, each asked after its
// parent's handler ran (it may add or change submenus).
void InitPopups(HMENU menu, HWND owner, WORD position, int depth) {
  // Tested at each level, since an earlier handler may have destroyed the menu or the window.
  if (depth >= platform::kMaxMenuDepth || !IsMenu(menu) || !IsWindow(owner)) return;
  SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
  const std::vector<Item> items = SnapshotItems(menu);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].submenu) InitPopups(items[i].submenu, owner, static_cast<WORD>(i), depth + 1);
}

// Turns the menu into the nested list that the UI script chooses from. It runs after the
// initialisation and drawing messages, so it reflects what their handlers changed.
std::vector<platform::PopupMenuItem> RequestItemsLocked(HMENU menu, int depth) {
  std::vector<platform::PopupMenuItem> out;
  const Menu* m = LookupLocked(menu);
  if (!m || depth >= platform::kMaxMenuDepth) return out;
  for (const Item& item : m->items) {
    platform::PopupMenuItem request;
    request.separator = item.type & MFT_SEPARATOR;
    // Submenu items and separators are passed with id 0, as neither stands for a command.
    request.id = item.submenu || request.separator ? 0 : item.id;
    request.text = item.text;
    request.grayed = item.state & MFS_GRAYED;
    request.checked = item.state & MFS_CHECKED;
    request.ownerDraw = item.type & MFT_OWNERDRAW;
    request.itemData = item.data;
    if (item.submenu) request.submenu = RequestItemsLocked(item.submenu, depth + 1);
    out.push_back(std::move(request));
  }
  return out;
}

// Counts a Track call for as long as it runs; the destructor lowers the count on every way out,
// early failures included.
class TrackingScope {
 public:
  TrackingScope() {
    std::lock_guard lock(Reg().mutex);
    ++Reg().trackingDepth;
  }
  ~TrackingScope() {
    std::lock_guard lock(Reg().mutex);
    --Reg().trackingDepth;
  }
  TrackingScope(const TrackingScope&) = delete;
  TrackingScope& operator=(const TrackingScope&) = delete;
};

// Runs one popup from start to end without waiting for real input. No message is sent with the
// mutex held; it is taken for short steps only. The result is the command with TPM_RETURNCMD,
// otherwise TRUE even if nothing was chosen.
BOOL Track(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude) {
  if (!IsMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  if (!IsWindow(owner)) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  {
    std::lock_guard lock(Reg().mutex);
    if (Reg().trackingDepth > 0 && !(flags & TPM_RECURSE))
      return Fail(ERROR_POPUP_ALREADY_ACTIVE, FALSE);
  }
  // Created after the check has released the mutex, because its constructor locks it again. A
  // refused call is therefore not counted.
  TrackingScope scope;
  // The menu takes the mouse while it is open: whoever held the capture loses it.
  if (GetCapture()) ReleaseCapture();
  const bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    InitPopups(menu, owner, 0, 0);
  }
  // A handler may have destroyed the menu or the owner.
  if (!IsMenu(menu) || !IsWindow(owner)) {
    // WM_ENTERMENULOOP has already been sent, so an owner that still exists gets the matching exit
    // message.
    if (notify && IsWindow(owner)) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    return Fail(IsWindow(owner) ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE, FALSE);
  }
  std::vector<platform::MenuDrawing> drawings;
  LayOutLevel(menu, owner, POINT{x, y}, flags, exclude, 0, drawings);

  platform::PopupMenuRequest request;
  request.owner = owner;
  request.menu = menu;
  request.point = POINT{x, y};
  request.flags = flags;
  if (exclude) request.exclude = *exclude;
  {
    std::lock_guard lock(Reg().mutex);
    request.items = RequestItemsLocked(menu, 0);
    Reg().lastDrawings = std::move(drawings);
  }
  // Called with the mutex released, on a request that owns its copy of the items. A result of 0
  // means no command.
  const UINT command = platform::ScriptPopupMenuChoice(request);
  if (notify && IsWindow(owner)) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  // The caller handles the command itself in this mode, so no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  // As on Windows, WM_COMMAND carries a menu command in the low word, 0 in the high word.
  if (command && IsWindow(owner))
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
  return TRUE;
}

// Reads the template format field by field, refusing anything that runs past the bytes.
class TemplateReader {
 public:
  explicit TemplateReader(std::span<const BYTE> bytes) : bytes_(bytes) {}
  // Little-endian: the bytes 34 12 (hex) read as 0x1234. pos_ never passes the end, so the
  // subtraction cannot wrap round.
  bool U16(uint16_t& value) {
    if (bytes_.size() - pos_ < 2) return false;
    value = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  // Low word first. A failure may already have used up two bytes, so the caller has to give up on
  // the whole template.
  bool U32(uint32_t& value) {
    uint16_t low = 0, high = 0;
    if (!U16(low) || !U16(high)) return false;
    value = low | (static_cast<uint32_t>(high) << 16);
    return true;
  }
  bool Text(size_t units, std::u16string& text) {
    // Halves the remaining bytes instead of doubling units, which avoids overflow, and does so
    // before resizing, so a false length allocates nothing. The U16 calls below cannot fail after
    // this check.
    if ((bytes_.size() - pos_) / 2 < units) return false;
    text.resize(units);
    for (size_t i = 0; i < units; ++i) {
      uint16_t unit = 0;
      U16(unit);
      text[i] = static_cast<char16_t>(unit);
    }
    return true;
  }
  // Must be the first read: it tests the start of the bytes and places the position just behind
  // the mark.
  bool Magic() {
    if (bytes_.size() < 4 || bytes_[0] != 'N' || bytes_[1] != 'V' || bytes_[2] != 'M' || bytes_[3] != 'N')
      return false;
    pos_ = 4;
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  std::span<const BYTE> bytes_;
  size_t pos_ = 0;
};

constexpr uint16_t kTemplateVersion = 1;
// Shared by the encoder and the parser, so both accept the same flags. MF_BITMAP and MF_OWNERDRAW
// are absent because their content is a handle or a pointer, which a template has no field for.
constexpr UINT kTemplateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK |
                                MF_MENUBREAK | MF_SEPARATOR | MF_DEFAULT | MF_HELP;

// Reads a count, then for each item its flags, id, text length and text, with a popup's own level
// following directly. On failure target keeps the items added so far, and the caller destroys the
// root.
bool ParseLevel(TemplateReader& reader, HMENU target, int depth) {
  if (depth >= platform::kMaxMenuDepth) return false;
  uint16_t count = 0;
  if (!reader.U16(count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t flags = 0, length = 0;
    uint32_t id = 0;
    std::u16string text;
    if (!reader.U16(flags) || !reader.U32(id) || !reader.U16(length) || !reader.Text(length, text))
      return false;
    if (flags & ~kTemplateFlags) return false;
    if (flags & MF_POPUP) {
      // The id read from the template is not used for a popup; the new submenu's handle takes its
      // place.
      HMENU submenu = CreatePopupMenu();
      if (!AppendMenuW(target, flags, reinterpret_cast<UINT_PTR>(submenu), text.c_str())) {
        // The submenu is not attached to anything at this point, so destroying the root would miss
        // it.
        DestroyMenu(submenu);
        return false;
      }
      // The submenu is attached before it is filled, so if its contents turn out bad, destroying
      // the root removes it too.
      if (!ParseLevel(reader, submenu, depth + 1)) return false;
    } else if (!AppendMenuW(target, flags, id, (flags & MF_SEPARATOR) ? nullptr : text.c_str())) {
      return false;
    }
  }
  return true;
}

void PutU16(std::vector<BYTE>& out, uint16_t value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>(value >> 8));
}

// Writes the layout that ParseLevel reads. A text item "AB" takes 2 + 4 + 2 + 4 = 12 bytes; with
// the 4-byte mark, the version and the count, a template holding just that item is 20 bytes long.
// Counts and lengths are checked first because they must fit in 16 bits.
void EncodeLevel(const std::vector<platform::MenuTemplateItem>& items, int depth, std::vector<BYTE>& out) {
  if (depth >= platform::kMaxMenuDepth) throw std::invalid_argument("menu template too deep");
  if (items.size() > 0xFFFF) throw std::length_error("too many menu items");
  PutU16(out, static_cast<uint16_t>(items.size()));
  for (const auto& item : items) {
    if (item.flags & ~kTemplateFlags) throw std::invalid_argument("menu flags a template cannot hold");
    if (item.text.size() > 0xFFFF) throw std::length_error("menu text too long");
    PutU16(out, static_cast<uint16_t>(item.flags));
    // The id goes out as two words, low word first, to match U32: 0x12345 becomes 0x2345 and then
    // 0x0001.
    PutU16(out, static_cast<uint16_t>(item.id & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(item.id >> 16));
    PutU16(out, static_cast<uint16_t>(item.text.size()));
    for (char16_t unit : item.text) PutU16(out, static_cast<uint16_t>(unit));
    if (item.flags & MF_POPUP) EncodeLevel(item.submenu, depth + 1, out);
  }
}

// Copies the items under the mutex, releases it, and then copies the submenus, as each level locks
// for itself. Bitmap handles and item data are carried over as they are, so both menus share them.
HMENU CopyDeep(HMENU source, bool popup, int depth) {
  if (depth >= platform::kMaxMenuDepth) return nullptr;
  bool known = false;
  std::vector<Item> items;
  {
    std::lock_guard lock(Reg().mutex);
    if (const Menu* m = LookupLocked(source)) {
      known = true;
      items = m->items;
    }
  }
  if (!known) return Fail<HMENU>(ERROR_INVALID_MENU_HANDLE, nullptr);
  for (Item& item : items) {
    if (!item.submenu) continue;
    const HMENU old = item.submenu;
    // Replaces the original's submenu handle with the copy's, so destroying one menu does not take
    // the other's submenus with it.
    item.submenu = CopyDeep(old, true, depth + 1);
    // A popup item's id is its submenu's handle; the copy's id follows its own submenu.
    if (item.id == static_cast<UINT>(reinterpret_cast<uintptr_t>(old)))
      item.id = static_cast<UINT>(reinterpret_cast<uintptr_t>(item.submenu));
  }
  std::lock_guard lock(Reg().mutex);
  HMENU copy = NewMenuLocked(popup);
  LookupLocked(copy)->items = std::move(items);
  return copy;
}

}  // namespace

HMENU CreateMenu() {
  std::lock_guard lock(Reg().mutex);
  return NewMenuLocked(false);
}

HMENU CreatePopupMenu() {
  std::lock_guard lock(Reg().mutex);
  return NewMenuLocked(true);
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard lock(Reg().mutex);
  if (!LookupLocked(menu)) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  DestroyLocked(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard lock(Reg().mutex);
  return LookupLocked(menu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  // -1 becomes the largest UINT, which lies past any position, so InsertLocked puts the item at
  // the end.
  return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idNewItem, newItem);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  std::lock_guard lock(Reg().mutex);
  return InsertLocked(menu, position, flags & MF_BYPOSITION, ItemFromFlags(flags, idNewItem, newItem));
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  std::lock_guard lock(Reg().mutex);
  if (!LookupLocked(menu)) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  auto where = FindLocked(menu, position, flags);
  if (!where) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
  Item item = ItemFromFlags(flags, idNewItem, newItem);
  // Checked before the old item is touched, so a refused submenu leaves the menu unchanged.
  if (!SubmenuAcceptableLocked(where->handle, item.submenu)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Item& old = where->item();
  // Only an owner-drawn item brings new data in newItem; for other kinds the application's data
  // survives the change.
  if (!(item.type & MFT_OWNERDRAW)) item.data = old.data;
  const HMENU oldSubmenu = old.submenu;
  old = std::move(item);
  // The replaced submenu is destroyed unless the new item uses the same one. The handle was saved
  // above because the assignment overwrites it.
  if (oldSubmenu && oldSubmenu != old.submenu) DestroyLocked(oldSubmenu, 1);
  return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT position, BOOL byPosition, const MENUITEMINFOW* info) {
  if (!InfoSizeValid(info)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard lock(Reg().mutex);
  if (!LookupLocked(menu)) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  Item item;
  // Fills a fresh item before the insertion. InsertLocked checks the submenu again, because by
  // command the item may land in a submenu of this menu.
  if (!ApplyInfoLocked(menu, item, *info)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return InsertLocked(menu, position, byPosition, std::move(item));
}

BOOL GetMenuItemInfoW(HMENU menu, UINT position, BOOL byPosition, MENUITEMINFOW* info) {
  if (!InfoSizeValid(info)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard lock(Reg().mutex);
  if (!LookupLocked(menu)) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  auto where = FindLocked(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!where) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
  const Item& item = where->item();
  const UINT mask = info->fMask;
  if (mask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = item.type;
  // The combined form: dwTypeData receives the bitmap handle or the text, and for separators and
  // owner-drawn items the length is set to 0.
  if (mask & MIIM_TYPE) {
    if (item.type & MFT_BITMAP) info->dwTypeData = reinterpret_cast<LPWSTR>(item.bitmap);
    else if (item.IsString()) CopyText(item.text, *info);
    else info->cch = 0;
  }
  if (mask & MIIM_STRING) CopyText(item.text, *info);
  if ((mask & MIIM_BITMAP) && HasBitmapMember(*info)) info->hbmpItem = item.bitmap;
  if (mask & MIIM_STATE) info->fState = item.state;
  if (mask & MIIM_ID) info->wID = item.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = item.submenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = item.checkedBitmap;
    info->hbmpUnchecked = item.uncheckedBitmap;
  }
  if (mask & MIIM_DATA) info->dwItemData = item.data;
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT position, BOOL byPosition, const MENUITEMINFOW* info) {
  if (!InfoSizeValid(info)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard lock(Reg().mutex);
  if (!LookupLocked(menu)) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  auto where = FindLocked(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!where) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
  // Uses the menu that holds the item for the cycle check; it may be a submenu of the one passed
  // in.
  return ApplyInfoLocked(where->handle, where->item(), *info) ? TRUE : Fail(ERROR_INVALID_PARAMETER, FALSE);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(Reg().mutex);
  return RemoveLocked(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(Reg().mutex);
  return RemoveLocked(menu, position, flags, true);
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lock(Reg().mutex);
  const Menu* m = LookupLocked(menu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE, -1);
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard lock(Reg().mutex);
  const Menu* m = LookupLocked(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const Item& item = m->items[static_cast<size_t>(position)];
  // A submenu item answers -1, the same as a bad position, although it does store an id.
  return item.submenu ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard lock(Reg().mutex);
  const Menu* m = LookupLocked(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  const HMENU submenu = m->items[static_cast<size_t>(position)].submenu;
  // Looks the handle up again, since the submenu may have been destroyed by itself while the item
  // still names it.
  return submenu && LookupLocked(submenu) ? submenu : nullptr;
}

int GetMenuStringW(HMENU menu, UINT position, LPWSTR buffer, int maxCount, UINT flags) {
  std::lock_guard lock(Reg().mutex);
  auto where = FindLocked(menu, position, flags);
  if (!where) return 0;
  // An owner-drawn item may carry a text too (set through MIIM_STRING).
  const std::u16string& text = where->item().text;
  // Without room to write, the answer is the full length without the terminator. Otherwise the
  // text is cut to maxCount - 1 units and terminated.
  if (!buffer || maxCount <= 0) return static_cast<int>(text.size());
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(maxCount) - 1);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(Reg().mutex);
  auto where = FindLocked(menu, position, flags);
  if (!where) return static_cast<UINT>(-1);
  const Item& item = where->item();
  const UINT bits = item.state | item.type;
  if (item.submenu) {
    const Menu* submenu = LookupLocked(item.submenu);
    const UINT count = submenu ? static_cast<UINT>(std::min<size_t>(submenu->items.size(), 0xFF)) : 0;
    // For a submenu the item count goes into the second byte, capped at 255, and the flags into
    // the low byte. An enabled submenu with three items and no other flags gives 0x310, MF_POPUP
    // being 0x10.
    return (count << 8) | ((bits | MF_POPUP) & 0xFF);
  }
  return bits;
}

DWORD CheckMenuItem(HMENU menu, UINT position, UINT check) {
  std::lock_guard lock(Reg().mutex);
  // The check argument carries both the lookup mode (MF_BYPOSITION) and the new state
  // (MF_CHECKED).
  auto where = FindLocked(menu, position, check);
  if (!where) return static_cast<DWORD>(-1);
  Item& item = where->item();
  const DWORD previous = item.state & MF_CHECKED;
  item.state = (item.state & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard lock(Reg().mutex);
  auto start = FindLocked(menu, first, flags);
  if (!start) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
  // The group lies in the menu where first was found, possibly a submenu; last and check are
  // looked for in that menu alone.
  Menu& holder = *start->menu;
  size_t from = start->index;
  size_t to = 0;
  if (flags & MF_BYPOSITION) {
    if (last >= holder.items.size()) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    to = last;
  } else {
    auto end = std::find_if(holder.items.begin(), holder.items.end(),
                            [&](const Item& item) { return !item.submenu && item.id == last; });
    if (end == holder.items.end()) return Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    to = static_cast<size_t>(end - holder.items.begin());
  }
  // The ends may be given in either order; the loop needs the smaller first.
  if (from > to) std::swap(from, to);
  bool found = false;
  for (size_t i = from; i <= to; ++i) {
    Item& item = holder.items[i];
    // With first 0, last 3 and check 2 by position, item 2 gets the bullet and the check, and
    // items 0, 1 and 3 lose their check.
    const bool chosen = (flags & MF_BYPOSITION) ? i == check : (!item.submenu && item.id == check);
    if (chosen) {
      item.type |= MFT_RADIOCHECK;
      item.state |= MFS_CHECKED;
      found = true;
    } else {
      item.state &= ~MFS_CHECKED;
    }
  }
  return found ? TRUE : Fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
}

BOOL EnableMenuItem(HMENU menu, UINT position, UINT enable) {
  std::lock_guard lock(Reg().mutex);
  auto where = FindLocked(menu, position, enable);
  // -1 tells a missing item apart from 0, which means the item was enabled before.
  if (!where) return -1;
  Item& item = where->item();
  const BOOL previous = static_cast<BOOL>(item.state & (MF_GRAYED | MF_DISABLED));
  // MF_ENABLED is 0, so passing it clears both bits; MF_GRAYED or MF_DISABLED replaces whatever
  // was set.
  item.state = (item.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  // The rectangle argument is ignored; avoiding an area is left to TrackPopupMenuEx and its
  // rcExclude.
  return Track(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
  if (params && params->cbSize != sizeof(TPMPARAMS)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return Track(menu, flags, x, y, owner, params ? &params->rcExclude : nullptr);
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC resource = FindResourceW(instance, name, RT_MENU);
  if (!resource) return nullptr;
  const void* data = LockResource(LoadResource(instance, resource));
  const DWORD size = SizeofResource(instance, resource);
  if (!data) return Fail<HMENU>(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  // The resource bytes must be in the format of EncodeMenuTemplate. The result is a menu bar, not
  // a popup.
  return platform::CreateMenuFromTemplate(std::span(static_cast<const BYTE*>(data), size), false);
}

namespace platform {

std::vector<BYTE> EncodeMenuTemplate(const std::vector<MenuTemplateItem>& items) {
  std::vector<BYTE> out{'N', 'V', 'M', 'N'};
  PutU16(out, kTemplateVersion);
  EncodeLevel(items, 0, out);
  return out;
}

HMENU CreateMenuFromTemplate(std::span<const BYTE> bytes, bool popup) {
  TemplateReader reader(bytes);
  uint16_t version = 0;
  if (!reader.Magic() || !reader.U16(version) || version != kTemplateVersion)
    return Fail<HMENU>(ERROR_INVALID_PARAMETER, nullptr);
  HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
  // Bytes left over after the last item make the template invalid as well.
  if (!ParseLevel(reader, menu, 0) || !reader.AtEnd()) {
    DestroyMenu(menu);
    // Set last, so the caller sees this error and not one left by a failed append while parsing.
    return Fail<HMENU>(ERROR_INVALID_PARAMETER, nullptr);
  }
  return menu;
}

HMENU CopyMenuDeep(HMENU menu, bool popup) { return CopyDeep(menu, popup, 0); }

std::vector<MenuDrawing> LastMenuDrawings() {
  std::lock_guard lock(Reg().mutex);
  return Reg().lastDrawings;
}

// Counts each menu in the table, submenus and detached menus included.
size_t LiveMenuCount() {
  std::lock_guard lock(Reg().mutex);
  return Reg().menus.size();
}

// Old handles become unknown. The handle counter is not reset, so menus created afterwards cannot
// be mistaken for earlier ones.
void ResetMenusForTesting() {
  std::lock_guard lock(Reg().mutex);
  Reg().menus.clear();
  Reg().lastDrawings.clear();
}

}  // namespace platform
