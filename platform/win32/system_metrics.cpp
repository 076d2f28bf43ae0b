/*
 * Serves the system's metrics, colours, parameters and monitors, partly from fixed values and
 * partly from a monitor layout held in one shared state. The first monitor in the layout is the
 * primary one, and a monitor handle is computed from its position in the list. Points, rectangles
 * and windows are matched to monitors by overlap and distance, with the flags deciding what
 * happens when nothing matches. A mutex guards the layout, and calls into other code are made
 * without holding it.
 */
#include "platform/win32/system_metrics.h"

#include <algorithm>
#include <mutex>

#include "platform/com/sync.h"
#include "platform/win32/window.h"
#include "platform/win32/internal/window_state.h"

namespace {

struct MonitorState {
  std::mutex mutex;
  // Never empty: it starts with one monitor and SetMonitorsForTesting refuses an empty list. The
  // calls to front() below depend on that.
  std::vector<platform::MonitorLayout> monitors = platform::DefaultMonitors();
};

// Never destroyed: metrics may be asked for while the process winds down. Its lock is taken
// after the window registry's, never before it.
MonitorState& Monitors() {
  static auto* state = new MonitorState;
  return *state;
}

// Index 0 gives 0x30010 and index 1 gives 0x30020, so no monitor has a null handle. A handle names
// a position, so after a layout change it means whichever monitor is there then.
HMONITOR HandleOf(size_t index) { return reinterpret_cast<HMONITOR>(uintptr_t{0x30000} + 16 * (index + 1)); }

// The monitor a handle names; SIZE_MAX when none.
size_t IndexOf(const std::vector<platform::MonitorLayout>& monitors, HMONITOR monitor) {
  const auto value = reinterpret_cast<uintptr_t>(monitor);
  // Undoes HandleOf. 0x30000 itself is refused, as it would give index -1, and so is a value
  // between two handles such as 0x30018.
  if (value <= 0x30000 || (value - 0x30000) % 16 != 0) return SIZE_MAX;
  const size_t index = (value - 0x30000) / 16 - 1;
  return index < monitors.size() ? index : SIZE_MAX;
}

// Squared distance in pixels from a point to the nearest pixel of the rectangle, 0 inside. The
// right and bottom edges are exclusive: with right at 1920, x 1919 is inside and x 1920 is 1 away.
// Only comparisons use the result, so no root is taken.
int64_t Distance2(const RECT& r, POINT p) {
  const int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - (r.right - 1) : 0);
  const int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - (r.bottom - 1) : 0);
  return dx * dx + dy * dy;
}

// The same measure between two rectangles. Those that merely touch are 1 apart, not 0, since they
// share no pixel: a.right 1920 and b.left 1920 give 1.
int64_t Distance2(const RECT& a, const RECT& b) {
  const int64_t dx = b.right <= a.left ? a.left - b.right + 1 : (b.left >= a.right ? b.left - a.right + 1 : 0);
  const int64_t dy = b.bottom <= a.top ? a.top - b.bottom + 1 : (b.top >= a.bottom ? b.top - a.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

int64_t Overlap(const RECT& a, const RECT& b) {
  const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides must be tested before multiplying: for rectangles apart in both directions, two
  // negative numbers would give a positive area.
  return (w > 0 && h > 0) ? w * h : 0;
}

// The answer when nothing matched; any flag other than these two gives null.
HMONITOR Fallback(DWORD flags, size_t nearest) {
  if (flags == MONITOR_DEFAULTTONEAREST) return HandleOf(nearest);
  if (flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(0);
  return nullptr;
}

// The smallest rectangle around all monitors; the list must not be empty. A second monitor from
// -1280 to 0 beside a primary one from 0 to 1920 gives left -1280 and a width of 3200.
RECT VirtualScreen(const std::vector<platform::MonitorLayout>& monitors) {
  RECT all = monitors.front().monitor;
  for (const auto& m : monitors) {
    all.left = std::min(all.left, m.monitor.left);
    all.top = std::min(all.top, m.monitor.top);
    all.right = std::max(all.right, m.monitor.right);
    all.bottom = std::max(all.bottom, m.monitor.bottom);
  }
  return all;
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT:
    case SM_REMOTESESSION: return 0;
    // Indexes not answered above depend on the monitor layout, so only they take the lock.
    default: break;
  }
  MonitorState& state = Monitors();
  std::lock_guard lock(state.mutex);
  const RECT screen = state.monitors.front().monitor;
  const RECT work = state.monitors.front().work;
  const RECT all = VirtualScreen(state.monitors);
  switch (index) {
    case SM_CXSCREEN: return screen.right - screen.left;
    case SM_CYSCREEN: return screen.bottom - screen.top;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // The 19 is the SM_CYCAPTION height: a work area 1040 high leaves 1021.
    case SM_CYFULLSCREEN: return work.bottom - work.top - 19;
    // Adds the SM_CXFRAME width of 4 on both sides, as a maximized window's frame hangs over the
    // work area: 1920 gives 1928.
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * 4;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * 4;
    case SM_XVIRTUALSCREEN: return all.left;
    case SM_YVIRTUALSCREEN: return all.top;
    case SM_CXVIRTUALSCREEN: return all.right - all.left;
    case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
    case SM_CMONITORS: return static_cast<int>(state.monitors.size());
    default: return 0;
  }
}

COLORREF GetSysColor(int index) {
  // Windows 7's default scheme.
  static constexpr COLORREF kColours[] = {
      RGB(200, 200, 200),  // COLOR_SCROLLBAR
      RGB(0, 0, 0),        // COLOR_BACKGROUND
      RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
      RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
      RGB(240, 240, 240),  // COLOR_MENU
      RGB(255, 255, 255),  // COLOR_WINDOW
      RGB(100, 100, 100),  // COLOR_WINDOWFRAME
      RGB(0, 0, 0),        // COLOR_MENUTEXT
      RGB(0, 0, 0),        // COLOR_WINDOWTEXT
      RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
      RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
      RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
      RGB(171, 171, 171),  // COLOR_APPWORKSPACE
      RGB(51, 153, 255),   // COLOR_HIGHLIGHT
      RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      RGB(240, 240, 240),  // COLOR_BTNFACE
      RGB(160, 160, 160),  // COLOR_BTNSHADOW
      RGB(109, 109, 109),  // COLOR_GRAYTEXT
      RGB(0, 0, 0),        // COLOR_BTNTEXT
      RGB(67, 78, 84),     // COLOR_INACTIVECAPTIONTEXT
      RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
      RGB(105, 105, 105),  // COLOR_3DDKSHADOW
      RGB(227, 227, 227),  // COLOR_3DLIGHT
      RGB(0, 0, 0),        // COLOR_INFOTEXT
      RGB(255, 255, 225),  // COLOR_INFOBK
      RGB(0, 0, 0),        // 25: no colour
      RGB(0, 102, 204),    // COLOR_HOTLIGHT
      RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
      RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
      RGB(51, 153, 255),   // COLOR_MENUHILIGHT
      RGB(240, 240, 240),  // COLOR_MENUBAR
  };
  // The table is indexed by the COLOR_ number, so its order must not change and the unused entry
  // 25 has to stay. The 0 for an unknown index is also black, so callers cannot tell the two
  // apart.
  if (index < 0 || static_cast<size_t>(index) >= std::size(kColours)) return 0;
  return kColours[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > COLOR_MENUBAR || index == 25) return nullptr;
  // The function is copied under the lock and called after its release, so brush creation does not
  // run while the window state is locked. Null is returned when none has been set.
  std::function<HBRUSH(int)> make;
  {
    auto& state = platform::windowing::TheState();
    platform::windowing::Lock lock(state.mutex);
    make = state.gdi.sysColorBrush;
  }
  return make ? make(index) : nullptr;
}

UINT GetDoubleClickTime() { return 500; }

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  MonitorState& state = Monitors();
  std::lock_guard lock(state.mutex);
  size_t nearest = 0;
  // -1 means no distance has been measured yet, as real ones are never negative.
  int64_t best = -1;
  for (size_t i = 0; i < state.monitors.size(); ++i) {
    const int64_t d = Distance2(state.monitors[i].monitor, point);
    if (d == 0) return HandleOf(i);
    // Strictly less, so of two monitors equally far away the earlier one is kept.
    if (best < 0 || d < best) {
      best = d;
      nearest = i;
    }
  }
  return Fallback(flags, nearest);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return MonitorFromPoint(POINT{0, 0}, flags);
  // An empty rectangle overlaps nothing, so its top left corner is looked up as a point. This must
  // happen before the lock is taken, because MonitorFromPoint locks the same non-recursive mutex.
  if (rect->right <= rect->left || rect->bottom <= rect->top)
    return MonitorFromPoint(POINT{rect->left, rect->top}, flags);
  MonitorState& state = Monitors();
  std::lock_guard lock(state.mutex);
  size_t most = 0;
  int64_t mostArea = 0;
  size_t nearest = 0;
  int64_t best = -1;
  for (size_t i = 0; i < state.monitors.size(); ++i) {
    const int64_t area = Overlap(state.monitors[i].monitor, *rect);
    // The largest shared area wins, and the earlier monitor on a tie. With monitors at 0 to 1920
    // and 1920 to 3840, a rectangle from 1800 to 2100 has 120 columns on the first and 180 on the
    // second, so it belongs to the second.
    if (area > mostArea) {
      mostArea = area;
      most = i;
    }
    const int64_t d = Distance2(state.monitors[i].monitor, *rect);
    if (best < 0 || d < best) {
      best = d;
      nearest = i;
    }
  }
  if (mostArea > 0) return HandleOf(most);
  return Fallback(flags, nearest);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT rect;
  // Asked before the monitor lock is taken, which keeps the lock order described at Monitors().
  // Without a window rectangle there is nothing to measure from, so even MONITOR_DEFAULTTONEAREST
  // gives the primary monitor.
  if (!GetWindowRect(hwnd, &rect)) {
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    MonitorState& state = Monitors();
    std::lock_guard lock(state.mutex);
    return HandleOf(0);
  }
  return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  // cbSize tells which of the two structures the caller passed, and so whether szDevice may be
  // written.
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MonitorState& state = Monitors();
  std::lock_guard lock(state.mutex);
  const size_t index = IndexOf(state.monitors, monitor);
  if (index == SIZE_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = state.monitors[index].monitor;
  info->rcWork = state.monitors[index].work;
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = static_cast<MONITORINFOEXW*>(info);
    // The number is always one digit from 1 to 9; index 0 gives DISPLAY1.
    const std::u16string name = u"\\\\.\\DISPLAY" + std::u16string(1, static_cast<char16_t>(u'1' + index % 9));
    std::fill(std::begin(ex->szDevice), std::end(ex->szDevice), u'\0');
    std::copy(name.begin(), name.end(), ex->szDevice);
  }
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  // The callback works from a copy with the lock released, so it may call the monitor functions
  // without deadlock. A layout change during the enumeration does not affect it.
  std::vector<platform::MonitorLayout> monitors;
  {
    MonitorState& state = Monitors();
    std::lock_guard lock(state.mutex);
    monitors = state.monitors;
  }
  for (size_t i = 0; i < monitors.size(); ++i) {
    RECT r = monitors[i].monitor;
    if (clip) {
      if (Overlap(r, *clip) == 0) continue;
      // The callback gets only the part inside clip: for clip columns 1800 to 2100, a monitor from
      // 0 to 1920 is reported as 1800 to 1920.
      r = {std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
           std::min(r.bottom, clip->bottom)};
    }
    // A callback that answers FALSE ends the enumeration, and the caller gets FALSE too.
    if (!proc(HandleOf(i), nullptr, &r, data)) return FALSE;
  }
  return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, void* pvParam, UINT) {
  // Tested for all actions at once, since each one supported writes its answer through pvParam.
  // The action decides whether that is a RECT, a UINT or a BOOL, and the caller must pass the
  // matching type.
  if (!pvParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (action) {
    case SPI_GETWORKAREA: {
      MonitorState& state = Monitors();
      std::lock_guard lock(state.mutex);
      *static_cast<RECT*>(pvParam) = state.monitors.front().work;
      return TRUE;
    }
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: *static_cast<UINT*>(pvParam) = 4; return TRUE;
    case SPI_GETMOUSEHOVERTIME: *static_cast<UINT*>(pvParam) = 400; return TRUE;
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(pvParam) = 3; return TRUE;
    case SPI_GETDRAGFULLWINDOWS: *static_cast<BOOL*>(pvParam) = TRUE; return TRUE;
    case SPI_GETKEYBOARDCUES:
    case SPI_GETFLATMENU: *static_cast<BOOL*>(pvParam) = FALSE; return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

namespace platform {

std::vector<MonitorLayout> DefaultMonitors() {
  // One monitor at the origin, whose work area leaves out the bottom 40 rows.
  return {MonitorLayout{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}};
}

// Replaces the layout, or answers false and keeps the old one. All monitors are checked before the
// lock is taken, so a bad entry late in the list changes nothing. Each needs a non-empty area and
// a non-empty work area inside it: a work bottom of 1100 on a monitor 1080 high is refused. The
// first entry becomes the primary monitor.
bool SetMonitorsForTesting(const std::vector<MonitorLayout>& monitors) {
  if (monitors.empty()) return false;
  for (const MonitorLayout& m : monitors) {
    const RECT& s = m.monitor;
    const RECT& w = m.work;
    if (s.right <= s.left || s.bottom <= s.top) return false;
    if (w.left < s.left || w.top < s.top || w.right > s.right || w.bottom > s.bottom ||
        w.right <= w.left || w.bottom <= w.top)
      return false;
  }
  MonitorState& state = Monitors();
  std::lock_guard lock(state.mutex);
  state.monitors = monitors;
  return true;
}

void ResetMonitorsForTesting() {
  MonitorState& state = Monitors();
  std::lock_guard lock(state.mutex);
  state.monitors = DefaultMonitors();
}

namespace windowing {

void ResetMonitors() { ResetMonitorsForTesting(); }

}  // namespace windowing

}  // namespace platform
