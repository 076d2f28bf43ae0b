// The interspike interval, rate meter and autocorrelation views' classes as the module
// registers them, for tests that open the views through the host in this process: registered
// once, with the module's dialogs, menus and bitmaps under this program's handle.
#pragma once

#include "framework/view_base.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/library.h"
#include "resources/module_dialogs.h"
#include "resources/view_resources.h"
#include "views/analysis_view.h"

namespace neuvane_test {

inline HMODULE SpikeTrainViewsProgram() {
  return platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&SpikeTrainViewsProgram));
}

// RegisterViewClassOf(): the class of view X, registered; kept reachable for the process (a
// static holds it), as the module keeps its classes.
template <class X>
void RegisterViewClassOf(TModule* module) {
  using Class = ZEBOwlDocViewClass<ZEBOwlDocView<X>>;
  static constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
  static Class* const viewClass = [module] {
    auto* made = new Class(module, &kViewCategory, 1, nullptr);
    made->AddRef();
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    factory->RegisterClassObject(static_cast<IDocViewClass*>(made));
    return made;
  }();
  (void)viewClass;
}

inline void RegisterSpikeTrainViewClasses() {
  static const bool registered = [] {
    const HMODULE program = SpikeTrainViewsProgram();
    RegisterModuleDialogs(program);
    RegisterViewResources(program);
    static TModule module(nullptr, program, false);
    RegisterViewClassOf<Neuvane::InterSpikeIntervalView>(&module);
    RegisterViewClassOf<Neuvane::RateMeterView>(&module);
    RegisterViewClassOf<Neuvane::AutoCorrelationView>(&module);
    return true;
  }();
  (void)registered;
}

}  // namespace neuvane_test
