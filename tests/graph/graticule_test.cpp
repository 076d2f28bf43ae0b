/*
 * Draws the graticule on two kinds of DC: a recording one gives the GDI calls as text, an image
 * one gives the pixels. GridAxis plays either axis with answers the test sets, and Fixture fits a
 * pair of them to one plot rectangle. When both axes list ticks, the lines follow the tick
 * offsets; otherwise they follow a first offset and a step that runs down towards 0. The last test
 * takes the host's axes, so its expected positions are read from them instead of being written
 * out.
 */
#include "graph/graticule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/axis.h"
#include "platform/com/com_object.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "tests/graph/image_pixels.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::GraphDisplayInfo;
using MGraph1::GraphGraticule;

// An axis whose ticks, rectangle and grid spacing the test sets; listsTicks false hides its
// IAxisTicks, as an axis component without tick lists would.
class GridAxis : public platform::ComObject<GridAxis, IAxis, IAxisTicks> {
 public:
  static ComPtr<GridAxis> Make() {
    // Going through IAxis picks one of the two interface bases for the cast down to GridAxis.
    return ComPtr<GridAxis>::Adopt(static_cast<GridAxis*>(static_cast<IAxis*>(Create())));
  }

  bool listsTicks = true;
  // Pixels from the plot's left or top edge, one entry per tick: 30 on the x axis puts a column at
  // 20 + 30 = 50.
  std::vector<int32_t> offsets;
  // Any other value is reported as it stands, even when it disagrees with offsets, so a test can
  // claim a count that is negative or too large.
  int32_t tickCount = -2;  // -2: the offsets' count
  RECT rect{0, 0, 100, 100};
  // The answer of GetGridSpacing: where the first line goes, and what is added for each further
  // one.
  double first = 0.0;
  double step = 0.0;
  // Shows whether the graticule went on to ask for ticks after it had seen the count.
  int getTicksCalls = 0;
  int32_t lastCapacity = 0;

  // The class still implements IAxisTicks; refusing the interface here is what sends the graticule
  // to its spacing grid.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IAxisTicks::kIid && !listsTicks) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(iid, out);
  }
  HRESULT GetTickCount(int32_t* out) override {
    *out = tickCount == -2 ? static_cast<int32_t>(offsets.size()) : tickCount;
    return S_OK;
  }
  HRESULT GetTicks(int32_t capacity, AxisTickEntry* entries, int32_t* count) override {
    ++getTicksCalls;
    lastCapacity = capacity;
    // Gives no more entries than exist: with a capacity of 10,000 and two offsets, the count comes
    // back as 2.
    const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(offsets.size()));
    for (int32_t i = 0; i < n; ++i) entries[i] = AxisTickEntry{offsets[i], 0};
    *count = n;
    return S_OK;
  }
  HRESULT GetRect(RECT* out) override {
    *out = rect;
    return S_OK;
  }
  HRESULT GetGridSpacing(void*, double* f, double* s) override {
    *f = first;
    *s = step;
    return S_OK;
  }

  // The rest of IAxis only has to exist for the class to be complete; these tests set no answers
  // for it.
  HRESULT SetUnits(const AxisTransform*, IQMKString*) override { return E_NOTIMPL; }
  HRESULT GetUnits(AxisTransform*, IQMKString**) override { return E_NOTIMPL; }
  HRESULT SetInterval(const double*) override { return E_NOTIMPL; }
  HRESULT GetInterval(double*) override { return E_NOTIMPL; }
  HRESULT SetRect(const RECT*) override { return E_NOTIMPL; }
  HRESULT GetPixelTransform(void*, AxisTransform*) override { return E_NOTIMPL; }
  HRESULT MeasureMargin(int32_t, HDC, int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT SetTitle(IQMKString*) override { return E_NOTIMPL; }
  HRESULT SetOption(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT Draw(HDC, HDC, int32_t) override { return E_NOTIMPL; }
  HRESULT SetAutoScaleExtent(const double*) override { return E_NOTIMPL; }
  HRESULT AddObserver(IDragScaleObserver*) override { return E_NOTIMPL; }
  HRESULT RemoveObserver(IDragScaleObserver*) override { return E_NOTIMPL; }
  HRESULT SetBounds(double, double) override { return E_NOTIMPL; }
  HRESULT SetMinSpan(double, double) override { return E_NOTIMPL; }
  HRESULT SetFlags1(int32_t) override { return E_NOTIMPL; }
  HRESULT GetFlags1(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetFlags2(int32_t*) override { return E_NOTIMPL; }
  HRESULT SetFlags2(int32_t) override { return E_NOTIMPL; }
  HRESULT Clone(int32_t, IAxis**) override { return E_NOTIMPL; }

 private:
  friend class platform::ComObject<GridAxis, IAxis, IAxisTicks>;
  GridAxis() = default;
};

// The plot (20, 10, 120, 90): 100 pixels wide, 80 high.
constexpr TRect kPlot{20, 10, 120, 90};
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(175, 175, 255);

struct Fixture {
  // The x axis lies below the plot and the y axis to its left, each matching the plot's extent in
  // its own direction: 100 and 80 pixels.
  Fixture() {
    x->rect = RECT{20, 90, 120, 130};
    y->rect = RECT{0, 10, 20, 90};
  }
  // Built anew for each drawing, after the test has set up the axes, so no graticule carries state
  // from one drawing to the next.
  std::unique_ptr<GraphGraticule> Graticule(int style = 0) {
    GraphDisplayInfo info;
    info.graticuleStyle = style;
    auto g = std::make_unique<GraphGraticule>(info, x.Get(), y.Get());
    g->rectangle = kPlot;
    return g;
  }
  Lines Record(int style = 0, const TRect* clip = nullptr) {
    HDC dc = platform::CreateRecordingDC(200, 200);
    Graticule(style)->Draw(dc, dc, clip);
    Lines lines = platform::RecordedLines(dc);
    DeleteDC(dc);
    return lines;
  }
  // The picture is larger than the plot, whose far corner is (120, 90), so a line running past the
  // plot shows up in the comparison.
  graph_test::Pixels Image(int style = 0) {
    HDC dc = platform::CreateImageDC(140, 140);
    Graticule(style)->Draw(dc, dc, nullptr);
    graph_test::Pixels pixels = graph_test::ReadPixels(dc, 140, 140);
    DeleteDC(dc);
    return pixels;
  }
  ComPtr<GridAxis> x = GridAxis::Make();
  ComPtr<GridAxis> y = GridAxis::Make();
};

// What the grid's lines look like: dotted, three pixels on and three off from each line's
// start, the end pixel left out. The DC's background mode is opaque, so the gaps of the rows,
// drawn after the columns, are painted in its background colour (white).
graph_test::Pixels ExpectedLines(const std::vector<int>& columns, const std::vector<int>& rows) {
  graph_test::Pixels p{140, 140, std::vector<COLORREF>(140 * 140, kWhite)};
  // Columns write only their coloured pixels. With the top at 10, rows 10 to 12 are coloured, 13
  // to 15 are left alone, and 16 to 18 are coloured again.
  for (int c : columns)
    for (int k = 0; k < kPlot.bottom - kPlot.top; ++k)
      if (k % 6 < 3) p.colours[(kPlot.top + k) * 140 + c] = kGrid;
  // Rows write their gaps too, so they can wipe out a column's pixel at a crossing: a column at x
  // = 23 meets every row at k = 3, which is a gap and turns white.
  for (int r : rows)
    for (int k = 0; k < kPlot.right - kPlot.left; ++k)
      p.colours[r * 140 + kPlot.left + k] = k % 6 < 3 ? kGrid : kWhite;
  return p;
}

// Goes top to bottom and left to right within a row, so expected lists have to be written in that
// order.
std::vector<std::pair<int, int>> Coloured(const graph_test::Pixels& p) {
  std::vector<std::pair<int, int>> out;
  for (int yy = 0; yy < p.height; ++yy)
    for (int xx = 0; xx < p.width; ++xx)
      if (p.At(xx, yy) != kWhite) out.emplace_back(xx, yy);
  return out;
}

// A backward search from position 0 can match only at the start of the line, which makes this a
// prefix test.
size_t CountOf(const Lines& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST(GraphGraticule, TheTickGridHasADottedPenAndAnExclusiveRightEdge) {
  Fixture f;
  // Ticks at the left edge, inside, and at the width (the right edge: left out).
  f.x->offsets = {0, 30, 100};
  // 80 is the plot's height, so this last tick falls on the excluded bottom edge and gives no row.
  f.y->offsets = {0, 40, 80};
  // All columns come before the rows, and the DC's black default pen is selected again at the end.
  EXPECT_EQ(f.Record(), (Lines{"SelectObject(pen PS_DOT 0 RGB(175,175,255))", "MoveToEx(20,10)",
                               "LineTo(20,90)", "MoveToEx(50,10)", "LineTo(50,90)",
                               "MoveToEx(20,10)", "LineTo(120,10)", "MoveToEx(20,50)",
                               "LineTo(120,50)", "SelectObject(pen PS_SOLID 0 RGB(0,0,0))"}));
  EXPECT_EQ(f.Image().colours, ExpectedLines({20, 50}, {10, 50}).colours);
  // The capacity asked is the count the axis gave.
  EXPECT_EQ(f.x->lastCapacity, 3);
}

TEST(GraphGraticule, DotsSitOnTheTickCrossings) {
  Fixture f;
  // 99 is the last offset inside a width of 100 and gives x = 20 + 99 = 119; likewise 79 gives y =
  // 10 + 79 = 89.
  f.x->offsets = {10, 50, 99};
  f.y->offsets = {5, 79};
  const std::vector<std::pair<int, int>> kSix = {{30, 15}, {70, 15}, {119, 15},
                                                 {30, 89}, {70, 89}, {119, 89}};
  const graph_test::Pixels dots = f.Image(1);
  EXPECT_EQ(Coloured(dots), kSix);
  for (auto [xx, yy] : kSix) EXPECT_EQ(dots.At(xx, yy), kGrid);
  EXPECT_EQ(CountOf(f.Record(1), "SetPixel"), 6u);
}

TEST(GraphGraticule, TheSpacingGridForAxesWithoutTickLists) {
  Fixture f;
  f.x->listsTicks = false;
  f.y->listsTicks = false;
  // From the width down: the line at the right edge is drawn (inclusive).
  f.x->first = 100;
  // Offsets 100, 50 and 0 give the columns 120, 70 and 20; the next one, -50, is below 0 and ends
  // the run.
  f.x->step = -50;
  // Offsets 60.7, 30.7 and 0.7 are cut to 60, 30 and 0, which gives the rows 70, 40 and 10;
  // rounding would put the first at 71.
  f.y->first = 60.7;
  f.y->step = -30;
  EXPECT_EQ(
      f.Record(),
      (Lines{"SelectObject(pen PS_DOT 0 RGB(175,175,255))", "MoveToEx(120,10)", "LineTo(120,90)",
             "MoveToEx(70,10)", "LineTo(70,90)", "MoveToEx(20,10)", "LineTo(20,90)",
             "MoveToEx(20,70)", "LineTo(120,70)", "MoveToEx(20,40)", "LineTo(120,40)",
             "MoveToEx(20,10)", "LineTo(120,10)", "SelectObject(pen PS_SOLID 0 RGB(0,0,0))"}));
  EXPECT_EQ(f.Image().colours, ExpectedLines({120, 70, 20}, {70, 40, 10}).colours);
  // Three columns times three rows, with the crossings on the inclusive right edge counted.
  EXPECT_EQ(CountOf(f.Record(1), "SetPixel"), 9u);
  // One axis with ticks is not enough for the tick grid.
  f.x->listsTicks = true;
  // Only x lists ticks now, so the 3 + 3 lines of the spacing grid are still drawn and the tick at
  // 30 is ignored.
  f.x->offsets = {30};
  EXPECT_EQ(CountOf(f.Record(), "MoveToEx"), 6u);
}

TEST(GraphGraticule, EdgeCases) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    bool ticks;
    // A refused x spacing drops the y lines as well, hence 0 calls; a first offset below 0 is
    // accepted and leaves just the two y lines.
    double xFirst, xStep;
    // At 2 pixels wide the ticks at 10 and 60 are still drawn, although they lie beyond the axis
    // rectangle's own width.
    RECT xRect;
    int32_t xCount;  // -2: the offsets'
    size_t lines;    // MoveToEx calls
  };
  const RECT kRect{20, 90, 120, 130};
  // In the first case 5000 / 0.5 = 10,000 steps lead down to 0. Cut to whole pixels, the offsets
  // from 100.5 to 0 land on 0 to 100, which makes 100.5 / 0.5 + 1 = 202 columns; the y axis adds
  // its two lines.
  const Case kCases[] = {
      {"spacing 5000 / -0.5: exactly 10,000 steps", false, 5000, -0.5, kRect, -2, 202 + 2},
      {"spacing 5000.5 / -0.5: more than 10,000 steps", false, 5000.5, -0.5, kRect, -2, 0},
      {"a step of 0", false, 50, 0, kRect, -2, 0},
      {"a positive step", false, 0, 50, kRect, -2, 0},
      {"a NaN first offset", false, kNaN, -50, kRect, -2, 0},
      {"a NaN step", false, 50, kNaN, kRect, -2, 0},
      {"a first offset below 0 draws no line", false, -1, -50, kRect, -2, 2},
      {"an x axis rectangle 1 pixel wide", true, 0, 0, RECT{20, 90, 21, 130}, -2, 0},
      {"one 2 pixels wide", true, 0, 0, RECT{20, 90, 22, 130}, -2, 4},
      {"a negative tick count: no ticks, the spacing grid", true, 50, -50, kRect, -1, 2 + 2},
      {"a count above 10,000: no ticks", true, 50, -50, kRect, 10001, 2 + 2},
      {"a count of 10,000 is taken", true, 50, -50, kRect, 10000, 2 + 2},
  };
  for (const Case& c : kCases) {
    Fixture f;
    f.x->listsTicks = f.y->listsTicks = c.ticks;
    f.x->first = c.xFirst;
    f.x->step = c.xStep;
    // Gives the offsets 40 and 0, the two y lines counted in the spacing cases.
    f.y->first = 40;
    f.y->step = -40;
    f.x->rect = c.xRect;
    f.x->tickCount = c.xCount;
    f.x->offsets = {10, 60};
    f.y->offsets = {10, 60};
    EXPECT_EQ(CountOf(f.Record(), "MoveToEx"), c.lines) << c.name;
    // Here the tick grid and the spacing grid both come to four lines, so the number of GetTicks
    // calls is what tells them apart.
    if (c.xCount == -1 || c.xCount == 10001) {
      EXPECT_EQ(f.x->getTicksCalls, 0) << c.name << ": nothing asked or allocated";
    }
    if (c.xCount == 10000) {
      // The axis holds two ticks, yet the capacity asked for is the whole count it claimed.
      EXPECT_EQ(f.x->lastCapacity, 10000) << c.name;
    }
  }
  // A y axis rectangle 1 pixel high draws nothing either.
  Fixture f;
  f.x->offsets = f.y->offsets = {10};
  // The tick at 10 would be drawn on a taller axis; the empty recording shows that not even a pen
  // is selected.
  f.y->rect = RECT{0, 10, 20, 11};
  EXPECT_EQ(f.Record(), Lines{});
}

TEST(GraphGraticule, ClipAndMissingAxes) {
  Fixture f;
  f.x->offsets = f.y->offsets = {10};
  const TRect kMiss{120, 0, 200, 200};  // touches the right edge only
  // The plot's right edge, 120, is exclusive, so this clip shares the single column x = 119 with
  // it; that is enough for both lines to be drawn.
  const TRect kHit{119, 0, 200, 200};
  EXPECT_EQ(f.Record(0, &kMiss), Lines{});
  EXPECT_EQ(CountOf(f.Record(0, &kHit), "MoveToEx"), 2u);
  f.x->listsTicks = f.y->listsTicks = false;
  // The offset after 10 is -10, so the spacing grid has one line per axis, as the tick grid above
  // had.
  f.x->first = f.y->first = 10;
  f.x->step = f.y->step = -20;
  EXPECT_EQ(f.Record(0, &kMiss), Lines{});
  EXPECT_EQ(CountOf(f.Record(0, &kHit), "MoveToEx"), 2u);

  // Without a range axis nothing is drawn, although the domain axis is present.
  GraphGraticule alone(GraphDisplayInfo{}, f.x.Get(), nullptr);
  alone.rectangle = kPlot;
  HDC dc = platform::CreateRecordingDC(200, 200);
  alone.Draw(dc, dc, nullptr);
  EXPECT_EQ(platform::RecordedLines(dc), Lines{});
  // SetAxes references the new pair and lets the old one go.
  alone.SetAxes(f.y.Get(), f.x.Get());
  EXPECT_EQ(alone.domainAxis.Get(), static_cast<IAxis*>(f.y.Get()));
  alone.Draw(dc, dc, nullptr);
  // Both calls come from the second drawing, since the first left the recording empty.
  EXPECT_EQ(CountOf(platform::RecordedLines(dc), "MoveToEx"), 2u);
  DeleteDC(dc);
}

TEST(GraphGraticule, FollowsTheTicksOfTheHostsAxes) {
  ComPtr<IAxis> x =
      ComPtr<IAxis>::Adopt(Kymora::HostAxis::Make(kFreeStandingAxis, kDomainAxisStyle));
  ComPtr<IAxis> y =
      ComPtr<IAxis>::Adopt(Kymora::HostAxis::Make(kFreeStandingAxis, kRangeAxisStyle));
  // The maximum comes first: x runs from 0 to 10 and y from -1 to 1.
  const double xInterval[2] = {10, 0};
  const double yInterval[2] = {1, -1};
  x->SetInterval(xInterval);
  y->SetInterval(yInterval);
  // The same rectangles as in Fixture, so the host's tick offsets are measured against the plot's
  // size.
  const RECT xRect{20, 90, 120, 130};
  const RECT yRect{0, 10, 20, 90};
  x->SetRect(&xRect);
  y->SetRect(&yRect);
  // Asks for the count first, then for that many entries; the second call writes count again, and
  // the loop goes by that number.
  const auto ticksOf = [](const ComPtr<IAxis>& axis) {
    ComPtr<IAxisTicks> ticks = axis.As<IAxisTicks>();
    int32_t count = 0;
    ticks->GetTickCount(&count);
    std::vector<AxisTickEntry> entries(static_cast<size_t>(count));
    ticks->GetTicks(count, entries.data(), &count);
    std::vector<int> offsets;
    for (int i = 0; i < count; ++i) offsets.push_back(entries[i].offset);
    return offsets;
  };
  const std::vector<int> xs = ticksOf(x);
  const std::vector<int> ys = ticksOf(y);
  // With fewer ticks the pixel comparison could pass on a nearly empty picture.
  ASSERT_GE(xs.size(), 2u);
  ASSERT_GE(ys.size(), 2u);
  std::vector<int> columns, rows;
  // Repeats the tick grid's rule of exclusive edges: a tick at 100 on x or 80 on y is left out.
  for (int o : xs)
    if (o < 100) columns.push_back(kPlot.left + o);
  for (int o : ys)
    if (o < 80) rows.push_back(kPlot.top + o);

  GraphGraticule g(GraphDisplayInfo{}, x.Get(), y.Get());
  g.rectangle = kPlot;
  HDC dc = platform::CreateImageDC(140, 140);
  g.Draw(dc, dc, nullptr);
  EXPECT_EQ(graph_test::ReadPixels(dc, 140, 140).colours, ExpectedLines(columns, rows).colours);
  DeleteDC(dc);
}

}  // namespace
