/*
 * Checks the menu wrappers against the plain menu calls: who destroys a handle, how a copy relates
 * to its source, how items are found and changed, and how popups are tracked and menus loaded.
 * Each test works on the small two-level menu built by Fill. Menu state is shared by the process,
 * so the fixture resets it on both sides of a test and clears the popup script as well.
 */
#include "platform/owl/menu.h"

#include <gtest/gtest.h>

#include "platform/win32/resources.h"
#include "platform/win32/ui_script.h"
#include "tests/platform/window_test_support.h"

namespace {

using window_testing::WindowTest;

class OwlMenuTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    platform::ResetMenusForTesting();
  }
  // Undoes SetUp in reverse: the script and the menus go first, the windows of the base fixture
  // last.
  void TearDown() override {
    platform::ClearUiScript();
    platform::ResetMenusForTesting();
    WindowTest::TearDown();
  }

  // Colours: Red (1), Green (2), More > {Blue (3)}.
  static void Fill(TMenu& menu) {
    HMENU more = CreatePopupMenu();
    AppendMenuW(more, MF_STRING, 3, u"Blue");
    menu.AppendMenu(MF_STRING, 1, u"Red");
    menu.AppendMenu(MF_STRING | MF_CHECKED, 2, u"Green");
    // A submenu is passed as a handle in the id argument. From then on it belongs to menu and is
    // destroyed with it, so Fill does not destroy more.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
  }
};

TEST_F(OwlMenuTest, OwnedMenusAreDestroyedWithTheirObject) {
  HMENU owned = nullptr;
  HMENU wrapped = CreatePopupMenu();
  {
    TPopupMenu menu;
    ASSERT_TRUE(menu.IsOK());
    // The raw handle is kept because menu itself is gone by the time of the check.
    owned = menu;
    Fill(menu);
    // Wrapping an existing handle does not take it over, unlike the default constructor, which
    // makes and owns a new menu.
    TMenu wrapper(wrapped);
    EXPECT_EQ(wrapper.GetHandle(), wrapped);
  }
  EXPECT_FALSE(IsMenu(owned));
  EXPECT_TRUE(IsMenu(wrapped)) << "a wrapped menu stays its owner's";

  TMenu none(static_cast<HMENU>(nullptr));
  EXPECT_FALSE(none.IsOK());
  EXPECT_EQ(none.GetMenuItemCount(), 0u);
  EXPECT_FALSE(none.AppendMenu(MF_STRING, 1, u"x"));
}

TEST_F(OwlMenuTest, CopiesAreDeepAndIndependent) {
  TMenu original;
  Fill(original);
  TPopupMenu copy(original);
  ASSERT_EQ(copy.GetMenuItemCount(), 3u);
  EXPECT_EQ(copy.GetMenuString(1, MF_BYPOSITION), u"Green");
  EXPECT_EQ(copy.GetMenuState(2, MF_BYCOMMAND), MF_CHECKED);
  HMENU copiedMore = copy.GetSubMenu(2);
  ASSERT_TRUE(copiedMore);
  // The submenu is duplicated too. With a shared handle, a change to Blue would show in both
  // menus, and both owners would destroy it.
  EXPECT_NE(copiedMore, original.GetSubMenu(2));
  EXPECT_EQ(copy.GetMenuString(3, MF_BYCOMMAND), u"Blue");

  // Blue sits in the submenu, so finding it by command goes down the tree, and it must end in the
  // copy's own submenu.
  copy.CheckMenuItem(3, MF_BYCOMMAND | MF_CHECKED);
  copy.ModifyMenu(0, MF_BYPOSITION | MF_STRING, 1, u"Crimson");
  EXPECT_EQ(original.GetMenuState(3, MF_BYCOMMAND), MF_UNCHECKED);
  EXPECT_EQ(original.GetMenuString(1, MF_BYCOMMAND), u"Red");

  TMenu part;
  // Starts at position 1 and takes one item, which is Green with id 2.
  TMenu::DeepCopy(part, original, 1, 1);
  ASSERT_EQ(part.GetMenuItemCount(), 1u);
  EXPECT_EQ(part.GetMenuItemID(0), 2u);
  TMenu::DeepCopy(part, original, 5);  // past the end: nothing
  EXPECT_EQ(part.GetMenuItemCount(), 1u);
  const TMenu again(original);
  EXPECT_EQ(again.GetMenuItemCount(), 3u);
}

TEST_F(OwlMenuTest, ItemInfoAndRemoval) {
  TMenu menu;
  Fill(menu);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_DATA;
  info.dwItemData = 77;
  // false makes 1 a command id, so this is Red; as a position it would be Green.
  ASSERT_TRUE(menu.SetMenuItemInfo(1, false, info));
  // Cleared so that the 77 checked below can come from nowhere but the menu.
  info.dwItemData = 0;
  ASSERT_TRUE(menu.GetMenuItemInfo(1, false, info));
  EXPECT_EQ(info.dwItemData, 77u);
  EXPECT_TRUE(menu.EnableMenuItem(2, MF_BYCOMMAND | MF_GRAYED));
  EXPECT_FALSE(menu.EnableMenuItem(9, MF_BYCOMMAND | MF_GRAYED));
  // By command the deletion reaches Blue inside More; a second try finds nothing left and fails.
  EXPECT_TRUE(menu.DeleteMenu(3, MF_BYCOMMAND));
  EXPECT_FALSE(menu.RemoveMenu(3, MF_BYCOMMAND));
  EXPECT_EQ(menu.GetMenuString(99, MF_BYCOMMAND), u"");
}

TEST_F(OwlMenuTest, TracksThroughTheScriptAndLoadsFromResources) {
  HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 200, 100});
  TPopupMenu menu;
  Fill(menu);
  platform::UiScript script;
  script.popupMenu = [](const platform::PopupMenuRequest& request) {
    platform::PopupMenuAnswer answer;
    // Answers 3 only for x = 40, so the result also proves that the point was passed on.
    answer.command = request.point.x == 40 ? 3 : 0;
    return answer;
  };
  platform::ScopedUiScript scoped(script);
  // TPM_RETURNCMD makes the chosen command the return value.
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, TPoint(40, 50), 0, owner), 3);

  // An invented handle that serves as a key for registered resources, removed again at the end of
  // the test.
  const HMODULE module = reinterpret_cast<HMODULE>(0x6161);
  const auto bytes = platform::EncodeMenuTemplate({{MF_POPUP, 0, u"Page", {{MF_STRING, 5, u"No Pages", {}}}}});
  platform::RegisterResource(module, RT_MENU, MAKEINTRESOURCEW(108), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                             bytes);
  TMenu loaded(module, TResId(108));
  ASSERT_TRUE(loaded.IsOK());
  // The submenu belongs to loaded, so NoAutoDelete keeps page from destroying it a second time.
  TPopupMenu page(loaded.GetSubMenu(0), NoAutoDelete);
  EXPECT_EQ(page.GetMenuString(0, MF_BYPOSITION), u"No Pages");
  platform::UnregisterModuleResources(module);
}

}  // namespace
