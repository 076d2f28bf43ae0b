#include "views/unit_colour_palette.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

using Neuvane::UnitColourPalette;

TEST(UnitColourPalette, TablesByDisplayDepth) {
  struct Case {
    int bits;
    size_t total;
    uint16_t unitCount;
    std::vector<uint16_t> orderStart;
  };
  const Case kCases[] = {
      {32, 37, 18, {0, 10, 5, 14, 11, 7, 2, 12, 6, 1, 9, 4, 15, 13, 8, 16, 3, 17}},
      {24, 37, 18, {0, 10, 5, 14, 11, 7, 2, 12, 6, 1, 9, 4, 15, 13, 8, 16, 3, 17}},
      {16, 37, 18, {0, 10, 5}},
      {8, 12, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {4, 12, 12, {0, 1, 2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bits);
    const UnitColourPalette& p = UnitColourPalette::ForDisplayDepth(c.bits);
    EXPECT_EQ(p.colours.size(), c.total);
    EXPECT_EQ(p.totalCount, c.total);
    EXPECT_EQ(p.unitCount, c.unitCount);
    EXPECT_EQ(p.baseIndex, 0);
    ASSERT_GE(p.order.size(), c.orderStart.size());
    EXPECT_EQ(std::vector<uint16_t>(p.order.begin(), p.order.begin() + c.orderStart.size()),
              c.orderStart);
    // Distinct, never the grey of unassigned spikes, never white (invisible on the panes).
    const std::set<COLORREF> distinct(p.colours.begin(), p.colours.end());
    EXPECT_EQ(distinct.size(), p.colours.size());
    EXPECT_FALSE(distinct.count(0x808080));
    EXPECT_FALSE(distinct.count(RGB(255, 255, 255)));
    for (uint16_t index : p.order) EXPECT_LT(index, p.colours.size());
  }
  EXPECT_EQ(&UnitColourPalette::Current(), &UnitColourPalette::ForDisplayDepth(32));
}

TEST(UnitColourPalette, UnitColoursFollowTheOrderTableAndWrap) {
  const UnitColourPalette& p = UnitColourPalette::ForDisplayDepth(32);
  EXPECT_EQ(p.UnitColour(0), p.colours[0]);
  EXPECT_EQ(p.UnitColour(1), p.colours[10]);
  EXPECT_EQ(p.UnitColour(17), p.colours[17]);
  EXPECT_EQ(p.UnitColour(18), p.UnitColour(0));
  // Units only ever take the first 18 colours.
  std::set<COLORREF> taken;
  for (int32_t id = 0; id < 18; ++id) taken.insert(p.UnitColour(id));
  EXPECT_EQ(taken, std::set<COLORREF>(p.colours.begin(), p.colours.begin() + 18));
}

TEST(UnitColourPalette, IdsFromDamagedStreamsStayInsideTheTables) {
  for (int bits : {32, 8}) {
    const UnitColourPalette& p = UnitColourPalette::ForDisplayDepth(bits);
    const std::set<COLORREF> colours(p.colours.begin(), p.colours.end());
    for (int32_t id : {-1, -2, -18, -37, INT_MIN, INT_MAX}) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(colours.count(p.UnitColour(id)));
      const int32_t index = p.ColourIndexOf(id);
      EXPECT_GE(index, 0);
      EXPECT_LT(index, p.totalCount);
    }
    EXPECT_EQ(p.ColourIndexOf(-1), p.totalCount - 1);
    EXPECT_EQ(p.UnitColour(-1), p.UnitColour(p.unitCount - 1));
  }
}

TEST(UnitColourPalette, SelectionAtStartUp) {
  UnitColourPalette::SelectForDisplayDepth(8);
  EXPECT_EQ(UnitColourPalette::Current().totalCount, 12);
  UnitColourPalette::SelectForDisplayDepth(32);
  EXPECT_EQ(UnitColourPalette::Current().totalCount, 37);
}

}  // namespace
