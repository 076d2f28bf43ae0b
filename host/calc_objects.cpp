/*
 * Carries a calculation's text from its maker to a calculated channel's expression. One class
 * object makes FrameworkCalculation objects, which take their name and units from SetNameAndUnits
 * or from a stream through Load. The other class finds the channel behind a ChannelRef and wraps
 * it in a HostChannelCalculation, whose Connect reads the name back through GetLabel and hands it
 * to InstallExpression. Units are stored and saved with the name but do not reach the channel.
 * RegisterCalculationClasses puts both classes into the object factory under ids built from one
 * shared class number.
 */
#include "host/calc_objects.h"

#include <new>

#include "host/channel_objects.h"
#include "host/class_object_answers.h"
#include "host/strings/host_string.h"

namespace Kymora {
namespace {

// These are the low 16 bits of the type ids. CalculatedChannelObject::GetCalculationClass looks
// the channel class up with a literal 0, so a change here has to be made there too.
constexpr uint16_t kChannelCalculationIndex = 0;
constexpr uint16_t kCalculationObjectIndex = 1;

// The class object of framework calculation objects.
class CalculationObjectClass final
    : public UncategorisedClass<
          platform::ComObject<CalculationObjectClass, IZEBClassObject, IClassFactory>> {
 public:
  explicit CalculationObjectClass(uint32_t typeId) : UncategorisedClass(typeId, u"Calculation") {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The objects made here have no outer object to delegate to, so a request to be aggregated is
    // refused before anything is allocated.
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      // Adopt takes over the reference the object is created with. QueryInterface then gives the
      // caller a separate one, so an unsupported iid lets the new object go on return.
      ComPtr<IPersistObject> made =
          ComPtr<IPersistObject>::Adopt(FrameworkCalculation::Create(TypeId()));
      return made->QueryInterface(iid, out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// One channel's calculation: connected to a framework calculation object, it installs the
// object's name as the channel's expression.
class HostChannelCalculation final
    : public platform::ComObject<HostChannelCalculation, IChannelCalculation> {
 public:
  // The calculation keeps its channel object referenced for as long as it lives, so Connect can be
  // called at any time after creation.
  explicit HostChannelCalculation(ComPtr<IHostCalculatedChannel> channel)
      : channel_(std::move(channel)) {}

  HRESULT Connect(IPersistObject* calculation, uint32_t) override {
    if (!calculation) return E_POINTER;
    // The text is reached through the host's own interface, so a persistent object that lacks it
    // is refused with E_INVALIDARG and the channel keeps its expression.
    ComPtr<IHostCalculationText> label;
    calculation->QueryInterface(IHostCalculationText::kIid, label.OutVoid());
    if (!label) return E_INVALIDARG;
    IQMKString* name = nullptr;
    IQMKString* units = nullptr;
    // Both pointers start null, so whatever a failing GetLabel did hand out can be told apart and
    // released here.
    if (FAILED(label->GetLabel(&name, &units)) || !name) {
      if (name) name->Release();
      if (units) units->Release();
      return E_FAIL;
    }
    // The reference from GetLabel is owned from here on and released after InstallExpression
    // returns, whatever its result. The units came with a reference of their own, which has to be
    // dropped although they are not used.
    const ComPtr<IQMKString> text = ComPtr<IQMKString>::Adopt(name);
    if (units) units->Release();
    return channel_->InstallExpression(text.Get());
  }

 private:
  ComPtr<IHostCalculatedChannel> channel_;
};

class ChannelCalculationClass final
    : public UncategorisedClass<
          platform::ComObject<ChannelCalculationClass, IChannelCalculationClass>> {
 public:
  explicit ChannelCalculationClass(uint32_t typeId)
      : UncategorisedClass(typeId, u"Channel Calculation") {}
  HRESULT GetNameString(IQMKString** out) override { return AnswerString(out, u"Channel Calculation"); }
  HRESULT GetDescription(IQMKString** out) override {
    return AnswerString(out, u"Installs a framework calculation's text as a channel's expression");
  }
  HRESULT GetFlags(int32_t* out) override {
    if (!out) return E_POINTER;
    *out = 0;
    return S_OK;
  }
  // Edit(): the expression text has no dialog of its own.
  HRESULT Edit(IUnknown*, HWND, void*, IKymoDataDocument*, ICalcRangeSource*, int32_t, IUnknown*,
               IUnknown** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  // CreateInstance(): an IChannelCalculation; E_INVALIDARG unless the channel is a calculated
  // channel of the recording whose channel source container is.
  HRESULT CreateInstance(ChannelRef channel, IUnknown* container, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!container) return E_POINTER;
    try {
      ComPtr<IHostChannelSource> channels;
      container->QueryInterface(IHostChannelSource::kIid, channels.OutVoid());
      if (!channels) return E_INVALIDARG;
      ComPtr<IUnknown> object;
      // Whatever code the channel source fails with, the caller sees E_INVALIDARG, the same answer
      // as for a container that is no channel source.
      if (FAILED(channels->GetChannelObject(channel, object.Out())) || !object)
        return E_INVALIDARG;
      ComPtr<IHostCalculatedChannel> calculated = object.As<IHostCalculatedChannel>();
      // A recorded channel's object does not offer IHostCalculatedChannel, so this is where a
      // reference to a recorded channel is turned away.
      if (!calculated) return E_INVALIDARG;
      *out = HostChannelCalculation::Create(std::move(calculated));
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
};

}  // namespace

// The class number is cut to 16 bits to leave room for the index: number 0x12345 with index 1
// gives 0x2345 << 16 | 1, which is 0x23450001.
uint32_t CalculationTypeId(IMsgIdService* ids, uint16_t index) {
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&kCalculationObjectFamily, &number))) return 0;
  return (number & 0xFFFF) << 16 | index;
}

HRESULT FrameworkCalculation::Load(IBinInStream* in) {
  if (!in) return E_POINTER;
  IQMKString* name = nullptr;
  IQMKString* units = nullptr;
  HRESULT hr = in->ReadString(&name);
  // The units are read only after the name succeeded, so hr holds the first failure. The order has
  // to match Save.
  if (SUCCEEDED(hr)) hr = in->ReadString(&units);
  try {
    // Taken in any case; kept only when both came.
    std::u16string nameText = TakeText(name);
    std::u16string unitsText = TakeText(units);
    if (FAILED(hr)) return hr;
    // Both texts are complete before either member changes, so a failed read or allocation leaves
    // the previous label whole.
    name_ = std::move(nameText);
    units_ = std::move(unitsText);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT FrameworkCalculation::Save(IBinOutStream* out) {
  if (!out) return E_POINTER;
  try {
    // Both strings are made before the first write, so running out of memory here leaves the
    // stream untouched. A failed write of the name skips the units.
    const ComPtr<IQMKString> name = ComPtr<IQMKString>::Adopt(MakeString(name_));
    const ComPtr<IQMKString> units = ComPtr<IQMKString>::Adopt(MakeString(units_));
    const HRESULT hr = out->WriteString(name.Get());
    return FAILED(hr) ? hr : out->WriteString(units.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT FrameworkCalculation::GetClassId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = typeId_;
  return S_OK;
}

HRESULT FrameworkCalculation::SetNameAndUnits(IQMKString* name, IQMKString* units, uint32_t) {
  try {
    // A null argument is accepted and empties that text.
    name_ = name ? TextOf(name) : std::u16string();
    units_ = units ? TextOf(units) : std::u16string();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT FrameworkCalculation::GetLabel(IQMKString** name, IQMKString** units) {
  // Either pointer may be null when the caller does not want that text. Clearing both first lets
  // the handler below see what was made.
  if (name) *name = nullptr;
  if (units) *units = nullptr;
  try {
    if (name) *name = MakeString(name_);
    if (units) *units = MakeString(units_);
    return S_OK;
  } catch (const std::bad_alloc&) {
    // The units are made last, so when an allocation fails only the name can already hold a string
    // to give back.
    if (name && *name) (*name)->Release();
    if (name) *name = nullptr;
    return E_OUTOFMEMORY;
  }
}

HRESULT RegisterCalculationClasses(IZEBObjectFactory* factory, IMsgIdService* ids) {
  if (!factory) return E_POINTER;
  const uint32_t objectType = CalculationTypeId(ids, kCalculationObjectIndex);
  const uint32_t channelType = CalculationTypeId(ids, kChannelCalculationIndex);
  // Index 1 keeps a found id from being 0, so 0 here means that the class number could not be had.
  // The channel class's id rests on the same number.
  if (objectType == 0) return E_FAIL;
  try {
    const ComPtr<IZEBClassObject> objects =
        ComPtr<IZEBClassObject>::Adopt(CalculationObjectClass::Create(objectType));
    const ComPtr<IChannelCalculationClass> channels =
        ComPtr<IChannelCalculationClass>::Adopt(ChannelCalculationClass::Create(channelType));
    const HRESULT hr = factory->RegisterClassObject(objects.Get());
    // The channel class is not registered when the object class fails. If the second registration
    // fails, the first one stays in place.
    if (FAILED(hr)) return hr;
    return factory->RegisterClassObject(channels.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace Kymora
