// The pane as a window: its header on a recording DC, its layout, and its picture for print
// and copy. The pictures need the host's axes, registered for the whole process, which is why
// this runs apart from views_test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/axis_factory.h"
#include "host/axis_factory.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "platform/com/library.h"
#include "resources/module_strings.h"

#include "graph/bin_plotter.h"
#include "graph/queen.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace {

using Neuvane::HistogramPane;

// The framework and the host's axis factory, as the kymora program registers them.
class HostAxes : public ::testing::Environment {
 public:
  // The loader is made before the first assertion, because googletest runs TearDown() even after a
  // failed SetUp() and TearDown() uses loader_ without a check. A fatal failure here also keeps
  // the tests from running, so none of them meets a process without axes.
  void SetUp() override {
    loader_ = std::make_unique<kymora::ModuleLoader>();
    ASSERT_TRUE(loader_->FrameworkRegistered());
    ComPtr<IZEBObjectFactory> factory;
    ComPtr<IMsgIdService> ids;
    // The two interfaces that the axis factory needs are both asked of the one framework class
    // object, so the framework must be registered first.
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
    ASSERT_EQ(Kymora::RegisterAxisFactory(factory.Get(), ids.Get()), S_OK);
    ASSERT_NE(MGraph1::AxisFactory(), nullptr);
    RegisterModuleStrings(
        platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&RegisterModuleStrings)));
  }
  void TearDown() override {
    loader_->Shutdown();
    loader_.reset();
  }

 private:
  // Held from SetUp() to TearDown(), so it outlives every test body in the program.
  std::unique_ptr<kymora::ModuleLoader> loader_;
};

::testing::Environment* const kHostAxes = ::testing::AddGlobalTestEnvironment(new HostAxes);

// Lets a test set the flags directly on the view, with no setting message or dialog.
class PaneView : public Neuvane::AnalysisView {
 public:
  PaneView() = default;
  void SetFlags(Neuvane::HistogramStatsFlags flags) { statisticsFlags_ = flags; }
};

// A pane without a module, for unit key 0, which the header shows as "Unit 1". The number format
// is put back to its default, so the expected texts rest on that default alone.
class TextPane : public HistogramPane {
 public:
  explicit TextPane(PaneView* view)
      : HistogramPane(view, u"Text", nullptr, 0, Neuvane::UnitDisplayInfo::ForUnit(0)) {
    numberFormat_ = Neuvane::PaneNumberFormat{};
  }
};

std::vector<std::string> TextLines(HDC dc) {
  std::vector<std::string> texts;
  // rfind with position 0 can match only at the start of the line, so this is a prefix test. Other
  // recorded drawing calls are dropped and the order of the text calls is kept.
  for (const std::string& line : platform::RecordedLines(dc)) {
    if (line.rfind("TextOutW", 0) == 0) texts.push_back(line);
  }
  return texts;
}

TEST(HistogramPaneWindow, HeaderLinesOnARecordingDC) {
  PaneView view;
  auto* pane = new TextPane(&view);
  // A header is one line for the count plus the statistic lines, and 2 pixels more. At 14 pixels a
  // line, two statistic lines give 3 × 14 + 2 = 44 and none gives 14 + 2 = 16.
  EXPECT_EQ(pane->HeaderHeightNow(), 44);
  EXPECT_EQ(pane->HeaderHeight(nullptr, 2), 44);
  EXPECT_EQ(pane->HeaderHeight(nullptr, 0), 16);
  EXPECT_EQ(pane->HeaderLineHeight(nullptr), 14);

  HDC dc = platform::CreateRecordingDC(300, 60);
  const int lineHeight = pane->HeaderLineHeight(dc);
  EXPECT_EQ(lineHeight, 11);  // 8 points at 96 pixels per inch, no leading
  pane->StartPage(0.0);
  // Counts and x statistics are fed separately, as AddCount() takes only a bin. Bin 1 gets two
  // counts, hence Max = 2, and the mean is 0.65 / 3 = 0.2167.
  for (int bin : {1, 1, 3}) pane->AddCount(bin);
  for (double x : {0.15, 0.15, 0.35}) pane->AddXStatistic(x);
  struct Case {
    Neuvane::HistogramStatsFlags flags;
    std::vector<std::string> texts;
  };
  // Lines start at y = 2 and step by the 11 pixels measured above: 2, 13, 24. A statistic that is
  // switched off leaves no gap, so with kStatMaxY alone the Y line moves up to 13.
  const Case kCases[] = {
      {Neuvane::kStatMeanX | Neuvane::kStatMaxY,
       {"TextOutW(2,2,\"Unit 1: Count = 3.  \")", "TextOutW(2,13,\"X: Mean = 0.2167\")",
        "TextOutW(2,24,\"Y: Max = 2\")"}},
      {Neuvane::kStatMaxY, {"TextOutW(2,2,\"Unit 1: Count = 3.  \")", "TextOutW(2,13,\"Y: Max = 2\")"}},
      {0, {"TextOutW(2,2,\"Unit 1: Count = 3.  \")"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flags);
    view.SetFlags(c.flags);
    // The cases share one DC, so without this the texts of the earlier cases would still be in the
    // recording.
    platform::ClearRecording(dc);
    TDC tdc(dc);
    TRect rect(0, 0, 300, 44);
    pane->Paint(tdc, true, rect);
    EXPECT_EQ(TextLines(dc), c.texts);
  }
  DeleteDC(dc);
}

TEST(HistogramPaneWindow, RenderKeepsIntervalsAndStyleAndDrawsNoBand) {
  PaneView view;
  auto* pane = new TextPane(&view);
  // The pane and its drawer each hold a bin width, and both are given the same one here.
  pane->SetBinWidth(0.1);
  pane->GraphWindow()->SetBinSize(0.1);
  pane->StartPage(0.0);
  for (int i = 0; i < 10; ++i) {
    // Bin i gets i + 1 counts, so the bars rise from 1 to 10. The ten bins of 0.1 fill the domain
    // 0 to 1, and the range to 12 leaves room above the tallest.
    for (int k = 0; k <= i; ++k) pane->AddCount(i);
  }
  MGraph1::HistogramDrawer& drawer = *pane->GraphWindow();
  drawer.SetDomainBounds(-1e30, 1e30);
  drawer.SetRangeBounds(0, 1e30);
  drawer.SetDomain(0.0, 1.0);
  drawer.SetRange(0.0, 12.0);
  pane->Plotter()->SetStyle(MGraph1::Bar);

  // Renders into a fresh image and returns its 60000 pixels row by row. The band's ends, 0.2 and
  // 0.5, are set in both runs and only hasSelection differs, so any difference between the
  // pictures comes from the band.
  const auto render = [&](bool band) {
    pane->Queen()->hasSelection = band;
    pane->Queen()->bandStart = 0.2;
    pane->Queen()->bandEnd = 0.5;
    HDC dc = platform::CreateImageDC(300, 200);
    pane->RenderToDC(dc, nullptr, TRect(0, 0, 300, 200));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) pixels.push_back(GetPixel(dc, x, y));
    // Saved before DeleteDC(), while the DC can still be read.
    if (band) platform::SaveDCAsPng(dc, "/tmp/histogram_pane_render.png");
    DeleteDC(dc);
    return pixels;
  };
  const std::vector<COLORREF> plain = render(false);
  const std::vector<COLORREF> withBand = render(true);
  EXPECT_EQ(plain, withBand);  // the band is not part of the picture
  // Two blank pictures would also be equal, so this makes sure that bars in the unit's colour were
  // really drawn.
  int unitColoured = 0;
  for (COLORREF c : plain) unitColoured += c == pane->Unit().colour;
  EXPECT_GT(unitColoured, 50);
  // The screen's intervals and style are the pane's own, untouched by the print.
  double lo, hi;
  drawer.GetDomain(lo, hi);
  EXPECT_DOUBLE_EQ(hi, 1.0);
  EXPECT_EQ(pane->Plotter()->GetStyle(), MGraph1::Bar);
}

}  // namespace

namespace {

// On screen: the header measured with the real font, and the graph window under it.
TEST(HistogramPaneWindow, StatisticLineCountMovesTheGraphWindow) {
  PaneView view;
  view.Attr.W = 400;
  view.Attr.H = 300;
  ASSERT_TRUE(view.Create());
  auto* pane = new TextPane(&view);
  pane->Attr.W = 400;
  pane->Attr.H = 300;
  ASSERT_TRUE(pane->Create());
  HDC dc = GetDC(pane->GetHandle());
  const int lineHeight = pane->HeaderLineHeight(dc);
  ReleaseDC(pane->GetHandle(), dc);
  ASSERT_GT(lineHeight, 0);
  // Taken once, as changing the number of lines moves the graph window but leaves the pane's own
  // size alone.
  const TRect client = pane->GetClientRect();
  for (int lines : {2, 1, 0}) {
    SCOPED_TRACE(lines);
    pane->SetStatisticLineCount(lines);
    // The extra line is the count line. With a line height of 11, for example, the heights would
    // be 35, 24 and 13.
    EXPECT_EQ(pane->HeaderHeightNow(), lineHeight * (lines + 1) + 2);
    TRect graph = pane->GraphWindow()->GetWindowRect();
    // GetWindowRect() gives screen coordinates, so the corner is converted before it is compared
    // with the header height. The height of the rectangle needs no conversion.
    TPoint topLeft(graph.left, graph.top);
    pane->ScreenToClient(topLeft);
    EXPECT_EQ(topLeft.y, pane->HeaderHeightNow());
    EXPECT_EQ(graph.Height(), client.Height() - pane->HeaderHeightNow());
  }
  // The drawer's intervals after set-up.
  double lo, hi;
  pane->GraphWindow()->GetDomain(lo, hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 1.0);
  EXPECT_DOUBLE_EQ(pane->BinWidth(), view.BinWidth());
}

}  // namespace
