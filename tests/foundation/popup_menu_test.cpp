/*
 * Drives a button that opens a popup menu, in a simulated windowing layer where a script answers
 * in place of the user. The fixture builds a dialog, a button and the PopupMenu object, then fills
 * the menu. A click makes the menu ask the current script for an answer; the effects are read back
 * from the menu's check marks, the commands the dialog kept, the focus and the recorded drawing.
 * Windowing, menus and scripts are shared state, so they're reset before and after each test.
 */
#include "foundation/controls/popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/display_surface.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/win32/input.h"
#include "platform/win32/menu.h"
#include "platform/win32/message_box.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/timer.h"
#include "platform/win32/ui_script.h"

namespace {

// Member-wise equality lets a test compare the whole command list, so missing, extra or reordered
// commands all fail.
struct Command {
  uint id;
  uint code;
  HWND control;
  friend bool operator==(const Command&, const Command&) = default;
};

// The dialog the button sits in: it keeps the commands it gets.
class Dialog : public TWindow {
 public:
  Dialog() : TWindow(nullptr, u"Dialog") {
    Attr.Style |= WS_VISIBLE;
    Attr.X = 100;
    Attr.Y = 100;
    Attr.W = 300;
    Attr.H = 200;
  }
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override {
    // Commands are only stored and not passed to the base class, so the dialog stays open whatever
    // id arrives.
    commands.push_back({id, notifyCode, hWndCtl});
    return 0;
  }
  std::vector<Command> commands;
};

// The function runs when a menu is shown, not here, so anything it captures by reference must
// outlive the script.
platform::UiScript MenuScript(std::function<platform::PopupMenuAnswer(const platform::PopupMenuRequest&)> answer) {
  platform::UiScript script;
  script.popupMenu = std::move(answer);
  return script;
}

platform::UiScript Choose(UINT command) {
  // Captured by value, because the lambda runs after Choose has returned.
  return MenuScript([command](const platform::PopupMenuRequest&) {
    platform::PopupMenuAnswer answer;
    answer.command = command;
    return answer;
  });
}

size_t MenusShown() {
  size_t n = 0;
  // The comparison adds 0 or 1. Records pile up from the clearing in SetUp, so the result is a
  // running total for the test.
  for (const auto& record : platform::UiRecords()) n += record.kind == platform::UiKind::kPopupMenu;
  return n;
}

class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    platform::ResetMenusForTesting();
    platform::ClearUiScript();
    platform::ClearUiRecords();
    dialog_ = std::make_unique<Dialog>();
    ASSERT_TRUE(dialog_->Create());
    button_ = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 20, 20, 100, 24,
                              dialog_->GetHandle(), reinterpret_cast<HMENU>(PopupMenu::kControlId), nullptr, nullptr);
    ASSERT_TRUE(button_);
    // Only a plain pointer is kept here; it dangles once dialog_ is reset.
    popup_ = new PopupMenu(dialog_.get());  // the dialog object owns it
    ASSERT_TRUE(popup_->Create());
    // One (101), More > {Two (201), Three (202)}, Four (104).
    HMENU more = CreatePopupMenu();
    AppendMenuW(more, MF_STRING, 201, u"Two");
    AppendMenuW(more, MF_STRING, 202, u"Three");
    ExclusivePopupMenu& menu = popup_->GetPopup();
    menu.AppendMenu(MF_STRING, 101, u"&One");
    // With MF_POPUP the id argument carries the submenu's handle, so this entry has no command id
    // of its own and the tests look it up by position 1.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
    menu.AppendMenu(MF_STRING, 104, u"Four");
  }
  void TearDown() override {
    // The windows go first, while the simulated windowing they belong to is still in its normal
    // state.
    dialog_.reset();
    platform::ClearUiScript();
    platform::ResetMenusForTesting();
    platform::ResetWindowingForTesting();
  }

  // A lookup by command also finds items inside submenus, such as 202; a lookup by position sees
  // just the top level.
  UINT State(UINT item, UINT flags) const { return popup_->GetPopup().GetMenuState(item, flags); }
  // Clicks far enough apart not to make a double click.
  void Click() {
    platform::AdvanceClock(GetDoubleClickTime() + 1);
    platform::SimulateClick(button_, POINT{5, 5});
  }

  std::unique_ptr<Dialog> dialog_;
  HWND button_ = nullptr;
  PopupMenu* popup_ = nullptr;
};

TEST_F(PopupMenuTest, ChoosingChecksExclusivelyAcrossSubmenusAndMarksThePath) {
  platform::PopupMenuRequest seen;
  platform::ScopedUiScript script(MenuScript([&](const platform::PopupMenuRequest& request) {
    seen = request;
    platform::PopupMenuAnswer answer;
    answer.command = 202;
    return answer;
  }));
  Click();
  RECT bounds{};
  GetWindowRect(button_, &bounds);
  EXPECT_EQ(seen.owner, button_);
  EXPECT_EQ(seen.point, (POINT{bounds.right, bounds.bottom})) << "below the button, right-aligned";
  EXPECT_EQ(seen.flags & TPM_RIGHTALIGN, TPM_RIGHTALIGN);

  EXPECT_EQ(popup_->GetPopup().GetCheckedId(), 202);
  EXPECT_EQ(State(202, MF_BYCOMMAND), MF_CHECKED);
  // Masked, because for an entry that opens a submenu GetMenuState also returns the popup flag and
  // the number of subitems.
  EXPECT_EQ(State(1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED) << "the submenu entry on the path";
  EXPECT_EQ(State(101, MF_BYCOMMAND), MF_UNCHECKED);
  // Order matters: first the item's own command, which like any menu command has code 0 and no
  // control, then the button's notification that the selection changed.
  const std::vector<Command> expected = {{202, 0, nullptr}, {PopupMenu::kControlId, PopupMenu::kSelectionChanged, button_}};
  EXPECT_EQ(dialog_->commands, expected);
  EXPECT_EQ(GetFocus(), button_) << "the button keeps the focus";

  // Another choice takes every other mark away, the path too.
  platform::ScopedUiScript next(Choose(101));
  Click();
  EXPECT_EQ(State(101, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(State(202, MF_BYCOMMAND), MF_UNCHECKED);
  EXPECT_EQ(State(1, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(popup_->GetPopup().GetCheckedId(), 101);
}

TEST_F(PopupMenuTest, TheClickThatClosesThePopupOnTheButtonDoesNotReopenIt) {
  RECT bounds{};
  GetWindowRect(button_, &bounds);
  const POINT overButton{bounds.left + 5, bounds.top + 5};
  platform::ScopedUiScript script(MenuScript([&](const platform::PopupMenuRequest&) {
    platform::PopupMenuAnswer answer;
    // The menu is dismissed by a press that lands on the button itself, which would otherwise
    // count as a fresh click on it.
    answer.cursorAt = overButton;
    answer.closingClick = true;
    return answer;
  }));
  Click();
  EXPECT_EQ(MenusShown(), 1u) << "the closing click was eaten";
  // The guard is already down when the first click is over; were it still up, the second click
  // would be swallowed too.
  EXPECT_FALSE(popup_->GetReopenGuard());
  Click();
  EXPECT_EQ(MenusShown(), 2u) << "the next click opens it again";
}

TEST_F(PopupMenuTest, WithRestoreFocusTheFocusGoesBackWhereItWas) {
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 20, 60, 100, 20, dialog_->GetHandle(),
                              reinterpret_cast<HMENU>(77), nullptr, nullptr);
  // Cancelled with the cursor away from the button, so each click opens the popup.
  platform::ScopedUiScript script(MenuScript([](const platform::PopupMenuRequest&) {
    platform::PopupMenuAnswer answer;
    answer.cursorAt = POINT{5, 5};
    return answer;
  }));
  for (bool restore : {false, true}) {
    // The two passes differ in pmoRestoreFocus alone, so the different focus at the end comes from
    // that option.
    popup_->SetOptions(pmoExclusiveCheck | pmoShowSelection | (restore ? pmoRestoreFocus : 0));
    SetFocus(edit);
    Click();
    EXPECT_EQ(GetFocus(), restore ? edit : button_) << restore;
  }
  // Confirms that both passes really showed a menu, without which the focus checks would prove
  // little.
  EXPECT_EQ(MenusShown(), 2u);
}

TEST_F(PopupMenuTest, TheSpaceBarOpensThePopupOtherKeysDoNot) {
  platform::ScopedUiScript script(Choose(0));
  // Simulated keys name no window, so the button has to hold the focus to receive them.
  SetFocus(button_);
  platform::SimulateKeyPress('A');
  EXPECT_EQ(MenusShown(), 0u);
  platform::SimulateKeyPress(VK_SPACE);
  EXPECT_EQ(MenusShown(), 1u);
}

TEST_F(PopupMenuTest, ItemsWithADialogButtonIdAreNotPassedOnAsCommands) {
  // IDOK and IDCANCEL would close an ordinary dialog if they reached it as commands.
  popup_->GetPopup().AppendMenu(MF_STRING, IDOK, u"Red");
  popup_->GetPopup().AppendMenu(MF_STRING, IDCANCEL, u"Green");
  for (UINT id : {UINT(IDOK), UINT(IDCANCEL)}) {
    dialog_->commands.clear();
    platform::ScopedUiScript script(Choose(id));
    Click();
    EXPECT_EQ(popup_->GetPopup().GetCheckedId(), static_cast<int>(id));
    // An ordinary item sends two commands; here the item's own is held back, while the check mark
    // and the notification stay.
    const std::vector<Command> expected = {{PopupMenu::kControlId, PopupMenu::kSelectionChanged, button_}};
    EXPECT_EQ(dialog_->commands, expected) << "the dialog must not end on a colour";
  }
}

TEST_F(PopupMenuTest, CommandsOfOtherItemsGetTheOrdinaryHandling) {
  popup_->GetPopup().CheckItem(101);
  // Sent straight to the button with an id that isn't in the menu, so the checked item must stay
  // as it was.
  SendMessageW(button_, WM_COMMAND, 999, 0);
  EXPECT_EQ(popup_->GetPopup().GetCheckedId(), 101);
  for (const Command& c : dialog_->commands) EXPECT_NE(c.code, PopupMenu::kSelectionChanged);
  // An id nobody has is still remembered by a check from outside, and marks nothing.
  popup_->GetPopup().CheckItem(555);
  EXPECT_EQ(popup_->GetPopup().GetCheckedId(), 555);
  // Checking is exclusive even when the new id matches no item, so the old mark is still removed.
  EXPECT_EQ(State(101, MF_BYCOMMAND), MF_UNCHECKED);
}

TEST_F(PopupMenuTest, OwnerDrawnItemsMeasureAndDrawTheirTextAndCheckMark) {
  popup_->SetOptions(pmoExclusiveCheck | pmoItemText | pmoShowSelection);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
  info.fType = MFT_OWNERDRAW;
  info.fState = MFS_CHECKED;
  info.wID = 301;
  WCHAR text[] = u"&Drawn";
  info.dwTypeData = text;
  // Inserted at position 0, so its rectangle is the first one in the drawing record.
  ASSERT_TRUE(popup_->GetPopup().InsertMenuItem(0, true, info));
  platform::ScopedUiScript script(Choose(0));
  Click();
  const auto drawings = platform::LastMenuDrawings();
  ASSERT_FALSE(drawings.empty());
  EXPECT_EQ(drawings[0].itemRects[0], (RECT{3, 3, 3 + 100 + 12, 23})) << "100 x 20 and the check column";
  const std::string drawing = drawings[0].log->Text();
  const COLORREF menu = GetSysColor(COLOR_MENU);
  // The fill uses the system menu colour, so the expected text is built from it at run time. The
  // cell is 13 pixels square, and (20 - 13) / 2 = 3 pixels below the row's top at 3 gives 6.
  const std::string cell = "FillRect((3,6,16,19),brush BS_SOLID RGB(" + std::to_string(GetRValue(menu)) + "," +
                           std::to_string(GetGValue(menu)) + "," + std::to_string(GetBValue(menu)) + "))";
  EXPECT_NE(drawing.find(cell), std::string::npos) << "the check-mark cell\n" << drawing;
  // The text starts 3 pixels right of the cell, 16 + 3 = 19, and the ampersand is gone from it.
  EXPECT_NE(drawing.find("DrawTextW(\"Drawn\",(19,6,112,20),0x4)"), std::string::npos) << drawing;
}

TEST_F(PopupMenuTest, TheFaceShowsTheCheckedItemBesideTheArrow) {
  popup_->SetOptions(pmoExclusiveCheck | pmoItemText | pmoShowSelection);
  popup_->GetPopup().CheckItem(101);
  // The button is 100 wide and the arrow takes one scroll-bar width at its right, so the item's
  // text has to end there.
  const int arrowLeft = 100 - GetSystemMetrics(SM_CXHSCROLL);
  const std::string content = "DrawTextW(\"One\",(3,3," + std::to_string(arrowLeft) + ",21),0x4)";
  // The dialog hands the button's WM_DRAWITEM to the button's object.
  HDC dc = platform::CreateRecordingDC(200, 100);
  DRAWITEMSTRUCT draw{ODT_BUTTON, PopupMenu::kControlId, 0, ODA_DRAWENTIRE, 0, button_, dc, RECT{0, 0, 100, 24}, 0};
  SendMessageW(dialog_->GetHandle(), WM_DRAWITEM, PopupMenu::kControlId, reinterpret_cast<LPARAM>(&draw));
  const std::string text = platform::RecordingOf(dc)->Text();
  EXPECT_NE(text.find(content), std::string::npos) << text;
  DeleteDC(dc);
  // So the owner-drawn button painting itself shows its face.
  platform::ClearWindowRecording(button_);
  InvalidateRect(button_, nullptr, TRUE);
  // Forces the paint at once, so the recording is complete when it's read.
  UpdateWindow(button_);
  const std::string painted = platform::WindowRecording(button_)->Text();
  EXPECT_NE(painted.find(content), std::string::npos) << painted;
}

}  // namespace
