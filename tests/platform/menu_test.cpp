/*
 * Tests menus from building and editing them to loading, copying and tracking them as popups. No
 * user is involved: tracking hands a PopupMenuRequest to the installed script, whose answer stands
 * for the choice, and the outcome shows in the return value, the owner window's message log and
 * the recorded drawings. Menus, script and records are shared by the process, so MenuTest clears
 * them around each test. TrackTest adds an owner window to receive the menu messages.
 */
#include "platform/win32/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/resources.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/ui_script.h"
#include "tests/platform/window_test_support.h"

namespace {

using platform::MenuTemplateItem;
using platform::PopupMenuAnswer;
using platform::PopupMenuRequest;
using window_testing::Log;
using window_testing::Logged;
using window_testing::WindowTest;

// Makes a script that answers each popup with the same command, where 0 means cancelled. The
// request is copied into seen through a raw pointer, so seen must outlive the script.
platform::UiScript Choose(UINT command, PopupMenuRequest* seen = nullptr) {
  platform::UiScript script;
  script.popupMenu = [command, seen](const PopupMenuRequest& request) {
    if (seen) *seen = request;
    PopupMenuAnswer answer;
    answer.command = command;
    return answer;
  };
  return script;
}

class MenuTest : public WindowTest {
 protected:
  void SetUp() override {
    // The window support is set up first and torn down last, so menus and script are cleared while
    // it still exists.
    WindowTest::SetUp();
    platform::ResetMenusForTesting();
    platform::ClearUiScript();
    platform::ClearUiRecords();
  }
  void TearDown() override {
    platform::ClearUiScript();
    platform::ResetMenusForTesting();
    WindowTest::TearDown();
  }

  // File menu: Open (10), separator, Recent > {A (20), B (21, checked)}, Exit (11, grayed).
  static HMENU FileMenu(HMENU* recent = nullptr) {
    // The caller owns the returned menu. Once appended, the submenu belongs to it, so the handle
    // given through recent dies with the parent or with a deleted item.
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 20, u"A");
    AppendMenuW(sub, MF_STRING | MF_CHECKED, 21, u"B");
    AppendMenuW(menu, MF_STRING, 10, u"&Open");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // With MF_POPUP the id argument carries the submenu's handle instead of a command.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Recent");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 11, u"Exit");
    if (recent) *recent = sub;
    return menu;
  }

  // The zeroed buffer makes a missing item or one without text come back as an empty string.
  // Longer texts are cut to 63 units.
  static std::u16string Text(HMENU menu, UINT item, UINT flags) {
    WCHAR buffer[64] = {};
    GetMenuStringW(menu, item, buffer, 64, flags);
    return buffer;
  }
};

TEST_F(MenuTest, ItemsByPositionAndByCommandReachIntoSubmenus) {
  HMENU recent = nullptr;
  HMENU menu = FileMenu(&recent);
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 0), 10u);
  EXPECT_EQ(GetMenuItemID(menu, 2), static_cast<UINT>(-1)) << "a submenu item has no command";
  EXPECT_EQ(GetMenuItemID(menu, 9), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(menu, 2), recent);
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
  EXPECT_EQ(Text(menu, 10, MF_BYCOMMAND), u"&Open");
  EXPECT_EQ(Text(menu, 21, MF_BYCOMMAND), u"B") << "by command searches submenus";
  EXPECT_EQ(Text(menu, 2, MF_BYPOSITION), u"Recent");

  EXPECT_EQ(GetMenuState(menu, 21, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_SEPARATOR);
  // An item with a submenu reports the submenu's item count in the second byte: 2 items give
  // 0x200, joined with MF_POPUP.
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), (2u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), static_cast<UINT>(-1));

  // Inserting before a command puts the item in the submenu that holds it.
  ASSERT_TRUE(InsertMenuW(menu, 21, MF_BYCOMMAND | MF_STRING, 22, u"A2"));
  // The submenu is now A, A2, B, so the new command sits at position 1.
  EXPECT_EQ(GetMenuItemCount(recent), 3);
  EXPECT_EQ(GetMenuItemID(recent, 1), 22u);
  // With no item 77 to insert before, the call fails rather than appending at the end.
  EXPECT_FALSE(InsertMenuW(menu, 77, MF_BYCOMMAND, 23, u"x"));
  EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
}

TEST_F(MenuTest, StringsAreCutToTheBufferAndMeasuredWithoutOne) {
  HMENU menu = FileMenu();
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  // Four units hold three characters and the terminator. The return value counts only the
  // characters, here "&Op".
  EXPECT_EQ(GetMenuStringW(menu, 10, small, 4, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::u16string(small), u"&Op");
  // Without a buffer the answer is the full length, with the ampersand counted and the terminator
  // left out.
  EXPECT_EQ(GetMenuStringW(menu, 10, nullptr, 0, MF_BYCOMMAND), 5);
  EXPECT_EQ(GetMenuStringW(menu, 1, small, 4, MF_BYPOSITION), 0) << "separator";
  EXPECT_EQ(GetMenuStringW(menu, 99, small, 4, MF_BYCOMMAND), 0);
}

TEST_F(MenuTest, RemoveKeepsTheSubmenuDeleteAndDestroyFreeIt) {
  HMENU recent = nullptr;
  HMENU menu = FileMenu(&recent);
  // RemoveMenu only detaches the submenu, which leaves the caller responsible for it until it is
  // appended again below.
  ASSERT_TRUE(RemoveMenu(menu, 2, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(recent));
  ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"Recent"));
  // Removal left three items, so the submenu appended again is at position 3. DeleteMenu frees it
  // along with the item.
  ASSERT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(recent));

  HMENU other = FileMenu(&recent);
  // Taken after the second menu is built, so the drop of 2 is that menu and its submenu. The first
  // menu is still alive and counts in both numbers.
  const size_t live = platform::LiveMenuCount();
  ASSERT_TRUE(DestroyMenu(other));
  EXPECT_FALSE(IsMenu(recent));
  EXPECT_EQ(platform::LiveMenuCount(), live - 2);
  EXPECT_FALSE(DestroyMenu(other));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  // A count of -1 tells a dead handle from an empty menu, which would answer 0.
  EXPECT_EQ(GetMenuItemCount(other), -1);
}

TEST_F(MenuTest, ModifyReplacesTheItemAndFreesASubmenuItNoLongerHolds) {
  HMENU recent = nullptr;
  HMENU menu = FileMenu(&recent);
  // The plain text item takes the place of the popup item. Nothing else holds the submenu then, so
  // it is freed with the old item.
  ASSERT_TRUE(ModifyMenuW(menu, 2, MF_BYPOSITION | MF_STRING | MF_CHECKED, 30, u"Thirty"));
  EXPECT_FALSE(IsMenu(recent));
  EXPECT_EQ(GetMenuItemID(menu, 2), 30u);
  EXPECT_EQ(Text(menu, 30, MF_BYCOMMAND), u"Thirty");
  EXPECT_EQ(GetMenuState(menu, 30, MF_BYCOMMAND), MF_CHECKED);
}

// Menus own their submenus and are searched through them, so a loop would leave a search or a
// destroy without an end. The three attempts are a menu in itself, a menu inside its own child,
// and the same through SetMenuItemInfoW.
TEST_F(MenuTest, AMenuCannotHoldItself) {
  HMENU outer = CreatePopupMenu();
  HMENU inner = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"Inner"));
  EXPECT_FALSE(AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), u"Self"));
  EXPECT_FALSE(AppendMenuW(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), u"Loop"));
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_SUBMENU;
  info.hSubMenu = outer;
  EXPECT_FALSE(SetMenuItemInfoW(outer, 0, TRUE, &info));
  // The refused change left the old submenu in place.
  EXPECT_EQ(GetSubMenu(outer, 0), inner);
  EXPECT_TRUE(DestroyMenu(outer));
  EXPECT_FALSE(IsMenu(inner));
}

TEST_F(MenuTest, CheckAndEnableAnswerThePreviousState) {
  HMENU menu = FileMenu();
  // B starts out checked, so the first call answers MF_CHECKED and the second sees what the first
  // did.
  EXPECT_EQ(CheckMenuItem(menu, 21, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 21, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND), static_cast<DWORD>(-1));
  // Item 11 starts grayed. The casts are there because the call returns a signed BOOL, which also
  // lets it answer -1 for a missing item.
  EXPECT_EQ(EnableMenuItem(menu, 11, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 11, MF_BYCOMMAND | MF_DISABLED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND), MF_DISABLED);
  EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND), -1);

  // Radio checks: one of the range, with the radio mark; the others lose their check.
  HMENU radio = CreatePopupMenu();
  // Each item starts checked, so the test can see which checks are cleared.
  for (UINT id = 40; id < 44; ++id) AppendMenuW(radio, MF_STRING | MF_CHECKED, id, u"r");
  ASSERT_TRUE(CheckMenuRadioItem(radio, 41, 43, 42, MF_BYCOMMAND));
  // Item 40 lies outside the range 41 to 43 and keeps its plain check. Item 42 gains the radio
  // mark, and 41 and 43 are cleared.
  const UINT expected[] = {MF_CHECKED, 0, MF_CHECKED | MFT_RADIOCHECK, 0};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(GetMenuState(radio, static_cast<UINT>(i), MF_BYPOSITION), expected[i]) << i;
  // There is no item 49, so a range whose end is missing is refused.
  EXPECT_FALSE(CheckMenuRadioItem(radio, 41, 49, 42, MF_BYCOMMAND));
}

TEST_F(MenuTest, ItemInfoCarriesTypeStateIdDataAndText) {
  HMENU menu = CreatePopupMenu();
  int colour = 0;
  // For an owner-drawn item the text argument is the application's own value and not a string. The
  // variable only lends a distinct address.
  ASSERT_TRUE(AppendMenuW(menu, MF_OWNERDRAW, 7, reinterpret_cast<LPCWSTR>(&colour)));
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA;
  WCHAR text[] = u"Hello";
  info.fType = MFT_STRING;
  info.fState = MFS_CHECKED | MFS_DEFAULT;
  info.wID = 8;
  info.dwItemData = 0xABC;
  info.dwTypeData = text;
  // Inserted at position 0, which moves the owner-drawn item to position 1. It is therefore looked
  // up by command below.
  ASSERT_TRUE(InsertMenuItemW(menu, 0, TRUE, &info));

  MENUITEMINFOW out{};
  out.cbSize = sizeof(out);
  out.fMask = MIIM_DATA | MIIM_FTYPE;
  // FALSE means that 7 is a command and not a position.
  ASSERT_TRUE(GetMenuItemInfoW(menu, 7, FALSE, &out));
  EXPECT_EQ(out.dwItemData, reinterpret_cast<ULONG_PTR>(&colour)) << "owner-drawn data";
  EXPECT_EQ(out.fType, MFT_OWNERDRAW);

  out = MENUITEMINFOW{};
  // The older, shorter structure size must be accepted as well as the full one.
  out.cbSize = MENUITEMINFO_SIZE_VERSION_400W;
  out.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &out));
  EXPECT_EQ(out.cch, 5u) << "a null buffer asks for the length";
  WCHAR buffer[4];
  out.dwTypeData = buffer;
  // On input cch is the buffer's size with room for the terminator; on return it is the number of
  // characters copied. So 4 goes in, "Hel" is stored, and 3 comes back.
  out.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 8, FALSE, &out));
  EXPECT_EQ(std::u16string(buffer), u"Hel");
  EXPECT_EQ(out.cch, 3u);
  EXPECT_EQ(out.fState, MFS_CHECKED | MFS_DEFAULT);
  EXPECT_EQ(out.wID, 8u);
  EXPECT_EQ(out.dwItemData, 0xABCu);

  // Matches neither accepted structure size, so the call must refuse it.
  out.cbSize = 12;
  EXPECT_FALSE(GetMenuItemInfoW(menu, 0, TRUE, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetMenuItemInfoW(menu, 5, TRUE, nullptr));
}

class TrackTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    owner_ = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200});
  }
  // Picks the owner's messages of the wanted kinds out of the log, in the order they arrived. The
  // log is not cleared here, so counts add up over several tracks in one test.
  std::vector<Logged> Messages(std::initializer_list<UINT> wanted) const {
    std::vector<Logged> out;
    for (const Logged& m : Log())
      if (m.hwnd == owner_ && std::find(wanted.begin(), wanted.end(), m.message) != wanted.end())
        out.push_back(m);
    return out;
  }
  HWND owner_ = nullptr;
};

TEST_F(TrackTest, TheOwnerIsToldTheScriptChoosesAndTheCommandIsPosted) {
  HMENU recent = nullptr;
  HMENU menu = FileMenu(&recent);
  PopupMenuRequest seen;
  platform::ScopedUiScript script(Choose(21, &seen));
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTALIGN, 100, 50, 0, owner_, nullptr));

  const auto init = Messages({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP});
  // One message on entering, one for each of the two menus, and one on leaving. The submenu is
  // announced although the script never opens it step by step.
  ASSERT_EQ(init.size(), 4u);
  EXPECT_EQ(init[0].message, static_cast<UINT>(WM_ENTERMENULOOP));
  EXPECT_EQ(init[1].wParam, reinterpret_cast<WPARAM>(menu));
  EXPECT_EQ(init[2].wParam, reinterpret_cast<WPARAM>(recent));
  EXPECT_EQ(LOWORD(init[2].lParam), 2) << "the submenu's position";
  EXPECT_EQ(init[3].message, static_cast<UINT>(WM_EXITMENULOOP));
  EXPECT_TRUE(Messages({WM_COMMAND}).empty()) << "posted, not sent";

  // The script filled seen while the menu was being tracked, so it shows the menu as a user would
  // have met it.
  EXPECT_EQ(seen.owner, owner_);
  EXPECT_EQ(seen.point, (POINT{100, 50}));
  EXPECT_EQ(seen.flags, TPM_RIGHTALIGN);
  ASSERT_EQ(seen.items.size(), 4u);
  EXPECT_EQ(seen.items[0].text, u"&Open");
  EXPECT_TRUE(seen.items[1].separator);
  // In the request a submenu item has id 0, where GetMenuItemID answers -1 for the same item.
  EXPECT_EQ(seen.items[2].id, 0u);
  ASSERT_EQ(seen.items[2].submenu.size(), 2u);
  EXPECT_TRUE(seen.items[2].submenu[1].checked);
  EXPECT_TRUE(seen.items[3].grayed);

  const auto drawings = platform::LastMenuDrawings();
  // One drawing for each menu, the parent before its submenu.
  ASSERT_EQ(drawings.size(), 2u);
  EXPECT_EQ(drawings[0].screenRect.right, 100) << "right-aligned at the point";
  EXPECT_EQ(drawings[0].screenRect.top, 50);
  EXPECT_EQ(drawings[1].menu, recent);

  // The command waits in the queue until the pump delivers it, so the log can show it only from
  // here on.
  platform::PumpMessages();
  const auto command = Messages({WM_COMMAND});
  ASSERT_EQ(command.size(), 1u);
  EXPECT_EQ(command[0].wParam, 21u);
  EXPECT_EQ(command[0].lParam, 0);
}

TEST_F(TrackTest, ReturnCmdAnswersTheCommandAndPostsNothing) {
  struct Case {
    const char* name;
    UINT chosen;
    UINT expected;
  };
  // The script's answer is checked against the menu before it counts. A grayed item or an unknown
  // command becomes 0, the same as a cancelled menu.
  const Case cases[] = {
      {"a command", 10, 10},
      {"in a submenu", 20, 20},
      {"grayed: not chosen", 11, 0},
      {"not an item", 99, 0},
      {"cancelled", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HMENU menu = FileMenu();
    platform::ScopedUiScript script(Choose(c.chosen));
    EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr)),
              c.expected);
    platform::PumpMessages();
    // The log runs on across the cases, so a command posted by an earlier one would also fail
    // here.
    EXPECT_TRUE(Messages({WM_COMMAND}).empty());
    DestroyMenu(menu);
  }
  // Without TPM_RETURNCMD a cancelled menu still succeeds and posts nothing.
  HMENU menu = FileMenu();
  platform::ScopedUiScript script(Choose(0));
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner_, nullptr));
  platform::PumpMessages();
  EXPECT_TRUE(Messages({WM_COMMAND}).empty());
}

TEST_F(TrackTest, OwnerDrawnItemsAreMeasuredAndDrawnIntoTheMenusRecording) {
  HMENU menu = CreatePopupMenu();
  // An arbitrary value that must come back unchanged in the measure and draw messages. The second
  // item uses the next value, so the two can be told apart.
  static const ULONG_PTR kData = 0x5150;
  AppendMenuW(menu, MF_OWNERDRAW | MF_CHECKED, 5, reinterpret_cast<LPCWSTR>(kData));
  AppendMenuW(menu, MF_OWNERDRAW | MF_GRAYED, 6, reinterpret_cast<LPCWSTR>(kData + 1));
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  // Plays the owner's part: it answers the measure and draw messages and returns nullopt for the
  // others, which it does not handle.
  window_testing::Handlers()[owner_] = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_MEASUREITEM) {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      m->itemWidth = 100;
      m->itemHeight = 20;
      // Stored by value, because the pointer is good only while the message is handled.
      measured.push_back(*m);
      return TRUE;
    }
    if (message == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      drawn.push_back(*d);
      // By Windows convention a system colour index plus one can stand for a brush, so no brush
      // has to be created or deleted.
      FillRect(d->hDC, &d->rcItem, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
      return TRUE;
    }
    return std::nullopt;
  };
  platform::ScopedUiScript script(Choose(0));
  TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner_, nullptr);

  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[0].CtlType, ODT_MENU);
  EXPECT_EQ(measured[0].itemID, 5u);
  EXPECT_EQ(measured[1].itemData, kData + 1);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(drawn[0].itemState, ODS_CHECKED);
  EXPECT_EQ(drawn[1].itemState, ODS_GRAYED);
  // For menu items this field carries the menu's handle and not a window's.
  EXPECT_EQ(drawn[0].hwndItem, reinterpret_cast<HWND>(menu));
  EXPECT_EQ(drawn[0].itemData, kData);
  // The check-mark column is added to the width measured.
  EXPECT_EQ(drawn[0].rcItem, (RECT{3, 3, 3 + 100 + 12, 23}));
  // The rows stack without a gap: the first runs from 3 to 23, the second from 23 to 43. The right
  // edge is 3 + 100 + 12 = 115.
  EXPECT_EQ(drawn[1].rcItem, (RECT{3, 23, 3 + 100 + 12, 43}));

  const auto drawings = platform::LastMenuDrawings();
  ASSERT_EQ(drawings.size(), 1u);
  ASSERT_TRUE(drawings[0].log);
  const std::string text = drawings[0].log->Text();
  // The fill done inside WM_DRAWITEM must land in the menu's own recording, here with the second
  // item's rectangle.
  EXPECT_NE(text.find("FillRect((3,23,115,43),"), std::string::npos) << text;
}

TEST_F(TrackTest, ExclusionRectangleAndFlagsReachTheScript) {
  HMENU menu = FileMenu();
  PopupMenuRequest seen;
  platform::ScopedUiScript script(Choose(0, &seen));
  // The requested point (0, 10) lies within the rectangle's height of 0 to 30, so the menu has to
  // move to its lower edge at 30.
  TPMPARAMS params{sizeof(TPMPARAMS), RECT{0, 0, 50, 30}};
  EXPECT_TRUE(TrackPopupMenuEx(menu, TPM_VERTICAL, 0, 10, owner_, &params));
  ASSERT_TRUE(seen.exclude.has_value());
  EXPECT_EQ(*seen.exclude, (RECT{0, 0, 50, 30}));
  EXPECT_EQ(platform::LastMenuDrawings()[0].screenRect.top, 30) << "moved below the rectangle";
  // A structure with the wrong size is refused instead of being ignored.
  params.cbSize = 3;
  EXPECT_FALSE(TrackPopupMenuEx(menu, 0, 0, 0, owner_, &params));
}

TEST_F(TrackTest, RefusesBadArgumentsARecursiveTrackAndAMenuDestroyedMeanwhile) {
  HMENU menu = FileMenu();
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // A made-up value that was never returned as a menu.
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x77), 0, 0, 0, 0, owner_, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);

  BOOL inner = TRUE;
  DWORD innerError = 0;
  bool destroy = false;
  // Acts in the middle of tracking, when the menu is announced but not yet shown. In the first run
  // it tries to track the same menu again; once destroy is set, it destroys the menu.
  window_testing::Handlers()[owner_] = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == menu) {
      if (destroy) {
        DestroyMenu(menu);
      } else {
        inner = TrackPopupMenu(menu, 0, 0, 0, 0, owner_, nullptr);
        // Read at once, before a later call in the outer track can replace the error.
        innerError = GetLastError();
      }
    }
    return std::nullopt;
  };
  platform::ScopedUiScript script(Choose(10));
  // The refused inner track must not disturb the outer one, which still succeeds.
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner_, nullptr));
  EXPECT_FALSE(inner);
  EXPECT_EQ(innerError, ERROR_POPUP_ALREADY_ACTIVE);

  destroy = true;
  // Drops the records of the first track, so an empty list afterwards speaks for the second alone.
  platform::ClearUiRecords();
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, owner_, nullptr));
  EXPECT_TRUE(platform::UiRecords().empty()) << "nothing was shown";
  // One for each of the two outer tracks. The refused inner one never entered the loop, while the
  // track that lost its menu still closes the loop it opened.
  EXPECT_EQ(Messages({WM_EXITMENULOOP}).size(), 2u);
}

TEST_F(TrackTest, NoNotifySkipsTheLoopMessages) {
  HMENU menu = FileMenu();
  platform::ScopedUiScript script(Choose(10));
  // With TPM_RETURNCMD the chosen command is the return value, so the choice still works although
  // the owner hears nothing.
  EXPECT_EQ(TrackPopupMenu(menu, TPM_NONOTIFY | TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 10);
  EXPECT_TRUE(Messages({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}).empty());
}

// The bin-width menu of the views' tool bars, as a resource.
std::vector<MenuTemplateItem> BinWidthTemplate() {
  // Each entry gives flags, command, text and children. The single top item is a popup, so its
  // three children load as a submenu.
  return {{MF_POPUP, 0, u"Bin", {{MF_STRING, 117, u"0", {}}, {MF_SEPARATOR, 0, u"", {}},
                                 {MF_STRING | MF_GRAYED, 222, u"Set Bin Size...", {}}}}};
}

TEST_F(MenuTest, MenusLoadFromTheirResource) {
  // An invented handle that serves only as the key under which the resource is registered and
  // found; no library is loaded for it.
  const HMODULE module = reinterpret_cast<HMODULE>(0x5151);
  const std::vector<BYTE> bytes = platform::EncodeMenuTemplate(BinWidthTemplate());
  platform::RegisterResource(module, RT_MENU, MAKEINTRESOURCEW(107), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                             bytes);
  HMENU bar = LoadMenuW(module, MAKEINTRESOURCEW(107));
  ASSERT_TRUE(bar);
  HMENU popup = GetSubMenu(bar, 0);
  ASSERT_TRUE(popup);
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(Text(popup, 117, MF_BYCOMMAND), u"0");
  EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(popup, 222, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(Text(popup, 222, MF_BYCOMMAND), u"Set Bin Size...");

  EXPECT_EQ(LoadMenuW(module, MAKEINTRESOURCEW(108)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The registration is kept outside the menu state that TearDown resets, so it is removed by
  // hand.
  platform::UnregisterModuleResources(module);
}

TEST_F(MenuTest, DamagedTemplatesAreRefusedWithoutLeavingMenusBehind) {
  const std::vector<BYTE> good = platform::EncodeMenuTemplate(BinWidthTemplate());
  const size_t live = platform::LiveMenuCount();
  // Tries each shorter length, from no bytes up to one byte less than the whole, so the data ends
  // once inside each field.
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(platform::CreateMenuFromTemplate(std::span(good.data(), length)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // A template may fail after some menus were already created. An unchanged count shows that those
  // were freed again.
  EXPECT_EQ(platform::LiveMenuCount(), live);

  // Copies the good template and changes a single byte, so each refusal has one cause.
  auto changed = [&](size_t at, BYTE value) {
    std::vector<BYTE> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // A complete template followed by one spare byte must be refused too.
  std::vector<BYTE> trailing = good;
  trailing.push_back(0);
  // Bytes 0-3 magic, 4-5 version, 6-7 the item count, 8-9 the first item's flags (MF_POPUP).
  const std::vector<std::vector<BYTE>> damaged = {
      changed(0, 'X'),
      changed(4, 2),
      trailing,
      changed(7, 0x7F),  // 0x7F01 items, far more than the bytes hold
      changed(8, 0x00),  // no longer a popup: its submenu's bytes are left over
      changed(9, 0x80),  // a flag no template may carry
  };
  for (size_t i = 0; i < damaged.size(); ++i)
    EXPECT_EQ(platform::CreateMenuFromTemplate(damaged[i]), nullptr) << i;
  EXPECT_EQ(platform::LiveMenuCount(), live);

  // Nesting deeper than the format allows, written by hand since the encoder refuses it.
  auto nested = [](int levels) {
    // Starts with the magic and the version as two bytes, low byte first. Each level then adds ten
    // bytes: an item count of 1, the popup flag and zeros.
    std::vector<BYTE> bytes{'N', 'V', 'M', 'N', 1, 0};
    for (int level = 0; level < levels; ++level) {
      const BYTE popup[] = {1, 0, BYTE(MF_POPUP), 0, 0, 0, 0, 0, 0, 0};
      bytes.insert(bytes.end(), std::begin(popup), std::end(popup));
    }
    // The two closing zeros are the item count of the innermost menu, which is empty.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
  };
  // The top menu counts as a level, so kMaxMenuDepth - 1 nested popups are the deepest accepted
  // template and one more is refused.
  HMENU deepest = platform::CreateMenuFromTemplate(nested(platform::kMaxMenuDepth - 1));
  EXPECT_NE(deepest, nullptr);
  // Freed here, or the count compared below would include it.
  DestroyMenu(deepest);
  EXPECT_EQ(platform::CreateMenuFromTemplate(nested(platform::kMaxMenuDepth)), nullptr);
  EXPECT_EQ(platform::LiveMenuCount(), live);
  std::vector<MenuTemplateItem> deep = {{MF_STRING, 1, u"leaf", {}}};
  // Each round wraps the list so far in one more popup. After kMaxMenuDepth rounds the leaf lies
  // one level too deep, so the encoder throws.
  for (int depth = 0; depth < platform::kMaxMenuDepth; ++depth) deep = {{MF_POPUP, 0, u"p", deep}};
  EXPECT_THROW(platform::EncodeMenuTemplate(deep), std::invalid_argument);
}

TEST_F(MenuTest, DeepCopiesAreIndependent) {
  HMENU recent = nullptr;
  HMENU menu = FileMenu(&recent);
  HMENU copy = platform::CopyMenuDeep(menu, true);
  ASSERT_TRUE(copy);
  EXPECT_EQ(GetMenuItemCount(copy), 4);
  HMENU copiedRecent = GetSubMenu(copy, 2);
  ASSERT_TRUE(copiedRecent);
  EXPECT_NE(copiedRecent, recent);
  // Checks an item in the copy's submenu by its command. The original stays unchecked, so the
  // submenus are not shared.
  CheckMenuItem(copy, 20, MF_BYCOMMAND | MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND), MF_UNCHECKED);
  // Frees the original along with its submenu; the copy and its own submenu must outlive both.
  DestroyMenu(menu);
  EXPECT_TRUE(IsMenu(copiedRecent));
  EXPECT_EQ(Text(copy, 21, MF_BYCOMMAND), u"B");
}

}  // namespace
