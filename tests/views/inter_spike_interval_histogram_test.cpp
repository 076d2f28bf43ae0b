/*
 * Feeds scripted pages, spikes and resets to an inter-spike interval pane through a windowless
 * harness and checks what it kept. A spike of the pane's unit is measured against the one before
 * it; the interval picks a bin of the current page and joins that page's statistics. This chain
 * outlives a page change, but a Reset or a clear ends it.
 */
#include "views/inter_spike_interval_histogram.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "pane_harness.h"

namespace {

using Neuvane::InterSpikeIntervalHistogram;
using Neuvane::testing::PaneHarness;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct Step {
  enum Op { kPage, kSpike, kReset } op;
  int key = 0;
  double t = 0.0;
};
Step Page() { return {Step::kPage}; }
Step Spike(double t, int key = 0) { return {Step::kSpike, key, t}; }
Step Reset() { return {Step::kReset}; }

TEST(InterSpikeIntervalHistogram, ChainsTheUnitsSpikes) {
  struct Case {
    const char* name;
    double w;
    std::vector<Step> steps;
    // A page ends at its highest counted bin, so one without intervals is empty. With w 0.1,
    // spikes at 1.0 and 1.25 give 0.25 / 0.1 = 2.5, hence bin 2: {0, 0, 1}.
    std::vector<std::vector<float>> pages;
    double previous;
  };
  const Case kCases[] = {
      {"the first spike counts nothing, the second one interval", 0.01,
       {Page(), Spike(0.10), Spike(0.13)}, {{0, 0, 0, 1}}, 0.13},
      {"two spikes at one time: bin 0", 0.01, {Page(), Spike(0.5), Spike(0.5)}, {{1}}, 0.5},
      {"an earlier time starts a chain", 0.01, {Page(), Spike(2.0), Spike(1.0), Spike(1.05)},
       {{0, 0, 0, 0, 0, 1}}, 1.05},
      {"time 0 after a Reset starts a chain", 0.01,
       {Page(), Spike(0.3), Reset(), Spike(0.0), Spike(0.02)}, {{0, 0, 1}}, 0.02},
      {"before the first page: not counted, the chain stays", 0.1,
       {Spike(0.5), Page(), Spike(1.0), Spike(1.25)}, {{0, 0, 1}}, 1.25},
      {"other units and reference events change nothing", 0.1,
       {Page(), Spike(1.0), Spike(1.1, 1), Spike(1.2, -3), Spike(1.3)}, {{0, 0, 0, 1}}, 1.3},
      {"an interval across pages counts on the later spike's page", 0.1,
       {Page(), Spike(1.0), Page(), Spike(1.25)}, {{}, {0, 0, 1}}, 1.25},
      {"no number is no spike: the chain holds", 0.1,
       {Page(), Spike(1.0), Spike(kNan), Spike(1.25)}, {{0, 0, 1}}, 1.25},
      {"past what a page holds: not counted, the chain moves on", 1e-7,
       {Page(), Spike(0.0), Spike(100.0), Spike(100.0000002)}, {{0, 0, 1}}, 100.0000002},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PaneHarness view;
    auto* pane = view.Add<InterSpikeIntervalHistogram>(0);
    pane->SetWidth(c.w);
    for (const Step& s : c.steps) {
      if (s.op == Step::kPage) view.NewPage(0.0);
      if (s.op == Step::kSpike) view.Spike(s.key, s.t);
      if (s.op == Step::kReset) pane->Reset();
    }
    // An ASSERT, since the loop below indexes the pane's pages by the expected number.
    ASSERT_EQ(pane->PageCount(), static_cast<int>(c.pages.size()));
    for (size_t p = 0; p < c.pages.size(); ++p) {
      EXPECT_EQ(pane->Pages()[p], c.pages[p]) << "page " << p;
      // An interval too long for the page must be missing from the statistics as well as from the
      // bins: with w 1e-7, 100 s would need bin 1e9.
      int counted = 0;
      for (float n : c.pages[p]) counted += static_cast<int>(n);
      EXPECT_EQ(pane->PageAccumulators()[p].count, counted) << "page " << p;
    }
    EXPECT_EQ(pane->PreviousTime(), c.previous);
  }
}

TEST(InterSpikeIntervalHistogram, IntervalsAreItsXStatistics) {
  PaneHarness view;
  auto* pane = view.Add<InterSpikeIntervalHistogram>(0);
  pane->SetWidth(0.01);
  view.NewPage(0.0);
  // Four spikes make three intervals, 0.25, 0.5 and 0.25: their sum is 1.0, their squares add up
  // to 0.375.
  for (double t : {0.0, 0.25, 0.75, 1.0}) view.Spike(0, t);
  const Neuvane::StatisticsAccumulator& x = pane->PageAccumulators()[0];
  EXPECT_EQ(x.count, 3);
  EXPECT_DOUBLE_EQ(Neuvane::StatisticMean(x), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(x.sumOfSquares, 0.25 * 0.25 * 2 + 0.5 * 0.5);
  view.Clear();  // ClearAnalysis: pages gone, and the next spike starts a chain
  // Negative stands for no previous spike; 0 could not, as a spike at time 0 starts a chain.
  EXPECT_LT(pane->PreviousTime(), 0.0);
}

}  // namespace
