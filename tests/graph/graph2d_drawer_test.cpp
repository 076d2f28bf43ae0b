// Graph2DDrawer: the lists of drawers inside it, painting through the back buffer and directly,
// and what it hands the drawers it holds.
#include "graph/graph2d_drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graph/annotation.h"
#include "graph/bin_plotter.h"
#include "graph/graph_messages.h"
#include "graph/queen.h"
#include "host/axis.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "tests/graph/image_pixels.h"
#include "tests/graph/logging_axis.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::Graph2DDrawer;

// A plotter that fills a square of its colour 10 pixels inside the plot's top-left corner, and
// answers the change questions as the test sets them.
class SquarePlotter : public MGraph1::Plotter {
 public:
  // Clears dirty as its last step, so the next paint can reuse the buffer unless a test marks the
  // plotter again. FillRect leaves out the right and bottom edges: with the plot at (60, 0) the
  // square covers columns 70 to 89 and rows 10 to 29.
  void Draw(HDC dc, HDC, TRect& plotRect, TRect&) override {
    ++draws;
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT square{plotRect.left + 10, plotRect.top + 10, plotRect.left + 30, plotRect.top + 30};
    FillRect(dc, &square, brush);
    DeleteObject(brush);
    dirty = false;
  }
  bool HasDataChanged() override { return dataChanged; }
  // Unlike dirty, this is not cleared by Draw, so it forces a redraw until the test resets it.
  bool dataChanged = false;
  int draws = 0;
};

class RedrawLog : public MessSys::MessageReceiver {
 public:
  // Writes the begin message's size and plot corner as text, so one comparison covers the pair of
  // messages, their order and what the first one carries.
  bool OnMessage(const MessSys::Message* message) override {
    if (const auto* m = dynamic_cast<const MGraph1::MsgGraph2DDrawerNotifyBeginRedraw*>(message)) {
      lines.push_back("begin " + std::to_string(m->info->width) + "x" +
                      std::to_string(m->info->height) + " plot " +
                      std::to_string(m->info->plotRect.left) + "," +
                      std::to_string(m->info->plotRect.bottom));
    } else if (dynamic_cast<const MGraph1::MsgGraph2DDrawerNotifyEndRedraw*>(message)) {
      lines.push_back("end");
    }
    return true;
  }
  Lines lines;
};

// Counts the lines that start with the prefix: rfind from position 0 can match only there. This
// lets a test name a call and leave out its later arguments, such as the brush or the source of a
// copy.
size_t CountPrefix(const Lines& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A drawer without axes (no host factory in this process) over a 200 x 150 client area: the
// plot is (60, 0, 200, 90).
struct PaintFixture {
  PaintFixture() {
    drawer.clientRect = kClient;
    drawer.Layout(kClient, false);
    plotter.colour = RGB(0, 0, 255);
    drawer.AddPlotter(&plotter, false);
    drawer.AddRedrawReceiver(&redraws);
  }
  // Members are destroyed in reverse order, so redraws goes before drawer; it has to be
  // unregistered while both exist.
  ~PaintFixture() { drawer.RemoveRedrawReceiver(&redraws); }
  static constexpr TRect kClient{0, 0, 200, 150};
  Graph2DDrawer drawer;
  SquarePlotter plotter;
  RedrawLog redraws;
};

TEST(Graph2DDrawer, TheFirstPaintBuildsTheBufferAndLaterOnesReuseIt) {
  PaintFixture f;
  HDC dc = platform::CreateRecordingDC(200, 150);
  // A new drawer has no buffer yet, so this paint has to build one and draw everything into it.
  f.drawer.Paint(dc, true, PaintFixture::kClient);
  const Lines first = platform::RecordedLines(dc);
  // The content is drawn into the memory DC, then copied.
  EXPECT_NE(std::find(first.begin(), first.end(),
                      "[mem1] FillRect((0,0,200,150),brush BS_SOLID RGB(255,255,255))"),
            first.end());
  // The plot's bottom, 90, is exclusive, so the frame's last row is 89. The bottom line runs to
  // 200 because LineTo leaves out its end point, which makes 199 the last column painted.
  EXPECT_EQ(CountPrefix(first, "[mem1] LineTo(60,89)"), 1u) << "the frame's left edge";
  EXPECT_EQ(CountPrefix(first, "[mem1] LineTo(200,89)"), 1u) << "and its bottom";
  EXPECT_EQ(CountPrefix(first, "[mem1] FillRect((70,10,90,30)"), 1u) << "the plotter";
  EXPECT_EQ(CountPrefix(first, "BitBlt(0,0,200,150"), 1u);
  EXPECT_EQ(f.plotter.draws, 1);
  EXPECT_FALSE(f.drawer.IsBackBufferDirty());
  EXPECT_EQ(f.redraws.lines, (Lines{"begin 200x150 plot 60,90", "end"}));

  struct Step {
    const char* name;
    TRect rect;
    bool dirty, dataChanged;
    // A running total that includes the first paint. Each step builds on the one before, so their
    // order matters.
    int draws;  // the plotter's, after the step
  };
  // The total rises for a dirty plotter, for changed data and for a new size, each tested alone.
  // The last step is dirty as well, yet stays at 4, because an empty rectangle returns before any
  // drawing.
  const Step kSteps[] = {
      {"the same size with nothing dirty: only copied", PaintFixture::kClient, false, false, 1},
      {"a dirty plotter", PaintFixture::kClient, true, false, 2},
      {"changed data", PaintFixture::kClient, false, true, 3},
      {"clean again", PaintFixture::kClient, false, false, 3},
      {"a new size", TRect(0, 0, 180, 150), false, false, 4},
      {"an empty rectangle: nothing", TRect(0, 0, 0, 150), true, false, 4},
  };
  for (const Step& s : kSteps) {
    platform::ClearRecording(dc);
    // Both flags are set anew at each step, since Draw clears dirty but not dataChanged.
    f.plotter.dirty = s.dirty;
    f.plotter.dataChanged = s.dataChanged;
    f.drawer.Paint(dc, true, s.rect);
    EXPECT_EQ(f.plotter.draws, s.draws) << s.name;
  }
  // A reused buffer's paint draws nothing into the memory DC but the copy.
  platform::ClearRecording(dc);
  // The empty step left the plotter dirty because it never drew. Once the flag is cleared, the 180
  // x 150 buffer from the step before it must still be usable.
  f.plotter.dirty = false;
  f.drawer.Paint(dc, true, TRect(0, 0, 180, 150));
  // Selecting the bitmap is the one call allowed on the memory DC, as BitBlt needs it selected to
  // read from. Any other line there means that content was drawn again.
  for (const std::string& line : platform::RecordedLines(dc))
    EXPECT_TRUE(line.rfind("[mem", 0) != 0 || line.find("SelectObject(bitmap") != std::string::npos)
        << line;
  DeleteDC(dc);
}

TEST(Graph2DDrawer, AReusedBufferGivesTheSamePixels) {
  PaintFixture f;
  HDC image = platform::CreateImageDC(220, 170);
  // The same 200 x 150 size as the client area but moved by (10, 10), so the buffer's own
  // coordinates and the target's differ.
  const TRect rect(10, 10, 210, 160);
  f.drawer.Paint(image, true, rect);
  const graph_test::Pixels first = graph_test::ReadPixels(image, 220, 170);
  // The plot starts at column 60 + 10 = 70 and row 10, which puts the square at columns 80 to 99
  // and rows 20 to 39.
  EXPECT_EQ(first.At(85, 25), RGB(0, 0, 255)) << "the plotter's square, moved with the rect";
  EXPECT_EQ(first.At(70, 50), RGB(0, 0, 0)) << "the frame";
  EXPECT_EQ(first.At(5, 5), RGB(255, 255, 255));
  // Painted over, then painted again from the buffer alone.
  HBRUSH grey = CreateSolidBrush(RGB(90, 90, 90));
  // The grey covers the whole image, so a pixel that the second paint misses cannot keep its right
  // value from the first.
  const RECT all{0, 0, 220, 170};
  FillRect(image, &all, grey);
  DeleteObject(grey);
  f.drawer.Paint(image, true, rect);
  // The plotter was not asked again, so the second picture came from the buffer.
  EXPECT_EQ(f.plotter.draws, 1);
  const graph_test::Pixels second = graph_test::ReadPixels(image, 220, 170);
  // Compares only inside the painted rectangle, as the rest of the image stays grey. The assertion
  // stops at the first wrong pixel instead of reporting thousands.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      ASSERT_EQ(second.At(x, y), first.At(x, y)) << x << "," << y;
  DeleteDC(image);
}

TEST(Graph2DDrawer, ListsOfPlottersAndAnnotations) {
  Graph2DDrawer drawer;
  drawer.clientRect = TRect(0, 0, 160, 100);
  drawer.Layout(drawer.clientRect, false);
  // Set before any plotter is added, so the later check of domainMin shows that adding one hands
  // it the interval already in force.
  drawer.SetDomain(2, 3);
  EXPECT_FALSE(drawer.ClearPlotters());
  // An empty clear leaves the mark as it was (clean after a paint).
  HDC dc = platform::CreateRecordingDC(160, 100);
  // A new drawer counts as dirty. This paint clears the mark, so that the next checks can tell
  // whether an empty clear sets it again.
  drawer.Paint(dc, false, drawer.clientRect);
  ASSERT_FALSE(drawer.IsBackBufferDirty());
  EXPECT_FALSE(drawer.ClearPlotters());
  EXPECT_FALSE(drawer.IsBackBufferDirty());
  EXPECT_FALSE(drawer.AddPlotter(nullptr, false));
  EXPECT_FALSE(drawer.AddAnnotation(nullptr, false));

  // On the heap because it is added with true, which makes the drawer delete it. The other plotter
  // lives on the stack and is added with false.
  auto* owned = new SquarePlotter;
  owned->ownsDomainPixelTransform = true;
  owned->domainPixelTransform = new MGraph1::AxisTransform{3, 3};  // deleted by the hand-over
  SquarePlotter kept;
  EXPECT_TRUE(drawer.AddPlotter(owned, true));
  EXPECT_TRUE(drawer.IsBackBufferDirty());
  EXPECT_TRUE(drawer.AddPlotter(&kept, false));
  // The plotter now points at the drawer's own transform. Its ownership flag has to be off from
  // here on, or the plotter would delete an object that belongs to the drawer.
  EXPECT_EQ(owned->domainPixelTransform, drawer.DomainPixelTransform());
  EXPECT_FALSE(owned->ownsDomainPixelTransform);
  EXPECT_EQ(kept.domainUnitTransform, drawer.domainUnitTransform.get());
  EXPECT_EQ(kept.domainMin, 2);
  // The 160 x 100 client area loses 60 pixels at the left and 60 at the bottom, which leaves 100 x
  // 40.
  EXPECT_EQ(kept.pixelWidth, 100) << "the plot rectangle's size";
  EXPECT_EQ(kept.pixelHeight, 40);
  EXPECT_EQ(drawer.GetPlotterCount(), 2);
  EXPECT_EQ(drawer.GetPlotter(1), &kept);
  // Indexes follow the order of adding and start at 0, so with two plotters 2 is the first one
  // past the end.
  EXPECT_EQ(drawer.GetPlotter(2), nullptr);
  EXPECT_EQ(drawer.GetPlotter(-1), nullptr);

  MGraph1::BasicAnnotation hover;
  EXPECT_TRUE(drawer.AddAnnotation(&hover, false));
  EXPECT_EQ(hover.rangePixelTransform, drawer.RangePixelTransform());
  EXPECT_EQ(drawer.GetAnnotationCount(), 1);
  EXPECT_EQ(drawer.GetAnnotation(1), nullptr);

  // The drawers inside follow a new interval and size.
  MGraph1::QueenBlob blob;
  EXPECT_TRUE(drawer.AddQueen(&blob, 0));
  // One call has to reach plotters, annotations, the queen controller and, through it, the queens.
  // One member of each kind is checked.
  drawer.SetDomain(-4, 4);
  EXPECT_EQ(kept.domainMax, 4);
  EXPECT_EQ(hover.domainMin, -4);
  EXPECT_EQ(drawer.queenController->domainMin, -4);
  EXPECT_EQ(blob.domainMax, 4);
  drawer.clientRect = TRect(0, 0, 200, 100);
  drawer.Layout(drawer.clientRect, false);
  // 200 − 60 = 140. The layout passes the new width to each kind of drawer without their being
  // added again.
  EXPECT_EQ(kept.pixelWidth, 140);
  EXPECT_EQ(hover.pixelWidth, 140);
  EXPECT_EQ(blob.pixelWidth, 140);

  EXPECT_TRUE(drawer.RemovePlotter(owned));  // deleted: owned
  // The first removal took it off the list, so there is nothing left to remove.
  EXPECT_FALSE(drawer.RemovePlotter(owned));
  EXPECT_TRUE(drawer.RemoveQueen(&blob));
  // The controller keeps its own drawing order, and a removed queen must leave that list too.
  EXPECT_TRUE(drawer.queenController->zOrder.empty());
  EXPECT_TRUE(drawer.AddQueen(new MGraph1::QueenLineH, 1));
  EXPECT_TRUE(drawer.ResetQueens());
  // As with the other lists, the result tells whether there was anything to remove.
  EXPECT_FALSE(drawer.ResetQueens());
  // True because the stack plotter is still listed; only the owned one was removed above.
  EXPECT_TRUE(drawer.ClearPlotters());
  EXPECT_TRUE(drawer.RemoveAnnotation(&hover));
  EXPECT_FALSE(drawer.ClearAnnotations());
  DeleteDC(dc);
}

TEST(Graph2DDrawer, DisplayInfoAndTheGraticulesAxes) {
  // Declared first, so that it outlives the axes made with it.
  graph_test::Log log;
  ComPtr<graph_test::LoggingAxis> x = graph_test::LoggingAxis::Make("x", log);
  ComPtr<graph_test::LoggingAxis> y = graph_test::LoggingAxis::Make("y", log);
  Graph2DDrawer drawer;
  drawer.SetAxes(x.Get(), y.Get(), false, false);
  MGraph1::GraphDisplayInfo info;
  info.graticuleColour = RGB(1, 2, 3);
  info.graticuleStyle = 1;
  info.value1 = 9;
  drawer.SetDisplayInfo(info);
  EXPECT_EQ(drawer.GetDisplayInfo().graticuleColour, RGB(1, 2, 3));
  // The graticule has its own display info, so setting it on the drawer must pass it on.
  EXPECT_EQ(drawer.Graticule()->displayInfo.value1, 9);
  // While x is dragged the graticule gets the copy taken at the drag's start.
  HDC dc = platform::CreateRecordingDC(200, 150);
  // Only x is being dragged, so the graticule gets the snapshot for x but keeps the live y axis.
  drawer.BeginDomainDrag();
  drawer.PaintDirect(dc, dc, TRect(0, 0, 200, 150));
  EXPECT_EQ(drawer.Graticule()->domainAxis.Get(), drawer.GetDomainDragSnapshot());
  EXPECT_EQ(drawer.Graticule()->rangeAxis.Get(), static_cast<IAxis*>(y.Get()));
  drawer.EndDomainDrag();
  // The checks follow a paint because it is the paint that brings the graticule's axes up to date;
  // this one puts the live x axis back.
  drawer.PaintDirect(dc, dc, TRect(0, 0, 200, 150));
  EXPECT_EQ(drawer.Graticule()->domainAxis.Get(), static_cast<IAxis*>(x.Get()));
  DeleteDC(dc);
}

// The small drawer of the picture: real host axes over [0, 10] × [0, 20], bins of 2 with a bar
// style, a cross on the third bin, and a selection band over bins 2 to 4.
class FixedBins : public MGraph1::BinPlotDataV3 {
 public:
  // Lends a pointer into the vector instead of copying, so values must not be resized while the
  // request is in use.
  bool GetBins(MGraph1::BinRequest& r) override {
    r.origin = 0;
    r.count = static_cast<int>(values.size());
    r.values = values.data();
    return true;
  }
  // Points at the top of the third bin: bin 2 spans 4 to 6, so its middle is 5, and its value is
  // 12.
  bool GetHint(int, MGraph1::HintInfo* hint, const TRect&) override {
    hint->dataX = 5;
    hint->dataY = 12;
    hint->hit = true;
    hint->text = u"bin 2";
    return true;
  }
  // Five bins of width 2 fill the domain from 0 to 10 exactly, and the tallest, 17, stays below
  // the range's 20.
  std::vector<float> values = {4, 9, 12, 17, 6};
};

struct PictureDrawer {
  PictureDrawer() {
    x = ComPtr<IAxis>::Adopt(Kymora::HostAxis::Make(kFreeStandingAxis, kDomainAxisStyle));
    y = ComPtr<IAxis>::Adopt(Kymora::HostAxis::Make(kFreeStandingAxis, kRangeAxisStyle));
    drawer.SetAxes(x.Get(), y.Get(), false, false);
    drawer.SetDomainBounds(0, 10);
    drawer.SetRangeBounds(0, 20);
    drawer.SetDomain(0, 10);
    drawer.SetRange(0, 20);
    drawer.SetDomainUnits(u"s");
    drawer.SetRangeUnits(u"n");
    plotter.SetBinSize(2);
    plotter.SetStyle(MGraph1::FilledBar);
    plotter.colour = RGB(200, 0, 0);
    plotter.fillColour = RGB(250, 200, 0);
    plotter.SetData(&bins, 0, false);
    drawer.AddPlotter(&plotter, false);
    hover.SetSource(&bins, 0, false);
    drawer.AddAnnotation(&hover, false);
    band.SetPlotter(&plotter);
    band.colour = RGB(0, 90, 200);
    drawer.AddQueen(&band, 0);
  }
  // Must run before painting, as it fits the margins to the rectangle. It also sets by hand the
  // state that the mouse would otherwise bring about, the hover point and the selection.
  void Prepare(const TRect& rect) {
    drawer.clientRect = rect;
    drawer.UpdateAxisMargins(nullptr, kAxisMarginScreen, kAxisMarginScreen, false);
    hover.SetPointAt(5, 12, rect);
    band.hasSelection = true;
    // With bins of width 2, 4.5 falls in bin 2 (4.5 / 2 = 2.25) and 8.5 in bin 4 (4.25), which
    // gives the band over bins 2 to 4.
    band.startX = 4.5;
    band.positionX = 8.5;
  }
  ComPtr<IAxis> x, y;
  Graph2DDrawer drawer;
  FixedBins bins;
  MGraph1::BinPlotter plotter;
  MGraph1::BasicAnnotation hover;
  MGraph1::SelectionQueen band;
};

TEST(Graph2DDrawer, PaintDirectDrawsInItsOrderAndMatchesTheGoldenPicture) {
  const TRect rect(0, 0, 260, 180);
  {
    PictureDrawer p;
    p.Prepare(rect);
    HDC dc = platform::CreateRecordingDC(260, 180);
    p.drawer.PaintDirect(dc, dc, rect);
    const Lines lines = platform::RecordedLines(dc);
    DeleteDC(dc);
    TRect plot;
    p.drawer.GetPlotRect(plot, rect);
    // Returns the number of lines when nothing matches. A missing stage then fails the next
    // comparison, since no index is greater, and the last stage is checked against the size
    // itself.
    const auto first = [&](const std::string& prefix, size_t from = 0) {
      for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
      return lines.size();
    };
    // Each stage is recognised by a line typical of it. The axes write their labels before the
    // erase, which covers the whole client area, so the labels left in the picture come from the
    // second time they are drawn.
    const size_t axes = first("TextOutW");
    const size_t erase = first("FillRect((0,0,260,180)");
    const size_t graticule = first("SelectObject(pen PS_DOT");
    const size_t frame =
        first("LineTo(" + std::to_string(plot.left) + "," + std::to_string(plot.bottom - 1) + ")");
    const size_t plotters = first("SelectObject(pen PS_SOLID 1 RGB(200,0,0))");
    const size_t queens = first("SetROP2(R2_NOTXORPEN)");
    // Starts after the band's own mode change, so that an earlier return to the normal pen cannot
    // be taken for the annotations.
    const size_t annotations = first("SetROP2(R2_COPYPEN)", queens + 3);
    const size_t axesAgain = first("TextOutW", annotations);
    EXPECT_LT(axes, erase);
    EXPECT_LT(erase, graticule);
    EXPECT_LT(graticule, frame);
    EXPECT_LT(frame, plotters);
    EXPECT_LT(plotters, queens);
    EXPECT_LT(queens, annotations);
    EXPECT_LT(annotations, axesAgain);
    EXPECT_LT(axesAgain, lines.size());
  }
  // A fresh drawer for the pixels, so nothing from the recorded paint can affect them.
  PictureDrawer p;
  p.Prepare(rect);
  HDC image = platform::CreateImageDC(260, 180);
  p.drawer.PaintDirect(image, image, rect);
  const graph_test::Pixels drawn = graph_test::ReadPixels(image, 260, 180);
  // Writes the picture before it is read back below, so a run with this variable set compares the
  // drawing with itself.
  if (std::getenv("NEUVANE_WRITE_GOLDEN"))
    platform::SaveDCAsPng(image, graph_test::GoldenPath("paint_direct.png"));
  DeleteDC(image);
  const graph_test::Pixels golden = graph_test::ReadPng(graph_test::GoldenPath("paint_direct.png"));
  // The sizes must agree before the loop, which uses the drawn picture's coordinates to read both.
  ASSERT_EQ(golden.width, drawn.width) << "golden picture missing or of another size";
  ASSERT_EQ(golden.height, drawn.height);
  // Inside the plot (the frame, the grid, the bars, the band, the cross) every pixel is exact;
  // outside it the axes' labels are drawn by Pango, whose antialiased edges may move a little
  // from one version to the next.
  TRect plot;
  p.drawer.GetPlotRect(plot, rect);
  int outside = 0, differing = 0;
  for (int yy = 0; yy < drawn.height; ++yy) {
    for (int xx = 0; xx < drawn.width; ++xx) {
      const COLORREF a = drawn.At(xx, yy), b = golden.At(xx, yy);
      if (xx >= plot.left && xx < plot.right && yy >= plot.top && yy < plot.bottom) {
        ASSERT_EQ(a, b) << xx << "," << yy;
        continue;
      }
      ++outside;
      // The largest difference among the three colour channels. The channel values are promoted to
      // int, so the subtraction can go below zero before abs.
      const int d =
          std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                    std::abs(GetBValue(a) - GetBValue(b))});
      if (d > 64) ++differing;
    }
  }
  // Up to 2 percent of the outside pixels may differ strongly: 20000 of them would allow 400.
  EXPECT_LE(differing, outside / 50) << "of " << outside << " pixels around the plot";
  // The frame and a bar, by their colours.
  EXPECT_EQ(drawn.At(plot.left, plot.top + 5), RGB(0, 0, 0));
  // The plotters draw after the frame, yet its bottom row must still be black under the first bar.
  EXPECT_EQ(drawn.At(plot.left + 10, plot.bottom - 1), RGB(0, 0, 0));
}

}  // namespace
