/*
 * Tests how a graph drawer keeps its two axes and its own stored state in step. Logging axes write
 * each call into a shared log as text, so a test compares the exact calls and their order, while a
 * receiver records the interval messages the drawer sends out. Most tests start from a fixture
 * with both axes attached, change something on the drawer, then compare the log, the messages and
 * the getters. The log has to be cleared between setup and the step under test, or the setup's
 * calls would be counted too.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "graph/graph2d_drawer.h"
#include "graph/graph_messages.h"
#include "platform/owl/window.h"
#include "tests/graph/logging_axis.h"

namespace {

using graph_test::Log;
using graph_test::LoggingAxis;
using MGraph1::Graph2DDrawer;

// A drawer whose first show the test can mark, as the first paint would.
class TestDrawer : public Graph2DDrawer {
 public:
  using Graph2DDrawer::Graph2DDrawer;
  // The drawer passes minimum spans on to its axes only once this flag is set, so tests that
  // expect SetMinSpan calls must mark it first.
  void MarkShown() { firstShowDone = true; }
};

// Records the interval messages of a scale sender.
class ScaleLog : public MessSys::MessageReceiver {
 public:
  bool OnMessage(const MessSys::Message* message) override {
    if (const auto* m = dynamic_cast<const MGraph1::MsgGraph2DDrawerOnDomainChanged*>(message)) {
      lines.push_back("domain " + std::to_string(m->windowId));
      return true;
    }
    if (const auto* m = dynamic_cast<const MGraph1::MsgGraph2DDrawerOnRangeChanged*>(message)) {
      lines.push_back("range " + std::to_string(m->windowId));
      return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

std::pair<double, double> Domain(const Graph2DDrawer& d) {
  double min = 0, max = 0;
  d.GetDomain(min, max);
  return {min, max};
}
std::pair<double, double> Range(const Graph2DDrawer& d) {
  double min = 0, max = 0;
  d.GetRange(min, max);
  return {min, max};
}
std::pair<double, double> DomainBounds(const Graph2DDrawer& d) {
  double min = 0, max = 0;
  d.GetDomainBounds(min, max);
  return {min, max};
}
using Pair = std::pair<double, double>;

// A drawer with two logging axes attached, and the log cleared.
struct Fixture {
  // The receiver is added after SetAxes, so the two interval messages that attaching sends are not
  // recorded; clearing the log drops the axis calls of the same step.
  Fixture() {
    drawer.SetAxes(x.Get(), y.Get(), false, false);
    drawer.AddScaleReceiver(&scale);
    log.clear();
  }
  // Runs before the members are destroyed. The receiver is declared after the drawer and so dies
  // first; without this the drawer would be left with a pointer to a dead object.
  ~Fixture() { drawer.RemoveScaleReceiver(&scale); }
  Log log;
  // The axes write into log for as long as they live, so it has to be declared before them.
  ComPtr<LoggingAxis> x = LoggingAxis::Make("x", log);
  ComPtr<LoggingAxis> y = LoggingAxis::Make("y", log);
  TestDrawer drawer;
  ScaleLog scale;
};

TEST(Graph2DDrawerAxes, AFreshDrawerHasTheDefaults) {
  const Graph2DDrawer d;
  EXPECT_EQ(Domain(d), Pair(0, 1));
  EXPECT_EQ(Range(d), Pair(0, 1));
  double a = 0, b = 0;
  d.GetDomainAutoScaleExtent(a, b);
  EXPECT_EQ(Pair(a, b), Pair(0, 1));
  d.GetRangeAutoScaleExtent(a, b);
  EXPECT_EQ(Pair(a, b), Pair(-1, 1));
  EXPECT_EQ(DomainBounds(d), Pair(-1, 1));
  d.GetRangeBounds(a, b);
  EXPECT_EQ(Pair(a, b), Pair(-1, 1));
  EXPECT_EQ(d.GetDomainUnits(), u"Units");
  EXPECT_EQ(d.GetRangeUnits(), u"Units");
  EXPECT_EQ(d.GetDomainTitle(), u"");
  EXPECT_EQ(d.GetRangeTitle(), u"");
  EXPECT_EQ(d.GetLeftMargin(), 60);
  EXPECT_EQ(d.GetBottomMargin(), 60);
  EXPECT_EQ(d.domainUnitScale, 1.0);
  EXPECT_FALSE(d.domainAxisOption);
  EXPECT_EQ(d.GetDomainDragCount(), 0);
  EXPECT_EQ(d.WindowId(), 0);
  EXPECT_TRUE(d.IsBackBufferDirty());
  EXPECT_FALSE(d.HasBeenShown());
}

// Both axes are served step by step: unit transform, unit text, title, bounds, auto-scale extent
// and, last, the interval. The log shows the maximum first, so the default bounds of −1 to 1 read
// (1,-1). No minimum span is passed on, as the drawer has not been shown yet.
TEST(Graph2DDrawerAxes, SetAxesHandsEverythingToTheNewAxesInOrder) {
  Log log;
  auto x = LoggingAxis::Make("x", log);
  auto y = LoggingAxis::Make("y", log);
  TestDrawer d;
  ScaleLog scale;
  // Added before SetAxes, unlike in the fixture, because the messages sent on attaching are part
  // of what is checked.
  d.AddScaleReceiver(&scale);
  d.SetAxes(x.Get(), y.Get(), false, false);
  EXPECT_EQ(log, (Log{"x.SetUnits({1,0},-)", "y.SetUnits({1,0},-)", "x.SetUnits(-,Units)",
                      "y.SetUnits(-,Units)", "x.SetTitle()", "y.SetTitle()", "x.SetBounds(1,-1)",
                      "y.SetBounds(1,-1)", "x.SetAutoScaleExtent(1,0)",
                      "y.SetAutoScaleExtent(1,-1)", "x.SetInterval(1,0)", "y.SetInterval(1,0)"}));
  EXPECT_EQ(scale.lines, (std::vector<std::string>{"domain 0", "range 0"}));
  EXPECT_EQ(d.domainAxis.Get(), x.Get());
  d.RemoveScaleReceiver(&scale);
}

TEST(Graph2DDrawerAxes, SetAxesAfterChangesGivesTheStoredStateAgain) {
  Fixture f;
  TestDrawer& d = f.drawer;
  d.MarkShown();
  d.SetDomainUnitScale(1000);
  d.SetDomainUnits(u"ms");
  d.SetRangeTitle(u"Amplitude");
  d.SetDomainBounds(-5, 5);
  d.SetRangeAutoScaleExtent(-2, 2);
  d.SetMinDomainSpan(0.5);
  d.SetDomain(-1, 3);
  // A log of their own and capital names keep the calls on the new axes apart from those on the
  // fixture's axes.
  Log log;
  auto x = LoggingAxis::Make("X", log);
  auto y = LoggingAxis::Make("Y", log);
  f.scale.lines.clear();
  // The new x axis reports changes itself: its interval is only handed over.
  d.SetAxes(x.Get(), y.Get(), true, false);
  EXPECT_EQ(log, (Log{"X.SetUnits({1000,0},-)", "Y.SetUnits({1,0},-)", "X.SetUnits(-,ms)",
                      "Y.SetUnits(-,Units)", "X.SetTitle()", "Y.SetTitle(Amplitude)",
                      "X.SetBounds(5,-5)", "Y.SetBounds(1,-1)", "X.SetAutoScaleExtent(1,0)",
                      "Y.SetAutoScaleExtent(2,-2)", "X.SetMinSpan(0.5,0)", "X.SetMinSpan(0.5,0)",
                      "Y.SetMinSpan(0,0)", "X.SetInterval(3,-1)", "Y.SetInterval(1,0)"}));
  EXPECT_EQ(f.scale.lines, (std::vector<std::string>{"range 0"}));
  EXPECT_TRUE(d.DomainAxisReportsChanges());
  EXPECT_FALSE(d.RangeAxisReportsChanges());
}

// A drag holds a clone of the axis as its snapshot and raises a counter. While the counter is
// above zero, SetDomain neither calls the axis nor changes the stored interval; the range has its
// own state and still moves.
TEST(Graph2DDrawerAxes, SetDomainDuringADragIsIgnored) {
  Fixture f;
  TestDrawer& d = f.drawer;
  d.BeginDomainDrag();
  EXPECT_EQ(f.log, (Log{"x.Clone(0)"}));
  ASSERT_NE(d.GetDomainDragSnapshot(), nullptr);
  EXPECT_NE(d.GetDomainDragSnapshot(), f.x.Get());
  EXPECT_EQ(d.GetDomainDragCount(), 1);
  f.log.clear();
  d.SetDomain(2, 3);
  EXPECT_EQ(f.log, Log{});
  EXPECT_EQ(Domain(d), Pair(0, 1));
  // The range is not being dragged.
  d.SetRange(2, 3);
  EXPECT_EQ(Range(d), Pair(2, 3));
  d.EndDomainDrag();
  d.EndDomainDrag();  // without its begin: stays at 0
  EXPECT_EQ(d.GetDomainDragCount(), 0);
  f.log.clear();
  d.SetDomain(2, 3);
  EXPECT_EQ(f.log, (Log{"x.SetInterval(3,2)"}));
  EXPECT_EQ(Domain(d), Pair(2, 3));
}

// With a reporting axis, SetDomain only hands the interval to the axis; the stored value and the
// message wait for ApplyDomain. The logging axis never reports back, so the test makes that second
// call itself.
TEST(Graph2DDrawerAxes, AReportingAxisChangesNothingUntilTheIntervalComesBack) {
  Fixture f;
  TestDrawer& d = f.drawer;
  d.SetAxes(f.x.Get(), f.y.Get(), true, true);
  // Attaching the axes again has logged calls and sent messages of its own.
  f.log.clear();
  f.scale.lines.clear();
  d.SetDomain(2, 3);
  d.SetRange(4, 5);
  EXPECT_EQ(f.log, (Log{"x.SetInterval(3,2)", "y.SetInterval(5,4)"}));
  EXPECT_EQ(Domain(d), Pair(0, 1));
  EXPECT_EQ(Range(d), Pair(0, 1));
  EXPECT_EQ(f.scale.lines, std::vector<std::string>{});
  d.ApplyDomain(2, 3);
  d.ApplyRange(4, 5);
  EXPECT_EQ(Domain(d), Pair(2, 3));
  EXPECT_EQ(Range(d), Pair(4, 5));
  EXPECT_EQ(f.scale.lines, (std::vector<std::string>{"domain 0", "range 0"}));
}

TEST(Graph2DDrawerAxes, NonFiniteIntervalsChangeNothing) {
  Fixture f;
  TestDrawer& d = f.drawer;
  d.SetDomain(NAN, 1);
  d.SetRange(0, INFINITY);
  d.ApplyDomain(-INFINITY, 0);
  EXPECT_EQ(f.log, Log{});
  EXPECT_EQ(Domain(d), Pair(0, 1));
  EXPECT_EQ(Range(d), Pair(0, 1));
  // Bounds as wide as a double reaches are finite and kept.
  d.SetDomainBounds(-DBL_MAX, DBL_MAX);
  // The width of this interval overflows to infinity although both ends are finite, so finiteness
  // has to be judged on the ends, not on their difference.
  EXPECT_EQ(DomainBounds(d), Pair(-DBL_MAX, DBL_MAX));
}

TEST(Graph2DDrawerAxes, MinimumSpanWidensBoundsAndInterval) {
  struct Case {
    const char* name;
    bool shown;
    double span;
    Pair domainBefore;
    Pair bounds;
    Pair domain;
    Log calls;
  };
  // Bounds grow upwards from their minimum: span 5 turns −1 to 1 into −1 to 4. The interval keeps
  // its start if start + span stays within the upper bound, as −0.8 + 1.5 = 0.7 does; otherwise it
  // starts at the lower bound, as 0 + 1.5 passes 1 and gives −1 to 0.5. A span that already fits
  // causes no calls.
  const Case kCases[] = {
      {"wider than bounds and interval",
       false,
       5,
       {0, 1},
       {-1, 4},
       {-1, 4},
       {"x.SetBounds(4,-1)", "x.SetInterval(4,-1)"}},
      {"narrower than both", false, 0.5, {0, 1}, {-1, 1}, {0, 1}, {}},
      {"interval would pass the bound: starts at the bound",
       false,
       1.5,
       {0, 1},
       {-1, 1},
       {-1, 0.5},
       {"x.SetInterval(0.5,-1)"}},
      {"interval fits: keeps its start",
       false,
       1.5,
       {-0.8, -0.6},
       {-1, 1},
       {-0.8, 0.7},
       {"x.SetInterval(0.7,-0.8)"}},
      {"after the first show the axis gets the span",
       true,
       5,
       {0, 1},
       {-1, 4},
       {-1, 4},
       {"x.SetMinSpan(5,0)", "x.SetBounds(4,-1)", "x.SetInterval(4,-1)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, since widened bounds and spans would carry over into the next
    // one.
    Fixture f;
    TestDrawer& d = f.drawer;
    if (c.shown) d.MarkShown();
    d.SetDomain(c.domainBefore.first, c.domainBefore.second);
    f.log.clear();
    d.SetMinDomainSpan(c.span);
    EXPECT_EQ(f.log, c.calls);
    EXPECT_EQ(DomainBounds(d), c.bounds);
    EXPECT_EQ(Domain(d), c.domain);
    EXPECT_EQ(d.GetMinDomainSpan(), c.span);
  }
  // The range is the exact twin.
  Fixture f;
  f.drawer.SetMinRangeSpan(5);
  EXPECT_EQ(f.log, (Log{"y.SetBounds(4,-1)", "y.SetInterval(4,-1)"}));
  EXPECT_EQ(Range(f.drawer), Pair(-1, 4));
}

TEST(Graph2DDrawerAxes, LayoutGivesTheAxesTheirRectanglesAndTakesTheirTransforms) {
  struct Case {
    const char* name;
    TRect client;
    Log calls;
    TRect plot;
  };
  // Both margins start at 60. In the roomy case the plot's left is 10 + 60 = 70 and its bottom 320
  // − 60 = 260; the x axis gets the strip below the plot, the y axis the strip to its left. When a
  // margin leaves no room, left and bottom stay put and the other side gives way: right becomes 60
  // + 1 = 61, or top becomes −10 − 1 = −11.
  const Case kCases[] = {
      {"roomy",
       TRect(10, 20, 410, 320),
       {"x.SetRect(70,260,410,320)", "x.GetPixelTransform", "y.SetRect(10,20,70,260)",
        "y.GetPixelTransform"},
       TRect(70, 20, 410, 260)},
      {"narrower than the left margin: one pixel wide",
       TRect(0, 0, 30, 100),
       {"x.SetRect(60,40,61,100)", "x.GetPixelTransform", "y.SetRect(0,0,60,40)",
        "y.GetPixelTransform"},
       TRect(60, 0, 61, 40)},
      {"lower than the bottom margin: one pixel high",
       TRect(0, 0, 100, 50),
       {"x.SetRect(60,-10,100,50)", "x.GetPixelTransform", "y.SetRect(0,-11,60,-10)",
        "y.GetPixelTransform"},
       TRect(60, -11, 100, -10)},
      {"empty: nothing", TRect(0, 0, 0, 10), {}, TRect(60, -51, 61, -50)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.x->pixelTransform = AxisTransform{2.0, 0.5};
    f.y->pixelTransform = AxisTransform{-3.0, -1.0};
    f.drawer.Layout(c.client, false);
    EXPECT_EQ(f.log, c.calls);
    TRect plot;
    f.drawer.GetPlotRect(plot, c.client);
    EXPECT_EQ(plot, c.plot);
    TRect clip;
    f.drawer.GetClipRect(clip, c.client);
    EXPECT_EQ(clip, c.client);
    // An empty client rectangle stops the layout before the axes are asked, so there are no
    // transforms to compare, though GetPlotRect still answers.
    if (!c.calls.empty()) {
      EXPECT_EQ(f.drawer.DomainPixelTransform()->scale, 2.0);
      EXPECT_EQ(f.drawer.DomainPixelTransform()->offset, 0.5);
      EXPECT_EQ(f.drawer.RangePixelTransform()->scale, -3.0);
      EXPECT_EQ(f.drawer.RangePixelTransform()->offset, -1.0);
    }
  }
}

// Layout resets the transform to {1, 0} before asking the axis. The 7s set beforehand prove that a
// failed answer leaves this start value and not the earlier transform.
TEST(Graph2DDrawerAxes, LayoutKeepsTheStartTransformWhenTheAxisGivesNone) {
  Fixture f;
  f.x->pixelTransformResult = E_FAIL;
  f.drawer.SetDomainPixelTransform(AxisTransform{7.0, 7.0});
  f.drawer.Layout(TRect(0, 0, 200, 200), false);
  EXPECT_EQ(f.drawer.DomainPixelTransform()->scale, 1.0);
  EXPECT_EQ(f.drawer.DomainPixelTransform()->offset, 0.0);
}

TEST(Graph2DDrawerAxes, UpdateAxisMarginsMeasuresThenLaysOut) {
  Fixture f;
  TestDrawer& d = f.drawer;
  d.clientRect = TRect(0, 0, 400, 300);
  f.x->margin = 35;
  f.y->margin = 48;
  // The second argument goes to the y axis and the third to the x axis, hence two different
  // values. Both margins are measured before any rectangle is set, because each rectangle depends
  // on both: the x axis starts at the left margin 48, and the y axis ends at 300 − 35 = 265.
  d.UpdateAxisMargins(nullptr, 6, 5, false);
  EXPECT_EQ(f.log, (Log{"x.MeasureMargin(5)", "y.MeasureMargin(6)", "x.SetRect(48,265,400,300)",
                        "x.GetPixelTransform", "y.SetRect(0,0,48,265)", "y.GetPixelTransform"}));
  EXPECT_EQ(d.GetBottomMargin(), 35);
  EXPECT_EQ(d.GetLeftMargin(), 48);
  // A refused or negative answer keeps the margin.
  f.x->marginResult = E_FAIL;
  f.y->margin = -4;
  d.UpdateAxisMargins(nullptr, 6, 6, false);
  EXPECT_EQ(d.GetBottomMargin(), 35);
  EXPECT_EQ(d.GetLeftMargin(), 48);
}

TEST(Graph2DDrawerAxes, TextsScalesOptionsAndFlags) {
  Fixture f;
  TestDrawer& d = f.drawer;
  d.SetDomainUnitScale(1000);
  d.SetRangeUnits(u"mV");
  d.SetDomainTitle(u"Time");
  d.SetDomainAxisOption(true);
  f.y->flags2 = 1;
  d.SetRangeAxisFlag200(false);
  d.SetDomainAutoScaleExtent(-1, 3);
  d.SetRangeBounds(0, 10);
  // The option true reaches the axis as −1. Passing false to SetRangeAxisFlag200 sets the bit
  // 0x200, and the flags are read first so that the others survive: 1 | 512 = 513.
  EXPECT_EQ(f.log, (Log{"x.SetUnits({1000,0},-)", "y.SetUnits(-,mV)", "x.SetTitle(Time)",
                        "x.SetOption(-1)", "y.GetFlags2", "y.SetFlags2(513)",
                        "x.SetAutoScaleExtent(3,-1)", "y.SetBounds(10,0)"}));
  EXPECT_EQ(d.domainUnitScale, 1000.0);
  EXPECT_EQ(d.domainUnitTransform->scale, 1000.0);
  EXPECT_EQ(d.domainUnitTransform->offset, 0.0);
  EXPECT_TRUE(d.domainAxisOption);
  EXPECT_EQ(d.GetRangeUnits(), u"mV");
  EXPECT_EQ(d.GetDomainTitle(), u"Time");
  d.SetRangeUnitTransform(AxisTransform{0.001, 2.0});
  EXPECT_EQ(d.rangeUnitTransform->offset, 2.0);
}

TEST(Graph2DDrawerAxes, MissingAxesAndInterfacesSkipTheCallsButKeepTheState) {
  Fixture f;
  TestDrawer& d = f.drawer;
  // The later slots are reached only through a fresh QueryInterface for IAxis.
  f.x->answersFullInterface = false;
  d.SetDomainBounds(-3, 3);
  d.SetDomainAutoScaleExtent(-2, 2);
  d.SetDomainAxisFlag200(true);
  d.BeginDomainDrag();
  EXPECT_EQ(f.log, Log{});
  EXPECT_EQ(DomainBounds(d), Pair(-3, 3));
  EXPECT_EQ(d.GetDomainDragSnapshot(), nullptr);
  // The drag counts even though no snapshot could be made, so it still needs its matching end;
  // otherwise the SetDomain further down would be ignored.
  EXPECT_EQ(d.GetDomainDragCount(), 1);
  d.EndDomainDrag();

  d.SetAxes(nullptr, nullptr, true, true);
  d.SetDomainAxisOption(true);
  // Unlike texts and bounds, the option is not stored when there is no axis to take it.
  EXPECT_FALSE(d.domainAxisOption);
  d.SetDomain(5, 6);  // no axis: applied at once, whatever the flag says
  EXPECT_EQ(Domain(d), Pair(5, 6));
  d.SetRangeUnits(u"V");
  EXPECT_EQ(d.GetRangeUnits(), u"V");
  d.Layout(TRect(0, 0, 100, 100), false);
  d.UpdateAxisMargins(nullptr, 6, 6, false);
  EXPECT_EQ(d.GetLeftMargin(), 60);
}

TEST(Graph2DDrawerAxes, MessagesCarryTheOwnerWindowsId) {
  TWindow window(nullptr, u"graph");
  window.Attr.Id = 42;
  Log log;
  auto x = LoggingAxis::Make("x", log);
  auto y = LoggingAxis::Make("y", log);
  TestDrawer d(&window);
  EXPECT_EQ(d.ownerWindow, &window);
  EXPECT_EQ(d.WindowId(), 42);
  d.SetAxes(x.Get(), y.Get(), false, false);
  ScaleLog scale;
  d.AddScaleReceiver(&scale);
  d.SetDomain(1, 2);
  d.SetRange(1, 2);
  d.Invalidate();  // the window has no handle: nothing to invalidate
  EXPECT_EQ(scale.lines, (std::vector<std::string>{"domain 42", "range 42"}));
  d.RemoveScaleReceiver(&scale);
  // The receiver is gone, so the count below stays at the two messages from before.
  d.SetDomain(2, 3);
  EXPECT_EQ(scale.lines.size(), 2u);
}

}  // namespace
