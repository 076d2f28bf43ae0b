/*
 * Checks how BinPlotter turns binned values into GDI strokes. A source with preset values feeds
 * the plotter through GetBins; the plotter maps them with two axis transforms and draws either on
 * a recording DC, whose calls are compared as text or reduced to a shape, or on a Cairo image,
 * whose pixels are checked. Transforms, source, bin size, domain and style are set before drawing,
 * and the source stays with the test, since the plotter gets a plain pointer without ownership.
 * The remaining tests cover refused arguments, the dirty flag and hints.
 */
#include "graph/bin_plotter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/xqmk.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "tests/graph/image_pixels.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::BinPlotter;

// Bins of the test's own values from origin, whatever the request's interval.
class FixedBins : public MGraph1::BinPlotDataV3 {
 public:
  // Lends out a pointer into the values vector, so the vector must not be resized while a
  // request's result is in use. The count ignores the requested interval, which lets a test supply
  // fewer or more bins than the domain holds. A false return stands for a failed fetch and leaves
  // the request unfilled.
  bool GetBins(MGraph1::BinRequest& r) override {
    ++fetches;
    if (!answers) return false;
    r.origin = r.min + originShift;
    r.count = static_cast<int>(values.size());
    r.values = values.data();
    return true;
  }
  std::vector<float> values;
  double originShift = 0.0;
  bool answers = true;
  int fetches = 0;
};

// The plot rectangle (10, 20, 110, 120) on a recording DC: columns 10 to 109, rows 20 to 119,
// base = 118. x maps to column 10 + 10 x (bins of 1 are 10 pixels wide over [0, 10]); a value
// v to row 120 − v: 0 on the bottom, 1 on bottom − 1, 120 far above the top.
struct Fixture {
  // The plotter holds the addresses of the transforms and the source, so a test can still change
  // f.bins after construction without another SetData. The dense tests pass scale 0.5 with a
  // domain of 200, which again spans the plot's 100 pixels.
  explicit Fixture(int style, double scale = 10.0, double domainMax = 10.0) : xt{scale, 0.0} {
    plotter.domainPixelTransform = &xt;
    plotter.rangePixelTransform = &yt;
    plotter.SetData(&bins, 0, false);
    plotter.SetBinSize(1.0);
    plotter.SetDomain(0, domainMax);
    plotter.SetRange(0, 100);
    plotter.SetStyle(style);
  }
  ~Fixture() { DeleteDC(dc); }
  // Clears the recording first, so that the returned lines belong to this draw alone and one
  // fixture can draw repeatedly.
  Lines Draw() {
    platform::ClearRecording(dc);
    TRect plot = kPlot, clip = kPlot;
    plotter.Draw(dc, dc, plot, clip);
    return platform::RecordedLines(dc);
  }
  static constexpr TRect kPlot{10, 20, 110, 120};
  MGraph1::AxisTransform xt;
  // The row is (v − 100) × −1 + 20 = 120 − v, so 100 falls on the top row 20 and 30 on row 90. The
  // scale is negative because rows grow downwards.
  MGraph1::AxisTransform yt{-1.0, -100.0};
  HDC dc = platform::CreateRecordingDC(400, 300);
  FixedBins bins;
  // Declared last and so destroyed first, while the source and the transforms it points to still
  // exist.
  BinPlotter plotter;
};

const std::string kPen = "SelectObject(pen PS_SOLID 1 RGB(255,0,0))";
// The pen the DC held before the draw; it must be selected again at the end, or the plotter's pen
// would stay in the caller's DC.
const std::string kRestored = "SelectObject(pen PS_SOLID 0 RGB(0,0,0))";

// Bins of 10 pixels from the left edge: a bar to row 60, one above the plot, one on row 119
// (bottom − 1), a zero and a bar to row 90.
const std::vector<float> kSmall = {60, 120, 1, 0, 30};

// Wraps the expected strokes in the pen's selection and restoration. The filled bar case spells
// out its whole list instead, because its brush is selected after the pen and restored before it.
Lines Strokes(std::initializer_list<const char*> middle) {
  Lines out{kPen};
  for (const char* s : middle) out.push_back(s);
  out.push_back(kRestored);
  return out;
}

// LineTo leaves out its end pixel, so each end lies one past the last pixel drawn. Neighbouring
// bars share one side that reaches the higher of the two: at column 50 the values 0 and 30 meet,
// on rows 120 and 90, so the side runs from base 118 to LineTo row 89. At column 40 both bins lie
// below the base and there is no side. The value 120 maps to row 0 and is cut at the top row 20,
// hence the ends on row 19.
TEST(BinPlotter, EachStyleDrawsTheSmallFixtureExactly) {
  struct Case {
    const char* name;
    int style;
    Lines strokes;
  };
  const Case kCases[] = {
      {"bar: the left edge's bar has no left side, the bar above the plot its sides up to the "
       "top and no top line, the bins on and below bottom − 1 no top line",
       MGraph1::Bar,
       Strokes({"MoveToEx(11,60)", "LineTo(20,60)", "MoveToEx(20,118)", "LineTo(20,19)",
                "MoveToEx(30,118)", "LineTo(30,19)", "MoveToEx(50,118)", "LineTo(50,89)",
                "MoveToEx(50,90)", "LineTo(60,90)", "MoveToEx(60,118)", "LineTo(60,89)"})},
      {"filled bar: inside each outline, the bar above the plot filled to the top edge",
       MGraph1::FilledBar,
       {kPen, "SelectObject(brush BS_SOLID RGB(255,255,0))", "MoveToEx(11,60)", "LineTo(20,60)",
        "FillRect((12,61,20,119),brush BS_SOLID RGB(255,255,0))", "MoveToEx(20,118)",
        "LineTo(20,19)", "FillRect((21,20,30,119),brush BS_SOLID RGB(255,255,0))",
        "MoveToEx(30,118)", "LineTo(30,19)", "MoveToEx(50,118)", "LineTo(50,89)", "MoveToEx(50,90)",
        "LineTo(60,90)", "FillRect((51,91,60,119),brush BS_SOLID RGB(255,255,0))",
        "MoveToEx(60,118)", "LineTo(60,89)", "SelectObject(brush BS_SOLID RGB(255,255,255))",
        kRestored}},
      {"step: the first horizontal from left + 1 without a riser", MGraph1::Step,
       Strokes({"MoveToEx(11,60)", "LineTo(20,60)", "MoveToEx(20,60)", "LineTo(20,20)",
                "MoveToEx(30,20)", "LineTo(30,118)", "MoveToEx(40,118)", "LineTo(40,118)",
                "MoveToEx(50,118)", "LineTo(50,90)", "MoveToEx(50,90)", "LineTo(60,90)",
                "MoveToEx(60,118)", "LineTo(60,89)"})},
      {"line: a needle per bin at its centre column", MGraph1::Line,
       Strokes({"MoveToEx(15,118)", "LineTo(15,59)", "MoveToEx(25,118)", "LineTo(25,19)",
                "MoveToEx(35,118)", "LineTo(35,118)", "MoveToEx(55,118)", "LineTo(55,89)"})},
      {"dot: a cross per bin on the plot, bottom − 1 included", MGraph1::Dot,
       Strokes({"MoveToEx(14,61)", "LineTo(17,58)", "MoveToEx(14,59)", "LineTo(17,62)",
                "MoveToEx(34,120)", "LineTo(37,117)", "MoveToEx(34,118)", "LineTo(37,121)",
                "MoveToEx(54,91)", "LineTo(57,88)", "MoveToEx(54,89)", "LineTo(57,92)"})},
      {"function: segments cut at the top edge and at the clip box's last row, no cross off the "
       "plot",
       MGraph1::Function,
       Strokes({"MoveToEx(14,61)",  "LineTo(17,58)",  "MoveToEx(14,59)",  "LineTo(17,62)",
                "MoveToEx(15,60)",                    // cross, the pen left at the point
                "MoveToEx(21,20)",  "LineTo(15,60)",  // cut at the top, drawn from the cut
                "MoveToEx(34,118)", "LineTo(26,20)",  // both ends cut
                "MoveToEx(34,120)", "LineTo(37,117)", "MoveToEx(34,118)", "LineTo(37,121)",
                "MoveToEx(35,119)",                   // row 119 is on the plot
                "MoveToEx(45,118)", "LineTo(55,90)",  // from below the clip box
                "MoveToEx(54,91)",  "LineTo(57,88)",  "MoveToEx(54,89)",  "LineTo(57,92)",
                "MoveToEx(55,90)"})},
      {"an unknown style draws nothing", 7, {}},
      {"nor does style 0", 0, {}},
  };
  for (const Case& c : kCases) {
    Fixture f(c.style);
    f.bins.values = kSmall;
    EXPECT_EQ(f.Draw(), c.strokes) << c.name;
    // The flags are cleared even where a style draws nothing; otherwise the plotter would go on
    // reporting that it needs a draw.
    EXPECT_FALSE(f.plotter.dirty) << c.name;
    EXPECT_FALSE(f.bins.redrawPending) << c.name;
  }
}

// Eight bins of half a pixel over [0, 200] on 100 pixels: dense.
const std::vector<float> kDense = {50, 60, 120, 10, 1, 0, 30, 40};

// With several bins to a column, one vertical to the highest of them replaces the outlines. Bin 2
// has its right edge at 10 + 3 × 0.5 = 11.5 and so shares column 11 with bin 1; the higher row, 0,
// is cut to the top row 20, which gives LineTo(11,19). Step groups by left edge instead, so bin 2
// shares its column with bin 3 there.
TEST(BinPlotter, DenseStylesDrawWholeColumns) {
  struct Case {
    const char* name;
    int style;
    Lines strokes;
  };
  // Columns by right edge: 10 (left, not drawn) bin 0; 11 bins 1, 2; 12 bins 3, 4; 13 bins 5, 6;
  // 14 bin 7.
  const Lines dense =
      Strokes({"MoveToEx(11,118)", "LineTo(11,19)", "MoveToEx(12,118)", "LineTo(12,109)",
               "MoveToEx(13,118)", "LineTo(13,89)", "MoveToEx(14,118)", "LineTo(14,79)"});
  const Case kCases[] = {
      {"bar", MGraph1::Bar, dense},
      {"filled bar", MGraph1::FilledBar, dense},
      {"line", MGraph1::Line, dense},
      // Columns by left edge: 10 bins 0, 1; 11 bins 2, 3; 12 bins 4, 5; 13 bins 6, 7.
      {"step", MGraph1::Step,
       Strokes({"MoveToEx(11,60)", "LineTo(11,60)",      // the left column from left + 1
                "MoveToEx(11,60)", "LineTo(11,19)",      // above the top: up to the edge
                "MoveToEx(12,20)", "LineTo(12,119)",     // at the bottom: down to the last row
                "MoveToEx(13,119)", "LineTo(13,79)",     // a riser from there
                "MoveToEx(13,80)", "LineTo(14,80)",      //
                "MoveToEx(14,118)", "LineTo(14,79)"})},  // the closing side
  };
  for (const Case& c : kCases) {
    Fixture f(c.style, 0.5, 200.0);
    f.bins.values = kDense;
    EXPECT_EQ(f.Draw(), c.strokes) << c.name;
  }
}

// What a recording says of verticals and horizontals.
struct Shape {
  std::map<int, int> verticalTops;  // column -> the row a vertical from base reaches
  int horizontals = 0;
  int others = 0;
};

// Replays the recording while tracking the pen position, since a LineTo record holds just its end
// point. A line that keeps its row counts as horizontal, even one of zero length. The first line
// up from base 118 in a column is stored with its end row plus one, the last pixel really drawn:
// an end on row 19 gives top 20. A second vertical in the same column, or a slanted line, lands in
// others, so a test can demand that there are none.
Shape ShapeOf(const std::vector<platform::GdiRecord>& records) {
  Shape s;
  POINT at{0, 0};
  for (const auto& r : records) {
    if (r.call == platform::GdiCall::kMoveToEx) at = {r.args[0], r.args[1]};
    if (r.call != platform::GdiCall::kLineTo) continue;
    const POINT to{r.args[0], r.args[1]};
    if (to.y == at.y)
      ++s.horizontals;
    else if (to.x == at.x && at.y == 118 && s.verticalTops.count(at.x) == 0)
      s.verticalTops[at.x] = to.y + 1;
    else
      ++s.others;
    at = to;
  }
  return s;
}

TEST(BinPlotter, EdgeCases) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(0.0f, 110.0f);
  std::vector<float> many(200);
  for (float& v : many) v = value(rng);
  auto row = [](float v) { return static_cast<int>(120 - v); };

  {
    SCOPED_TRACE("200 bins across 100 pixels: one vertical per column, to its higher bin");
    Fixture f(MGraph1::Bar, 0.5, 200.0);
    f.bins.values = many;
    f.Draw();
    const Shape s = ShapeOf(platform::RecordingOf(f.dc)->records);
    EXPECT_EQ(s.horizontals, 0);
    EXPECT_EQ(s.others, 0);
    // Column c holds the bins whose right edges 10 + (i + 1) / 2 truncate to c.
    std::map<int, int> expected;
    // Column 11 takes bins 1 and 2, column 109 bins 197 and 198. Bin 0 falls on the undrawn left
    // column 10 and bin 199 on column 110, just past the plot. The smaller row is the higher bin.
    for (int c = 11; c < 110; ++c) {
      const int top = std::min(row(many[2 * (c - 10) - 1]), row(many[2 * (c - 10)]));
      // Tops below base 118 get no vertical, and tops above the plot are cut to its first row, 20.
      if (top <= 118) expected[c] = std::max(top, 20);
    }
    EXPECT_EQ(s.verticalTops, expected);
  }
  {
    SCOPED_TRACE("the same bins across 400 pixels: outlines");
    Fixture f(MGraph1::Bar, 2.0, 200.0);
    f.bins.values = many;
    TRect plot(10, 20, 410, 120), clip = plot;
    f.plotter.Draw(f.dc, f.dc, plot, clip);
    const Shape s = ShapeOf(platform::RecordingOf(f.dc)->records);
    int onScale = 0;
    // Row 119 is bottom − 1, where a bar gets no top line, and rows above 20 are off the plot, so
    // neither counts.
    for (float v : many) onScale += row(v) >= 20 && row(v) < 119;
    EXPECT_EQ(s.horizontals, onScale) << "a top line per bin on the plot";
    EXPECT_GT(s.verticalTops.size(), 150u);
  }
  {
    SCOPED_TRACE("a first bin off the plot's left edge: the step starts at the edge");
    Fixture f(MGraph1::Step);
    f.bins.values = {60, 60};
    // Bin 0 spans columns 5 to 15 and its horizontal is cut to start at 11. The two bins are
    // equally high, so the riser at column 15 has zero length.
    f.bins.originShift = -0.5;  // bin 0 from column 5
    EXPECT_EQ(f.Draw(),
              Strokes({"MoveToEx(11,60)", "LineTo(15,60)", "MoveToEx(15,60)", "LineTo(15,60)",
                       "MoveToEx(15,60)", "LineTo(25,60)", "MoveToEx(25,118)", "LineTo(25,59)"}));
  }
}

TEST(BinPlotter, DenseStepDrawsNothingBelowThePlot) {
  // The first column right of the plot's left edge: its riser starts on the last row.
  HDC dc = platform::CreateImageDC(130, 140);
  FixedBins bins;
  bins.values = {50, 50, 80, 80, 20, 20};
  // Bin 0 starts at 10 + 10 × 0.5 = 15, inside the plot, so there is no earlier column for the
  // step to rise from. The six bins pair up on columns 15, 16 and 17.
  bins.originShift = 10;  // from column 15
  MGraph1::AxisTransform xt{0.5, 0.0}, yt{-1.0, -100.0};
  BinPlotter plotter;
  plotter.domainPixelTransform = &xt;
  plotter.rangePixelTransform = &yt;
  plotter.SetData(&bins, 0, false);
  plotter.SetBinSize(1.0);
  plotter.SetDomain(0, 200);
  plotter.SetStyle(MGraph1::Step);
  TRect plot(10, 20, 110, 120), clip = plot;
  plotter.Draw(dc, dc, plot, clip);
  const graph_test::Pixels p = graph_test::ReadPixels(dc, 130, 140);
  int drawn = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 130; ++x) {
      if (p.At(x, y) == RGB(255, 255, 255)) continue;
      ++drawn;
      EXPECT_LT(y, 120) << "drawn below the plot at " << x << "," << y;
    }
  // Guards against an empty picture, which the loop above would accept. The first riser alone,
  // from row 119 up to row 70, gives 50 pixels.
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(p.At(15, 119), RGB(255, 0, 0)) << "the first riser from the last row";
  DeleteDC(dc);
}

TEST(BinPlotter, DenseColumnsMatchAnOracleOnACairoImage) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-10.0f, 125.0f);
  for (const double scale : {0.3, 0.5, 0.77, 1.0}) {
    // Seven bins more than fit, so that the data runs past the right edge: at scale 0.5, 607 bins
    // cover 303.5 pixels of a plot 300 wide. The values from −10 to 125 likewise reach below the
    // bottom and above the top.
    const int count = static_cast<int>(300 / scale) + 7;
    HDC dc = platform::CreateImageDC(330, 140);
    FixedBins bins;
    bins.values.resize(count);
    for (float& v : bins.values) v = value(rng);
    MGraph1::AxisTransform xt{scale, 0.0}, yt{-1.0, -100.0};
    BinPlotter plotter;
    plotter.domainPixelTransform = &xt;
    plotter.rangePixelTransform = &yt;
    plotter.SetData(&bins, 0, false);
    plotter.SetBinSize(1.0);
    plotter.SetDomain(0, count);
    plotter.SetStyle(MGraph1::Bar);
    plotter.colour = RGB(0, 0, 0);
    const TRect plot(10, 20, 310, 120);
    TRect p = plot, clip = plot;
    plotter.Draw(dc, dc, p, clip);

    // The oracle: each column's top is the highest bin whose right edge truncates into it.
    std::map<int, int> top;
    for (int i = 0; i < count; ++i) {
      const int column = static_cast<int>((i + 1.0) * scale + plot.left);
      const int row = static_cast<int>((bins.values[i] - 100.0) * -1.0 + plot.top);
      // The first bin of a column inserts its row; later ones find the entry and keep the smaller
      // row, the higher bin.
      auto [it, fresh] = top.try_emplace(column, row);
      if (!fresh) it->second = std::min(it->second, row);
    }
    const graph_test::Pixels pixels = graph_test::ReadPixels(dc, 330, 140);
    for (int x = 0; x < 330; ++x) {
      const auto it = top.find(x);
      const bool column = x > plot.left && x < plot.right && it != top.end();
      // 1000 lies below the image, so a column without a bar expects no pixel set.
      const int from = column ? std::max(it->second, 20) : 1000;
      for (int y = 0; y < 140; ++y) {
        const bool set = column && y >= from && y <= 118;
        ASSERT_EQ(pixels.At(x, y), set ? RGB(0, 0, 0) : RGB(255, 255, 255))
            << "scale " << scale << " at " << x << "," << y;
      }
    }
    DeleteDC(dc);
  }
}

TEST(BinPlotter, RefusalsThrowAndChangeNothing) {
  BinPlotter plotter;
  // A valid size first, so that the check after each refusal can tell an unchanged value from a
  // replaced one.
  plotter.SetBinSize(0.5);
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    try {
      plotter.SetBinSize(bad);
      ADD_FAILURE() << bad << " was taken";
    } catch (const XQMK& e) {
      EXPECT_EQ(e.GetMessage().View(), u"Broken bin size");
    }
    EXPECT_EQ(plotter.GetBinSize(), 0.5);
  }
  FixedBins bins;
  plotter.SetData(&bins, 2, false);
  class NotBinned : public MGraph1::PlotDataBase {
  } other;
  try {
    // All three arguments differ from the accepted call before it, so a refusal that came after a
    // partial update would show in data, series or ownsData.
    plotter.SetData(&other, 3, true);
    ADD_FAILURE() << "a trace source was taken";
  } catch (const XQMK& e) {
    EXPECT_EQ(e.GetMessage().View(), u"Wrong data format");
  }
  EXPECT_EQ(plotter.data, &bins);
  EXPECT_EQ(plotter.series, 2);
  EXPECT_FALSE(plotter.ownsData);
  plotter.SetData(nullptr, 0, false);  // no source at all is fine
  EXPECT_EQ(plotter.GetBinData(), nullptr);
}

TEST(BinPlotter, StateHintsAndTheSource) {
  Fixture f(MGraph1::Bar);
  f.bins.values = kSmall;
  EXPECT_EQ(f.plotter.GetStyle(), MGraph1::Bar);
  EXPECT_EQ(f.bins.domainMin, 0) << "the domain reaches the source";
  EXPECT_EQ(f.bins.domainMax, 10);
  EXPECT_EQ(f.bins.rangeMax, 100);
  f.Draw();
  EXPECT_EQ(f.bins.binWidth, 1.0) << "the plotter's bin size";
  EXPECT_FALSE(f.plotter.IsDirty());
  f.plotter.SetStyle(MGraph1::Dot);
  EXPECT_TRUE(f.plotter.IsDirty());
  f.Draw();
  // The draw just before cleared the plotter's own flag, so a dirty answer now comes from the
  // source.
  f.bins.SetDataChanged(true);
  EXPECT_TRUE(f.plotter.IsDirty()) << "the source waits to be redrawn";

  // A failed fetch still cleans the plotter; a missing transform or an empty plot does not.
  f.bins.answers = false;
  // Set by hand because the earlier draw cleared it. Here the draw reaches the source and counts
  // as done although nothing was fetched; without a transform or plot area it stops sooner and the
  // flag stays set for a later draw.
  f.plotter.dirty = true;
  EXPECT_TRUE(f.Draw().empty());
  EXPECT_FALSE(f.plotter.dirty);
  f.bins.answers = true;
  f.plotter.dirty = true;
  f.plotter.domainPixelTransform = nullptr;
  EXPECT_TRUE(f.Draw().empty());
  EXPECT_TRUE(f.plotter.dirty);
  f.plotter.domainPixelTransform = &f.xt;
  TRect empty(10, 20, 10, 120), clip = empty;
  f.plotter.Draw(f.dc, f.dc, empty, clip);
  EXPECT_TRUE(f.plotter.dirty);

  MGraph1::HintInfo hint;
  EXPECT_FALSE(f.plotter.GetHint(nullptr));
  BinPlotter lonely;
  EXPECT_FALSE(lonely.GetHint(&hint));
  // The default binned source answers through the plotter once it was drawn.
  MGraph1::BinPlotDataV3 plain;
  f.plotter.SetData(&plain, 4, false);
  f.Draw();
  // In data units: with bins of width 1 from 0, the mouse is at the centre of the bin from 2 to 3.
  hint.mouseX = 2.5;
  ASSERT_TRUE(f.plotter.GetHint(&hint));
  EXPECT_TRUE(hint.hit);
  EXPECT_EQ(hint.dataX, 2.5);
}

}  // namespace
