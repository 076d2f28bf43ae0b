// What the analysis document shows the user with: texts of the module's string table (brand
// words applied), the window library's object for the module, and the main window its
// dialogs and message boxes belong to.
#pragma once

#include "foundation/qmk_string.h"
#include "platform/gdi/gdi_types.h"

class TModule;
class TWindow;

namespace Neuvane {

// DocumentText(): the text of the module's string table under id, brand words applied.
QMK::String DocumentText(unsigned id);
// ModuleObject(): the window library's object for this module: the one listed for its
// instance, else one of our own that lives as long as the module; null when the module has
// no instance handle.
TModule* ModuleObject();
// MainWindow(): the application's main window object, null without one; ApplicationWindow()
// its handle.
TWindow* MainWindow();
HWND ApplicationWindow();

}  // namespace Neuvane
