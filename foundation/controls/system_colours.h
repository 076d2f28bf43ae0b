// SystemColours: the few system colours the controls and views paint with (button text,
// shadow, face and highlight, white, window), read once when the module loads and kept for the
// run; the analysis views fill their backgrounds with its button face.
#pragma once

#include "platform/gdi/gdi_types.h"

struct SystemColours {
  COLORREF buttonText;
  COLORREF buttonShadow;
  COLORREF buttonFace;
  COLORREF buttonHighlight;
  COLORREF white;  // RGB(255, 255, 255), whatever the system's colours
  COLORREF window;

  // Get(): the colours as they were read, at load or at the first call before it; later
  // changes of the system colours are not followed.
  static const SystemColours& Get();
};
