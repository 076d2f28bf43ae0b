#include "foundation/controls/ux_theme.h"

#include <type_traits>

namespace QMKLinkingUtils {

namespace {

// The exports' signatures, as the library declares them.
using OpenThemeDataFunction = std::remove_pointer_t<OpenThemeDataProc>;
using CloseThemeDataFunction = std::remove_pointer_t<CloseThemeDataProc>;
using DrawThemeBackgroundFunction = std::remove_pointer_t<DrawThemeBackgroundProc>;
using DrawThemeParentBackgroundFunction = std::remove_pointer_t<DrawThemeParentBackgroundProc>;

// Each binding is a function-local static over the module: a throw while the module or the
// binding is made leaves it unmade, so the next call tries again.
const TModuleProc<OpenThemeDataFunction>& BoundOpenThemeData() {
  static const TModuleProc<OpenThemeDataFunction> proc(GetUxThemeDLL(), "OpenThemeData");
  return proc;
}

const TModuleProc<CloseThemeDataFunction>& BoundCloseThemeData() {
  static const TModuleProc<CloseThemeDataFunction> proc(GetUxThemeDLL(), "CloseThemeData");
  return proc;
}

const TModuleProc<DrawThemeBackgroundFunction>& BoundDrawThemeBackground() {
  static const TModuleProc<DrawThemeBackgroundFunction> proc(GetUxThemeDLL(),
                                                             "DrawThemeBackground");
  return proc;
}

const TModuleProc<DrawThemeParentBackgroundFunction>& BoundDrawThemeParentBackground() {
  static const TModuleProc<DrawThemeParentBackgroundFunction> proc(
      GetUxThemeDLL(), "DrawThemeParentBackground");
  return proc;
}

}  // namespace

UxThemeDLL::UxThemeDLL() : TModule(kThemeLibraryName, true, true, false) {}

UxThemeDLL& GetUxThemeDLL() {
  static UxThemeDLL module;
  return module;
}

HTHEME OpenThemeData(HWND hwnd, LPCWSTR classList) {
  try {
    return BoundOpenThemeData()(hwnd, classList);
  } catch (const TXOwl&) {
    return nullptr;  // no theme library: no theme
  }
}

HRESULT CloseThemeData(HTHEME theme) {
  try {
    return BoundCloseThemeData()(theme);
  } catch (const TXOwl&) {
    return E_FAIL;
  }
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect) {
  try {
    return BoundDrawThemeBackground()(theme, dc, part, state, rect, nullptr);
  } catch (const TXOwl&) {
    return E_FAIL;
  }
}

HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect) {
  try {
    return BoundDrawThemeParentBackground()(hwnd, dc, rect);
  } catch (const TXOwl&) {
    return E_FAIL;
  }
}

}  // namespace QMKLinkingUtils
