// The colour picker's menu: ColourMenuBase finds the item of a colour (exactly, by the nearest
// colour, or through one custom-colour item) and reads the chosen colour back; TColourMenu puts
// it on a popup-menu button that draws colour swatches. The unit dialog's colour button uses it.
#pragma once

#include "foundation/controls/popup_menu.h"

// ColourMenuBase: the colour items' data is the address of their COLORREF (owned by whoever
// appended them; the custom item's colour lives here).
class ColourMenuBase {
 public:
  enum SelectionMode { kExactOnly = 0, kCustomItem = 1, kNearest = 2 };

  virtual ~ColourMenuBase() = default;

  // GetSelectedColour(): 0 when no item is checked, -1 when the checked item has no colour;
  // otherwise the colour goes to out and the answer is the item's id.
  virtual int GetSelectedColour(COLORREF& out, ExclusivePopupMenu& menu);
  // SelectColour(): selects the first item of exactly that colour; failing that, in mode
  // kCustomItem the custom item (appended once, with the id after the last item's) takes the
  // colour, in mode kNearest the item nearest by |dR| + |dG| + |dB| (the first of equals) is
  // selected, and in mode kExactOnly nothing changes. An empty menu: nothing.
  void SelectColour(COLORREF colour, ExclusivePopupMenu& menu);

  int GetSelectionMode() const { return selectionMode_; }
  void SetSelectionMode(int mode) { selectionMode_ = mode; }
  int GetCustomPosition() const { return customPosition_; }
  COLORREF GetCustomColour() const { return customColour_; }

 private:
  // The custom item's id when it is still where it was appended, else -1.
  int CustomItemId(ExclusivePopupMenu& menu) const;

  int customPosition_ = -1;
  COLORREF customColour_ = 0;
  int selectionMode_ = kExactOnly;
};

// TColourMenu<PopupMenu>: the popup-menu button with colour items; the face and the items show
// a swatch of their colour, white for a disabled item.
template <class Base>
class TColourMenu : public Base, public ColourMenuBase {
 public:
  // Every item's size.
  static constexpr int kItemWidth = 50;
  static constexpr int kItemHeight = 20;

  explicit TColourMenu(TWindow* parent) : TWindow(parent), Base(parent) {}

  // AppendColour(): an owner-drawn item for the colour at that address, which must outlive the
  // menu.
  bool AppendColour(UINT id, const COLORREF* colour) {
    return Base::GetPopup().AppendMenu(MF_OWNERDRAW, id, reinterpret_cast<LPCWSTR>(colour));
  }
  void SelectColour(COLORREF colour) { ColourMenuBase::SelectColour(colour, Base::GetPopup()); }
  int GetSelectedColour(COLORREF& out) { return ColourMenuBase::GetSelectedColour(out, Base::GetPopup()); }
  using ColourMenuBase::GetSelectedColour;
  using ColourMenuBase::SelectColour;

  void DrawItemContent(TDC& dc, const TRect& rect, int itemId, ULONG_PTR itemData, UINT itemState) override {
    DrawColourItem(dc, rect, itemId, itemData, itemState);
  }
  void MeasureItem(int itemId, ULONG_PTR itemData, TSize& size) override {
    MeasureColourItem(itemId, itemData, size);
  }
  using Base::MeasureItem;
  // MeasureColourItem(): 50 x 20 pixels, whatever the item.
  void MeasureColourItem(int, ULONG_PTR, TSize& size) { size = TSize(kItemWidth, kItemHeight); }

  // DrawColourItem(): the rectangle less 1 pixel left and right and 2 above and below, moved
  // 1 pixel right, filled with the item's colour (white when disabled); nothing for an item
  // without colour.
  virtual void DrawColourItem(TDC& dc, const TRect& rect, int, ULONG_PTR itemData, UINT itemState) {
    if (!itemData) return;
    const COLORREF colour =
        (itemState & ODS_DISABLED) ? RGB(255, 255, 255) : *reinterpret_cast<const COLORREF*>(itemData);
    const RECT swatch{rect.left + 2, rect.top + 2, rect.right, rect.bottom - 2};
    HBRUSH fill = CreateSolidBrush(colour);
    FillRect(dc.GetHDC(), &swatch, fill);
    DeleteObject(fill);
  }
};
