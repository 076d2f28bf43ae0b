/*
 * Checks the control classes at two levels: the virtual calls that answer owner-draw requests,
 * made directly on an object without a window, and real child windows whose class, style, place
 * and notifications are read back through Win32. Controls made before their parent window exists
 * are created along with it, while later ones need their own Create call. Notifications travel
 * from the control to the parent's EvCommand, which logs them for the tests to compare. The
 * fixture resets windowing around each test, so no window carries over.
 */
#include "platform/owl/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A parent that keeps the buttons clicked in it.
class Parent : public TWindow {
 public:
  Parent() : TWindow(nullptr, u"Parent") {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.W = 300;
    Attr.H = 200;
  }
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override {
    // An entry is the id, the notification code and a mark for a non-null control handle. A click
    // on button 1 gives "1 0 control", because BN_CLICKED is 0.
    commands.push_back(std::to_string(id) + " " + std::to_string(notifyCode) + (hWndCtl ? " control" : ""));
    return 0;
  }
  Log commands;
};

class OwlControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetWindowingForTesting(); }
  void TearDown() override { platform::ResetWindowingForTesting(); }
};

// An owner-drawn control that logs the parts DrawItem calls.
class DrawParts : public TControl {
 public:
  // TWindow is a virtual base, so this most derived class must initialise it itself; the call
  // TControl makes for it is ignored here. The log is held by reference and has to outlive the
  // control.
  DrawParts(TWindow* parent, Log& log) : TWindow(parent), TControl(parent, 3, u"", 0, 0, 10, 10), log_(log) {}
  void ODADrawEntire(DRAWITEMSTRUCT&) override { log_.push_back("entire"); }
  void ODAFocus(DRAWITEMSTRUCT&) override { log_.push_back("focus"); }
  void ODASelect(DRAWITEMSTRUCT&) override { log_.push_back("select"); }

 private:
  Log& log_;
};

TEST_F(OwlControlsTest, DrawItemCallsThePartsOfTheAction) {
  Parent parent;
  Log log;
  auto* control = new DrawParts(&parent, log);
  struct Case {
    UINT action;
    Log parts;
  };
  // The action is a set of bits. ODA_DRAWENTIRE wins over the others, and without it focus is
  // handled before selection, so ODA_FOCUS | ODA_SELECT logs two parts in that order. An action of
  // 0 calls no part.
  const Case kCases[] = {
      {ODA_DRAWENTIRE, {"entire"}},
      {ODA_FOCUS, {"focus"}},
      {ODA_SELECT, {"select"}},
      {ODA_FOCUS | ODA_SELECT, {"focus", "select"}},
      {ODA_DRAWENTIRE | ODA_SELECT, {"entire"}},  // the whole item shows the selection too
      {0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.action);
    // The window and DC handles are null, which works because the overridden parts only write to
    // the log.
    DRAWITEMSTRUCT item{ODT_BUTTON, 3, 0, c.action, 0, nullptr, nullptr, RECT{}, 0};
    control->DrawItem(item);
    EXPECT_EQ(log, c.parts);
    // The control keeps writing to this same log, so each case has to start with it empty.
    log.clear();
  }
  // The other owner-draw answers: nothing measured, items equal.
  MEASUREITEMSTRUCT measure{ODT_LISTBOX, 3, 0, 7, 9, 0};
  // The 7 and 9 put in beforehand must come back unchanged, which shows that the default answer
  // writes no size.
  control->MeasureItem(measure);
  EXPECT_EQ(measure.itemWidth, 7u);
  EXPECT_EQ(measure.itemHeight, 9u);
  // The two items differ in both index (0 and 1) and data (1 and 2), so a result of 0 does not
  // come from comparing them.
  COMPAREITEMSTRUCT compare{ODT_LISTBOX, 3, nullptr, 0, 1, 1, 2, 0};
  EXPECT_EQ(control->CompareItem(compare), 0);
}

TEST_F(OwlControlsTest, ControlsOfTheirOwnAreCreatedWithTheirParentAtTheirPlace) {
  Parent parent;
  struct Case {
    const char* name;
    // Makes the control on the heap; the loop deletes it at the end of its case.
    std::function<TControl*(TWindow*)> make;
    LPCWSTR className;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
  };
  const Case kCases[] = {
      {"push button", [](TWindow* p) { return new TButton(p, 10, u"Text", 5, 6, 75, 23); }, WC_BUTTONW,
       WS_TABSTOP | BS_PUSHBUTTON},
      {"default push button", [](TWindow* p) { return new TButton(p, 10, u"Text", 5, 6, 75, 23, true); },
       WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON},
      {"check box", [](TWindow* p) { return new TCheckBox(p, 10, u"Text", 5, 6, 75, 23); }, WC_BUTTONW,
       WS_TABSTOP | BS_AUTOCHECKBOX},
      {"radio button", [](TWindow* p) { return new TRadioButton(p, 10, u"Text", 5, 6, 75, 23); }, WC_BUTTONW,
       WS_TABSTOP | BS_AUTORADIOBUTTON},
      {"group box: no tab stop", [](TWindow* p) { return new TGroupBox(p, 10, u"Text", 5, 6, 75, 23); },
       WC_BUTTONW, BS_GROUPBOX},
      {"static", [](TWindow* p) { return new TStatic(p, 10, u"Text", 5, 6, 75, 23); }, WC_STATICW,
       WS_GROUP | SS_LEFT},
      {"edit", [](TWindow* p) { return new TEdit(p, 10, u"Text", 5, 6, 75, 23); }, WC_EDITW,
       WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
      {"multiline edit", [](TWindow* p) { return new TEdit(p, 10, u"Text", 5, 6, 75, 23, 0, true); }, WC_EDITW,
       WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL},
  };
  ASSERT_TRUE(parent.Create());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TControl* control = c.make(&parent);
    // The parent is up already: created by hand (made before it, they come with it).
    ASSERT_TRUE(control->Create());
    char16_t name[32];
    GetClassNameW(*control, name, 32);
    EXPECT_EQ(std::u16string(name), std::u16string(c.className));
    // WS_DISABLED is masked out, so the enabled state plays no part. Every other bit must match
    // exactly, and a stray or lost style fails.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(*control, GWL_STYLE)) & ~WS_DISABLED,
              WS_CHILD | WS_VISIBLE | c.style);
    EXPECT_EQ(control->GetWindowText(), u"Text");
    EXPECT_EQ(GetDlgCtrlID(*control), 10);
    EXPECT_EQ(GetWindowPtr(*control), control);
    RECT rect{};
    GetWindowRect(*control, &rect);
    // GetWindowRect answers in screen coordinates. A RECT is laid out as two POINTs, so mapping
    // two points from the screen (null) turns both corners into the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    // The constructor takes a width and a height, so the right edge is 5 + 75 = 80 and the bottom
    // 6 + 23 = 29.
    EXPECT_EQ(rect, (RECT{5, 6, 80, 29}));
    // Each case reuses id 10 in the same parent, so the control goes before the next one is made.
    delete control;
  }
}

TEST_F(OwlControlsTest, AComboBoxOfItsOwnTakesItsWholeStyleAndReportsChoices) {
  Parent parent;
  // Unlike the other controls, this constructor gets the full style, WS_CHILD and WS_VISIBLE
  // included, and the window must have exactly these bits with nothing added.
  constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_GROUP | WS_TABSTOP |
                           CBS_DROPDOWNLIST;
  auto* combo = new TComboBox(&parent, 1000, 6, 3, 150, 23, kStyle);
  ASSERT_TRUE(parent.Create());
  ASSERT_NE(combo->GetHandle(), nullptr) << "made with its parent";
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(*combo, GWL_STYLE)), kStyle);
  char16_t name[32];
  GetClassNameW(*combo, name, 32);
  EXPECT_EQ(std::u16string(name), std::u16string(WC_COMBOBOXW));
  RECT rect{};
  GetWindowRect(*combo, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  // The right edge is 6 + 150 = 156. The bottom is not compared, since in Win32 the height given
  // to a drop-down combo box covers its dropped list as well.
  EXPECT_EQ(rect.left, 6);
  EXPECT_EQ(rect.top, 3);
  EXPECT_EQ(rect.right, 156);

  combo->AddString(u"one");
  combo->AddString(u"two");
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the choice is made through this helper to have the
  // parent notified. Index 1 is the second string.
  ASSERT_TRUE(platform::ChooseListItem(*combo, 1));
  EXPECT_EQ(combo->GetSelIndex(), 1);
  EXPECT_EQ(combo->GetText(), u"two");
  ASSERT_FALSE(parent.commands.empty());
  // Only the last entry is compared, which leaves room for other notifications before it.
  EXPECT_EQ(parent.commands.back(), "1000 " + std::to_string(CBN_SELCHANGE) + " control");
}

TEST_F(OwlControlsTest, ButtonsOfTheirOwnAreMadeWithTheParentAndWork) {
  Parent parent;
  auto* ok = new TButton(&parent, 1, u"OK", 10, 10, 75, 23, true);
  auto* check = new TCheckBox(&parent, 11, u"Check", 10, 40, 75, 23);
  ASSERT_TRUE(parent.Create());
  ASSERT_TRUE(ok->GetHandle());
  ASSERT_TRUE(check->GetHandle());
  ok->Click();
  check->Click();
  // The whole log is compared, so each click must notify the parent exactly once, in click order.
  EXPECT_EQ(parent.commands, (Log{"1 0 control", "11 0 control"}));
  // The click alone checks the box: an automatic check box changes its own state without help from
  // the parent.
  EXPECT_TRUE(check->IsChecked());
}

}  // namespace
