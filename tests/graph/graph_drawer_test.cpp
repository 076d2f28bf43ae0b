/*
 * Tests the drawer and plotter base classes through small subclasses that record which virtual
 * hooks run. Several drawers write into one shared log, so the order of its entries shows how a
 * call travels along the chain of next pointers. The plotter tests count destructions and change
 * notices to pin down who owns a data source after each SetData. Where the drawing itself matters,
 * a recording DC turns GDI calls into lines of text.
 */
#include "graph/graph_drawer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/plot_data.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_recording.h"

namespace {

using MGraph1::GraphDrawer;
using MGraph1::Plotter;
using Lines = std::vector<std::string>;

// Writes what it is asked to do into a shared log.
class LoggingDrawer : public GraphDrawer {
 public:
  // The log is held by reference, so each test declares it before the drawers that write to it.
  LoggingDrawer(std::string name, Lines& log) : name_(std::move(name)), log_(log) {}
  void Draw(HDC, HDC, TRect& plotRect, TRect& clipRect) override {
    log_.push_back("draw " + name_);
    // The callee may change its copies; the chain still gets the plot rectangle.
    plotRect.left += 5;
    // The top starts at 20, so this drawer's overlay reports 27, while the plot's left stays 10
    // there and not 15.
    clipRect.top += 7;
  }
  void DrawOverlay(HDC, HDC, const TRect& plotRect, TRect& clipRect) override {
    // Left is taken from the plot and top from the clip, which shows which of the two rectangles
    // arrived changed.
    log_.push_back("overlay " + name_ + " " + std::to_string(plotRect.left) + " " +
                   std::to_string(clipRect.top));
  }
  void OnDomainChanged() override { log_.push_back("domain " + name_); }
  void OnPixelSizeChanged() override { log_.push_back("size " + name_); }

 private:
  std::string name_;
  Lines& log_;
};

TEST(GraphDrawer, ChainedDrawDrawsTheChainThenTheOverlaysInnermostFirst) {
  Lines log;
  LoggingDrawer a("A", log), b("B", log), c("C", log);
  a.next = &b;
  b.next = &c;
  const TRect plot(10, 20, 110, 70);
  a.ChainedDraw(nullptr, nullptr, plot, plot);
  // Each overlay gets the unchanged plot rectangle and the clip copy its own Draw changed.
  EXPECT_EQ(log, (Lines{"draw A", "draw B", "draw C", "overlay C 10 27", "overlay B 10 27",
                        "overlay A 10 27"}));
}

TEST(GraphDrawer, IntervalSettersStoreAndCallTheirHooksEvenWhenUnchanged) {
  Lines log;
  LoggingDrawer d("D", log);
  d.SetDomain(1, 2);
  // The same interval again still has to call the hook, hence two domain entries below.
  d.SetDomain(1, 2);
  d.SetRange(3, 4);
  d.SetAuxInterval(5, 6);
  d.SetPixelSize(300, 200);
  // Of the change hooks, LoggingDrawer overrides just those for domain and pixel size, so SetRange
  // and SetAuxInterval leave no entry.
  EXPECT_EQ(log, (Lines{"domain D", "domain D", "size D"}));
  EXPECT_EQ(d.domainMin, 1);
  EXPECT_EQ(d.domainMax, 2);
  EXPECT_EQ(d.rangeMin, 3);
  EXPECT_EQ(d.rangeMax, 4);
  EXPECT_EQ(d.auxMin, 5);
  EXPECT_EQ(d.auxMax, 6);
  EXPECT_EQ(d.pixelWidth, 300);
  EXPECT_EQ(d.pixelHeight, 200);
}

TEST(GraphDrawer, TheForgottenHandlerTextIsCentredInThePlot) {
  HDC dc = platform::CreateRecordingDC(400, 300);
  // An alignment other than the one the drawer sets, so that the last expected line proves the old
  // value is put back.
  SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
  // Leaves only the drawer's own calls in the recording.
  platform::ClearRecording(dc);
  GraphDrawer drawer;
  // The centre is (11 + 210) / 2 = 110.5 and (20 + 121) / 2 = 70.5; the expected position 110,70
  // shows that the halves are dropped.
  TRect plot(11, 20, 210, 121);
  TRect clip = plot;
  drawer.Draw(dc, dc, plot, clip);
  EXPECT_EQ(
      platform::RecordedLines(dc),
      (Lines{"SetTextAlign(TA_CENTER|TA_TOP)", "TextOutW(110,70,\"You forgot the OnDraw handler\")",
             "SetTextAlign(TA_RIGHT|TA_BOTTOM)"}));
  DeleteDC(dc);
}

TEST(GraphDrawer, OwnedPixelTransformsAreDeletedUnitTransformsNever) {
  // Under the sanitizers a leak or a delete of the stack object below fails the test.
  MGraph1::AxisTransform unit;
  {
    // The drawer dies at the end of this block, while unit is still alive.
    GraphDrawer drawer;
    drawer.domainPixelTransform = new MGraph1::AxisTransform;
    drawer.ownsDomainPixelTransform = true;
    drawer.rangePixelTransform = new MGraph1::AxisTransform;
    drawer.ownsRangePixelTransform = true;
    drawer.auxPixelTransform = new MGraph1::AxisTransform;
    drawer.ownsAuxPixelTransform = true;
    drawer.domainUnitTransform = &unit;
    // Ownership is claimed here for a stack object; for the unit transforms the destructor must
    // not act on the flag.
    drawer.ownsDomainUnitTransform = true;
    drawer.rangeUnitTransform = &unit;
    drawer.ownsRangeUnitTransform = true;
  }
  SUCCEED();
}

// A source that says when it dies.
class CountedSource : public MGraph1::PlotData {
 public:
  explicit CountedSource(int& deaths) : deaths_(deaths) {}
  ~CountedSource() override { ++deaths_; }

 private:
  int& deaths_;
};

class CountingPlotter : public Plotter {
 public:
  void OnDataChanged() override { ++dataChanges; }
  int dataChanges = 0;
};

TEST(Plotter, SetDataKeepsTheSamePointerAndDeletesAReplacedOwnedSource) {
  int deaths = 0;
  // Raw pointers, since the plotter takes over deletion when the third argument of SetData is
  // true.
  auto* first = new CountedSource(deaths);
  auto* second = new CountedSource(deaths);
  // It lives on the stack, so the plotter must not delete it; its own death is counted after the
  // last check.
  CountedSource borrowed(deaths);
  {
    CountingPlotter plotter;
    plotter.SetData(first, 2, true);
    plotter.SetData(first, 3, true);  // the same object: it survives
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(plotter.series, 3);
    plotter.SetData(second, 4, true);  // a new one: the old owned one goes
    EXPECT_EQ(deaths, 1);
    plotter.SetData(&borrowed, 5, false);  // the owned second goes too
    EXPECT_EQ(deaths, 2);
    plotter.SetData(nullptr, 6, true);  // borrowed: not deleted
    EXPECT_EQ(deaths, 2);
    plotter.SetData(&borrowed, 7, false);
    // Six calls of SetData give six notices: the repeated pointer and the null one count as well.
    EXPECT_EQ(plotter.dataChanges, 6);
    EXPECT_EQ(plotter.data, &borrowed);
    EXPECT_FALSE(plotter.ownsData);
  }
  EXPECT_EQ(deaths, 2);  // the plotter did not own what it held last
  {
    Plotter plotter;
    plotter.SetData(new CountedSource(deaths), 0, true);
  }
  EXPECT_EQ(deaths, 3);  // an owned source goes with the plotter
}

TEST(Plotter, DefaultsSettersAndTheDummyHint) {
  Plotter plotter;
  EXPECT_EQ(plotter.colour, RGB(255, 0, 0));
  EXPECT_EQ(plotter.fillColour, RGB(255, 255, 0));
  EXPECT_EQ(plotter.penWidth, 1.0f);
  EXPECT_EQ(plotter.penStyle, 0);
  EXPECT_TRUE(plotter.IsDirty());
  EXPECT_TRUE(plotter.HasDataChanged());
  // Cleared by hand, so that a setter marking the plotter dirty again would be noticed.
  plotter.dirty = false;
  plotter.SetColour(RGB(1, 2, 3));
  plotter.SetFillColour(RGB(4, 5, 6));
  plotter.SetPenWidth(2.5f);
  // The setter returns the style it replaces: the default 0 first, then PS_DOT.
  EXPECT_EQ(plotter.SetPenStyle(PS_DOT), 0);
  EXPECT_EQ(plotter.SetPenStyle(PS_DASH), static_cast<int>(PS_DOT));
  EXPECT_FALSE(plotter.IsDirty()) << "the look's setters mark nothing dirty";
  EXPECT_EQ(plotter.colour, RGB(1, 2, 3));
  EXPECT_EQ(plotter.fillColour, RGB(4, 5, 6));
  EXPECT_EQ(plotter.penWidth, 2.5f);

  EXPECT_FALSE(plotter.GetHint(nullptr));
  MGraph1::HintInfo hint;
  EXPECT_TRUE(plotter.GetHint(&hint));
  EXPECT_EQ(hint.text, u"Dummy hint");
}

}  // namespace
