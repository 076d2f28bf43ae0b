// The module's tool-bar icons: each id names a pair of resources, a 16 x 16 PNG image (type
// "PNG") and an SVG image of the same drawing (type "SVG"), registered language-neutral under
// the module's handle with its string table. The command registration passes the ids; the
// host loads the image it can show.
#pragma once

#include "platform/win32/resources.h"

namespace IconId {

inline constexpr unsigned kDiscriminator = 118;
inline constexpr unsigned kViewsMenu = 119;
inline constexpr unsigned kAnalyze = 123;
inline constexpr unsigned kSettings = 124;

}  // namespace IconId

// The resource types of the two images.
inline constexpr char16_t kPngResourceType[] = u"PNG";
inline constexpr char16_t kSvgResourceType[] = u"SVG";

// RegisterModuleIcons(): both images of every icon under the module's handle (when the module
// loads); platform::UnregisterModuleResources removes them again.
void RegisterModuleIcons(HMODULE module);
