/*
 * Tests dialog templates and the dialogs built from them: their byte form, unit conversion,
 * keyboard handling, and modal runs worked by a UI script. PersonTemplate is the shared sample;
 * SetUp registers it under kModule with id 100, and TestDialogProc records what it receives in the
 * global seen. Modal calls block, so their checks either run inside the script callback or read
 * seen and the UI records afterwards. Script, records and seen outlive a single dialog, hence the
 * resets in SetUp and inside the loop over modal cases.
 */
#include "platform/win32/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/controls.h"
#include "platform/win32/message_box.h"
#include "platform/com/sync.h"
#include "platform/win32/ui_script.h"
#include "tests/platform/window_test_support.h"

namespace {

using platform::DialogItemTemplate;
using platform::DialogTemplate;
using platform::UiKind;
using window_testing::WindowTest;

// Serves as the key for the resources of these tests: they are registered and looked up under it,
// and TearDown removes them by it.
const HMODULE kModule = reinterpret_cast<HMODULE>(uintptr_t{0x7A20000});
constexpr int kName = 101, kAge = 102, kAdult = 103, kRed = 104, kBlue = 105, kColour = 106;

// The order of the items matters to the tests. It sets the tab order, with the name field first
// and Cancel last, and the radio group, which runs from Red to the next WS_GROUP at the combo box.
// Rectangles are in dialog units, and the style has no WS_VISIBLE, so a modeless dialog starts
// hidden.
DialogTemplate PersonTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.rect = {10, 20, 200, 120};
  t.title = u"Person";
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  t.items = {
      {IDC_STATIC, u"Static", u"Name:", SS_LEFT, 0, {4, 6, 40, 8}},
      {kName, u"Edit", u"", WS_TABSTOP | WS_BORDER, 0, {50, 4, 100, 14}},
      {kAge, u"Edit", u"", WS_TABSTOP | ES_NUMBER, 0, {50, 22, 40, 14}},
      {kAdult, u"Button", u"Adult", BS_AUTOCHECKBOX | WS_TABSTOP, 0, {50, 40, 60, 10}},
      {kRed, u"Button", u"Red", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, {50, 54, 40, 10}},
      {kBlue, u"Button", u"Blue", BS_AUTORADIOBUTTON, 0, {100, 54, 40, 10}},
      {kColour, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP, 0, {50, 68, 60, 50}},
      {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {90, 100, 50, 14}},
      {IDCANCEL, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, {145, 100, 50, 14}},
  };
  return t;
}

// What the test dialog procedure saw and answers.
struct Seen {
  std::vector<UINT> messages;
  LPARAM initParam = 0;
  // Ids from WM_COMMAND messages whose code is BN_CLICKED, in order of arrival.
  std::vector<int> commands;
  // Turning these off keeps the dialog open when the button is pressed, so that a test can press
  // several times or see how an ignored Cancel is handled.
  bool endOnOk = true;
  bool endOnCancel = true;
  std::u16string name;
  UINT age = 0;
  BOOL ageRead = FALSE;
};
// Global because a dialog procedure is a plain function and cannot capture the test's state.
Seen seen;

INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.messages.push_back(message);
  switch (message) {
    case WM_INITDIALOG:
      seen.initParam = lParam;
      SendDlgItemMessageW(dialog, kColour, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"green"));
      SendDlgItemMessageW(dialog, kColour, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"cyan"));
      // TRUE leaves the initial focus to the dialog, which gives it to the first tab stop.
      return TRUE;
    case WM_COMMAND:
      // Edits and the combo box send WM_COMMAND too, with other codes such as EN_CHANGE. They are
      // passed over so that commands holds button presses.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      seen.commands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDOK && seen.endOnOk) {
        // The fields are read before EndDialog, while the controls still exist.
        WCHAR buffer[64];
        GetDlgItemTextW(dialog, kName, buffer, 64);
        seen.name = buffer;
        seen.age = GetDlgItemInt(dialog, kAge, &seen.ageRead, FALSE);
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL && seen.endOnCancel) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    seen = Seen{};
    platform::ClearUiScript();
    platform::ClearUiRecords();
    platform::RegisterDialogTemplate(kModule, MAKEINTRESOURCEW(100),
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), PersonTemplate());
    owner_ = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 600, 500});
  }
  void TearDown() override {
    platform::ClearUiScript();
    platform::ClearUiRecords();
    platform::UnregisterModuleResources(kModule);
    WindowTest::TearDown();
  }

  static std::u16string Text(HWND hwnd) {
    WCHAR buffer[256];
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
  }

  HWND owner_ = nullptr;
};

TEST_F(DialogTest, TemplatesRoundTripThroughTheirBytes) {
  const DialogTemplate t = PersonTemplate();
  const std::vector<BYTE> bytes = platform::SerializeDialogTemplate(t);
  // The header: magic, version 1, nine controls, the total size.
  ASSERT_GE(bytes.size(), 12u);
  // The version and the control count are 16 bits each and the size is 32 bits, all with the low
  // byte first.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8),
            (std::vector<BYTE>{'N', 'D', 'L', 'G', 1, 0, 9, 0}));
  EXPECT_EQ(bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (bytes[11] << 24),
            static_cast<int>(bytes.size()));
  const auto parsed = platform::ParseDialogTemplate(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, t);
}

TEST_F(DialogTest, DamagedTemplatesAreRefused) {
  const std::vector<BYTE> good = platform::SerializeDialogTemplate(PersonTemplate());
  // Every truncation, with its size field still claiming the whole.
  for (size_t n = 0; n < good.size(); ++n) {
    ASSERT_FALSE(platform::ParseDialogTemplate(std::span<const BYTE>(good.data(), n))) << n;
  }
  auto damaged = [&](size_t at, BYTE value) {
    std::vector<BYTE> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> longer = good;
  longer.push_back(0);
  // The size field is raised along with the data, so what gets refused is the extra byte and not a
  // wrong size.
  longer[8] = static_cast<BYTE>(longer.size());
  DialogTemplate noClass = PersonTemplate();
  // The template is damaged before it is serialized, so its sizes and counts agree and the empty
  // class name is the one thing wrong.
  noClass.items[0].className.clear();
  const Case kCases[] = {
      {"bad magic", damaged(0, 'X')},
      {"unknown version", damaged(4, 2)},
      {"more controls than there are", damaged(6, 10)},
      {"a huge control count", damaged(7, 0xFF)},
      {"a size that is not the data's", damaged(8, static_cast<BYTE>(good[8] + 1))},
      {"a title longer than the data", damaged(30, 0xFF)},
      {"bytes left over", longer},
      {"a control without a class", platform::SerializeDialogTemplate(noClass)},
  };
  for (const Case& c : kCases) EXPECT_FALSE(platform::ParseDialogTemplate(c.bytes)) << c.name;

  // Through the resource functions: refused with an error, nothing shown.
  const std::vector<BYTE> bad = damaged(30, 0xFF);
  // Registers the raw bytes under an id of their own, so that the damage is met when the dialog is
  // opened.
  platform::RegisterResource(kModule, RT_DIALOG, MAKEINTRESOURCEW(101),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), bad);
  EXPECT_EQ(DialogBoxParamW(kModule, MAKEINTRESOURCEW(101), owner_, TestDialogProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  // The indirect call gets a pointer and no length. The damaged byte is not part of the size
  // field, which still states the true size.
  EXPECT_EQ(CreateDialogIndirectParamW(kModule, reinterpret_cast<const DLGTEMPLATE*>(bad.data()), owner_,
                                       TestDialogProc, 0),
            nullptr);
  EXPECT_EQ(DialogBoxParamW(kModule, MAKEINTRESOURCEW(999), owner_, TestDialogProc, 0), -1);
  // The refusal comes before any window exists: the procedure received no message, nothing was
  // recorded and the owner was not left disabled.
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_TRUE(platform::UiRecords().empty());
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogTest, DialogUnitsBecomePixelsThroughFixedBaseUnits) {
  struct Case {
    platform::DialogRect units;
    RECT pixels;
  };
  const Case kCases[] = {
      {{0, 0, 4, 8}, {0, 0, 6, 13}},
      {{10, 20, 200, 120}, {15, 33, 15 + 300, 33 + 195}},
      {{1, 1, 1, 1}, {2, 2, 4, 4}},  // 1.5 and 1.625 round up
      {{-2, -4, 0, 0}, {-3, -7, -3, -7}},
  };
  for (const Case& c : kCases) EXPECT_EQ(platform::DialogRectToPixels(c.units), c.pixels);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELPARAM(6, 13));
}

TEST_F(DialogTest, ModelessDialogBuildsItsControlsAndManagesFocusAndKeys) {
  const HWND dialog = CreateDialogParamW(kModule, MAKEINTRESOURCEW(100), owner_, TestDialogProc, 42);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(seen.initParam, 42);
  EXPECT_FALSE(IsWindowVisible(dialog));  // no WS_VISIBLE in the template
  EXPECT_EQ(Text(dialog), u"Person");
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner_);
  // The client area is the template's, placed relative to the owner's client area.
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client, (RECT{0, 0, 300, 195}));
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  // The template's position of 10, 20 units in pixels.
  POINT ownerOrigin{15, 33};
  ClientToScreen(owner_, &ownerOrigin);
  EXPECT_EQ(origin, ownerOrigin);
  const HWND name = GetDlgItem(dialog, kName);
  RECT r;
  GetWindowRect(name, &r);
  // Mapping two points converts both corners of the rectangle from the screen to the dialog's
  // client area.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  // From the units 50, 4, 100, 14: left 75, top 6.5 rounded to 7, right 75 + 150 and bottom 7 +
  // 23.
  EXPECT_EQ(r, (RECT{75, 7, 225, 30}));
  EXPECT_NE(SendMessageW(name, WM_GETFONT, 0, 0), 0);

  EXPECT_EQ(GetFocus(), name);  // the first tab stop
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
  ShowWindow(dialog, SW_SHOW);
  platform::SimulateKeyPress(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kAge));
  platform::SetKeyStateForTesting(VK_SHIFT, true);
  platform::SimulateKeyPress(VK_TAB);
  // The Shift state stays set until it is cleared, and would otherwise turn later Tab presses
  // backwards.
  platform::SetKeyStateForTesting(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), name);
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDCANCEL), FALSE), name);  // round the end

  // With both off, the procedure records the presses and the dialog stays open for the next one.
  seen.endOnOk = seen.endOnCancel = false;
  platform::SimulateKeyPress(VK_RETURN);
  platform::SimulateKeyPress(VK_ESCAPE);
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
  platform::SimulateKeyPress(VK_RETURN);
  // Return pressed the default OK, Escape and WM_CLOSE each pressed Cancel, and the last Return
  // pressed Cancel because DM_SETDEFID had made it the default.
  EXPECT_EQ(seen.commands, (std::vector<int>{IDOK, IDCANCEL, IDCANCEL, IDCANCEL}));
  // Moving the default also takes the default style from the old button.
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_TRUE(IsWindow(dialog));  // WM_CLOSE only pressed Cancel

  // Arrows move through a radio group and check what they reach, round its end.
  const HWND red = GetDlgItem(dialog, kRed);
  const HWND blue = GetDlgItem(dialog, kBlue);
  SetFocus(red);
  platform::SimulateKeyPress(VK_DOWN);
  EXPECT_EQ(GetFocus(), blue);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kBlue), BST_CHECKED);
  platform::SimulateKeyPress(VK_RIGHT);
  EXPECT_EQ(GetFocus(), red);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRed), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kBlue), BST_UNCHECKED);
  EXPECT_TRUE(platform::UiRecords().empty());
}

TEST_F(DialogTest, ButtonHelpersAndNumbers) {
  const HWND dialog = CreateDialogParamW(kModule, MAKEINTRESOURCEW(100), owner_, TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  // Works by id range: it checks the last argument and clears the others from kRed to kBlue.
  CheckRadioButton(dialog, kRed, kBlue, kBlue);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRed), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kBlue), BST_CHECKED);
  EXPECT_TRUE(CheckDlgButton(dialog, kAdult, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kAdult), BST_CHECKED);
  // No control has the id 77, so there is nothing to check.
  EXPECT_FALSE(CheckDlgButton(dialog, 77, BST_CHECKED));

  struct Case {
    const char16_t* text;
    BOOL isSigned;
    bool translated;
    UINT value;
  };
  const Case kCases[] = {
      {u"42", FALSE, true, 42},
      {u"  -7 ", TRUE, true, static_cast<UINT>(-7)},
      {u"-7", FALSE, false, 0},
      {u"12a", FALSE, false, 0},
      {u"", FALSE, false, 0},
      {u"4294967295", FALSE, true, 4294967295u},
      {u"4294967296", FALSE, false, 0},
      {u"2147483648", TRUE, false, 0},
      {u"-2147483648", TRUE, true, 0x80000000u},
  };
  for (const Case& c : kCases) {
    SetDlgItemTextW(dialog, kName, c.text);
    // A value that is not FALSE, so that a failing conversion which forgot to write the flag would
    // be noticed. The flag is what tells a failure from a real 0.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, kName, &translated, c.isSigned), c.value)
        << std::string(c.text, c.text + 1);
    EXPECT_EQ(translated != FALSE, c.translated);
  }
  // The same bits printed as signed; read as unsigned they would be 4294967284.
  SetDlgItemInt(dialog, kName, static_cast<UINT>(-12), TRUE);
  EXPECT_EQ(Text(GetDlgItem(dialog, kName)), u"-12");
}

TEST_F(DialogTest, ModalDialogIsWorkedByTheScriptAndRecorded) {
  bool ownerDisabled = false;
  platform::UiScript script;
  // Runs while DialogBoxParamW is still waiting below, so it can see the disabled owner and work
  // the live controls.
  script.dialog = [&](const platform::DialogRequest& request) {
    ownerDisabled = !IsWindowEnabled(owner_);
    EXPECT_EQ(request.templateId, 100u);
    EXPECT_EQ(request.title, u"Person");
    EXPECT_EQ(request.owner, owner_);
    const HWND dialog = request.dialog;
    EXPECT_TRUE(IsWindowVisible(dialog));
    // Typing goes where the focus is: the name field first.
    platform::SimulateText(u"Ada");
    platform::SimulateKeyPress(VK_TAB);
    platform::SimulateText(u"3x6");  // the age field takes digits only
    SendDlgItemMessageW(dialog, kBlue, BM_CLICK, 0, 0);
    // Index 1 is "cyan", the second string added in WM_INITDIALOG.
    platform::ChooseListItem(GetDlgItem(dialog, kColour), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kBlue), BST_CHECKED);
    platform::SimulateKeyPress(VK_RETURN);  // the default button
    // EndDialog takes effect at once: the dialog is hidden and the owner enabled before the script
    // returns. The window itself is destroyed later, by the time DialogBox returns.
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner_));
  };
  platform::ScopedUiScript scoped(script);
  EXPECT_EQ(DialogBoxParamW(kModule, MAKEINTRESOURCEW(100), owner_, TestDialogProc, 7), IDOK);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(seen.name, u"Ada");
  EXPECT_TRUE(seen.ageRead);
  // The "x" was dropped by the number-only field, so "3x6" reads as 36.
  EXPECT_EQ(seen.age, 36u);
  const auto records = platform::UiRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, UiKind::kDialog);
  EXPECT_EQ(records[0].dialog.templateId, 100u);
  EXPECT_EQ(records[0].answer, IDOK);
  // The dialog is gone once DialogBox returns.
  EXPECT_FALSE(IsWindow(records[0].dialog.dialog));
  EXPECT_EQ(GetActiveWindow(), owner_);
}

TEST_F(DialogTest, ADialogLeftOpenIsCancelled) {
  struct Case {
    const char* name;
    bool script;
    bool endOnCancel;
  };
  const Case kCases[] = {
      {"no script: Cancel, which the dialog answers", false, true},
      {"a script that leaves it open", true, true},
      {"a dialog that ignores Cancel is ended all the same", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole loop, so the state and the records are reset for each case.
    seen = Seen{};
    seen.endOnCancel = c.endOnCancel;
    platform::ClearUiRecords();
    platform::UiScript script;
    bool ran = false;
    if (c.script) {
      script.dialog = [&](const platform::DialogRequest& request) {
        ran = true;
        SetDlgItemTextW(request.dialog, kName, u"x");
        // A box raised meanwhile goes to the message-box script and is recorded after the dialog.
        MessageBoxW(request.dialog, u"Sure?", u"Person", MB_OKCANCEL);
      };
    }
    platform::ScopedUiScript scoped(script);
    // The serialized bytes are a temporary that lives until the end of this full expression and
    // thus through the modal call. A pointer stored beforehand would dangle.
    EXPECT_EQ(DialogBoxIndirectParamW(kModule,
                                      reinterpret_cast<const DLGTEMPLATE*>(
                                          platform::SerializeDialogTemplate(PersonTemplate()).data()),
                                      owner_, TestDialogProc, 0),
              IDCANCEL);
    EXPECT_EQ(ran, c.script);
    // Cancel is pressed exactly once. In the third case the procedure sees it but does not call
    // EndDialog, and the result is IDCANCEL all the same.
    EXPECT_EQ(seen.commands, std::vector<int>{IDCANCEL});
    const auto records = platform::UiRecords();
    ASSERT_EQ(records.size(), c.script ? 2u : 1u);
    EXPECT_EQ(records[0].kind, UiKind::kDialog);
    EXPECT_EQ(records[0].answer, IDCANCEL);
    // A template passed by pointer has no resource id, so 0 is recorded.
    EXPECT_EQ(records[0].dialog.templateId, 0u);
    if (c.script) {
      EXPECT_EQ(records[1].kind, UiKind::kMessageBox);
    }
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
}

TEST_F(DialogTest, TemplatesLoadInTheLanguageAskedForElseTheSystemsChoice) {
  DialogTemplate german = PersonTemplate();
  german.title = u"Person (de)";
  // The same id as the English template from SetUp. The two stand side by side, told apart by
  // language.
  platform::RegisterDialogTemplate(kModule, MAKEINTRESOURCEW(100), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                                   german);
  const auto de =
      platform::LoadDialogTemplate(kModule, MAKEINTRESOURCEW(100), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
  ASSERT_TRUE(de);
  EXPECT_EQ(de->title, u"Person (de)");
  const auto fr =
      platform::LoadDialogTemplate(kModule, MAKEINTRESOURCEW(100), MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
  ASSERT_TRUE(fr);
  EXPECT_EQ(fr->title, u"Person");  // en-US before other languages
  // No language has a template with this id, so there is nothing to fall back on and the result is
  // empty.
  EXPECT_FALSE(
      platform::LoadDialogTemplate(kModule, MAKEINTRESOURCEW(5), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
}

}  // namespace
