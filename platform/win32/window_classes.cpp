// Window classes: registering and unregistering them, their look-up by name or atom, and the
// class data (GetClassInfoExW, GetClassNameW, the class longs).
#include "platform/win32/window.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/com/codepage.h"
#include "platform/com/sync.h"
#include "platform/win32/controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

namespace {

using namespace platform::windowing;

// Compares by ASCII case only and reads `b` one character at a time, so `b` must be a terminated
// string and never an atom. The test for its terminator inside the loop keeps a shorter `b` from
// being read past its end.
bool SameName(const std::u16string& a, LPCWSTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (!b[i] || platform::AsciiUpper(a[i]) != platform::AsciiUpper(b[i])) return false;
  }
  // Every character of `a` matched, so `b` must end here too: "Edit" against "EDITS" gets through
  // the loop and fails on the S.
  return b[i] == 0;
}

}  // namespace

namespace platform::windowing {

// The caller holds state.mutex. A miss, or a null name, answers null without setting the last
// error, so each caller reports its own. Each pass runs over the whole list before a weaker match
// is tried, so registration order decides only within a pass.
std::shared_ptr<WindowClass> FindClassLocked(State& state, LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  // An atom arrives as a small integer in the pointer's place, so this test has to come before
  // SameName, which would dereference it.
  auto matches = [name](const WindowClass& c) {
    return IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                : SameName(c.name, name);
  };
  for (const auto& c : state.classes) {
    if (matches(*c) && c->instance == instance) return c;
  }
  for (const auto& c : state.classes) {
    if (matches(*c) && (c->style & CS_GLOBALCLASS)) return c;
  }
  for (const auto& c : state.classes) {
    if (matches(*c)) return c;
  }
  return nullptr;
}

}  // namespace platform::windowing

// Answers the new atom, or 0 with the last error set. The name must be text, since the atom is
// only assigned here.
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName ||
      IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc || wc->cbClsExtra < 0 ||
      wc->cbClsExtra > 40000 || wc->cbWndExtra < 0 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& state = TheState();
  Lock lock(state.mutex);
  // Two instances may each register "Pane" as long as neither class is CS_GLOBALCLASS; if either
  // one is, the second registration fails whatever its instance.
  for (const auto& c : state.classes) {
    if (SameName(c->name, wc->lpszClassName) &&
        (c->instance == wc->hInstance || (c->style & CS_GLOBALCLASS) ||
         (wc->style & CS_GLOBALCLASS))) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  // Atoms are counted upwards and UnregisterClassW gives none back. Stopping here keeps the
  // counter from wrapping to 0, which callers read as failure.
  if (state.nextAtom == 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->atom = state.nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->windowExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // Zero-filled; the size of this vector is also what later answers cbClsExtra.
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  // A menu name given as text is copied, so the caller's buffer may go away. menuName then points
  // into menuNameText, which must not change while the class lives. A resource number or null is
  // kept as it is.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c->menuNameText = wc->lpszMenuName;
    c->menuName = c->menuNameText.c_str();
  } else {
    c->menuName = wc->lpszMenuName;
  }
  state.classes.push_back(c);
  return c->atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The values follow the member order of WNDCLASSEXW. cbSize is filled in to pass the size check,
  // and the small icon is null.
  const WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,         wc->lpfnWndProc, wc->cbClsExtra,
                       wc->cbWndExtra,      wc->hInstance,     wc->hIcon,       wc->hCursor,
                       wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  State& state = TheState();
  Lock lock(state.mutex);
  auto c = FindClassLocked(state, className, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // Compares the shared pointers, not the names, so a class of the same name from another instance
  // stays.
  std::erase(state.classes, c);
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& state = TheState();
  Lock lock(state.mutex);
  auto c = FindClassLocked(state, className, instance);
  // A miss may only mean that a system control class has not been registered yet, so it is
  // requested by name and the search repeated.
  if (!c && platform::RegisterSystemClass(className)) c = FindClassLocked(state, className, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSEXW{sizeof(WNDCLASSEXW),
                     c->style,
                     c->proc,
                     static_cast<int>(c->extra.size()),
                     c->windowExtra,
                     c->instance,
                     c->icon,
                     c->cursor,
                     c->background,
                     c->menuName,
                     c->name.c_str(),
                     c->iconSmall};
  // Success is the atom, not TRUE: test the answer for non-zero.
  return c->atom;
}

// bufferLength counts the terminator. A bad handle leaves an empty string in the buffer.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferLength) {
  if (!buffer || bufferLength <= 0) return 0;
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  if (!window) {
    InvalidHandle();
    buffer[0] = 0;
    return 0;
  }
  const std::u16string& name = window->windowClass->name;
  // A longer name is cut: "Button" into a buffer of 5 gives "Butt" and answers 4.
  const size_t n = std::min(name.size(), static_cast<size_t>(bufferLength - 1));
  std::copy_n(name.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// 0 can be a stored value as well as a failure; only the last error tells them apart.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  const WindowClass& c = *window->windowClass;
  switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.windowExtra);
    case GCL_CBCLSEXTRA: return c.extra.size();
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default:
      // The whole value must fit: with 12 extra bytes and 8-byte values, offset 4 passes and 5
      // does not. The sign is tested first because a negative index cast to size_t could wrap in
      // the addition and pass. memcpy allows unaligned offsets.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR value;
        std::memcpy(&value, c.extra.data() + index, sizeof(value));
        return value;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Answers the previous value. The change is made in the class object that its windows share, not
// in the one window. The menu name, module, atom and the two extra sizes can be read but not set:
// their indexes are negative and end in ERROR_INVALID_INDEX.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  WindowClass& c = *window->windowClass;
  // C-style casts let one lambda serve handles, the procedure pointer and the integer style alike.
  auto swap = [value](auto& field) {
    const ULONG_PTR old = (ULONG_PTR)field;
    field = (std::remove_reference_t<decltype(field)>)value;
    return old;
  };
  switch (index) {
    case GCLP_HBRBACKGROUND: return swap(c.background);
    case GCLP_HCURSOR: return swap(c.cursor);
    case GCLP_HICON: return swap(c.icon);
    case GCLP_HICONSM: return swap(c.iconSmall);
    case GCLP_WNDPROC: return swap(c.proc);
    case GCL_STYLE: return swap(c.style);
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR old;
        std::memcpy(&old, c.extra.data() + index, sizeof(old));
        std::memcpy(c.extra.data() + index, &value, sizeof(value));
        return old;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}
