// The window registry at the heart of the window layer: the shared state and its look-ups,
// creating and destroying windows, the drawing hooks and the message pump. Classes, messages,
// data, geometry, relations, hit testing and activation, and painting are in window_*.cpp.
#include "platform/win32/window.h"

#include <algorithm>
#include <utility>

#include "platform/com/sync.h"
#include "platform/win32/controls.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/timer.h"
#include "platform/win32/internal/window_helpers.h"
#include "platform/win32/internal/window_state.h"

namespace platform::windowing {

State& TheState() {
  // Never destroyed: windows may still be asked about while the process winds down.
  static State* state = new State;
  return *state;
}

// The plain pointer is good only while the caller holds the lock and the window is not purged.
Window* FindLocked(State& state, HWND hwnd) {
  auto it = state.windows.find(hwnd);
  return it == state.windows.end() ? nullptr : it->second.get();
}

// The shared pointer keeps the Window object alive after the lock is released, even if the window
// is removed meanwhile. A caller therefore still has to check that it is not being destroyed.
std::shared_ptr<Window> Find(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  auto it = state.windows.find(hwnd);
  return it == state.windows.end() ? nullptr : it->second;
}

// Works up the parent chain together with ClientOriginLocked, since a child's rect is relative to
// its parent's client area. A child at (10, 10) in a top-level window at (100, 50) with a frame of
// 4 on the left and 24 on top has its origin at (114, 84).
POINT WindowOriginLocked(State& state, const Window& window) {
  POINT origin{window.rect.left, window.rect.top};
  if (window.parent) {
    if (const Window* parent = FindLocked(state, window.parent)) {
      const POINT client = ClientOriginLocked(state, *parent);
      origin.x += client.x;
      origin.y += client.y;
    }
  }
  return origin;
}

POINT ClientOriginLocked(State& state, const Window& window) {
  const POINT origin = WindowOriginLocked(state, window);
  return {origin.x + window.frame.left, origin.y + window.frame.top};
}

RECT ScreenRectLocked(State& state, const Window& window) {
  const POINT origin = WindowOriginLocked(state, window);
  return {origin.x, origin.y, origin.x + (window.rect.right - window.rect.left),
          origin.y + (window.rect.bottom - window.rect.top)};
}

// The client area starts at (0, 0), so right and bottom are its width and height. A window 100
// wide with 4 of frame on each side gives 92; one narrower than its frame gives 0, not a negative
// width. A minimized window has an empty client area.
RECT ClientRectOf(const Window& window) {
  if (window.style & WS_MINIMIZE) return {};
  const LONG width = window.rect.right - window.rect.left - window.frame.left - window.frame.right;
  const LONG height = window.rect.bottom - window.rect.top - window.frame.top - window.frame.bottom;
  return {0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

// One hidden ancestor hides the window, even if its own WS_VISIBLE is set. Only parents count
// here, not owners.
bool IsVisibleLocked(State& state, const Window& window) {
  for (const Window* w = &window; w; w = w->parent ? FindLocked(state, w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return true;
}

// Follows parents but not owners, so an owned popup is its own root. An unknown hwnd gives null.
HWND RootLocked(State& state, HWND hwnd) {
  Window* window = FindLocked(state, hwnd);
  while (window && window->parent) {
    Window* parent = FindLocked(state, window->parent);
    if (!parent) break;
    window = parent;
  }
  return window ? window->hwnd : nullptr;
}

// A window does not count as its own descendant.
bool IsDescendantLocked(State& state, HWND ancestor, HWND hwnd) {
  const Window* window = FindLocked(state, hwnd);
  while (window && window->parent) {
    if (window->parent == ancestor) return true;
    window = FindLocked(state, window->parent);
  }
  return false;
}

MSG MakeMessageLocked(State& state, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(state.clock), state.cursor};
}

}  // namespace platform::windowing

namespace {

using namespace platform::windowing;

// Bounds PumpMessages, so a handler that posts a new message for each one it gets cannot keep it
// running forever.
constexpr size_t kPumpLimit = 1000000;

// Takes out what still refers to hwnd (sibling lists, queued messages, timers, input state, owner
// links) before the map entry goes. The erase comes last because the steps before it still use
// window and look it up by its handle.
void PurgeWindowLocked(State& state, HWND hwnd) {
  Window* window = FindLocked(state, hwnd);
  if (!window) return;
  auto& siblings = SiblingsLocked(state, *window);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  state.topLevels.erase(std::remove(state.topLevels.begin(), state.topLevels.end(), hwnd),
                        state.topLevels.end());
  // Undoes the count that CreateWindowExW added to the class.
  window->windowClass->windows--;
  std::erase_if(state.queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  KillWindowTimersLocked(state, hwnd);
  ForgetWindowInputLocked(state, hwnd);
  for (auto& [handle, other] : state.windows) {
    if (other->owner == hwnd) other->owner = nullptr;
  }
  state.windows.erase(hwnd);
}

// Removes a window whose WM_NCDESTROY has been sent; children made while it was being
// destroyed are destroyed first.
void RemoveWindow(HWND hwnd) {
  State& state = TheState();
  for (;;) {
    HWND late = nullptr;
    {
      Lock lock(state.mutex);
      Window* window = FindLocked(state, hwnd);
      if (!window) return;
      if (window->children.empty()) {
        PurgeWindowLocked(state, hwnd);
        return;
      }
      late = window->children.front();
    }
    // Called without this function's lock, because it sends messages and their handlers may change
    // the window tree. That is why hwnd is looked up again afterwards.
    DestroyWindow(late);
    Lock lock(state.mutex);
    if (Window* window = FindLocked(state, hwnd)) {
      // A child that could not be destroyed is dropped with its parent.
      auto& c = window->children;
      // DestroyWindow answers TRUE without removing anything for a child that is already being
      // destroyed. Dropping it from the list here lets the loop move on instead of picking the
      // same child again.
      if (!c.empty() && c.front() == late) c.erase(c.begin());
    }
  }
}

void SendSizeAndMove(HWND hwnd) {
  State& state = TheState();
  RECT client;
  POINT position;
  WPARAM kind;
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window) return;
    client = ClientRectOf(*window);
    position = ClientPositionLocked(state, *window);
    kind = (window->style & WS_MINIMIZE) ? SIZE_MINIMIZED
           : (window->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                           : SIZE_RESTORED;
  }
  // Sent from values copied under the lock, so the handlers run after it is released.
  SendMessageW(hwnd, WM_SIZE, kind, PackPoint(client.right, client.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, PackPoint(position.x, position.y));
}

}  // namespace

// ---- Creation and destruction ----

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
  State& state = TheState();
  HWND hwnd = nullptr;
  CREATESTRUCTW create{};
  {
    Lock lock(state.mutex);
    auto windowClass = FindClassLocked(state, className, instance);
    // A system class is registered the first time a window asks for it, then looked up again.
    if (!windowClass && platform::RegisterSystemClass(className))
      windowClass = FindClassLocked(state, className, instance);
    if (!windowClass) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // The desktop counts as no parent, so a WS_CHILD window asking for it is refused below with
    // ERROR_TLW_WITH_WSCHILD.
    if (IsDesktop(parent)) parent = nullptr;
    Window* parentWindow = nullptr;
    if (parent) {
      parentWindow = FindLocked(state, parent);
      if (!parentWindow || parentWindow->destroying) {
        InvalidHandle();
        return nullptr;
      }
    }
    if ((style & WS_CHILD) && !parentWindow) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    // As on Windows: top-level windows clip their siblings, and overlapped ones have a caption.
    if (!(style & WS_CHILD)) {
      style |= WS_CLIPSIBLINGS;
      if (!(style & WS_POPUP)) style |= WS_CAPTION;
    }
    // CW_USEDEFAULT in x also replaces y, and in width also replaces height. For a work area from
    // (0, 0) to (1920, 1040) an overlapped window gets position (32, 32) and size 1440 by 780;
    // child and popup windows get zeros.
    if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
      MONITORINFO info{};
      info.cbSize = sizeof(info);
      GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
      const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
      if (x == CW_USEDEFAULT) {
        x = overlapped ? info.rcWork.left + 32 : 0;
        y = overlapped ? info.rcWork.top + 32 : 0;
      }
      if (width == CW_USEDEFAULT) {
        width = overlapped ? (info.rcWork.right - info.rcWork.left) * 3 / 4 : 0;
        height = overlapped ? (info.rcWork.bottom - info.rcWork.top) * 3 / 4 : 0;
      }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto window = std::make_shared<Window>();
    // The counter moves on with each window, so a new window does not take over the handle of one
    // destroyed before it.
    hwnd = reinterpret_cast<HWND>(state.nextHandle);
    state.nextHandle += 4;
    window->hwnd = hwnd;
    window->windowClass = windowClass;
    window->proc = windowClass->proc;
    window->instance = instance;
    // These three bits are held back until WM_CREATE has succeeded; the code after it acts on them
    // from the style argument. The window procedure thus sees creation with the window hidden and
    // at its normal size.
    window->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    window->exStyle = exStyle;
    // The menu argument has two meanings: a child's id, or a top-level window's menu. A top-level
    // window has no parent; the parent argument becomes its owner, raised to the root when it
    // names a child.
    if (style & WS_CHILD) {
      window->parent = parent;
      window->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      window->owner = parent ? RootLocked(state, parent) : nullptr;
      window->menu = menu;
    }
    window->rect = {x, y, x + width, y + height};
    window->normalRect = window->rect;
    window->frame = FrameOf(*window);
    window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
    windowClass->windows++;
    state.windows[hwnd] = window;
    if (style & WS_CHILD) {
      parentWindow->children.push_back(hwnd);
    } else {
      PlaceTopLevelLocked(state, hwnd, true);
    }
    // Built after the defaults are settled, so WM_NCCREATE and WM_CREATE see the position, size
    // and style worked out above.
    create = CREATESTRUCTW{param, instance,   menu,       parent,    height, width,
                           y,     x,          static_cast<LONG>(style), windowName, className,
                           exStyle};
  }
  // The window is already registered here, so its handle works inside the handler. A zero answer
  // removes it with WM_NCDESTROY alone; WM_DESTROY is not sent, as WM_CREATE never was.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    if (IsWindow(hwnd)) {
      SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
      RemoveWindow(hwnd);
    }
    return nullptr;
  }
  // A handler may destroy its own window, so the handle is checked again after the messages before
  // going on.
  if (!IsWindow(hwnd)) return nullptr;
  // Only -1 refuses creation at this stage, and the window then goes through the whole of
  // DestroyWindow.
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  SendSizeAndMove(hwnd);
  if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    RECT r;
    {
      Lock lock(state.mutex);
      Window* window = FindLocked(state, hwnd);
      if (!window) return nullptr;
      r = PlacementRectLocked(state, *window, (style & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE);
    }
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  State& state = TheState();
  std::vector<HWND> subtree;
  std::vector<HWND> owned;
  HWND parent = nullptr;
  HWND owner = nullptr;
  bool visible = false;
  {
    Lock lock(state.mutex);
    Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    // A handler that destroys the window again during its destruction comes back here and gets
    // TRUE with nothing repeated.
    if (window->destroying) return TRUE;
    CollectSubtreeLocked(state, hwnd, subtree);
    // The whole subtree is marked before the first message goes out. From then on nested
    // DestroyWindow calls return at once and CreateWindowExW refuses these windows as parents.
    for (HWND h : subtree) FindLocked(state, h)->destroying = true;
    for (HWND top : state.topLevels) {
      const Window* t = FindLocked(state, top);
      if (t && t->owner == hwnd) owned.push_back(top);
    }
    parent = window->parent;
    owner = window->owner;
    visible = window->style & WS_VISIBLE;
  }
  // Owned windows go first, while their owner still exists. The list holds direct ones only; each
  // call finds those owned in turn.
  for (HWND o : owned) DestroyWindow(o);
  if (visible) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Capture, focus and activation are moved off the subtree while its windows still exist, so the
  // messages this causes can still reach them.
  auto inSubtree = [&subtree](HWND h) {
    return h && std::find(subtree.begin(), subtree.end(), h) != subtree.end();
  };
  if (inSubtree(GetCapture())) ReleaseCapture();
  if (inSubtree(GetFocus())) SetFocus(parent && IsWindow(parent) ? parent : nullptr);
  if (inSubtree(GetActiveWindow())) {
    const auto ownerWindow = owner ? Find(owner) : nullptr;
    // An owner that is hidden or being destroyed itself is passed over, and Activate then gets
    // null.
    const bool ownerUsable = ownerWindow && !ownerWindow->destroying && IsWindowVisible(owner);
    Activate(ownerUsable ? owner : nullptr, WA_ACTIVE);
  }
  for (HWND h : subtree) {
    if (IsWindow(h)) SendMessageW(h, WM_DESTROY, 0, 0);
  }
  // WM_NCDESTROY goes through the list in the opposite order to WM_DESTROY, and each window is
  // removed right after its own. Handles are checked again because a handler may already have
  // removed some.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    if (!IsWindow(*it)) continue;
    SendMessageW(*it, WM_NCDESTROY, 0, 0);
    RemoveWindow(*it);
  }
  UpdateMouseTracking();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  // The desktop has no entry in the registry, so it is answered before the look-up.
  if (IsDesktop(hwnd)) return TRUE;
  State& state = TheState();
  Lock lock(state.mutex);
  return FindLocked(state, hwnd) != nullptr;
}

HWND GetDesktopWindow() { return kDesktop; }

// ---- Set-up and the pump ----

namespace platform {

void SetWindowDCFactory(std::function<HDC(HWND)> create, std::function<void(HWND, HDC)> release) {
  State& state = TheState();
  Lock lock(state.mutex);
  state.dcCreate = std::move(create);
  state.dcRelease = std::move(release);
}

void SetWindowGdiHooks(WindowGdiHooks hooks) {
  State& state = TheState();
  Lock lock(state.mutex);
  state.gdi = std::move(hooks);
}

ScopedWindowGdiForTesting::ScopedWindowGdiForTesting(std::function<HDC(HWND)> create,
                                                     std::function<void(HWND, HDC)> release,
                                                     WindowGdiHooks hooks) {
  State& state = TheState();
  Lock lock(state.mutex);
  // The old hooks are kept and the new ones installed under one lock, so no other thread sees a
  // mix. The destructor puts the old ones back, so nested scopes have to end in reverse order.
  create_ = std::exchange(state.dcCreate, std::move(create));
  release_ = std::exchange(state.dcRelease, std::move(release));
  hooks_ = std::exchange(state.gdi, std::move(hooks));
}

ScopedWindowGdiForTesting::~ScopedWindowGdiForTesting() {
  State& state = TheState();
  Lock lock(state.mutex);
  state.dcCreate = std::move(create_);
  state.dcRelease = std::move(release_);
  state.gdi = std::move(hooks_);
}

size_t PumpMessages() {
  size_t count = 0;
  MSG msg;
  while (count < kPumpLimit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posts the quit again, since PeekMessageW has just removed it: whoever reads the queue next
      // still finds it. It is not counted as a message handled.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

void ResetWindowingForTesting() {
  State& state = TheState();
  // Windows are destroyed the ordinary way first, so their procedures get the closing messages.
  // The guard ends the loop if handlers keep making new top-level windows.
  for (int guard = 0; guard < 100000; ++guard) {
    HWND top;
    {
      Lock lock(state.mutex);
      if (state.topLevels.empty()) break;
      top = state.topLevels.front();
    }
    if (!DestroyWindow(top)) {
      Lock lock(state.mutex);
      // The handle no longer names a window, so it is dropped here; otherwise the loop would meet
      // it each time.
      std::erase(state.topLevels, top);
    }
  }
  {
    Lock lock(state.mutex);
    // Clears whatever the loop left behind. The classes go as well, so a system class is
    // registered again when CreateWindowExW next needs it.
    state.windows.clear();
    state.topLevels.clear();
    state.classes.clear();
    state.queue.clear();
    state.quitPosted = false;
    state.quitCode = 0;
    state.lastMessageTime = 0;
    state.lastMessagePos = 0;
    state.active = nullptr;
    state.clock = kClockStart;
    ResetTimersLocked(state);
    ResetInputLocked(state);
  }
  windowing::ResetMonitors();
}

}  // namespace platform
