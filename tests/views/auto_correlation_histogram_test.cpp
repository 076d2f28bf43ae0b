#include "views/auto_correlation_histogram.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>
#include <vector>

#include "graph/queen.h"
#include "pane_harness.h"

namespace {

using Neuvane::AutoCorrelationHistogram;
using Neuvane::testing::Paged;
using Neuvane::testing::PaneHarness;

struct Step {
  enum Op { kPage, kSpike, kBlockEnd } op;
  double t = 0.0;
  int key = 0;
};
Step Page() { return {Step::kPage}; }
Step Spike(double t, int key = 0) { return {Step::kSpike, t, key}; }
Step BlockEnd() { return {Step::kBlockEnd, 1.0}; }

// A pane set up as on screen: its graph shows the window, which a Reset takes as the lags.
Paged<AutoCorrelationHistogram>* LagPane(PaneHarness& view, double w, double lo, double hi) {
  auto* pane = view.Add<AutoCorrelationHistogram>(0);
  pane->SetWidth(w);
  MGraph1::HistogramDrawer& drawer = *pane->GraphWindow();
  drawer.SetDomainBounds(-1e30, 1e30);
  pane->SetupXAxis();
  drawer.SetDomain(lo, hi);
  pane->Reset();
  return pane;
}

TEST(AutoCorrelationHistogram, CountsEachPairFromBothSpikes) {
  struct Case {
    const char* name;
    double w, lagMin, lagMax;
    std::vector<Step> steps;
    std::vector<std::vector<float>> pages;
    size_t queued;
  };
  const Case kCases[] = {
      {"0.25 s apart: bins 12 and 7, at the block end", 0.1, -1.0, 1.0,
       {Page(), Spike(0.5), Spike(0.75), BlockEnd()},
       {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, 0},
      {"pending until the block end", 0.1, -1.0, 1.0, {Page(), Spike(0.5), Spike(0.75)}, {{}}, 2},
      {"a lag at lagMax is not counted, one at lagMin is, in bin 0", 0.25, -0.5, 0.5,
       {Page(), Spike(1.0), Spike(1.5), BlockEnd()}, {{1}}, 0},
      {"counted as soon as a spike more than lagMax later arrives", 0.1, -1.0, 1.0,
       {Page(), Spike(0.0), Spike(0.25), Spike(1.5)},
       {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, 3},
      {"a single spike in a block counts nothing", 0.1, -1.0, 1.0,
       {Page(), Spike(0.5), BlockEnd()}, {{}}, 0},
      {"other units, reference events and spikes before the first page change nothing", 0.1,
       -1.0, 1.0,
       {Spike(0.1), Page(), Spike(0.5, 1), Spike(0.6, -3), Spike(0.7), BlockEnd()}, {{}}, 0},
      {"references pending at a page start count into the new page", 0.1, -1.0, 1.0,
       {Page(), Spike(0.5), Spike(0.75), Page()},
       {{}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, 0},
      // Spikes before a reference that lie below lagMin from it go; the reference stays.
      {"a positive lagMin drops only spikes before the reference", 0.1, 0.2, 0.6,
       {Page(), Spike(0.0), Spike(0.3), Spike(0.35), Spike(1.0)}, {{1, 1}}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PaneHarness view;
    auto* pane = LagPane(view, c.w, c.lagMin, c.lagMax);
    ASSERT_EQ(pane->LagMin(), c.lagMin);
    ASSERT_EQ(pane->LagMax(), c.lagMax);
    for (const Step& s : c.steps) {
      if (s.op == Step::kPage) view.NewPage(0.0);
      if (s.op == Step::kSpike) view.Spike(s.key, s.t);
      if (s.op == Step::kBlockEnd) view.BlockEnd(pane, s.t);
    }
    ASSERT_EQ(pane->PageCount(), static_cast<int>(c.pages.size()));
    for (size_t p = 0; p < c.pages.size(); ++p) {
      EXPECT_EQ(pane->Pages()[p], c.pages[p]) << "page " << p;
      int counted = 0;
      for (float n : c.pages[p]) counted += static_cast<int>(n);
      EXPECT_EQ(pane->PageAccumulators()[p].count, counted) << "page " << p;
    }
    EXPECT_EQ(pane->RecentTimes().size(), c.queued);
  }
}

// While the graph follows the counts its x range widens to whole bins (-1.2 .. 1.2 for w 0.3);
// the block ends of a page keep the window it began with, so the page has one origin.
TEST(AutoCorrelationHistogram, BlockEndsKeepTheWindowOfThePage) {
  PaneHarness view;
  auto* pane = LagPane(view, 0.3, -1.0, 1.0);
  view.NewPage(0.0);
  for (int block = 0; block < 3; ++block) {
    view.Spike(0, 0.0);
    view.Spike(0, 0.95);  // lags 0.95 (bin 6) and -0.95 (bin 0)
    view.BlockEnd(pane, 1.0);
    EXPECT_EQ(pane->LagMin(), -1.0);
    EXPECT_EQ(pane->GridStart(), -1.0);
  }
  EXPECT_EQ(pane->Pages()[0], (std::vector<float>{3, 0, 0, 0, 0, 0, 3}));
  double lo = 0.0, hi = 0.0;
  pane->GraphWindow()->GetDomain(lo, hi);
  EXPECT_DOUBLE_EQ(lo, -1.2);
  EXPECT_DOUBLE_EQ(hi, 1.2);
  // The next ClearAnalysis takes the range shown then.
  view.Clear();
  EXPECT_DOUBLE_EQ(pane->LagMin(), -1.2);
  EXPECT_DOUBLE_EQ(pane->LagMax(), 1.2);
}

TEST(AutoCorrelationHistogram, AZoomedRangeIsTheWindowOfTheNextRebuild) {
  PaneHarness view;
  auto* pane = LagPane(view, 0.1, -1.0, 1.0);
  pane->GraphWindow()->SetDomain(0.0, 0.5);
  view.Clear();
  view.NewPage(0.0);
  for (double t : {0.0, 0.25, 0.7}) view.Spike(0, t);
  view.BlockEnd(pane, 1.0);
  // Lags 0.25 and 0.45 only: none below 0, none at 0.5 or above.
  EXPECT_EQ(pane->Pages()[0], (std::vector<float>{0, 0, 1, 0, 1}));
  MGraph1::BinRequest request;
  ASSERT_TRUE(pane->GetBins(request));
  EXPECT_EQ(request.origin, 0.0);
}

// Bins, export, hints and the band all start where the lags were counted from.
TEST(AutoCorrelationHistogram, GridStartsAtLagMin) {
  PaneHarness view;
  auto* pane = LagPane(view, 0.1, -0.31, 0.5);
  EXPECT_EQ(pane->BinIndexOf(-0.31), 0);
  EXPECT_EQ(pane->BinIndexOf(-0.2), 1);
  EXPECT_EQ(pane->BinIndexOf(-0.32), -1);
  view.NewPage(0.0);
  view.Spike(0, 1.0);
  view.Spike(0, 1.3);
  view.BlockEnd(pane, 1.0);
  MGraph1::BinRequest request;
  ASSERT_TRUE(pane->GetBins(request));
  EXPECT_EQ(request.origin, -0.31);
  EXPECT_EQ(request.count, 7);  // lag 0.3 in bin 6, lag -0.3 in bin 0
  std::wostringstream out;
  pane->ExportText(out);
  EXPECT_EQ(out.str(), L"Unit 1\ns\tPage 1\n-0.31\t1\n-0.21\t0\n-0.11\t0\n-0.01\t0\n0.09\t0\n"
                       L"0.19\t0\n0.29\t1\n\n");
  MGraph1::SelectionQueen& band = *pane->Queen();
  band.startX = -0.25;
  band.positionX = 0.05;
  band.SnapToBins();
  EXPECT_DOUBLE_EQ(band.bandStart, -0.31);
  EXPECT_DOUBLE_EQ(band.bandEnd, 0.09);
}

// A plot-data copy that no plotter filled is unbounded: no window to take, the old one stays.
TEST(AutoCorrelationHistogram, AnUnboundedRangeIsNoWindow) {
  PaneHarness view;
  auto* pane = LagPane(view, 0.1, -0.5, 0.5);
  pane->domainMin = -DBL_MAX;
  pane->domainMax = DBL_MAX;
  pane->Reset();
  EXPECT_EQ(pane->LagMin(), -0.5);
  EXPECT_EQ(pane->LagMax(), 0.5);
  EXPECT_EQ(pane->GridStart(), -0.5);
}

}  // namespace
