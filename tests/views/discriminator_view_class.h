// The Discriminator's view class as the module registers it, for tests that open the view
// through the host in this process: registered once, with the module's dialogs under this
// program's handle.
#pragma once

#include "framework/view_base.h"
#include "host/framework/zeb_registry.h"
#include "resources/module_dialogs.h"
#include "tests/views/amplitude_view_class.h"
#include "views/discriminator/discriminator_view.h"

namespace neuvane_test {

inline void RegisterDiscriminatorViewClass() {
  using DiscriminatorClass = ZEBOwlDocViewClass<ZEBOwlDocView<Neuvane::DiscriminatorViewEx>>;
  static constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
  // Kept reachable for the process, as the module keeps its classes.
  static DiscriminatorClass* const viewClass = [] {
    RegisterModuleDialogs(ProgramModule());
    static TModule module(nullptr, ProgramModule(), false);
    auto* made = new DiscriminatorClass(&module, &kViewCategory, 1, u"Neuvanee Discriminator View");
    made->AddRef();
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    factory->RegisterClassObject(static_cast<IDocViewClass*>(made));
    return made;
  }();
  (void)viewClass;
}

inline uint32_t DiscriminatorViewTypeId() {
  return MsgIdClass<Neuvane::DiscriminatorViewEx::kViewGuid, 1>::Id();
}

}  // namespace neuvane_test
