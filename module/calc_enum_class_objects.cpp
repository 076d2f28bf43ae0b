// The class objects of the module's calculations: the calculated event channels "SpikeDet" and
// "Unit Selector", then the channel calculation's class and its settings class. Static
// objects that link themselves into the class-object list while the library loads, in the
// order of this one file, so that DllRegisterClassObjects hands them to the host from the
// head: settings, calculation, "Unit Selector", "SpikeDet".
#include "analysis/detection/detector_enumerator.h"
#include "analysis/detection/unit_selector.h"
#include "foundation/resource_string.h"
#include "module/calc_class.h"
#include "module/class_object_list.h"
#include "module/spike_channel_calculation.h"
#include "platform/com/library.h"
#include "resources/module_strings.h"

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

// The module's name, string 107: the string table is registered before any other static of
// the library is made.
QMK::String ModuleName() {
  QMK::String text;
  LoadResourceString(&text, platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&ModuleName)),
                     StringId::kModuleName, true);
  return text;
}

Neuvane::CalcClassDescriptor channelCalcDescriptor{
    ModuleName(), ModuleName(), 0, &Neuvane::kSpikeChannelCalcGuid, 0, 1};

// Its settings class is made with it, and linked after it.
Neuvane::CalcClass<Neuvane::SpikeChannelCalculation> channelCalcClass(&channelCalcDescriptor);

}  // namespace
