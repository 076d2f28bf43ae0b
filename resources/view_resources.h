// The histogram views' tool-bar resources: the bin-width menu (107) and the page menu (108),
// and the 16-colour button bitmaps, each under the number of its button's command. Registered
// under the module's handle with its other resources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/resources.h"

namespace ViewResourceId {

inline constexpr unsigned kBinWidthMenu = 107;
inline constexpr unsigned kPageMenu = 108;
// Bitmaps, by their buttons' commands: narrow and wide bins, statistics, paging, the arrows.
inline constexpr unsigned kNarrowBinsBitmap = 1012;
inline constexpr unsigned kWideBinsBitmap = 1013;
inline constexpr unsigned kStatisticsBitmap = 115;
inline constexpr unsigned kPagesBitmap = 1014;
inline constexpr unsigned kPreviousPageBitmap = 1016;
inline constexpr unsigned kNextPageBitmap = 1017;

}  // namespace ViewResourceId

// ToolBarBitmap(): the packed 4-bit DIB of one of the bitmaps above; empty for another id.
std::vector<uint8_t> ToolBarBitmap(unsigned id);

// RegisterViewResources(): the two menus and the six bitmaps under the module's handle.
void RegisterViewResources(HMODULE module);
