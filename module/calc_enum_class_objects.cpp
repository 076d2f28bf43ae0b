// The class objects of the module's calculated event channels, "SpikeDet" and "Unit Selector":
// static objects that link themselves into the class-object list while the library loads,
// so that DllRegisterClassObjects hands them to the host.
#include "analysis/detection/detector_enumerator.h"
#include "analysis/detection/unit_selector.h"
#include "module/class_object_list.h"

namespace {

// ListedClassObject: a calculated-channel class object with its node in the list.
template <class Class>
class ListedClassObject final : public Class, public ZEBClassObject {
 public:
  explicit ListedClassObject(CalcEnums::CalcEnumDescriptor* descriptor) : Class(descriptor) {}
  IZEBClassObject* GetClassObject() override { return static_cast<ICalcEnumClass2*>(this); }
};

ListedClassObject<Neuvane::SpikeDetClass> spikeDetClass(&Neuvane::spikeDetDescriptor);
ListedClassObject<Neuvane::UnitSelectorClass> unitSelectorClass(&Neuvane::unitSelectorDescriptor);

}  // namespace
