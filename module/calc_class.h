// The class objects of channel calculations: the static descriptor of a calculation class,
// the base of calculation classes (through which the host makes calculations and edits their
// settings), the base of their settings classes (through which the host rebuilds stored
// settings), and CalcClass<T>, which pairs the two for a calculation type T. Both objects of a
// CalcClass link themselves into the module's class-object list, the settings class first.
//
//   CalcClass<SpikeChannelCalculation> channelCalcClass(&channelCalcDescriptor);  // a static
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "module/class_object_list.h"
#include "sdk/channel_calculation.h"

namespace Neuvane {

// CalcClassDescriptor: the static record that describes one calculation class.
struct CalcClassDescriptor {
  QMK::String name;
  QMK::String description;
  int32_t flags;
  const GUID* classGuid;
  int32_t calculationIndex;  // used as 16 bits
  int32_t settingsIndex;     // used as 16 bits
  // 0 until first computed: (class number of classGuid) << 16 | index; then kept.
  std::atomic<int32_t> calculationTypeId{0};
  std::atomic<int32_t> settingsTypeId{0};
};

// CalculationTypeIdOf(), SettingsTypeIdOf(): the descriptor's type ids, computed on first
// use from one question to the message-id service each; 0 (and asked again next time) while
// the service cannot answer.
int32_t CalculationTypeIdOf(CalcClassDescriptor& descriptor);
int32_t SettingsTypeIdOf(CalcClassDescriptor& descriptor);

// GuardCall(): the body's answer; an exception becomes the HRESULT that answers it.
template <class Body>
HRESULT GuardCall(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return QMK::HResultFromException();
  }
}

// CalcClassBase: a calculation class object that lives for the process: AddRef and Release
// answer 1. Its name and description are the descriptor's, copied when it is made.
class CalcClassBase : public ICalculationClass, public ZEBClassObject, public QMK::CComObjectRoot {
 public:
  explicit CalcClassBase(CalcClassDescriptor* descriptor);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  // IZEBClassObject
  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetCategory(const GUID** out) override;
  // GetName(): nothing for a null out; a BSTR in *out is freed; *out stays null for an empty
  // name.
  HRESULT GetName(BSTR* out) override;
  HRESULT IsCategory(const GUID* category) override;
  // ICalculationClass
  HRESULT GetNameString(IQMKString** out) override;
  HRESULT GetDescription(IQMKString** out) override;

  IZEBClassObject* GetClassObject() override { return this; }
  CalcClassDescriptor& Descriptor() const { return *descriptor_; }

 private:
  CalcClassDescriptor* descriptor_;
  QMK::String name_;
  QMK::String description_;
};

// CalcSettingClassBase: a settings class object, counted: made on the heap with one
// reference, deleted (its count stamped) when the last one goes. Its name is the descriptor's
// followed by "Settings".
class CalcSettingClassBase : public IPersistClassObject,
                             public ZEBClassObject,
                             public QMK::CComObjectRoot {
 public:
  explicit CalcSettingClassBase(CalcClassDescriptor* descriptor);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetCategory(const GUID** out) override;
  HRESULT GetName(BSTR* out) override;
  HRESULT IsCategory(const GUID* category) override;

  IZEBClassObject* GetClassObject() override { return this; }
  CalcClassDescriptor& Descriptor() const { return *descriptor_; }

 private:
  CalcClassDescriptor* descriptor_;
  QMK::String name_;
};

// CalcClass<T>: the class of calculations T with its settings class, which it holds. T
// provides T::Settings (made as Settings(descriptor, source channel), with
// Settings::Load and a count of 1 when made), T::Make(class, data, channel) (a new
// calculation with one reference, or null) and T::EditSettings (the Edit slot's procedure).
template <class T>
class CalcClass final : public CalcClassBase {
 public:
  class SettingsClass final : public CalcSettingClassBase {
   public:
    using CalcSettingClassBase::CalcSettingClassBase;

    // CreateInstance(): a new default settings object (source channel -1) as iid; settings
    // are never aggregated.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      return GuardCall([&] {
        auto* made = new typename T::Settings(&Descriptor(), -1);
        const HRESULT hr = made->QueryInterface(iid, out);
        made->Release();
        return hr;
      });
    }
    // CreateFromStream(): a new settings object read from the stream: a default one with the
    // answer of a later version, or the answer of the read.
    HRESULT CreateFromStream(IBinInStream* in, IPersistObject** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (!in) return E_POINTER;
      return GuardCall([&] {
        auto* made = new typename T::Settings(&Descriptor(), -1);
        const HRESULT hr = made->Load(in);
        *out = made;
        return hr;
      });
    }
  };

  explicit CalcClass(CalcClassDescriptor* descriptor)
      : CalcClassBase(descriptor), settingsClass_(new SettingsClass(descriptor)) {
    settingsClass_->AddRef();
  }
  // At the end of the process: the settings class goes when nobody else holds it.
  ~CalcClass() override { settingsClass_->Release(); }

  SettingsClass* Settings() const { return settingsClass_; }

  HRESULT GetFlags(int32_t* out) override {
    if (!out) return E_POINTER;
    *out = Descriptor().flags;
    return S_OK;
  }
  HRESULT Edit(IUnknown* classObject, HWND parent, void* reserved, IKymoDataDocument* site,
               ICalcRangeSource* range, int32_t channel, IUnknown* current,
               IUnknown** out) override {
    return GuardCall([&] {
      return T::EditSettings(classObject, parent, reserved, site, range, channel, current, out);
    });
  }
  // CreateInstance(): E_FAIL without channel data; otherwise the new calculation's
  // IHostCalculation (answered by its framework object) takes the only reference, or the
  // calculation goes with the query's failure.
  HRESULT CreateInstance(ChannelRef channel, IUnknown* data, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!data) return E_FAIL;
    return GuardCall([&] {
      IChannelCalc* made = T::Make(this, data, static_cast<int32_t>(channel.index));
      const HRESULT hr = made->QueryInterface(IHostCalculation::kIid, reinterpret_cast<void**>(out));
      made->Release();
      if (FAILED(hr)) *out = nullptr;
      return hr;
    });
  }

 private:
  SettingsClass* settingsClass_;
};

}  // namespace Neuvane
