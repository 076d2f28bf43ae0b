// The PSTH and Cross-correlation views replaying a seeded stream of spikes, stimuli and
// reference events over three records, as the analysis document sends it, in the paging modes
// their dialogs offer: every pane's pages, counts and X statistics are NumPy's
// (psth_crosscorr_fixtures.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "views/analysis_event.h"
#include "views/analysis_view.h"
#include "views/cross_correlation_histogram.h"
#include "views/histogram_pane.h"

namespace {

using Neuvane::AnalysisEvent;
using Neuvane::AnalysisView;

struct FixtureEvent {
  int kind, block;
  double time;
  int unit;
};
struct FixturePage {
  int unit, page;
  std::vector<int> counts;
  int count;
  double sum, sumOfSquares;
};
struct FixtureCase {
  const char* view;
  const char* name;
  int mode, count;  // blocks or sweeps per page
  double duration;
  std::vector<FixturePage> pages;
};

const FixtureEvent kEvents[] = {
#define FIXTURE_EVENTS
#include "tests/views/fixtures/psth_crosscorr_cases.inc"
#undef FIXTURE_EVENTS
};
const FixtureCase kCases[] = {
#define FIXTURE_CASES
#include "tests/views/fixtures/psth_crosscorr_cases.inc"
#undef FIXTURE_CASES
};

// Windowless views, as the document's tests drive them.
class Psth : public Neuvane::PSTHView {
 public:
  Psth() = default;
};
class CrossCorrelation : public Neuvane::CrossCorrelationView {
 public:
  CrossCorrelation() = default;
};

// The document's order: every event to OnAnalysisEvent, then spikes with their unit and
// reference events with -3 to OnSpike.
void Replay(AnalysisView& view) {
  for (const FixtureEvent& f : kEvents) {
    AnalysisEvent e;
    e.kind = f.kind;
    e.block = f.block;
    e.time = f.time;
    e.unit = f.unit;
    view.OnAnalysisEvent(e);
    if (e.kind == Neuvane::kAnalysisSpike)
      view.OnSpike(static_cast<uint32_t>(e.unit), e);
    else if (e.kind == Neuvane::kAnalysisReference)
      view.OnSpike(Neuvane::kReferenceUnitKey, e);
  }
}

TEST(PsthAndCrossCorrelationViews, CountsAndXStatisticsOfEveryPaneAndPageAreNumPys) {
  for (const FixtureCase& c : kCases) {
    SCOPED_TRACE(std::string(c.view) + ", " + c.name);
    const bool psth = std::strcmp(c.view, "PSTH") == 0;
    std::unique_ptr<AnalysisView> view;
    if (psth) {
      auto made = std::make_unique<Psth>();
      made->SetPagingMode(c.mode);
      made->SetSweepsPerPage(c.count);  // and blocks per page with them
      view = std::move(made);
    } else {
      view = std::make_unique<CrossCorrelation>();
      view->SetPagingMode(c.mode);
      view->SetBlocksPerPage(c.count);
      view->SetFixedDuration(c.duration);
    }
    view->AddUnitPane(0, nullptr);
    view->AddUnitPane(1, nullptr);
    ASSERT_EQ(view->Panes().size(), 2u);
    // What the panes' window set-up does: the view's width, the lag window into the graph.
    view->SetBinWidth(view->BinWidth());
    for (Neuvane::HistogramPane* pane : view->Panes()) pane->SetupXAxis();
    view->ClearAnalysis(false);
    Replay(*view);

    size_t checked = 0;
    for (const FixturePage& expected : c.pages) {
      SCOPED_TRACE("unit " + std::to_string(expected.unit) + " page " +
                   std::to_string(expected.page));
      const Neuvane::HistogramPane* pane = view->Panes()[static_cast<size_t>(expected.unit)];
      ASSERT_LT(expected.page, pane->PageCount());
      const std::vector<float>& page = pane->Pages()[static_cast<size_t>(expected.page)];
      ASSERT_EQ(page.size(), expected.counts.size());
      for (size_t i = 0; i < page.size(); ++i)
        EXPECT_EQ(page[i], static_cast<float>(expected.counts[i])) << "bin " << i;
      const Neuvane::StatisticsAccumulator& x =
          pane->PageAccumulators()[static_cast<size_t>(expected.page)];
      EXPECT_EQ(x.count, expected.count);
      EXPECT_NEAR(x.sum, expected.sum, 1e-9 * (1.0 + std::fabs(expected.sum)));
      EXPECT_NEAR(x.sumOfSquares, expected.sumOfSquares,
                  1e-9 * (1.0 + std::fabs(expected.sumOfSquares)));
      ++checked;
    }
    EXPECT_EQ(checked, 2u * static_cast<size_t>(view->Panes()[0]->PageCount())) << "every page";
    EXPECT_GT(view->Panes()[0]->PageCount(), c.mode == Neuvane::kNoPaging ? 0 : 1);
  }
}

}  // namespace
