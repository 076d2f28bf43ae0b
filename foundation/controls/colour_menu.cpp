/*
 * Matches colours to menu items and reads the checked item's colour back, all through item data
 * that holds the address of a COLORREF. A selection first looks for an exact match and only then
 * turns to the selection mode. The custom item points at a member of this object, so changing that
 * member recolours the item without touching the menu. That also means the object must outlive the
 * menu's use of the item.
 */
#include "foundation/controls/colour_menu.h"

#include <cstdlib>
#include <optional>

namespace {

// The colour an item's data points at, if it has one.
std::optional<COLORREF> ItemColour(ExclusivePopupMenu& menu, UINT position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_DATA | MIIM_FTYPE;
  // Separators and submenu entries are left out even when they carry data, since that data need
  // not be a colour address.
  if (!menu.GetMenuItemInfo(position, true, info) || !info.dwItemData || (info.fType & MFT_SEPARATOR) ||
      menu.GetSubMenu(static_cast<int>(position)))
    return std::nullopt;
  return *reinterpret_cast<const COLORREF*>(info.dwItemData);
}

// For example, RGB(255, 0, 0) and RGB(250, 10, 0) are 5 + 10 + 0 = 15 apart.
int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

}  // namespace

int ColourMenuBase::GetSelectedColour(COLORREF& out, ExclusivePopupMenu& menu) {
  if (!menu.HasCheckedItem()) return 0;
  const int id = menu.GetCheckedId();
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_DATA;
  // Here the lookup is by id (false), not by position as in ItemColour. On both 0 and -1, out
  // keeps its old value.
  if (!menu.GetMenuItemInfo(static_cast<UINT>(id), false, info) || !info.dwItemData) return -1;
  out = *reinterpret_cast<const COLORREF*>(info.dwItemData);
  return id;
}

int ColourMenuBase::CustomItemId(ExclusivePopupMenu& menu) const {
  // The remembered position is checked against the menu as it is now: an item removed since
  // must not make another item (or none) stand for the custom colour.
  if (customPosition_ < 0 || static_cast<UINT>(customPosition_) >= menu.GetMenuItemCount()) return -1;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_DATA | MIIM_ID;
  if (!menu.GetMenuItemInfo(static_cast<UINT>(customPosition_), true, info) ||
      info.dwItemData != reinterpret_cast<ULONG_PTR>(&customColour_))
    return -1;
  return static_cast<int>(info.wID);
}

void ColourMenuBase::SelectColour(COLORREF colour, ExclusivePopupMenu& menu) {
  const UINT count = menu.GetMenuItemCount();
  if (count == 0) return;
  for (UINT position = 0; position < count; ++position) {
    // An item without a colour yields nullopt, which equals no colour, so black (0) cannot match
    // it by accident.
    if (ItemColour(menu, position) == colour) {
      menu.SelectItem(static_cast<int>(menu.GetMenuItemID(static_cast<int>(position))));
      return;
    }
  }
  switch (selectionMode_) {
    case kCustomItem: {
      customColour_ = colour;
      int id = CustomItemId(menu);
      if (id == -1) {
        // With three items, the last having id 102, the new one gets id 103 and position 3, the
        // old count.
        id = static_cast<int>(menu.GetMenuItemID(static_cast<int>(count) - 1) + 1);
        if (!menu.AppendMenu(MF_OWNERDRAW, static_cast<UINT_PTR>(id), reinterpret_cast<LPCWSTR>(&customColour_)))
          return;
        customPosition_ = static_cast<int>(count);
      }
      menu.SelectItem(id);
      return;
    }
    case kNearest: {
      std::optional<UINT> best;
      int bestDistance = 0;
      for (UINT position = 0; position < count; ++position) {
        const auto itemColour = ItemColour(menu, position);
        if (!itemColour) continue;
        const int d = Distance(*itemColour, colour);
        // The strict comparison keeps the earlier item on a tie.
        if (!best || d < bestDistance) {
          best = position;
          bestDistance = d;
        }
      }
      if (best) menu.SelectItem(static_cast<int>(menu.GetMenuItemID(static_cast<int>(*best))));
      return;
    }
    default:
      return;
  }
}
