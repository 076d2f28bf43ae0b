/*
 * Gives the analysis document its string-table texts, its module object and its owner window.
 * Texts and module object both depend on OwnInstance, which finds the module's handle once and
 * keeps it.
 */
#include "analysis/document_texts.h"

#include "foundation/resource_string.h"
#include "platform/com/library.h"
#include "platform/owl/application.h"
#include "platform/owl/window.h"

namespace Neuvane {
namespace {

HMODULE OwnInstance() {
  // The function's own address identifies the module that contains this code, which need not be
  // the running program.
  static const HMODULE module =
      platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&OwnInstance));
  return module;
}

}  // namespace

QMK::String DocumentText(unsigned id) {
  QMK::String text;
  LoadResourceString(&text, OwnInstance(), id, true);
  return text;
}

TModule* ModuleObject() {
  const HMODULE instance = OwnInstance();
  if (!instance) return nullptr;
  if (TModule* listed = platform::GetModuleForInstance(instance)) return listed;
  // Built on the first call that finds no listed object, then reused by later ones.
  static TModule module(u"Neuvane", instance, false);
  return &module;
}

TWindow* MainWindow() {
  const TApplication* application = platform::GetApplicationObject();
  return application ? application->GetMainWindow() : nullptr;
}

HWND ApplicationWindow() {
  const TWindow* window = MainWindow();
  return window ? window->GetHandle() : nullptr;
}

}  // namespace Neuvane
