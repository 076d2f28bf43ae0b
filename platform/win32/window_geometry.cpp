// Geometry: frames, rectangles, moving and sizing (SetWindowPos), showing, enabling, minimizing
// and maximizing, and mapping points between windows and the screen.
#include "platform/win32/window.h"

#include <algorithm>

#include "platform/com/sync.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

namespace {

using namespace platform::windowing;

// Works out how much each side of a window takes from its client area. The caption and menu bar
// add to the top, the scroll bars to the right and bottom. With a border of 4, a caption of 20 and
// a menu bar of 19, the top is 43 and the other sides are 4.
RECT FrameFor(DWORD style, DWORD exStyle, bool menuBar) {
  const int border = BorderWidth(style, exStyle);
  RECT frame{border, border, border, border};
  frame.top += CaptionHeight(style, exStyle);
  if (menuBar) frame.top += GetSystemMetrics(SM_CYMENU);
  if (style & WS_VSCROLL) frame.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) frame.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return frame;
}

// Moves a window within its siblings, whose list runs from front to back. The caller holds the
// lock. The two topmost values also set or clear WS_EX_TOPMOST, and do nothing for a child.
void ReorderLocked(State& state, Window& window, HWND after) {
  if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    if (!window.parent) {
      if (after == HWND_TOPMOST) window.exStyle |= WS_EX_TOPMOST;
      else window.exStyle &= ~WS_EX_TOPMOST;
      PlaceTopLevelLocked(state, window.hwnd, true);
    }
    return;
  }
  auto& siblings = SiblingsLocked(state, window);
  if (!window.parent && (after == HWND_TOP || after == HWND_BOTTOM)) {
    PlaceTopLevelLocked(state, window.hwnd, after == HWND_TOP);
    return;
  }
  // The window is taken out before the target is sought, so it stays in the list only once and the
  // position found is right. Moving A after C in A, B, C gives B, C and then B, C, A.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window.hwnd), siblings.end());
  if (after == HWND_TOP) {
    siblings.insert(siblings.begin(), window.hwnd);
  } else if (after == HWND_BOTTOM) {
    siblings.push_back(window.hwnd);
  } else {
    auto it = std::find(siblings.begin(), siblings.end(), after);
    // Goes directly behind the given sibling, or to the front if that handle is not in this list.
    siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, window.hwnd);
  }
}

RECT DesktopRect() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The window's client origin on the screen; the desktop and null are the screen itself.
bool ScreenOffset(HWND hwnd, POINT* offset) {
  if (!hwnd || IsDesktop(hwnd)) {
    *offset = {0, 0};
    return true;
  }
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  // The offset is left unset here, so a caller must check the result before using it.
  if (!window) return false;
  *offset = ClientOriginLocked(state, *window);
  return true;
}

// GetClientRect and GetWindowRect: the desktop answers its own rectangle, a window what
// measure(state, window) says of it under the lock.
template <class Measure>
BOOL QueryRect(HWND hwnd, RECT* rect, Measure measure) {
  if (!rect) return FALSE;
  if (IsDesktop(hwnd)) {
    *rect = DesktopRect();
    return TRUE;
  }
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return FALSE;
  *rect = measure(state, *window);
  return TRUE;
}

}  // namespace

namespace platform::windowing {

// Gives one width for all four sides. The first three styles exclude each other in this order, so
// a window with both WS_THICKFRAME and WS_BORDER gets only the sizing frame. The two edge styles
// are then added on top.
int BorderWidth(DWORD style, DWORD exStyle) {
  int border = 0;
  if (style & WS_THICKFRAME) {
    border = GetSystemMetrics(SM_CXFRAME);
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    border = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_BORDER) {
    border = GetSystemMetrics(SM_CXBORDER);
  }
  if (exStyle & WS_EX_CLIENTEDGE) border += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) border += GetSystemMetrics(SM_CXBORDER);
  return border;
}

int CaptionHeight(DWORD style, DWORD exStyle) {
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask must match. A
  // plain test for non-zero would give a caption to a window that merely has a border.
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// A menu takes up space only on a window that is not a WS_CHILD. DefaultHitTest uses the same
// condition, and the two must agree for the bands to line up.
RECT FrameOf(const Window& window) {
  return FrameFor(window.style, window.exStyle, window.menu && !(window.style & WS_CHILD));
}

// For a child the position is relative to its parent, for a top-level window it is on the screen.
// SetWindowPos compares it before and after a change to tell whether the client area moved.
POINT ClientPositionLocked(State& state, const Window& window) {
  if (window.parent) return {window.rect.left + window.frame.left, window.rect.top + window.frame.top};
  return ClientOriginLocked(state, window);
}

// Switches the style bits to minimized, maximized or normal and returns the rectangle that goes
// with them. It does not store the rectangle in window.rect: ShowWindow passes it to SetWindowPos,
// which does. Any command other than SW_RESTORE and SW_MINIMIZE is taken as maximize.
RECT PlacementRectLocked(State& state, Window& window, int command) {
  const bool placed = window.style & (WS_MINIMIZE | WS_MAXIMIZE);
  if (command == SW_RESTORE) {
    window.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    // normalRect is used only when coming back from a minimized or maximized state. Otherwise it
    // may be out of date, and the current rectangle is the right answer.
    return placed ? window.normalRect : window.rect;
  }
  // Saved only from the normal state. A window that is minimized and then maximized keeps its
  // original rectangle, where saving again would overwrite it with the minimized one.
  if (!placed) window.normalRect = window.rect;
  if (command == SW_MINIMIZE) {
    window.style = (window.style & ~WS_MAXIMIZE) | WS_MINIMIZE;
    const LONG width = GetSystemMetrics(SM_CXMINIMIZED);
    const LONG height = GetSystemMetrics(SM_CYMINIMIZED);
    if (window.parent) {
      const Window* parent = FindLocked(state, window.parent);
      // A minimized child sits at the bottom left of its parent's client area. With a client
      // bottom of 600 and a height of 30 it spans 570 to 600. If the parent can't be found, it
      // starts at 0, 0.
      const LONG bottom = parent ? ClientRectOf(*parent).bottom : height;
      return {0, bottom - height, width, bottom};
    }
    // Where Windows parks minimized top-level windows.
    return {-32000, -32000, -32000 + width, -32000 + height};
  }
  window.style = (window.style & ~WS_MINIMIZE) | WS_MAXIMIZE;
  // The frame goes just outside the area, so the caption and client fill it.
  const int border = BorderWidth(window.style, window.exStyle);
  RECT area;
  if (window.parent) {
    const Window* parent = FindLocked(state, window.parent);
    area = parent ? ClientRectOf(*parent) : RECT{};
  } else {
    MONITORINFO info{};
    // GetMonitorInfoW needs the structure's size filled in before the call.
    info.cbSize = sizeof(info);
    const RECT r = ScreenRectLocked(state, window);
    GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
    area = info.rcWork;
  }
  // With a border of 4, a work area of 0, 0, 1920, 1040 gives -4, -4, 1924, 1044.
  return {area.left - border, area.top - border, area.right + border, area.bottom + border};
}

}  // namespace platform::windowing

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return QueryRect(hwnd, rect, [](State&, const Window& window) { return ClientRectOf(window); });
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  return QueryRect(hwnd, rect, ScreenRectLocked);
}

// Goes through SetWindowPos, so the same messages are sent. Stacking order and activation stay as
// they are.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Works in two locked halves with WM_WINDOWPOSCHANGING between them. The first fills in pos from
// the window's present state, the handler may then edit pos, and the second applies what pos holds
// by then. WM_WINDOWPOSCHANGED follows once the lock is released.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  State& state = TheState();
  // The two client flags are results, set further down from a comparison, so whatever the caller
  // passed in them is cleared.
  WINDOWPOS pos{hwnd, insertAfter, x, y, width, height,
                flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE)};
  {
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    // The present position and size are filled in even when they won't change, so the handlers of
    // both messages read real numbers and not whatever the caller passed.
    if (flags & SWP_NOMOVE) {
      pos.x = window->rect.left;
      pos.y = window->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = window->rect.right - window->rect.left;
      pos.cy = window->rect.bottom - window->rect.top;
    }
    // Showing a visible window or hiding a hidden one is no change, and the flag is dropped so the
    // messages don't report one.
    if ((flags & SWP_SHOWWINDOW) && (window->style & WS_VISIBLE)) pos.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(window->style & WS_VISIBLE)) pos.flags &= ~SWP_HIDEWINDOW;
    // ReorderLocked takes the window out of the list before looking for its target, so a window
    // placed after itself would not be found and would jump to the front.
    if (insertAfter == hwnd) pos.flags |= SWP_NOZORDER;
  }
  if (!(pos.flags & SWP_NOSENDCHANGING))
    SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  {
    Lock lock(state.mutex);
    // Looked up again because the handler ran without the lock and may have destroyed the window.
    Window* window = FindLocked(state, hwnd);
    if (!window) return FALSE;
    // Everything the later comparisons need is captured here, before the rectangle, frame, order
    // and style are changed.
    const RECT oldRect = window->rect;
    const RECT oldClient = ClientRectOf(*window);
    const POINT oldPosition = ClientPositionLocked(state, *window);
    const bool wasVisible = IsVisibleLocked(state, *window);
    // The flags are read from pos and not from the argument, so a handler can still veto or force
    // a move or a resize.
    const LONG left = (pos.flags & SWP_NOMOVE) ? oldRect.left : pos.x;
    const LONG top = (pos.flags & SWP_NOMOVE) ? oldRect.top : pos.y;
    // A negative size is raised to 0, which keeps right at or beyond left and bottom at or beyond
    // top.
    const LONG w = (pos.flags & SWP_NOSIZE) ? oldRect.right - oldRect.left : std::max(pos.cx, 0);
    const LONG h = (pos.flags & SWP_NOSIZE) ? oldRect.bottom - oldRect.top : std::max(pos.cy, 0);
    window->rect = {left, top, left + w, top + h};
    // The frame is kept on the window and recomputed here only for this flag. SetStyle changes
    // just the style word, so a caller that adds a border there follows up with SWP_FRAMECHANGED.
    if (pos.flags & SWP_FRAMECHANGED) window->frame = FrameOf(*window);
    if (!(pos.flags & SWP_NOZORDER)) ReorderLocked(state, *window, pos.hwndInsertAfter);
    if (pos.flags & SWP_SHOWWINDOW) window->style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW) window->style &= ~WS_VISIBLE;
    const RECT newClient = ClientRectOf(*window);
    if (newClient == oldClient) pos.flags |= SWP_NOCLIENTSIZE;
    if (ClientPositionLocked(state, *window) == oldPosition) pos.flags |= SWP_NOCLIENTMOVE;
    const bool nowVisible = IsVisibleLocked(state, *window);
    if (!(pos.flags & SWP_NOREDRAW)) {
      if (nowVisible && !wasVisible) {
        // Nothing of the window was on show before, so all of it needs painting, its children
        // included.
        InvalidateLocked(state, *window, nullptr, true, Children::kAll);
      } else if (wasVisible && !nowVisible) {
        // A window that is no longer visible has nothing left to paint, so its pending update is
        // dropped. The parent has to paint the area it covered.
        window->update = {};
        window->erase = false;
        ExposeInParentLocked(state, *window, oldRect);
      } else if (nowVisible) {
        const bool resized = (oldRect.right - oldRect.left) != w || (oldRect.bottom - oldRect.top) != h;
        const bool moved = oldRect.left != left || oldRect.top != top;
        const UINT classStyle = window->windowClass->style;
        // Everything is repainted if the caller asks for it or if the class wants it for the
        // direction that changed. With CS_HREDRAW, going from 200 to 250 wide repaints the whole
        // client area, while a change in height alone does not.
        const bool redrawAll =
            (pos.flags & (SWP_NOCOPYBITS | SWP_FRAMECHANGED)) ||
            (resized && (((classStyle & CS_HREDRAW) && newClient.right != oldClient.right) ||
                         ((classStyle & CS_VREDRAW) && newClient.bottom != oldClient.bottom)));
        if (redrawAll) {
          InvalidateLocked(state, *window, nullptr, true, Children::kDefault);
        } else if (resized) {
          // Only what the window did not show before needs painting.
          if (newClient.right > oldClient.right) {
            // Growing from 200 by 100 to 250 by 120 invalidates 200, 0, 250, 120 here and 0, 100,
            // 250, 120 below. The two overlap in the new corner. Shrinking invalidates neither.
            const RECT strip{oldClient.right, 0, newClient.right, newClient.bottom};
            InvalidateLocked(state, *window, &strip, true, Children::kDefault);
          }
          if (newClient.bottom > oldClient.bottom) {
            const RECT strip{0, oldClient.bottom, newClient.right, newClient.bottom};
            InvalidateLocked(state, *window, &strip, true, Children::kDefault);
          }
        }
        // The old rectangle is passed, since that is where the parent may now show through.
        if (moved || resized) ExposeInParentLocked(state, *window, oldRect);
      }
    }
  }
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // The window under the pointer may be a different one now, although the pointer itself has not
  // moved.
  UpdateMouseTracking();
  return TRUE;
}

// Turns the command into three decisions: whether to show, whether to activate and which placement
// to take. It then carries them out through SetWindowPos. The result is whether the window was
// visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
  State& state = TheState();
  bool wasVisible;
  bool child;
  bool placed;
  {
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    wasVisible = window->style & WS_VISIBLE;
    child = window->parent != nullptr;
    placed = window->style & (WS_MINIMIZE | WS_MAXIMIZE);
  }
  const bool show = command != SW_HIDE;
  bool activate = false;
  int placement = -1;  // SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE
  switch (command) {
    case SW_HIDE: break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      activate = true;
      // A window in its normal state has nothing to restore, so its placement stays untouched.
      if (placed) placement = SW_RESTORE;
      break;
    case SW_SHOWNOACTIVATE:
      if (placed) placement = SW_RESTORE;
      break;
    case SW_SHOWMINIMIZED:
      activate = true;
      placement = SW_MINIMIZE;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      placement = SW_MINIMIZE;
      break;
    case SW_SHOWMAXIMIZED:
      activate = true;
      placement = SW_MAXIMIZE;
      break;
    case SW_SHOW: activate = true; break;
    case SW_SHOWNA: break;
    // An unknown command is refused before any message is sent or any state changes.
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return wasVisible;
  }
  // Neither visibility nor placement would change, so no messages are sent. SW_SHOW on a visible
  // top-level window still brings it to the front by activating it.
  if (show == wasVisible && placement < 0) {
    if (activate && !child) Activate(hwnd, WA_ACTIVE);
    return wasVisible;
  }
  if (show != wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  RECT target{};
  // SetWindowPos is told to leave activation alone, because it is decided below once the window is
  // on show.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window) return wasVisible;
    if (placement >= 0) {
      // Read before PlacementRectLocked, which changes these very bits.
      const DWORD before = window->style & (WS_MINIMIZE | WS_MAXIMIZE);
      target = PlacementRectLocked(state, *window, placement);
      // A new state calls for a new frame even if the rectangle happens to be the same. Minimizing
      // a window that is already minimized and in place changes neither, and then takes the branch
      // that keeps position and size.
      if ((window->style & (WS_MINIMIZE | WS_MAXIMIZE)) != before || !(target == window->rect)) {
        flags |= SWP_FRAMECHANGED;
      } else {
        flags |= SWP_NOMOVE | SWP_NOSIZE;
      }
    } else {
      flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
  }
  // Called after the block has released the lock, since SetWindowPos takes it and sends messages.
  SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
               target.bottom - target.top, flags);
  // Handlers run by SetWindowPos may have destroyed the window, and then there is no focus or
  // activation left to settle.
  if (!IsWindow(hwnd)) return wasVisible;
  if (!show) {
    const HWND focus = GetFocus();
    // The focus must not stay inside a hidden window. It passes to the parent of a child, and is
    // cleared for a top-level window.
    if (focus == hwnd || IsChild(hwnd, focus)) {
      if (child) SetFocus(GetParent(hwnd));
      else SetFocus(nullptr);
    }
    if (!child && GetActiveWindow() == hwnd) {
      const HWND owner = GetWindow(hwnd, GW_OWNER);
      // A hidden active window hands over to its owner if that is visible. Otherwise no window is
      // active.
      Activate(owner && IsWindowVisible(owner) ? owner : nullptr, WA_ACTIVE);
    }
  } else if (activate && !child) {
    // The styles are read afresh because the messages above may have changed them.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    if (!(style & WS_DISABLED) && !(exStyle & WS_EX_NOACTIVATE)) Activate(hwnd, WA_ACTIVE);
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  if (IsDesktop(hwnd)) return TRUE;
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  return window && IsVisibleLocked(state, *window);
}

// Looks only at the window's own WS_DISABLED bit, so a child of a disabled parent still counts as
// enabled. An unknown handle answers FALSE.
BOOL IsWindowEnabled(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  return window && !(window->style & WS_DISABLED);
}

// Returns whether the window was disabled before the call, so FALSE can mean that it was enabled
// or that the handle is unknown.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    wasDisabled = window->style & WS_DISABLED;
  }
  // True when the window is already as asked: a disabled one with enable FALSE compares true with
  // true. No messages are sent then.
  if (wasDisabled == !enable) return wasDisabled;
  // Sent while the window is still enabled, so it can end what it is in the middle of before input
  // is cut off.
  if (!enable) SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
  {
    State& state = TheState();
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window) return wasDisabled;
    if (enable) window->style &= ~WS_DISABLED;
    else window->style |= WS_DISABLED;
  }
  if (!enable) {
    const HWND focus = GetFocus();
    // A disabled window must not keep the focus, and neither may a window inside it. It is cleared
    // before WM_ENABLE tells the window of its new state.
    if (focus == hwnd || IsChild(hwnd, focus)) SetFocus(nullptr);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  UpdateMouseTracking();
  return wasDisabled;
}

// GetWindowLongPtrW answers 0 for an unknown handle, so that comes out as FALSE here and in
// IsIconic.
BOOL IsZoomed(HWND hwnd) {
  return (static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  return (static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_MINIMIZE) ? TRUE : FALSE;
}

// Minimizes the window and does not destroy it.
BOOL CloseWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  if (!placement) return FALSE;
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return FALSE;
  placement->flags = 0;
  // The minimized bit is tested first and wins if both are set.
  placement->showCmd = (window->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (window->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                       : SW_SHOWNORMAL;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  // While minimized or maximized, the window's own rectangle is the temporary one, so the saved
  // one is reported.
  placement->rcNormalPosition =
      (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? window->normalRect : window->rect;
  return TRUE;
}

// Grows a client rectangle to the window rectangle around it, the reverse of taking the frame off.
// With a border of 4, a caption of 20 and a menu bar of 19, 0, 0, 300, 200 becomes -4, -43, 304,
// 204. Scroll bars are not counted, even if the style has them, so the caller must add their room.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  const int border = BorderWidth(style, exStyle);
  rect->left -= border;
  rect->right += border;
  rect->top -= border + CaptionHeight(style, exStyle) + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->bottom += border;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  POINT offset;
  // ScreenOffset would take null as the screen, but here a null window is an error and is refused
  // first. ScreenToClient does the same.
  if (!point || !hwnd || !ScreenOffset(hwnd, &offset)) {
    InvalidHandle();
    return FALSE;
  }
  point->x += offset.x;
  point->y += offset.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  POINT offset;
  if (!point || !hwnd || !ScreenOffset(hwnd, &offset)) {
    InvalidHandle();
    return FALSE;
  }
  point->x -= offset.x;
  point->y -= offset.y;
  return TRUE;
}

// Goes by way of the screen: add the origin of one window, subtract that of the other. From an
// origin of 100, 50 to one of 30, 20 the shift is 70, 30, so the point 5, 5 becomes 75, 35. Null
// on either side stands for the screen.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT fromOffset;
  POINT toOffset;
  if (!ScreenOffset(from, &fromOffset) || !ScreenOffset(to, &toOffset)) {
    InvalidHandle();
    return 0;
  }
  const LONG dx = fromOffset.x - toOffset.x;
  const LONG dy = fromOffset.y - toOffset.y;
  // With null points nothing is moved, but the shift is still returned.
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(PackPoint(dx, dy));
}
