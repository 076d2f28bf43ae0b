// The interspike interval, rate meter and autocorrelation views (analysis_view.h, with their
// panes): the counts, count, mean and SD of every pane and page against NumPy over seeded
// multi-unit trains of several blocks (fixtures/spike_trains.inc, written by
// spike_train_fixtures.py), in paging modes 0, 1 and 2 and a single block paged by stimuli;
// and the autocorrelation's page that keeps one origin while its graph widens. The views here
// have no window: the document's events go straight in, as the document sends them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/online_data_sink.h"
#include "views/analysis_view.h"
#include "views/auto_correlation_histogram.h"
#include "views/inter_spike_interval_histogram.h"
#include "views/rate_meter.h"

namespace {

using Neuvane::AnalysisEvent;
using Neuvane::AnalysisView;
using Neuvane::HistogramPane;

struct TrainEvent {
  int kind, block;
  double time;
  int unit;
};
struct TrainPage {
  int view, unit, page;
  std::vector<int> counts;
  int n;
  double mean, sd;
};
struct TrainCase {
  const char* name;
  int mode, blocksPerPage;
  double fixedDuration;
  int sweepsPerPage;
  double binWidths[3];  // interval, rate, autocorrelation
  double lagMin, lagMax;
  std::vector<TrainEvent> events;
  int pages;
  std::vector<TrainPage> expected;
};

const TrainCase kTrainCases[] = {
#include "tests/views/fixtures/spike_trains.inc"
};

constexpr int kUnits[] = {0, 1, 2};
enum { kInterval, kRate, kAuto };

// A view of kind V without window or document, its settings set as they come back.
template <class V>
class Windowless : public V {
 public:
  Windowless() = default;
};

// The document's order: every event to OnAnalysisEvent, then spikes to OnSpike with their
// unit and reference events with the key -3.
void Send(AnalysisView& view, const AnalysisEvent& e) {
  view.OnAnalysisEvent(e);
  if (e.kind == Neuvane::kAnalysisSpike) view.OnSpike(static_cast<uint32_t>(e.unit), e);
  if (e.kind == Neuvane::kAnalysisReference) view.OnSpike(Neuvane::kReferenceUnitKey, e);
}

void Replay(AnalysisView& view, const std::vector<TrainEvent>& events) {
  for (const TrainEvent& f : events) {
    AnalysisEvent e;
    e.kind = f.kind;
    e.block = f.block;
    e.time = f.time;
    e.unit = f.unit;
    Send(view, e);
  }
}

// The view with a pane per unit as the document hands them, the case's settings, and the lag
// window shown by every graph when the analysis is cleared.
void Prepare(AnalysisView& view, const TrainCase& c, int kind) {
  for (int unit : kUnits) view.AddUnitPane(static_cast<uint32_t>(unit), nullptr);
  view.SetBinWidth(c.binWidths[kind]);
  view.SetPagingMode(c.mode);
  view.SetBlocksPerPage(c.blocksPerPage);
  view.SetFixedDuration(c.fixedDuration);
  view.SetSweepsPerPage(c.sweepsPerPage);
  if (kind == kAuto) {
    for (HistogramPane* pane : view.Panes()) pane->GraphWindow()->SetDomain(c.lagMin, c.lagMax);
  }
  view.ClearAnalysis(false);
}

void ExpectNumpysPages(AnalysisView& view, const TrainCase& c, int kind) {
  ASSERT_EQ(view.PageCount(), c.pages);
  size_t checked = 0;
  for (const TrainPage& expected : c.expected) {
    if (expected.view != kind) continue;
    SCOPED_TRACE("unit " + std::to_string(expected.unit) + " page " +
                 std::to_string(expected.page));
    HistogramPane* pane = view.Panes()[static_cast<size_t>(expected.unit)];
    ASSERT_EQ(pane->UnitKey(), expected.unit);
    const std::vector<float>& page = pane->Pages()[static_cast<size_t>(expected.page)];
    EXPECT_EQ(page, std::vector<float>(expected.counts.begin(), expected.counts.end()));
    const Neuvane::StatisticsAccumulator& x =
        pane->PageAccumulators()[static_cast<size_t>(expected.page)];
    EXPECT_EQ(x.count, expected.n);
    const double scale = 1.0 + std::fabs(expected.mean) + expected.sd;
    EXPECT_NEAR(Neuvane::StatisticMean(x), expected.mean, 1e-9 * scale);
    EXPECT_NEAR(Neuvane::StatisticSd(x), expected.sd, 1e-9 * scale);
    ++checked;
  }
  EXPECT_EQ(checked, std::size(kUnits) * static_cast<size_t>(c.pages)) << "every page";
}

template <class V>
void CheckAgainstNumpy(int kind) {
  for (const TrainCase& c : kTrainCases) {
    SCOPED_TRACE(c.name);
    Windowless<V> view;
    Prepare(view, c, kind);
    Replay(view, c.events);
    ExpectNumpysPages(view, c, kind);
  }
}

TEST(SpikeTrainViews, IntervalsPerPaneAndPageAreNumPys) {
  CheckAgainstNumpy<Neuvane::InterSpikeIntervalView>(kInterval);
}

TEST(SpikeTrainViews, RatesPerPaneAndPageAreNumPys) {
  CheckAgainstNumpy<Neuvane::RateMeterView>(kRate);
}

TEST(SpikeTrainViews, AutocorrelationsPerPaneAndPageAreNumPys) {
  CheckAgainstNumpy<Neuvane::AutoCorrelationView>(kAuto);
}

// A second rebuild over the same stream gives the same pages: the panes keep nothing across a
// ClearAnalysis but the lag window their graphs show.
TEST(SpikeTrainViews, ARebuildGivesTheSamePages) {
  const TrainCase& c = kTrainCases[0];
  Windowless<Neuvane::InterSpikeIntervalView> interval;
  Windowless<Neuvane::AutoCorrelationView> autocorrelation;
  Prepare(interval, c, kInterval);
  Prepare(autocorrelation, c, kAuto);
  for (int round = 0; round < 2; ++round) {
    interval.ClearAnalysis(false);
    autocorrelation.ClearAnalysis(false);
    Replay(interval, c.events);
    Replay(autocorrelation, c.events);
  }
  ExpectNumpysPages(interval, c, kInterval);
  ExpectNumpysPages(autocorrelation, c, kAuto);
}

AnalysisEvent Event(int kind, int block, double t, int unit = -1) {
  AnalysisEvent e;
  e.kind = kind;
  e.block = block;
  e.time = t;
  e.unit = unit;
  return e;
}

// w = 0.3 s over the window -1 .. 1: following the counts, the graph's x range grows to whole
// bins, -1.2 .. 1.2. Three blocks on one page keep the origin -1 the page began with.
TEST(SpikeTrainViews, AnAutocorrelationPageKeepsOneOriginOverItsBlocks) {
  Windowless<Neuvane::AutoCorrelationView> view;
  view.AddUnitPane(0, nullptr);
  HistogramPane* pane = view.Panes()[0];
  MGraph1::HistogramDrawer& graph = *pane->GraphWindow();
  graph.SetDomainBounds(-1e30, 1e30);
  view.SetBinWidth(0.3);
  graph.SetDomain(-1.0, 1.0);
  view.ClearAnalysis(false);
  // The user looks at the whole extent, so the shown range follows it.
  graph.SetDomainAutoScaleExtent(-1.0, 1.0);
  for (int block = 0; block < 3; ++block) {
    Send(view, Event(Neuvane::kAnalysisBlockStart, block, 0.1));
    Send(view, Event(Neuvane::kAnalysisSpike, block, 0.1, 0));
    Send(view, Event(Neuvane::kAnalysisSpike, block, 1.05, 0));  // lags +-0.95
    Send(view, Event(Neuvane::kAnalysisBlockEnd, block, 1.05));
  }
  double lo = 0.0, hi = 0.0;
  graph.GetDomain(lo, hi);
  EXPECT_DOUBLE_EQ(lo, -1.2);
  EXPECT_DOUBLE_EQ(hi, 1.2);
  ASSERT_EQ(view.PageCount(), 1);
  // Lag -0.95 in bin 0, 0.95 in bin 6 of the grid from -1, from every block.
  EXPECT_EQ(pane->Pages()[0], (std::vector<float>{3, 0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(pane->GridStart(), -1.0);
}

// The host's block being sampled: block 0, a sample every millisecond.
class SampledBlock : public platform::ComObject<SampledBlock, IHostSamplingBlock> {
 public:
  HRESULT GetBlockIndex(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT GetSampleInterval(double* out) override {
    *out = 0.001;
    return S_OK;
  }
};

// While sampling, the Rate Meter's x extent reaches the samples that arrived, spikes or not.
TEST(SpikeTrainViews, ASampledRateMeterExtendsToTheArrivedSamples) {
  Windowless<Neuvane::RateMeterView> view;
  view.AddUnitPane(0, nullptr);
  view.SetBinWidth(0.5);
  HistogramPane* pane = view.Panes()[0];
  MGraph1::HistogramDrawer& graph = *pane->GraphWindow();
  graph.SetDomainBounds(-1e30, 1e30);
  ASSERT_EQ(view.OnSamplingStarted(nullptr), S_OK);
  Send(view, Event(Neuvane::kAnalysisBlockStart, 0, 0.0));
  ComPtr<SampledBlock> block(new SampledBlock);
  ASSERT_EQ(view.OnBlockStarted(0, block.Get(), 0, 0), S_OK);
  ASSERT_EQ(view.OnSamplesAdded(2200), S_OK);  // 2.2 s
  double lo = 0.0, hi = 0.0;
  graph.GetDomainAutoScaleExtent(lo, hi);
  EXPECT_DOUBLE_EQ(hi, 2.5);
  EXPECT_TRUE(pane->Pages()[0].empty());
  view.OnSamplingStopped();
}

// Paged by stimuli, the queue runs on over a change of block while the view waits: the spike of
// block 1 pairs with the one of block 0, both counted into the page the next stimulus starts.
TEST(SpikeTrainViews, PagedByStimuliTheAutocorrelationQueueSpansABlockChange) {
  Windowless<Neuvane::AutoCorrelationView> view;
  view.AddUnitPane(0, nullptr);
  HistogramPane* pane = view.Panes()[0];
  view.SetBinWidth(0.1);
  view.SetPagingMode(Neuvane::kPagingByStimulus);
  view.SetSweepsPerPage(5);
  pane->GraphWindow()->SetDomain(-1.0, 1.0);
  view.ClearAnalysis(false);
  Send(view, Event(Neuvane::kAnalysisBlockStart, 0, 0.0));
  Send(view, Event(Neuvane::kAnalysisStimulus, 0, 0.1));
  Send(view, Event(Neuvane::kAnalysisSpike, 0, 0.5, 0));
  Send(view, Event(Neuvane::kAnalysisBlockEnd, 0, 0.5));
  Send(view, Event(Neuvane::kAnalysisBlockStart, 1, 0.0));
  ASSERT_TRUE(view.WaitingForStimulus());
  Send(view, Event(Neuvane::kAnalysisSpike, 1, 0.75, 0));  // queued, the view waiting
  EXPECT_EQ(pane->Pages()[0], std::vector<float>{});
  Send(view, Event(Neuvane::kAnalysisStimulus, 1, 0.9));
  ASSERT_EQ(view.PageCount(), 2);
  EXPECT_EQ(pane->Pages()[0], std::vector<float>{});
  EXPECT_EQ(pane->Pages()[1], (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

}  // namespace
