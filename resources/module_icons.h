// The module's tool-bar icons: each id names a pair of resources, a 16 x 16 PNG image and an
// SVG image of the same drawing, registered under the module's handle with its string table.
// The command registration passes the ids; the host loads the image it can show.
#pragma once

#include "platform/win32/resources.h"

namespace IconId {

inline constexpr unsigned kDiscriminator = 118;
inline constexpr unsigned kViewsMenu = 119;
inline constexpr unsigned kAnalyze = 123;
inline constexpr unsigned kSettings = 124;

}  // namespace IconId
