// The host's calculation objects as modules drive them: the framework calculation object
// (index 1 of the calculation family), which carries a calculation's text and units, and the
// host's channel-calculation class (index 0), whose calculations install that text as the
// expression of a calculated channel. A module puts a calculation on a channel with the two
// (framework/host_data_helpers.h, CreateChannelCalculation); the kymora program and the
// tests register them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com_object.h"
#include "sdk/channel_calculation.h"
#include "sdk/zeb_framework.h"

namespace Kymora {

// CalculationTypeId(): (class number of the calculation family) << 16 | index, asked of the
// message-id service; 0 without one.
uint32_t CalculationTypeId(IMsgIdService* ids, uint16_t index);

// IHostCalculationText: the host's own face of a framework calculation object.
struct IHostCalculationText : IUnknown {
  static constexpr IID kIid = MakeGuid("{0E6F5C3A-8B21-4D47-A9E3-2F1B7C6D5E90}");
  using Base = IUnknown;
  // The name and units the calculation was labelled with, each with one reference.
  virtual HRESULT GetLabel(IQMKString** name, IQMKString** units) = 0;
};

// FrameworkCalculation: a framework calculation object, made by the object factory. Its
// stream holds the name, then the units.
class FrameworkCalculation final
    : public platform::ComObject<FrameworkCalculation, IPersistObject, ICalculationLabel,
                                 IHostCalculationText> {
 public:
  HRESULT Load(IBinInStream* in) override;
  HRESULT Save(IBinOutStream* out) override;
  // GetClassId(): the type id of the class that made it.
  HRESULT GetClassId(uint32_t* out) override;
  HRESULT SetNameAndUnits(IQMKString* name, IQMKString* units, uint32_t reserved) override;
  HRESULT GetLabel(IQMKString** name, IQMKString** units) override;

 private:
  friend class platform::ComObject<FrameworkCalculation, IPersistObject, ICalculationLabel,
                                   IHostCalculationText>;
  explicit FrameworkCalculation(uint32_t typeId) : typeId_(typeId) {}

  uint32_t typeId_;
  std::u16string name_;
  std::u16string units_;
};

// RegisterCalculationClasses(): the framework calculation object's class (the factory's
// CreateObject makes the objects through it) and the channel-calculation class, registered
// with the framework's object factory under their type ids. The classes that modules' channel
// calculations aggregate and read are registered apart (host/calc_framework.h).
HRESULT RegisterCalculationClasses(IZEBObjectFactory* factory, IMsgIdService* ids);

}  // namespace Kymora
