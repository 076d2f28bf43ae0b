/*
 * Scatter series are drawn through an XYCPlotter and checked in two ways: as the list of GDI calls
 * on a recording DC, or as pixels on an image DC. A Points object supplies the data and also
 * receives results, since the pixel map, the legend box and the redraw flags are read back from it
 * after a draw. Identity transforms make data units equal to pixels from the plot's corner, so
 * expected coordinates can be worked out by hand. The plotter needs its transforms and its data
 * set before Draw. The image tests compare with shapes drawn by plain GDI, with computed pixel
 * sets or with a golden picture.
 */
#include "graph/scatter_plotter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "tests/graph/image_pixels.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::XYCPlotData;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class Points : public XYCPlotData {
 public:
  // The pointers lead into the object's own vectors, so these must not change while a draw is
  // using them. The count comes from x alone: y, and colours when not empty, need at least as many
  // entries. Empty colours give a null pointer, which leaves the single colour in force.
  bool GetPoints(int, int* count, int* first, const float** px, const float** py,
                 const COLORREF** c, COLORREF* single, unsigned* f) override {
    *count = static_cast<int>(x.size());
    *first = firstIndex;
    *px = x.data();
    *py = y.data();
    *c = colours.empty() ? nullptr : colours.data();
    *single = colour;
    *f = flags;
    // Counted before the answer is returned, so a refused fetch counts too.
    ++fetches;
    // A refusal still fills in the outputs. A test that sets answers to false therefore shows that
    // the return value stops the draw, not a lack of points.
    return answers;
  }
  // GetPoints ignores the series number, so this is the one place where the source turns down a
  // series other than 0.
  bool HasSeries(int s) override { return s == 0; }
  std::vector<float> x, y;
  std::vector<COLORREF> colours;
  COLORREF colour = kBlue;
  unsigned flags = XYCPlotData::kMarkers;
  int firstIndex = 0;
  bool answers = true;
  int fetches = 0;
};

// A plot rectangle (10, 20, 210, 120) on a recording DC with identity transforms: a point
// (x, y) lands at pixel (10 + x, 20 + y). Markers are 2 points, 2 pixels at 96 dpi.
struct Fixture {
  // The plotter is given pointers to members of this same object. A copied fixture would have a
  // plotter that still refers to the original's transform and points.
  Fixture() {
    plotter.domainPixelTransform = &identity;
    plotter.rangePixelTransform = &identity;
    plotter.SetData(&points, 0, false);
  }
  ~Fixture() { DeleteDC(dc); }
  // The recording is cleared first, so the lines returned belong to this draw alone, and Count
  // afterwards sees the same lines.
  Lines Draw() {
    platform::ClearRecording(dc);
    TRect plot = kPlot, clip = kPlot;
    plotter.Draw(dc, dc, plot, clip);
    return platform::RecordedLines(dc);
  }
  // Searching backwards from position 0 can match at the start of the line only, which makes this
  // a prefix test.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : platform::RecordedLines(dc))
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  // Cells are counted from the plot's corner, not from the DC's: the point (40, 30) is cell (40,
  // 30) although it is drawn at pixel (50, 50). A cell without an entry gives −1, which no point
  // index can equal.
  int MapIndex(int cellX, int cellY) {
    MGraph1::PixelMapEntry e;
    return points.GetPixel(cellX, cellY, e) ? e.index : -1;
  }
  static constexpr TRect kPlot{10, 20, 210, 120};
  MGraph1::AxisTransform identity{1.0, 0.0};
  HDC dc = platform::CreateRecordingDC(400, 300);
  Points points;
  MGraph1::XYCPlotter plotter;
};

// A draw that gets its data selects the black pen first and puts the old pen back last, even if no
// point is visible. A draw that gets no data records nothing, so an empty list and {kBlack,
// kRestored} are different results.
const std::string kBlack = "SelectObject(pen PS_SOLID 1 RGB(0,0,0))";
const std::string kBluePen = "SelectObject(pen PS_SOLID 1 RGB(0,0,255))";
const std::string kRestored = "SelectObject(pen PS_SOLID 0 RGB(0,0,0))";

// The cross at (x, y) with half sizes 2 and a pen one pixel wide.
Lines Cross(int x, int y) {
  // LineTo leaves out its end pixel, so the strokes aim one pixel past the half size. For x = 50 a
  // stroke runs from 48 to 53 and covers 48 to 52.
  auto p = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b) + ")"; };
  return {"MoveToEx(" + p(x - 2, y + 2), "LineTo(" + p(x + 3, y - 3), "MoveToEx(" + p(x - 2, y - 2),
          "LineTo(" + p(x + 3, y + 3)};
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(XYCPlotter, EdgeCases) {
  // The strokes are the complete recording in order, so an extra call or a swapped pen fails the
  // case. The map is complete too: a cell that is not listed must not be there.
  struct Case {
    const char* name;
    std::vector<float> x, y;
    std::vector<COLORREF> colours;
    unsigned flags;
    float penWidth;
    Lines strokes;
    std::map<std::pair<int, int>, int> map;  // cell -> index
  };
  const std::string red = "SelectObject(pen PS_SOLID 1 RGB(255,0,0))";
  const std::string green = "SelectObject(pen PS_SOLID 1 RGB(0,255,0))";
  // Positions are truncated: 40.5 falls in column 40, and 98.9 lands on row 118, which is still on
  // the plot, while 99 lands on 119, which is not. In the line case the value −50 is row −30. From
  // (70, 50) to (110, −30) the line climbs 80 rows in 40 columns, so it meets the top row 20 after
  // 15 columns, at x = 85. On the way down to (150, 50) it enters after 25 columns, at x = 135.
  const Case kCases[] = {
      {"one colour on one pixel: one marker, the later index kept",
       {40, 40.5f},
       {30, 30.2f},
       {},
       XYCPlotData::kMarkers,
       1.0f,
       Join({{kBlack, kBluePen}, Cross(50, 50), {kRestored}}),
       {{{40, 30}, 1}}},
      {"two colours on one pixel: two markers",
       {40, 40.5f},
       {30, 30.2f},
       {kRed, kGreen},
       XYCPlotData::kMarkers,
       1.0f,
       Join({{kBlack, red}, Cross(50, 50), {green}, Cross(50, 50), {kRestored}}),
       {{{40, 30}, 1}}},
      {"a NaN y: a tick on the top edge, not in the map",
       {40},
       {kNaN},
       {},
       XYCPlotData::kMarkers,
       1.0f,
       {kBlack, kBluePen, "MoveToEx(48,20)", "LineTo(53,20)", kRestored},
       {}},
      {"x not finite: off the plot",
       {kNaN, kInf, -kInf},
       {30, 30, 30},
       {},
       XYCPlotData::kMarkers,
       1.0f,
       {kBlack, kRestored},
       {}},
      {"the row bottom − 1 is off, the one above on",
       {40, 60},
       {99, 98.9f},
       {},
       XYCPlotData::kMarkers,
       1.0f,
       Join({{kBlack, kBluePen}, Cross(70, 118), {kRestored}}),
       {{{60, 98}, 1}}},
      {"right edge off, left edge on",
       {200, 0},
       {30, 30},
       {},
       XYCPlotData::kMarkers,
       1.0f,
       Join({{kBlack, kBluePen}, Cross(10, 50), {kRestored}}),
       {{{0, 30}, 1}}},
      {"a pen two pixels wide: the cross one pixel shorter",
       {40},
       {30},
       {},
       XYCPlotData::kMarkers,
       2.0f,
       {"SelectObject(pen PS_SOLID 2 RGB(0,0,0))", "SelectObject(pen PS_SOLID 2 RGB(0,0,255))",
        "MoveToEx(48,52)", "LineTo(52,48)", "MoveToEx(48,48)", "LineTo(52,52)", kRestored},
       {{{40, 30}, 0}}},
      {"without markers a pixel per visible point",
       {40, 41, 41.5f, 300},
       {30, 31, 31.5f, 30},
       {},
       0,
       1.0f,
       {kBlack, "SetPixel(50,50,RGB(0,0,255))", "SetPixel(51,51,RGB(0,0,255))", kRestored},
       {{{40, 30}, 0}, {{41, 31}, 2}}},
      {"without markers a NaN y sets nothing", {40}, {kNaN}, {}, 0, 1.0f, {kBlack, kRestored}, {}},
      {"no map: every marker drawn, nothing recorded",
       {40, 40},
       {30, 30},
       {},
       XYCPlotData::kMarkers | XYCPlotData::kNoPixelMap,
       1.0f,
       Join({{kBlack, kBluePen}, Cross(50, 50), Cross(50, 50), {kRestored}}),
       {}},
      {"lines: joined, cut at the top edge, drawn from the cut end",
       {20, 60, 100, 140},
       {30, 30, -50, 30},
       {},
       XYCPlotData::kLines,
       1.0f,
       {kBlack, "SetPixel(30,50,RGB(0,0,255))", kBluePen, "MoveToEx(30,50)", "LineTo(70,50)",
        "SetPixel(70,50,RGB(0,0,255))", "MoveToEx(85,20)", "LineTo(70,50)", "MoveToEx(135,20)",
        "LineTo(150,50)", "SetPixel(150,50,RGB(0,0,255))", kRestored},
       {{{20, 30}, 0}, {{60, 30}, 1}, {{140, 30}, 3}}},
      {"lines: a NaN y is joined to nothing",
       {20, 40, 60},
       {30, kNaN, 30},
       {},
       XYCPlotData::kLines | XYCPlotData::kMarkers,
       1.0f,
       Join({{kBlack, kBluePen},
             Cross(30, 50),
             {"MoveToEx(48,20)", "LineTo(53,20)"},
             Cross(70, 50),
             {kRestored}}),
       {{{20, 30}, 0}, {{60, 30}, 2}}},
  };
  for (const Case& c : kCases) {
    // A new fixture per case keeps map entries and flags of one case out of the next.
    Fixture f;
    f.points.x = c.x;
    f.points.y = c.y;
    f.points.colours = c.colours;
    f.points.flags = c.flags;
    f.plotter.penWidth = c.penWidth;
    EXPECT_EQ(f.Draw(), c.strokes) << c.name;
    std::map<std::pair<int, int>, int> map;
    // A key is row × plot width + column, and the fixture's plot is 200 wide. Cell (40, 30) has
    // key 6040, which gives back 40 as remainder and 30 as quotient. Another plot width in the
    // fixture needs the same change here.
    for (const auto& [key, entry] : f.points.pixelMap)
      map[{static_cast<int>(key % 200), static_cast<int>(key / 200)}] = entry.index;
    EXPECT_EQ(map, c.map) << c.name;
    EXPECT_FALSE(f.plotter.dirty) << c.name;
    EXPECT_FALSE(f.points.mapping) << c.name;
  }
}

// The hovered cell (41, 99) is one column from the point that is off the plot, but 4 columns and 9
// rows from the drawn one. Getting the drawn one shows that the search goes by the map, not by the
// nearest data. Its index is 100 + 1: the series' first index plus the position in the arrays.
TEST(XYCPlotter, HoverFindsOnlyWhatWasDrawn) {
  Fixture f;
  f.points.x = {40, 45};
  f.points.y = {99, 90};  // the first on row bottom − 1: off
  f.points.firstIndex = 100;
  f.Draw();
  MGraph1::HintInfo hint;
  hint.xInPlot = 41;
  hint.yInPlot = 99;
  ASSERT_TRUE(f.points.GetHint(0, &hint, TRect()));
  EXPECT_EQ(hint.index, 101) << "the point drawn, with the series' first index";
  EXPECT_EQ(hint.dataX, 45);
  hint.xInPlot = 22;
  EXPECT_FALSE(f.points.GetHint(0, &hint, TRect())) << "the point off the plot is not mapped";
}

TEST(XYCPlotter, CoveredMarkersAreSkippedAndTheMapKeepsTheLastIndex) {
  Fixture f;
  // The fixed seed repeats the same points in each run. 2000 points on about 12 × 12 pixels make
  // sure that most of them cover an earlier one.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> position(0.0f, 12.0f);
  std::map<std::pair<int, int>, int> last;
  for (int i = 0; i < 2000; ++i) {
    const float x = 30 + position(rng), y = 30 + position(rng);
    f.points.x.push_back(x);
    f.points.y.push_back(y);
    // Assignment overwrites, so a cell ends up with the last index that fell on it, as the
    // plotter's map must. The cast truncates in the same way as the plotter does.
    last[{static_cast<int>(x), static_cast<int>(y)}] = i;
  }
  f.Draw();
  EXPECT_EQ(f.Count("MoveToEx"), 2 * static_cast<int>(last.size()))
      << "one cross per distinct pixel";
  ASSERT_EQ(f.points.pixelMap.size(), last.size());
  for (const auto& [cell, index] : last) EXPECT_EQ(f.MapIndex(cell.first, cell.second), index);

  // The next draw is a new pass: the same pixels are drawn again, and the map is rebuilt.
  f.Draw();
  // Draw cleared the recording, so this is the count of the second pass alone. Had the old map
  // entries still hidden markers, it would be 0.
  EXPECT_EQ(f.Count("MoveToEx"), 2 * static_cast<int>(last.size()));
  EXPECT_EQ(f.points.fetches, 2);
}

TEST(XYCPlotter, OnePenPerColourChange) {
  Fixture f;
  // Four runs of equal colour: red, green, red, blue. Red counts twice, because a pen is selected
  // at a change of colour and not once per distinct colour.
  f.points.colours = {kRed, kRed, kGreen, kGreen, kGreen, kRed, kBlue, kBlue};
  // The points lie 10 pixels apart, so none is skipped as covered and all 8 crosses of two strokes
  // are drawn.
  for (int i = 0; i < 8; ++i) {
    f.points.x.push_back(20.0f + 10 * i);
    f.points.y.push_back(40);
  }
  f.Draw();
  EXPECT_EQ(f.Count("SelectObject(pen"), 1 + 4 + 1) << "black, red, green, red, blue, restored";
  EXPECT_EQ(f.Count("MoveToEx"), 16);
}

TEST(XYCPlotter, AppendedPointsKeepTheMapAndOtherDrawsRebuildIt) {
  Fixture f;
  f.points.x = {40};
  f.points.y = {30};
  f.Draw();
  ASSERT_EQ(f.MapIndex(40, 30), 0);
  // Only appended: the cell of the old point stays, and its marker is drawn again since it is
  // from another pass.
  f.points.x = {60};
  f.points.y = {30};
  // The source now holds just the new point, as its element 0. The old cell can therefore have its
  // entry from the earlier draw only. With redrawPending off, it is this flag that makes the
  // plotter dirty.
  f.points.pointsAppended = true;
  f.points.redrawPending = false;
  EXPECT_TRUE(f.plotter.IsDirty());
  f.Draw();
  EXPECT_FALSE(f.points.pointsAppended);
  EXPECT_EQ(f.MapIndex(40, 30), 0);
  EXPECT_EQ(f.MapIndex(60, 30), 0);
  EXPECT_FALSE(f.plotter.IsDirty());
  // A plain draw refetches and starts the map anew.
  f.Draw();
  // The previous draw cleared pointsAppended, so this one drops the old entries, and the source no
  // longer has a point at (40, 30).
  EXPECT_EQ(f.MapIndex(40, 30), -1);
}

TEST(XYCPlotter, IntervalsAndFailures) {
  Fixture f;
  f.points.x = {40};
  f.points.y = {30};
  f.points.redrawPending = false;
  // The plotter passes its interval on to the source and marks the source as changed and waiting
  // for a redraw.
  f.plotter.SetDomain(0, 200);
  EXPECT_TRUE(f.points.dataChanged && f.points.redrawPending);
  EXPECT_EQ(f.points.domainMin, 0);
  EXPECT_EQ(f.points.domainMax, 200);
  EXPECT_TRUE(f.plotter.HasDataChanged());
  // Both marks are taken back, so that the next two calls can be seen to set neither of them.
  f.points.SetDataChanged(false);
  f.points.redrawPending = false;
  f.plotter.SetDomain(0, 200);  // unchanged
  f.plotter.SetRange(5, 5);     // not a proper interval
  EXPECT_FALSE(f.points.redrawPending);
  EXPECT_FALSE(f.plotter.HasDataChanged());
  f.plotter.SetRange(-1, 1);
  EXPECT_EQ(f.points.rangeMin, -1);
  EXPECT_TRUE(f.points.redrawPending);

  f.points.answers = false;  // a failed fetch draws nothing but leaves the plotter clean
  // Set by hand, since the plotter may be clean already and the check after the draw would then
  // prove nothing.
  f.plotter.dirty = true;
  EXPECT_TRUE(f.Draw().empty());
  EXPECT_FALSE(f.plotter.dirty);
  f.points.answers = true;
  // The source answers again, so the empty recording below is due to the series number alone.
  f.plotter.series = 1;  // a series the source does not have
  f.plotter.dirty = true;
  EXPECT_TRUE(f.Draw().empty());
  EXPECT_FALSE(f.plotter.dirty);

  // Derived from the common base but not from XYCPlotData, so the plotter has no way to fetch
  // points from it.
  class NotPoints : public MGraph1::PlotDataBase {
  } other;
  f.plotter.SetData(&other, 0, false);
  f.plotter.dirty = true;
  EXPECT_TRUE(f.Draw().empty());
  EXPECT_TRUE(f.plotter.dirty) << "no source of its kind: the plotter stays dirty";
  EXPECT_TRUE(f.plotter.HasDataChanged());
}

TEST(XYCPlotter, MarkerSizesComeFromTheAttributeDcOrTheDc) {
  Fixture f;
  f.points.x = {40};
  f.points.y = {30};
  f.plotter.markerWidth = 6;   // 8 pixels at 96 dpi
  f.plotter.markerHeight = 0;  // at least 2
  platform::ClearRecording(f.dc);
  TRect plot = f.kPlot, clip = f.kPlot;
  f.plotter.Draw(f.dc, nullptr, plot, clip);
  // Records 0 and 1 are the two pens. The half width 8 gives 50 − 8 = 42 and 50 + 8 + 1 = 59; the
  // half height 2 gives 52 and 50 − 2 − 1 = 47.
  EXPECT_EQ(platform::RecordedLines(f.dc)[2], "MoveToEx(42,52)");
  EXPECT_EQ(platform::RecordedLines(f.dc)[3], "LineTo(59,47)");
}

// Each shape once at (50, 50) on a 100 x 100 image whose plot is the whole image; half sizes
// 2, so e = f = 5.
graph_test::Pixels DrawShape(unsigned flags) {
  HDC dc = platform::CreateImageDC(100, 100);
  Points points;
  points.x = {50};
  points.y = {50};
  points.colour = kBlue;
  // With no shape flag added the marker is the cross.
  points.flags = XYCPlotData::kMarkers | flags;
  MGraph1::AxisTransform identity{1.0, 0.0};
  MGraph1::XYCPlotter plotter;
  plotter.domainPixelTransform = plotter.rangePixelTransform = &identity;
  plotter.SetData(&points, 0, false);
  TRect plot(0, 0, 100, 100), clip = plot;
  plotter.Draw(dc, dc, plot, clip);
  graph_test::Pixels pixels = graph_test::ReadPixels(dc, 100, 100);
  DeleteDC(dc);
  return pixels;
}

// The same shape drawn by the test from the marker table with plain GDI calls.
graph_test::Pixels DrawExpected(const std::function<void(HDC, HBRUSH)>& draw) {
  HDC dc = platform::CreateImageDC(100, 100);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  HGDIOBJ old = SelectObject(dc, pen);
  HBRUSH brush = CreateSolidBrush(kBlue);
  draw(dc, brush);
  // A GDI object must not be deleted while it is selected into a DC, so the old pen goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(pen);
  DeleteObject(brush);
  graph_test::Pixels pixels = graph_test::ReadPixels(dc, 100, 100);
  DeleteDC(dc);
  return pixels;
}

void FillPolygon(HDC dc, HBRUSH brush, std::vector<POINT> points) {
  // Filling a region uses the brush alone. Polygon would also trace the outline with the selected
  // pen and so take in edge pixels that a filled marker leaves out.
  HRGN region = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
  FillRgn(dc, region, brush);
  DeleteObject(region);
}

// Needs at least one point. Each segment leaves out its end pixel and the next one starts there,
// so a closed outline has to repeat its first point at the end.
void Strokes(HDC dc, std::vector<POINT> points) {
  MoveToEx(dc, points[0].x, points[0].y, nullptr);
  for (size_t i = 1; i < points.size(); ++i) LineTo(dc, points[i].x, points[i].y);
}

// Collects the pixels that are not white. A blended edge pixel is neither white nor pure blue and
// fails the check here, so comparing positions is enough for the callers.
std::set<std::pair<int, int>> Set(const graph_test::Pixels& p) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = p.At(x, y);
      if (c != RGB(255, 255, 255)) {
        EXPECT_EQ(c, kBlue) << x << "," << y;
        out.insert({x, y});
      }
    }
  return out;
}

TEST(XYCPlotter, EveryMarkerShapeIsPixelExact) {
  struct Case {
    const char* name;
    unsigned flags;
    std::function<void(HDC, HBRUSH)> expected;
  };
  // Filled shapes and the open diamond reach the full 5 pixels from the centre, 45 to 55. The
  // other open shapes run from 46 to 54, one pixel further in. The last case sets two shape flags
  // and expects a single shape.
  const Case kCases[] = {
      {"filled up triangle", XYCPlotData::kFilledUpTriangle,
       [](HDC dc, HBRUSH b) {
         FillPolygon(dc, b, {{50, 45}, {45, 55}, {55, 55}});
       }},
      {"filled square", XYCPlotData::kFilledSquare,
       [](HDC dc, HBRUSH b) {
         const RECT r{45, 45, 55, 55};
         FillRect(dc, &r, b);
       }},
      {"filled diamond", XYCPlotData::kFilledDiamond,
       [](HDC dc, HBRUSH b) {
         FillPolygon(dc, b, {{45, 50}, {50, 55}, {55, 50}, {50, 45}});
       }},
      {"filled down triangle", XYCPlotData::kFilledDownTriangle,
       [](HDC dc, HBRUSH b) {
         FillPolygon(dc, b, {{50, 55}, {45, 45}, {55, 45}});
       }},
      {"open up triangle", XYCPlotData::kOpenUpTriangle,
       [](HDC dc, HBRUSH) {
         Strokes(dc, {{50, 46}, {46, 54}, {54, 54}, {50, 46}});
       }},
      {"open square", XYCPlotData::kOpenSquare,
       [](HDC dc, HBRUSH) {
         Strokes(dc, {{46, 54}, {54, 54}, {54, 46}, {46, 46}, {46, 54}});
       }},
      {"open diamond", XYCPlotData::kOpenDiamond,
       [](HDC dc, HBRUSH) {
         Strokes(dc, {{45, 50}, {50, 55}, {55, 50}, {50, 45}, {45, 50}});
       }},
      {"open down triangle", XYCPlotData::kOpenDownTriangle,
       [](HDC dc, HBRUSH) {
         Strokes(dc, {{50, 54}, {46, 46}, {54, 46}, {50, 54}});
       }},
      {"cross", 0,
       [](HDC dc, HBRUSH) {
         Strokes(dc, {{48, 52}, {53, 47}});
         Strokes(dc, {{48, 48}, {53, 53}});
       }},
      {"the first shape in table order wins",
       XYCPlotData::kOpenSquare | XYCPlotData::kFilledDiamond,
       [](HDC dc, HBRUSH b) {
         FillPolygon(dc, b, {{45, 50}, {50, 55}, {55, 50}, {50, 45}});
       }},
  };
  for (const Case& c : kCases) {
    const auto drawn = Set(DrawShape(c.flags));
    // Two blank images would be equal, so the comparison below means something only if the shape
    // left pixels.
    EXPECT_FALSE(drawn.empty()) << c.name;
    EXPECT_EQ(drawn, Set(DrawExpected(c.expected))) << c.name;
  }
  // Where the pixels follow from the table alone: the square covers [45, 55) both ways, the
  // open diamond the pixels at |dx| + |dy| = 5, the cross the two diagonals of [48, 52].
  std::set<std::pair<int, int>> square, diamond, cross, openSquare;
  for (int y = 45; y < 55; ++y)
    for (int x = 45; x < 55; ++x) square.insert({x, y});
  // Unlike the square, the open diamond includes column and row 55, hence the inclusive bounds. It
  // has 20 pixels.
  for (int y = 45; y <= 55; ++y)
    for (int x = 45; x <= 55; ++x)
      if (std::abs(x - 50) + std::abs(y - 50) == 5) diamond.insert({x, y});
  // Both diagonals pass through (50, 50), which the set keeps once, so the cross has 9 pixels.
  for (int i = 0; i < 5; ++i) {
    cross.insert({48 + i, 52 - i});
    cross.insert({48 + i, 48 + i});
  }
  for (int i = 46; i <= 54; ++i) {
    openSquare.insert({i, 46});
    openSquare.insert({i, 54});
    openSquare.insert({46, i});
    openSquare.insert({54, i});
  }
  EXPECT_EQ(Set(DrawShape(XYCPlotData::kFilledSquare)), square);
  EXPECT_EQ(Set(DrawShape(XYCPlotData::kOpenDiamond)), diamond);
  EXPECT_EQ(Set(DrawShape(0)), cross);
  EXPECT_EQ(Set(DrawShape(XYCPlotData::kOpenSquare)), openSquare);
}

// The legend (a row per shape) and the error box on a 240 x 140 image.
graph_test::Pixels DrawLegendAndErrorBox(Points& points) {
  // The points belong to the caller because the draw writes the legend's box into them, and the
  // caller checks it afterwards.
  HDC dc = platform::CreateImageDC(240, 140);
  points.x = {30, 60, 90, 120};
  points.y = {70, 40, 60, 30};
  points.colour = RGB(200, 0, 0);
  points.flags = XYCPlotData::kMarkers | XYCPlotData::kLegend | XYCPlotData::kFilledSquare |
                 XYCPlotData::kOpenDiamond;
  points.seriesLabel = u"Unit 1";
  points.legendRow = 0;
  points.errorBoxX = 150;
  points.errorBoxY = 60;
  points.errorBoxScale = 3;
  points.errorBoxColour = RGB(0, 128, 0);
  MGraph1::AxisTransform identity{1.0, 0.0};
  MGraph1::XYCPlotter plotter;
  plotter.domainPixelTransform = plotter.rangePixelTransform = &identity;
  plotter.SetData(&points, 0, false);
  TRect plot(20, 10, 230, 130), clip = plot;
  plotter.Draw(dc, dc, plot, clip);
  graph_test::Pixels pixels = graph_test::ReadPixels(dc, 240, 140);
  DeleteDC(dc);
  return pixels;
}

TEST(XYCPlotter, TheLegendAndTheErrorBoxMatchTheirGoldenPicture) {
  Points points;
  const graph_test::Pixels drawn = DrawLegendAndErrorBox(points);
  const graph_test::Pixels golden =
      graph_test::ReadPng(graph_test::GoldenPath("scatter_legend.png"));
  // These stop the test, since the pixel loop below reads both pictures with the size of the drawn
  // one.
  ASSERT_EQ(golden.width, drawn.width) << "golden picture missing or of another size";
  ASSERT_EQ(golden.height, drawn.height);
  // The legend's font on an image DC (9 points at 96 dpi) gives the text column:
  // x0 + trunc(r / 2 + 15 × average width), r = trunc(1.5 × height).
  HDC probe = platform::CreateImageDC(10, 10);
  // The measured font has to be the one the legend uses: 9 points × 96 / 72 = 12 pixels. With
  // another font all the expected positions below would shift.
  HFONT font = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, 0,
                           0, 34, u"MS Shell Dlg 2");
  HGDIOBJ old = SelectObject(probe, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(probe, &tm);
  SelectObject(probe, old);
  DeleteObject(font);
  DeleteDC(probe);
  const int r = static_cast<int>(tm.tmHeight * 1.5);
  // One pixel inside the plot's left edge, which is 20.
  const int x0 = 21;
  EXPECT_EQ(points.legendLeft, x0);
  EXPECT_EQ(points.legendRowHeight, r);
  EXPECT_EQ(points.legendTop, 10 - static_cast<int>(tm.tmHeight * 0.5));
  EXPECT_EQ(points.legendBottom, points.legendTop + 2 * r) << "two rows";
  // Text is drawn by Pango, which may place an antialiased edge differently from one version
  // to the next: inside the labels' box some pixels may differ a little; elsewhere none.
  const int textLeft = x0 + static_cast<int>(r * 0.5 + tm.tmAveCharWidth * 15);
  const RECT text{textLeft, points.legendTop, points.legendRight + 4, points.legendBottom};
  int textPixels = 0, textDiffering = 0;
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      const COLORREF a = drawn.At(x, y), b = golden.At(x, y);
      // The box is half open: its right column and bottom row already count as outside and must
      // match exactly.
      const bool inText = x >= text.left && x < text.right && y >= text.top && y < text.bottom;
      if (!inText) {
        EXPECT_EQ(a, b) << x << "," << y;
        continue;
      }
      ++textPixels;
      // The largest difference among the three channels, so a shift in one colour is not averaged
      // away.
      const int d =
          std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                    std::abs(GetBValue(a) - GetBValue(b))});
      if (d > 64) ++textDiffering;
    }
  }
  // An empty box would satisfy the limit below with 0 of 0 pixels.
  EXPECT_GT(textPixels, 200) << "the labels' box";
  // Up to one text pixel in twenty may be off by more than 64: of 1000, at most 50.
  EXPECT_LE(textDiffering, textPixels / 20) << "of " << textPixels << " text pixels";
}

}  // namespace

namespace {

TEST(XYCPlotter, TheLegendFontIsMsShellDlg2AtNinePoints) {
  Fixture f;
  f.points.x = {40};
  f.points.y = {30};
  f.points.flags = XYCPlotData::kMarkers | XYCPlotData::kLegend;
  f.points.legendRow = 1;
  f.points.seriesLabel = u"Unit 3";
  const Lines lines = f.Draw();
  // 9 points at 96 dpi are 12 pixels; the recording DC's text cell is then 12 high and every
  // character 6 wide: row height 18, line length 90, text column 99, text offset 6.
  const Lines legend(lines.begin() + 6, lines.end());
  // The six records skipped are the two pens and the four calls of the cross. The sample line runs
  // from 11 + 18 = 29 to 11 + 90 = 101, its marker sits midway at x = 65, and the text starts at
  // 11 + 99 = 110. The font and the pen are both put back at the end.
  EXPECT_EQ(legend, (Lines{"SelectObject(font \"MS Shell Dlg 2\" 12 400 esc 0)",
                           "SetTextAlign(TA_LEFT|TA_TOP)", "MoveToEx(29,38)", "LineTo(101,38)",
                           "TextOutW(110,32,\"Unit 3\")", "MoveToEx(63,40)", "LineTo(68,35)",
                           "MoveToEx(63,36)", "LineTo(68,41)", "SetTextAlign(TA_LEFT|TA_TOP)",
                           "SelectObject(font \"System\" 16 700 esc 0)", kRestored}));
  EXPECT_EQ(f.points.legendLeft, 11);
  // Six characters of 6 pixels, widened by 1.3, are 46.8, cut to 46. The right edge is then 11 +
  // 46 + 99 = 156.
  EXPECT_EQ(f.points.legendRight, 11 + static_cast<int>(6 * 6 * 1.3) + 99);
  // The plot's top less half a text cell, plus one row for legendRow 1: 20 − 6 + 18.
  EXPECT_EQ(f.points.legendTop, 32);
  EXPECT_EQ(f.points.legendBottom, 50);
  EXPECT_EQ(f.points.legendRowHeight, 18);
}

}  // namespace
