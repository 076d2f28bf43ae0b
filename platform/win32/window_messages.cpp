// Messages: sending, posting and the queue (PeekMessageW, GetMessageW), keys turned into
// characters, dispatching, and what the default window procedure answers.
#include "platform/win32/window.h"

#include <algorithm>
#include <string>

#include "platform/com/sync.h"
#include "platform/win32/input.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/timer.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

namespace {

using namespace platform::windowing;

// Searches depth first and a window comes before its children, so a parent is painted before what
// lies on it. A hidden window ends the search of its whole subtree. A window that fails the filter
// is still searched below, because the filter window may sit deeper in the tree.
HWND PaintCandidateLocked(State& state, HWND hwnd, HWND filter) {
  Window* window = FindLocked(state, hwnd);
  if (!window || !(window->style & WS_VISIBLE)) return nullptr;
  const bool passes = !filter || filter == hwnd || IsDescendantLocked(state, filter, hwnd);
  if (passes && !IsEmpty(window->update)) return hwnd;
  for (HWND child : window->children) {
    if (HWND found = PaintCandidateLocked(state, child, filter)) return found;
  }
  return nullptr;
}

// PeekMessageW calls this for a message it only looks at as well as for one it removes, so
// GetMessageTime and GetMessagePos describe the last message handed out either way.
void NoteRetrievedLocked(State& state, const MSG& msg) {
  state.lastMessageTime = static_cast<LONG>(msg.time);
  state.lastMessagePos = static_cast<DWORD>(PackPoint(msg.pt.x, msg.pt.y));
}

// Hands back a copy, so the caller can use the text after the lock is gone. An unknown window
// gives an empty text.
std::u16string TextOf(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  return window ? window->text : std::u16string();
}

void SetTextOf(HWND hwnd, LPCWSTR text) {
  State& state = TheState();
  Lock lock(state.mutex);
  // A null pointer clears the text, and an unknown window is skipped without an error.
  if (Window* window = FindLocked(state, hwnd)) window->text = text ? text : u"";
}

}  // namespace

// Calls the window procedure directly on the caller's thread and never touches the queue. The
// procedure is looked up under the lock but called after that scope has ended, so the shared state
// is not held while it runs and sends further messages.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return 0;
    proc = window->proc;
  }
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  State& state = TheState();
  Lock lock(state.mutex);
  // A null window is accepted and makes a message for the thread, which DispatchMessageW later
  // drops. Any other handle must exist at the time of posting.
  if (hwnd && !FindLocked(state, hwnd)) {
    InvalidHandle();
    return FALSE;
  }
  state.queue.push_back(MakeMessageLocked(state, hwnd, message, wParam, lParam));
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  State& state = TheState();
  Lock lock(state.mutex);
  // Quitting is a flag and not a queue entry, so PeekMessageW can hold it back until no queued
  // message matches. A second call before it is fetched just replaces the exit code.
  state.quitPosted = true;
  state.quitCode = exitCode;
}

// Sources are tried in a fixed order: posted messages, then quit, then painting, then timers. A
// later source is reached only when the earlier ones have nothing that passes the filters.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  State& state = TheState();
  Lock lock(state.mutex);
  const bool remove = removeFlags & PM_REMOVE;
  const HWND threadOnly = reinterpret_cast<HWND>(-1);
  auto passes = [&](UINT m) {
    // Zero for both ends means no filter. Otherwise both ends belong to the range.
    return (filterMin == 0 && filterMax == 0) || (m >= filterMin && m <= filterMax);
  };
  // A null filter takes everything, the handle value -1 takes only messages without a window, and
  // a real window also takes messages for its descendants.
  auto forWindow = [&](HWND target) {
    if (!hwnd) return true;
    if (hwnd == threadOnly) return target == nullptr;
    return target == hwnd || IsDescendantLocked(state, hwnd, target);
  };
  for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
    if (passes(it->message) && forWindow(it->hwnd)) {
      *msg = *it;
      // The message was copied out above, and the return below keeps the erased iterator from
      // being used again.
      if (remove) state.queue.erase(it);
      NoteRetrievedLocked(state, *msg);
      return TRUE;
    }
  }
  // The message range applies to quit but the window filter does not, so a loop that fetches for
  // one window still sees it.
  if (state.quitPosted && passes(WM_QUIT)) {
    *msg = MakeMessageLocked(state, nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
    if (remove) state.quitPosted = false;
    NoteRetrievedLocked(state, *msg);
    return TRUE;
  }
  // Paint messages are made on demand from the update rectangles and are not removed by PM_REMOVE.
  // The same window is reported again until BeginPaint or a validation empties its rectangle, and
  // until then no timer message gets through for this filter. Messages for the thread alone never
  // include painting.
  if (passes(WM_PAINT) && hwnd != threadOnly) {
    const std::vector<HWND> tops = state.topLevels;
    for (HWND top : tops) {
      if (HWND target = PaintCandidateLocked(state, top, hwnd)) {
        *msg = MakeMessageLocked(state, target, WM_PAINT, 0, 0);
        NoteRetrievedLocked(state, *msg);
        return TRUE;
      }
    }
  }
  if (TakeTimerMessageLocked(state, hwnd, filterMin, filterMax, remove, msg)) {
    NoteRetrievedLocked(state, *msg);
    return TRUE;
  }
  return FALSE;
}

// Does not wait. With nothing to fetch it fills in WM_NULL and returns FALSE, the same result as
// for WM_QUIT, so a caller that must tell the two apart has to look at msg->message.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return FALSE;
  if (!PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
    State& state = TheState();
    Lock lock(state.mutex);
    *msg = MakeMessageLocked(state, nullptr, WM_NULL, 0, 0);
    return FALSE;
  }
  return msg->message != WM_QUIT;
}

namespace {

// The character a key gives on a US keyboard, or 0.
char16_t CharForKey(int vk, bool shift, bool control, bool capsLock) {
  if (vk >= 'A' && vk <= 'Z') {
    // Control with a letter gives the control codes 1 to 26, whatever Shift and Caps Lock say: C
    // is 67 - 65 + 1 = 3.
    if (control) return static_cast<char16_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other. With just one of them on, key 65 stays 'A'; with both
    // or neither it becomes 65 + 32 = 97, 'a'.
    return static_cast<char16_t>((shift != capsLock) ? vk : vk + 32);
  }
  // Every key other than a letter gives no character while Control is down, so this test has to
  // precede the digits and the switch.
  if (control) return 0;
  if (vk >= '0' && vk <= '9') {
    static constexpr char16_t kShifted[] = u")!@#$%^&*(";
    // The table is indexed by the digit, so it starts with the character over 0: Shift with 2
    // picks index 2, '@'.
    return shift ? kShifted[vk - '0'] : static_cast<char16_t>(vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char16_t>(u'0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_TAB: return u'\t';
    case VK_BACK: return 8;
    case VK_ESCAPE: return 27;
    case VK_DECIMAL: return u'.';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_MULTIPLY: return u'*';
    case VK_DIVIDE: return u'/';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    case VK_OEM_1: return shift ? u':' : u';';
    default: return 0;
  }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  State& state = TheState();
  Lock lock(state.mutex);
  const int vk = static_cast<int>(msg->wParam);
  // The key code indexes no table before this check; codes outside one byte are not virtual keys.
  if (vk < 0 || vk > 255) return FALSE;
  // Bit 0x80 says that a key is down, and bit 0x01 that Caps Lock is switched on. The state is
  // read at the time of translation, not at the time the key was queued.
  const char16_t ch = CharForKey(vk, state.keys[VK_SHIFT] & 0x80, state.keys[VK_CONTROL] & 0x80,
                                 state.keys[VK_CAPITAL] & 0x01);
  if (ch) {
    // The character comes right behind its key, ahead of anything posted later.
    const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    state.queue.push_front(MakeMessageLocked(state, msg->hwnd, charMessage, ch, msg->lParam));
  }
  // TRUE means that a key press was handled, even when the key gives no character and nothing was
  // queued.
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure of a timer that exists is called: a posted WM_TIMER is not a way to
    // run any address.
    const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool known = false;
    {
      State& state = TheState();
      Lock lock(state.mutex);
      known = std::any_of(state.timers.begin(), state.timers.end(), [&](const Timer& t) {
        return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
      });
    }
    // Called after the lock scope, so the timer procedure can set or kill timers itself. It gets
    // the current tick count and not the time stored in the message.
    if (known) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  // The count taken before the call shows afterwards whether the procedure called BeginPaint. If
  // it did not, ValidateAfterPaint clears the update rectangle; otherwise PeekMessageW would
  // produce the same WM_PAINT without end.
  const unsigned paintsBefore = msg->message == WM_PAINT ? PaintsBegun(msg->hwnd) : 0;
  const LRESULT result = SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) ValidateAfterPaint(msg->hwnd, paintsBefore);
  return result;
}

// Uses the given procedure and does not look up the window's own, so a replacement procedure can
// pass messages on to the one it replaced.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG GetMessageTime() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.lastMessageTime;
}

DWORD GetMessagePos() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.lastMessagePos;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // lpszName can hold a small integer in place of a pointer, and reading that as text would
      // touch an invalid address.
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
        SetTextOf(hwnd, create->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      SetTextOf(hwnd, reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      // A size of zero must leave here, since wParam - 1 below would wrap round to a huge count.
      if (!buffer || wParam == 0) return 0;
      const std::u16string text = TextOf(hwnd);
      // wParam counts the terminator too. With the text "Hello!" and wParam 5, n is min(6, 4) = 4,
      // the buffer gets "Hell" and a zero, and 4 is returned.
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam - 1));
      std::copy_n(text.begin(), n, buffer);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(TextOf(hwnd).size());
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      RECT client{};
      platform::WindowGdiHooks hooks;
      {
        State& state = TheState();
        Lock lock(state.mutex);
        const Window* window = FindLocked(state, hwnd);
        if (!window) return 0;
        brush = window->windowClass->background;
        client = ClientRectOf(*window);
        hooks = state.gdi;
      }
      // Answering 0 says that the background was not erased; BeginPaint passes this on as fErase.
      if (!brush) return 0;
      const auto value = reinterpret_cast<uintptr_t>(brush);
      // A class may give a system colour index plus one in place of a brush. COLOR_WINDOW is 5, so
      // the value 6 turns back into index 5. The added one keeps colour 0 distinct from no brush.
      if (value <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1) brush = GetSysColorBrush(static_cast<int>(value) - 1);
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (dc && brush && hooks.fillRect) hooks.fillRect(dc, client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Painting nothing still matters: BeginPaint empties the update rectangle and has the
      // background erased when that is due.
      BeginPaint(hwnd, &paint);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_NCHITTEST:
      return DefaultHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      State& state = TheState();
      RECT client;
      POINT position;
      WPARAM kind;
      {
        Lock lock(state.mutex);
        const Window* window = FindLocked(state, hwnd);
        if (!window) return 0;
        client = ClientRectOf(*window);
        position = ClientPositionLocked(state, *window);
        // The minimized bit is tested first, so a window carrying both bits reports
        // SIZE_MINIMIZED.
        kind = (window->style & WS_MINIMIZE) ? SIZE_MINIMIZED
               : (window->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                               : SIZE_RESTORED;
      }
      // WM_MOVE and WM_SIZE come from here, so a procedure that handles WM_WINDOWPOSCHANGED
      // without passing it on does not get them. Both use values read before the first send, even
      // if the WM_MOVE handler moves the window again.
      if (!(pos->flags & SWP_NOCLIENTMOVE))
        SendMessageW(hwnd, WM_MOVE, 0, PackPoint(position.x, position.y));
      if (!(pos->flags & SWP_NOCLIENTSIZE))
        SendMessageW(hwnd, WM_SIZE, kind, PackPoint(client.right, client.bottom));
      return 0;
    }
    case WM_SETCURSOR: {
      if (HWND parent = ParentOf(hwnd)) {
        // The parent goes first and can settle the cursor by answering TRUE. A parent using this
        // default answers FALSE after setting its own class cursor; the child then replaces it, or
        // keeps it if its class has none.
        if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      }
      if (static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam))) == HTCLIENT) {
        if (HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd, GCLP_HCURSOR)))
          SetCursor(cursor);
      } else {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      if (HWND parent = ParentOf(hwnd)) {
        // The first nonzero answer on the way up wins. A chain that gives none ends in
        // MA_ACTIVATE.
        if (const LRESULT answer = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam))
          return answer;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      // A minimized window has no visible client area to type into, so it is activated without
      // taking the focus.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel climbs from parent to parent until a procedure handles it. The position is in
      // screen coordinates, so lParam needs no conversion on the way.
      if (HWND parent = ParentOf(hwnd)) return SendMessageW(parent, message, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The button message carries client coordinates, while WM_CONTEXTMENU carries screen
      // coordinates.
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), PackPoint(p.x, p.y));
      return 0;
    }
    case WM_CONTEXTMENU:
      // wParam stays unchanged, so an ancestor can still tell which window was clicked.
      if (HWND parent = ParentOf(hwnd)) SendMessageW(parent, message, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command: 0xF032 masked with 0xFFF0 is 0xF030,
      // SC_MAXIMIZE.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE and not straight to DestroyWindow, so the window's procedure can
        // ask or refuse first.
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    case WM_NCACTIVATE:
      return TRUE;
    default:
      return 0;
  }
}
