#include "foundation/controls/dialog_base.h"

#include "foundation/controls/host_ui.h"
#include "platform/owl/application.h"

namespace QMK {

namespace {

// The instance the templates come from: the module's, else the library this code is part of.
HINSTANCE TemplateInstance(const TModule* module) {
  if (module) return module->GetHandle();
  return platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&TemplateInstance));
}

}  // namespace

LANGID DialogLanguage(const TWindow* parent) {
  if (parent) {
    if (const TApplication* application = parent->GetApplication())
      return application->GetCurrentLanguage();
  }
  // The host fills the language in when it has an application object; else it stays neutral.
  LANGID language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  QueryHostUiLanguage(&language);
  return language;
}

DialogBase::DialogBase(TWindow* parent, TResId templateId, TModule* module)
    : TWindow(parent, nullptr, module),
      TDialog(parent, TDialogRes(TemplateInstance(module), templateId, DialogLanguage(parent)),
              module) {}

DialogBase::~DialogBase() = default;

}  // namespace QMK
