// The analysis document's table of open views (analysis/spike_doc_views.cpp): fake views of
// every kind, subclassing the view classes, log what the document calls on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"
#include "views/unit_display_info.h"

namespace {

using neuvane_test::SpikeDocOverHost;
using Neuvane::AnalysisEvent;
using Neuvane::SpikeDoc;
using Log = std::vector<std::string>;

// The kind indexes the names directly, so the table has to follow the order of the enumeration and
// hold a name for each kind that is sent. A spike of block 2 becomes "spike 2".
std::string Describe(const AnalysisEvent& e) {
  static const char* const kNames[] = {"spike", "stimulus", "advance", "start", "end", "ref"};
  return std::string(kNames[e.kind]) + " " + std::to_string(e.block);
}

// Logged(): a view class V whose every call the document makes goes into a shared log,
// prefixed with the view's name.
template <class V>
class Logged : public V {
 public:
  // The log is borrowed, not owned, and has to outlive the view. The overrides below do not pass
  // their calls on to V, so only the order and the arguments of the calls are recorded.
  Logged(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

  void OnAnalysisEvent(const AnalysisEvent& e) override { Put("event " + Describe(e)); }
  void OnSpike(uint32_t key, const AnalysisEvent& e) override {
    // The key is shown signed, so that the reference key 0xFFFFFFFD reads as -3.
    Put("spike key " + std::to_string(static_cast<int32_t>(key)) + " " + Describe(e));
  }
  void ClearAnalysis(bool removePanes) override {
    Put(removePanes ? "clear panes" : "clear");
  }
  void AddUnitPane(uint32_t id, const Neuvane::UnitDisplayInfo* info) override {
    // The last word tells whether the colour handed over is the one ForUnit gives for this id. Id
    // 1 with the name "Unit 2" logs "pane 1 Unit 2 palette".
    Put("pane " + std::to_string(id) + " " + platform::Utf16ToUtf8(info->name.View()) +
        (info->colour == Neuvane::UnitDisplayInfo::ForUnit(static_cast<int32_t>(id)).colour
             ? " palette"
             : " other"));
  }
  void Put(const std::string& line) { log_->push_back(name_ + ": " + line); }

 protected:
  std::string name_;
  Log* log_;
};

// A histogram view with pages, that logs what page it is asked for and shown.
template <class V>
class PagedView : public Logged<V> {
 public:
  PagedView(std::string name, Log* log, int32_t page, int32_t pages) : Logged<V>(name, log) {
    this->currentPage_ = page;
    this->pageCount_ = pages;
  }
  int32_t CurrentPage() const override {
    // Put is not const but this override has to be; the cast is allowed because the paged views in
    // these tests are not const objects.
    const_cast<PagedView*>(this)->Put("page?");
    return V::CurrentPage();
  }
  void GoToPage(int32_t page) override {
    // V moves first, so the line shows both the page asked for and the page V ended on.
    V::GoToPage(page);
    this->Put("go to " + std::to_string(page) + " shows " + std::to_string(this->currentPage_));
  }
};

class Unrelated : public Neuvane::SpikeViewBase {};

// Logged is a subclass of each view, so the kind has to be found for derived classes too, not just
// for an exact type. A view without a kind and a null pointer both give kNoAnalysisView.
TEST(ViewKindOf, TellsTheSevenViewsApartByTheirType) {
  Log log;
  const Logged<Neuvane::AmplitudeHistogramView> amplitude("a", &log);
  const Logged<Neuvane::InterSpikeIntervalView> interval("i", &log);
  const Logged<Neuvane::RateMeterView> rate("r", &log);
  const Logged<Neuvane::PSTHView> psth("p", &log);
  const Logged<Neuvane::DiscriminatorViewEx> discriminator("d", &log);
  const Logged<Neuvane::AutoCorrelationView> autocorrelation("ac", &log);
  const Logged<Neuvane::CrossCorrelationView> crosscorrelation("cc", &log);
  const Unrelated unrelated;
  const Logged<Neuvane::AnalysisView> plainAnalysisView("x", &log);
  const struct {
    const Neuvane::SpikeViewBase* view;
    Neuvane::ViewKind kind;
  } cases[] = {
      {&amplitude, Neuvane::kAmplitudeHistogramKind},
      {&interval, Neuvane::kInterSpikeIntervalKind},
      {&rate, Neuvane::kRateMeterKind},
      {&psth, Neuvane::kPsthKind},
      {&discriminator, Neuvane::kDiscriminatorKind},
      {&autocorrelation, Neuvane::kAutoCorrelationKind},
      {&crosscorrelation, Neuvane::kCrossCorrelationKind},
      {&unrelated, Neuvane::kNoAnalysisView},
      {&plainAnalysisView, Neuvane::kNoAnalysisView},
      {nullptr, Neuvane::kNoAnalysisView},
  };
  for (const auto& c : cases) EXPECT_EQ(SpikeDoc::ViewKindOf(c.view), c.kind) << c.kind;
}

class ViewsTable : public SpikeDocOverHost {
 protected:
  void SetUp() override {
    SpikeDocOverHost::SetUp();
    progress = &neuvane_test::FakeProgressClass::Instance();
  }
  void Enter(int32_t kind, Neuvane::SpikeViewBase* view) { doc->SetViewEntry(kind, true, view); }

  // Views are locals of the test bodies and so are gone before this fixture member they write to.
  Log log;
  neuvane_test::FakeProgressClass* progress = nullptr;
};

// The broadcast makes two rounds: first both views get OnAnalysisEvent, then, for a spike or a
// reference, both get OnSpike. The log is compared whole and in order, so a block start that led
// to OnSpike would fail the test too.
TEST_F(ViewsTable, EveryViewGetsTheEventThenSpikesAndReferencesGoToOnSpike) {
  Logged<Neuvane::PSTHView> psth("psth", &log);
  Logged<Neuvane::DiscriminatorViewEx> discriminator("disc", &log);
  Enter(Neuvane::kPsthKind, &psth);
  // Set but not registered: still told.
  doc->SetViewEntry(Neuvane::kDiscriminatorKind, false, &discriminator);

  AnalysisEvent spike;
  spike.kind = Neuvane::kAnalysisSpike;
  spike.block = 2;
  spike.unit = 4;
  doc->BroadcastAnalysisEvent(spike);
  // The copy keeps unit 4, yet the expected key is -3: the key of a reference does not come from
  // its unit.
  AnalysisEvent reference = spike;
  reference.kind = Neuvane::kAnalysisReference;
  doc->BroadcastAnalysisEvent(reference);
  AnalysisEvent start = spike;
  start.kind = Neuvane::kAnalysisBlockStart;
  doc->BroadcastAnalysisEvent(start);
  EXPECT_EQ(log, (Log{
                     "psth: event spike 2",
                     "disc: event spike 2",
                     "psth: spike key 4 spike 2",
                     "disc: spike key 4 spike 2",
                     "psth: event ref 2",
                     "disc: event ref 2",
                     "psth: spike key -3 ref 2",
                     "disc: spike key -3 ref 2",
                     "psth: event start 2",
                     "disc: event start 2",
                 }));
}

// The table has one entry per kind. Clearing names only the kind, not the view that closed, so the
// second view loses its entry when the first one goes.
TEST_F(ViewsTable, ALaterViewOfAKindOwnsTheEntryAndClosingEitherEmptiesIt) {
  Logged<Neuvane::RateMeterView> first("first", &log);
  Logged<Neuvane::RateMeterView> second("second", &log);
  Enter(Neuvane::kRateMeterKind, &first);
  Enter(Neuvane::kRateMeterKind, &second);
  EXPECT_EQ(doc->ViewInSlot(Neuvane::kRateMeterKind), &second);
  // The first one closes: it clears its kind's entry, which the second one held.
  doc->SetViewEntry(Neuvane::kRateMeterKind, false, nullptr);
  EXPECT_EQ(doc->ViewInSlot(Neuvane::kRateMeterKind), nullptr);
  EXPECT_FALSE(doc->views[Neuvane::kRateMeterKind].registered);
  // Kinds outside the table are passed over.
  doc->SetViewEntry(8, true, &first);
  doc->SetViewEntry(-1, true, &first);
  EXPECT_EQ(doc->ViewInSlot(8), nullptr);
  EXPECT_EQ(doc->ViewInSlot(-1), nullptr);
}

// Ids count up across channels, and a unit's name is its id plus one: ids 1 and 2 on channel 0 are
// "Unit 2" and "Unit 3". Making channel 1 current leaves only id 0, "Unit 1".
TEST_F(ViewsTable, AViewGetsAPaneForEachUnitOfTheCurrentChannelInTheStoresOrder) {
  Neuvane::SpikeData& store = *doc->spikeData.Get();
  store.AddContourUnit(1, {0, 1, 1}, {0, 0, 1});  // id 0, another channel
  store.AddContourUnit(0, {0, 1, 1}, {0, 0, 1});  // id 1
  store.AddContourUnit(0, {0, 1, 1}, {0, 0, 1});  // id 2
  Logged<Neuvane::InterSpikeIntervalView> interval("isi", &log);
  Logged<Neuvane::AmplitudeHistogramView> amplitude("amp", &log);
  Enter(Neuvane::kInterSpikeIntervalKind, &interval);
  Enter(Neuvane::kAmplitudeHistogramKind, &amplitude);
  doc->SendUnitsToView(interval);
  EXPECT_EQ(log, (Log{"isi: pane 1 Unit 2 palette", "isi: pane 2 Unit 3 palette"}));
  log.clear();
  doc->settings->currentChannel = 1;
  // The order is that of the table, not of entering: amp is told before isi, though isi was
  // entered first.
  doc->SendUnitsToViews();
  EXPECT_EQ(log, (Log{"amp: pane 0 Unit 1 palette", "isi: pane 0 Unit 1 palette"}));
}

// Two stored spikes of record 0 replayed into a view.
class Refresh : public ViewsTable {
 protected:
  void SetUp() override {
    ViewsTable::SetUp();
    for (int32_t tick : {100, 200}) {
      Neuvane::SpikeEvent event;
      event.tick = tick;
      event.height = 0.5;
      event.width = 0.001;
      event.unit = 3;
      doc->spikeData->AddSpike(0, event);
    }
  }
  // Each spike gives two lines, its event and then its key, which is the unit stored above. A
  // cancelled replay is compared with the front part of this list.
  static inline const Log kReplay = {"psth: event start 0",        "psth: event spike 0",
                                     "psth: spike key 3 spike 0",  "psth: event spike 0",
                                     "psth: spike key 3 spike 0",  "psth: event end 0"};
};

// The page is read before the clear and set again after the end event, so the view goes back to
// page 2 only once its data is there.
TEST_F(Refresh, AHistogramViewIsClearedReplayedAndShownItsPageAgain) {
  PagedView<Neuvane::PSTHView> psth("psth", &log, 2, 5);
  Enter(Neuvane::kPsthKind, &psth);
  doc->RefreshView(&psth, false);
  Log expected{"psth: page?", "psth: clear"};
  expected.insert(expected.end(), kReplay.begin(), kReplay.end());
  expected.push_back("psth: go to 2 shows 2");
  EXPECT_EQ(log, expected);
  // A replay that runs to its end changes the data pad once; a cancelled one leaves it alone.
  EXPECT_EQ(host->DataPad().Changes().size(), 1u);
}

// Entering psth second takes the kind's entry from older, so the replay has to be aimed at the
// view passed in, not at the one the table holds.
TEST_F(Refresh, OfTwoViewsOfAKindOnlyTheOneRefreshedIsClearedAndReplayedInto) {
  PagedView<Neuvane::PSTHView> older("older", &log, 1, 5);
  PagedView<Neuvane::PSTHView> psth("psth", &log, 2, 5);
  Enter(Neuvane::kPsthKind, &older);
  Enter(Neuvane::kPsthKind, &psth);
  log.clear();
  doc->RefreshView(&older, false);
  const auto of = [&](const std::string& name) {
    // Searching from position 0 can match only at the front, so this counts the lines of one view
    // by their prefix.
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& line) { return line.rfind(name, 0) == 0; });
  };
  EXPECT_EQ(of("psth:"), 0) << "the table's view keeps what it shows";
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "older: page?");
  EXPECT_EQ(log[1], "older: clear");
  EXPECT_EQ(log.back(), "older: go to 1 shows 1");
}

// The cancel takes effect after the first spike, so the view has seen three lines: start, event
// and key. The second spike and the end never arrive. The view is then emptied with its panes, and
// the page is not set again.
TEST_F(Refresh, ACancelledReplayLeavesTheViewEmpty) {
  PagedView<Neuvane::PSTHView> psth("psth", &log, 2, 5);
  Enter(Neuvane::kPsthKind, &psth);
  progress->cancelAtUpdate = 1;
  doc->RefreshView(&psth, false);
  Log expected{"psth: page?", "psth: clear"};
  expected.insert(expected.end(), kReplay.begin(), kReplay.begin() + 3);
  expected.push_back("psth: clear panes");
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(host->DataPad().Changes().empty());
}

TEST_F(Refresh, TheDiscriminatorIsReplayedIntoWithoutAPage) {
  Logged<Neuvane::DiscriminatorViewEx> discriminator("psth", &log);  // same replay lines
  Enter(Neuvane::kDiscriminatorKind, &discriminator);
  doc->RefreshView(&discriminator, false);
  // Equal to the bare replay: this view is neither asked for a page nor cleared first.
  EXPECT_EQ(log, kReplay);
}

// The pending flag marks an analysis as due. An unforced refresh does nothing while the flag is
// clear; with it set, one analysis runs and the flag drops. Forcing runs another although the flag
// is clear again.
TEST_F(Refresh, TheRateMeterAnalysesAgainOnlyWhenForcedOrDue) {
  PagedView<Neuvane::RateMeterView> rate("rate", &log, 0, 3);
  Enter(Neuvane::kRateMeterKind, &rate);
  // Each analysis of the current channel starts by emptying the views, panes and all.
  auto analyses = [&] { return std::count(log.begin(), log.end(), "rate: clear panes"); };
  doc->RefreshView(&rate, false);
  EXPECT_FALSE(doc->rateMeterRefreshPending);
  EXPECT_TRUE(log.empty()) << "neither forced nor due";
  doc->rateMeterRefreshPending = true;
  doc->RefreshView(&rate, false);
  EXPECT_FALSE(doc->rateMeterRefreshPending) << "served";
  EXPECT_EQ(analyses(), 1);
  doc->RefreshView(&rate, true);
  EXPECT_EQ(analyses(), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "rate: page?"), 0)
      << "never replayed from the store";
  EXPECT_TRUE(host->DataPad().Changes().empty());
}

TEST_F(Refresh, AViewOfNoKindIsIgnored) {
  Logged<Neuvane::AnalysisView> stranger("stranger", &log);
  // Forced, so that a refresh that is merely not due cannot explain the empty log.
  doc->RefreshView(&stranger, true);
  doc->RefreshView(nullptr, true);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(progress->titles.empty());
}

}  // namespace
