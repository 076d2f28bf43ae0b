// The class object of the spike-event draw class, made when the registration first walks the
// class-object list (the framework is there by then) and held until the module unloads, after
// the host let go of its own references. Its node is made before every other node of the
// module (this file comes first in the library), so the walk hands it over last.
#include "module/class_object_list.h"
#include "module/spike_event_draw_class.h"

namespace {

class SpikeEventDrawClassNode final : public ZEBClassObject {
 public:
  ~SpikeEventDrawClassNode() { object_.Reset(); }
  // Registered through its IZEBClassObject part, not its primary interface.
  IZEBClassObject* GetClassObject() override {
    if (!object_) object_ = Neuvane::CreateSpikeEventDrawClass();
    return static_cast<IZEBClassObject*>(object_.Get());
  }

 private:
  ComPtr<Neuvane::SpikeEventDrawClass> object_;
};

SpikeEventDrawClassNode spikeEventDrawClass;

}  // namespace
