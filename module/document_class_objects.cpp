// The class object of the analysis document, made at each registration. The framework holds
// it, and every analysis document it made holds it too, until the host lets go of them before
// the module unloads.
#include "analysis/spike_doc_class.h"
#include "module/module_class_objects.h"

HRESULT RegisterDocumentClass(IZEBObjectFactory* factory) {
  if (!factory) return E_FAIL;
  // Held for this call only: the factory keeps the one reference that stays.
  const ComPtr<Neuvane::SpikeDocClass> made = Neuvane::CreateSpikeDocClass();
  return FAILED(factory->RegisterClassObject(static_cast<ICustomDocClass*>(made.Get())))
             ? E_FAIL
             : S_OK;
}
