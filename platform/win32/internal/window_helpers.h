// Helpers the window layer's own sources share: rectangle arithmetic, frames and placement,
// z-order, invalidation and the paint bookkeeping. Only platform/win32/window.cpp and
// window_*.cpp include it; the state these work on is in window_state.h.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/com/sync.h"
#include "platform/win32/internal/window_state.h"

namespace platform::windowing {

inline const HWND kDesktop = reinterpret_cast<HWND>(uintptr_t{0x10000});

inline bool IsDesktop(HWND hwnd) { return hwnd == kDesktop; }

inline bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECT{} : r;
}

inline RECT Union(const RECT& a, const RECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

inline bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

inline RECT Offset(RECT r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

inline LPARAM PackPoint(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

inline void InvalidHandle() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

// The window behind a handle, under the lock; null, with the invalid-handle error set, when none.
inline Window* FindLockedOrFail(State& state, HWND hwnd) {
  Window* window = FindLocked(state, hwnd);
  if (!window) InvalidHandle();
  return window;
}

// ---- Classes (window_classes.cpp) ----

std::shared_ptr<WindowClass> FindClassLocked(State& state, LPCWSTR name, HINSTANCE instance);

// ---- Geometry (window_geometry.cpp) ----

// The border thickness the styles give, without caption, menu bar or scroll bars.
int BorderWidth(DWORD style, DWORD exStyle);
int CaptionHeight(DWORD style, DWORD exStyle);
RECT FrameOf(const Window& window);
// Where WM_MOVE says the client area is: the parent's client coordinates for children.
POINT ClientPositionLocked(State& state, const Window& window);
// Sets WS_MINIMIZE/WS_MAXIMIZE and answers the rectangle the window takes for the command
// (SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE), in its parent's coordinates.
RECT PlacementRectLocked(State& state, Window& window, int command);

// ---- Relations (window_relations.cpp) ----

std::vector<HWND>& SiblingsLocked(State& state, const Window& window);
// Topmost top-level windows stay above the others.
void PlaceTopLevelLocked(State& state, HWND hwnd, bool onTop);
void CollectSubtreeLocked(State& state, HWND hwnd, std::vector<HWND>& out);
HWND ParentOf(HWND hwnd);

// ---- Hit testing (window_hittest_activation.cpp) ----

LRESULT DefaultHitTest(HWND hwnd, POINT point);

// ---- Painting (window_paint.cpp) ----

enum class Children { kDefault, kAll, kNone };

// Adds to the update rectangle (client coordinates; null: all of it).
void InvalidateLocked(State& state, Window& window, const RECT* rect, bool erase, Children children);
// What a hidden, moved or shrunk child leaves behind must be painted by its parent.
void ExposeInParentLocked(State& state, const Window& window, const RECT& oldRect);
// How many paints the window has begun; read before a WM_PAINT goes out.
unsigned PaintsBegun(HWND hwnd);
// After a WM_PAINT was handled: a window that began no paint would be sent WM_PAINT for ever,
// so it is validated. One that did was validated by BeginPaint, and what was invalidated after
// that (during the paint) stays for the next one.
void ValidateAfterPaint(HWND hwnd, unsigned paintsBefore);

}  // namespace platform::windowing
