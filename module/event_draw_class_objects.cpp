// The class object of the spike-event draw class, made at each registration and held by the
// framework until the host lets go of it before the module unloads.
#include "module/module_class_objects.h"
#include "module/spike_event_draw_class.h"

HRESULT RegisterEventDrawClass(IZEBObjectFactory* factory) {
  if (!factory) return E_FAIL;
  // Held for this call only: the factory keeps the one reference that stays.
  const ComPtr<Neuvane::SpikeEventDrawClass> made = Neuvane::CreateSpikeEventDrawClass();
  // Registered through its IZEBClassObject part, not its primary interface.
  return FAILED(factory->RegisterClassObject(static_cast<IZEBClassObject*>(made.Get())))
             ? E_FAIL
             : S_OK;
}
