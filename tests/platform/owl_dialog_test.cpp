/*
 * Runs one dialog, built from an in-memory template, through modal and modeless execution and
 * checks what the user's actions leave behind in a plain Person struct. The fixture registers the
 * template and creates a module and a visible main window to own the dialogs. SetupWindow moves
 * data from the Person into the controls and CmOk moves it back. In modal runs a UiScript callback
 * plays the user from inside Execute, so it has to be installed before that call. Records of the
 * dialogs and message boxes shown are compared afterwards and cleared between tests.
 */
#include "platform/owl/dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/message_box.h"
#include "platform/owl/controls.h"
#include "platform/win32/ui_script.h"
#include "tests/platform/window_test_support.h"

namespace {

using platform::DialogTemplate;
using platform::UiKind;
using window_testing::WindowTest;

// A made-up handle that only serves as the key under which templates are registered and looked up.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(uintptr_t{0x7A30000});
constexpr int kTemplate = 200;
constexpr int kName = 301, kAge = 302, kAdult = 303, kRed = 304, kBlue = 305, kColour = 306;

DialogTemplate PersonTemplate(std::u16string title = u"Person") {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.rect = {0, 0, 200, 120};
  t.title = std::move(title);
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  // Item order matters. The name field is the first tab stop and so receives the initial focus.
  // The radio group runs from Red, which has WS_GROUP, up to the next item with WS_GROUP, the
  // combo box, so Red and Blue exclude each other. One test also removes the age field by its
  // position.
  t.items = {
      {kName, u"Edit", u"", WS_TABSTOP, 0, {50, 4, 100, 14}},
      {kAge, u"Edit", u"", WS_TABSTOP, 0, {50, 22, 40, 14}},
      {kAdult, u"Button", u"Adult", BS_AUTOCHECKBOX | WS_TABSTOP, 0, {50, 40, 60, 10}},
      {kRed, u"Button", u"Red", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, {50, 54, 40, 10}},
      {kBlue, u"Button", u"Blue", BS_AUTORADIOBUTTON, 0, {100, 54, 40, 10}},
      {kColour, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP, 0, {50, 68, 60, 50}},
      {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {90, 100, 50, 14}},
      {IDCANCEL, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, {145, 100, 50, 14}},
  };
  return t;
}

struct Person {
  std::u16string name;
  std::u16string age;
  bool adult = false;
  bool blue = false;
  int colour = -1;
  LPARAM colourData = 0;
};

// A dialog as the module writes them: control objects bound to the template's ids, filled in
// SetupWindow, read in CmOk before the library's OK.
class PersonDialog : public TDialog {
 public:
  // TWindow is a virtual base, so the most derived class has to construct it itself. Make runs in
  // the constructor body, when both bases exist and this can be passed as the parent of the
  // controls.
  PersonDialog(TWindow* parent, TModule* module, Person& person, TResId id = kTemplate)
      : TWindow(parent, nullptr, module), TDialog(parent, std::move(id), module), person_(person) {
    Make();
  }
  PersonDialog(TWindow* parent, const TDialogRes& resource, TModule* module, Person& person)
      : TWindow(parent, nullptr, module), TDialog(parent, resource, module), person_(person) {
    Make();
  }

  // Set by Make with this dialog as parent. The objects outlast the dialog's window, so tests may
  // still ask them for their handles after Execute has returned.
  TEdit* name = nullptr;
  TEdit* age = nullptr;
  TCheckBox* adult = nullptr;
  TRadioButton* red = nullptr;
  TRadioButton* blue = nullptr;
  TComboBox* colour = nullptr;
  int okPresses = 0;
  int colourChanges = 0;

  // The base call comes first because the lines after it need the controls' windows. The combo box
  // is not sorted, so the strings keep the order they are added in and index 1 is cyan, the item
  // that carries 77. This runs again for each execution, always from the current person_.
  void SetupWindow() override {
    TDialog::SetupWindow();
    colour->AddString(u"green");
    colour->AddString(u"cyan");
    colour->SetItemData(1, 77);
    name->SetText(person_.name.c_str());
    (person_.blue ? blue : red)->Check();
  }
  // The values are copied before the base call because an accepted OK ends the dialog and its
  // windows. A press that the validator refuses has therefore already been counted and has already
  // written to person_; the next press overwrites those values.
  void CmOk() override {
    ++okPresses;
    person_.name = name->GetText();
    person_.age = age->GetText();
    person_.adult = adult->IsChecked();
    person_.blue = blue->IsChecked();
    person_.colour = colour->GetSelIndex();
    // The index is negative while nothing is chosen, so the item data is asked for only with a
    // real index. Choosing cyan gives index 1 and data 77; no choice gives -1 and 0.
    person_.colourData = person_.colour >= 0 ? colour->GetItemData(person_.colour) : 0;
    TDialog::CmOk();
  }
  void ColourChanged() { ++colourChanges; }

 private:
  void Make() {
    // The length limits count the terminator: 11 lets ten characters in, and 4 lets three, enough
    // to type 200 and have it refused by the 0 to 150 range.
    name = new TEdit(this, kName, 11);
    age = new TEdit(this, kAge, 4);
    age->SetValidator(new TRangeValidator(0, 150));
    adult = new TCheckBox(this, kAdult);
    red = new TRadioButton(this, kRed);
    blue = new TRadioButton(this, kBlue);
    colour = new TComboBox(this, kColour);
  }
  // Held by reference, so the Person has to outlive the dialog.
  Person& person_;

  DECLARE_RESPONSE_TABLE(PersonDialog);
};

DEFINE_RESPONSE_TABLE1(PersonDialog, TDialog)
  EV_CBN_SELCHANGE(kColour, ColourChanged),
END_RESPONSE_TABLE;

class OwlDialogTest : public WindowTest {
 protected:
  // Script and records are shared by the whole process, so leftovers of an earlier test are
  // cleared first. The main window is created visible because the tests check that it is disabled
  // while a modal dialog runs and enabled again afterwards.
  void SetUp() override {
    WindowTest::SetUp();
    platform::ClearUiScript();
    platform::ClearUiRecords();
    platform::RegisterDialogTemplate(kInstance, MAKEINTRESOURCEW(kTemplate),
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), PersonTemplate());
    module_ = std::make_unique<TModule>(u"PersonModule", kInstance);
    main_ = std::make_unique<TWindow>(nullptr, u"Main", module_.get());
    main_->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    ASSERT_TRUE(main_->Create());
  }
  // The window goes before the module whose pointer it was given, and the templates are
  // unregistered once both are gone.
  void TearDown() override {
    platform::ClearUiScript();
    platform::ClearUiRecords();
    main_.reset();
    module_.reset();
    platform::UnregisterModuleResources(kInstance);
    WindowTest::TearDown();
  }

  static void Type(const char16_t* text) { platform::SimulateText(text); }

  std::unique_ptr<TModule> module_;
  std::unique_ptr<TWindow> main_;
};

TEST_F(OwlDialogTest, AValidatorKeepsTheDialogOpenUntilTheValueIsGood) {
  Person person;
  person.name = u"Ada";
  PersonDialog dialog(main_.get(), module_.get(), person);
  std::vector<std::u16string> boxesDuringScript;
  HWND ageField = nullptr;
  platform::UiScript script;
  // Called from inside Execute after SetupWindow has run. It captures the locals by reference,
  // which holds because Execute returns before they go out of scope.
  script.dialog = [&](const platform::DialogRequest& request) {
    EXPECT_EQ(request.templateId, static_cast<UINT>(kTemplate));
    EXPECT_EQ(dialog.GetHandle(), request.dialog);
    EXPECT_EQ(dialog.name->GetText(), u"Ada");  // set up before the script runs
    EXPECT_EQ(GetFocus(), dialog.name->GetHandle());
    // Selecting everything makes the typed text replace Ada instead of being added to it.
    dialog.name->SetSelection(0, -1);
    Type(u"Grace Hopper");  // the limit takes ten characters
    ageField = dialog.age->GetHandle();
    SetFocus(ageField);
    Type(u"2x0-0");  // the range validator's filter takes the digits only
    // Each digit passes the filter on its own, though 200 is above the range. The value as a whole
    // is judged only when OK is pressed.
    EXPECT_EQ(dialog.age->GetText(), u"200");
    dialog.blue->Click();
    platform::ChooseListItem(dialog.colour->GetHandle(), 1);
    dialog.adult->Toggle();

    // The click is sent, not posted, so the press, its message box and the refusal are all over
    // when this line returns.
    SendDlgItemMessageW(request.dialog, IDOK, BM_CLICK, 0, 0);
    // Refused: the box was shown, the dialog is still open, the focus is back in the age field
    // with its text selected.
    EXPECT_TRUE(IsWindowVisible(request.dialog));
    EXPECT_EQ(GetFocus(), dialog.age->GetHandle());
    int start = -1, end = -1;
    dialog.age->GetSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    // Copied before the second press, so the list holds what the first press alone brought up.
    for (const auto& box : platform::MessageBoxRecords()) boxesDuringScript.push_back(box.text);

    // The refusal left 200 selected, so typing replaces it and the field holds 42.
    Type(u"42");
    SendDlgItemMessageW(request.dialog, IDOK, BM_CLICK, 0, 0);
  };
  platform::ScopedUiScript scoped(script);

  EXPECT_EQ(dialog.Execute(), IDOK);
  // One press refused and one accepted; both reach CmOk.
  EXPECT_EQ(dialog.okPresses, 2);
  EXPECT_EQ(dialog.colourChanges, 1);  // the user's choice; filling the list is not one
  ASSERT_EQ(boxesDuringScript.size(), 1u);
  EXPECT_NE(boxesDuringScript[0].find(u"0 to 150"), std::u16string::npos);
  EXPECT_EQ(person.name, u"Grace Hopp");
  EXPECT_EQ(person.age, u"42");
  EXPECT_TRUE(person.adult);
  EXPECT_TRUE(person.blue);
  EXPECT_EQ(person.colour, 1);
  EXPECT_EQ(person.colourData, 77);
  // The dialog comes first although it ended after the box: the order is that of opening.
  const auto records = platform::UiRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, UiKind::kDialog);
  EXPECT_EQ(records[0].dialog.title, u"Person");
  EXPECT_EQ(records[0].answer, IDOK);
  EXPECT_EQ(records[1].kind, UiKind::kMessageBox);
  EXPECT_EQ(records[1].messageBox.owner, ageField);
  // The window is gone; the objects stay for their owner to read and delete.
  EXPECT_FALSE(dialog.GetHandle());
  EXPECT_FALSE(dialog.age->GetHandle());
}

TEST_F(OwlDialogTest, CancelAsksNoValidatorAndTheDialogRunsAgain) {
  Person person;
  PersonDialog dialog(main_.get(), module_.get(), person);
  // No script: Cancel, though the empty age is not valid.
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(dialog.okPresses, 0);
  EXPECT_TRUE(platform::MessageBoxRecords().empty());

  // Run again, the controls are bound afresh; the radio group and Escape.
  platform::UiScript script;
  script.dialog = [&](const platform::DialogRequest& request) {
    // CmOk did not run in the first round, so person.blue is still false and SetupWindow checks
    // Red again.
    EXPECT_TRUE(dialog.red->IsChecked());
    platform::SimulateClick(dialog.blue->GetHandle(), POINT{2, 2});
    EXPECT_FALSE(dialog.red->IsChecked());
    EXPECT_TRUE(dialog.blue->IsChecked());
    // A modal dialog keeps its owner disabled while it runs; the check after Execute shows that it
    // is enabled again.
    EXPECT_FALSE(IsWindowEnabled(main_->GetHandle()));
    SetFocus(GetDlgItem(request.dialog, kName));
    // The dialog turns Escape into its Cancel command, so okPresses stays 0 and the empty age is
    // not questioned.
    platform::SimulateKeyPress(VK_ESCAPE);
  };
  platform::ScopedUiScript scoped(script);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(dialog.okPresses, 0);
  EXPECT_TRUE(IsWindowEnabled(main_->GetHandle()));
}

TEST_F(OwlDialogTest, TemplatesComeInTheLanguageAskedFor) {
  // The same id is registered a second time. Only the language tells the two templates apart, and
  // the title shows which one was used.
  platform::RegisterDialogTemplate(kInstance, MAKEINTRESOURCEW(kTemplate), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                                   PersonTemplate(u"Person (de)"));
  Person person;
  {
    PersonDialog dialog(main_.get(), TDialogRes(kInstance, kTemplate, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)),
                        module_.get(), person);
    dialog.Execute();
  }
  {
    // Without the language: the system's choice, en-US.
    PersonDialog dialog(main_.get(), TDialogRes(kInstance, kTemplate, MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)),
                        module_.get(), person);
    dialog.Execute();
  }
  const auto records = platform::UiRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].dialog.title, u"Person (de)");
  EXPECT_EQ(records[0].dialog.templateId, static_cast<UINT>(kTemplate));
  EXPECT_EQ(records[1].dialog.title, u"Person");
  EXPECT_FALSE(TDialogRes(kInstance, 999).IsOK());
}

TEST_F(OwlDialogTest, MissingTemplatesAndControlsFailTheExecution) {
  Person person;
  // An unknown id does not fail in the constructor; it comes out as an exception when the dialog
  // is executed.
  PersonDialog missing(main_.get(), module_.get(), person, 999);
  EXPECT_THROW(missing.Execute(), TXWindow);

  // A control object whose id the template lacks: the dialog is not worked, and the failure
  // reaches the caller.
  DialogTemplate shorter = PersonTemplate();
  // Make still creates a control object for kAge, which now has no counterpart in the template.
  shorter.items.erase(shorter.items.begin() + 1);  // no age field
  platform::RegisterDialogTemplate(kInstance, MAKEINTRESOURCEW(201), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                   shorter);
  bool scripted = false;
  platform::UiScript script;
  script.dialog = [&](const platform::DialogRequest&) { scripted = true; };
  platform::ScopedUiScript scoped(script);
  PersonDialog broken(main_.get(), module_.get(), person, 201);
  EXPECT_THROW(broken.Execute(), TXWindow);
  // The failure comes before the script is called, so a half-bound dialog is not handed to the
  // user.
  EXPECT_FALSE(scripted);
  // An owner left disabled by the exception would lock the user out of the main window.
  EXPECT_TRUE(IsWindowEnabled(main_->GetHandle()));
}

TEST_F(OwlDialogTest, ModelessDialogsCloseThroughTheirCommands) {
  Person person;
  PersonDialog dialog(main_.get(), module_.get(), person);
  // Create returns at once, so the test works the dialog directly and needs no script.
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.name->GetHandle(), dialog.GetItemHandle(kName));
  EXPECT_TRUE(IsWindowEnabled(main_->GetHandle()));
  // An age within the range, so that the validator lets OK through.
  dialog.age->SetText(u"12");
  SendDlgItemMessageW(dialog.GetHandle(), IDOK, BM_CLICK, 0, 0);
  EXPECT_EQ(person.age, u"12");
  EXPECT_FALSE(dialog.GetHandle());  // a modeless dialog is destroyed
  // Only modal runs leave a record here; a modeless dialog does not count as a question to the
  // user.
  EXPECT_TRUE(platform::UiRecords().empty());
}

}  // namespace
