// The host's application object (CLSID_HostApplication): the application settings the
// modules read, the user-interface language, the help topics modules ask for, and the version
// report a pre-release module gives at load. The host registers it before it loads modules; tests read back through here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/framework/zeb_registry.h"
#include "sdk/host_application.h"

namespace zeb {

// ApplicationObject(): the process's application object, without a reference; it lives as
// long as the library.
ZEB_API IHostApplication* ApplicationObject();

// RegisterApplicationObject(): registers the application object under CLSID_HostApplication
// once; later calls change nothing. S_OK or the registry's failure.
ZEB_API HRESULT RegisterApplicationObject();
// RevokeApplicationObject(): undoes the registration, if any.
ZEB_API void RevokeApplicationObject();

// Boolean settings by key, as modules read them ("qmk\application\visible", ...).
ZEB_API void SetApplicationSetting(const std::u16string& key, bool value);
ZEB_API void ClearApplicationSettings();

// The user-interface language (a LANGID; 0x0409, English, until set).
ZEB_API void SetUserInterfaceLanguage(uint16_t language);
ZEB_API uint16_t UserInterfaceLanguage();

// HelpTopicRequest: a help topic a module asked the application to show.
struct HelpTopicRequest {
  std::u16string topic;
  std::u16string helpFile;
  friend bool operator==(const HelpTopicRequest&, const HelpTopicRequest&) = default;
};

// HelpTopicRequests(): the topics asked for, oldest first; ClearHelpTopicRequests forgets them.
ZEB_API std::vector<HelpTopicRequest> HelpTopicRequests();
ZEB_API void ClearHelpTopicRequests();

// The version text a module reported, if any; ForgetModuleVersion lets the next module
// report again.
ZEB_API std::optional<std::u16string> ReportedModuleVersion();
ZEB_API void ForgetModuleVersion();

}  // namespace zeb
