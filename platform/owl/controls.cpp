/*
 * Builds the control objects on top of TWindow, either bound to a control that a dialog template
 * already made or created from the place and style set in the constructor. The constructors only
 * fill in fields and flags; Create then picks the path by wfFromResource, and SetupWindow sends
 * text limits to the live control. Constructors run base first, so a derived one replaces or
 * adjusts the style its base left. An edit passes typed characters through its validator before
 * the system control sees them, and checks the full text again on closing.
 */
#include "platform/owl/controls.h"

#include <algorithm>
#include <vector>

// TControl

TControl::TControl(TWindow* parent, int resourceId, TModule* module) : TWindow(parent, nullptr, module) {
  Attr.Id = resourceId;
  SetFlag(wfFromResource);
}

TControl::TControl(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module)
    : TWindow(parent, title, module) {
  // TWindow is a virtual base, so the title in the initializer list above counts only when
  // TControl itself is the most derived class. Setting the caption here keeps the title when a
  // derived constructor gave TWindow none.
  if (title) SetCaption(title);
  Attr.Id = id;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = w;
  Attr.H = h;
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
}

bool TControl::Create() {
  if (GetHandle()) return true;
  if (!IsFlagSet(wfFromResource)) return TWindow::Create();
  const HWND parent = GetParentH();
  const HWND control = parent ? ::GetDlgItem(parent, Attr.Id) : nullptr;
  // Without the parent's window there is nothing to bind to. A control that already has an object
  // is refused, since two objects would otherwise handle one window.
  if (!control || ::GetWindowPtr(control)) return false;
  SetFlag(wfPredefinedClass);
  SetHandle(control);
  SubclassWindowFunction();
  GetWindowTextTitle();
  GetHWndState(true);
  try {
    PerformSetupAndTransfer();
  } catch (...) {
    // With the handle left in place, the test at the top would make the next Create answer true
    // for a control whose setup never finished.
    SetHandle(nullptr);
    throw;
  }
  return true;
}

void TControl::DrawItem(DRAWITEMSTRUCT& drawInfo) {
  if (drawInfo.itemAction & ODA_DRAWENTIRE) {
    ODADrawEntire(drawInfo);
    return;
  }
  if (drawInfo.itemAction & ODA_FOCUS) ODAFocus(drawInfo);
  if (drawInfo.itemAction & ODA_SELECT) ODASelect(drawInfo);
}

void TControl::MeasureItem(MEASUREITEMSTRUCT&) {}
int TControl::CompareItem(COMPAREITEMSTRUCT&) { return 0; }
void TControl::DeleteItem(DELETEITEMSTRUCT&) {}
void TControl::ODADrawEntire(DRAWITEMSTRUCT&) {}
void TControl::ODAFocus(DRAWITEMSTRUCT&) {}
void TControl::ODASelect(DRAWITEMSTRUCT&) {}

// TStatic

TStatic::TStatic(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TWindow(parent, nullptr, module), TControl(parent, resourceId, module), textLimit_(textLimit) {}

TStatic::TStatic(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, uint textLimit,
                 TModule* module)
    : TWindow(parent, title, module), TControl(parent, id, title, x, y, w, h, module), textLimit_(textLimit) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
}

void TStatic::SetText(LPCWSTR text) {
  if (!text) text = u"";
  if (textLimit_ > 0) {
    std::u16string cut(text);
    // The limit counts the terminator: with textLimit_ 5, "abcdef" is cut to "abcd".
    if (cut.size() > textLimit_ - 1) cut.resize(textLimit_ - 1);
    SetWindowText(cut.c_str());
  } else {
    SetWindowText(text);
  }
}

// TButton, TCheckBox, TRadioButton, TGroupBox

TButton::TButton(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, nullptr, module), TControl(parent, resourceId, module) {}

TButton::TButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, bool isDefault,
                 TModule* module)
    : TWindow(parent, text, module), TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

TCheckBox::TCheckBox(TWindow* parent, int resourceId, TGroupBox* group, TModule* module)
    : TWindow(parent, nullptr, module), TButton(parent, resourceId, module), group_(group) {}

TCheckBox::TCheckBox(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TGroupBox* group,
                     TModule* module)
    : TWindow(parent, title, module), TButton(parent, id, title, x, y, w, h, false, module), group_(group) {
  // The button type is a number in the low bits, not a set of flags, so the old one is cleared
  // before the new one goes in.
  Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTOCHECKBOX;
}

void TCheckBox::Toggle() {
  const DWORD type = GetStyle() & BS_TYPEMASK;
  const uint states = (type == BS_3STATE || type == BS_AUTO3STATE) ? 3 : 2;
  // Two states go 0, 1, 0; three go 0, 1, 2, 0.
  SetCheck((GetCheck() + 1) % states);
}

TRadioButton::TRadioButton(TWindow* parent, int resourceId, TGroupBox* group, TModule* module)
    : TWindow(parent, nullptr, module), TCheckBox(parent, resourceId, group, module) {}

TRadioButton::TRadioButton(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h,
                           TGroupBox* group, TModule* module)
    : TWindow(parent, title, module), TCheckBox(parent, id, title, x, y, w, h, group, module) {
  // Without the clearing, BS_AUTOCHECKBOX (3) from the base combined with BS_AUTORADIOBUTTON (9)
  // would give 11, which is BS_OWNERDRAW.
  Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTORADIOBUTTON;
}

TGroupBox::TGroupBox(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, nullptr, module), TControl(parent, resourceId, module) {}

// Not a tab stop: the focus goes to the controls inside.
TGroupBox::TGroupBox(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TModule* module)
    : TWindow(parent, text, module), TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
}

// TEdit

DEFINE_RESPONSE_TABLE1(TEdit, TStatic)
  EV_WM_CHAR,
  EV_WM_CHILDINVALID,
END_RESPONSE_TABLE;

TEdit::TEdit(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TWindow(parent, nullptr, module), TStatic(parent, resourceId, textLimit, module) {}

TEdit::TEdit(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, uint textLimit, bool multiline,
             TModule* module)
    : TWindow(parent, text, module), TStatic(parent, id, text, x, y, w, h, textLimit, module) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
  if (multiline) Attr.Style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
}

TEdit::~TEdit() = default;

void TEdit::SetupWindow() {
  TStatic::SetupWindow();
  if (textLimit_ > 0) LimitText(textLimit_ - 1);
}

bool TEdit::CanClose() {
  if (!TStatic::CanClose()) return false;
  // A disabled edit passes unchecked: the user could not correct its text, nor could it take the
  // focus.
  if (!IsWindowEnabled()) return true;
  return IsValid(true);
}

void TEdit::SetValidator(TValidator* validator) { validator_.reset(validator); }

bool TEdit::IsValid(bool reportErr) {
  if (!validator_) return true;
  const std::u16string text = GetText();
  if (validator_->IsValid(text.c_str())) return true;
  if (reportErr) ValidatorError();
  return false;
}

void TEdit::ValidatorError() {
  if (validator_) validator_->Error(this);
  if (!GetHandle()) return;
  SetFocus();
  SetSelection(0, -1);
}

void TEdit::GetSelection(int& startPos, int& endPos) const {
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  startPos = static_cast<int>(start);
  endPos = static_cast<int>(end);
}

// Works out the text the key would produce and asks the validator about it first. Control
// characters such as Backspace (8), and keys for a read-only edit, skip this and go straight to
// default processing.
void TEdit::EvChar(uint key, uint, uint) {
  if (!validator_ || key < 0x20 || key > 0xFFFF || (GetStyle() & ES_READONLY)) {
    DefaultProcessing();
    return;
  }
  std::u16string proposed = GetText();
  int start = 0;
  int end = 0;
  GetSelection(start, end);
  const size_t from = std::min(static_cast<size_t>(std::max(start, 0)), proposed.size());
  const size_t to = std::clamp(static_cast<size_t>(std::max(end, 0)), from, proposed.size());
  // The character replaces the selection: "1234" with 1 to 3 selected and '9' typed gives "194".
  // With nothing selected, from equals to and the character is inserted.
  proposed.replace(from, to - from, 1, static_cast<char16_t>(key));
  // Room for what a filling validator may add, up to the edit's limit.
  const size_t limit = static_cast<size_t>(SendMessage(EM_GETLIMITTEXT));
  // With 3 characters and a limit of 10 the buffer has 11 units, the last for the terminator. The
  // cap keeps a huge limit from asking for a huge buffer.
  std::vector<WCHAR> buffer(std::max(proposed.size(), std::min<size_t>(limit, 0xFFFF)) + 1, 0);
  std::copy(proposed.begin(), proposed.end(), buffer.begin());
  if (!validator_->IsValidInput(buffer.data(), false)) return;
  const std::u16string result(buffer.data());
  // The validator changed nothing, so the control inserts the character itself and keeps its own
  // caret handling.
  if (result == proposed) {
    DefaultProcessing();
    return;
  }
  SetText(result.c_str());
  SetSelection(static_cast<int>(result.size()), static_cast<int>(result.size()));
}

void TEdit::EvChildInvalid(HWND) { ValidatorError(); }

// TComboBox, TListBox

TComboBox::TComboBox(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TWindow(parent, nullptr, module), TControl(parent, resourceId, module), textLimit_(textLimit) {}

TComboBox::TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style,
                     uint textLimit, TModule* module)
    : TWindow(parent, nullptr, module),
      TControl(parent, id, nullptr, x, y, w, h, module),
      textLimit_(textLimit) {
  // The caller's style stands alone, so it must include WS_CHILD and any other WS_ bits wanted.
  Attr.Style = style;
}

void TComboBox::SetupWindow() {
  TControl::SetupWindow();
  if (textLimit_ > 0) SendMessage(CB_LIMITTEXT, textLimit_ - 1);
}

std::u16string TComboBox::GetString(int index) const {
  const int length = GetStringLen(index);
  if (length < 0) return {};
  // The buffer has one unit more than the length for the terminator, and the resize then drops it:
  // "Red" takes 4 units and ends with 3.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int got = GetString(text.data(), index);
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

TListBox::TListBox(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, nullptr, module), TControl(parent, resourceId, module) {}

std::u16string TListBox::GetString(int index) const {
  const int length = GetStringLen(index);
  if (length < 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT got = SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}
