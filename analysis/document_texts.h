// What the analysis document shows the user with: texts of the module's string table (brand
// words applied) and the window its message boxes belong to.
#pragma once

#include "foundation/qmk_string.h"
#include "platform/gdi/gdi_types.h"

namespace Neuvane {

// DocumentText(): the text of the module's string table under id, brand words applied.
QMK::String DocumentText(unsigned id);
// ApplicationWindow(): the application's main window, null without one.
HWND ApplicationWindow();

}  // namespace Neuvane
