// The Cross-correlation pane's pairing of reference events with its unit's spikes, step by
// step as the view drives it, and its lag window: read from the plot at a reset only.
#include "views/cross_correlation_histogram.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "views/analysis_event.h"
#include "views/analysis_view.h"

namespace {

using Neuvane::CrossCorrelationHistogram;

// AddSpike tells events apart by an int key, hence the cast. Inside Drive the plain name is this
// key, while Step::kReference is the kind of step; the two are not interchangeable.
constexpr int kReference = static_cast<int>(Neuvane::kReferenceUnitKey);

// Gives the tests a way to put a pane on the view's own list, panes_, without the rest of the
// program's set-up.
class PaneView : public Neuvane::AnalysisView {
 public:
  PaneView() = default;
  void Add(Neuvane::HistogramPane* pane) { panes_.push_back(pane); }
};

// One call, or pair of calls, on the pane. The time is ignored for kFlush. kPage only starts a
// page, whereas kNewPage also sends the notice that makes the pane settle what is still pending.
struct Step {
  enum Kind { kPage, kTarget, kReference, kOther, kFlush, kNewPage } kind;
  double t = 0.0;
};
Step Page(double t) { return {Step::kPage, t}; }
Step Target(double t) { return {Step::kTarget, t}; }
Step Reference(double t) { return {Step::kReference, t}; }
Step Other(double t) { return {Step::kOther, t}; }
Step Flush() { return {Step::kFlush}; }
Step NewPage(double t) { return {Step::kNewPage, t}; }

class Correlation : public ::testing::Test {
 protected:
  // The pane belongs to unit 2 and keeps its default lag window of -1 to 1, so a width of 0.5
  // gives four bins and 0.25 gives eight. Repeated calls add further panes to the same view; the
  // earlier ones stay until the fixture goes.
  CrossCorrelationHistogram* MakePane(double width) {
    auto* pane = new CrossCorrelationHistogram(&view, nullptr, 2,
                                               Neuvane::UnitDisplayInfo::ForUnit(2));
    view.Add(pane);  // a child of the view, deleted with it
    pane->SetBinWidth(width);
    return pane;
  }
  // Calls the pane directly, in the order of the list, so a script has to start a page itself
  // before its events can be queued.
  static void Drive(CrossCorrelationHistogram& pane, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      switch (s.kind) {
        case Step::kPage:
          pane.StartPage(s.t);
          break;
        case Step::kTarget:
          pane.AddSpike(2, s.t);
          break;
        case Step::kReference:
          pane.AddSpike(kReference, s.t);
          break;
        case Step::kOther:
          // Key 5 is neither the pane's unit nor the reference, so the event must have no effect.
          // In the table Other(2.5) comes after the window of the reference at 1.0 has ended at
          // 2.0, and still that reference waits.
          pane.AddSpike(5, s.t);
          break;
        case Step::kFlush:
          pane.Flush();
          break;
        case Step::kNewPage:
          pane.StartPage(s.t);
          // The page has to be started first, since the pending lags are counted into the last
          // page. With a target at 1.0 and a reference at 1.25, the lag -0.25 lands in bin 1 of
          // the new page: (-0.25 + 1) / 0.5 = 1.5.
          pane.OnNewPage(pane.PageCount());
          break;
      }
    }
  }
  // Copies a queue into a vector, front first, so it can be compared with the lists in the table.
  static std::vector<double> Of(const std::deque<double>& q) { return {q.begin(), q.end()}; }

  PaneView view;
};

TEST_F(Correlation, CountsEachReferenceOnceItsWindowIsCompleteOrAtAFlush) {
  struct Case {
    const char* name;
    double width;
    std::vector<Step> steps;
    // A page ends at its last filled bin: {0, 1} stands for a window of four bins, and a page
    // without counts is empty, not a row of zeros.
    std::vector<float> counts;  // the last page
    // The number of lags counted, which equals the total of the bins; xSum adds the exact lags,
    // not the bin positions.
    int xCount;
    double xSum;
    std::vector<double> targets, references;
  };
  // The own-unit row has three spikes that are also references, so nine pairs, but only eight
  // count. The lag from 1.0 to 2.0 is exactly 1.0, the excluded end, while its mirror of -1.0 is
  // at the included start and goes to bin 0.
  const Case kCases[] = {
      {"9.0, 9.49 and 10.99 in bins 0, 0 and 3; 11.0 is at the window's end: the reference "
       "still waits",
       0.5,
       {Page(0.0), Target(8.99), Target(9.0), Target(9.49), Reference(10.0), Target(10.99),
        Target(11.0)},
       {},
       0,
       0.0,
       {8.99, 9.0, 9.49, 10.99, 11.0},
       {10.0}},
      {"a later target completes the window; 8.99 is before it and dropped, 9.0 at its start "
       "is kept",
       0.5,
       {Page(0.0), Target(8.99), Target(9.0), Target(9.49), Reference(10.0), Target(10.99),
        Target(11.0), Target(11.01)},
       {2, 0, 0, 1},
       3,
       (9.0 - 10.0) + (9.49 - 10.0) + (10.99 - 10.0),
       {9.0, 9.49, 10.99, 11.0, 11.01},
       {}},
      {"a flush counts the waiting reference, then both queues are empty",
       0.5,
       {Page(0.0), Target(9.0), Target(9.49), Reference(10.0), Target(10.99), Target(11.0),
        Flush()},
       {2, 0, 0, 1},
       3,
       (9.0 - 10.0) + (9.49 - 10.0) + (10.99 - 10.0),
       {},
       {}},
      {"references without targets wait, and a flush counts nothing", 0.5,
       {Page(0.0), Reference(1.0), Reference(2.0), Other(2.5)},
       {},
       0,
       0.0,
       {},
       {1.0, 2.0}},
      {"...then the flush", 0.5,
       {Page(0.0), Reference(1.0), Reference(2.0), Flush()},
       {},
       0,
       0.0,
       {},
       {}},
      {"nothing is queued before the first page", 0.5,
       {Target(1.0), Reference(1.5), Page(0.0)},
       {},
       0,
       0.0,
       {},
       {}},
      {"the own unit as reference: a peak at lag 0 (bin 4 of 0.25 from -1)", 0.25,
       {Page(0.0), Target(1.0), Reference(1.0), Target(1.25), Reference(1.25), Target(2.0),
        Reference(2.0), Flush()},
       {1, 1, 0, 1, 3, 1, 0, 1},
       8,
       0.0 + 0.25 + -0.25 + 0.0 + 0.75 + -1.0 + -0.75 + 0.0,
       {},
       {}},
      {"times are page-relative", 0.5,
       {Page(2.0), Reference(2.5), Target(2.75), Flush()},
       {0, 0, 1},
       1,
       0.25,
       {},
       {}},
      {"a new page counts the pending lags into itself", 0.5,
       {Page(0.0), Target(1.0), Reference(1.25), NewPage(3.0)},
       {0, 1},
       1,
       -0.25,
       {},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Pages and queues pile up in a pane, so each row needs a new one.
    CrossCorrelationHistogram* pane = MakePane(c.width);
    Drive(*pane, c.steps);
    if (pane->PageCount() > 0) {
      EXPECT_EQ(pane->Pages().back(), c.counts);
      EXPECT_EQ(pane->PageAccumulators().back().count, c.xCount);
      // The sum is rounded at each addition, so it is compared with a small tolerance. The queues
      // below are compared exactly, which works because rows that leave times queued start their
      // page at 0.0.
      EXPECT_DOUBLE_EQ(pane->PageAccumulators().back().sum, c.xSum);
    }
    EXPECT_EQ(Of(pane->Targets()), c.targets);
    EXPECT_EQ(Of(pane->References()), c.references);
  }
}

// The reference at 3.0 lies beyond the first one's window, which ended at 2.0, yet both stay
// queued: a later reference does not complete a window, only a later target or a flush does.
TEST_F(Correlation, AReferenceReachesThePaneOfAUnitWithoutSpikes) {
  CrossCorrelationHistogram* pane = MakePane(0.5);
  Drive(*pane, {Page(0.0), Reference(1.0), Reference(3.0)});
  EXPECT_EQ(Of(pane->References()), (std::vector<double>{1.0, 3.0}));
  EXPECT_EQ(pane->PageCount(), 1);
  EXPECT_TRUE(pane->Pages().back().empty());
}

// One pane goes through all the stages, and each stage relies on the window left by the one
// before, so the order of the blocks matters.
TEST_F(Correlation, TheLagWindowComesFromThePlotAtAResetOnlyAndStartsTheGrid) {
  CrossCorrelationHistogram* pane = MakePane(0.5);
  EXPECT_EQ(std::u16string(pane->GetCaption()), u"Cross-correlation Histogram");
  EXPECT_EQ(pane->LagWindowStart(), -1.0);
  EXPECT_EQ(pane->LagWindowEnd(), 1.0);
  // The set-up puts the window into the graph, whose plotter hands it to the data.
  pane->SetupXAxis();
  double a = 0.0;
  double b = 0.0;
  pane->GraphWindow()->GetDomainAutoScaleExtent(a, b);
  EXPECT_EQ(a, -1.0);
  EXPECT_EQ(b, 1.0);
  EXPECT_EQ(pane->domainMin, -1.0);
  EXPECT_EQ(pane->domainMax, 1.0);
  pane->Reset();
  EXPECT_EQ(pane->LagWindowStart(), -1.0);
  EXPECT_EQ(pane->LagWindowEnd(), 1.0);

  // Data no plotter has laid out holds the whole double range: no window.
  pane->SetDomain(-1.7976931348623157e308, 1.7976931348623157e308);
  pane->Reset();
  EXPECT_EQ(pane->LagWindowStart(), -1.0);
  EXPECT_EQ(pane->LagWindowEnd(), 1.0);

  // A drag-scaled x axis: the range reaches the data, but a flush or a new page keeps the
  // window, so that one page keeps one grid.
  pane->GraphWindow()->SetDomain(-0.75, 0.5);
  // An assertion that stops the test, because the checks below mean nothing unless the new range
  // has reached the data.
  ASSERT_EQ(pane->domainMin, -0.75);
  Drive(*pane, {Page(0.0), Target(1.0), Reference(1.25), Flush(), NewPage(0.0)});
  EXPECT_EQ(pane->LagWindowStart(), -1.0);
  EXPECT_EQ(pane->LagWindowEnd(), 1.0);
  // The bins still start at -1.0 although the data already holds -0.75; the two differ until the
  // next reset.
  EXPECT_EQ(pane->BinOrigin(), -1.0);

  // The reset of a new analysis takes it: bins from -0.75, not from a multiple of 0.5.
  pane->ClearPages();
  EXPECT_EQ(pane->LagWindowStart(), -0.75);
  EXPECT_EQ(pane->LagWindowEnd(), 0.5);
  EXPECT_EQ(pane->BinOrigin(), -0.75);
  EXPECT_EQ(pane->GridStart(), -0.75);
  Drive(*pane, {Page(0.0), Target(1.0), Reference(1.5), Target(1.6), Flush()});
  // Lags -0.5 (bin 0) and 0.1 (bin 1); 0.1 + 0.75 = 0.85 lies in [0.5, 1.0).
  EXPECT_EQ(pane->Pages().back(), (std::vector<float>{1, 1}));
  std::wostringstream out;
  pane->ExportText(out);
  // Each row is a bin's lower edge and its count, so the second edge is -0.75 + 0.5 = -0.25.
  EXPECT_NE(out.str().find(L"\n-0.75\t1\n-0.25\t1\n"), std::wstring::npos) << out.str();

  // A lag at the new end is outside.
  pane->ClearPages();
  // The lag is 1.5 - 1.0 = 0.5. If the end were included it would fill bin 2, as (0.5 + 0.75) /
  // 0.5 = 2.5, and the page would no longer be empty.
  Drive(*pane, {Page(0.0), Reference(1.0), Target(1.5), Flush()});
  EXPECT_EQ(pane->Pages().back(), std::vector<float>{});
}

}  // namespace
