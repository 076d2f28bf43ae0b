// The class objects of the analysis views, made when the registration first walks the
// class-object list (the framework and the module's window-library module are there by then)
// and held until the module unloads, after the host let go of its own references. Later
// views add their nodes here.
#include "framework/view_base.h"
#include "module/class_object_list.h"
#include "module/module_entry.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"

namespace {

// The document type the views serve.
constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");

template <class X>
class ViewClassNode final : public ZEBClassObject {
 public:
  using Class = ZEBOwlDocViewClass<ZEBOwlDocView<X>>;
  explicit ViewClassNode(const char16_t* displayName) : displayName_(displayName) {}
  ~ViewClassNode() { object_.Reset(); }
  IZEBClassObject* GetClassObject() override {
    if (!object_)
      object_ = ComPtr<Class>(new Class(ModuleObject(), &kViewCategory, 1, displayName_));
    return static_cast<IDocViewClass*>(object_.Get());
  }

 private:
  const char16_t* displayName_;
  ComPtr<Class> object_;
};

// Each node goes to the head of the list, which the registration walks newest first: defined
// in the reverse of the order in which the host gets them (Autocorrelation, Cross-correlation,
// Discriminator, Interspike Interval, Amplitude, Rate Meter, PSTH).
ViewClassNode<Neuvane::PSTHView> psthViewClass(nullptr);
ViewClassNode<Neuvane::RateMeterView> rateMeterViewClass(nullptr);
ViewClassNode<Neuvane::AmplitudeHistogramView> amplitudeViewClass(nullptr);
ViewClassNode<Neuvane::InterSpikeIntervalView> intervalViewClass(nullptr);
ViewClassNode<Neuvane::DiscriminatorViewEx> discriminatorViewClass(u"Neuvanee Discriminator View");
ViewClassNode<Neuvane::CrossCorrelationView> crossCorrelationViewClass(nullptr);
ViewClassNode<Neuvane::AutoCorrelationView> autoCorrelationViewClass(nullptr);

}  // namespace
