#include "foundation/controls/system_colours.h"

#include "platform/win32/system_metrics.h"

namespace {

SystemColours ReadSystemColours() {
  return SystemColours{GetSysColor(COLOR_BTNTEXT),      GetSysColor(COLOR_BTNSHADOW),
                       GetSysColor(COLOR_BTNFACE),      GetSysColor(COLOR_BTNHIGHLIGHT),
                       RGB(255, 255, 255),              GetSysColor(COLOR_WINDOW)};
}

// Read at load, so that every user sees the colours of the module's start.
[[maybe_unused]] const SystemColours& loadedColours = SystemColours::Get();

}  // namespace

const SystemColours& SystemColours::Get() {
  static const SystemColours colours = ReadSystemColours();
  return colours;
}
