/*
 * Drives the system controls (buttons, statics, edits, combo boxes and list boxes) and checks both
 * their state and what they report to their parent. The fixture creates one visible parent whose
 * messages go to a shared log; Control makes children on it, and Notifications picks a child's
 * WM_COMMAND codes out of that log. Input comes either from simulated mouse and keyboard or from
 * control messages, because the two differ in what they notify. The log keeps growing during a
 * test, so a test that wants the codes of one step clears it first.
 */
#include "platform/win32/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/sync.h"
#include "tests/platform/window_test_support.h"

namespace {

using window_testing::Log;
using window_testing::Logged;
using window_testing::WindowTest;

// A parent that logs every message, with controls created on it.
class ControlsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    parent_ = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300});
    ASSERT_NE(parent_, nullptr);
  }

  // Takes the rectangle as edges in the parent's client area and turns it into a size; the default
  // is 100 by 20 pixels. For a child window the menu argument carries the control id, which comes
  // back in the low word of WM_COMMAND's wParam.
  HWND Control(LPCWSTR className, DWORD style, int id, RECT r = RECT{10, 10, 110, 30}, LPCWSTR text = u"") {
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           nullptr, nullptr);
  }

  // The notification codes the parent got from control id, in order.
  std::vector<WORD> Notifications(int id) const {
    std::vector<WORD> codes;
    for (const Logged& m : Log()) {
      // WM_COMMAND packs the control id in the low word of wParam and the notification code in the
      // high word.
      if (m.hwnd == parent_ && m.message == WM_COMMAND && LOWORD(m.wParam) == id)
        codes.push_back(HIWORD(m.wParam));
    }
    return codes;
  }

  static std::u16string Text(HWND hwnd) {
    WCHAR buffer[256];
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
  }

  static std::u16string ItemText(HWND hwnd, UINT message, int index) {
    // The buffer is zeroed so that a message that fails without writing gives an empty string.
    // CB_GETLBTEXT and LB_GETTEXT both take the index in wParam and the buffer in lParam, so one
    // helper serves both.
    WCHAR buffer[256] = {};
    SendMessageW(hwnd, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }

  HWND parent_ = nullptr;
};

TEST_F(ControlsTest, SystemClassesAreRegisteredOnFirstUseInAnyCase) {
  WNDCLASSEXW info{};
  // No button has been created by this test yet, so the lookup itself has to make the class
  // available. The name returned has the registered spelling, not the one asked for.
  EXPECT_TRUE(GetClassInfoExW(nullptr, u"BUTTON", &info));
  EXPECT_EQ(std::u16string(info.lpszClassName), u"Button");
  for (LPCWSTR name : {u"EDIT", u"static", u"ComboBox", u"LISTBOX"}) {
    const HWND control = Control(name, 0, 1);
    // The first three characters are enough to tell the classes apart in a failure message, and
    // being ASCII they narrow without loss.
    ASSERT_NE(control, nullptr) << std::string(name, name + 3);
    WCHAR className[32];
    GetClassNameW(control, className, 32);
    EXPECT_TRUE(GetClassInfoExW(nullptr, className, &info));
  }
  EXPECT_EQ(Control(u"NoSuchControl", 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(ControlsTest, ClicksChangeTheCheckAsEachButtonTypeDoes) {
  struct Case {
    const char* name;
    DWORD type;
    // The BM_GETCHECK result after each click in turn, starting from a new, unchecked button.
    // BS_AUTO3STATE, for example, goes 0, 1, 2 and back to 0.
    std::vector<LRESULT> checksAfterClicks;
  };
  const Case kCases[] = {
      {"push button", BS_PUSHBUTTON, {0, 0, 0}},
      {"check box: the parent decides", BS_CHECKBOX, {0, 0, 0}},
      {"auto check box", BS_AUTOCHECKBOX, {1, 0, 1}},
      {"three states: the parent decides", BS_3STATE, {0, 0, 0}},
      {"auto three states", BS_AUTO3STATE, {1, 2, 0}},
      {"auto radio stays checked", BS_AUTORADIOBUTTON, {1, 1, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool byMouse : {true, false}) {
      // Clearing the log here makes the count of BN_CLICKED below belong to this button and this
      // way of clicking.
      Log().clear();
      const HWND button = Control(WC_BUTTONW, c.type, 7);
      ASSERT_NE(button, nullptr);
      std::vector<LRESULT> checks;
      for (size_t i = 0; i < c.checksAfterClicks.size(); ++i) {
        if (byMouse)
          platform::SimulateClick(button, POINT{5, 5});
        else
          SendMessageW(button, BM_CLICK, 0, 0);
        checks.push_back(SendMessageW(button, BM_GETCHECK, 0, 0));
      }
      EXPECT_EQ(checks, c.checksAfterClicks);
      // Every click notifies, even where the check does not change, as with a radio button that is
      // already checked.
      EXPECT_EQ(Notifications(7), std::vector<WORD>(c.checksAfterClicks.size(), BN_CLICKED));
      const Logged last = Last(parent_, WM_COMMAND);
      EXPECT_EQ(reinterpret_cast<HWND>(last.lParam), button);
      // The next button is created at the same place with the same id, so this one must be gone
      // first.
      DestroyWindow(button);
    }
  }
}

TEST_F(ControlsTest, ButtonPressReleasedOutsideOrDisabledDoesNotClick) {
  const HWND button = Control(WC_BUTTONW, BS_PUSHBUTTON, 3);
  platform::SimulateMouseDown(button, POINT{5, 5});
  EXPECT_EQ(GetFocus(), button);
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
  // The button is 100 pixels wide, so x = 500 lies outside it. It loses the pushed look while the
  // mouse is still down, and the release there counts as no click.
  platform::SimulateMouseMove(button, POINT{500, 5});
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  platform::SimulateMouseUp(button, POINT{500, 5});
  EXPECT_TRUE(Notifications(3).empty());

  // The mouse press gave the button the focus and the cancelled click did not take it away, so the
  // space key lands on it.
  platform::SimulateKeyPress(VK_SPACE);
  EXPECT_EQ(Notifications(3), std::vector<WORD>{BN_CLICKED});

  EnableWindow(button, FALSE);
  SendMessageW(button, BM_CLICK, 0, 0);
  // Still the one click from the space key: a disabled button ignores BM_CLICK.
  EXPECT_EQ(Notifications(3).size(), 1u);
}

TEST_F(ControlsTest, AutoRadioButtonsUncheckOnlyTheirOwnGroup) {
  // WS_GROUP starts a group that runs to the next control with that style. Here a1, a2 and manual
  // form one group, and b1 and b2 the other.
  const HWND a1 = Control(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 11, RECT{0, 0, 50, 20});
  const HWND a2 = Control(WC_BUTTONW, BS_AUTORADIOBUTTON, 12, RECT{0, 20, 50, 40});
  const HWND manual = Control(WC_BUTTONW, BS_RADIOBUTTON, 13, RECT{0, 40, 50, 60});
  const HWND b1 = Control(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 21, RECT{0, 60, 50, 80});
  const HWND b2 = Control(WC_BUTTONW, BS_AUTORADIOBUTTON, 22, RECT{0, 80, 50, 100});
  // BM_SETCHECK sets just the button it is sent to, so a1 and manual can both be checked at the
  // start although they share a group.
  for (HWND h : {a1, manual, b1}) SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);

  platform::SimulateClick(a2, POINT{5, 5});
  auto checks = [&] {
    std::vector<LRESULT> out;
    for (HWND h : {a1, a2, manual, b1, b2}) out.push_back(SendMessageW(h, BM_GETCHECK, 0, 0));
    return out;
  };
  // Clicking a2 clears a1, but leaves manual, which is not an automatic radio button, and b1,
  // which is in the other group.
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 1, 1, 1, 0}));
  SendMessageW(b2, BM_CLICK, 0, 0);
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 1, 1, 0, 1}));
}

TEST_F(ControlsTest, GroupBoxesAndStaticsLetClicksThroughAndOwnerDrawReachesTheParent) {
  const HWND group = Control(WC_BUTTONW, BS_GROUPBOX, 30, RECT{0, 0, 200, 100}, u"Group");
  const HWND label = Control(WC_STATICW, SS_LEFT, 31, RECT{0, 120, 100, 140}, u"Label");
  Log().clear();
  platform::SimulateClick(group, POINT{50, 50});
  platform::SimulateClick(label, POINT{5, 5});
  // Both clicks reach the parent as mouse messages, one through the group box and one through the
  // label.
  EXPECT_EQ(Sent(parent_, {WM_LBUTTONDOWN}).size(), 2u);
  EXPECT_TRUE(Notifications(30).empty());
  EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

  DRAWITEMSTRUCT seen{};
  window_testing::Handlers()[parent_] = [&](HWND, UINT message, WPARAM,
                                            LPARAM lParam) -> std::optional<LRESULT> {
    // The structure belongs to the sender and is valid during the message, so it is copied for the
    // checks below.
    if (message == WM_DRAWITEM) seen = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    return std::nullopt;
  };
  const HWND drawn = Control(WC_BUTTONW, BS_OWNERDRAW, 32, RECT{0, 150, 80, 170});
  UpdateWindow(drawn);
  EXPECT_EQ(seen.CtlType, ODT_BUTTON);
  EXPECT_EQ(seen.CtlID, 32u);
  EXPECT_EQ(seen.hwndItem, drawn);
  // The item rectangle is in the button's own coordinates: 80 - 0 wide and 170 - 150 = 20 high.
  EXPECT_EQ(seen.rcItem, (RECT{0, 0, 80, 20}));
  EXPECT_NE(seen.hDC, nullptr);
}

TEST_F(ControlsTest, EditTypingKeepsTheLimitTheSelectionAndTheStyles) {
  struct Case {
    const char* name;
    DWORD style;
    size_t limit;  // 0: the default
    const char16_t* typed;
    const char16_t* text;
  };
  const Case kCases[] = {
      {"plain", 0, 0, u"ab\bc", u"ac"},
      {"limit cuts what is typed", 0, 3, u"abcdef", u"abc"},
      {"backspace makes room under the limit", 0, 3, u"abc\bd", u"abd"},
      {"numbers only", ES_NUMBER, 0, u"1a2-3", u"123"},
      {"read-only takes nothing", ES_READONLY, 0, u"abc", u""},
      {"upper case", ES_UPPERCASE, 0, u"aBc", u"ABC"},
      {"control characters are not text", 0, 0, u"a\tb\rc\x1b", u"abc"},
      {"a surrogate pair goes with one backspace", 0, 0, u"x\U0001F600\b", u"x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const HWND edit = Control(WC_EDITW, c.style, 5);
    // EM_LIMITTEXT with 0 would not keep the default but raise the limit to its maximum, so it is
    // sent for a real limit alone.
    if (c.limit) SendMessageW(edit, EM_LIMITTEXT, c.limit, 0);
    // Simulated text goes to the window with the focus, not to a given handle.
    SetFocus(edit);
    platform::SimulateText(c.typed);
    EXPECT_EQ(Text(edit), c.text);
    DestroyWindow(edit);
  }
}

TEST_F(ControlsTest, EditSelectionReplacementAndNotifications) {
  const HWND edit = Control(WC_EDITW, 0, 5);
  const HWND other = Control(WC_BUTTONW, 0, 6, RECT{0, 50, 50, 70});
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
  SetWindowTextW(edit, u"hello world");
  EXPECT_EQ(Notifications(5), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  // Setting the text from the program notifies the parent but does not mark the text as modified;
  // typing does, as checked further down.
  EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), FALSE);

  Log().clear();
  SetFocus(edit);
  // An end of -1 means the end of the text, so this selects "world", positions 6 to 11.
  SendMessageW(edit, EM_SETSEL, 6, -1);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 11u);
  platform::SimulateText(u"there");
  EXPECT_EQ(Text(edit), u"hello there");
  EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), TRUE);
  SendMessageW(edit, EM_SETSEL, 5, 5);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u","));
  EXPECT_EQ(Text(edit), u"hello, there");
  SetFocus(other);
  std::vector<WORD> expected{EN_SETFOCUS};
  // Six changes: five typed characters of "there" and one EM_REPLACESEL. Each gives EN_UPDATE and
  // then EN_CHANGE, between the two focus notifications.
  for (int i = 0; i < 6; ++i) {
    expected.push_back(EN_UPDATE);
    expected.push_back(EN_CHANGE);
  }
  expected.push_back(EN_KILLFOCUS);
  EXPECT_EQ(Notifications(5), expected);

  // EM_REPLACESEL keeps to the limit too and says when it cut.
  Log().clear();
  SendMessageW(edit, EM_LIMITTEXT, 14, 0);
  SendMessageW(edit, EM_SETSEL, 0, 0);
  // "hello, there" has 12 characters and the limit is 14, so there is room for two of the four and
  // "Oh" goes in. EN_MAXTEXT follows the change.
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"Oh, "));
  EXPECT_EQ(Text(edit), u"Ohhello, there");
  EXPECT_EQ(Notifications(5), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(ControlsTest, ComboListMessagesAnswerAsWindowsDoes) {
  const HWND combo = Control(WC_COMBOBOXW, CBS_DROPDOWNLIST, 9, RECT{0, 0, 100, 120});
  RECT r;
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 21);  // the closed field; the list height is kept apart
  auto add = [&](LPCWSTR text) {
    return SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  };
  EXPECT_EQ(add(u"Alpha"), 0);
  EXPECT_EQ(add(u"Gamma"), 1);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"Beta")), 1);
  // With three items, 9 is past the end. The insertion fails rather than appending.
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ItemText(combo, CB_GETLBTEXT, 1), u"Beta");
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 2, 0), 5);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 3, 0), CB_ERR);
  // The data is attached to "Gamma" itself. It is read again at index 1 after "Alpha" has been
  // deleted.
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 2, 0x1234), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 0x1234);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 7, 1), CB_ERR);
  // The exact search ignores case but needs the whole string, so "bet" does not find "Beta".
  // Starting from -1 searches from the first item.
  EXPECT_EQ(
      SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"beta")), 1);
  EXPECT_EQ(
      SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"bet")),
      CB_ERR);
  // The search starts after the index given and goes round.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, 1, reinterpret_cast<LPARAM>(u"a")), 0);

  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(Text(combo), u"Gamma");
  EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"al")),
            0);
  EXPECT_EQ(Text(combo), u"Alpha");
  EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"zz")),
            CB_ERR);
  // A failed CB_SELECTSTRING leaves the earlier selection in place.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  // Deleting before the selection moves it; deleting it clears it.
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  // CB_DELETESTRING returns the number of items left, not an index.
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 0x1234);
  SendMessageW(combo, CB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Text(combo), u"");
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 5, 0), CB_ERR);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  // Programmatic changes do not notify.
  EXPECT_TRUE(Notifications(9).empty());
}

TEST_F(ControlsTest, OnlyTheUsersChoiceNotifiesSelectionChanges) {
  const HWND combo = Control(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_SORT, 9, RECT{0, 0, 100, 120});
  for (LPCWSTR t : {u"pear", u"Apple", u"fig"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  EXPECT_EQ(ItemText(combo, CB_GETLBTEXT, 0), u"Apple");
  EXPECT_EQ(ItemText(combo, CB_GETLBTEXT, 2), u"pear");

  // ChooseListItem acts as the user, so it notifies the parent, unlike CB_SETCURSEL. It returns
  // false for an index past the end and for a window that is not a list.
  EXPECT_TRUE(platform::ChooseListItem(combo, 1));
  EXPECT_EQ(Text(combo), u"fig");
  EXPECT_FALSE(platform::ChooseListItem(combo, 3));
  EXPECT_FALSE(platform::ChooseListItem(parent_, 0));
  SetFocus(combo);
  platform::SimulateKeyPress(VK_DOWN);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  platform::SimulateKeyPress(VK_DOWN);  // already the last: no change
  // Typing a letter picks the item that begins with it, regardless of case.
  platform::SimulateText(u"a");
  EXPECT_EQ(Text(combo), u"Apple");
  // In order: the choice of "fig", the focus, Down to "pear", and the typed letter. The two
  // refused choices and the second Down add nothing.
  EXPECT_EQ(Notifications(9), (std::vector<WORD>{CBN_SELCHANGE, CBN_SETFOCUS, CBN_SELCHANGE, CBN_SELCHANGE}));

  const HWND list = Control(WC_LISTBOXW, LBS_NOTIFY, 10, RECT{0, 40, 100, 140});
  const HWND quiet = Control(WC_LISTBOXW, 0, 12, RECT{150, 40, 250, 140});
  for (HWND lb : {list, quiet}) {
    for (LPCWSTR t : {u"one", u"two", u"three"})
      SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  EXPECT_EQ(ItemText(list, LB_GETTEXT, 2), u"three");
  // Rows are 13 pixels high, so y = 18 falls in the row that covers 13 to 25, index 1.
  platform::SimulateClick(list, POINT{5, 13 + 5});  // the second row
  platform::SimulateClick(quiet, POINT{5, 5});
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  // Without LBS_NOTIFY the click still selects; what is missing is the notification, which the
  // last loop checks.
  EXPECT_EQ(SendMessageW(quiet, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 1);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  std::vector<WORD> listCodes;
  // Other codes the list box may send are left out, so that the check is about selection changes:
  // one from the click, none from LB_SETCURSEL.
  for (WORD code : Notifications(10)) {
    if (code == LBN_SELCHANGE) listCodes.push_back(code);
  }
  EXPECT_EQ(listCodes, std::vector<WORD>{LBN_SELCHANGE});
  for (WORD code : Notifications(12)) EXPECT_NE(code, LBN_SELCHANGE);
}

}  // namespace
