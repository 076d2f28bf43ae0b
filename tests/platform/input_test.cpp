/*
 * Feeds simulated mouse, keyboard and clock input to a few windows and compares the messages they
 * receive, and their order, with what is expected. Received messages collect in a shared log,
 * which is cleared before a step that is to be judged alone. A handler registered for a window can
 * act on a message or answer it, so a test can play an application that captures the mouse, tracks
 * leaving or refuses activation. Capture, focus, key states and the clock carry over from step to
 * step within a test, so the order of the steps matters.
 */
#include "platform/win32/input.h"

#include <gtest/gtest.h>

#include "platform/com/sync.h"
#include "tests/platform/window_test_support.h"

namespace {

using platform::MouseButton;
using window_testing::Handlers;
using window_testing::Log;
using window_testing::Logged;
using window_testing::WindowTest;

// A top-level window at (100, 100) with two children side by side: the usual stage.
class InputTest : public WindowTest {
 protected:
  // The popup has no frame, so its client origin is its corner: left covers (100, 100) to (200,
  // 200) on the screen and right (200, 100) to (300, 200). The log is cleared last, after pumping,
  // so that creation and first-paint messages do not count in a test.
  void SetUp() override {
    WindowTest::SetUp();
    top = Create(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
    left = Child(top, {0, 0, 100, 100}, 1);
    right = Child(top, {100, 0, 200, 100}, 2);
    platform::PumpMessages();  // the first paint
    Log().clear();
  }

  // Asks for leave tracking on every mouse move, as the graph windows and buttons do.
  void TrackLeaveOnMove(HWND hwnd) {
    // A leave request is used up when its leave is posted, so it has to be renewed on each move.
    // Returning nullopt gives no answer of the handler's own to the message.
    Handlers()[hwnd] = [](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_MOUSEMOVE) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, h, HOVER_DEFAULT};
        TrackMouseEvent(&track);
      }
      return std::nullopt;
    };
  }

  // Made anew by SetUp for each test. A test may destroy or replace right, so code that runs later
  // must read the field and not keep an old handle.
  HWND top = nullptr;
  HWND left = nullptr;
  HWND right = nullptr;
};

TEST_F(InputTest, PressMoveReleaseGoToTheWindowUnderTheCursorWithKeyFlags) {
  platform::SetKeyStateForTesting(VK_SHIFT, true);
  platform::SimulateMouseDown(left, {10, 20});
  platform::SimulateMouseMove(left, {30, 40});
  // Nobody took the capture, so the release goes to the window it happens over, not to the one
  // that was pressed. Its flags lack MK_LBUTTON because the button is already up.
  platform::SimulateMouseUp(right, {5, 6});
  platform::SetKeyStateForTesting(VK_SHIFT, false);

  struct Expected {
    HWND hwnd;
    UINT message;
    WPARAM keys;
    POINT client;
  };
  const Expected kExpected[] = {
      {left, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, {10, 20}},
      {left, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, {30, 40}},
      {right, WM_LBUTTONUP, MK_SHIFT, {5, 6}},
  };
  std::vector<Logged> mouse;
  for (const Logged& m : Log()) {
    // The range leaves out WM_SETCURSOR, which is checked separately below.
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) mouse.push_back(m);
  }
  // Fatal, because the loop indexes kExpected by the size of the log.
  ASSERT_EQ(mouse.size(), std::size(kExpected));
  for (size_t i = 0; i < mouse.size(); ++i) {
    EXPECT_EQ(mouse[i].hwnd, kExpected[i].hwnd) << i;
    EXPECT_EQ(mouse[i].message, kExpected[i].message) << i;
    EXPECT_EQ(mouse[i].wParam, kExpected[i].keys) << i;
    EXPECT_EQ(PointOf(mouse[i].lParam), kExpected[i].client) << i;
  }
  // Each mouse message is preceded by WM_SETCURSOR to the same window.
  EXPECT_EQ(Sent(left, {WM_SETCURSOR, WM_LBUTTONDOWN}),
            (std::vector<UINT>{WM_SETCURSOR, WM_LBUTTONDOWN, WM_SETCURSOR}));
  POINT cursor;
  GetCursorPos(&cursor);
  // The last event was at (5, 6) in right: 100 + 100 + 5 = 205 and 100 + 0 + 6 = 106.
  EXPECT_EQ(cursor, (POINT{205, 106}));
  EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELPARAM(205, 106)));
}

TEST_F(InputTest, CaptureTakesTheMouseWhereverTheCursorIs) {
  Handlers()[left] = [](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_LBUTTONDOWN) SetCapture(h);
    if (message == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  };
  platform::SimulateMouseDown(left, {50, 50});
  EXPECT_EQ(GetCapture(), left);
  platform::SimulateMouseMove(left, {150, -30});  // over the right child, then above the window
  platform::SimulateMouseUp(left, {-60, 10});     // outside everything
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Sent(right, {WM_MOUSEMOVE, WM_LBUTTONUP, WM_SETCURSOR}), std::vector<UINT>{});
  // Positions stay relative to the capturing window, so they can be negative or beyond its size
  // and must be unpacked as signed values.
  EXPECT_EQ(PointOf(Last(left, WM_MOUSEMOVE).lParam), (POINT{150, -30}));
  EXPECT_EQ(PointOf(Last(left, WM_LBUTTONUP).lParam), (POINT{-60, 10}));
  // Zero, because ReleaseCapture hands the mouse to no other window.
  EXPECT_EQ(Last(left, WM_CAPTURECHANGED).lParam, 0);

  // The window losing the capture is told who has it now.
  SetCapture(left);
  EXPECT_EQ(SetCapture(right), left);
  EXPECT_EQ(Last(left, WM_CAPTURECHANGED).lParam, reinterpret_cast<LPARAM>(right));
  // Destroying the window that holds the capture must free it.
  DestroyWindow(right);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, MouseLeaveIsPostedOnceWhenTheCursorLeaves) {
  TrackLeaveOnMove(left);
  struct Step {
    const char* name;
    POINT screen;
    // A running total, not the count for this step alone.
    int leavesSoFar;
  };
  const Step kSteps[] = {
      {"into the left child", {110, 110}, 0},
      {"moving inside", {150, 150}, 0},
      {"onto the right sibling", {250, 150}, 1},
      {"further away", {390, 290}, 1},
      {"back in: tracking again", {120, 120}, 1},
      {"off every window", {10, 10}, 2},
  };
  for (const Step& s : kSteps) {
    // Going from right to (390, 290) adds no leave, since the request was spent on the way out of
    // left. The move to (120, 120) makes a new one, which the last step uses up.
    platform::SimulateMouseMoveScreen(s.screen);
    EXPECT_EQ(static_cast<int>(Sent(left, {WM_MOUSELEAVE}).size()), s.leavesSoFar) << s.name;
  }
  // The leave arrives before the move into the new window.
  Log().clear();
  platform::SimulateMouseMove(left, {5, 5});
  platform::SimulateMouseMove(right, {5, 5});
  EXPECT_EQ(SentAny({WM_MOUSELEAVE, WM_MOUSEMOVE}),
            (std::vector<std::pair<HWND, UINT>>{{left, WM_MOUSEMOVE}, {left, WM_MOUSELEAVE}, {right, WM_MOUSEMOVE}}));
}

TEST_F(InputTest, LeaveTrackingMeetsChildrenCaptureAndQueries) {
  // Asking while the cursor is elsewhere posts the leave at once.
  platform::SetCursorPosForTesting({10, 10});
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, left, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // The leave is posted, not sent, so it reaches the window only when messages are pumped. The
  // result shows that nothing else was waiting.
  EXPECT_EQ(platform::PumpMessages(), 1u);
  EXPECT_EQ(Sent(left, {WM_MOUSELEAVE}).size(), 1u);

  // A window's own child takes the mouse from it: that is a leave too.
  const HWND inner = Child(left, {40, 40, 60, 60});
  // Inside left but outside inner, so the request stays pending and no leave is posted yet.
  platform::SetCursorPosForTesting({105, 105});
  ASSERT_TRUE(TrackMouseEvent(&track));
  TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
  // A query writes its answer into the same structure, replacing the flags and the window.
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwFlags, TME_LEAVE);
  EXPECT_EQ(query.hwndTrack, left);
  platform::SimulateMouseMove(inner, {5, 5});
  EXPECT_EQ(Sent(left, {WM_MOUSELEAVE}).size(), 2u);

  // While the window holds the capture, the cursor may roam; the leave comes with the release.
  platform::SetCursorPosForTesting({105, 105});
  // The move into inner used up the earlier request, so tracking is asked for again.
  TrackMouseEvent(&track);
  SetCapture(left);
  platform::SimulateMouseMoveScreen({10, 10});
  EXPECT_EQ(Sent(left, {WM_MOUSELEAVE}).size(), 2u);
  ReleaseCapture();
  platform::PumpMessages();
  EXPECT_EQ(Sent(left, {WM_MOUSELEAVE}).size(), 3u);

  // Cancelled tracking posts nothing.
  platform::SetCursorPosForTesting({105, 105});
  TrackMouseEvent(&track);
  // A cancel names both the kind of tracking and the window whose request is dropped.
  TRACKMOUSEEVENT cancel{sizeof(cancel), TME_LEAVE | TME_CANCEL, left, 0};
  TrackMouseEvent(&cancel);
  platform::SimulateMouseMoveScreen({10, 10});
  EXPECT_EQ(Sent(left, {WM_MOUSELEAVE}).size(), 3u);

  // A structure size of 0 is refused; the next request fails because its handle names no window.
  TRACKMOUSEEVENT bad{0, TME_LEAVE, left, 0};
  EXPECT_FALSE(TrackMouseEvent(&bad));
  TRACKMOUSEEVENT gone{sizeof(gone), TME_LEAVE, reinterpret_cast<HWND>(uintptr_t{0x33}), 0};
  EXPECT_FALSE(TrackMouseEvent(&gone));
}

TEST_F(InputTest, HoverComesAfterTheCursorRestsOnTheTestClock) {
  platform::SimulateMouseMove(left, {10, 10});
  TRACKMOUSEEVENT track{sizeof(track), TME_HOVER, left, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // The default hover time is 400 ms here, so 399 ms is one short.
  platform::AdvanceClock(399);
  EXPECT_TRUE(Sent(left, {WM_MOUSEHOVER}).empty());
  // This small move does not restart the wait: the hover comes 400 ms after the request and
  // reports the current position, not the one where the wait began.
  platform::SimulateMouseMove(left, {12, 12});  // within the 4 x 4 hover rectangle
  platform::AdvanceClock(1);
  ASSERT_EQ(Sent(left, {WM_MOUSEHOVER}).size(), 1u);
  EXPECT_EQ(PointOf(Last(left, WM_MOUSEHOVER).lParam), (POINT{12, 12}));

  // Hover tracking is used up as well and must be asked for again.
  TrackMouseEvent(&track);
  platform::AdvanceClock(300);
  platform::SimulateMouseMove(left, {30, 30});  // outside it: the wait starts again
  // 600 ms have passed since the request but only 300 since the move, so the hover is still 100 ms
  // away.
  platform::AdvanceClock(300);
  EXPECT_EQ(Sent(left, {WM_MOUSEHOVER}).size(), 1u);
  platform::AdvanceClock(100);
  EXPECT_EQ(Sent(left, {WM_MOUSEHOVER}).size(), 2u);
}

TEST_F(InputTest, FocusMessagesNameTheOtherWindow) {
  SetFocus(left);
  Log().clear();
  EXPECT_EQ(SetFocus(right), left);
  EXPECT_EQ(SentAny({WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<std::pair<HWND, UINT>>{{left, WM_KILLFOCUS}, {right, WM_SETFOCUS}}));
  // Each message carries the other side in wParam: the loser learns who gets the focus, the winner
  // who had it.
  EXPECT_EQ(Last(left, WM_KILLFOCUS).wParam, reinterpret_cast<WPARAM>(right));
  EXPECT_EQ(Last(right, WM_SETFOCUS).wParam, reinterpret_cast<WPARAM>(left));
  EXPECT_EQ(SetFocus(right), right);  // no messages when nothing changes
  // The null window counts messages for all windows; the two are those of the first change.
  EXPECT_EQ(Sent(nullptr, {WM_KILLFOCUS, WM_SETFOCUS}).size(), 2u);

  struct Case {
    const char* name;
    // The lambdas capture this and not the handle, so they act on the right that the loop has just
    // created.
    std::function<void()> act;
    bool toParent;  // else nowhere
  };
  const Case kCases[] = {
      {"disabled", [this] { EnableWindow(right, FALSE); }, false},
      {"hidden", [this] { ShowWindow(right, SW_HIDE); }, true},
      {"destroyed", [this] { DestroyWindow(right); }, true},
  };
  for (const Case& c : kCases) {
    right = Child(top, {100, 0, 200, 100}, 2);
    SetFocus(right);
    c.act();
    // A disabled window loses the focus to nobody, while a hidden or destroyed one passes it to
    // its parent.
    EXPECT_EQ(GetFocus(), c.toParent ? top : nullptr) << c.name;
    // In the last case the window is already gone.
    if (IsWindow(right)) DestroyWindow(right);
  }
  // Disabling sends WM_CANCELMODE first, which takes the capture away.
  Log().clear();
  SetCapture(left);
  EnableWindow(left, FALSE);
  EXPECT_EQ(Sent(left, {WM_CANCELMODE, WM_CAPTURECHANGED, WM_ENABLE}),
            (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED, WM_ENABLE}));
  EXPECT_EQ(GetCapture(), nullptr);
  // EnableWindow returns whether the window was disabled before, so TRUE confirms the call above
  // took effect.
  EXPECT_TRUE(EnableWindow(left, TRUE));
}

TEST_F(InputTest, ActivationByShowingByFocusAndByClicking) {
  const HWND other = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {600, 100, 800, 300});
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), other);  // DefWindowProc's WM_ACTIVATE focuses the window
  // Focusing a child activates the top-level window it belongs to.
  SetFocus(left);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(Last(other, WM_ACTIVATE).wParam, WA_INACTIVE);

  // A popup shown without activation (a tooltip) takes neither activation nor focus.
  const HWND tip = Create(WS_POPUP | WS_DISABLED | WS_BORDER, {150, 150, 250, 170}, left);
  // The popup was created without WS_VISIBLE, so this call alone decides whether showing it
  // activates it.
  ShowWindow(tip, SW_SHOWNOACTIVATE);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), left);
  // ... and the mouse over it reaches the window beneath.
  platform::SimulateMouseMoveScreen({160, 160});
  // (160, 160) lies in both the popup and left; the popup is passed over because it is disabled.
  EXPECT_TRUE(Sent(tip, {WM_MOUSEMOVE}).empty());
  EXPECT_EQ(Last(left, WM_MOUSEMOVE).message, WM_MOUSEMOVE);

  // A click into an inactive window activates it first, unless it eats the click.
  platform::SimulateClick(other, {10, 10});
  EXPECT_EQ(GetActiveWindow(), other);
  // The high word of wParam holds the minimised state, so only the low word is compared.
  EXPECT_EQ(LOWORD(Last(other, WM_ACTIVATE).wParam), WA_CLICKACTIVE);
  EXPECT_EQ(Sent(other, {WM_MOUSEACTIVATE, WM_LBUTTONDOWN}), (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN}));
  Handlers()[top] = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATEANDEAT;
    return std::nullopt;
  };
  platform::SimulateClick(left, {10, 10});  // the child asks its parent
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(Sent(left, {WM_LBUTTONDOWN}).size(), 0u);
  // Only the press is eaten; the release still arrives, so a window must cope with a button-up
  // that had no button-down.
  EXPECT_EQ(Sent(left, {WM_LBUTTONUP}).size(), 1u);
  EXPECT_EQ(GetLastActivePopup(other), other);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  const HWND dbl = Create(WS_CHILD | WS_VISIBLE, {0, 100, 100, 200}, top, 3, 0, window_testing::kLoggedDblClk);
  struct Case {
    const char* name;
    HWND hwnd;
    DWORD pause;
    POINT second;
    UINT expected;
  };
  // The limits are inclusive in time and tight in place: 500 ms still counts and 501 does not, 2
  // pixels off still counts and 3 do not.
  const Case kCases[] = {
      {"quick and still", dbl, 500, {10, 10}, WM_LBUTTONDBLCLK},
      {"too slow", dbl, 501, {10, 10}, WM_LBUTTONDOWN},
      {"moved 3 pixels", dbl, 0, {13, 10}, WM_LBUTTONDOWN},
      {"moved 2 pixels", dbl, 0, {12, 8}, WM_LBUTTONDBLCLK},
      {"class without CS_DBLCLKS", left, 0, {10, 10}, WM_LBUTTONDOWN},
  };
  for (const Case& c : kCases) {
    // Longer than the 500 ms limit, so the last click of one case cannot pair with the first of
    // the next.
    platform::AdvanceClock(1000);  // forget earlier clicks
    platform::SimulateClick(c.hwnd, {10, 10});
    platform::AdvanceClock(c.pause);
    // Drops the first click, so that only the second one is judged.
    Log().clear();
    platform::SimulateClick(c.hwnd, c.second);
    EXPECT_EQ(Sent(c.hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), std::vector<UINT>{c.expected}) << c.name;
  }
  // A third quick click starts over.
  platform::AdvanceClock(1000);
  Log().clear();
  for (int i = 0; i < 3; ++i) platform::SimulateClick(dbl, {10, 10});
  EXPECT_EQ(Sent(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(InputTest, KeysGoToTheFocusAndBecomeCharacters) {
  struct Case {
    const char* name;
    std::vector<int> held;
    int key;
    std::vector<UINT> messages;
    // Zero means that no WM_CHAR is expected.
    char16_t ch;
  };
  const Case kCases[] = {
      {"letter", {}, 'A', {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u'a'},
      {"shifted letter", {VK_SHIFT}, 'A', {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u'A'},
      {"digit", {}, '5', {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u'5'},
      {"decimal point", {}, VK_OEM_PERIOD, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u'.'},
      {"minus", {}, VK_SUBTRACT, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u'-'},
      {"space", {}, VK_SPACE, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u' '},
      {"tab", {}, VK_TAB, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u'\t'},
      {"arrow: no character", {}, VK_LEFT, {WM_KEYDOWN, WM_KEYUP}, 0},
      {"control letter", {VK_CONTROL}, 'C', {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 3},
  };
  SetFocus(left);
  for (const Case& c : kCases) {
    // Held keys go down before the log is cleared and come up after the checks, so their state
    // does not leak into the next case.
    for (int k : c.held) platform::SetKeyStateForTesting(k, true);
    Log().clear();
    platform::SimulateKeyPress(c.key);
    // The messages come back in order of arrival, not in the order of the filter, so this also
    // proves that the character falls between key down and key up.
    EXPECT_EQ(Sent(left, {WM_KEYDOWN, WM_KEYUP, WM_CHAR}), c.messages) << c.name;
    if (c.ch) {
      EXPECT_EQ(Last(left, WM_CHAR).wParam, static_cast<WPARAM>(c.ch)) << c.name;
    }
    EXPECT_EQ(Last(left, WM_KEYDOWN).wParam, static_cast<WPARAM>(c.key)) << c.name;
    for (int k : c.held) platform::SetKeyStateForTesting(k, false);
  }
  // Key state: down while held, toggled by each press.
  platform::SimulateKeyDown(VK_CAPITAL);
  // 0x8000 is the bit for a key that is down and 0x0001 the toggle bit. After the release only the
  // toggle is left, which gives 1 below.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 0x8001, 0x8001);
  EXPECT_LT(GetAsyncKeyState(VK_CAPITAL), 0);
  platform::SimulateKeyUp(VK_CAPITAL);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
  Log().clear();
  platform::SimulateKeyPress('B');
  EXPECT_EQ(Last(left, WM_CHAR).wParam, static_cast<WPARAM>(u'B'));  // caps lock on

  // Without a focus, keys go to the active window as system keys.
  SetFocus(nullptr);
  Log().clear();
  // With the focus cleared, top is still the active window.
  platform::SimulateKeyPress(VK_F1);
  EXPECT_EQ(Sent(top, {WM_SYSKEYDOWN, WM_SYSKEYUP}), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
  SetFocus(right);
  platform::SimulateText(u"1e-7");
  std::u16string typed;
  for (const Logged& m : Log()) {
    if (m.hwnd == right && m.message == WM_CHAR) typed += static_cast<char16_t>(m.wParam);
  }
  // Caps lock is still on from above, yet the e arrives in lower case: simulated text is delivered
  // as given.
  EXPECT_EQ(typed, u"1e-7");
}

TEST_F(InputTest, WheelAndNonClientMouse) {
  const HWND framed = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {500, 500, 700, 700});
  // The wheel goes to the window under the cursor and up to its parent by default.
  platform::SimulateMouseWheel(left, {5, 5}, -WHEEL_DELTA);
  const Logged wheel = Last(top, WM_MOUSEWHEEL);
  // The delta is signed: without the cast, -120 would read as 65416.
  EXPECT_EQ(static_cast<SHORT>(HIWORD(wheel.wParam)), -WHEEL_DELTA);
  EXPECT_EQ(PointOf(wheel.lParam), (POINT{105, 105}));  // screen coordinates
  EXPECT_EQ(Sent(left, {WM_MOUSEWHEEL}).size(), 1u);

  // A press on the caption is a non-client press, with the hit-test code.
  platform::SimulateMouseDown(framed, {0, -10});
  // Client y = -10 is above the client area, which on this framed window is the caption.
  const Logged press = Last(framed, WM_NCLBUTTONDOWN);
  EXPECT_EQ(press.wParam, static_cast<WPARAM>(HTCAPTION));
  EXPECT_TRUE(Sent(framed, {WM_LBUTTONDOWN}).empty());
  // Pairs the press above so that the button does not stay down.
  platform::SimulateMouseUp(framed, {0, -10});
}

TEST_F(InputTest, CursorsAreStableHandles) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  const HCURSOR sizing = LoadCursorW(nullptr, IDC_SIZEWE);
  EXPECT_NE(sizing, arrow);
  EXPECT_EQ(platform::CursorResourceId(sizing), 32644u);
  // An id that belongs to no system cursor gives null.
  EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(uintptr_t{1})), nullptr);
  // The class cursor is set over the client area through DefWindowProc's WM_SETCURSOR.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  wc.lpszClassName = u"CrossCursor";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  const HWND cross = CreateWindowExW(0, u"CrossCursor", nullptr, WS_CHILD | WS_VISIBLE, 0, 100, 50, 50, top,
                                     nullptr, nullptr, nullptr);
  // Starts from a different cursor, so that the check below proves the move changed it.
  SetCursor(arrow);
  platform::SimulateMouseMove(cross, {10, 10});
  EXPECT_EQ(GetCursor(), wc.hCursor);
}

// The tooltip button's sequence: hovering starts a 500 ms timer on each move, the tick shows
// a popup that takes no focus, leaving stops it.
TEST_F(InputTest, HoverTimerAndLeaveDriveATooltip) {
  HWND tip = nullptr;
  Handlers()[left] = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    switch (message) {
      case WM_MOUSEMOVE: {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, h, HOVER_DEFAULT};
        TrackMouseEvent(&track);
        // Setting a timer with the same window and id replaces the running one, so each move
        // begins a new 500 ms.
        SetTimer(h, 1, 500, nullptr);
        return 0;
      }
      case WM_TIMER: {
        // Timers repeat until killed; without this a second popup would be made and the handle of
        // the first lost.
        KillTimer(h, 1);
        POINT p;
        GetCursorPos(&p);
        // A box of 100 x 20 pixels, 3 to the left of the cursor and 19 below it.
        tip = Create(WS_POPUP | WS_DISABLED | WS_BORDER, {p.x - 3, p.y + 19, p.x + 97, p.y + 39}, h);
        ShowWindow(tip, SW_SHOWNOACTIVATE);
        return 0;
      }
      case WM_MOUSELEAVE:
        KillTimer(h, 1);
        if (tip) DestroyWindow(tip);
        tip = nullptr;
        return 0;
      default: return std::nullopt;
    }
  };
  // Gives the focus to a known window, so that the later check can show the popup did not take it.
  SetFocus(right);
  platform::SimulateMouseMove(left, {20, 20});
  platform::AdvanceClock(300);
  platform::SimulateMouseMove(left, {22, 20});  // restarts the count-down
  // 799 ms after the first move but only 499 after the second, so the tick is still 1 ms away.
  platform::AdvanceClock(499);
  EXPECT_EQ(tip, nullptr);
  platform::AdvanceClock(1);
  ASSERT_NE(tip, nullptr);
  RECT r;
  GetWindowRect(tip, &r);
  // The second move put the cursor at screen (122, 120), so the corner is at (119, 139).
  EXPECT_EQ((POINT{r.left, r.top}), (POINT{100 + 22 - 3, 100 + 20 + 19}));
  EXPECT_EQ(GetFocus(), right);
  // Off every window: the leave handler destroys the popup and clears tip.
  platform::SimulateMouseMoveScreen({5, 5});
  EXPECT_EQ(tip, nullptr);
}

}  // namespace
