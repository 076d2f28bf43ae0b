// The visual-theme library bound at run time by name ("uxtheme.dll"), and the four theme calls
// the bitmap-and-text button draws with. Where the library or a call cannot be bound, the
// wrappers answer as a system without themes would, so that callers draw their classic look.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/owl/module.h"
#include "platform/win32/theme.h"

namespace QMKLinkingUtils {

// UxThemeDLL: the theme library's module, loaded when made (and it must load).
class UxThemeDLL : public TModule {
 public:
  // Throws TXInvalidModule when the library cannot be loaded.
  UxThemeDLL();
};

// GetUxThemeDLL(): the process's theme module, made on the first call (thread-safe) and kept
// until exit. Throws TXInvalidModule when the library cannot be loaded; the next call tries
// again.
UxThemeDLL& GetUxThemeDLL();

// The bound calls: their arguments and answers are the theme library's. Each export is bound
// on its first call; while the library or the export cannot be bound, OpenThemeData answers
// null and the others E_FAIL, and the next call tries again.
HTHEME OpenThemeData(HWND hwnd, LPCWSTR classList);
HRESULT CloseThemeData(HTHEME theme);
// Always draws without a clip rectangle.
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect);
HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect);

}  // namespace QMKLinkingUtils
