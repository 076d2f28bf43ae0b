// Painting: the update rectangle (invalidating and validating, with or without children),
// painting and erasing now, BeginPaint and EndPaint, and the window DCs.
#include "platform/win32/window.h"

#include <functional>
#include <vector>

#include "platform/com/sync.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

namespace {

using namespace platform::windowing;

// Takes a rectangle out of the update rectangle where the rest is still a rectangle.
void ValidateLocked(State& state, Window& window, const RECT* rect, Children children) {
  // A reference, so every change below goes straight into the window.
  RECT& update = window.update;
  if (!rect) {
    update = {};
  } else if (!IsEmpty(update)) {
    // Clipping to the update rectangle first lets a larger rectangle count as reaching the edges
    // in the comparisons below.
    const RECT cut = Intersect(*rect, update);
    if (cut == update) {
      update = {};
    } else if (!IsEmpty(cut)) {
      // A strip can go only if it spans the full height or width and touches an edge. From
      // (0,0,100,50), cutting (0,0,30,50) leaves (30,0,100,50). Cutting (40,0,60,50) would leave
      // two pieces, so nothing changes and the area is painted once more than needed.
      if (cut.top == update.top && cut.bottom == update.bottom) {
        if (cut.left == update.left) update.left = cut.right;
        else if (cut.right == update.right) update.right = cut.left;
      } else if (cut.left == update.left && cut.right == update.right) {
        if (cut.top == update.top) update.top = cut.bottom;
        else if (cut.bottom == update.bottom) update.bottom = cut.top;
      }
    }
  }
  // With nothing left to paint, a pending erase is dropped as well.
  if (IsEmpty(update)) {
    update = {};
    window.erase = false;
  }
  const bool withChildren = children == Children::kAll ||
                            (children == Children::kDefault && !(window.style & WS_CLIPCHILDREN));
  if (!withChildren) return;
  for (HWND h : window.children) {
    Window* child = FindLocked(state, h);
    if (!child) continue;
    if (!rect) {
      ValidateLocked(state, *child, nullptr, children);
    } else {
      // Moves the rectangle from the parent's client area into the child's. With rect.left 20 and
      // frame.left 2, x = 50 in the parent becomes 28 in the child.
      const RECT inChild = Offset(*rect, -(child->rect.left + child->frame.left),
                                  -(child->rect.top + child->frame.top));
      ValidateLocked(state, *child, &inChild, children);
    }
  }
}

// Sends WM_PAINT directly, past the queue, to the window and then to its children. A hidden window
// stops its whole subtree.
void PaintNow(HWND hwnd, bool children) {
  State& state = TheState();
  bool needed = false;
  std::vector<HWND> kids;
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window || !IsVisibleLocked(state, *window)) return;
    needed = !IsEmpty(window->update);
    // The list is copied because a paint handler may create or destroy children. Each call looks
    // its handle up again, so one that is gone by then is skipped.
    kids = window->children;
  }
  if (needed) {
    const unsigned paintsBefore = PaintsBegun(hwnd);
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    ValidateAfterPaint(hwnd, paintsBefore);
  }
  if (!children) return;
  for (HWND child : kids) PaintNow(child, true);
}

void EraseNow(HWND hwnd, bool children) {
  State& state = TheState();
  bool needed = false;
  std::vector<HWND> kids;
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window || !IsVisibleLocked(state, *window)) return;
    needed = window->erase;
    // Cleared before the message is sent, so an erase requested by the handler itself stays
    // pending. The update rectangle is left alone and WM_PAINT still follows.
    window->erase = false;
    kids = window->children;
  }
  if (needed) {
    HDC dc = GetDC(hwnd);
    SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (dc) ReleaseDC(hwnd, dc);
  }
  if (!children) return;
  for (HWND child : kids) EraseNow(child, true);
}

}  // namespace

namespace platform::windowing {

void InvalidateLocked(State& state, Window& window, const RECT* rect, bool erase, Children children) {
  if (!IsVisibleLocked(state, window)) return;
  const RECT client = ClientRectOf(window);
  // Clipped to the client area; a null rectangle stands for all of it.
  const RECT area = rect ? Intersect(*rect, client) : client;
  if (IsEmpty(area)) return;
  // The window keeps a single rectangle, so separate areas grow into the box round both:
  // (0,0,10,10) and (90,90,100,100) become (0,0,100,100).
  window.update = Union(window.update, area);
  // Only ever switched on here, so a later call without erase does not cancel an earlier request.
  if (erase) window.erase = true;
  // By default children are included unless the window has WS_CLIPCHILDREN. The same question is
  // asked again at each level with that child's own style.
  const bool withChildren = children == Children::kAll ||
                            (children == Children::kDefault && !(window.style & WS_CLIPCHILDREN));
  if (!withChildren) return;
  for (HWND h : window.children) {
    Window* child = FindLocked(state, h);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    // Starts from the clipped area, so a child is not marked where it lies outside its parent's
    // client area.
    const RECT inChild = Offset(area, -(child->rect.left + child->frame.left),
                                -(child->rect.top + child->frame.top));
    InvalidateLocked(state, *child, &inChild, erase,
                     children == Children::kAll ? Children::kAll : Children::kDefault);
  }
}

// Marks the place a window covered, with erasing, since the parent's background has to show there
// again. oldRect is in the parent's client coordinates. A window without a parent exposes nothing
// here.
void ExposeInParentLocked(State& state, const Window& window, const RECT& oldRect) {
  if (!window.parent) return;
  if (Window* parent = FindLocked(state, window.parent)) {
    InvalidateLocked(state, *parent, &oldRect, true, Children::kDefault);
  }
}

unsigned PaintsBegun(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  return window ? window->paintsBegun : 0;
}

void ValidateAfterPaint(HWND hwnd, unsigned paintsBefore) {
  State& state = TheState();
  Lock lock(state.mutex);
  Window* window = FindLocked(state, hwnd);
  // A changed count means that BeginPaint ran and emptied the rectangle itself. Whatever stands
  // there now was invalidated later and must be kept for the next WM_PAINT.
  if (!window || window->paintsBegun != paintsBefore) return;
  window->update = {};
  window->erase = false;
}

}  // namespace platform::windowing

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE);
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRgn(HWND hwnd, HRGN region) { return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE); }

// Works in stages: pick the windows, turn a region into a box, mark or unmark, then paint or
// erase. The lock is released between them, because the region hook and the window procedures run
// outside it; handles are therefore looked up again at each stage.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  State& state = TheState();
  std::vector<HWND> targets;
  RECT box{};
  {
    Lock lock(state.mutex);
    // No window or the desktop stands for every top-level window. Each is then taken whole, as one
    // rectangle would mean a different place in each of them.
    if (!hwnd || IsDesktop(hwnd)) {
      targets = state.topLevels;
      rect = nullptr;
      region = nullptr;
    } else if (!FindLocked(state, hwnd)) {
      InvalidHandle();
      return FALSE;
    } else {
      targets.push_back(hwnd);
    }
  }
  if (!rect && region) {
    platform::WindowGdiHooks hooks;
    {
      Lock lock(state.mutex);
      hooks = state.gdi;
    }
    // Without the hook the whole window stands for the region: painting more is never wrong.
    if (hooks.regionBox) {
      // A region counts only when no rectangle was given, and it is reduced to its bounding box.
      if (!hooks.regionBox(region, &box)) return FALSE;
      rect = &box;
    }
  }
  // When flags contradict each other, the one tested first wins: all children over none, and
  // below, invalidating over validating and painting over erasing.
  const Children children = (flags & RDW_ALLCHILDREN)   ? Children::kAll
                            : (flags & RDW_NOCHILDREN) ? Children::kNone
                                                       : Children::kDefault;
  {
    Lock lock(state.mutex);
    for (HWND h : targets) {
      Window* window = FindLocked(state, h);
      if (!window) continue;
      if (flags & RDW_INVALIDATE) {
        InvalidateLocked(state, *window, rect, (flags & RDW_ERASE) && !(flags & RDW_NOERASE), children);
      } else if (flags & RDW_VALIDATE) {
        ValidateLocked(state, *window, rect, children);
      }
    }
  }
  for (HWND h : targets) {
    if (flags & RDW_UPDATENOW) {
      PaintNow(h, children != Children::kNone);
    } else if (flags & RDW_ERASENOW) {
      EraseNow(h, children != Children::kNone);
    }
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  bool needsErase = false;
  RECT update;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    // Copied before any erasing, so the answer describes the state at the call even if the erase
    // handler invalidates more. The update rectangle is only read, not validated.
    update = window->update;
    needsErase = window->erase;
  }
  if (rect) *rect = update;
  if (erase && needsErase) EraseNow(hwnd, false);
  return IsEmpty(update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  // Checked here because RedrawWindow takes a null handle as all top-level windows and would paint
  // every one of them.
  if (!IsWindow(hwnd)) {
    InvalidHandle();
    return FALSE;
  }
  // With neither RDW_INVALIDATE nor RDW_VALIDATE, only areas already pending are painted.
  return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  if (!paint) return nullptr;
  *paint = PAINTSTRUCT{};
  State& state = TheState();
  std::function<HDC(HWND)> create;
  {
    Lock lock(state.mutex);
    if (!FindLocked(state, hwnd)) {
      InvalidHandle();
      return nullptr;
    }
    create = state.dcCreate;
  }
  const HDC dc = create ? create(hwnd) : nullptr;
  bool erase = false;
  {
    Lock lock(state.mutex);
    // Looked up a second time, because the window may have been destroyed while the hook made the
    // DC outside the lock.
    Window* window = FindLocked(state, hwnd);
    if (!window) return dc;
    paint->rcPaint = window->update;
    erase = window->erase;
    // Emptied before the caller draws, after rcPaint has taken the old value. An invalidation
    // during painting therefore leads to another WM_PAINT and is not lost.
    window->update = {};
    window->erase = false;
    // This is the count by which ValidateAfterPaint knows that painting was begun.
    ++window->paintsBegun;
  }
  paint->hdc = dc;
  // A zero answer means that the handler did not erase, so fErase becomes TRUE and leaves the
  // background to the caller.
  if (erase) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  if (paint->hdc) ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  std::function<HDC(HWND)> create;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    if (hwnd && !IsDesktop(hwnd) && !FindLocked(state, hwnd)) {
      InvalidHandle();
      return nullptr;
    }
    create = state.dcCreate;
  }
  // The hook gets null for the whole screen, whether the caller passed null or the desktop handle.
  return create ? create(IsDesktop(hwnd) ? nullptr : hwnd) : nullptr;
}

// The window is not checked, so a DC can still be given back after its window was destroyed.
int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  std::function<void(HWND, HDC)> release;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    release = state.dcRelease;
  }
  if (release) release(IsDesktop(hwnd) ? nullptr : hwnd, dc);
  return 1;
}
