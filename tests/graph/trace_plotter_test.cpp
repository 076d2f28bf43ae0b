#include "graph/trace_plotter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"

namespace {

using Lines = std::vector<std::string>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A trace of samples at firstX, firstX + stepX, ... whose values are rows below the plot's top;
// with the fixture's identity transforms a sample lands at (plot left + x, plot top + value).
class Trace : public MGraph1::YCPlotDataEx {
 public:
  bool GetTrace(int, int* count, double* firstX, double* stepX, const float** v, const COLORREF** c,
                COLORREF* single) override {
    *count = static_cast<int>(values.size());
    *firstX = this->firstX;
    *stepX = this->stepX;
    *v = values.data();
    *c = colours.empty() ? nullptr : colours.data();
    *single = colour;
    ++fetches;
    return true;
  }
  bool GetTraceEx(int series, int* count, double* fx, double* sx, const float** v,
                  const COLORREF** c, COLORREF* single, unsigned* f) override {
    *f = flags;
    return GetTrace(series, count, fx, sx, v, c, single);
  }
  std::vector<float> values;
  std::vector<COLORREF> colours;
  COLORREF colour = kBlue;
  unsigned flags = 0;
  double firstX = 10;
  double stepX = 20;
  int fetches = 0;
};

// A plot rectangle (10, 20, 210, 120) on a recording DC: 200 pixels wide, rows 20 to 119.
template <typename PlotterType>
struct Fixture {
  Fixture() {
    plotter.domainPixelTransform = &identity;
    plotter.rangePixelTransform = &identity;
    plotter.SetData(&trace, 0, false);
    platform::ClearRecording(dc);
  }
  ~Fixture() { DeleteDC(dc); }
  Lines Draw() {
    platform::ClearRecording(dc);
    TRect plot = kPlot;
    TRect clip = kPlot;
    plotter.Draw(dc, dc, plot, clip);
    return platform::RecordedLines(dc);
  }
  // The PolyPolyline records of the last draw.
  std::vector<platform::GdiRecord> Batches() const {
    std::vector<platform::GdiRecord> out;
    for (const auto& r : platform::RecordingOf(dc)->records)
      if (r.call == platform::GdiCall::kPolyPolyline) out.push_back(r);
    return out;
  }
  static constexpr TRect kPlot{10, 20, 210, 120};
  MGraph1::AxisTransform identity{1.0, 0.0};
  HDC dc = platform::CreateRecordingDC(400, 300);
  Trace trace;
  PlotterType plotter;
};

const std::string kBlackPen = "SelectObject(pen PS_SOLID 1 RGB(0,0,0))";
const std::string kBluePen = "SelectObject(pen PS_SOLID 1 RGB(0,0,255))";
const std::string kRestored = "SelectObject(pen PS_SOLID 0 RGB(0,0,0))";

TEST(YCPlotter, AMissingValueBreaksTheLine) {
  Fixture<MGraph1::YCPlotterEx> f;
  f.trace.values = {10, 20, kNaN, 30, 40};
  EXPECT_EQ(f.Draw(), (Lines{kBlackPen, kBluePen,
                             "PolyPolyline([(20,30),(40,40)],[(80,50),(100,60)])", kRestored}));
  EXPECT_FALSE(f.plotter.dirty);
  EXPECT_FALSE(f.trace.redrawPending);
}

TEST(YCPlotter, ASampleAboveThePlotIsCutAtTheTopAndGetsNoCross) {
  Fixture<MGraph1::YCPlotterEx> f;
  f.trace.values = {50, -30, 50};
  f.trace.flags = MGraph1::YCPlotDataEx::kMarkers;
  // Sample 0 at (10, 70) lies on the plot's left column, which the clip box leaves out, so
  // the segments are cut at the left and top. The crosses are at 96 dpi: half sizes 1.
  f.trace.firstX = 20;  // samples at x = 30, 50, 70
  EXPECT_EQ(f.Draw(),
            (Lines{kBlackPen, kBluePen,
                   "PolyPolyline([(29,71),(32,68)],[(29,69),(32,72)],"  // cross at (30, 70)
                   "[(42,20),(30,70)],"                                 // cut at the top
                   "[(57,20),(70,70)],"                                 // from the top
                   "[(69,71),(72,68)],[(69,69),(72,72)])",              // cross at (70, 70)
                   kRestored}));
}

TEST(YCPlotter, TheLastRowIsOnThePlotTheBottomIsNot) {
  Fixture<MGraph1::YCPlotterEx> f;
  f.trace.firstX = 20;
  f.trace.values = {50, 99, 50};  // row 119, bottom − 1: joined without clipping
  EXPECT_EQ(f.Draw(), (Lines{kBlackPen, kBluePen,
                             "PolyPolyline([(30,70),(50,119)],[(50,119),(70,70)])", kRestored}));
  f.trace.values = {50, 100, 50};  // row 120: off, cut at the clip box's last row, 118
  EXPECT_EQ(f.Draw(), (Lines{kBlackPen, kBluePen,
                             "PolyPolyline([(49,118),(30,70)],[(50,118),(70,70)])", kRestored}));
}

TEST(YCPlotter, SamplesOffTheSidesAndFarAwayAreClippedOrSkipped) {
  Fixture<MGraph1::YCPlotterEx> f;
  f.trace.firstX = -10;  // samples at x = 0, 20, 40
  f.trace.values = {50, 50, 1e30f};
  // (0, 70) is left of the plot: cut at the clip box's left, 11. The last sample is far
  // below: its row saturates, the segment is cut at row 118 and drawn from the cut end.
  EXPECT_EQ(f.Draw(), (Lines{kBlackPen, kBluePen,
                             "PolyPolyline([(11,70),(20,70)],[(20,118),(20,70)])", kRestored}));
  f.trace.values = {-1e30f, -std::numeric_limits<float>::infinity()};
  EXPECT_EQ(f.Draw(), (Lines{kBlackPen, kRestored}))
      << "both far above: nothing reaches the plot, and no pen of the trace's colour";
}

TEST(YCPlotter, CrossesWhenTheSamplesAreAtLeastFourPixelsApart) {
  for (int count : {30, 49, 50, 60}) {
    Fixture<MGraph1::YCPlotter> f;
    f.trace.firstX = 20;
    f.trace.stepX = 180.0 / count;
    f.trace.values.assign(count, 50);
    f.Draw();
    size_t polylines = 0;
    for (const auto& r : f.Batches()) polylines += r.counts.size();
    const bool crosses = count < 200 / 4;
    EXPECT_EQ(polylines, (count - 1) + (crosses ? 2 * count : 0)) << count;
  }
}

TEST(YCPlotter, BatchesAreTwoPointPolylinesFlushedPastA128PointBuffer) {
  Fixture<MGraph1::YCPlotter> f;
  f.trace.firstX = 20;
  f.trace.stepX = 4;
  f.trace.values.assign(45, 50);  // crosses: each sample adds up to six points
  f.Draw();
  const auto batches = f.Batches();
  ASSERT_GE(batches.size(), 2u);
  size_t points = 0;
  for (size_t i = 0; i < batches.size(); ++i) {
    for (int32_t n : batches[i].counts) EXPECT_EQ(n, 2);
    EXPECT_EQ(batches[i].points.size(), 2 * batches[i].counts.size());
    if (i + 1 < batches.size()) {
      EXPECT_GT(batches[i].points.size(), 128u);
      EXPECT_LE(batches[i].points.size(), 134u);
    }
    points += batches[i].points.size();
  }
  EXPECT_EQ(points, 2u * (44 + 2 * 45));
}

TEST(YCPlotter, PerSampleColoursSwitchThePenOnlyWhenTheColourChanges) {
  Fixture<MGraph1::YCPlotterEx> f;
  f.trace.values = {50, 50, 50, 50, 50};
  f.trace.colours = {kRed, kRed, kGreen, kGreen, kRed};
  // A segment between two samples on the plot is drawn in the earlier sample's colour.
  EXPECT_EQ(f.Draw(), (Lines{kBlackPen, "SelectObject(pen PS_SOLID 1 RGB(255,0,0))",
                             "MoveToEx(20,70)", "LineTo(40,70)", "MoveToEx(40,70)", "LineTo(60,70)",
                             "SelectObject(pen PS_SOLID 1 RGB(0,255,0))", "MoveToEx(60,70)",
                             "LineTo(80,70)", "MoveToEx(80,70)", "LineTo(100,70)",
                             "SelectObject(pen PS_SOLID 1 RGB(255,0,0))", kRestored}));
  // A clipped segment takes the later sample's colour; a NaN sample still uses its colour
  // entry, so the colours stay aligned with the samples.
  f.trace.firstX = 20;
  f.trace.values = {50, -30, kNaN, 50, 50};
  f.trace.colours = {kRed, kGreen, kBlue, kRed, kGreen};
  EXPECT_EQ(f.Draw(),
            (Lines{kBlackPen, "SelectObject(pen PS_SOLID 1 RGB(255,0,0))",
                   "SelectObject(pen PS_SOLID 1 RGB(0,255,0))", "MoveToEx(42,20)", "LineTo(30,70)",
                   "SelectObject(pen PS_SOLID 1 RGB(255,0,0))", "MoveToEx(90,70)", "LineTo(110,70)",
                   "SelectObject(pen PS_SOLID 1 RGB(0,255,0))", kRestored}));
}

TEST(YCPlotter, PenStyleAndWidthAndTheSourceIntervals) {
  Fixture<MGraph1::YCPlotterEx> f;
  f.trace.values = {50, 60};
  f.plotter.penStyle = PS_DOT;
  f.plotter.penWidth = 2.9f;
  f.plotter.SetDomain(0, 100);
  f.plotter.SetRange(-1, 1);
  f.trace.redrawPending = false;
  const Lines lines = f.Draw();
  EXPECT_EQ(lines.front(), "SelectObject(pen PS_DOT 2 RGB(0,0,0))");
  EXPECT_EQ(f.trace.domainMin, 0);
  EXPECT_EQ(f.trace.domainMax, 100);
  EXPECT_EQ(f.trace.rangeMin, -1);
  EXPECT_EQ(f.trace.rangeMax, 1);
  EXPECT_TRUE(f.trace.dataChanged) << "a new interval marks the source's data changed";
  EXPECT_FALSE(f.trace.redrawPending) << "and the fetch clears the redraw";
  f.trace.ClearDataChanged();
  f.Draw();
  EXPECT_FALSE(f.trace.dataChanged) << "the same interval changes nothing";
  EXPECT_EQ(f.trace.fetches, 2);

  f.trace.redrawPending = true;
  EXPECT_TRUE(f.plotter.IsDirty()) << "the source's pending redraw";
  f.trace.redrawPending = false;
  EXPECT_FALSE(f.plotter.IsDirty());
}

TEST(YCPlotter, NothingWithoutTransformsOrASourceOfItsKind) {
  Fixture<MGraph1::YCPlotterEx> f;
  f.trace.values = {50, 60};
  f.plotter.rangePixelTransform = nullptr;
  const Lines noTransform = f.Draw();
  EXPECT_TRUE(noTransform.empty());
  EXPECT_FALSE(f.plotter.dirty);

  class Other : public MGraph1::YCPlotData {
  } other;  // not a YCPlotDataEx
  f.plotter.rangePixelTransform = &f.identity;
  f.plotter.SetData(&other, 0, false);
  EXPECT_TRUE(f.Draw().empty());
  MGraph1::YCPlotter plain;
  plain.domainPixelTransform = plain.rangePixelTransform = &f.identity;
  plain.SetData(&other, 0, false);  // GetTrace of the base answers nothing
  TRect plot = f.kPlot, clip = f.kPlot;
  plain.Draw(f.dc, f.dc, plot, clip);
  EXPECT_TRUE(platform::RecordedLines(f.dc).empty());
}

TEST(YCPlotter, AShortTraceOnACairoImageSetsExactlyItsPixels) {
  HDC dc = platform::CreateImageDC(80, 50);
  ASSERT_NE(dc, nullptr);
  Trace trace;
  trace.firstX = 10;
  trace.stepX = 10;
  trace.values = {10, 20, 20, 10, 10};  // down 45°, across, up 45°, across
  MGraph1::AxisTransform identity{1.0, 0.0};
  MGraph1::YCPlotterEx plotter;
  plotter.domainPixelTransform = plotter.rangePixelTransform = &identity;
  plotter.SetData(&trace, 0, false);
  TRect plot(0, 0, 80, 50), clip = plot;
  plotter.Draw(dc, dc, plot, clip);

  // Each two-point polyline leaves out its last pixel, which the next one starts on; only the
  // trace's final pixel, (50, 10), is not drawn.
  std::set<std::pair<int, int>> expected;
  for (int i = 0; i < 10; ++i) {
    expected.insert({10 + i, 10 + i});
    expected.insert({20 + i, 20});
    expected.insert({30 + i, 20 - i});
    expected.insert({40 + i, 10});
  }
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 80; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      const bool inTrace = expected.count({x, y}) != 0;
      EXPECT_EQ(pixel, inTrace ? kBlue : RGB(255, 255, 255)) << x << "," << y;
    }
  }
  DeleteDC(dc);
}

}  // namespace
