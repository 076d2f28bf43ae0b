#include "views/unit_display_info.h"

#include <string>

#include "views/unit_colour_palette.h"

namespace Neuvane {

UnitDisplayInfo UnitDisplayInfo::ForUnit(int32_t unitId) {
  const UnitColourPalette& palette = UnitColourPalette::Current();
  UnitDisplayInfo info;
  info.unitId = unitId;
  info.colourIndex = palette.ColourIndexOf(unitId);
  info.colour = palette.ColourForIndex(unitId);
  // In 64 bits: the id of a damaged stream may be INT32_MAX.
  const std::string number = std::to_string(int64_t{unitId} + 1);
  info.name = QMK::String(u"Unit ");
  for (char c : number) info.name += static_cast<char16_t>(c);
  return info;
}

}  // namespace Neuvane
