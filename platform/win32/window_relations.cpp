// Relations: parents, owners, children and siblings, z-order among them, enumeration, dialog
// items, properties and menus.
#include "platform/win32/window.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/com/sync.h"
#include "platform/win32/resources.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

namespace {

using namespace platform::windowing;

// Makes one kind of key out of both kinds of name. The integer 5 becomes "#5", so the text "#5"
// names the same property.
std::u16string PropKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    std::u16string key = u"#";
    for (char c : std::to_string(reinterpret_cast<uintptr_t>(name))) key.push_back(static_cast<char16_t>(c));
    return key;
  }
  return std::u16string(name);
}

// A text name is looked up without a copy: GetPropW runs for every message an OWL window gets.
template <class Props>
auto FindProp(Props& props, LPCWSTR name) {
  return IS_INTRESOURCE(name) ? props.find(PropKey(name)) : props.find(std::u16string_view(name));
}

// An unknown handle counts as not topmost.
bool IsTopmostLocked(State& state, HWND hwnd) {
  const Window* window = FindLocked(state, hwnd);
  return window && (window->exStyle & WS_EX_TOPMOST);
}

}  // namespace

namespace platform::windowing {

// Returns the live list and not a copy, so the reference may be used only under the lock and while
// the parent exists. The front of the list is the top of the z-order.
std::vector<HWND>& SiblingsLocked(State& state, const Window& window) {
  if (window.parent) {
    if (Window* parent = FindLocked(state, window.parent)) return parent->children;
  }
  return state.topLevels;
}

// Keeps all topmost windows ahead of the ordinary ones. With A topmost in [A, B, C], an ordinary D
// goes to [A, D, B, C] on top and to [A, B, C, D] at the bottom; a topmost D placed at the bottom
// still gives [A, D, B, C].
void PlaceTopLevelLocked(State& state, HWND hwnd, bool onTop) {
  auto& tops = state.topLevels;
  // Taken out first, so moving a window never lists it twice. The insert position is searched
  // afterwards, since erasing would invalidate it.
  tops.erase(std::remove(tops.begin(), tops.end(), hwnd), tops.end());
  const bool topmost = IsTopmostLocked(state, hwnd);
  auto firstOrdinary = std::find_if(tops.begin(), tops.end(),
                                    [&](HWND h) { return !IsTopmostLocked(state, h); });
  if (topmost) {
    tops.insert(onTop ? tops.begin() : firstOrdinary, hwnd);
  } else if (onTop) {
    tops.insert(firstOrdinary, hwnd);
  } else {
    tops.push_back(hwnd);
  }
}

// Adds a window before its descendants, depth first. EnumChildWindows reports windows in this
// order.
void CollectSubtreeLocked(State& state, HWND hwnd, std::vector<HWND>& out) {
  out.push_back(hwnd);
  if (const Window* window = FindLocked(state, hwnd)) {
    const std::vector<HWND> children = window->children;
    for (HWND child : children) CollectSubtreeLocked(state, child, out);
  }
}

// Unlike GetParent, gives only a real parent, never an owner, and sets no error. The default
// window procedure relies on this so that messages passed upward stop at the top-level window.
HWND ParentOf(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  if (!window) return nullptr;
  return window->parent;
}

}  // namespace platform::windowing

HWND GetParent(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  if (!window) {
    // The desktop has no parent, which is an answer and not an error.
    if (!IsDesktop(hwnd)) InvalidHandle();
    return nullptr;
  }
  if (window->parent) return window->parent;
  // A popup without a parent reports its owner; other top-level windows report null.
  return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  State& state = TheState();
  HWND old;
  bool visible;
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (IsDesktop(newParent)) newParent = nullptr;
    Window* parent = newParent ? FindLocked(state, newParent) : nullptr;
    // A window can't go under itself or one of its own descendants: that would make a loop, and
    // the walks through the tree would not end.
    if (!window || (newParent && !parent) || newParent == hwnd ||
        (newParent && IsDescendantLocked(state, hwnd, newParent))) {
      InvalidHandle();
      return nullptr;
    }
    old = window->parent;
    visible = IsVisibleLocked(state, *window);
    // Has to run while the window is still linked to its old parent, which is the one that must
    // repaint the uncovered place.
    if (visible) ExposeInParentLocked(state, *window, window->rect);
    auto& siblings = SiblingsLocked(state, *window);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    state.topLevels.erase(std::remove(state.topLevels.begin(), state.topLevels.end(), hwnd),
                          state.topLevels.end());
    window->parent = newParent;
    if (parent) {
      // A child has no owner, so the old one is dropped. The window enters at the front, on top of
      // its new siblings.
      window->owner = nullptr;
      parent->children.insert(parent->children.begin(), hwnd);
    } else {
      PlaceTopLevelLocked(state, hwnd, true);
    }
    // Visibility is asked again, since it may differ under the new parent.
    if (IsVisibleLocked(state, *window)) InvalidateLocked(state, *window, nullptr, true, Children::kAll);
  }
  // The window under the mouse may be another one now. This runs after the lock has been released.
  UpdateMouseTracking();
  // Null is the sign of failure, so a window that was top-level before reports the desktop as its
  // old parent.
  return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND hwnd, UINT kind) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return nullptr;
  switch (kind) {
    case GA_PARENT: return window->parent ? window->parent : kDesktop;
    case GA_ROOT: return RootLocked(state, hwnd);
    case GA_ROOTOWNER: {
      HWND root = RootLocked(state, hwnd);
      // Climbs from owner to owner. The bound ends the walk even if owners form a loop.
      for (int guard = 0; guard < 1000; ++guard) {
        const Window* r = FindLocked(state, root);
        if (!r || !r->owner) break;
        // An owner may itself be a child window, so its root is taken before going on.
        root = RootLocked(state, r->owner);
      }
      return root;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT relation) {
  State& state = TheState();
  Lock lock(state.mutex);
  if (IsDesktop(hwnd)) {
    // The top-level windows count as the desktop's children; every other relation of the desktop
    // is null.
    if (relation == GW_CHILD) return state.topLevels.empty() ? nullptr : state.topLevels.front();
    return nullptr;
  }
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return nullptr;
  const std::vector<HWND>& siblings = SiblingsLocked(state, *window);
  const auto self = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (relation) {
    case GW_CHILD: return window->children.empty() ? nullptr : window->children.front();
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
      // The end is tested before stepping, so the last window, or one missing from the list, gives
      // null.
      return (self == siblings.end() || self + 1 == siblings.end()) ? nullptr : *(self + 1);
    case GW_HWNDPREV:
      return (self == siblings.end() || self == siblings.begin()) ? nullptr : *(self - 1);
    case GW_OWNER: return window->owner;
    case GW_ENABLEDPOPUP:
      // Takes the first match from the front, which is the uppermost visible and enabled window
      // owned by hwnd.
      for (HWND top : state.topLevels) {
        const Window* t = FindLocked(state, top);
        if (t && t->owner == hwnd && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return top;
      }
      return nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : kDesktop, GW_CHILD); }

BOOL IsChild(HWND parent, HWND hwnd) {
  if (!parent || !hwnd) return FALSE;
  State& state = TheState();
  Lock lock(state.mutex);
  return IsDescendantLocked(state, parent, hwnd) ? TRUE : FALSE;
}

// Collects all handles under the lock and calls proc after releasing it, so proc may create, move
// or destroy windows. Windows made meanwhile are not reported.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    if (!parent || IsDesktop(parent)) {
      for (HWND top : state.topLevels) CollectSubtreeLocked(state, top, all);
    } else {
      const Window* window = FindLocked(state, parent);
      if (!window) {
        InvalidHandle();
        return FALSE;
      }
      for (HWND child : window->children) CollectSubtreeLocked(state, child, all);
    }
  }
  for (HWND h : all) {
    // Handles destroyed by an earlier call are skipped. A zero answer from proc stops the walk and
    // makes the result FALSE.
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> tops;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    // A copy for the same reason as in EnumChildWindows, but with top-level windows alone.
    tops = state.topLevels;
  }
  for (HWND h : tops) {
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, dialog);
  if (!window) {
    InvalidHandle();
    return nullptr;
  }
  for (HWND child : window->children) {
    const Window* c = FindLocked(state, child);
    // Only direct children are searched, and if two share an id the upper one wins. Comparing as
    // int lets an id such as -1 match.
    if (c && static_cast<int>(c->id) == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  // For a top-level window the result is 0 whatever its id field holds.
  return window->parent ? static_cast<int>(window->id) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferLength) {
  // Emptied first, so the caller has a valid empty string even if the item does not exist.
  if (buffer && bufferLength > 0) buffer[0] = 0;
  const HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, bufferLength)) : 0;
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  State& state = TheState();
  Lock lock(state.mutex);
  Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return FALSE;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Setting a name again replaces its value. The old handle is neither returned nor freed.
  window->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = name ? FindLocked(state, hwnd) : nullptr;
  if (!window) return nullptr;
  auto prop = FindProp(window->props, name);
  // A missing property gives null without an error, just like a property stored as null.
  return prop == window->props.end() ? nullptr : prop->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  State& state = TheState();
  Lock lock(state.mutex);
  Window* window = name ? FindLocked(state, hwnd) : nullptr;
  if (!window) return nullptr;
  auto prop = FindProp(window->props, name);
  if (prop == window->props.end()) return nullptr;
  // Read before the erase, which invalidates prop. The handle itself is not freed but goes back to
  // the caller.
  HANDLE data = prop->second;
  window->props.erase(prop);
  return data;
}

HMENU GetMenu(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return nullptr;
  return window->parent ? nullptr : window->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  {
    State& state = TheState();
    Lock lock(state.mutex);
    Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    // Only top-level windows carry a menu; GetMenu likewise gives null for a child.
    if (window->parent) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    window->menu = menu;
  }
  // A menu changes the space left for the client area, so the frame is worked out again, with
  // size, place, z-order and activation unchanged. This is called after the lock is released. The
  // previous menu is not destroyed.
  return SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }
