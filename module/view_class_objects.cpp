// The class objects of the analysis views, made at each registration with the module's
// window-library module, which the views make their windows with. The framework holds each,
// and every view it made holds it too, until the host lets go of them before the module
// unloads.
#include "framework/view_base.h"
#include "module/module_class_objects.h"
#include "module/module_entry.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"

namespace {

// The document type the views serve.
constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");

// RegisterViewClass<X>(): one view's class object, made and registered; the factory's answer.
template <class X>
HRESULT RegisterViewClass(IZEBObjectFactory* factory, const char16_t* displayName) {
  using Class = ZEBOwlDocViewClass<ZEBOwlDocView<X>>;
  // Made with no reference and held for this call only: the factory keeps the one that stays.
  const ComPtr<Class> made(new Class(ModuleObject(), &kViewCategory, 1, displayName));
  return factory->RegisterClassObject(static_cast<IDocViewClass*>(made.Get()));
}

}  // namespace

HRESULT RegisterViewClasses(IZEBObjectFactory* factory) {
  if (!factory) return E_FAIL;
  // An array's elements are made in order: each view is registered before the next is made.
  const HRESULT answers[] = {
      RegisterViewClass<Neuvane::AutoCorrelationView>(factory, nullptr),
      RegisterViewClass<Neuvane::CrossCorrelationView>(factory, nullptr),
      RegisterViewClass<Neuvane::DiscriminatorViewEx>(factory, u"Neuvanee Discriminator View"),
      RegisterViewClass<Neuvane::InterSpikeIntervalView>(factory, nullptr),
      RegisterViewClass<Neuvane::AmplitudeHistogramView>(factory, nullptr),
      RegisterViewClass<Neuvane::RateMeterView>(factory, nullptr),
      RegisterViewClass<Neuvane::PSTHView>(factory, nullptr),
  };
  for (const HRESULT answer : answers)
    if (FAILED(answer)) return E_FAIL;
  return S_OK;
}
