// The class object of the analysis document, made when the registration first walks the
// class-object list (the framework is there by then) and held until the module unloads,
// after the host let go of its own references.
#include "analysis/spike_doc_class.h"
#include "module/class_object_list.h"

namespace {

class SpikeDocClassNode final : public ZEBClassObject {
 public:
  ~SpikeDocClassNode() { object_.Reset(); }
  IZEBClassObject* GetClassObject() override {
    if (!object_) object_ = Neuvane::CreateSpikeDocClass();
    return static_cast<ICustomDocClass*>(object_.Get());
  }

 private:
  ComPtr<Neuvane::SpikeDocClass> object_;
};

SpikeDocClassNode spikeDocClass;

}  // namespace
