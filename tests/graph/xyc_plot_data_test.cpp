/*
 * Exercises the pixel map behind hover hints, which links plot pixels to data points, by filling
 * it by hand instead of drawing. A fixture gives the map its size through one begin and end pair;
 * tests then store entries and query them by exact pixel, by nearest pixel within a radius, or
 * through a hint request. Size and offsets persist between calls and decide which positions are
 * accepted, where a search lands and whether the next begin keeps the entries.
 */
#include "graph/xyc_plot_data.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using MGraph1::HintInfo;
using MGraph1::PixelMapEntry;

// Supplies no points, so every entry in the map comes from the test itself.
class Points : public MGraph1::XYCPlotData {
 public:
  bool GetPoints(int, int*, int*, const float**, const float**, const COLORREF**, COLORREF*,
                 unsigned*) override {
    return false;
  }
};

// A map of 100 x 80 pixels, begun and ended as a draw does.
struct Mapped : Points {
  // The size must be set before any Put, since a map without one ignores every position. The
  // cookie starts at 1 to show that BeginPixelMap overwrites it.
  Mapped() {
    uint64_t cookie = 1;
    EXPECT_TRUE(BeginPixelMap(100, 80, &cookie));
    EXPECT_EQ(cookie, 0u);
    EndPixelMap();
  }
  // Data coordinates are scaled differently per axis, so swapped axes or pixel values returned as
  // data would show: pixel (30, 20) holds (15, 5).
  void Put(int px, int py, int index) { SetPixel(px, py, px * 0.5, py * 0.25, index, 0, 1); }
  // Returns -1 when nothing is found, so tests must store non-negative indices.
  int Nearest(int x, int y, int radius = 20) {
    PixelMapEntry entry;
    return FindNearestPixel(x, y, radius, entry) ? entry.index : -1;
  }
};

TEST(XYCPlotDataBase, FindNearestPixelUsesAStrictRadius) {
  Mapped map;
  map.Put(50, 40, 7);
  EXPECT_EQ(map.Nearest(69, 40), 7) << "19 pixels to the right";
  EXPECT_EQ(map.Nearest(70, 40), -1) << "20 pixels is not within 20";
  EXPECT_EQ(map.Nearest(31, 40), 7);
  EXPECT_EQ(map.Nearest(30, 40), -1);
  EXPECT_EQ(map.Nearest(50, 59), 7);
  EXPECT_EQ(map.Nearest(62, 52), 7) << "d² = 288 < 400";
  EXPECT_EQ(map.Nearest(65, 55), -1) << "d² = 450";
  EXPECT_EQ(map.Nearest(50, 40, 1), 7);
  EXPECT_EQ(map.Nearest(50, 40, 0), -1);
  // Subtracting 40 from INT_MIN would already overflow an int, before any squaring.
  EXPECT_EQ(map.Nearest(INT_MAX, INT_MIN), -1) << "far positions neither overflow nor find";
}

TEST(XYCPlotDataBase, TheNearestWinsAndTiesGoToTheFirstInScanOrder) {
  Mapped map;
  map.Put(40, 40, 1);
  map.Put(45, 40, 2);
  EXPECT_EQ(map.Nearest(44, 40), 2);
  map.Put(48, 30, 3);
  map.Put(52, 30, 4);
  EXPECT_EQ(map.Nearest(50, 30), 3) << "equal distance: the left one, scanned first";
  map.Put(60, 8, 5);
  map.Put(58, 10, 6);
  EXPECT_EQ(map.Nearest(60, 10), 5) << "equal distance: the upper row first";
}

TEST(XYCPlotDataBase, OffsetsShiftTheSearch) {
  Mapped map;
  map.Put(10, 10, 3);
  map.mapOffsetX = 100;
  map.mapOffsetY = 50;
  // The offset is subtracted from the position searched for: (110 - 100, 60 - 50) is the stored
  // (10, 10).
  EXPECT_EQ(map.Nearest(110, 60, 1), 3);
  EXPECT_EQ(map.Nearest(10, 10, 1), -1);
  // A restart with an offset set clears the map and the offsets.
  uint64_t cookie;
  // The size is unchanged here, so only the offsets can cause the clearing.
  ASSERT_TRUE(map.BeginPixelMap(100, 80, &cookie));
  map.EndPixelMap();
  EXPECT_TRUE(map.pixelMap.empty());
  EXPECT_EQ(map.mapOffsetX, 0);
  EXPECT_EQ(map.mapOffsetY, 0);
}

TEST(XYCPlotDataBase, BeginPixelMapKeepsTheMapForTheSameSizeOnly) {
  Mapped map;
  map.Put(1, 1, 1);
  uint64_t cookie;
  ASSERT_TRUE(map.BeginPixelMap(100, 80, &cookie));
  EXPECT_TRUE(map.mapping);
  EXPECT_FALSE(map.BeginPixelMap(100, 80, &cookie)) << "already mapping";
  map.EndPixelMap();
  EXPECT_EQ(map.pixelMap.size(), 1u) << "the same size keeps the entries";

  // Mapping has ended by now, so the size alone causes these refusals.
  EXPECT_FALSE(map.BeginPixelMap(0, 80, &cookie));
  EXPECT_FALSE(map.BeginPixelMap(100, -1, &cookie));
  EXPECT_EQ(map.pixelMap.size(), 1u) << "a refused size changes nothing";

  ASSERT_TRUE(map.BeginPixelMap(101, 80, &cookie));
  map.EndPixelMap();
  EXPECT_TRUE(map.pixelMap.empty()) << "a new size clears it";
  EXPECT_EQ(map.mapWidth, 101);
  EXPECT_EQ(map.mapHeight, 80);
}

TEST(XYCPlotDataBase, SettersReplaceOrKeepAndIgnorePositionsOutside) {
  Mapped map;
  map.SetPixel(3, 4, 1.5, 2.5, 10, RGB(1, 2, 3), 7);
  PixelMapEntry e;
  ASSERT_TRUE(map.GetPixel(3, 4, e));
  EXPECT_EQ(e.link, -1);
  EXPECT_EQ(e.x, 1.5);
  EXPECT_EQ(e.y, 2.5);
  EXPECT_EQ(e.index, 10);
  EXPECT_EQ(e.pass, 7);
  EXPECT_EQ(e.colour, RGB(1, 2, 3));

  map.SetPixel(3, 4, 0, 0, 11, 0, 8);  // replaces
  ASSERT_TRUE(map.GetPixel(3, 4, e));
  EXPECT_EQ(e.index, 11);
  map.AddPixelEntry(3, 4, PixelMapEntry{-1, 0, 0, 12, 9, 0});  // keeps the one there
  ASSERT_TRUE(map.GetPixel(3, 4, e));
  EXPECT_EQ(e.index, 11);
  map.AddPixelEntry(5, 4, PixelMapEntry{-1, 0, 0, 13, 9, 0});  // inserts
  ASSERT_TRUE(map.GetPixel(5, 4, e));
  EXPECT_EQ(e.index, 13);
  map.SetPixelEntry(5, 4, PixelMapEntry{-1, 0, 0, 14, 9, 0});  // replaces
  ASSERT_TRUE(map.GetPixel(5, 4, e));
  EXPECT_EQ(e.index, 14);
  // The key is px + py × width: (3, 4) and (3 + 100, 3) would share it without the checks.
  EXPECT_FALSE(map.GetPixel(103, 3, e));

  const size_t before = map.pixelMap.size();
  // Valid positions run from 0 to 99 across and 0 to 79 down; these lie just beyond each edge,
  // plus one whose key would overflow an int.
  for (auto [px, py] : {std::pair{-1, 0}, {100, 0}, {0, -1}, {0, 80}, {INT_MAX, INT_MAX}}) {
    map.SetPixel(px, py, 0, 0, 99, 0, 0);
    map.SetPixelEntry(px, py, PixelMapEntry{});
    map.AddPixelEntry(px, py, PixelMapEntry{});
    EXPECT_FALSE(map.GetPixel(px, py, e)) << px << "," << py;
  }
  EXPECT_EQ(map.pixelMap.size(), before);

  Points unmapped;  // no size yet: everything lies outside
  unmapped.SetPixel(0, 0, 0, 0, 1, 0, 0);
  EXPECT_TRUE(unmapped.pixelMap.empty());
  map.ClearPixelMap();
  EXPECT_TRUE(map.pixelMap.empty());
  EXPECT_EQ(map.Nearest(3, 4), -1);
}

TEST(XYCPlotDataBase, HintsComeFromTheMap) {
  Mapped map;
  map.Put(30, 20, 42);
  HintInfo hint;
  hint.xInPlot = 35;
  hint.yInPlot = 22;
  hint.hit = true;
  hint.text = u"kept";
  map.hintStale = true;
  ASSERT_TRUE(map.GetHint(0, &hint, TRect()));
  EXPECT_TRUE(hint.hit);
  EXPECT_EQ(hint.index, 42);
  // These are the stored point's coordinates, not the pointer's, which at (35, 22) would scale to
  // (17.5, 5.5).
  EXPECT_EQ(hint.dataX, 15);
  EXPECT_EQ(hint.dataY, 5);
  EXPECT_EQ(hint.text, u"kept") << "the text is the source's to write";
  EXPECT_FALSE(map.hintStale);

  // Now 30 pixels from the entry, a miss, which must also reset the hit flag left true by the
  // previous call.
  hint.xInPlot = 60;
  EXPECT_FALSE(map.GetHint(0, &hint, TRect()));
  EXPECT_FALSE(hint.hit);
  EXPECT_FALSE(map.GetHint(0, nullptr, TRect()));
}

}  // namespace
