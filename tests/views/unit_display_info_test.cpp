/*
 * Checks the display defaults derived from a unit id alone: the name counts from 1, and the colour
 * index wraps round the palette's 37 entries.
 */
#include "views/unit_display_info.h"

#include <gtest/gtest.h>

#include <climits>

#include "views/unit_colour_palette.h"

namespace {

TEST(UnitDisplayInfo, DefaultsOfAUnitId) {
  struct Case {
    int32_t id;
    int32_t colourIndex;
    const char16_t* name;
  };
  const Case kCases[] = {
      {0, 0, u"Unit 1"},
      {3, 3, u"Unit 4"},
      {40, 3, u"Unit 41"},  // 40 mod 37
      // A damaged stream's negative id: its remainder read as a 16-bit number (65535 mod 37).
      {-1, 8, u"Unit 0"},
      {INT_MAX, INT_MAX % 37, u"Unit 2147483648"},
  };
  // The palette is shared by the process, so its 37-entry configuration is set here rather than
  // taken from an earlier test.
  Neuvane::UnitColourPalette& palette = Neuvane::UnitColourPalette::Current();
  palette.SetupAtDepth(false, 32);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const Neuvane::UnitDisplayInfo info = Neuvane::UnitDisplayInfo::ForUnit(c.id);
    EXPECT_EQ(info.unitId, c.id);
    EXPECT_EQ(info.colourIndex, c.colourIndex);
    EXPECT_EQ(info.colour, palette.Colours()[static_cast<size_t>(c.colourIndex)]);
    // The number in the name is id + 1 without 32-bit overflow: INT_MAX gives 2147483648.
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.reserved, (std::array<uint8_t, 16>{}));
  }
}

}  // namespace
