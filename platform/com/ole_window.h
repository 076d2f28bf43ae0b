// IOleWindow: how an object that lives in a window hands out that window's handle. The host's
// axis controls answer it, so that the graph library can adopt their windows.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/win_types.h"

// The window handle as the window layer declares it (platform/gdi/gdi_types.h).
struct HWND__;
using HWND = HWND__*;

struct IOleWindow : IUnknown {
  static constexpr IID kIid = MakeGuid("{00000114-0000-0000-C000-000000000046}");
  using Base = IUnknown;
  virtual HRESULT GetWindow(HWND* out) = 0;                  // 3
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;  // 4
};
