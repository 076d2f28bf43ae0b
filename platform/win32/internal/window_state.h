// The window layer's shared state (windows, classes, queue, clock and timers, input) and the
// helpers its sources share. Only platform/win32/window.cpp, window_*.cpp, input.cpp, timer.cpp
// and system_metrics.cpp include it (the window sources' own helpers are in window_helpers.h);
// everything else uses the public headers.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/input.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

namespace platform::windowing {

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menuName = nullptr;  // a resource number, or points into menuNameText
  std::u16string menuNameText;
  std::vector<BYTE> extra;
  int windows = 0;
};

struct Window {
  HWND hwnd = nullptr;
  HWND parent = nullptr;  // WS_CHILD windows only
  HWND owner = nullptr;   // other windows only
  std::vector<HWND> children;  // z-order, top first
  std::shared_ptr<WindowClass> windowClass;
  RECT rect{};   // window rectangle: parent's client coordinates for children, else screen
  RECT frame{};  // client-area insets: left, top, right, bottom
  RECT normalRect{};  // where a minimized or maximized window goes back to
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;
  std::vector<BYTE> extra;
  RECT update{};  // client coordinates; empty: nothing to paint
  bool erase = false;
  unsigned paintsBegun = 0;  // BeginPaint calls, so the paint path sees whether one was made
  bool destroying = false;
  HWND lastActivePopup = nullptr;
  // SetPropW's data by name; an atom name is kept as "#" and its number.
  std::map<std::u16string, HANDLE, std::less<>> props;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  ULONGLONG due = 0;
  ULONGLONG order = 0;    // set order, for timers due together
  bool pending = false;   // a WM_TIMER waits
  ULONGLONG firedAt = 0;  // when it became pending
};

struct State {
  std::recursive_mutex mutex;
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevels;  // z-order, top first
  std::vector<std::shared_ptr<WindowClass>> classes;
  uintptr_t nextHandle = 0x10010;
  ATOM nextAtom = 0xC000;

  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  LONG lastMessageTime = 0;
  DWORD lastMessagePos = 0;

  ULONGLONG clock = kClockStart;
  std::vector<Timer> timers;
  ULONGLONG timerOrder = 0;
  UINT_PTR nextThreadTimer = 0x7FF0;

  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  POINT cursor{};
  HCURSOR cursorHandle = nullptr;
  int cursorShowCount = 0;
  std::array<BYTE, 256> keys{};  // 0x80 down, 0x01 toggled
  HWND leaveTrack = nullptr;
  bool leaveNonClient = false;
  HWND hoverTrack = nullptr;
  bool hoverNonClient = false;
  DWORD hoverTime = 0;
  ULONGLONG hoverDue = 0;
  POINT hoverAnchor{};
  // The last press, for double clicks.
  HWND clickWindow = nullptr;
  UINT clickMessage = 0;
  ULONGLONG clickTime = 0;
  POINT clickPoint{};

  std::function<HDC(HWND)> dcCreate;
  std::function<void(HWND, HDC)> dcRelease;
  WindowGdiHooks gdi;
};

State& TheState();
using Lock = std::unique_lock<std::recursive_mutex>;

// With the lock held.
Window* FindLocked(State& state, HWND hwnd);
std::shared_ptr<Window> Find(HWND hwnd);
// Screen position of the window's top-left corner and of its client area's.
POINT WindowOriginLocked(State& state, const Window& window);
POINT ClientOriginLocked(State& state, const Window& window);
RECT ScreenRectLocked(State& state, const Window& window);
RECT ClientRectOf(const Window& window);
bool IsVisibleLocked(State& state, const Window& window);
// The top-level window a window belongs to.
HWND RootLocked(State& state, HWND hwnd);
bool IsDescendantLocked(State& state, HWND ancestor, HWND hwnd);
MSG MakeMessageLocked(State& state, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WPARAM MouseKeysLocked(const State& state);

// The window under a screen point and its hit-test code, as mouse input sees it (no capture).
// Calls window procedures: without the lock.
HWND HitTestScreen(POINT screen, LRESULT* hit);

// Parts of ResetWindowingForTesting and DestroyWindow that other sources own.
void ResetInputLocked(State& state);
void ResetTimersLocked(State& state);
void ResetMonitors();
void ForgetWindowInputLocked(State& state, HWND hwnd);
void KillWindowTimersLocked(State& state, HWND hwnd);
// The next WM_TIMER for PeekMessage, if one waits and passes the filter.
bool TakeTimerMessageLocked(State& state, HWND filter, UINT filterMin, UINT filterMax,
                            bool remove, MSG* msg);
// Re-checks mouse-leave and hover tracking after the cursor or the capture changed; posts
// WM_MOUSELEAVE as needed. Calls window procedures (hit tests): without the lock.
void UpdateMouseTracking();
// Makes a window active (WM_ACTIVATE to the old and the new one).
void Activate(HWND hwnd, WORD how);
// Posts WM_MOUSEHOVER when the hover wait is due at the current clock.
void FireHoverIfDue();

}  // namespace platform::windowing
