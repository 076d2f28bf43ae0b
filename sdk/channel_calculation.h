// The framework's calculation objects and the host's calculation classes, as far as the
// module installs a calculation on a host channel through them.
#pragma once

#include "sdk/recording_services.h"
#include "sdk/zeb_framework.h"

// The family whose index 1 is the framework calculation object's type id.
inline constexpr GUID kCalculationObjectFamily = MakeGuid("{C3397303-5AAD-11D3-AB07-00A0CC40B4CE}");

// IFrameworkCalculation: a framework calculation object, handed to the channel calculation
// it drives.
struct IFrameworkCalculation : IUnknown {
  static constexpr IID kIid = MakeGuid("{7B3091F0-7395-11D2-81F7-00C0DFE13362}");
  using Base = IUnknown;
};

// ICalculationLabel: the name and units of a framework calculation object.
struct ICalculationLabel : IUnknown {
  static constexpr IID kIid = MakeGuid("{D78C7904-2F6F-4087-8543-8691558E2E22}");
  using Base = IUnknown;
  virtual HRESULT SetNameAndUnits(IQMKString* name, IQMKString* units,
                                  uint32_t reserved) = 0;                  // 3
};

// IChannelCalculationHolder: a channel object that carries a calculation.
struct IChannelCalculationHolder : IUnknown {
  static constexpr IID kIid = MakeGuid("{CA800C31-F889-11D3-80EE-00A0C9E26433}");
  using Base = IUnknown;
  // Removes the channel's present calculation.
  virtual HRESULT RemoveCalculation() = 0;                                 // 4
  // The class object of the channel's calculation, with one reference; S_FALSE and null when
  // the channel has none. Not pure: a holder that cannot tell answers E_NOTIMPL.
  virtual HRESULT GetCalculationClass(IZEBClassObject** out) {             // 8
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

// IChannelCalc: a channel calculation that can hand out its settings and be set up with them
// again (a module's channel calculations, after the module restored its analysis).
struct IChannelCalc : IUnknown {
  static constexpr IID kIid = MakeGuid("{8FC37F01-9357-11D4-8112-00A0C9E26433}");
  using Base = IUnknown;
  // Applies the settings; with flags set, binds the calculation again to its sources.
  virtual HRESULT Setup(IUnknown* settings, int16_t flags) = 0;            // 4
  // A new copy of the settings, with one reference.
  virtual HRESULT GetSettings(IUnknown** out) = 0;                         // 6
};

// IChannelCalculation: a calculation made for one channel by a calculation class.
struct IChannelCalculation : IUnknown {
  using Base = IUnknown;
  // Connects the framework calculation object that drives it (the module passes 0xFFFF).
  virtual HRESULT Connect(IFrameworkCalculation* calculation, uint32_t flags) = 0;  // 3
};

// IChannelCalculationClass: the class object of a calculation type.
struct IChannelCalculationClass : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{CA800C32-F889-11D3-80EE-00A0C9E26433}");
  using Base = IZEBClassObject;
  // A new calculation for a channel of the container, with one reference.
  virtual HRESULT CreateChannelCalculation(ChannelRef channel, IUnknown* container,
                                           IChannelCalculation** out) = 0;  // 11
};
