// A module's version resource: its file version and description, registered under the
// module's handle like its other resources and read by the host (`kymora --version`). The
// bytes are this platform's own layout, written and read only here: the file version's length
// in UTF-16 units (32 bits, little-endian) and units, then the description's.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/resources.h"

inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);
constexpr UINT VS_VERSION_INFO = 1;

namespace platform {

struct ModuleVersion {
  std::u16string fileVersion;  // "0.1.0"
  std::u16string description;  // "Neuvane spike analysis"
};

// RegisterVersionResource(): the version as the module's RT_VERSION resource VS_VERSION_INFO
// (neutral language), replacing one registered before.
void RegisterVersionResource(HMODULE module, const ModuleVersion& version);
// FindVersionResource(): the module's version; none when it has no version resource or its
// bytes do not hold one whole.
std::optional<ModuleVersion> FindVersionResource(HMODULE module);

}  // namespace platform
