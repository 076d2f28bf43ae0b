// UnitColourPalette: the process-wide table of unit colours, chosen by display depth (37
// colours on a true-colour display, 12 on a palette display). New units take their colour
// through its order table; unit display descriptors take an entry by unit id.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi/gdi_types.h"

namespace Neuvane {

struct UnitColourPalette {
  std::span<const COLORREF> colours;
  // Colour indexes in the order new units take them.
  std::span<const uint16_t> order;
  uint16_t totalCount = 0;
  // How many of the first colours new units cycle through.
  uint16_t unitCount = 0;
  uint16_t baseIndex = 0;

  // ForDisplayDepth(): the palette for a display of that many bits per pixel.
  static const UnitColourPalette& ForDisplayDepth(int bitsPerPixel);
  // Current(): the palette selected at start-up; the true-colour one until told otherwise.
  static const UnitColourPalette& Current();
  // SelectForDisplayDepth(): called once at start-up, when the display depth is known.
  static void SelectForDisplayDepth(int bitsPerPixel);

  // UnitColour(): the colour of a new unit with that id. Any id, negative ones from damaged
  // streams included, lands inside the table.
  COLORREF UnitColour(int32_t unitId) const;
  // ColourIndexOf(): the entry a unit display descriptor takes: the id modulo the table size,
  // never negative.
  int32_t ColourIndexOf(int32_t unitId) const;
  COLORREF ColourAt(int32_t index) const {
    return colours[static_cast<size_t>(ColourIndexOf(index))];
  }
};

}  // namespace Neuvane
