// The Amplitude Histogram (views/amplitude_histogram.h and its view in analysis_view.h): the
// height bins of each unit's pane, the spikes it does not count, and the counts and X
// statistics of every pane and page in paging modes 0 to 3 against NumPy over the same event
// stream (fixtures/amplitude_cases.inc, written by amplitude_fixtures.py). The views here have
// no window.
#include "views/amplitude_histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "views/analysis_view.h"

namespace {

using Neuvane::AmplitudeHistogram;
using Neuvane::AnalysisEvent;

// The test copies these fields unchanged into an AnalysisEvent, so kind must already hold the
// AnalysisEvent kind values and unit the pane's key.
struct FixtureEvent {
  int kind, block;
  double time, height;
  int unit;
};
struct FixtureCase {
  int mode, blocksPerPage;
  double fixedDuration;
  int sweepsPerPage;
};
// The expected result for one pane's page. caseIndex points into kFixtureCases, unit into the two
// panes of the test (so 0 or 1), and counts needs at least bins entries, because the loop reads
// one for each bin of the page.
struct FixturePage {
  int caseIndex, unit, page, bins, count;
  double sum, sumOfSquares;
  std::vector<int> counts;
};

#include "tests/views/fixtures/amplitude_cases.inc"

// Deriving from the view gives the tests its members binWidth_, panes_ and paging_, so width and
// paging can be set without a dialog or a host.
class AmplitudeView : public Neuvane::AmplitudeHistogramView {
 public:
  AmplitudeView() = default;
  AmplitudeHistogram* AddPane(int key) {
    auto* pane = new AmplitudeHistogram(this, nullptr, key, Neuvane::UnitDisplayInfo::ForUnit(key));
    // A new pane takes the width the view has now, and SetWidth passes a later one to the panes
    // already listed, so the two calls work in either order.
    pane->SetBinWidth(binWidth_);
    panes_.push_back(pane);
    return pane;
  }
  void SetWidth(double w) {
    binWidth_ = w;
    for (Neuvane::HistogramPane* pane : panes_) pane->SetBinWidth(w);
  }
  void SetPaging(const FixtureCase& c) {
    paging_.mode = c.mode;
    paging_.blocksPerPage = c.blocksPerPage;
    paging_.fixedDuration = c.fixedDuration;
    paging_.sweepsPerPage = c.sweepsPerPage;
  }
};

// The document's order: OnAnalysisEvent for every event, OnSpike for spikes with their unit.
void Send(AmplitudeView& view, const AnalysisEvent& e) {
  // The view must see the event first, because a spike can itself start a page and then has to be
  // counted on that new page. A unit of -1 becomes 4294967295 in the cast, which matches no pane
  // key used here.
  view.OnAnalysisEvent(e);
  if (e.kind == Neuvane::kAnalysisSpike) view.OnSpike(static_cast<uint32_t>(e.unit), e);
}

AnalysisEvent SpikeOf(int unit, double height, int block = 0, double t = 0.5) {
  AnalysisEvent e;
  e.kind = Neuvane::kAnalysisSpike;
  e.block = block;
  e.time = t;
  e.height = height;
  e.unit = unit;
  return e;
}

AnalysisEvent BlockStart(int block, double t = 0.0) {
  AnalysisEvent e;
  e.kind = Neuvane::kAnalysisBlockStart;
  e.block = block;
  e.time = t;
  return e;
}

TEST(AmplitudeHistogram, HeightsGoIntoFloorOfHeightOverWidth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double height;
    int bin;  // -1: not counted
  };
  // With a width of 0.5, 0.99 gives 1.98 and so bin 1, while 1.0 sits on the edge and goes up to
  // bin 2. -0.01 must floor to -1; plain truncation would put it into bin 0. 1e300 is finite, but
  // its bin number is far beyond any usable vector size.
  const Case kCases[] = {{1.0, 2},   {0.99, 1}, {0.0, 0},    {0.4999, 0}, {-0.01, -1},
                         {-5.0, -1}, {nan, -1}, {1e300, -1}, {0.5, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.height);
    AmplitudeView view;
    view.SetWidth(0.5);
    AmplitudeHistogram* pane = view.AddPane(0);
    view.ClearAnalysis(false);
    Send(view, BlockStart(0));
    Send(view, SpikeOf(0, c.height));
    const std::vector<float>& page = pane->Pages().back();
    const int counted = pane->PageAccumulators().back().count;
    if (c.bin < 0) {
      EXPECT_TRUE(page.empty());
      EXPECT_EQ(counted, 0);
    } else {
      // A page is only as long as its highest bin that was hit: one spike of height 1.0 gives
      // three bins, the last holding 1.
      ASSERT_EQ(page.size(), static_cast<size_t>(c.bin + 1));
      EXPECT_EQ(page[static_cast<size_t>(c.bin)], 1.0f);
      EXPECT_EQ(counted, 1);
      EXPECT_DOUBLE_EQ(pane->PageAccumulators().back().sum, c.height);
    }
  }
}

TEST(AmplitudeHistogram, SpikesOfOtherUnitsBeforeTheFirstPageOrWhileWaitingCountNowhere) {
  AmplitudeView view;
  view.SetWidth(0.1);
  AmplitudeHistogram* pane = view.AddPane(1);
  view.ClearAnalysis(false);
  Send(view, SpikeOf(1, 0.35));  // before the first block start: no page yet
  EXPECT_EQ(pane->PageCount(), 0);
  Send(view, BlockStart(0));
  Send(view, SpikeOf(0, 0.35));  // a unit without a pane here
  Send(view, SpikeOf(-1, 0.35));
  EXPECT_TRUE(pane->Pages().back().empty());

  // Paging by stimulus: spikes are dropped while the view waits, even on a page.
  AmplitudeView waiting;
  waiting.SetWidth(0.1);
  // Mode 3 with two sweeps a page; the block count and the duration only fill the aggregate.
  FixtureCase byStimulus{3, 1, 1.0, 2};
  waiting.SetPaging(byStimulus);
  AmplitudeHistogram* waitingPane = waiting.AddPane(1);
  waiting.ClearAnalysis(false);
  Send(waiting, BlockStart(0));
  // The spike before the stimulus meets a waiting view. The stimulus at 0.6 opens page 0, the
  // spike at 0.7 counts there, and block 1 makes the view wait again, so the spike at 0.1 is
  // dropped although page 0 exists.
  Send(waiting, SpikeOf(1, 0.35));
  AnalysisEvent stimulus;
  stimulus.kind = Neuvane::kAnalysisStimulus;
  stimulus.time = 0.6;
  Send(waiting, stimulus);
  Send(waiting, SpikeOf(1, 0.35, 0, 0.7));
  Send(waiting, BlockStart(1));  // waiting again until the next stimulus
  EXPECT_TRUE(waiting.WaitingForStimulus());
  Send(waiting, SpikeOf(1, 0.35, 1, 0.1));
  ASSERT_EQ(waitingPane->PageCount(), 1);
  EXPECT_EQ(waitingPane->PageAccumulators().back().count, 1) << "only the spike after it";
}

TEST(AmplitudeHistogram, CountsAndXStatisticsOfEveryPaneAndPageAreNumPys) {
  for (size_t c = 0; c < std::size(kFixtureCases); ++c) {
    SCOPED_TRACE("mode " + std::to_string(kFixtureCases[c].mode));
    AmplitudeView view;
    view.SetWidth(kFixtureBinWidth);
    view.SetPaging(kFixtureCases[c]);
    // The index in this array equals the unit key, which lets expected.unit pick the pane below.
    AmplitudeHistogram* panes[2] = {view.AddPane(0), view.AddPane(1)};
    view.ClearAnalysis(false);
    for (const FixtureEvent& f : kFixtureEvents) {
      AnalysisEvent e;
      e.kind = f.kind;
      e.block = f.block;
      e.time = f.time;
      e.height = f.height;
      e.unit = f.unit;
      Send(view, e);
    }
    size_t checked = 0;
    for (const FixturePage& expected : kFixturePages) {
      if (expected.caseIndex != static_cast<int>(c)) continue;
      SCOPED_TRACE("unit " + std::to_string(expected.unit) + " page " +
                   std::to_string(expected.page));
      AmplitudeHistogram* pane = panes[expected.unit];
      ASSERT_LT(expected.page, pane->PageCount());
      const std::vector<float>& page = pane->Pages()[static_cast<size_t>(expected.page)];
      ASSERT_EQ(page.size(), static_cast<size_t>(expected.bins));
      for (size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i], expected.counts[i]) << i;
      const Neuvane::StatisticsAccumulator& x =
          pane->PageAccumulators()[static_cast<size_t>(expected.page)];
      EXPECT_EQ(x.count, expected.count);
      // The tolerance is absolute near zero and relative for large values: an expected sum of 99
      // allows a difference of 1e-10.
      EXPECT_NEAR(x.sum, expected.sum, 1e-12 * (1.0 + std::fabs(expected.sum)));
      EXPECT_NEAR(x.sumOfSquares, expected.sumOfSquares,
                  1e-12 * (1.0 + std::fabs(expected.sumOfSquares)));
      ++checked;
    }
    // Both panes get the same number of pages, so the fixture must hold twice that many rows for
    // this case. A page the fixture does not know would otherwise go unnoticed, since the loop
    // above only visits expected ones.
    EXPECT_EQ(checked, 2u * static_cast<size_t>(panes[0]->PageCount())) << "every page";
  }
}

}  // namespace
