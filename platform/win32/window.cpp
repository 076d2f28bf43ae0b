#include "platform/win32/window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/com/codepage.h"
#include "platform/win32/controls.h"
#include "platform/win32/input.h"
#include "platform/win32/resources.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/timer.h"
#include "platform/win32/internal/window_state.h"

namespace platform::windowing {

State& TheState() {
  // Never destroyed: windows may still be asked about while the process winds down.
  static State* state = new State;
  return *state;
}

Window* FindLocked(State& state, HWND hwnd) {
  auto it = state.windows.find(hwnd);
  return it == state.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> Find(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  auto it = state.windows.find(hwnd);
  return it == state.windows.end() ? nullptr : it->second;
}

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

RECT ClientRectOf(const Window& window) {
  if (window.style & WS_MINIMIZE) return {};
  const LONG width = window.rect.right - window.rect.left - window.frame.left - window.frame.right;
  const LONG height = window.rect.bottom - window.rect.top - window.frame.top - window.frame.bottom;
  return {0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

bool IsVisibleLocked(State& state, const Window& window) {
  for (const Window* w = &window; w; w = w->parent ? FindLocked(state, w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return true;
}

HWND RootLocked(State& state, HWND hwnd) {
  Window* window = FindLocked(state, hwnd);
  while (window && window->parent) {
    Window* parent = FindLocked(state, window->parent);
    if (!parent) break;
    window = parent;
  }
  return window ? window->hwnd : nullptr;
}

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

const HWND kDesktop = reinterpret_cast<HWND>(uintptr_t{0x10000});
constexpr size_t kPumpLimit = 1000000;

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECT{} : r;
}

RECT Union(const RECT& a, const RECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT Offset(RECT r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

LPARAM PackPoint(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

void InvalidHandle() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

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

// The window behind a handle, under the lock; null, with the invalid-handle error set, when none.
Window* FindLockedOrFail(State& state, HWND hwnd) {
  Window* window = FindLocked(state, hwnd);
  if (!window) InvalidHandle();
  return window;
}

// The border thickness the styles give, without caption, menu bar or scroll bars.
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
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

RECT FrameFor(DWORD style, DWORD exStyle, bool menuBar) {
  const int border = BorderWidth(style, exStyle);
  RECT frame{border, border, border, border};
  frame.top += CaptionHeight(style, exStyle);
  if (menuBar) frame.top += GetSystemMetrics(SM_CYMENU);
  if (style & WS_VSCROLL) frame.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) frame.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return frame;
}

RECT FrameOf(const Window& window) {
  return FrameFor(window.style, window.exStyle, window.menu && !(window.style & WS_CHILD));
}

// Where WM_MOVE says the client area is: the parent's client coordinates for children.
POINT ClientPositionLocked(State& state, const Window& window) {
  if (window.parent) return {window.rect.left + window.frame.left, window.rect.top + window.frame.top};
  return ClientOriginLocked(state, window);
}

bool SameName(const std::u16string& a, LPCWSTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (!b[i] || platform::AsciiUpper(a[i]) != platform::AsciiUpper(b[i])) return false;
  }
  return b[i] == 0;
}

std::shared_ptr<WindowClass> FindClassLocked(State& state, LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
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

std::vector<HWND>& SiblingsLocked(State& state, const Window& window) {
  if (window.parent) {
    if (Window* parent = FindLocked(state, window.parent)) return parent->children;
  }
  return state.topLevels;
}

bool IsTopmostLocked(State& state, HWND hwnd) {
  const Window* window = FindLocked(state, hwnd);
  return window && (window->exStyle & WS_EX_TOPMOST);
}

// Topmost top-level windows stay above the others.
void PlaceTopLevelLocked(State& state, HWND hwnd, bool onTop) {
  auto& tops = state.topLevels;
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
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window.hwnd), siblings.end());
  if (after == HWND_TOP) {
    siblings.insert(siblings.begin(), window.hwnd);
  } else if (after == HWND_BOTTOM) {
    siblings.push_back(window.hwnd);
  } else {
    auto it = std::find(siblings.begin(), siblings.end(), after);
    siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, window.hwnd);
  }
}

enum class Children { kDefault, kAll, kNone };

// Adds to the update rectangle (client coordinates; null: all of it).
void InvalidateLocked(State& state, Window& window, const RECT* rect, bool erase, Children children) {
  if (!IsVisibleLocked(state, window)) return;
  const RECT client = ClientRectOf(window);
  const RECT area = rect ? Intersect(*rect, client) : client;
  if (IsEmpty(area)) return;
  window.update = Union(window.update, area);
  if (erase) window.erase = true;
  const bool withChildren = children == Children::kAll ||
                            (children == Children::kDefault && !(window.style & WS_CLIPCHILDREN));
  if (!withChildren) return;
  for (HWND h : window.children) {
    Window* child = FindLocked(state, h);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    const RECT inChild = Offset(area, -(child->rect.left + child->frame.left),
                                -(child->rect.top + child->frame.top));
    InvalidateLocked(state, *child, &inChild, erase,
                     children == Children::kAll ? Children::kAll : Children::kDefault);
  }
}

// Takes a rectangle out of the update rectangle where the rest is still a rectangle.
void ValidateLocked(State& state, Window& window, const RECT* rect, Children children) {
  RECT& update = window.update;
  if (!rect) {
    update = {};
  } else if (!IsEmpty(update)) {
    const RECT cut = Intersect(*rect, update);
    if (cut == update) {
      update = {};
    } else if (!IsEmpty(cut)) {
      if (cut.top == update.top && cut.bottom == update.bottom) {
        if (cut.left == update.left) update.left = cut.right;
        else if (cut.right == update.right) update.right = cut.left;
      } else if (cut.left == update.left && cut.right == update.right) {
        if (cut.top == update.top) update.top = cut.bottom;
        else if (cut.bottom == update.bottom) update.bottom = cut.top;
      }
    }
  }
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
      const RECT inChild = Offset(*rect, -(child->rect.left + child->frame.left),
                                  -(child->rect.top + child->frame.top));
      ValidateLocked(state, *child, &inChild, children);
    }
  }
}

// What a hidden, moved or shrunk child leaves behind must be painted by its parent.
void ExposeInParentLocked(State& state, const Window& window, const RECT& oldRect) {
  if (!window.parent) return;
  if (Window* parent = FindLocked(state, window.parent)) {
    InvalidateLocked(state, *parent, &oldRect, true, Children::kDefault);
  }
}

void CollectSubtreeLocked(State& state, HWND hwnd, std::vector<HWND>& out) {
  out.push_back(hwnd);
  if (const Window* window = FindLocked(state, hwnd)) {
    const std::vector<HWND> children = window->children;
    for (HWND child : children) CollectSubtreeLocked(state, child, out);
  }
}

void PurgeWindowLocked(State& state, HWND hwnd) {
  Window* window = FindLocked(state, hwnd);
  if (!window) return;
  auto& siblings = SiblingsLocked(state, *window);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  state.topLevels.erase(std::remove(state.topLevels.begin(), state.topLevels.end(), hwnd),
                        state.topLevels.end());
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
    DestroyWindow(late);
    Lock lock(state.mutex);
    if (Window* window = FindLocked(state, hwnd)) {
      // A child that could not be destroyed is dropped with its parent.
      auto& c = window->children;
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
  SendMessageW(hwnd, WM_SIZE, kind, PackPoint(client.right, client.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, PackPoint(position.x, position.y));
}

// Sets WS_MINIMIZE/WS_MAXIMIZE and answers the rectangle the window takes for the command
// (SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE), in its parent's coordinates.
RECT PlacementRectLocked(State& state, Window& window, int command) {
  const bool placed = window.style & (WS_MINIMIZE | WS_MAXIMIZE);
  if (command == SW_RESTORE) {
    window.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    return placed ? window.normalRect : window.rect;
  }
  if (!placed) window.normalRect = window.rect;
  if (command == SW_MINIMIZE) {
    window.style = (window.style & ~WS_MAXIMIZE) | WS_MINIMIZE;
    const LONG width = GetSystemMetrics(SM_CXMINIMIZED);
    const LONG height = GetSystemMetrics(SM_CYMINIMIZED);
    if (window.parent) {
      const Window* parent = FindLocked(state, window.parent);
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
    info.cbSize = sizeof(info);
    const RECT r = ScreenRectLocked(state, window);
    GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
    area = info.rcWork;
  }
  return {area.left - border, area.top - border, area.right + border, area.bottom + border};
}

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

void NoteRetrievedLocked(State& state, const MSG& msg) {
  state.lastMessageTime = static_cast<LONG>(msg.time);
  state.lastMessagePos = static_cast<DWORD>(PackPoint(msg.pt.x, msg.pt.y));
}

// How many paints the window has begun; read before a WM_PAINT goes out.
unsigned PaintsBegun(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  return window ? window->paintsBegun : 0;
}

// After a WM_PAINT was handled: a window that began no paint would be sent WM_PAINT for ever,
// so it is validated. One that did was validated by BeginPaint, and what was invalidated after
// that (during the paint) stays for the next one.
void ValidateAfterPaint(HWND hwnd, unsigned paintsBefore) {
  State& state = TheState();
  Lock lock(state.mutex);
  Window* window = FindLocked(state, hwnd);
  if (!window || window->paintsBegun != paintsBefore) return;
  window->update = {};
  window->erase = false;
}

void PaintNow(HWND hwnd, bool children) {
  State& state = TheState();
  bool needed = false;
  std::vector<HWND> kids;
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window || !IsVisibleLocked(state, *window)) return;
    needed = !IsEmpty(window->update);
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
  LONG y = outer.top + border;
  if (caption && point.y >= y && point.y < y + caption) return HTCAPTION;
  y += caption;
  if (window->menu && !(window->style & WS_CHILD)) {
    const LONG menu = GetSystemMetrics(SM_CYMENU);
    if (point.y >= y && point.y < y + menu) return HTMENU;
  }
  const RECT clientScreen = Offset(client, origin.x, origin.y);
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

HWND DeepestChildLocked(State& state, const Window& window, POINT point) {
  const POINT origin = ClientOriginLocked(state, window);
  if (!Contains(Offset(ClientRectOf(window), origin.x, origin.y), point)) return window.hwnd;
  for (HWND h : window.children) {
    const Window* child = FindLocked(state, h);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    if (!Contains(ScreenRectLocked(state, *child), point)) continue;
    if (child->style & WS_DISABLED) return window.hwnd;
    return DeepestChildLocked(state, *child, point);
  }
  return window.hwnd;
}

HWND ParentOf(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  if (!window) return nullptr;
  return window->parent;
}

std::u16string TextOf(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  return window ? window->text : std::u16string();
}

void SetTextOf(HWND hwnd, LPCWSTR text) {
  State& state = TheState();
  Lock lock(state.mutex);
  if (Window* window = FindLocked(state, hwnd)) window->text = text ? text : u"";
}

bool IsDesktop(HWND hwnd) { return hwnd == kDesktop; }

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
  if (!window) return false;
  *offset = ClientOriginLocked(state, *window);
  return true;
}

}  // namespace

// ---- Classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName ||
      IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc || wc->cbClsExtra < 0 ||
      wc->cbClsExtra > 40000 || wc->cbWndExtra < 0 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& state = TheState();
  Lock lock(state.mutex);
  for (const auto& c : state.classes) {
    if (SameName(c->name, wc->lpszClassName) &&
        (c->instance == wc->hInstance || (c->style & CS_GLOBALCLASS) ||
         (wc->style & CS_GLOBALCLASS))) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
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
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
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
  return c->atom;
}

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
  const size_t n = std::min(name.size(), static_cast<size_t>(bufferLength - 1));
  std::copy_n(name.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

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
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR value;
        std::memcpy(&value, c.extra.data() + index, sizeof(value));
        return value;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  WindowClass& c = *window->windowClass;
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
    if (!windowClass && platform::RegisterSystemClass(className))
      windowClass = FindClassLocked(state, className, instance);
    if (!windowClass) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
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
    hwnd = reinterpret_cast<HWND>(state.nextHandle);
    state.nextHandle += 4;
    window->hwnd = hwnd;
    window->windowClass = windowClass;
    window->proc = windowClass->proc;
    window->instance = instance;
    window->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    window->exStyle = exStyle;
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
    create = CREATESTRUCTW{param, instance,   menu,       parent,    height, width,
                           y,     x,          static_cast<LONG>(style), windowName, className,
                           exStyle};
  }
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    if (IsWindow(hwnd)) {
      SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
      RemoveWindow(hwnd);
    }
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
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
    if (window->destroying) return TRUE;
    CollectSubtreeLocked(state, hwnd, subtree);
    for (HWND h : subtree) FindLocked(state, h)->destroying = true;
    for (HWND top : state.topLevels) {
      const Window* t = FindLocked(state, top);
      if (t && t->owner == hwnd) owned.push_back(top);
    }
    parent = window->parent;
    owner = window->owner;
    visible = window->style & WS_VISIBLE;
  }
  for (HWND o : owned) DestroyWindow(o);
  if (visible) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  auto inSubtree = [&subtree](HWND h) {
    return h && std::find(subtree.begin(), subtree.end(), h) != subtree.end();
  };
  if (inSubtree(GetCapture())) ReleaseCapture();
  if (inSubtree(GetFocus())) SetFocus(parent && IsWindow(parent) ? parent : nullptr);
  if (inSubtree(GetActiveWindow())) {
    const auto ownerWindow = owner ? Find(owner) : nullptr;
    const bool ownerUsable = ownerWindow && !ownerWindow->destroying && IsWindowVisible(owner);
    Activate(ownerUsable ? owner : nullptr, WA_ACTIVE);
  }
  for (HWND h : subtree) {
    if (IsWindow(h)) SendMessageW(h, WM_DESTROY, 0, 0);
  }
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    if (!IsWindow(*it)) continue;
    SendMessageW(*it, WM_NCDESTROY, 0, 0);
    RemoveWindow(*it);
  }
  UpdateMouseTracking();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (IsDesktop(hwnd)) return TRUE;
  State& state = TheState();
  Lock lock(state.mutex);
  return FindLocked(state, hwnd) != nullptr;
}

HWND GetDesktopWindow() { return kDesktop; }

// ---- Messages ----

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
  state.quitPosted = true;
  state.quitCode = exitCode;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  State& state = TheState();
  Lock lock(state.mutex);
  const bool remove = removeFlags & PM_REMOVE;
  const HWND threadOnly = reinterpret_cast<HWND>(-1);
  auto passes = [&](UINT m) {
    return (filterMin == 0 && filterMax == 0) || (m >= filterMin && m <= filterMax);
  };
  auto forWindow = [&](HWND target) {
    if (!hwnd) return true;
    if (hwnd == threadOnly) return target == nullptr;
    return target == hwnd || IsDescendantLocked(state, hwnd, target);
  };
  for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
    if (passes(it->message) && forWindow(it->hwnd)) {
      *msg = *it;
      if (remove) state.queue.erase(it);
      NoteRetrievedLocked(state, *msg);
      return TRUE;
    }
  }
  if (state.quitPosted && passes(WM_QUIT)) {
    *msg = MakeMessageLocked(state, nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
    if (remove) state.quitPosted = false;
    NoteRetrievedLocked(state, *msg);
    return TRUE;
  }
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
    if (control) return static_cast<char16_t>(vk - 'A' + 1);
    return static_cast<char16_t>((shift != capsLock) ? vk : vk + 32);
  }
  if (control) return 0;
  if (vk >= '0' && vk <= '9') {
    static constexpr char16_t kShifted[] = u")!@#$%^&*(";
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
  if (vk < 0 || vk > 255) return FALSE;
  const char16_t ch = CharForKey(vk, state.keys[VK_SHIFT] & 0x80, state.keys[VK_CONTROL] & 0x80,
                                 state.keys[VK_CAPITAL] & 0x01);
  if (ch) {
    // The character comes right behind its key, ahead of anything posted later.
    const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    state.queue.push_front(MakeMessageLocked(state, msg->hwnd, charMessage, ch, msg->lParam));
  }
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
    if (known) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  const unsigned paintsBefore = msg->message == WM_PAINT ? PaintsBegun(msg->hwnd) : 0;
  const LRESULT result = SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) ValidateAfterPaint(msg->hwnd, paintsBefore);
  return result;
}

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
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
        SetTextOf(hwnd, create->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      SetTextOf(hwnd, reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      const std::u16string text = TextOf(hwnd);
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
      if (!brush) return 0;
      const auto value = reinterpret_cast<uintptr_t>(brush);
      if (value <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1) brush = GetSysColorBrush(static_cast<int>(value) - 1);
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (dc && brush && hooks.fillRect) hooks.fillRect(dc, client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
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
        kind = (window->style & WS_MINIMIZE) ? SIZE_MINIMIZED
               : (window->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                               : SIZE_RESTORED;
      }
      if (!(pos->flags & SWP_NOCLIENTMOVE))
        SendMessageW(hwnd, WM_MOVE, 0, PackPoint(position.x, position.y));
      if (!(pos->flags & SWP_NOCLIENTSIZE))
        SendMessageW(hwnd, WM_SIZE, kind, PackPoint(client.right, client.bottom));
      return 0;
    }
    case WM_SETCURSOR: {
      if (HWND parent = ParentOf(hwnd)) {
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
        if (const LRESULT answer = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam))
          return answer;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
      if (HWND parent = ParentOf(hwnd)) return SendMessageW(parent, message, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), PackPoint(p.x, p.y));
      return 0;
    }
    case WM_CONTEXTMENU:
      if (HWND parent = ParentOf(hwnd)) SendMessageW(parent, message, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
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

// ---- Window data ----

namespace {

bool ReadExtra(const Window& window, int index, void* out, size_t size) {
  if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) return false;
  std::memcpy(out, window.extra.data() + index, size);
  return true;
}

bool WriteExtra(Window& window, int index, const void* in, size_t size) {
  if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) return false;
  std::memcpy(window.extra.data() + index, in, size);
  return true;
}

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
      return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    case GWLP_ID: return window->id;
    // Sign-extended from 32 bits, as Windows answers.
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    case GWLP_USERDATA: return window->userData;
    default: {
      LONG_PTR value = 0;
      if (!ReadExtra(*window, index, &value, sizeof(value))) SetLastError(ERROR_INVALID_INDEX);
      return value;
    }
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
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
      if (window->parent) return reinterpret_cast<LONG_PTR>(window->parent);
      old = reinterpret_cast<LONG_PTR>(window->owner);
      const HWND owner = reinterpret_cast<HWND>(value);
      if (owner && !FindLocked(state, owner)) {
        InvalidHandle();
        return 0;
      }
      window->owner = owner ? RootLocked(state, owner) : nullptr;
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
      if (!ReadExtra(*window, index, &old, sizeof(old)) || !WriteExtra(*window, index, &value, sizeof(value))) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      return old;
  }
}

LONG GetWindowLongW(HWND hwnd, int index) {
  if (index < 0) return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return 0;
  LONG value = 0;
  if (!ReadExtra(*window, index, &value, sizeof(value))) SetLastError(ERROR_INVALID_INDEX);
  return value;
}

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
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferLength), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// ---- Geometry ----

namespace {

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

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return QueryRect(hwnd, rect, [](State&, const Window& window) { return ClientRectOf(window); });
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  return QueryRect(hwnd, rect, ScreenRectLocked);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  State& state = TheState();
  WINDOWPOS pos{hwnd, insertAfter, x, y, width, height,
                flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE)};
  {
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    if (flags & SWP_NOMOVE) {
      pos.x = window->rect.left;
      pos.y = window->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = window->rect.right - window->rect.left;
      pos.cy = window->rect.bottom - window->rect.top;
    }
    if ((flags & SWP_SHOWWINDOW) && (window->style & WS_VISIBLE)) pos.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(window->style & WS_VISIBLE)) pos.flags &= ~SWP_HIDEWINDOW;
    if (insertAfter == hwnd) pos.flags |= SWP_NOZORDER;
  }
  if (!(pos.flags & SWP_NOSENDCHANGING))
    SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window) return FALSE;
    const RECT oldRect = window->rect;
    const RECT oldClient = ClientRectOf(*window);
    const POINT oldPosition = ClientPositionLocked(state, *window);
    const bool wasVisible = IsVisibleLocked(state, *window);
    const LONG left = (pos.flags & SWP_NOMOVE) ? oldRect.left : pos.x;
    const LONG top = (pos.flags & SWP_NOMOVE) ? oldRect.top : pos.y;
    const LONG w = (pos.flags & SWP_NOSIZE) ? oldRect.right - oldRect.left : std::max(pos.cx, 0);
    const LONG h = (pos.flags & SWP_NOSIZE) ? oldRect.bottom - oldRect.top : std::max(pos.cy, 0);
    window->rect = {left, top, left + w, top + h};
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
        InvalidateLocked(state, *window, nullptr, true, Children::kAll);
      } else if (wasVisible && !nowVisible) {
        window->update = {};
        window->erase = false;
        ExposeInParentLocked(state, *window, oldRect);
      } else if (nowVisible) {
        const bool resized = (oldRect.right - oldRect.left) != w || (oldRect.bottom - oldRect.top) != h;
        const bool moved = oldRect.left != left || oldRect.top != top;
        const UINT classStyle = window->windowClass->style;
        const bool redrawAll =
            (pos.flags & (SWP_NOCOPYBITS | SWP_FRAMECHANGED)) ||
            (resized && (((classStyle & CS_HREDRAW) && newClient.right != oldClient.right) ||
                         ((classStyle & CS_VREDRAW) && newClient.bottom != oldClient.bottom)));
        if (redrawAll) {
          InvalidateLocked(state, *window, nullptr, true, Children::kDefault);
        } else if (resized) {
          // Only what the window did not show before needs painting.
          if (newClient.right > oldClient.right) {
            const RECT strip{oldClient.right, 0, newClient.right, newClient.bottom};
            InvalidateLocked(state, *window, &strip, true, Children::kDefault);
          }
          if (newClient.bottom > oldClient.bottom) {
            const RECT strip{0, oldClient.bottom, newClient.right, newClient.bottom};
            InvalidateLocked(state, *window, &strip, true, Children::kDefault);
          }
        }
        if (moved || resized) ExposeInParentLocked(state, *window, oldRect);
      }
    }
  }
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  UpdateMouseTracking();
  return TRUE;
}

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
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return wasVisible;
  }
  if (show == wasVisible && placement < 0) {
    if (activate && !child) Activate(hwnd, WA_ACTIVE);
    return wasVisible;
  }
  if (show != wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  RECT target{};
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  {
    Lock lock(state.mutex);
    Window* window = FindLocked(state, hwnd);
    if (!window) return wasVisible;
    if (placement >= 0) {
      const DWORD before = window->style & (WS_MINIMIZE | WS_MAXIMIZE);
      target = PlacementRectLocked(state, *window, placement);
      if ((window->style & (WS_MINIMIZE | WS_MAXIMIZE)) != before || !(target == window->rect)) {
        flags |= SWP_FRAMECHANGED;
      } else {
        flags |= SWP_NOMOVE | SWP_NOSIZE;
      }
    } else {
      flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
  }
  SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
               target.bottom - target.top, flags);
  if (!IsWindow(hwnd)) return wasVisible;
  if (!show) {
    const HWND focus = GetFocus();
    if (focus == hwnd || IsChild(hwnd, focus)) {
      if (child) SetFocus(GetParent(hwnd));
      else SetFocus(nullptr);
    }
    if (!child && GetActiveWindow() == hwnd) {
      const HWND owner = GetWindow(hwnd, GW_OWNER);
      Activate(owner && IsWindowVisible(owner) ? owner : nullptr, WA_ACTIVE);
    }
  } else if (activate && !child) {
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

BOOL IsWindowEnabled(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  return window && !(window->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    State& state = TheState();
    Lock lock(state.mutex);
    const Window* window = FindLockedOrFail(state, hwnd);
    if (!window) return FALSE;
    wasDisabled = window->style & WS_DISABLED;
  }
  if (wasDisabled == !enable) return wasDisabled;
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
    if (focus == hwnd || IsChild(hwnd, focus)) SetFocus(nullptr);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  UpdateMouseTracking();
  return wasDisabled;
}

BOOL IsZoomed(HWND hwnd) {
  return (static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  return (static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  if (!placement) return FALSE;
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLockedOrFail(state, hwnd);
  if (!window) return FALSE;
  placement->flags = 0;
  placement->showCmd = (window->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (window->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                       : SW_SHOWNORMAL;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition =
      (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? window->normalRect : window->rect;
  return TRUE;
}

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

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT fromOffset;
  POINT toOffset;
  if (!ScreenOffset(from, &fromOffset) || !ScreenOffset(to, &toOffset)) {
    InvalidHandle();
    return 0;
  }
  const LONG dx = fromOffset.x - toOffset.x;
  const LONG dy = fromOffset.y - toOffset.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(PackPoint(dx, dy));
}

// ---- Relations ----

HWND GetParent(HWND hwnd) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = FindLocked(state, hwnd);
  if (!window) {
    if (!IsDesktop(hwnd)) InvalidHandle();
    return nullptr;
  }
  if (window->parent) return window->parent;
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
    if (!window || (newParent && !parent) || newParent == hwnd ||
        (newParent && IsDescendantLocked(state, hwnd, newParent))) {
      InvalidHandle();
      return nullptr;
    }
    old = window->parent;
    visible = IsVisibleLocked(state, *window);
    if (visible) ExposeInParentLocked(state, *window, window->rect);
    auto& siblings = SiblingsLocked(state, *window);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    state.topLevels.erase(std::remove(state.topLevels.begin(), state.topLevels.end(), hwnd),
                          state.topLevels.end());
    window->parent = newParent;
    if (parent) {
      window->owner = nullptr;
      parent->children.insert(parent->children.begin(), hwnd);
    } else {
      PlaceTopLevelLocked(state, hwnd, true);
    }
    if (IsVisibleLocked(state, *window)) InvalidateLocked(state, *window, nullptr, true, Children::kAll);
  }
  UpdateMouseTracking();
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
      for (int guard = 0; guard < 1000; ++guard) {
        const Window* r = FindLocked(state, root);
        if (!r || !r->owner) break;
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
      return (self == siblings.end() || self + 1 == siblings.end()) ? nullptr : *(self + 1);
    case GW_HWNDPREV:
      return (self == siblings.end() || self == siblings.begin()) ? nullptr : *(self - 1);
    case GW_OWNER: return window->owner;
    case GW_ENABLEDPOPUP:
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
  window->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  State& state = TheState();
  Lock lock(state.mutex);
  const Window* window = name ? FindLocked(state, hwnd) : nullptr;
  if (!window) return nullptr;
  auto prop = FindProp(window->props, name);
  return prop == window->props.end() ? nullptr : prop->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  State& state = TheState();
  Lock lock(state.mutex);
  Window* window = name ? FindLocked(state, hwnd) : nullptr;
  if (!window) return nullptr;
  auto prop = FindProp(window->props, name);
  if (prop == window->props.end()) return nullptr;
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
    if (window->parent) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    window->menu = menu;
  }
  return SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

// ---- Hit testing ----

namespace platform::windowing {

HWND HitTestScreen(POINT screen, LRESULT* hit) {
  State& state = TheState();
  std::vector<HWND> tops;
  {
    Lock lock(state.mutex);
    tops = state.topLevels;
  }
  for (HWND top : tops) {
    HWND found = nullptr;
    {
      Lock lock(state.mutex);
      const Window* window = FindLocked(state, top);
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
    if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT)) continue;
    if (Contains(child->rect, point)) return h;
  }
  return parent;
}

// ---- Activation ----

namespace platform::windowing {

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
    if (previous == hwnd) return;
    state.active = hwnd;
    if (hwnd) {
      PlaceTopLevelLocked(state, hwnd, true);
      // Remember the popup on its root owner for GetLastActivePopup.
      HWND root = hwnd;
      for (int guard = 0; guard < 1000; ++guard) {
        const Window* r = FindLocked(state, root);
        if (!r || !r->owner) break;
        root = r->owner;
      }
      if (Window* r = FindLocked(state, root)) r->lastActivePopup = hwnd;
    }
  }
  if (previous && IsWindow(previous)) {
    SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(previous) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd) && GetActiveWindow() == hwnd) {
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0),
                 reinterpret_cast<LPARAM>(previous));
  }
  // The focus only lives in the active window.
  const HWND focus = GetFocus();
  if (focus && previous && (focus == previous || IsChild(previous, focus)) && previous != GetActiveWindow())
    SetFocus(nullptr);
}

}  // namespace platform::windowing

HWND GetActiveWindow() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.active;
}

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
  if (!popup || !(popup->style & WS_VISIBLE) || (popup->style & WS_DISABLED)) return hwnd;
  return popup->hwnd;
}

// ---- Painting ----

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

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  State& state = TheState();
  std::vector<HWND> targets;
  RECT box{};
  {
    Lock lock(state.mutex);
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
      if (!hooks.regionBox(region, &box)) return FALSE;
      rect = &box;
    }
  }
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
    update = window->update;
    needsErase = window->erase;
  }
  if (rect) *rect = update;
  if (erase && needsErase) EraseNow(hwnd, false);
  return IsEmpty(update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    InvalidHandle();
    return FALSE;
  }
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
    Window* window = FindLocked(state, hwnd);
    if (!window) return dc;
    paint->rcPaint = window->update;
    erase = window->erase;
    window->update = {};
    window->erase = false;
    ++window->paintsBegun;
  }
  paint->hdc = dc;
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
  return create ? create(IsDesktop(hwnd) ? nullptr : hwnd) : nullptr;
}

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
  for (int guard = 0; guard < 100000; ++guard) {
    HWND top;
    {
      Lock lock(state.mutex);
      if (state.topLevels.empty()) break;
      top = state.topLevels.front();
    }
    if (!DestroyWindow(top)) {
      Lock lock(state.mutex);
      std::erase(state.topLevels, top);
    }
  }
  {
    Lock lock(state.mutex);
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
