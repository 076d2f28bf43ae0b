// What a window holds: the window longs (procedure, instance, owner, id, styles, user data and
// the extra bytes) and its text.
#include "platform/win32/window.h"

#include <cstring>

#include "platform/com/sync.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

using namespace platform::windowing;

namespace {

// Copies size bytes out of the window's extra bytes, or returns false and leaves out untouched if
// they don't all fit. With 8 extra bytes, a 4-byte read at index 4 passes (4 + 4 = 8) and one at
// index 5 is refused. The sign is tested before the cast, because -1 as a size_t plus 4 would wrap
// round to 3 and pass the range check.
bool ReadExtra(const Window& window, int index, void* out, size_t size) {
  if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) return false;
  std::memcpy(out, window.extra.data() + index, size);
  return true;
}

// The same bounds as ReadExtra, so a write of a given size succeeds exactly where a read of that
// size does. memcpy is used because the index need not be aligned for the value stored there.
bool WriteExtra(Window& window, int index, const void* in, size_t size) {
  if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) return false;
  std::memcpy(window.extra.data() + index, in, size);
  return true;
}

// Changes one of the two style words in three steps: read the old value, let the window see and
// amend the change, then store it. The lock is not held while either message is sent, since the
// handler may call back into functions that take it.
LONG_PTR SetStyle(HWND hwnd, int index, DWORD value) {
  DWORD old;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return 0;
    old = index == GWL_STYLE ? window->style : window->exStyle;
  }
  STYLESTRUCT change{old, value};
  SendMessageW(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  {
    State& state = TheState();
    Lock lock(state.mutex);
    // The handler of WM_STYLECHANGING may have destroyed the window, so the earlier pointer can't
    // be kept and the handle is looked up again. What gets stored is change.styleNew, which the
    // handler may have altered, and not the value passed in.
    Window* window = FindLocked(state, hwnd);
    if (!window) return 0;
    (index == GWL_STYLE ? window->style : window->exStyle) = change.styleNew;
  }
  SendMessageW(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  return static_cast<LONG>(old);
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
      // A child answers its parent and a top-level window its owner, so one index serves both
      // relations.
      return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    case GWLP_ID: return window->id;
    // Sign-extended from 32 bits, as Windows answers.
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    case GWLP_USERDATA: return window->userData;
    default: {
      LONG_PTR value = 0;
      // An index that is neither a known negative one nor within the extra bytes lands here. Zero
      // is also a valid stored value, so only the last error tells a failure apart.
      if (!ReadExtra(*window, index, &value, sizeof(value))) SetLastError(ERROR_INVALID_INDEX);
      return value;
    }
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  // Styles go first and without the lock, because SetStyle takes it itself and sends messages.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return SetStyle(hwnd, index, static_cast<DWORD>(value));
  State& state = TheState();
  Lock lock(state.mutex);
  Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(window->proc);
      window->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(window->instance);
      window->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT: {
      // A window with a parent keeps it: the parent is returned and nothing changes.
      if (window->parent) return reinterpret_cast<LONG_PTR>(window->parent);
      old = reinterpret_cast<LONG_PTR>(window->owner);
      const HWND owner = reinterpret_cast<HWND>(value);
      if (owner && !FindLocked(state, owner)) {
        InvalidHandle();
        return 0;
      }
      window->owner = owner ? RootLocked(state, owner) : nullptr;
      // If the new owner resolves to the window itself, it is dropped. Otherwise the walk up the
      // owners in Activate would circle on this window until its guard stopped it.
      if (window->owner == hwnd) window->owner = nullptr;
      return old;
    }
    case GWLP_ID:
      old = window->id;
      window->id = value;
      return old;
    case GWLP_USERDATA:
      old = window->userData;
      window->userData = value;
      return old;
    default:
      // The read comes first because it fetches the value to return. Both use the same size, so
      // the write never fails after a read that passed.
      if (!ReadExtra(*window, index, &old, sizeof(old)) || !WriteExtra(*window, index, &value, sizeof(value))) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      return old;
  }
}

LONG GetWindowLongW(HWND hwnd, int index) {
  // Negative indexes name the fixed fields, which the pointer-sized version answers, cut here to
  // 32 bits. Extra bytes are read below as 4 bytes instead: with just 4 of them, index 0 works
  // here, while an 8-byte LONG_PTR would not fit.
  if (index < 0) return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  LONG value = 0;
  if (!ReadExtra(*window, index, &value, sizeof(value))) SetLastError(ERROR_INVALID_INDEX);
  return value;
}

// Splits by sign as GetWindowLongW does, so a write to the extra bytes touches 4 bytes and leaves
// the ones after them alone.
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (index < 0) return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
  State& state = TheState();
  Lock lock(state.mutex);
  Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  LONG old = 0;
  if (!ReadExtra(*window, index, &old, sizeof(old)) || !WriteExtra(*window, index, &value, sizeof(value))) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd) || IsDesktop(hwnd)) {
    InvalidHandle();
    return FALSE;
  }
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int bufferLength) {
  if (!buffer || bufferLength <= 0) return 0;
  // Terminated up front, so the caller gets an empty string even if the window writes nothing in
  // answer to WM_GETTEXT.
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferLength), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
