// The window library's control objects over the system controls (controls.h): TControl and
// TStatic, TButton, TCheckBox, TRadioButton, TGroupBox, TEdit (with its validator), TComboBox and
// TListBox. A dialog (platform/owl/dialog.h) makes them as aliases of its template's controls; the
// module's controls derive from them.
//
// TWindow is a virtual base: the most derived class's constructor names it, as these do:
//   TMyEdit(TWindow* parent, int id) : TWindow(parent), TEdit(parent, id, 256) {}
// A control of one's own (not from a template) is made with its place:
//   new TButton(this, IDOK, u"OK", 10, 10, 75, 23, true);
#pragma once

#include <memory>
#include <string>

#include "platform/win32/controls.h"
#include "platform/owl/validator.h"
#include "platform/owl/window.h"
#include "platform/win32/owner_draw.h"

// Check states.
constexpr uint BF_UNCHECKED = 0;
constexpr uint BF_CHECKED = 1;
constexpr uint BF_GRAYED = 2;

// The library's private message that tells an edit its text was found invalid (posted by
// whoever checked it; TEdit itself checks in CanClose): the edit then reports the validator's
// error (TEdit::EvChildInvalid). wParam: the edit.
constexpr UINT WM_CHILDINVALID = 0x7F10;
#define EV_WM_CHILDINVALID \
  OWL_MSG_(WM_CHILDINVALID, self_.EvChildInvalid(reinterpret_cast<HWND>(wp_)); return 0;)

// Notifications of child controls, for a parent's response table: EV_CBN_SELCHANGE(id, fn)
// calls fn() when combo box id's selection was changed by the user, and so on.
#define EV_BN_CLICKED(id, fn) EV_CHILD_NOTIFY(id, BN_CLICKED, fn)
#define EV_EN_CHANGE(id, fn) EV_CHILD_NOTIFY(id, EN_CHANGE, fn)
#define EV_EN_UPDATE(id, fn) EV_CHILD_NOTIFY(id, EN_UPDATE, fn)
#define EV_EN_SETFOCUS(id, fn) EV_CHILD_NOTIFY(id, EN_SETFOCUS, fn)
#define EV_EN_KILLFOCUS(id, fn) EV_CHILD_NOTIFY(id, EN_KILLFOCUS, fn)
#define EV_EN_MAXTEXT(id, fn) EV_CHILD_NOTIFY(id, EN_MAXTEXT, fn)
#define EV_CBN_SELCHANGE(id, fn) EV_CHILD_NOTIFY(id, CBN_SELCHANGE, fn)
#define EV_CBN_EDITCHANGE(id, fn) EV_CHILD_NOTIFY(id, CBN_EDITCHANGE, fn)
#define EV_CBN_DROPDOWN(id, fn) EV_CHILD_NOTIFY(id, CBN_DROPDOWN, fn)
#define EV_CBN_CLOSEUP(id, fn) EV_CHILD_NOTIFY(id, CBN_CLOSEUP, fn)
#define EV_LBN_SELCHANGE(id, fn) EV_CHILD_NOTIFY(id, LBN_SELCHANGE, fn)
#define EV_LBN_DBLCLK(id, fn) EV_CHILD_NOTIFY(id, LBN_DBLCLK, fn)

// TControl: a control. Made with a resource id it is an alias of that control of its parent's
// dialog template, bound when the parent is set up (the parent's SetupWindow creates it).
class TControl : virtual public TWindow {
 public:
  TControl(TWindow* parent, int resourceId, TModule* module = nullptr);
  // A control of its own: created with its parent at that place (client coordinates).
  TControl(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module = nullptr);
  // Binds an alias to its parent's control with the id (false when there is none, or it has
  // an object already); otherwise creates the control.
  bool Create() override;

  // Owner drawing: the parent's WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM
  // about this control come here (TWindow::EvDrawItem and the others).
  // DrawItem(): ODADrawEntire for ODA_DRAWENTIRE; otherwise ODAFocus and ODASelect for the
  // actions given.
  virtual void DrawItem(DRAWITEMSTRUCT& drawInfo);
  virtual void MeasureItem(MEASUREITEMSTRUCT& measureInfo);
  // CompareItem(): -1, 0 or 1 as item 1 sorts before, with or after item 2; 0 here.
  virtual int CompareItem(COMPAREITEMSTRUCT& compareInfo);
  virtual void DeleteItem(DELETEITEMSTRUCT& deleteInfo);
  // What DrawItem calls: the whole item, a focus change, a selection change. They draw
  // nothing here.
  virtual void ODADrawEntire(DRAWITEMSTRUCT& drawInfo);
  virtual void ODAFocus(DRAWITEMSTRUCT& drawInfo);
  virtual void ODASelect(DRAWITEMSTRUCT& drawInfo);
};

// TStatic: a text. textLimit counts the terminating null as the library does: 0 for none,
// else the text holds up to textLimit - 1 characters.
class TStatic : public TControl {
 public:
  TStatic(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  // A left-aligned text of its own at that place.
  TStatic(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, uint textLimit = 0,
          TModule* module = nullptr);
  LPCWSTR GetClassName() override { return WC_STATICW; }

  int GetTextLen() const { return GetWindowTextLength(); }
  // Copies at most maxChars - 1 characters and a terminator; answers the characters copied.
  int GetText(LPWSTR text, int maxChars) const { return GetWindowText(text, maxChars); }
  std::u16string GetText() const { return GetWindowText(); }
  // The text, cut to the limit.
  void SetText(LPCWSTR text);
  void Clear() { SetText(u""); }
  uint GetTextLimit() const { return textLimit_; }

 protected:
  uint textLimit_;
};

// TButton: a push button.
class TButton : public TControl {
 public:
  TButton(TWindow* parent, int resourceId, TModule* module = nullptr);
  // A push button of its own at that place; the default push button with isDefault.
  TButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, bool isDefault = false,
          TModule* module = nullptr);
  LPCWSTR GetClassName() override { return WC_BUTTONW; }
  // Presses the button as a click would (BM_CLICK).
  void Click() { SendMessage(BM_CLICK); }
};

class TGroupBox;

// TCheckBox: a check box (two or three states).
class TCheckBox : public TButton {
 public:
  TCheckBox(TWindow* parent, int resourceId, TGroupBox* group = nullptr, TModule* module = nullptr);
  // An automatic check box of its own at that place.
  TCheckBox(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TGroupBox* group = nullptr,
            TModule* module = nullptr);

  void Check() { SetCheck(BF_CHECKED); }
  void Uncheck() { SetCheck(BF_UNCHECKED); }
  // Unchecked, checked, and grayed for three-state boxes, in turn.
  void Toggle();
  uint GetCheck() const { return static_cast<uint>(SendMessage(BM_GETCHECK)); }
  void SetCheck(uint check) { SendMessage(BM_SETCHECK, check); }
  bool IsChecked() const { return GetCheck() == BF_CHECKED; }
  TGroupBox* GetGroup() const { return group_; }

 private:
  TGroupBox* group_;
};

// TRadioButton: a radio button; an automatic one unchecks the others of its group when
// clicked.
class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TWindow* parent, int resourceId, TGroupBox* group = nullptr, TModule* module = nullptr);
  // An automatic radio button of its own at that place.
  TRadioButton(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h,
               TGroupBox* group = nullptr, TModule* module = nullptr);
};

// TGroupBox: a frame with a title around a group of controls.
class TGroupBox : public TControl {
 public:
  TGroupBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  // A group box of its own at that place.
  TGroupBox(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TModule* module = nullptr);
  LPCWSTR GetClassName() override { return WC_BUTTONW; }
};

// TEdit: an edit field with an optional validator, which it owns. The validator filters what is
// typed (IsValidInput) and checks the whole text when the dialog closes (CanClose).
class TEdit : public TStatic {
 public:
  TEdit(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  // A bordered edit of its own at that place; multiline: several lines that scroll up and down.
  TEdit(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, uint textLimit = 0,
        bool multiline = false, TModule* module = nullptr);
  ~TEdit() override;
  LPCWSTR GetClassName() override { return WC_EDITW; }

  // Takes the limit to the control (EM_LIMITTEXT, textLimit - 1 characters).
  void SetupWindow() override;
  // The children's answer, then the validator's: an invalid text reports the validator's
  // error, keeps the focus here with the text selected, and answers false.
  bool CanClose() override;

  // Replaces the validator (null: none); the edit deletes it.
  void SetValidator(TValidator* validator);
  TValidator* GetValidator() const { return validator_.get(); }
  // Whether the text is valid; with reportErr an invalid one is reported as CanClose does.
  bool IsValid(bool reportErr = false);
  // Reports the validator's error and takes the focus back.
  void ValidatorError();

  void GetSelection(int& startPos, int& endPos) const;
  void SetSelection(int startPos, int endPos) { SendMessage(EM_SETSEL, static_cast<WPARAM>(startPos), endPos); }
  void Insert(LPCWSTR text) { SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); }
  bool IsModified() const { return SendMessage(EM_GETMODIFY) != 0; }
  void ClearModify() { SendMessage(EM_SETMODIFY, FALSE); }
  void SetReadOnly(bool readOnly) { SendMessage(EM_SETREADONLY, readOnly ? TRUE : FALSE); }
  void LimitText(uint characters) { SendMessage(EM_LIMITTEXT, characters); }

  // A printable character goes in only when the validator takes the text it would make; a
  // validator that completes the text (voFill) sets it.
  void EvChar(uint key, uint repeatCount, uint flags);
  // WM_CHILDINVALID: reports the validator's error.
  void EvChildInvalid(HWND edit);

 private:
  std::unique_ptr<TValidator> validator_;

  DECLARE_RESPONSE_TABLE(TEdit);
};

// TComboBox: a combo box. Indexes are the list's; -1 (CB_ERR) answers "none" or failure.
class TComboBox : public TControl {
 public:
  TComboBox(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  // A combo box of its own at that place; style is its whole window style (CBS_DROPDOWNLIST
  // and the WS_ bits). h includes the dropped list.
  TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style, uint textLimit = 0,
            TModule* module = nullptr);
  LPCWSTR GetClassName() override { return WC_COMBOBOXW; }
  void SetupWindow() override;

  int AddString(LPCWSTR text) { return Answer(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int InsertString(LPCWSTR text, int index) {
    return Answer(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(int index) { return Answer(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index))); }
  void ClearList() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return Answer(SendMessage(CB_GETCOUNT)); }
  int GetSelIndex() const { return Answer(SendMessage(CB_GETCURSEL)); }
  int SetSelIndex(int index) { return Answer(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetStringLen(int index) const { return Answer(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
  // Copies the item's text into text, which has room for GetStringLen(index) + 1 units;
  // answers its length, or -1 for an index out of range.
  int GetString(LPWSTR text, int index) const {
    return Answer(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  std::u16string GetString(int index) const;
  int SetItemData(int index, LPARAM data) {
    return Answer(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), data));
  }
  LPARAM GetItemData(int index) const { return SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)); }
  // The first item after searchIndex (-1: from the top) with that text, ignoring case.
  int FindExactString(LPCWSTR text, int searchIndex) const {
    return Answer(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(searchIndex), reinterpret_cast<LPARAM>(text)));
  }
  // Selects the first item after searchIndex whose text begins with text.
  int SetSelString(LPCWSTR text, int searchIndex) {
    return Answer(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(searchIndex), reinterpret_cast<LPARAM>(text)));
  }
  // The field's text (the selected item's for a drop-down list).
  std::u16string GetText() const { return GetWindowText(); }
  int GetTextLen() const { return GetWindowTextLength(); }
  void SetText(LPCWSTR text) { SetWindowText(text); }

 private:
  static int Answer(LRESULT result) { return static_cast<int>(result); }
  uint textLimit_;
};

// TListBox: a single-selection list box.
class TListBox : public TControl {
 public:
  TListBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  LPCWSTR GetClassName() override { return WC_LISTBOXW; }

  int AddString(LPCWSTR text) { return Answer(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int InsertString(LPCWSTR text, int index) {
    return Answer(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(int index) { return Answer(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index))); }
  void ClearList() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return Answer(SendMessage(LB_GETCOUNT)); }
  int GetSelIndex() const { return Answer(SendMessage(LB_GETCURSEL)); }
  int SetSelIndex(int index) { return Answer(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetStringLen(int index) const { return Answer(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
  std::u16string GetString(int index) const;
  int SetItemData(int index, LPARAM data) {
    return Answer(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), data));
  }
  LPARAM GetItemData(int index) const { return SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)); }
  int FindExactString(LPCWSTR text, int searchIndex) const {
    return Answer(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(searchIndex), reinterpret_cast<LPARAM>(text)));
  }

 private:
  static int Answer(LRESULT result) { return static_cast<int>(result); }
};
