/*
 * Keeps the simulated keyboard, mouse, focus, capture and cursor state in the shared State object
 * and turns synthetic input into window messages. Mouse events pass through DeliverMouse, which
 * updates the state, settles leave tracking, picks a receiver, posts the message and pumps the
 * queue; DeliverKey does the same for keys with the focus window. State is read and written under
 * state.mutex, and the lock is dropped before messages are sent or pumped, because window
 * procedures may call back into these functions. For the same reason window handles are checked
 * again after such calls. Double clicks and hover are measured on state.clock, not on real time.
 */
#include "platform/win32/input.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/internal/window_state.h"

namespace {

using namespace platform::windowing;

// Each coordinate keeps its low 16 bits in two's complement, so points left of or above the origin
// survive: x = -5 becomes 0xFFFB in the low word, and a receiver reading it as a SHORT gets -5
// back.
LPARAM PackPoint(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// The caller must hold state.mutex. The message is only queued here; it reaches the window
// procedure when the queue is next pumped.
void PostLocked(State& state, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  state.queue.push_back(MakeMessageLocked(state, hwnd, message, wParam, lParam));
}

// Cursor handles live for the whole process, so caches of them never go stale.
struct CursorEntry {
  // Instance, id and name together form the key that LoadCursorW searches by.
  HINSTANCE instance;
  uintptr_t id;  // the resource number, or 0 for a named resource
  std::u16string name;
  HCURSOR handle;
};

// Allocated once and never freed, so the list stays usable even while other statics are destroyed
// at exit. Callers hold state.mutex while they use it.
std::vector<CursorEntry>& Cursors() {
  static auto* cursors = new std::vector<CursorEntry>;
  return *cursors;
}

// These numbers match the IDC_ constants in input.h. A new constant there must be added here too,
// or LoadCursorW refuses it for a null instance.
bool IsSystemCursor(uintptr_t id) {
  static constexpr uintptr_t kIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                       32644, 32645, 32646, 32648, 32649, 32650, 32651};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// Serves keyboard keys as well as mouse buttons.
void SetButtonLocked(State& state, int vk, bool down) {
  BYTE& key = state.keys[static_cast<size_t>(vk)];
  if (down) {
    // The toggle bit flips only when the key goes from up to down, so a repeated press without a
    // release leaves it alone. From 0x00, a press gives 0x81, the release 0x01, the next press
    // 0x80 and its release 0x00.
    if (!(key & 0x80)) key ^= 0x01;
    key |= 0x80;
  } else {
    key &= static_cast<BYTE>(~0x80);
  }
}

// The matching release is this value plus 1, which SimulateMouseUp and SimulateClick rely on.
UINT DownMessage(platform::MouseButton button) {
  switch (button) {
    case platform::MouseButton::kRight: return WM_RBUTTONDOWN;
    case platform::MouseButton::kMiddle: return WM_MBUTTONDOWN;
    default: return WM_LBUTTONDOWN;
  }
}

// Answers 0 for moves and wheel turns, which tells DeliverMouse to leave the button state
// unchanged.
int ButtonKey(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return VK_MBUTTON;
    default: return 0;
  }
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// Converts from hwnd's client coordinates to screen coordinates. When it answers false, the
// Simulate functions deliver nothing.
bool ToClient(HWND hwnd, POINT client, POINT* screen) {
  *screen = client;
  return ClientToScreen(hwnd, screen) != FALSE;
}

// One mouse event at a screen point, delivered as Windows would.
void DeliverMouse(UINT message, POINT screen, int wheelDelta) {
  State& state = TheState();
  {
    Lock lock(state.mutex);
    state.cursor = screen;
    // The button state changes before the message is built, so a press carries its own MK_ flag
    // and a release no longer does.
    if (const int vk = ButtonKey(message)) SetButtonLocked(state, vk, IsButtonDown(message));
  }
  // Leave messages are posted and pumped first, so the window the mouse left hears of it before
  // the new one gets this event.
  UpdateMouseTracking();
  platform::PumpMessages();

  // Read after the pump, since a handler that just ran may have taken or released the capture.
  HWND target = GetCapture();
  const bool captured = target != nullptr;
  LRESULT hit = HTCLIENT;
  if (!captured) target = HitTestScreen(screen, &hit);
  if (!target) return;
  if (!captured) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
  }
  if (IsButtonDown(message) && !captured) {
    const HWND root = GetAncestor(target, GA_ROOT);
    // Only a press on an inactive, enabled top-level window asks about activation; a disabled one
    // is not activated.
    if (root && root != GetActiveWindow() && IsWindowEnabled(root)) {
      const LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                          MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) Activate(root, WA_CLICKACTIVE);
      // The "eat" answers drop the press: no button message is posted, and it does not count as
      // the first half of a double click. The key state set above stays down until the release.
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) {
        platform::PumpMessages();
        return;
      }
    }
  }
  // The handlers for WM_SETCURSOR, WM_MOUSEACTIVATE or the activation may have destroyed the
  // target.
  if (!IsWindow(target)) return;
  // A capture window gets client messages wherever the cursor is, even outside its bounds.
  const bool client = captured || hit == HTCLIENT;
  UINT delivered = message;
  {
    Lock lock(state.mutex);
    if (IsButtonDown(message) && client) {
      const Window* window = FindLocked(state, target);
      // The second press must hit the same window with the same button, in time and near the
      // first. The metrics are full widths centred on the first press, so a metric of 4 allows 2
      // pixels to either side.
      const bool doubleClick =
          window && (window->windowClass->style & CS_DBLCLKS) && state.clickWindow == target &&
          state.clickMessage == message && state.clock - state.clickTime <= GetDoubleClickTime() &&
          std::abs(screen.x - state.clickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
          std::abs(screen.y - state.clickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      if (doubleClick) {
        delivered = message + 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
        // Forgetting the first press makes a third quick press a plain one that starts a new pair,
        // not another double click.
        state.clickWindow = nullptr;
      } else {
        state.clickWindow = target;
        state.clickMessage = message;
        state.clickTime = state.clock;
        state.clickPoint = screen;
      }
    }
    const WPARAM keys = MouseKeysLocked(state);
    // Tested before the client check, so the wheel message goes to the target even over its
    // non-client area. A delta of -120 is stored as 0xFF88 in the high word.
    if (message == WM_MOUSEWHEEL) {
      PostLocked(state, target, WM_MOUSEWHEEL,
                 MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<SHORT>(wheelDelta))),
                 PackPoint(screen.x, screen.y));
    } else if (client) {
      const Window* window = FindLocked(state, target);
      const POINT origin = window ? ClientOriginLocked(state, *window) : POINT{};
      PostLocked(state, target, delivered, keys, PackPoint(screen.x - origin.x, screen.y - origin.y));
    } else if (hit != HTNOWHERE && hit != HTERROR) {
      // Client and non-client mouse messages run in the same order, so the offset carries over:
      // WM_LBUTTONDOWN (0x201) - 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN. Here wParam holds the
      // hit code and the point stays in screen coordinates.
      PostLocked(state, target, message - WM_MOUSEFIRST + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                 PackPoint(screen.x, screen.y));
    }
  }
  platform::PumpMessages();
}

// Posts one key message and pumps. The key state is updated even when neither a focus nor an
// active window exists to receive it.
void DeliverKey(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  State& state = TheState();
  {
    Lock lock(state.mutex);
    BYTE& key = state.keys[static_cast<size_t>(vk)];
    // Must be read before SetButtonLocked overwrites the bit; a second press without a release is
    // thereby marked as a repeat.
    const bool wasDown = key & 0x80;
    SetButtonLocked(state, vk, down);
    // Read after the update, so pressing Alt itself counts as Alt held, while its release does
    // not. The release is still a system key through the VK_MENU test below.
    const bool alt = state.keys[VK_MENU] & 0x80;
    HWND target = state.focus;
    bool system = alt || vk == VK_MENU || vk == VK_F10;
    if (!target) {
      target = state.active;
      system = true;
    }
    if (!target) return;
    // Repeat count 1; bit 29 Alt held, bit 30 the key was down before, bit 31 released.
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM{1} << 29;
    // A release always has bit 30 set. Releasing a key without Alt therefore gives 0xC0000001:
    // repeat count 1 with bits 30 and 31.
    if (wasDown || !down) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= static_cast<LPARAM>(static_cast<DWORD>(1u << 31));
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    PostLocked(state, target, message, static_cast<WPARAM>(vk), lParam);
  }
  platform::PumpMessages();
}

}  // namespace

namespace platform::windowing {

WPARAM MouseKeysLocked(const State& state) {
  WPARAM keys = 0;
  if (state.keys[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
  if (state.keys[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
  if (state.keys[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
  if (state.keys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
  if (state.keys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
  return keys;
}

// Sends no messages to the windows that lose focus or capture. The hover and click details need no
// reset, because they are read only while hoverTrack or clickWindow is set.
void ResetInputLocked(State& state) {
  state.focus = nullptr;
  state.capture = nullptr;
  state.cursor = {};
  state.cursorHandle = nullptr;
  state.cursorShowCount = 0;
  state.keys = {};
  state.leaveTrack = nullptr;
  state.leaveNonClient = false;
  state.hoverTrack = nullptr;
  state.hoverNonClient = false;
  state.clickWindow = nullptr;
}

// Drops each reference to the window, so later input is not aimed at a dead handle. It sends
// neither WM_KILLFOCUS nor WM_CAPTURECHANGED.
void ForgetWindowInputLocked(State& state, HWND hwnd) {
  if (state.focus == hwnd) state.focus = nullptr;
  if (state.capture == hwnd) state.capture = nullptr;
  if (state.active == hwnd) state.active = nullptr;
  if (state.leaveTrack == hwnd) state.leaveTrack = nullptr;
  if (state.hoverTrack == hwnd) state.hoverTrack = nullptr;
  if (state.clickWindow == hwnd) state.clickWindow = nullptr;
}

// Call this without holding state.mutex after the cursor or the capture changes. It restarts the
// hover timer when the cursor strays, then ends leave tracking if the mouse no longer talks to the
// tracked window.
void UpdateMouseTracking() {
  State& state = TheState();
  HWND tracked;
  bool nonClient;
  HWND capture;
  POINT cursor;
  {
    Lock lock(state.mutex);
    tracked = state.leaveTrack;
    nonClient = state.leaveNonClient;
    capture = state.capture;
    cursor = state.cursor;
    if (state.hoverTrack) {
      UINT width = 4;
      UINT height = 4;
      SystemParametersInfoW(SPI_GETMOUSEHOVERWIDTH, 0, &width, 0);
      SystemParametersInfoW(SPI_GETMOUSEHOVERHEIGHT, 0, &height, 0);
      // The cursor may drift half the size in each direction: with 4 by 4, 2 pixels still count as
      // resting, and 3 move the anchor and start the hover time afresh.
      if (std::abs(cursor.x - state.hoverAnchor.x) > static_cast<LONG>(width / 2) ||
          std::abs(cursor.y - state.hoverAnchor.y) > static_cast<LONG>(height / 2)) {
        state.hoverAnchor = cursor;
        state.hoverDue = state.clock + state.hoverTime;
      }
    }
  }
  if (!tracked) return;
  bool stays;
  if (capture) {
    // A capture window receives client messages, so non-client tracking ends as soon as there is a
    // capture.
    stays = capture == tracked && !nonClient;
  } else {
    LRESULT hit = HTNOWHERE;
    const HWND under = HitTestScreen(cursor, &hit);
    stays = under == tracked && (nonClient ? hit != HTCLIENT : hit == HTCLIENT);
  }
  if (stays) return;
  Lock lock(state.mutex);
  // The lock was released for the hit test, so the tracking may have been cancelled or moved to
  // another window meanwhile; that newer request must not be ended here.
  if (state.leaveTrack != tracked) return;
  state.leaveTrack = nullptr;
  if (state.hoverTrack == tracked) state.hoverTrack = nullptr;
  if (FindLocked(state, tracked)) PostLocked(state, tracked, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// Posts at most one hover per request: the tracking is cleared first, and a further hover needs
// another TrackMouseEvent call. The message is queued, not pumped.
void FireHoverIfDue() {
  State& state = TheState();
  Lock lock(state.mutex);
  if (!state.hoverTrack || state.clock < state.hoverDue) return;
  const HWND hwnd = state.hoverTrack;
  state.hoverTrack = nullptr;
  const Window* window = FindLocked(state, hwnd);
  if (!window) return;
  const POINT origin = ClientOriginLocked(state, *window);
  PostLocked(state, hwnd, WM_MOUSEHOVER, MouseKeysLocked(state),
             PackPoint(state.cursor.x - origin.x, state.cursor.y - origin.y));
}

}  // namespace platform::windowing

// Answers the window that had the focus just before the change, or null on failure. If activation
// already gave hwnd the focus, it answers hwnd and sends nothing more.
HWND SetFocus(HWND hwnd) {
  State& state = TheState();
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (hwnd) {
    const HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root && root != GetActiveWindow()) Activate(root, WA_ACTIVE);
    if (!IsWindow(hwnd)) return nullptr;
  }
  HWND previous;
  {
    Lock lock(state.mutex);
    previous = state.focus;
    if (previous == hwnd) return previous;
    // Stored before the messages go out, so GetFocus already answers the new window inside the
    // WM_KILLFOCUS handler.
    state.focus = hwnd;
  }
  if (previous && IsWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed hwnd or moved the focus elsewhere; WM_SETFOCUS
  // would then be untrue.
  if (hwnd && IsWindow(hwnd) && GetFocus() == hwnd)
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.focus;
}

HWND SetCapture(HWND hwnd) {
  State& state = TheState();
  if (!hwnd || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous;
  {
    Lock lock(state.mutex);
    previous = state.capture;
    state.capture = hwnd;
  }
  // Capturing again with the same window sends no WM_CAPTURECHANGED.
  if (previous && previous != hwnd && IsWindow(previous))
    SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  UpdateMouseTracking();
  return previous;
}

BOOL ReleaseCapture() {
  State& state = TheState();
  HWND previous;
  {
    Lock lock(state.mutex);
    previous = state.capture;
    // Cleared before the message is sent, so a handler that calls ReleaseCapture again finds no
    // capture and does not set off a second notification.
    state.capture = nullptr;
  }
  if (previous && IsWindow(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  UpdateMouseTracking();
  return TRUE;
}

HWND GetCapture() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.capture;
}

// There is one leave slot and one hover slot for the whole state, so a new request replaces the
// one before it, even for another window.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& state = TheState();
  if (track->dwFlags & TME_QUERY) {
    Lock lock(state.mutex);
    track->dwFlags = 0;
    track->hwndTrack = state.leaveTrack ? state.leaveTrack : state.hoverTrack;
    if (state.leaveTrack) track->dwFlags |= TME_LEAVE | (state.leaveNonClient ? TME_NONCLIENT : 0);
    if (state.hoverTrack) track->dwFlags |= TME_HOVER;
    track->dwHoverTime = state.hoverTrack ? state.hoverTime : 0;
    return TRUE;
  }
  const HWND hwnd = track->hwndTrack;
  if (!hwnd || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool nonClient = track->dwFlags & TME_NONCLIENT;
  if (track->dwFlags & TME_CANCEL) {
    Lock lock(state.mutex);
    // Cancelling works only for the window being tracked; a request by another window leaves the
    // slot as it is and still answers TRUE.
    if ((track->dwFlags & TME_LEAVE) && state.leaveTrack == hwnd) state.leaveTrack = nullptr;
    if ((track->dwFlags & TME_HOVER) && state.hoverTrack == hwnd) state.hoverTrack = nullptr;
    return TRUE;
  }
  if (track->dwFlags & TME_HOVER) {
    UINT hoverTime = track->dwHoverTime;
    if (hoverTime == HOVER_DEFAULT) SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hoverTime, 0);
    Lock lock(state.mutex);
    state.hoverTrack = hwnd;
    state.hoverNonClient = nonClient;
    state.hoverTime = hoverTime;
    // The resting place is measured from the cursor's position at the time of the request.
    state.hoverAnchor = state.cursor;
    state.hoverDue = state.clock + hoverTime;
  }
  if (track->dwFlags & TME_LEAVE) {
    Lock lock(state.mutex);
    state.leaveTrack = hwnd;
    state.leaveNonClient = nonClient;
  }
  // Already elsewhere: the leave is posted at once.
  UpdateMouseTracking();
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  State& state = TheState();
  Lock lock(state.mutex);
  *point = state.cursor;
  return TRUE;
}

// The move is queued without pumping, and only when a window has the capture or the point lies in
// a client area. Leave and hover tracking are brought up to date first.
BOOL SetCursorPos(int x, int y) {
  platform::SetCursorPosForTesting(POINT{x, y});
  HWND target = GetCapture();
  LRESULT hit = HTCLIENT;
  if (!target) target = HitTestScreen(POINT{x, y}, &hit);
  if (target && hit == HTCLIENT) {
    POINT client{x, y};
    ScreenToClient(target, &client);
    State& state = TheState();
    Lock lock(state.mutex);
    PostLocked(state, target, WM_MOUSEMOVE, MouseKeysLocked(state), PackPoint(client.x, client.y));
  }
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool numbered = IS_INTRESOURCE(name);
  const uintptr_t id = numbered ? reinterpret_cast<uintptr_t>(name) : 0;
  // Without an instance only the numbered system cursors exist; names and other numbers fail.
  if (!instance && (!numbered || !IsSystemCursor(id))) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const std::u16string text = numbered ? std::u16string() : std::u16string(name);
  State& state = TheState();
  Lock lock(state.mutex);
  auto& cursors = Cursors();
  for (const CursorEntry& entry : cursors) {
    if (entry.instance == instance && entry.id == id && entry.name == text) return entry.handle;
  }
  // Entries are never removed, so the list size gives an unused value each time: the first handle
  // is 0x20000 and the third 0x20008. Search and insertion share one lock, so two threads cannot
  // make two handles for one cursor.
  const HCURSOR handle = reinterpret_cast<HCURSOR>(uintptr_t{0x20000} + 4 * cursors.size());
  cursors.push_back(CursorEntry{instance, id, text, handle});
  return handle;
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& state = TheState();
  Lock lock(state.mutex);
  const HCURSOR previous = state.cursorHandle;
  state.cursorHandle = cursor;
  return previous;
}

HCURSOR GetCursor() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.cursorHandle;
}

// Does nothing, because one handle is shared by everyone who loaded that cursor.
BOOL DestroyCursor(HCURSOR) { return TRUE; }

int ShowCursor(BOOL show) {
  State& state = TheState();
  Lock lock(state.mutex);
  state.cursorShowCount += show ? 1 : -1;
  return state.cursorShowCount;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  State& state = TheState();
  Lock lock(state.mutex);
  const BYTE key = state.keys[static_cast<size_t>(virtualKey)];
  // Moves the down bit from 0x80 to the sign bit, so callers can test for a negative value: a
  // stored 0x81 is answered as 0x8001.
  return static_cast<SHORT>(static_cast<WORD>(((key & 0x80) ? 0x8000 : 0) | (key & 0x01)));
}

SHORT GetAsyncKeyState(int virtualKey) {
  return static_cast<SHORT>(GetKeyState(virtualKey) & static_cast<SHORT>(0x8000));
}

namespace platform {

// Also answers 0 for a cursor loaded by name, since such entries store 0 as their id.
uintptr_t CursorResourceId(HCURSOR cursor) {
  State& state = TheState();
  Lock lock(state.mutex);
  for (const CursorEntry& entry : Cursors()) {
    if (entry.handle == cursor) return entry.id;
  }
  return 0;
}

// The inner block releases the mutex before UpdateMouseTracking, which locks it itself.
void SetCursorPosForTesting(POINT screen) {
  {
    State& state = TheState();
    Lock lock(state.mutex);
    state.cursor = screen;
  }
  UpdateMouseTracking();
}

void SetKeyStateForTesting(int virtualKey, bool down) {
  if (virtualKey <= 0 || virtualKey > 255) return;
  State& state = TheState();
  Lock lock(state.mutex);
  SetButtonLocked(state, virtualKey, down);
}

void SimulateMouseMove(HWND hwnd, POINT client) {
  POINT screen;
  if (ToClient(hwnd, client, &screen)) DeliverMouse(WM_MOUSEMOVE, screen, 0);
}

void SimulateMouseDown(HWND hwnd, POINT client, MouseButton button) {
  POINT screen;
  if (ToClient(hwnd, client, &screen)) DeliverMouse(DownMessage(button), screen, 0);
}

void SimulateMouseUp(HWND hwnd, POINT client, MouseButton button) {
  POINT screen;
  if (ToClient(hwnd, client, &screen)) DeliverMouse(DownMessage(button) + 1, screen, 0);
}

// The screen point is worked out once, before the press. If the press moves or closes hwnd, the
// release still happens at the same place on the screen.
void SimulateClick(HWND hwnd, POINT client, MouseButton button) {
  POINT screen;
  if (!ToClient(hwnd, client, &screen)) return;
  DeliverMouse(DownMessage(button), screen, 0);
  DeliverMouse(DownMessage(button) + 1, screen, 0);
}

void SimulateMouseWheel(HWND hwnd, POINT client, int delta) {
  POINT screen;
  if (ToClient(hwnd, client, &screen)) DeliverMouse(WM_MOUSEWHEEL, screen, delta);
}

void SimulateMouseMoveScreen(POINT screen) { DeliverMouse(WM_MOUSEMOVE, screen, 0); }

// Neither the cursor nor the key state changes. The hit code is not asked for, so the message is
// posted as given, with client coordinates.
void PostMouseInput(UINT message, POINT screen) {
  HWND target = GetCapture();
  if (!target) target = HitTestScreen(screen, nullptr);
  if (!target) return;
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, target);
  if (!window) return;
  const POINT origin = ClientOriginLocked(state, *window);
  WPARAM keys = MouseKeysLocked(state);
  // The button was not recorded as down in state.keys, so its flag is added by hand.
  if (message == WM_LBUTTONDOWN) keys |= MK_LBUTTON;
  if (message == WM_RBUTTONDOWN) keys |= MK_RBUTTON;
  if (message == WM_MBUTTONDOWN) keys |= MK_MBUTTON;
  PostLocked(state, target, message, keys, PackPoint(screen.x - origin.x, screen.y - origin.y));
}

void SimulateKeyDown(int virtualKey) { DeliverKey(virtualKey, true); }

void SimulateKeyUp(int virtualKey) { DeliverKey(virtualKey, false); }

void SimulateKeyPress(int virtualKey) {
  DeliverKey(virtualKey, true);
  DeliverKey(virtualKey, false);
}

void SimulateText(const char16_t* text) {
  if (!text) return;
  for (const char16_t* p = text; *p; ++p) {
    {
      State& state = TheState();
      Lock lock(state.mutex);
      // The focus is read again for each character, because pumping the previous one may have
      // moved it; the rest of the text follows the focus and is dropped once there is none.
      if (!state.focus) return;
      PostLocked(state, state.focus, WM_CHAR, *p, 1);
    }
    PumpMessages();
  }
}

}  // namespace platform
