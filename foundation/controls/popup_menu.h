// The drop-down selector button of dialogs: PopupMenu opens an owner-drawn popup below itself,
// checks the chosen item exclusively (ExclusivePopupMenu), shows the choice on its face and
// reports it to its parent. The colour button of the unit dialog (colour_menu.h) is one.
#pragma once

#include "platform/owl/controls.h"
#include "platform/owl/menu.h"

// PopupMenuOptions: the option bits of a PopupMenu.
enum PopupMenuOptions : int {
  pmoExclusiveCheck = 1,  // choosing an item checks it exclusively
  pmoShowSelection = 2,   // the face shows the selection, a flat arrow and a button border
  pmoRestoreFocus = 4,    // the focus goes back to its previous window after the popup
  pmoFlatGlyph = 8,       // the arrow is a flat glyph, the face gets a black frame
  pmoItemText = 16,       // with pmoExclusiveCheck: items show their menu text
};

// MenuHolder: a menu the button keeps; it stays empty in this module.
class MenuHolder : public TMenu {
 public:
  MenuHolder() = default;
};

// ExclusivePopupMenu: the popup that is shown; at most one item, at any depth, is checked, and
// the submenu entries on the way to it are checked too.
class ExclusivePopupMenu : public TPopupMenu {
 public:
  ExclusivePopupMenu() = default;
  ~ExclusivePopupMenu() override = default;

  // SelectItem(): what choosing the item from outside does (here: checks it).
  virtual void SelectItem(int id);
  // CheckItem(): clears every check mark, remembers id (also when no item has it), checks the
  // item and the submenu entries on the path to it.
  virtual void CheckItem(int id);

  // -1 when nothing is checked.
  int GetCheckedId() const { return checkedId_; }
  bool HasCheckedItem() const { return checkedId_ != -1; }
  // FindItemMenu(): the menu or submenu that holds command id directly; null when none does.
  HMENU FindItemMenu(int id) const;

 protected:
  int checkedId_ = -1;
};

// PopupMenu: a push button (the parent dialog's control 1012) that drops its popup down below
// itself, right-aligned to its right edge unless left-aligned.
class PopupMenu : public TButton, public MenuHolder, public ExclusivePopupMenu {
 public:
  // The only control id the module's popup menus use.
  static constexpr int kControlId = 1012;
  // The notification code of the selection-changed message to the parent.
  static constexpr uint kSelectionChanged = 0xF000;

  explicit PopupMenu(TWindow* parent);
  ~PopupMenu() override;

  ExclusivePopupMenu& GetPopup() { return *this; }
  const ExclusivePopupMenu& GetPopup() const { return *this; }
  int GetOptions() const { return options_; }
  void SetOptions(int options) { options_ = options; }
  void SetLeftAligned(bool leftAligned) { leftAligned_ = leftAligned; }
  bool GetReopenGuard() const { return reopenGuard_; }

  // The face: with pmoShowSelection the checked item's content left of the arrow area (one
  // scroll-bar arrow wide at the right), the arrow, and a button border.
  virtual void DrawFace(TDC& dc, const TRect& rect, int checkedId, ULONG_PTR itemData, UINT itemState,
                        bool pressed);
  // The button's face, whatever changed (the parent hands its WM_DRAWITEM for the button here):
  // the checked item's data, pressed while selected or held down.
  void DrawItem(DRAWITEMSTRUCT& drawInfo) override;
  // A menu item (ODT_MENU) of the popup, whose owner the button is; anything else gets the
  // ordinary handling.
  virtual void EvDrawItem(uint controlId, const DRAWITEMSTRUCT& drawInfo);
  // A menu item: the check-mark column, a push-button frame when selected, then the content.
  virtual void DrawMenuItem(TDC& dc, const TRect& itemRect, int itemId, ULONG_PTR itemData,
                            UINT itemAction, UINT itemState);
  // With pmoExclusiveCheck and pmoItemText: the item's menu text without '&'; else nothing.
  virtual void DrawItemContent(TDC& dc, const TRect& rect, int itemId, ULONG_PTR itemData, UINT itemState);
  // 100 x 20 pixels.
  virtual void MeasureItem(int itemId, ULONG_PTR itemData, TSize& size);
  using TButton::MeasureItem;
  virtual bool CanDropDown() { return true; }
  virtual void OnDropDownRefused() {}
  virtual bool DrawsInverted() { return false; }
  virtual void AdjustFaceItemData(ULONG_PTR&) {}

  // A command of one of the popup's items: checks it (pmoExclusiveCheck) and tells the parent;
  // any other command gets the ordinary handling.
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override;
  // Makes the button owner-drawn.
  void SetupWindow() override;
  LPCWSTR GetClassName() override { return u"BUTTON"; }

  void SelectItem(int id) override;
  void CheckItem(int id) override;

  // ShowMenu(): shows the button pressed and tracks the popup below it, unless the click is the
  // one that closed the popup over the button (the reopen guard).
  void ShowMenu(HWND previousFocus);

  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvKeyDown(uint key, uint repeatCount, uint flags);
  void EvMeasureItem(uint controlId, MEASUREITEMSTRUCT& measureInfo);
  void EvInitMenuPopup(HMENU popupMenu, uint index, bool sysMenu);

 private:
  HWND Button() const { return TWindow::GetHandle(); }

  int options_ = pmoExclusiveCheck | pmoShowSelection;
  TMenu second_;  // stays empty in this module
  TWindow* parent_;
  bool reopenGuard_ = false;
  bool leftAligned_ = false;
  bool tracking_ = false;

  DECLARE_RESPONSE_TABLE(PopupMenu);
};
