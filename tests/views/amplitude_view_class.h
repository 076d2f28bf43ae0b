// The Amplitude Histogram view's class as the module registers it, for tests that open the
// view through the host in this process: registered once, with the module's dialogs, menus
// and bitmaps under this program's handle.
#pragma once

#include "framework/view_base.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/library.h"
#include "resources/module_dialogs.h"
#include "resources/view_resources.h"
#include "views/analysis_view.h"

namespace neuvane_test {

inline HMODULE ProgramModule() {
  return platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&ProgramModule));
}

inline void RegisterAmplitudeViewClass() {
  using AmplitudeClass = ZEBOwlDocViewClass<ZEBOwlDocView<Neuvane::AmplitudeHistogramView>>;
  static constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
  // Kept reachable for the process, as the module keeps its classes.
  static AmplitudeClass* const viewClass = [] {
    RegisterModuleDialogs(ProgramModule());
    RegisterViewResources(ProgramModule());
    static TModule module(nullptr, ProgramModule(), false);
    auto* made = new AmplitudeClass(&module, &kViewCategory, 1, nullptr);
    made->AddRef();
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    factory->RegisterClassObject(static_cast<IDocViewClass*>(made));
    return made;
  }();
  (void)viewClass;
}

inline uint32_t AmplitudeViewTypeId() {
  return MsgIdClass<Neuvane::AmplitudeHistogramView::kViewGuid, 1>::Id();
}

}  // namespace neuvane_test
