#include "analysis/document_texts.h"

#include "foundation/resource_string.h"
#include "platform/com/library.h"
#include "platform/owl/application.h"
#include "platform/owl/window.h"

namespace Neuvane {

QMK::String DocumentText(unsigned id) {
  static const HMODULE module =
      platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&DocumentText));
  QMK::String text;
  LoadResourceString(&text, module, id, true);
  return text;
}

HWND ApplicationWindow() {
  const TApplication* application = platform::GetApplicationObject();
  const TWindow* window = application ? application->GetMainWindow() : nullptr;
  return window ? window->GetHandle() : nullptr;
}

}  // namespace Neuvane
