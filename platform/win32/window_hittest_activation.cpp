// Where input goes: hit testing (the default WM_NCHITTEST answer from the frame's parts, the
// window under a point) and activation (which top-level window is active, its last popup).
#include "platform/win32/window.h"

#include <vector>

#include "platform/com/sync.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

// ---- Hit testing ----

namespace {

using namespace platform::windowing;

// Finds the innermost window at a screen point by going down one child at a time. Children are
// tried from front to back and the first visible one under the point settles it, so the siblings
// behind it are not looked at. A point on the window's own frame belongs to the window itself. The
// caller holds the lock.
HWND DeepestChildLocked(State& state, const Window& window, POINT point) {
  const POINT origin = ClientOriginLocked(state, window);
  if (!Contains(Offset(ClientRectOf(window), origin.x, origin.y), point)) return window.hwnd;
  for (HWND h : window.children) {
    const Window* child = FindLocked(state, h);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    if (!Contains(ScreenRectLocked(state, *child), point)) continue;
    // A disabled child still covers what lies behind it, but its input goes to the parent.
    if (child->style & WS_DISABLED) return window.hwnd;
    // A point on the child's frame passes the test above and then comes straight back as the
    // child, by the client check at the top.
    return DeepestChildLocked(state, *child, point);
  }
  return window.hwnd;
}

}  // namespace

namespace platform::windowing {

// Names the part of a window that lies under a screen point. The tests run in a fixed order,
// client area first and then the frame from the outside in, and the first match wins. Whatever no
// part claims is plain border.
LRESULT DefaultHitTest(HWND hwnd, POINT point) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  if (!window) return HTNOWHERE;
  const RECT outer = ScreenRectLocked(state, *window);
  if (!Contains(outer, point)) return HTNOWHERE;
  const POINT origin = ClientOriginLocked(state, *window);
  const RECT client = ClientRectOf(*window);
  if (Contains(Offset(client, origin.x, origin.y), point)) return HTCLIENT;
  if (window->style & WS_THICKFRAME) {
    const LONG fx = GetSystemMetrics(SM_CXFRAME);
    const LONG fy = GetSystemMetrics(SM_CYFRAME);
    const bool left = point.x < outer.left + fx;
    const bool right = point.x >= outer.right - fx;
    const bool top = point.y < outer.top + fy;
    const bool bottom = point.y >= outer.bottom - fy;
    // Corners come before edges, since a corner point meets both conditions. With a window at 100,
    // 100 and a frame of 4, the point 102, 101 is both left and top and answers HTTOPLEFT.
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  const int border = BorderWidth(window->style, window->exStyle);
  const int caption = CaptionHeight(window->style, window->exStyle);
  // y walks down the bands of the frame. With a top of 100, a border of 4 and a caption of 20, the
  // caption takes 104 to 123 and a menu bar starts at 124.
  LONG y = outer.top + border;
  if (caption && point.y >= y && point.y < y + caption) return HTCAPTION;
  y += caption;
  if (window->menu && !(window->style & WS_CHILD)) {
    const LONG menu = GetSystemMetrics(SM_CYMENU);
    if (point.y >= y && point.y < y + menu) return HTMENU;
  }
  const RECT clientScreen = Offset(client, origin.x, origin.y);
  // The scroll bars lie just outside the client area, to its right and below it. The square where
  // the two meet belongs to neither and falls through to HTBORDER.
  if ((window->style & WS_VSCROLL) && point.x >= clientScreen.right &&
      point.x < clientScreen.right + GetSystemMetrics(SM_CXVSCROLL) && point.y >= clientScreen.top &&
      point.y < clientScreen.bottom)
    return HTVSCROLL;
  if ((window->style & WS_HSCROLL) && point.y >= clientScreen.bottom &&
      point.y < clientScreen.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
      point.x >= clientScreen.left && point.x < clientScreen.right)
    return HTHSCROLL;
  return HTBORDER;
}

// Finds the window that gets input at a screen point, asking each candidate through WM_NCHITTEST.
// Geometry is read under the lock and the messages are sent without it.
HWND HitTestScreen(POINT screen, LRESULT* hit) {
  State& state = TheState();
  std::vector<HWND> tops;
  {
    Lock lock(state.mutex);
    // The list is copied because a handler may create, destroy or reorder windows while the loop
    // runs. Handles that have gone since then are skipped by the lookup.
    tops = state.topLevels;
  }
  for (HWND top : tops) {
    HWND found = nullptr;
    {
      Lock lock(state.mutex);
      const Window* window = FindLocked(state, top);
      // A hidden or disabled top-level window is passed over entirely, so the point can reach the
      // one behind it.
      if (!window || !(window->style & WS_VISIBLE) || (window->style & WS_DISABLED) ||
          !Contains(ScreenRectLocked(state, *window), screen))
        continue;
      found = DeepestChildLocked(state, *window, screen);
    }
    while (found) {
      const LRESULT code = SendMessageW(found, WM_NCHITTEST, 0, PackPoint(screen.x, screen.y));
      if (code != HTTRANSPARENT) {
        if (hit) *hit = code;
        return found;
      }
      // A window that answers HTTRANSPARENT passes the question to its parent, up to the top-level
      // window. If that one is transparent too, the search goes on with the next top-level window.
      found = found == top ? nullptr : ParentOf(found);
    }
  }
  if (hit) *hit = HTNOWHERE;
  return nullptr;
}

}  // namespace platform::windowing

HWND WindowFromPoint(POINT point) { return HitTestScreen(point, nullptr); }

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// Takes the point in the parent's client coordinates and looks at direct children only. The result
// is null outside the client area, and the parent itself where no child matches.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, parent);
  if (!window) {
    InvalidHandle();
    return nullptr;
  }
  if (!Contains(ClientRectOf(*window), point)) return nullptr;
  for (HWND h : window->children) {
    const Window* child = FindLocked(state, h);
    if (!child) continue;
    // Each flag makes the search look through one kind of child. A skipped child does not block
    // those behind it.
    if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT)) continue;
    if (Contains(child->rect, point)) return h;
  }
  return parent;
}

// ---- Activation ----

namespace platform::windowing {

// Makes a window's top-level window the active one, or none if hwnd is null. The state changes
// first, under the lock, and the messages follow without it.
void Activate(HWND hwnd, WORD how) {
  State& state = TheState();
  HWND previous;
  {
    Lock lock(state.mutex);
    if (hwnd) {
      hwnd = RootLocked(state, hwnd);
      if (!hwnd) return;
    }
    previous = state.active;
    // Activating the active window again sends nothing, which also ends the recursion when a
    // handler of WM_ACTIVATE activates its own window.
    if (previous == hwnd) return;
    // Set before any message goes out, so a handler that calls GetActiveWindow already sees the
    // new window.
    state.active = hwnd;
    if (hwnd) {
      PlaceTopLevelLocked(state, hwnd, true);
      // Remember the popup on its root owner for GetLastActivePopup.
      HWND root = hwnd;
      // The limit ends the walk even if the owners form a loop, as two windows set to own each
      // other would.
      for (int guard = 0; guard < 1000; ++guard) {
        const Window* r = FindLocked(state, root);
        if (!r || !r->owner) break;
        root = r->owner;
      }
      // A window without an owner is its own root, so activating it directly replaces the popup
      // remembered before.
      if (Window* r = FindLocked(state, root)) r->lastActivePopup = hwnd;
    }
  }
  if (previous && IsWindow(previous)) {
    SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(previous) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  // The handler of the window losing activation may have destroyed this one or activated another.
  // In that case it is not told that it is active.
  if (hwnd && IsWindow(hwnd) && GetActiveWindow() == hwnd) {
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0),
                 reinterpret_cast<LPARAM>(previous));
  }
  // The focus only lives in the active window.
  const HWND focus = GetFocus();
  // The focus is cleared only if it is still in the previous window and that window has not become
  // active again. A handler that has already moved the focus into the new window is left alone.
  if (focus && previous && (focus == previous || IsChild(previous, focus)) && previous != GetActiveWindow())
    SetFocus(nullptr);
}

}  // namespace platform::windowing

HWND GetActiveWindow() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.active;
}

// Null is accepted and leaves no window active. The result is the window active before, which is
// null if there was none.
HWND SetActiveWindow(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    InvalidHandle();
    return nullptr;
  }
  const HWND previous = GetActiveWindow();
  Activate(hwnd, WA_ACTIVE);
  return previous;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd) {
  // Unlike SetActiveWindow, null is refused here.
  if (!hwnd || !IsWindow(hwnd)) return FALSE;
  Activate(hwnd, WA_ACTIVE);
  return TRUE;
}

HWND GetLastActivePopup(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return nullptr;
  const Window* popup = FindLocked(state, window->lastActivePopup);
  // The remembered popup may have been destroyed, hidden or disabled since it was active. The
  // window itself is then the answer, as it is if it has had no popup.
  if (!popup || !(popup->style & WS_VISIBLE) || (popup->style & WS_DISABLED)) return hwnd;
  return popup->hwnd;
}
