// The host's application object and its settings object, as far as the module calls them:
// the settings it reads, help topics, and the version report of a pre-release module.
#pragma once

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"

// The class id under which the host registers its application object.
inline constexpr CLSID CLSID_HostApplication = MakeGuid("{09C5C1C7-6AEE-4EF7-AD48-5301E8BC3775}");

// IApplicationSettings: the host's application settings by key.
struct IApplicationSettings : IUnknown {
  static constexpr IID kIid = MakeGuid("{F2B3D0E1-6C57-4E0B-9A51-3D6E2C1B7A40}");
  using Base = IUnknown;
  // The boolean setting of a key; *value comes in as the default and is left alone when the
  // key is not set.
  virtual HRESULT GetBoolSetting(IQMKString* key, uint8_t* value) = 0;     // 16
};

// IHostApplication: the host application object.
struct IHostApplication : IUnknown {
  static constexpr IID kIid = MakeGuid("{70380571-34EA-11D3-8099-005004AD3C53}");
  using Base = IUnknown;
  // Shows a topic of a help file (both as string objects). Not pure: an application without
  // help answers E_NOTIMPL.
  virtual HRESULT ShowHelpTopic(IQMKString* /*topic*/, IQMKString* /*helpFile*/) {  // 21
    return E_NOTIMPL;
  }
  // The user-interface language into *language; the result is not looked at by callers, so a
  // host without one leaves *language alone.
  virtual HRESULT GetUserInterfaceLanguage(uint16_t* language) = 0;        // 33
  // The settings object, with one reference.
  virtual HRESULT GetSettings(IApplicationSettings** out) = 0;             // 34
  // The state of the version report (argument 0): first is 0 while no module has reported
  // a version yet.
  virtual HRESULT GetVersionReportState(uint32_t argument, int32_t* first,
                                        int32_t* second) = 0;              // 51
  // Hands the host a module's version text (argument 0).
  virtual HRESULT ReportModuleVersion(uint32_t argument, IQMKString* text) = 0;  // 57
};
