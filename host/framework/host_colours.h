// The host's display colours: one fixed table, by index, that the colour service of every
// document site and of the application object answers (sdk/host_colours.h).
//
//   index:  0 black    1 maroon   2 green    3 olive    4 navy     5 purple   6 teal
//           7 silver   8 grey     9 red     10 lime    11 yellow  12 blue    13 fuchsia
//          14 aqua    15 white
#pragma once

#include <cstdint>
#include <span>

#include "host/framework/zeb_registry.h"
#include "sdk/host_colours.h"

namespace zeb {

// HostColourTable(): the sixteen colours above, 0x00BBGGRR.
ZEB_API std::span<const COLORREF> HostColourTable();

// AnswerHostColour(): what GetColour answers for index.
HRESULT AnswerHostColour(uint32_t index, COLORREF* colour);

}  // namespace zeb
