// The graph windows end to end with the host's real axis controls, driven by synthetic mouse
// input and drawing into pixels: dragging, stretching and auto-scaling through the controls,
// the graph menu, the hover marker and its hints, leaving and coming back, and the picture.
// The host's axis factory is registered for the whole process, which is why this runs apart
// from graph_test.
#include "graph/graph_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graph/annotation.h"
#include "graph/axis_factory.h"
#include "graph/bin_plotter.h"
#include "graph/graph_messages.h"
#include "host/axis_control.h"
#include "host/axis_factory.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "platform/com/library.h"
#include "platform/gdi/display_surface.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/win32/input.h"
#include "platform/win32/timer.h"
#include "platform/win32/ui_script.h"
#include "platform/win32/window.h"
#include "resources/module_strings.h"
#include "tests/graph/image_pixels.h"

namespace {

using Lines = std::vector<std::string>;
using Pair = std::pair<double, double>;

// The framework and the host's axis factory, as the kymora program registers them; the
// module's strings for the style menu.
class HostAxes : public ::testing::Environment {
 public:
  void SetUp() override {
    loader_ = std::make_unique<kymora::ModuleLoader>();
    ASSERT_TRUE(loader_->FrameworkRegistered());
    ComPtr<IZEBObjectFactory> factory;
    ComPtr<IMsgIdService> ids;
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
  std::unique_ptr<kymora::ModuleLoader> loader_;
};

::testing::Environment* const kHostAxes = ::testing::AddGlobalTestEnvironment(new HostAxes);

// Bins of 1 from 0 with the test's counts.
class Counts : public MGraph1::BinPlotDataV3 {
 public:
  bool GetBins(MGraph1::BinRequest& r) override {
    r.origin = 0;
    r.count = static_cast<int>(values.size());
    r.values = values.data();
    return true;
  }
  std::vector<float> values = {3, 7, 12, 16, 9, 5, 11, 14, 6, 2};
};

class MessageLog : public MessSys::MessageReceiver {
 public:
  bool OnMessage(const MessSys::Message* message) override {
    if (const auto* m = dynamic_cast<const MGraph1::MsgBeginDrag*>(message))
      lines.push_back("begin " + std::to_string(m->axisId));
    if (const auto* m = dynamic_cast<const MGraph1::MsgEndDrag*>(message))
      lines.push_back("end " + std::to_string(m->axisId));
    if (const auto* m = dynamic_cast<const MGraph1::MsgScalingChanged*>(message))
      lines.push_back("scaling " + std::to_string(m->axisId));
    if (const auto* m = dynamic_cast<const MGraph1::MsgAutoScale*>(message))
      lines.push_back("auto " + std::to_string(m->axisId));
    if (dynamic_cast<const MGraph1::MsgGraph2DDrawerOnDomainChanged*>(message))
      lines.push_back("domain");
    if (dynamic_cast<const MGraph1::MsgGraph2DDrawerOnRangeChanged*>(message))
      lines.push_back("range");
    if (const auto* m = dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message)) {
      std::string line = "hints";
      for (const MGraph1::HintInfo& hint : *m->hints)
        line += " " + std::string(hint.text.begin(), hint.text.end());
      lines.push_back(line);
    }
    if (dynamic_cast<const MGraph1::MouseLeaveMsg*>(message)) lines.push_back("leave");
    return true;
  }
  Lines lines;
};

// A histogram window filling a 320 x 240 parent: bins of 1 over [0, 10] × [0, 20], an inverting
// hover marker, and the window's pixels kept.
class HistogramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
    parent = std::make_unique<TWindow>(nullptr);
    parent->Attr.Style = WS_POPUP | WS_VISIBLE;
    parent->Attr.W = 320;
    parent->Attr.H = 240;
    graph = new MGraph1::HistogramWindow(parent.get(), nullptr, 0);
    graph->Attr.W = 320;
    graph->Attr.H = 240;
    graph->Attr.Id = 77;
    graph->SetDomainBounds(-100, 100);
    graph->SetRangeBounds(0, 1000);
    graph->SetDomainAutoScaleExtent(0, 10);
    graph->SetRangeAutoScaleExtent(0, 20);
    graph->SetDomain(0, 10);
    graph->SetRange(0, 20);
    graph->SetBinSize(1);
    bins.SetStyle(MGraph1::FilledBar);
    bins.colour = RGB(160, 0, 0);
    bins.fillColour = RGB(240, 190, 60);
    bins.SetData(&counts, 0, false);
    graph->AddPlotter(&bins, false);
    hover.ropMode = R2_NOT;
    hover.SetSource(&counts, 0, false);
    graph->AddAnnotation(&hover, false);
    ASSERT_TRUE(parent->Create());
    graph->UpdateAxisMargins(nullptr, kAxisMarginScreen, kAxisMarginScreen, true);
    platform::PumpMessages();
  }
  void TearDown() override {
    parent.reset();
    platform::ClearUiScript();
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::ForgetWindowDrawing(nullptr);
    platform::ResetWindowingForTesting();
  }
  HWND Handle() const { return graph->GetHandle(); }
  HWND XControl() const { return graph->DomainControl()->GetHandle(); }
  HWND YControl() const { return graph->RangeControl()->GetHandle(); }
  Pair Domain() const {
    Pair p;
    graph->GetDomain(p.first, p.second);
    return p;
  }
  Pair Range() const {
    Pair p;
    graph->GetRange(p.first, p.second);
    return p;
  }
  TRect Plot() const {
    TRect plot;
    graph->GetPlotRect(plot, graph->clientRect);
    return plot;
  }
  // The whole picture: the graph window with its controls' windows where they sit.
  graph_test::Pixels Picture() {
    UpdateWindow(Handle());
    UpdateWindow(XControl());
    UpdateWindow(YControl());
    graph_test::Pixels p{320, 240, std::vector<COLORREF>(320 * 240, RGB(255, 255, 255))};
    const auto copy = [&](HWND window) {
      POINT origin{0, 0};
      MapWindowPoints(window, Handle(), &origin, 1);
      RECT client{};
      GetClientRect(window, &client);
      for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
          const COLORREF c = platform::WindowPixel(window, x, y);
          const int px = origin.x + x, py = origin.y + y;
          if (c != CLR_INVALID && px >= 0 && px < 320 && py >= 0 && py < 240)
            p.colours[static_cast<size_t>(py) * 320 + px] = c;
        }
    };
    copy(Handle());
    copy(XControl());
    copy(YControl());
    return p;
  }

  std::unique_ptr<TWindow> parent;
  MGraph1::HistogramWindow* graph = nullptr;  // the parent's child
  Counts counts;
  MGraph1::BinPlotter bins;
  MGraph1::BinAnnotation hover;
};

TEST_F(HistogramWindowTest, TheControlsAreTheDrawersAxes) {
  ASSERT_TRUE(XControl());
  ASSERT_TRUE(YControl());
  EXPECT_EQ(graph->domainAxis.Get(), graph->DomainControl()->GetAxis());
  EXPECT_EQ(graph->rangeAxis.Get(), graph->RangeControl()->GetAxis());
  EXPECT_EQ(GetParent(XControl()), Handle());
  EXPECT_EQ(GetDlgCtrlID(XControl()), MGraph1::DomainAxisId);
  EXPECT_EQ(GetDlgCtrlID(YControl()), MGraph1::RangeAxisId);
  EXPECT_TRUE(graph->DomainControl()->IsFlagSet(wfAlias));
  const auto host = [](IAxis* axis) { return static_cast<Kymora::HostAxisControl*>(axis); };
  EXPECT_EQ(host(graph->domainAxis.Get())->Axis().Style(), kDomainAxisControlStyle);
  EXPECT_EQ(host(graph->rangeAxis.Get())->Axis().Style(), kRangeAxisControlStyle);
  EXPECT_EQ(host(graph->rangeAxis.Get())->Axis().CreationArgument(), 0);
  // The background is never erased: the paint covers it.
  EXPECT_NE(SendMessageW(Handle(), WM_ERASEBKGND, 0, 0), 0);
  EXPECT_TRUE(platform::StyleOf(XControl()) & WS_CLIPSIBLINGS);
  // The control sits below the plot, on the axis rectangle the drawer gave it.
  RECT r{};
  GetWindowRect(XControl(), &r);
  MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&r), 2);
  const TRect plot = Plot();
  EXPECT_EQ(r.left, plot.left);
  EXPECT_EQ(r.top, plot.bottom);
  EXPECT_EQ(r.right, plot.right);
  EXPECT_EQ(Domain(), Pair(0, 10));
  // GetInterval of a control showing 2 to 5.
  graph->SetDomain(2, 5);
  double interval[2] = {0, 0};
  graph->DomainControl()->GetInterval(interval);
  EXPECT_EQ(interval[0], 2);
  EXPECT_EQ(interval[1], 5);
  EXPECT_EQ(Domain(), Pair(2, 5)) << "applied when the control reported it";
}

TEST_F(HistogramWindowTest, DraggingTheXControlScrollsTheDomain) {
  MessageLog log;
  graph->DomainControl()->AddReceiver(&log);
  graph->AddScaleReceiver(&log);
  const double width = Plot().Width();
  platform::SimulateMouseDown(XControl(), {50, 5});
  EXPECT_EQ(graph->GetDomainDragCount(), 1);
  ASSERT_NE(graph->GetDomainDragSnapshot(), nullptr);
  platform::SimulateMouseMove(XControl(), {80, 5});
  // While dragging, the graticule is drawn from the copy taken when the drag began.
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
  EXPECT_EQ(graph->Graticule()->domainAxis.Get(), graph->GetDomainDragSnapshot());
  platform::SimulateMouseMove(XControl(), {110, 5});
  platform::SimulateMouseUp(XControl(), {110, 5});
  EXPECT_EQ(graph->GetDomainDragCount(), 0);
  EXPECT_EQ(log.lines, (Lines{"begin 100", "domain", "scaling 100", "domain", "scaling 100",
                              "domain", "end 100"}))
      << "the window applies each message before the log sees it";
  const auto [min, max] = Domain();
  EXPECT_NEAR(min, -60 * 10 / width, 1e-9);
  EXPECT_NEAR(max - min, 10, 1e-9);
  graph->DomainControl()->RemoveReceiver(&log);
  graph->RemoveScaleReceiver(&log);
  UpdateWindow(Handle());
  EXPECT_EQ(graph->Graticule()->domainAxis.Get(), graph->domainAxis.Get());
}

TEST_F(HistogramWindowTest, ARightDragStretchesAndADoubleClickAutoScales) {
  platform::SimulateMouseDown(XControl(), {0, 5}, platform::MouseButton::kRight);
  platform::SimulateMouseMove(XControl(), {100, 5});
  platform::SimulateMouseUp(XControl(), {100, 5}, platform::MouseButton::kRight);
  // Stretched about the press point, the left edge: half the span from 0.
  auto [min, max] = Domain();
  EXPECT_NEAR(min, 0, 1e-9);
  EXPECT_NEAR(max, 5, 1e-9);
  EXPECT_EQ(graph->GetDomainDragCount(), 0);
  platform::AdvanceClock(1000);
  platform::SimulateMouseDown(XControl(), {30, 5});
  platform::SimulateMouseUp(XControl(), {30, 5});
  platform::SimulateMouseDown(XControl(), {30, 5});
  platform::SimulateMouseUp(XControl(), {30, 5});
  EXPECT_EQ(Domain(), Pair(0, 10)) << "the auto-scale extent";
  // The y control too: its double click applies the range extent.
  graph->SetRange(3, 4);
  platform::AdvanceClock(1000);
  platform::SimulateMouseDown(YControl(), {5, 30});
  platform::SimulateMouseUp(YControl(), {5, 30});
  platform::SimulateMouseDown(YControl(), {5, 30});
  platform::SimulateMouseUp(YControl(), {5, 30});
  EXPECT_EQ(Range(), Pair(0, 20));
}

TEST_F(HistogramWindowTest, TheMenuPicksAStyle) {
  graph->menuEnabled = true;
  graph->AddStyleMenuItems(graph->menu);
  Lines shown;
  platform::ScopedUiScript script(
      platform::UiScript{{},
                         [&](const platform::PopupMenuRequest& request) {
                           UINT command = 0;
                           for (const platform::PopupMenuItem& item : request.items) {
                             shown.push_back(std::string(item.text.begin(), item.text.end()) +
                                             (item.checked ? " check" : ""));
                             if (item.text == u"Step") command = item.id;
                           }
                           return platform::PopupMenuAnswer{command, {}, false};
                         },
                         {},
                         {}});
  const TRect plot = Plot();
  platform::SimulateClick(Handle(), {plot.left + 40, plot.top + 40}, platform::MouseButton::kRight);
  EXPECT_EQ(shown, (Lines{"Dot", "Line", "Bar", "Filled Bar check", "Function", "Step"}));
  EXPECT_EQ(bins.GetStyle(), MGraph1::Step);
  // Repainted in the new style by the time the queue is empty.
  EXPECT_FALSE(bins.IsDirty());
}

TEST_F(HistogramWindowTest, HoveringLeavingAndComingBack) {
  MessageLog log;
  graph->AddMouseReceiver(&log);
  UpdateWindow(Handle());
  // Fetched: the bins answer hints (a histogram pane clears these when it refills).
  counts.ClearDataChanged();
  counts.binningDirty = false;
  const TRect plot = Plot();
  // Over bin 3 (16 counts): its centre, 3.5, at 16.
  const int column = plot.left + static_cast<int>(3.5 * plot.Width() / 10);
  const int row = plot.top + static_cast<int>((20 - 16) * plot.Height() / 20.0);
  const COLORREF before = platform::WindowPixel(Handle(), column, row - 2);
  platform::SimulateMouseMove(Handle(), {column, plot.bottom - 5});
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("hints  Default Hint = Series 0", 0), 0u) << log.lines[0];
  EXPECT_TRUE(hover.markerDrawn);
  const int markerX = hover.lastMarkerX;
  const int markerY = hover.lastMarkerY;
  EXPECT_NEAR(markerX, column, 1);
  EXPECT_NEAR(markerY, row, 1);
  EXPECT_NE(platform::WindowPixel(Handle(), markerX, markerY - 2), before)
      << "the inverted cross, drawn straight onto the window";
  EXPECT_TRUE(graph->MouseTrackingArmed());
  // Leaving: one message; coming back arms the tracking again.
  log.lines.clear();
  platform::SimulateMouseMoveScreen({1000, 1000});
  EXPECT_EQ(log.lines, (Lines{"leave"}));
  EXPECT_FALSE(graph->MouseTrackingArmed());
  platform::SimulateMouseMove(Handle(), {column, plot.bottom - 5});
  EXPECT_TRUE(graph->MouseTrackingArmed());
  platform::SimulateMouseMoveScreen({1000, 1000});
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "leave"), 2);
  graph->RemoveMouseReceiver(&log);
}

TEST_F(HistogramWindowTest, ThePictureMatchesItsGoldenImage) {
  const graph_test::Pixels drawn = Picture();
  if (std::getenv("NEUVANE_WRITE_GOLDEN")) {
    HDC image = platform::CreateImageDC(320, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) SetPixel(image, x, y, drawn.At(x, y));
    platform::SaveDCAsPng(image, graph_test::GoldenPath("histogram_window.png"));
    DeleteDC(image);
  }
  const graph_test::Pixels golden =
      graph_test::ReadPng(graph_test::GoldenPath("histogram_window.png"));
  ASSERT_EQ(golden.width, 320) << "golden picture missing or of another size";
  ASSERT_EQ(golden.height, 240);
  // The plot (frame, grid, bars) exactly; around it the axes' labels, drawn by Pango, within a
  // small share of pixels.
  const TRect plot = Plot();
  int outside = 0, differing = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const COLORREF a = drawn.At(x, y), b = golden.At(x, y);
      if (x >= plot.left && x < plot.right && y >= plot.top && y < plot.bottom) {
        ASSERT_EQ(a, b) << x << "," << y;
        continue;
      }
      ++outside;
      const int d =
          std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                    std::abs(GetBValue(a) - GetBValue(b))});
      if (d > 64) ++differing;
    }
  }
  EXPECT_LE(differing, outside / 50) << "of " << outside;
  // A bar's fill and the frame by their colours.
  EXPECT_EQ(drawn.At(plot.left + plot.Width() * 3 / 10 + 5, plot.bottom - 5), RGB(240, 190, 60));
  EXPECT_EQ(drawn.At(plot.left, plot.top + 3), RGB(0, 0, 0));
}

TEST_F(HistogramWindowTest, DragMessagesEdgeCases) {
  // Two begins and one end leave the domain drag count at 1.
  const MGraph1::MsgBeginDrag begin(MGraph1::DomainAxisId);
  const MGraph1::MsgEndDrag end(MGraph1::DomainAxisId);
  EXPECT_TRUE(graph->OnMessage(&begin));
  EXPECT_TRUE(graph->OnMessage(&begin));
  EXPECT_TRUE(graph->OnMessage(&end));
  EXPECT_EQ(graph->GetDomainDragCount(), 1);
  EXPECT_TRUE(graph->OnMessage(&end));
  EXPECT_EQ(graph->GetDomainDragCount(), 0);
  const MGraph1::MsgBeginDrag unknown(102);
  EXPECT_FALSE(graph->OnMessage(&unknown));
  // Auto-scaling y hands the range extent to the control, and the range follows its report.
  MessageLog log;
  graph->AddScaleReceiver(&log);
  graph->SetRange(5, 6);
  log.lines.clear();
  const MGraph1::MsgAutoScale autoScale(MGraph1::RangeAxisId);
  EXPECT_TRUE(graph->OnMessage(&autoScale));
  EXPECT_EQ(Range(), Pair(0, 20));
  EXPECT_EQ(log.lines, (Lines{"range"}));
  double interval[2] = {0, 0};
  graph->RangeControl()->GetInterval(interval);
  EXPECT_EQ(interval[0], 0);
  EXPECT_EQ(interval[1], 20);
  graph->RemoveScaleReceiver(&log);
  // A begun drag still open when the window goes is ended with it.
  EXPECT_TRUE(graph->OnMessage(&begin));
}

TEST_F(HistogramWindowTest, NoObserverIsLeftBehind) {
  ComPtr<IAxis> kept(graph->DomainControl()->GetAxis());
  auto* control = static_cast<Kymora::HostAxisControl*>(kept.Get());
  EXPECT_EQ(control->ObserverCount(), 1u);
  parent.reset();  // and with it the graph window
  EXPECT_EQ(control->ObserverCount(), 0u);
  // The control calls nothing more.
  const double interval[2] = {9, 1};
  EXPECT_EQ(kept->SetInterval(interval), S_OK);
  EXPECT_FALSE(control->Window()) << "its window went with the graph window's";
}

}  // namespace
