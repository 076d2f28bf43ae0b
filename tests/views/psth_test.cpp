// The PSTH pane's queue and binning, step by step as the view drives it: pages, stimuli,
// spikes of its unit and of others, flushes.
#include "views/psth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "views/analysis_view.h"

namespace {

using Neuvane::PSTH;

// A bare view to be the pane's parent: the tests make each pane themselves, and Add() lists it in
// panes_.
class PaneView : public Neuvane::AnalysisView {
 public:
  PaneView() = default;
  void Add(Neuvane::HistogramPane* pane) { panes_.push_back(pane); }
};

// What the view does to a pane.
struct Step {
  // t is read for pages, stimuli and spikes, unit for spikes alone; a flush and a sweep end use
  // neither.
  enum Kind { kPage, kStimulus, kSpike, kFlush, kEndSweep } kind;
  double t = 0.0;
  int unit = 0;
};
Step Page(double t) { return {Step::kPage, t}; }
Step Stimulus(double t) { return {Step::kStimulus, t}; }
Step Spike(double t, int unit = 0) { return {Step::kSpike, t, unit}; }
Step Flush() { return {Step::kFlush}; }
Step EndSweep() { return {Step::kEndSweep}; }

// Plays the steps in order on one pane, which carries its queue, sweep origin and pages from step
// to step. Order matters: a stimulus moves the origin, but the queue is binned against it only
// when the unit's next spike arrives.
void Drive(PSTH& pane, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::kPage:
        pane.StartPage(s.t);
        break;
      case Step::kStimulus:
        pane.SetStimulusTime(s.t);
        break;
      case Step::kSpike:
        pane.AddSpike(s.unit, s.t);
        break;
      case Step::kFlush:
        pane.Flush();
        break;
      case Step::kEndSweep:
        pane.EndSweep();
        break;
    }
  }
}

// Copies the queue to a vector, so that EXPECT_EQ compares times and order whatever container the
// pane uses.
std::vector<double> Queued(const PSTH& pane) {
  return std::vector<double>(pane.Queue().begin(), pane.Queue().end());
}

// In an open sweep, a spike of the pane's unit starts a pass over the whole queue against the
// latest origin, so a spike kept from an earlier stimulus is counted again. Times before the
// origin minus preStimulus are skipped and leave the queue. With 1.0 s, an origin of 5.5 keeps
// 4.75, at lag -0.75. A flush or a sweep end empties the queue.
TEST(PSTH, BinsEachSweepFromThePreStimulusTimeOnAndDropsWhatNoLaterSweepCanHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double preStimulus, width;
    std::vector<Step> steps;
    // Ends at the highest bin counted, so it is empty when nothing was. Bin 0 begins at
    // -preStimulus in these cases: with 1.0 and 0.25, lag 0.5 falls in bin (0.5 + 1.0) / 0.25 = 6.
    std::vector<float> counts;  // the last page
    std::vector<double> xValues;  // what its X statistics took, in order
    // Absolute times, not lags: what the pane still holds after the last step.
    std::vector<double> queued;
  };
  const Case kCases[] = {
      {"spikes queued before the first page are binned at the first spike after it: 3.99 is "
       "skipped and dropped, 4.0 lands in bin 0 and stays, 5.2 in bin 12",
       1.0, 0.1,
       {Spike(3.99), Spike(4.0), Page(5.0), Stimulus(5.0), Spike(5.2)},
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       {4.0 - 5.0, 5.2 - 5.0},
       {4.0, 5.2}},
      {"two stimuli with the unit silent between: the queue is binned once, against the second",
       1.0, 0.25,
       {Page(4.0), Stimulus(4.0), Spike(4.75), Stimulus(5.0), Stimulus(5.5), Spike(6.0)},
       {0, 1, 0, 0, 0, 0, 1, 1},  // against 5.0, 4.75 would be in bin 3
       {0.75, -0.75, 0.5},
       {4.75, 6.0}},
      {"a spike in the windows of two stimuli counts for each",
       1.0, 0.25,
       {Page(0.0), Stimulus(2.0), Spike(2.5), Stimulus(3.0), Spike(3.25)},
       {0, 0, 1, 0, 0, 1, 1},
       {0.5, -0.5, 0.25},
       {2.5, 3.25}},
      {"another unit's spikes never move the queue",
       1.0, 0.25,
       {Page(0.0), Stimulus(2.0), Spike(2.5, 7), Spike(1.0, 7)},
       {},
       {},
       {}},
      {"pre-stimulus time 0: spikes before the stimulus are skipped and dropped at the next pass",
       0.0, 0.25,
       {Page(0.0), Spike(1.5), Stimulus(2.0), Spike(2.25)},
       {0, 1, 0, 0, 0, 0, 1},  // 1.5 against the page start, then 0.25 against 2.0
       {1.5, 0.25},
       {2.25}},
      {"a flush before the unit fires again: the queued spikes are not counted for the stimulus",
       1.0, 0.25,
       {Page(0.0), Stimulus(2.0), Spike(1.5), Stimulus(2.25), Flush(), Spike(2.5)},
       {0, 0, 1, 0, 0, 1},
       {-0.5, 0.25},
       {2.5}},
      {"Blocks: the page start is the sweep origin, no upper lag limit",
       1.0, 0.5,
       {Page(0.0), Spike(0.25), Spike(6.0)},
       {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       {0.25, 6.0},
       {0.25, 6.0}},
      {"after a block's end the next block's spikes wait for its first stimulus", 1.0, 0.25,
       {Page(0.0), Stimulus(8.0), Spike(8.25), EndSweep(), Spike(8.5), Spike(8.75),
        Stimulus(9.0), Spike(9.25)},
       {0, 0, 1, 1, 0, 2},  // 8.5 against 8.0 would be in bin 6
       {0.25, -0.5, -0.25, 0.25},
       {8.5, 8.75, 9.25}},
      {"a stimulus time that is no number counts nothing and holds nothing", 1.0, 0.25,
       {Page(0.0), Stimulus(nan), Spike(1.0), Spike(1.5)},
       {},
       {},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PaneView view;
    auto* pane = new PSTH(&view, nullptr, 0, Neuvane::UnitDisplayInfo::ForUnit(0),
                          c.preStimulus);  // a child of the view
    view.Add(pane);
    pane->SetBinWidth(c.width);
    Drive(*pane, c.steps);
    // back() on an empty container is undefined, so a pane without a page must stop the test here.
    ASSERT_GE(pane->PageCount(), 1);
    EXPECT_EQ(pane->Pages().back(), c.counts);
    const Neuvane::StatisticsAccumulator& x = pane->PageAccumulators().back();
    // A spike counted for two stimuli is in xValues twice, with a different lag each time, so
    // these totals also catch a pass left out or run once too often.
    double sum = 0.0;
    double squares = 0.0;
    for (double v : c.xValues) sum += v, squares += v * v;
    EXPECT_EQ(x.count, static_cast<int32_t>(c.xValues.size()));
    EXPECT_DOUBLE_EQ(x.sum, sum);
    EXPECT_DOUBLE_EQ(x.sumOfSquares, squares);
    EXPECT_EQ(Queued(*pane), c.queued);
    EXPECT_EQ(pane->BinnedCount(), pane->Queue().size()) << "a pass bins the whole queue";
  }
}

// Bin edges lie on multiples of the width, so lag 0 is an edge even when the pre-stimulus time is
// no whole number of bins.
TEST(PSTH, TheGridStartsAtMinusThePreStimulusTimeAndResetEmptiesTheQueue) {
  PaneView view;
  auto* pane = new PSTH(&view, nullptr, 3, Neuvane::UnitDisplayInfo::ForUnit(3), 0.5);
  view.Add(pane);
  EXPECT_EQ(std::u16string(pane->GetCaption()), u"PSTH");
  EXPECT_EQ(pane->BinOrigin(), -0.5);
  pane->SetBinWidth(0.2);
  EXPECT_DOUBLE_EQ(pane->GridStart(), -0.6);  // floor(-2.5) bins of 0.2
  // Queued before any page; neither the page nor the stimulus that follows runs a pass, so
  // BinnedCount() stays 0.
  pane->AddSpike(3, 1.0);
  pane->StartPage(0.0);
  pane->SetStimulusTime(1.0);
  EXPECT_EQ(pane->BinnedCount(), 0u);
  pane->Reset();
  EXPECT_TRUE(pane->Queue().empty());
  EXPECT_EQ(pane->BinnedCount(), 0u);
  // The stimulus time 1.0 outlives Reset(): lag 0 lies three bins above -0.6, in bin 3, where an
  // origin of 0 would give bin 8. The single count shows that the spike queued earlier is gone.
  pane->AddSpike(3, 1.0);
  EXPECT_EQ(pane->Pages().back(), (std::vector<float>{0, 0, 0, 1}));
}

}  // namespace
