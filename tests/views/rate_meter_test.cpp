/*
 * Feeds a rate meter pane page starts, spikes and block ends, then compares the counts of each
 * page and the mean time of the last. A spike's place is its time since the page began: the page
 * start is subtracted and the ends of the page's earlier blocks are added. That offset lives in
 * the pane, so the order of steps decides the bin. The axis extent follows the same offset without
 * any spike.
 */
#include "views/rate_meter.h"

#include <gtest/gtest.h>

#include <vector>

#include "pane_harness.h"

namespace {

using Neuvane::RateMeter;
using Neuvane::testing::PaneHarness;

struct Step {
  enum Op { kPage, kSpike, kBlockEnd } op;
  double t = 0.0;
  int key = 0;
};
Step Page(double start) { return {Step::kPage, start}; }
Step Spike(double t, int key = 0) { return {Step::kSpike, t, key}; }
Step BlockEnd(double t) { return {Step::kBlockEnd, t}; }

// In the case with a later block, 0.5 - 0.3 = 0.2 s is bin 0; the block end at 2.0 makes the
// offset 1.7, so 0.1 lands at 1.8 s, bin 3, and the mean is 1.0.
TEST(RateMeter, BinsTheTimeOnThePage) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::vector<float>> pages;
    // 0.0 also when the last page took no value.
    double mean;  // of the last page's X values
  };
  // w = 0.5 s throughout.
  const Case kCases[] = {
      {"at the page start: bin 0", {Page(2.0), Spike(2.0)}, {{1}}, 0.0},
      {"1.0 s after the page start: bin 2", {Page(2.0), Spike(3.0)}, {{0, 0, 1}}, 1.0},
      {"0.99 s after: bin 1", {Page(2.0), Spike(2.99)}, {{0, 1}}, 0.99},
      {"before the page start: nowhere", {Page(2.0), Spike(1.9)}, {{}}, 0.0},
      {"a later block of the page runs on from the earlier block ends",
       {Page(0.3), Spike(0.5), BlockEnd(2.0), Spike(0.1)}, {{1, 0, 0, 1}}, 1.0},
      {"a new page starts from its own start, offsets gone",
       {Page(0.0), BlockEnd(2.0), Page(0.0), Spike(0.75)}, {{}, {0, 1}}, 0.75},
      {"other units and reference events change nothing",
       {Page(0.0), Spike(0.5, 1), Spike(0.5, -3)}, {{}}, 0.0},
      {"before the first page: nowhere", {Spike(0.5), Page(0.0)}, {{}}, 0.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PaneHarness view;
    auto* pane = view.Add<RateMeter>(0);
    pane->SetWidth(0.5);
    for (const Step& s : c.steps) {
      if (s.op == Step::kPage) {
        for (Neuvane::HistogramPane* p : view.Panes()) p->StartPage(s.t);
      }
      if (s.op == Step::kSpike) view.Spike(s.key, s.t);
      if (s.op == Step::kBlockEnd) view.BlockEnd(pane, s.t);
    }
    // Also keeps the index p below within the pane's pages.
    ASSERT_EQ(pane->PageCount(), static_cast<int>(c.pages.size()));
    for (size_t p = 0; p < c.pages.size(); ++p) EXPECT_EQ(pane->Pages()[p], c.pages[p]);
    EXPECT_DOUBLE_EQ(Neuvane::StatisticMean(pane->PageAccumulators().back()), c.mean);
  }
}

TEST(RateMeter, ExtentReachesTheSamplesThatArrived) {
  PaneHarness view;
  auto* pane = view.Add<RateMeter>(0);
  pane->SetWidth(0.5);
  MGraph1::HistogramDrawer& drawer = *pane->GraphWindow();
  drawer.SetDomainBounds(-1e30, 1e30);
  drawer.SetDomainAutoScaleExtent(0.0, 1.0);
  drawer.SetDomain(0.0, 1.0);
  pane->StartPage(1.0);
  pane->AddOffset(0.5);
  // 2.7 - 1.0 + 0.5 = 2.2 s, which the extent rounds up to the bin edge at 2.5.
  pane->ExtendToTime(2.7);  // 2.2 s on the page
  double a = 0.0, b = 0.0;
  drawer.GetDomainAutoScaleExtent(a, b);
  EXPECT_DOUBLE_EQ(a, 0.0);
  EXPECT_DOUBLE_EQ(b, 2.5);
  EXPECT_TRUE(pane->Pages()[0].empty());  // nothing counted
}

}  // namespace
