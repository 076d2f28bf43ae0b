// The module's string table, dialog templates, icons and other resources, registered under the
// module's own handle before any other static object of the library is made (some load texts),
// and removed when it unloads.
#include "platform/com/library.h"
#include "resources/channel_calc_dialog.h"
#include "resources/module_dialogs.h"
#include "resources/module_icons.h"
#include "resources/module_strings.h"
#include "resources/settings_dialog_resources.h"
#include "resources/view_resources.h"

namespace {

class ModuleStringsRegistration {
 public:
  ModuleStringsRegistration()
      : module_(platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&Anchor))) {
    if (!module_) return;
    RegisterModuleStrings(module_);
    RegisterModuleDialogs(module_);
    RegisterSettingsDialogResources(module_);
    RegisterChannelCalcDialog(module_);
    RegisterModuleIcons(module_);
    RegisterViewResources(module_);
  }
  ~ModuleStringsRegistration() {
    if (module_) platform::UnregisterModuleResources(module_);
  }
  ModuleStringsRegistration(const ModuleStringsRegistration&) = delete;
  ModuleStringsRegistration& operator=(const ModuleStringsRegistration&) = delete;

 private:
  // An address inside this library, by which it finds its own handle.
  static void Anchor() {}

  HMODULE module_;
};

// Made first among the library's statics and destroyed last.
__attribute__((init_priority(101))) ModuleStringsRegistration registration;

}  // namespace
