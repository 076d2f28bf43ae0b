// UnitDisplayInfo: the descriptor of one unit that the analysis document hands to a view when
// the view adds a pane for the unit. It carries defaults only: a view that finds the unit in
// the spike store takes the unit's own name and colour.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/qmk_string.h"
#include "platform/gdi/gdi_types.h"

namespace Neuvane {

struct UnitDisplayInfo {
  int32_t unitId = 0;
  std::array<uint8_t, 16> reserved{};
  COLORREF colour = 0;
  int32_t colourIndex = 0;
  // Carried only by the unit lists of old settings streams.
  std::array<double, 4> oldValues{};
  QMK::String name;

  // ForUnit(): the defaults of unit id: the palette entry of the id and "Unit " id + 1.
  static UnitDisplayInfo ForUnit(int32_t unitId);
};

}  // namespace Neuvane
