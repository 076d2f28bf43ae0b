// The visual-theme library's interface as callers bind it at run time ("uxtheme.dll" through
// LoadLibraryW and GetProcAddress): handle, function types, parts and states. No theme library
// exists by default, so callers draw the classic look; tests install a fake one that records.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

struct HTHEME__;
using HTHEME = HTHEME__*;

// The library's file name and the names of the functions it exports.
inline constexpr const char16_t* kThemeLibraryName = u"uxtheme.dll";

// OpenThemeData(window, class list): the theme data of the first class of a ';'-separated list
// that the theme knows; null when none is.
using OpenThemeDataProc = HTHEME (*)(HWND window, LPCWSTR classList);
using CloseThemeDataProc = HRESULT (*)(HTHEME theme);
// clip may be null.
using DrawThemeBackgroundProc = HRESULT (*)(HTHEME theme, HDC dc, int part, int state,
                                            const RECT* rect, const RECT* clip);
// Draws the part of the parent window's background that the child's rect covers (child client
// coordinates; null: the whole child).
using DrawThemeParentBackgroundProc = HRESULT (*)(HWND child, HDC dc, const RECT* rect);
using GetThemeBackgroundContentRectProc = HRESULT (*)(HTHEME theme, HDC dc, int part, int state,
                                                      const RECT* bounds, RECT* content);
using IsThemeActiveProc = BOOL (*)();
using IsAppThemedProc = BOOL (*)();

// Button parts and push-button states.
constexpr int BP_PUSHBUTTON = 1;
constexpr int BP_RADIOBUTTON = 2;
constexpr int BP_CHECKBOX = 3;
constexpr int BP_GROUPBOX = 4;
constexpr int PBS_NORMAL = 1;
constexpr int PBS_HOT = 2;
constexpr int PBS_PRESSED = 3;
constexpr int PBS_DISABLED = 4;
constexpr int PBS_DEFAULTED = 5;

// Tool-bar parts and states.
constexpr int TP_BUTTON = 1;
constexpr int TP_DROPDOWNBUTTON = 2;
constexpr int TP_SPLITBUTTON = 3;
constexpr int TP_SPLITBUTTONDROPDOWN = 4;
constexpr int TP_SEPARATOR = 5;
constexpr int TS_NORMAL = 1;
constexpr int TS_HOT = 2;
constexpr int TS_PRESSED = 3;
constexpr int TS_DISABLED = 4;
constexpr int TS_CHECKED = 5;
constexpr int TS_HOTCHECKED = 6;

// Combo-box drop-down button.
constexpr int CP_DROPDOWNBUTTON = 1;
constexpr int CBXS_NORMAL = 1;
constexpr int CBXS_HOT = 2;
constexpr int CBXS_PRESSED = 3;
constexpr int CBXS_DISABLED = 4;

namespace platform {

// What the fake theme was asked, in call order.
struct FakeThemeCall {
  std::string function;    // "OpenThemeData", "DrawThemeBackground", ...
  std::u16string classList;  // OpenThemeData
  HWND window = nullptr;   // OpenThemeData, DrawThemeParentBackground
  HTHEME theme = nullptr;
  HDC dc = nullptr;
  int part = 0;
  int state = 0;
  RECT rect{};
  bool hasClip = false;
  RECT clip{};
};

struct FakeThemeOptions {
  // The classes OpenThemeData knows (compared without case); others answer null.
  std::vector<std::u16string> classes{u"BUTTON", u"TOOLBAR", u"COMBOBOX"};
  bool active = true;  // what IsThemeActive and IsAppThemed answer
};

// InstallFakeThemeForTesting(): registers an in-process "uxtheme.dll" whose functions record
// their calls; DrawThemeBackground fills the rectangle (clipped) with a colour per state and
// frames it, DrawThemeParentBackground fills with the button-face colour, content rectangles
// are the bounds inset by 3 pixels. Calling it again starts a fresh recording.
void InstallFakeThemeForTesting(FakeThemeOptions options = {});
// Removes the library again (LoadLibraryW of the theme fails as before) and the recording.
// Functions bound before then answer as with no theme: no theme data, E_FAIL, not active.
void UninstallFakeThemeForTesting();
std::vector<FakeThemeCall> FakeThemeCalls();
void ClearFakeThemeCalls();
// Theme handles opened and not yet closed.
int FakeThemeOpenHandles();
// The colour DrawThemeBackground fills with for a state, so pixel tests can look for it.
COLORREF FakeThemeStateColour(int state);

// ScopedFakeTheme: the fake theme for one scope.
class ScopedFakeTheme {
 public:
  explicit ScopedFakeTheme(FakeThemeOptions options = {}) { InstallFakeThemeForTesting(std::move(options)); }
  ~ScopedFakeTheme() { UninstallFakeThemeForTesting(); }
  ScopedFakeTheme(const ScopedFakeTheme&) = delete;
  ScopedFakeTheme& operator=(const ScopedFakeTheme&) = delete;
};

}  // namespace platform
