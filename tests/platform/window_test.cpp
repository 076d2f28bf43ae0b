/*
 * These tests drive the window layer through the Win32 calls and check what comes back: return
 * values, last errors, rectangles and the messages that reached a window procedure. Windows belong
 * to classes whose procedure writes each message to a shared log, then lets a per-window or
 * catch-all handler answer before DefWindowProc. Because creation and setup fill that log too, a
 * test clears it just before the step it measures. Posted messages and pending paints arrive when
 * the test pumps, peeks or updates a window, while sent messages have already been logged when the
 * call returns.
 */
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"
#include "tests/platform/window_test_support.h"

namespace {

using window_testing::Handler;
using window_testing::Handlers;
using window_testing::Log;
using window_testing::WindowTest;

class WindowsTest : public WindowTest {};

// Checks both sides of creation: the messages and CREATESTRUCT the procedure sees, and the state
// that can be queried afterwards.
TEST_F(WindowsTest, CreationSendsItsMessagesInOrderWithTheCreateStruct) {
  const HWND parent = Create(WS_POPUP | WS_VISIBLE, {100, 50, 400, 350});
  Log().clear();
  CREATESTRUCTW seen{};
  // The child's handle is unknown until CreateWindowExW returns, so a handler keyed by window
  // could not catch WM_CREATE. The struct is copied because the pointer in lParam is good only
  // during the message.
  window_testing::AnyHandler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTW*>(lParam);
    return std::nullopt;
  };
  int marker = 7;
  // For a WS_CHILD window the menu argument carries the control id, which GetDlgCtrlID and
  // GetDlgItem use below. The address of marker must come through unchanged as the creation
  // parameter.
  const HWND child = CreateWindowExW(WS_EX_CLIENTEDGE, window_testing::kLogged, u"Title",
                                     WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, parent,
                                     reinterpret_cast<HMENU>(intptr_t{1012}), nullptr, &marker);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Sent(child, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGED}),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGED}));
  EXPECT_EQ(seen.lpCreateParams, &marker);
  EXPECT_EQ(seen.hwndParent, parent);
  // RECT is only a holder for four numbers here: 30 and 40 are a width and a height, not a right
  // and bottom edge.
  EXPECT_EQ((RECT{seen.x, seen.y, seen.cx, seen.cy}), (RECT{10, 20, 30, 40}));
  EXPECT_EQ(seen.dwExStyle, WS_EX_CLIENTEDGE);
  // The client edge takes 2 pixels on each side; WM_SIZE and WM_MOVE report the client area.
  EXPECT_EQ(PointOf(Last(child, WM_SIZE).lParam), (POINT{26, 36}));
  // The child sits at 10, 20 in its parent, so its client area starts at 10 + 2 and 20 + 2.
  EXPECT_EQ(PointOf(Last(child, WM_MOVE).lParam), (POINT{12, 22}));
  EXPECT_EQ(GetDlgCtrlID(child), 1012);
  EXPECT_EQ(GetDlgItem(parent, 1012), child);
  EXPECT_EQ(GetParent(child), parent);
  char16_t text[16];
  // The returned length leaves out the terminator: five characters for "Title".
  EXPECT_EQ(GetWindowTextW(child, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"Title");
  EXPECT_TRUE(IsWindowVisible(child));
}

// A refused creation must return null and still send the matching teardown messages; bad arguments
// must fail with their own error code.
TEST_F(WindowsTest, CreationFailsCleanly) {
  struct Case {
    const char* name;
    UINT refused;  // the message answered with failure
    LRESULT answer;
    std::vector<UINT> messages;
  };
  // Refusing WM_NCCREATE ends with WM_NCDESTROY alone, since WM_CREATE was not reached. Refusing
  // WM_CREATE with -1 brings WM_DESTROY as well.
  const Case kCases[] = {
      {"WM_NCCREATE false", WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
      {"WM_CREATE -1", WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : kCases) {
    Log().clear();
    window_testing::AnyHandler() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == c.refused) return c.answer;
      return std::nullopt;
    };
    EXPECT_EQ(Create(WS_POPUP, {0, 0, 10, 10}), nullptr) << c.name;
    // No handle comes back from a failed creation, so the log is searched with null, which matches
    // the messages of any window. Clearing the log at the top of the loop keeps the cases apart.
    EXPECT_EQ(Sent(nullptr, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}), c.messages) << c.name;
  }
  // The handler refers to the loop's locals, so it has to go before any further window is created.
  window_testing::AnyHandler() = nullptr;
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // A child needs a parent: none at all and a handle that names no window are told apart by the
  // error code.
  EXPECT_EQ(Create(WS_CHILD, {0, 0, 1, 1}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
  EXPECT_EQ(Create(WS_CHILD, {0, 0, 1, 1}, reinterpret_cast<HWND>(uintptr_t{0x999})), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Each case gives the client area left from a 200 x 100 window. A dialog frame takes 3 pixels a
// side and the caption 19, so the width is 200 - 6 = 194, the height 100 - 3 - 19 - 3 = 75 and the
// client origin (3, 22).
TEST_F(WindowsTest, StylesFixTheNonClientFrame) {
  struct Case {
    const char* name;
    DWORD style;
    DWORD exStyle;
    RECT client;       // of a 200 x 100 window
    POINT clientOrigin;  // on the screen, for a window at (0, 0)
  };
  const Case kCases[] = {
      {"bare popup", WS_POPUP, 0, {0, 0, 200, 100}, {0, 0}},
      {"popup with a border (tooltip)", WS_POPUP | WS_DISABLED | WS_BORDER, 0, {0, 0, 198, 98}, {1, 1}},
      {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {0, 0, 196, 96}, {2, 2}},
      {"dialog frame and caption", WS_POPUP | WS_CAPTION, 0, {0, 0, 194, 75}, {3, 22}},
      {"overlapped gets a caption", WS_OVERLAPPEDWINDOW, 0, {0, 0, 192, 73}, {4, 23}},
      {"tool window caption", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {0, 0, 194, 79}, {3, 18}},
      {"scroll bars", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 184, 84}, {0, 0}},
  };
  for (const Case& c : kCases) {
    const HWND hwnd = Create(c.style, {0, 0, 200, 100}, nullptr, 0, c.exStyle);
    ASSERT_NE(hwnd, nullptr) << c.name;
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client, c.client) << c.name;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin, c.clientOrigin) << c.name;
    // The style is read back from the window instead of taken from the case, so any bits that
    // creation changes are counted.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    // AdjustWindowRectEx makes no allowance for scroll bars, so only the other styles can be
    // turned back. For the dialog frame, 194 x 75 must grow to 200 x 100 again.
    if (!(style & (WS_VSCROLL | WS_HSCROLL))) {
      RECT outer = client;
      AdjustWindowRectEx(&outer, style, FALSE, c.exStyle);
      EXPECT_EQ(outer.right - outer.left, 200) << c.name;
      EXPECT_EQ(outer.bottom - outer.top, 100) << c.name;
    }
    DestroyWindow(hwnd);
  }
}

// Owned windows are torn down completely first. Then WM_DESTROY runs from the parent down, and
// WM_NCDESTROY runs in exactly the reverse order, so a parent's last message comes after those of
// its children.
TEST_F(WindowsTest, DestroyReachesOwnedWindowsThenTheTreeAsWindowsDoes) {
  const HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 300});
  const HWND a = Child(owner, {0, 0, 50, 50});
  const HWND a1 = Child(a, {0, 0, 10, 10});
  const HWND b = Child(owner, {60, 0, 110, 50});
  const HWND popup = Create(WS_POPUP, {0, 0, 10, 10}, a);  // owned by the root of a
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  // A posted message, a timer and the focus are each tied to a window that is about to go; the
  // checks after the destruction expect none of them to outlive it.
  PostMessageW(a1, WM_USER, 0, 0);
  SetTimer(b, 1, 100, nullptr);
  SetFocus(a1);
  Log().clear();

  ASSERT_TRUE(DestroyWindow(owner));
  EXPECT_EQ(SentAny({WM_DESTROY, WM_NCDESTROY}),
            (std::vector<std::pair<HWND, UINT>>{{popup, WM_DESTROY},
                                                {popup, WM_NCDESTROY},
                                                {owner, WM_DESTROY},
                                                {a, WM_DESTROY},
                                                {a1, WM_DESTROY},
                                                {b, WM_DESTROY},
                                                {b, WM_NCDESTROY},
                                                {a1, WM_NCDESTROY},
                                                {a, WM_NCDESTROY},
                                                {owner, WM_NCDESTROY}}));
  for (HWND h : {owner, a, a1, b, popup}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetFocus(), nullptr);
  MSG msg;
  // The message posted to a1 must have left the queue with its window.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(b, 1));
  // A second destroy finds a dead handle and must fail with an error instead of sending the
  // messages again.
  EXPECT_FALSE(DestroyWindow(owner));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The parent's client area starts at (100, 100) on the screen, so a child at {50, 50, 150, 150}
// covers 150 to 250 on both axes. The first child was created earlier and lies above the second
// where they overlap.
TEST_F(WindowsTest, HitTestingFollowsTheChildZOrder) {
  const HWND top = Create(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
  const HWND first = Child(top, {0, 0, 100, 100}, 1);
  const HWND second = Child(top, {50, 50, 150, 150}, 2);  // below first where they overlap
  const HWND hidden = Child(top, {200, 0, 300, 100}, 3, 0);
  Child(top, {200, 100, 300, 200}, 4, WS_VISIBLE | WS_DISABLED);
  const HWND grandchild = Child(second, {60, 60, 100, 100}, 5);
  const HWND transparent = Child(top, {0, 150, 50, 200}, 6);
  // HTTRANSPARENT makes the search go on to what lies beneath, so a point inside this child must
  // find the parent.
  Handlers()[transparent] = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  EXPECT_EQ(GetWindow(top, GW_CHILD), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);

  struct Case {
    POINT screen;
    HWND expected;
  };
  // The point (210, 190) is in the second child but above its grandchild, which starts at (150 +
  // 60, 150 + 60). Right and bottom edges are exclusive: (399, 299) still hits the parent and
  // (400, 300) hits nothing.
  const Case kCases[] = {
      {{110, 110}, first},      {{175, 175}, first},       {{210, 190}, second},
      {{215, 215}, grandchild}, {{310, 110}, top},         {{310, 210}, top},
      {{120, 270}, top},        {{399, 299}, top},         {{400, 300}, nullptr},
      {{99, 99}, nullptr},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WindowFromPoint(c.screen), c.expected) << c.screen.x << "," << c.screen.y;
  }
  // ChildWindowFromPoint sees hidden and disabled children unless asked to skip them.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{210, 10}), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{210, 10}, CWP_SKIPINVISIBLE), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{210, 110}, CWP_SKIPDISABLED), top);
  // A point outside the client area gives null, whereas one inside it that meets no accepted child
  // gives the parent itself.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{-1, 0}), nullptr);

  // Raising the second child puts it above the first.
  SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{175, 175}), second);
  EXPECT_EQ(GetWindow(top, GW_CHILD), second);
}

// The cases share one child and run in order, so each expected rectangle builds on the one before.
// After the move to (20, 30), the resize to 50 x 40 gives {20, 30, 70, 70}. A negative size is
// held at zero.
TEST_F(WindowsTest, SetWindowPosReportsOnlyWhatChanged) {
  const HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 500, 500});
  const HWND child = Child(parent, {10, 10, 110, 60});
  struct Case {
    const char* name;
    int x, y, w, h;
    UINT flags;
    std::vector<UINT> messages;
    RECT rect;  // in the parent's client coordinates afterwards
  };
  const Case kCases[] = {
      {"move", 20, 30, 0, 0, SWP_NOSIZE, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}, {20, 30, 120, 80}},
      {"size", 0, 0, 50, 40, SWP_NOMOVE, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}, {20, 30, 70, 70}},
      {"both", 0, 0, 10, 10, 0, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}, {0, 0, 10, 10}},
      {"nothing", 0, 0, 10, 10, 0, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}, {0, 0, 10, 10}},
      {"negative size", 0, 0, -5, -5, SWP_NOMOVE, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}, {0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    Log().clear();
    // SWP_NOZORDER is needed because a null window to insert after is the same value as HWND_TOP
    // and would otherwise ask for a new order.
    SetWindowPos(child, nullptr, c.x, c.y, c.w, c.h, c.flags | SWP_NOZORDER);
    EXPECT_EQ(Sent(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}), c.messages) << c.name;
    RECT r;
    GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points, its top
    // left and bottom right corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r, c.rect) << c.name;
  }
  // WM_WINDOWPOSCHANGING may change the request.
  Handlers()[child] = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    // The handler edits the struct in place and returns no answer, so default processing
    // continues. The requested width of 30 becomes 77 while the height of 40 stands.
    if (message == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lParam)->cx = 77;
    return std::nullopt;
  };
  MoveWindow(child, 1, 2, 30, 40, TRUE);
  RECT client;
  GetClientRect(child, &client);
  EXPECT_EQ(client, (RECT{0, 0, 77, 40}));
  EXPECT_EQ(PointOf(Last(child, WM_SIZE).lParam), (POINT{77, 40}));
}

TEST_F(WindowsTest, PaintingCollectsTheUpdateRectangleAndErasesOnlyWhenAsked) {
  HBRUSH filled = nullptr;
  HDC filledDc = nullptr;
  RECT filledRect{};
  const HDC kDc = reinterpret_cast<HDC>(uintptr_t{0xDC});
  int released = 0;
  // The first function hands out the DC and the second counts it only if the same one comes back.
  // The brush function encodes the colour index in the handle, so the fill shows which colour was
  // picked.
  platform::ScopedWindowGdiForTesting gdi(
      [&](HWND) { return kDc; }, [&](HWND, HDC dc) { released += dc == kDc; },
      {[](int index) { return reinterpret_cast<HBRUSH>(uintptr_t{0xB000} + index); },
       [&](HDC dc, const RECT& r, HBRUSH b) {
         filledDc = dc;
         filledRect = r;
         filled = b;
       },
       nullptr});
  // A class may give its background as a system colour index plus one, which keeps index 0 apart
  // from no brush. The layer has to take the one off again before it asks for the brush.
  Register(u"Faced", 0, reinterpret_cast<HBRUSH>(uintptr_t{COLOR_BTNFACE + 1}));
  const HWND hwnd = Create(WS_POPUP | WS_VISIBLE, {0, 0, 100, 80}, nullptr, 0, 0, u"Faced");
  std::vector<PAINTSTRUCT> paints;
  Handlers()[hwnd] = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // WM_PAINT is answered here so that DefWindowProc does not paint as well; everything else, the
    // erase message included, falls through to it.
    if (message != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    paints.push_back(ps);
    EndPaint(h, &ps);
    return 0;
  };
  UpdateWindow(hwnd);  // creation left it all invalid, to be erased
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].hdc, kDc);
  EXPECT_EQ(paints[0].rcPaint, (RECT{0, 0, 100, 80}));
  EXPECT_FALSE(paints[0].fErase);  // DefWindowProc erased with the class brush
  EXPECT_EQ(filled, reinterpret_cast<HBRUSH>(uintptr_t{0xB000} + COLOR_BTNFACE));
  EXPECT_EQ(filledDc, kDc);
  EXPECT_EQ(filledRect, (RECT{0, 0, 100, 80}));

  Log().clear();
  const RECT a{10, 10, 20, 20};
  const RECT b{30, 5, 40, 15};
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, FALSE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  // Separate invalid rectangles merge into the one that bounds them: left min(10, 30), top min(10,
  // 5), right max(20, 40) and bottom max(20, 15).
  EXPECT_EQ(update, (RECT{10, 5, 40, 20}));
  EXPECT_EQ(platform::PumpMessages(), 1u);
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[1].rcPaint, (RECT{10, 5, 40, 20}));
  EXPECT_EQ(Sent(hwnd, {WM_ERASEBKGND}), std::vector<UINT>{});  // not asked to erase
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));

  // Validating part of the update rectangle keeps the rest; all of it, nothing.
  const RECT whole{0, 0, 100, 80};
  InvalidateRect(hwnd, &whole, TRUE);
  const RECT left{0, 0, 50, 80};
  ValidateRect(hwnd, &left);
  GetUpdateRect(hwnd, &update, FALSE);
  EXPECT_EQ(update, (RECT{50, 0, 100, 80}));
  ValidateRect(hwnd, nullptr);
  EXPECT_EQ(platform::PumpMessages(), 0u);
  // Two paints have run so far, and each must have given its DC back in EndPaint.
  EXPECT_EQ(released, 2);

  // Without a factory painting still validates, with a null DC.
  platform::ScopedWindowGdiForTesting none(nullptr, nullptr, {});
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  ASSERT_EQ(paints.size(), 3u);
  EXPECT_EQ(paints[2].hdc, nullptr);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

// Each case clears both windows, moves or resizes the child and reads what became invalid. Going
// from 40 to 60 wide exposes only {40, 0, 60, 40}, unless the class asks for a full redraw on a
// size change. The parent is invalidated whenever the child's rectangle changes.
TEST_F(WindowsTest, WhatGetsInvalidatedFollowsStylesAndClasses) {
  struct Case {
    const char* name;
    DWORD parentStyle;
    LPCWSTR childClass;
    RECT newChildRect;  // the child starts at {0, 0, 40, 40}
    RECT childUpdate;   // after the move
    bool parentInvalid;
  };
  const Case kCases[] = {
      {"unchanged", 0, window_testing::kLogged, {0, 0, 40, 40}, {}, false},
      {"wider: only the new strip", WS_CLIPCHILDREN, window_testing::kLogged, {0, 0, 60, 40},
       {40, 0, 60, 40}, true},
      {"CS_HREDRAW: all of it", WS_CLIPCHILDREN, window_testing::kLoggedRedraw, {0, 0, 30, 40},
       {0, 0, 30, 40}, true},
      {"moved: the inside stays", WS_CLIPCHILDREN, window_testing::kLogged, {5, 5, 45, 45}, {}, true},
      {"narrower: nothing inside", WS_CLIPCHILDREN, window_testing::kLogged, {0, 0, 30, 30}, {}, true},
  };
  for (const Case& c : kCases) {
    const HWND parent = Create(WS_POPUP | WS_VISIBLE | c.parentStyle, {0, 0, 200, 200});
    const HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 40, 40}, parent, 0, 0, c.childClass);
    // New visible windows start out invalid, so both are cleared before anything is measured, and
    // again before the move.
    ValidateRect(parent, nullptr);
    ValidateRect(child, nullptr);
    // Invalidating a parent reaches the children it does not clip.
    InvalidateRect(parent, nullptr, FALSE);
    EXPECT_EQ(GetUpdateRect(child, nullptr, FALSE), (c.parentStyle & WS_CLIPCHILDREN) ? FALSE : TRUE) << c.name;
    ValidateRect(parent, nullptr);
    ValidateRect(child, nullptr);
    const RECT& r = c.newChildRect;
    MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    RECT update;
    GetUpdateRect(child, &update, FALSE);
    // GetUpdateRect writes an empty rectangle when nothing is pending, which is what {} in a case
    // stands for.
    EXPECT_EQ(update, c.childUpdate) << c.name;
    EXPECT_EQ(GetUpdateRect(parent, nullptr, FALSE), c.parentInvalid ? TRUE : FALSE) << c.name;
    DestroyWindow(parent);
  }
  // A hidden window collects nothing; showing it invalidates it whole.
  const HWND hidden = Create(WS_POPUP, {0, 0, 30, 30});
  InvalidateRect(hidden, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(hidden, nullptr, FALSE));
  ShowWindow(hidden, SW_SHOWNA);
  RECT update;
  GetUpdateRect(hidden, &update, FALSE);
  EXPECT_EQ(update, (RECT{0, 0, 30, 30}));
}

// One pump must deliver one paint to each invalid window, the parent first. UpdateWindow must do
// so without the queue.
TEST_F(WindowsTest, PumpPaintsParentsBeforeChildrenAndUpdateWindowAtOnce) {
  const HWND parent = Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, {0, 0, 100, 100});
  const HWND child = Child(parent, {10, 10, 50, 50});
  Log().clear();
  EXPECT_EQ(platform::PumpMessages(), 2u);
  EXPECT_EQ(SentAny({WM_PAINT}), (std::vector<std::pair<HWND, UINT>>{{parent, WM_PAINT}, {child, WM_PAINT}}));
  // DefWindowProc's BeginPaint erased both (invalidated on show with erase), each once.
  EXPECT_EQ(SentAny({WM_ERASEBKGND}),
            (std::vector<std::pair<HWND, UINT>>{{parent, WM_ERASEBKGND}, {child, WM_ERASEBKGND}}));
  Log().clear();
  InvalidateRect(child, nullptr, FALSE);
  // Only the child is invalid, so updating the parent has to reach down to it and send the parent
  // no paint of its own.
  UpdateWindow(parent);
  EXPECT_EQ(SentAny({WM_PAINT}), (std::vector<std::pair<HWND, UINT>>{{child, WM_PAINT}}));
  // A window procedure that never validates is not sent WM_PAINT for ever.
  Handlers()[child] = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Answering 0 without BeginPaint leaves the area invalid. The pump must still return after one
    // paint instead of offering it again.
    return message == WM_PAINT ? std::optional<LRESULT>(0) : std::nullopt;
  };
  InvalidateRect(child, nullptr, FALSE);
  EXPECT_EQ(platform::PumpMessages(), 1u);
}

// BeginPaint takes the pending area and clears it. Anything invalidated earlier joins this paint;
// anything later must survive EndPaint and stay pending.
TEST_F(WindowsTest, WhatAPaintInvalidatesAfterBeginPaintWaitsForTheNextPaint) {
  const HWND hwnd = Create(WS_POPUP | WS_VISIBLE, {0, 0, 100, 80});
  enum When { kBeforeBeginPaint, kBeforeEndPaint, kAfterEndPaint };
  When when = kBeforeBeginPaint;
  RECT painted{};
  Handlers()[hwnd] = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_PAINT) return std::nullopt;
    const RECT spot{60, 50, 70, 60};
    // The spot lies outside the first rectangle, so a merge shows: {0, 0, 50, 40} with {60, 50,
    // 70, 60} gives {0, 0, 70, 60}.
    if (when == kBeforeBeginPaint) InvalidateRect(h, &spot, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    painted = ps.rcPaint;
    if (when == kBeforeEndPaint) InvalidateRect(h, &spot, FALSE);
    EndPaint(h, &ps);
    if (when == kAfterEndPaint) InvalidateRect(h, &spot, FALSE);
    return 0;
  };
  struct Case {
    const char* name;
    When when;
    RECT painted;
    RECT left;
  };
  const Case kCases[] = {
      {"before BeginPaint: painted now", kBeforeBeginPaint, {0, 0, 70, 60}, {}},
      {"between BeginPaint and EndPaint", kBeforeEndPaint, {0, 0, 50, 40}, {60, 50, 70, 60}},
      {"after EndPaint", kAfterEndPaint, {0, 0, 50, 40}, {60, 50, 70, 60}},
  };
  // Both routes to a paint must obey the same rule, so every case runs through UpdateWindow and
  // through the queue.
  for (const bool queued : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (queued ? ", from the queue" : ", by UpdateWindow"));
      // The case before may have left its spot pending, which would widen this paint.
      ValidateRect(hwnd, nullptr);
      when = c.when;
      const RECT first{0, 0, 50, 40};
      InvalidateRect(hwnd, &first, FALSE);
      if (queued) {
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, WM_PAINT);
        // Peeking only reports that a paint is due; the handler runs on dispatch.
        DispatchMessageW(&msg);
      } else {
        UpdateWindow(hwnd);
      }
      EXPECT_EQ(painted, c.painted);
      RECT left{};
      EXPECT_EQ(GetUpdateRect(hwnd, &left, FALSE), c.left == RECT{} ? FALSE : TRUE);
      EXPECT_EQ(left, c.left);
    }
  }
}

TEST_F(WindowsTest, WindowDataAndSubclassing) {
  const HWND hwnd = Create(WS_POPUP, {0, 0, 10, 10});
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 1234);
  // The value takes 8 bytes, so offset 8 is the last that fits in 16. Offset 9 would end at byte
  // 17.
  EXPECT_EQ(SetWindowLongPtrW(hwnd, 8, 99), 0);  // class bytes: 16
  EXPECT_EQ(GetWindowLongPtrW(hwnd, 8), 99);
  // Zero is also a valid stored value, so the last error is cleared first and then tells failure
  // from success.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, 9), 0);  // would read past the 16 bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  // A four-byte read at 12 ends exactly at 16. It sees the upper half of the 99 stored at offset
  // 8, which is zero.
  EXPECT_EQ(GetWindowLongW(hwnd, 12), 0);
  EXPECT_EQ(GetWindowLongPtrW(reinterpret_cast<HWND>(uintptr_t{0x77}), GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  // Subclassing: the new procedure sees messages first and hands them on.
  static WNDPROC original = nullptr;
  static std::vector<UINT> seen;
  seen.clear();
  original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  const WNDPROC sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(m);
    if (m == WM_USER) return 42;
    return CallWindowProcW(original, h, m, w, l);
  };
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)),
            reinterpret_cast<LONG_PTR>(original));
  Log().clear();
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 42);
  SetWindowTextW(hwnd, u"abc");
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_SETTEXT}));
  // WM_USER was answered by the new procedure and so is missing from the log; WM_SETTEXT was
  // handed on and appears in both.
  EXPECT_EQ(Sent(hwnd, {WM_USER, WM_SETTEXT}), std::vector<UINT>{WM_SETTEXT});

  // Style changes are announced.
  Log().clear();
  const LONG_PTR old = SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_EQ(static_cast<DWORD>(old) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(Sent(hwnd, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));

  // Text is cut to the buffer, always terminated.
  SetWindowTextW(hwnd, u"Threshold");
  char16_t small[4];
  // A buffer of four holds three characters and the terminator. The window keeps its full text, so
  // the length is still 9.
  EXPECT_EQ(GetWindowTextW(hwnd, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"Thr");
  EXPECT_EQ(GetWindowTextLengthW(hwnd), 9);
  char16_t name[32];
  EXPECT_EQ(GetClassNameW(hwnd, name, 32), 6);
  EXPECT_EQ(std::u16string(name), u"Logged");
}

// Follows a frame and a child view through maximized, restored, minimized and hidden, checking
// that the normal rectangle survives each step.
TEST_F(WindowsTest, ShowStatesPlaceTheWindow) {
  const HWND frame = Create(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
  const HWND view = Create(WS_CHILD | WS_THICKFRAME | WS_CAPTION, {10, 10, 110, 110}, frame);
  // ShowWindow returns whether the window was visible before the call, not whether it worked. This
  // frame was created hidden.
  EXPECT_FALSE(ShowWindow(frame, SW_SHOWMAXIMIZED));
  EXPECT_TRUE(IsZoomed(frame));
  RECT r;
  GetWindowRect(frame, &r);
  // The work area with the sizing frame just outside it.
  EXPECT_EQ(r, (RECT{-4, -4, 1924, 1044}));
  EXPECT_EQ(Last(frame, WM_SIZE).wParam, SIZE_MAXIMIZED);
  EXPECT_EQ(GetActiveWindow(), frame);

  ShowWindow(view, SW_MAXIMIZE);
  RECT client;
  GetClientRect(frame, &client);
  GetClientRect(view, &r);
  RECT outer;
  GetWindowRect(view, &outer);
  // A maximized child fills its parent's client area with its sizing frame outside: 4 pixels on
  // each side, 8 in all.
  EXPECT_EQ(outer.right - outer.left, client.right + 8);
  EXPECT_TRUE(IsZoomed(view));

  ShowWindow(frame, SW_RESTORE);
  GetWindowRect(frame, &r);
  EXPECT_EQ(r, (RECT{100, 100, 500, 400}));
  EXPECT_EQ(Last(frame, WM_SIZE).wParam, SIZE_RESTORED);

  // CloseWindow minimises; the window stays.
  EXPECT_TRUE(CloseWindow(frame));
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_FALSE(CloseWindow(nullptr));
  ShowWindow(frame, SW_RESTORE);
  ShowWindow(frame, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(frame));
  GetClientRect(frame, &r);
  EXPECT_EQ(r, (RECT{}));
  WINDOWPLACEMENT placement{};
  // The length must be filled in before the call, as the struct's size is how the API recognizes
  // it.
  placement.length = sizeof(placement);
  ASSERT_TRUE(GetWindowPlacement(frame, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  // The placement keeps the rectangle to restore to, even while the window is minimized.
  EXPECT_EQ(placement.rcNormalPosition, (RECT{100, 100, 500, 400}));
  Log().clear();
  // A minimized window still counts as visible, so the first hide returns true. The second changes
  // nothing and must send no further WM_SHOWWINDOW.
  EXPECT_TRUE(ShowWindow(frame, SW_HIDE));
  EXPECT_FALSE(ShowWindow(frame, SW_HIDE));
  EXPECT_EQ(Sent(frame, {WM_SHOWWINDOW}), std::vector<UINT>{WM_SHOWWINDOW});
  // The view was shown by maximizing it, but visibility also depends on its ancestors, and the
  // frame is now hidden.
  EXPECT_FALSE(IsWindowVisible(view));
}

// A class can be looked up in any letter case, registered only once, and removed only after its
// last window is gone.
TEST_F(WindowsTest, ClassesAreFoundByNameWithoutCaseOrByAtom) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Neuvane:AnalysisView";
  wc.style = CS_HREDRAW | CS_VREDRAW;
  const ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASSEXW info{};
  EXPECT_EQ(GetClassInfoExW(nullptr, u"neuvane:analysisview", &info), atom);
  EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW);
  // The atom travels in the pointer argument as a small integer in place of a name.
  const HWND hwnd = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(uintptr_t{atom}), nullptr, WS_POPUP, 0,
                                    0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_STYLE), CS_HREDRAW | CS_VREDRAW);
  EXPECT_FALSE(UnregisterClassW(u"Neuvane:AnalysisView", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClassW(u"Neuvane:AnalysisView", nullptr));
  WNDCLASSEXW bad = wc;
  // A wrong struct size must be refused before the other fields count.
  bad.cbSize = 0;
  EXPECT_EQ(RegisterClassExW(&bad), 0);
  EXPECT_EQ(RegisterClassExW(nullptr), 0);
}

// Three messages and a quit are queued, then taken out of order by window, by thread and by
// message range.
TEST_F(WindowsTest, QueueFiltersAndQuit) {
  const HWND parent = Create(WS_POPUP, {0, 0, 10, 10});
  const HWND child = Child(parent, {0, 0, 5, 5}, 0, 0);
  const HWND other = Create(WS_POPUP, {0, 0, 10, 10});
  PostMessageW(other, WM_USER + 1, 0, 0);
  PostMessageW(child, WM_USER + 2, 0, 0);
  PostMessageW(nullptr, WM_USER + 3, 0, 0);
  PostQuitMessage(5);
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(uintptr_t{0x55}), WM_USER, 0, 0));

  MSG msg;
  // The message for the other window was posted first but does not match the filter. PM_NOREMOVE
  // leaves the child's message for the range peek further down.
  ASSERT_TRUE(PeekMessageW(&msg, parent, 0, 0, PM_NOREMOVE));  // the child's counts for its parent
  EXPECT_EQ(msg.message, WM_USER + 2);
  // The handle -1 selects only messages posted to no window.
  ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 3);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, child);
  // The quit waits behind posted messages; the pump leaves it for the message loop.
  EXPECT_EQ(platform::PumpMessages(), 1u);
  EXPECT_EQ(Sent(other, {WM_USER + 1}), std::vector<UINT>{WM_USER + 1});
  // GetMessageW returns false for WM_QUIT, with the exit code from PostQuitMessage in wParam.
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 5u);
  // Nothing left: a loop ends instead of waiting for ever.
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_NULL);
}

TEST_F(WindowsTest, OtherThreadsMayPost) {
  const HWND hwnd = Create(WS_POPUP, {0, 0, 10, 10});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([hwnd] {
      for (int i = 0; i < 250; ++i) PostMessageW(hwnd, WM_APP, 0, 0);
    });
  }
  // Joining before the pump means all 4 x 250 posts are queued when counting starts, so a lost one
  // shows as a total below 1000.
  for (auto& t : threads) t.join();
  EXPECT_EQ(platform::PumpMessages(), 1000u);
}

// Each level adds its position and its own border: across, 100 + 1 for the top window, 10 + 2 for
// the pane and 5 for the graph make 118.
TEST_F(WindowsTest, CoordinatesMapThroughNestedClientAreas) {
  const HWND top = Create(WS_POPUP | WS_BORDER, {100, 200, 400, 500});
  const HWND pane = Create(WS_CHILD, {10, 20, 210, 220}, top, 0, WS_EX_CLIENTEDGE);
  const HWND graph = Child(pane, {5, 5, 105, 85});
  POINT p{0, 0};
  ClientToScreen(graph, &p);
  EXPECT_EQ(p, (POINT{100 + 1 + 10 + 2 + 5, 200 + 1 + 20 + 2 + 5}));
  ScreenToClient(graph, &p);
  EXPECT_EQ(p, (POINT{0, 0}));
  POINT points[2] = {{1, 2}, {3, 4}};
  // The result packs the shift into two words, across in the low one and down in the high one. The
  // top window's place and border drop out, leaving 10 + 2 + 5 = 17 and 20 + 2 + 5 = 27.
  const int shift = MapWindowPoints(graph, top, points, 2);
  EXPECT_EQ(points[0], (POINT{1 + 17, 2 + 27}));
  EXPECT_EQ(GET_X_LPARAM(shift), 17);
  EXPECT_EQ(GET_Y_LPARAM(shift), 27);
  EXPECT_EQ(GetAncestor(graph, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, graph));
  EXPECT_FALSE(IsChild(graph, top));
  // The grip test of a view: its grandparent's maximized state.
  EXPECT_FALSE(IsZoomed(GetParent(GetParent(graph))));
}

TEST_F(WindowsTest, DefaultHitTestAndClose) {
  const HWND hwnd = Create(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, {100, 100, 300, 300});
  struct Case {
    POINT screen;
    LRESULT code;
  };
  // The frame is 4 pixels wide and the caption 19 high, so the caption spans 104 to 123 down the
  // screen. The scroll bar takes the 16 pixels inside the right frame, 280 to 296, and 300 is
  // already outside.
  const Case kCases[] = {
      {{150, 150}, HTCLIENT},      {{150, 110}, HTCAPTION},    {{101, 101}, HTTOPLEFT},
      {{298, 298}, HTBOTTOMRIGHT}, {{101, 200}, HTLEFT},       {{285, 200}, HTVSCROLL},
      {{300, 200}, HTNOWHERE},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.screen.x, c.screen.y)), c.code)
        << c.screen.x << "," << c.screen.y;
  }
  // With no handler set, WM_CLOSE reaches DefWindowProc, which destroys the window.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowsTest, PropertiesLiveUntilRemovedOrTheWindowGoes) {
  const HWND hwnd = Create(WS_POPUP, {0, 0, 10, 10});
  int a = 1;
  int b = 2;
  // An atom is a small integer in the place of the name pointer, and must be kept as a key of its
  // own beside string names.
  const LPCWSTR atom = reinterpret_cast<LPCWSTR>(uintptr_t{0xC123});
  EXPECT_TRUE(SetPropW(hwnd, u"Data", &a));
  EXPECT_TRUE(SetPropW(hwnd, atom, &b));
  EXPECT_EQ(GetPropW(hwnd, u"Data"), &a);
  EXPECT_EQ(GetPropW(hwnd, atom), &b);
  EXPECT_EQ(GetPropW(hwnd, u"Other"), nullptr);
  EXPECT_TRUE(SetPropW(hwnd, u"Data", &b));  // replaced
  // Removing returns the stored pointer, here the replacement, and a second removal finds nothing.
  EXPECT_EQ(RemovePropW(hwnd, u"Data"), &b);
  EXPECT_EQ(GetPropW(hwnd, u"Data"), nullptr);
  EXPECT_EQ(RemovePropW(hwnd, u"Data"), nullptr);
  EXPECT_FALSE(SetPropW(hwnd, nullptr, &a));
  EXPECT_FALSE(SetPropW(reinterpret_cast<HWND>(uintptr_t{0xBAD0}), u"Data", &a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // Still there during WM_NCDESTROY, gone afterwards.
  void* seen = nullptr;
  Handlers()[hwnd] = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Procedures often free their data in WM_NCDESTROY, so the property must still be readable
    // there.
    if (message == WM_NCDESTROY) seen = GetPropW(h, atom);
    return std::nullopt;
  };
  DestroyWindow(hwnd);
  EXPECT_EQ(seen, &b);
  EXPECT_EQ(GetPropW(hwnd, atom), nullptr);
}

}  // namespace
