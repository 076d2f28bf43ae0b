/*
 * Stands in for the visual-theme library with functions that note their arguments and draw plain,
 * predictable shapes. Installing stores the options and registers the functions under the theme
 * library's name, where callers bind them at run time. Each function first asks whether the fake
 * is installed, then adds a FakeThemeCall to a shared list; those taking a theme handle also check
 * it against the handles still open. Tests read that list and the handle count through the
 * accessors at the end.
 */
#include "platform/win32/theme.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/com/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/com/library.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/window.h"

namespace {

// The mutex guards the other members. It is not recursive, so code that holds it must not call
// Record, Installed or KnownTheme, which lock it themselves.
struct FakeTheme {
  std::mutex mutex;
  bool installed = false;
  platform::FakeThemeOptions options;
  std::vector<platform::FakeThemeCall> calls;
  std::map<uintptr_t, std::u16string> open;  // handle -> class
  // Neither installing nor uninstalling resets this, so a handle left from an earlier installation
  // matches no later one and is refused.
  uintptr_t next = 0x7E0001;
};

// Allocated once and never deleted, so a bound function called while static objects are being
// destroyed still finds its state.
FakeTheme& Fake() {
  static FakeTheme* fake = new FakeTheme;
  return *fake;
}

std::u16string Upper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = platform::AsciiUpper(c);
  return out;
}

void Record(platform::FakeThemeCall call) {
  std::lock_guard lock(Fake().mutex);
  Fake().calls.push_back(std::move(call));
}

// A function bound while the fake was installed stays callable after it is gone; it then answers
// as a system without themes does, and records nothing.
bool Installed() {
  std::lock_guard lock(Fake().mutex);
  return Fake().installed;
}

bool KnownTheme(HTHEME theme) {
  std::lock_guard lock(Fake().mutex);
  return Fake().open.count(reinterpret_cast<uintptr_t>(theme)) != 0;
}

platform::FakeThemeCall Named(const char* function) {
  platform::FakeThemeCall call;
  call.function = function;
  return call;
}

// PartCall(): the record of a call about one part of a theme in one state, drawn in rect.
platform::FakeThemeCall PartCall(const char* function, HTHEME theme, HDC dc, int part, int state,
                                 const RECT* rect) {
  platform::FakeThemeCall call = Named(function);
  call.theme = theme;
  call.dc = dc;
  call.part = part;
  call.state = state;
  if (rect) call.rect = *rect;
  return call;
}

HTHEME FakeOpenThemeData(HWND window, LPCWSTR classList) {
  if (!Installed()) return nullptr;
  platform::FakeThemeCall call = Named("OpenThemeData");
  call.window = window;
  if (classList) call.classList = classList;
  HTHEME theme = nullptr;
  {
    std::lock_guard lock(Fake().mutex);
    const std::u16string list = Upper(call.classList);
    size_t start = 0;
    // Stops at the first known class. "Foo;Button" has 10 characters and gives FOO from 0 to 3,
    // then BUTTON from 4 to 10; with no match, start becomes 11 and ends the loop. Spaces are not
    // trimmed and count as part of a name.
    while (start <= list.size() && !theme) {
      const size_t end = std::min(list.find(u';', start), list.size());
      const std::u16string name = list.substr(start, end - start);
      for (const std::u16string& known : Fake().options.classes) {
        if (!name.empty() && Upper(known) == name) {
          // Opening the same class twice gives two handles, and each needs its own close before
          // FakeThemeOpenHandles drops to 0.
          const uintptr_t handle = Fake().next++;
          Fake().open[handle] = name;
          theme = reinterpret_cast<HTHEME>(handle);
          break;
        }
      }
      start = end + 1;
    }
  }
  call.theme = theme;
  Record(std::move(call));
  return theme;
}

HRESULT FakeCloseThemeData(HTHEME theme) {
  if (!Installed()) return E_FAIL;
  platform::FakeThemeCall call = Named("CloseThemeData");
  call.theme = theme;
  // Recorded before the handle is judged, so closing an unknown or already closed one is listed
  // too and answers E_HANDLE.
  Record(call);
  std::lock_guard lock(Fake().mutex);
  return Fake().open.erase(reinterpret_cast<uintptr_t>(theme)) ? S_OK : E_HANDLE;
}

HRESULT FakeDrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                const RECT* clip) {
  if (!Installed()) return E_FAIL;
  platform::FakeThemeCall call = PartCall("DrawThemeBackground", theme, dc, part, state, rect);
  if (clip) {
    call.hasClip = true;
    call.clip = *clip;
  }
  // Calls refused below for an unknown handle or a null rect are in the recording as well.
  Record(call);
  if (!KnownTheme(theme)) return E_HANDLE;
  if (!rect) return E_POINTER;
  RECT area = *rect;
  if (clip) {
    // The fill and the frame both use the overlap: rect (0, 0, 100, 30) with clip (90, 0, 200, 20)
    // paints (90, 0, 100, 20). No overlap counts as success with nothing painted.
    area = RECT{std::max(area.left, clip->left), std::max(area.top, clip->top),
                std::min(area.right, clip->right), std::min(area.bottom, clip->bottom)};
    if (area.right <= area.left || area.bottom <= area.top) return S_OK;
  }
  HBRUSH fill = CreateSolidBrush(platform::FakeThemeStateColour(state));
  HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &area, fill);
  FrameRect(dc, &area, frame);
  DeleteObject(fill);
  DeleteObject(frame);
  return S_OK;
}

HRESULT FakeDrawThemeParentBackground(HWND child, HDC dc, const RECT* rect) {
  if (!Installed()) return E_FAIL;
  platform::FakeThemeCall call = Named("DrawThemeParentBackground");
  call.window = child;
  call.dc = dc;
  RECT area{};
  if (rect) {
    area = *rect;
  } else {
    GetClientRect(child, &area);
  }
  call.rect = area;
  Record(call);
  FillRect(dc, &area, platform::SysBrush(COLOR_BTNFACE));
  return S_OK;
}

HRESULT FakeGetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state,
                                          const RECT* bounds, RECT* content) {
  if (!Installed()) return E_FAIL;
  Record(PartCall("GetThemeBackgroundContentRect", theme, dc, part, state, bounds));
  if (!KnownTheme(theme)) return E_HANDLE;
  if (!bounds || !content) return E_POINTER;
  *content = RECT{bounds->left + 3, bounds->top + 3, bounds->right - 3, bounds->bottom - 3};
  return S_OK;
}

// Both questions get the same answer: whether the fake stands for an active theme.
BOOL AnswerThemeActive(const char* function) {
  if (!Installed()) return FALSE;
  Record(Named(function));
  std::lock_guard lock(Fake().mutex);
  return Fake().options.active ? TRUE : FALSE;
}

BOOL FakeIsThemeActive() { return AnswerThemeActive("IsThemeActive"); }
BOOL FakeIsAppThemed() { return AnswerThemeActive("IsAppThemed"); }

// Each function's own type, checked here once, then stored untyped as GetProcAddress hands out.
template <class Proc>
void* Export(Proc proc) {
  return reinterpret_cast<void*>(proc);
}

}  // namespace

namespace platform {

// The state is ready before the library is registered, so the first function bound already finds
// the fake installed. Installing over an earlier fake forgets its open handles, and drawing with
// one of them then answers E_HANDLE.
void InstallFakeThemeForTesting(FakeThemeOptions options) {
  {
    std::lock_guard lock(Fake().mutex);
    Fake().installed = true;
    Fake().options = std::move(options);
    Fake().calls.clear();
    Fake().open.clear();
  }
  RegisterInProcessLibrary(
      kThemeLibraryName,
      {
          {"OpenThemeData", Export<OpenThemeDataProc>(FakeOpenThemeData)},
          {"CloseThemeData", Export<CloseThemeDataProc>(FakeCloseThemeData)},
          {"DrawThemeBackground", Export<DrawThemeBackgroundProc>(FakeDrawThemeBackground)},
          {"DrawThemeParentBackground",
           Export<DrawThemeParentBackgroundProc>(FakeDrawThemeParentBackground)},
          {"GetThemeBackgroundContentRect",
           Export<GetThemeBackgroundContentRectProc>(FakeGetThemeBackgroundContentRect)},
          {"IsThemeActive", Export<IsThemeActiveProc>(FakeIsThemeActive)},
          {"IsAppThemed", Export<IsAppThemedProc>(FakeIsAppThemed)},
      });
}

void UninstallFakeThemeForTesting() {
  UnregisterInProcessLibrary(kThemeLibraryName);
  std::lock_guard lock(Fake().mutex);
  Fake().installed = false;
  Fake().calls.clear();
  Fake().open.clear();
}

// Returns a copy made under the lock, so the caller can go through it while further calls are
// recorded.
std::vector<FakeThemeCall> FakeThemeCalls() {
  std::lock_guard lock(Fake().mutex);
  return Fake().calls;
}

void ClearFakeThemeCalls() {
  std::lock_guard lock(Fake().mutex);
  Fake().calls.clear();
}

int FakeThemeOpenHandles() {
  std::lock_guard lock(Fake().mutex);
  return static_cast<int>(Fake().open.size());
}

// Only the number counts, not the part or class it belongs to: TS_HOT and PBS_HOT are both 2 and
// share a colour. PBS_NORMAL and unlisted states take the default.
COLORREF FakeThemeStateColour(int state) {
  switch (state) {
    case PBS_HOT: return RGB(190, 230, 253);
    case PBS_PRESSED: return RGB(196, 229, 246);
    case PBS_DISABLED: return RGB(244, 244, 244);
    case PBS_DEFAULTED: return RGB(220, 236, 252);
    default: return RGB(225, 225, 225);
  }
}

}  // namespace platform
