// AnalysisView's paging (views/analysis_view_paging.cpp): event sequences as the document
// replays them, turned into page starts, time offsets and sweep counts, for every mode and for
// settings no dialog sends; the page menu, its caption and GoToPage; the panes the document
// adds and removes. The views here have no window: paging needs none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace {

using Neuvane::AnalysisEvent;
using Neuvane::AnalysisView;
using Neuvane::HistogramPane;
using Neuvane::PagingSettings;

struct PageStart {
  int32_t block;
  double time;
  // The comparison of the times is exact, with no tolerance. The vectors of starts are compared
  // through it.
  friend bool operator==(const PageStart&, const PageStart&) = default;
};

// GoogleTest finds this operator through the namespace of PageStart and prints readable values
// when a comparison of starts fails.
std::ostream& operator<<(std::ostream& out, const PageStart& p) {
  return out << "{" << p.block << ", " << p.time << "}";
}

// Opens the view's settings and its pane list to the tests, and logs the calls that announce the
// start or end of a wait.
class PagedView : public AnalysisView {
 public:
  PagedView() = default;
  void Set(const PagingSettings& paging) { paging_ = paging; }
  void SetSampling(bool sampling) { sampling_ = sampling; }
  void Add(HistogramPane* pane) { panes_.push_back(pane); }
  std::vector<bool> waitingCalls;

  void OnWaitingForStimulus(bool waiting) override { waitingCalls.push_back(waiting); }
};

// Logs every page start as the view sees it, and the time offset each page ends with.
class LogPane : public HistogramPane {
 public:
  // The pane puts itself on the view's list, so a plain new LogPane(&view) is enough to have it
  // receive pages. The default key 0 is the unit to which Replay sends its spikes.
  LogPane(PagedView* view, int key = 0)
      : HistogramPane(view, u"Log", nullptr, key, Neuvane::UnitDisplayInfo::ForUnit(key)),
        view_(view) {
    view->Add(this);
  }
  // The view's page start must already be the new one when this runs, as it is read here. The
  // offset of a page is stored only when the next page starts, so the last page has no entry and
  // the tests ask TimeOffset() for it.
  void OnNewPage(int pageCount) override {
    if (!starts.empty()) offsets.push_back(lastOffset);
    starts.push_back({view_->PageStartBlock(), view_->PageStartTime()});
    pageCounts.push_back(pageCount);
  }
  // The value is taken after the block's time was added: with two blocks of 1.5 on a page, the
  // second call leaves 3.0. Without a call between two page starts, the earlier value is stored
  // again.
  void Flush() override { lastOffset = TimeOffset(); }
  void AddSpike(int key, double t) override {
    if (key != UnitKey()) return;
    // PageCount() - 1 is the page being filled, which gives -1 as long as no page has started.
    spikes.push_back({PageCount() - 1, t});
  }

  std::vector<PageStart> starts;
  std::vector<double> offsets;  // of each finished page, at its last block end
  std::vector<int> pageCounts;
  double lastOffset = 0.0;
  struct Spike {
    int page;  // -1: before the first page
    double t;
  };
  std::vector<Spike> spikes;

 private:
  PagedView* view_;
};

AnalysisEvent Event(int32_t kind, int32_t block, double time) {
  AnalysisEvent e;
  e.kind = kind;
  e.block = block;
  e.time = time;
  return e;
}
AnalysisEvent Start(int32_t block, double t = 0.0) {
  return Event(Neuvane::kAnalysisBlockStart, block, t);
}
AnalysisEvent End(int32_t block, double t) { return Event(Neuvane::kAnalysisBlockEnd, block, t); }
AnalysisEvent Spike(int32_t block, double t) { return Event(Neuvane::kAnalysisSpike, block, t); }
AnalysisEvent Stimulus(int32_t block, double t) {
  return Event(Neuvane::kAnalysisStimulus, block, t);
}

// The document's order: every event to OnAnalysisEvent first, spikes then to OnSpike.
void Replay(AnalysisView& view, const std::vector<AnalysisEvent>& events) {
  for (const AnalysisEvent& e : events) {
    view.OnAnalysisEvent(e);
    // Every spike goes out as unit 0, so a pane with another key logs none. The view has turned
    // the page by now, and the spike lands on the page it started itself.
    if (e.kind == Neuvane::kAnalysisSpike) view.OnSpike(0, e);
  }
}

PagingSettings Paging(int32_t mode, int32_t blocks = 1, double duration = 1.0, int32_t sweeps = 1) {
  PagingSettings p;
  p.mode = mode;
  p.blocksPerPage = blocks;
  p.fixedDuration = duration;
  p.sweepsPerPage = sweeps;
  return p;
}

TEST(Paging, EventSequencesGiveTheirPageStartsOffsetsAndSweeps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Blocks 0 to 4, each from 0.25 to 1.5 with a spike at 1.0.
  std::vector<AnalysisEvent> fiveBlocks;
  // The five block ends add up to 5 * 1.5 = 7.5, the offset expected in mode 0. The start at 0.25
  // shows that only the first page takes its block's own start time; later pages of mode 1 start
  // at 0.
  for (int b = 0; b < 5; ++b) {
    fiveBlocks.push_back(Start(b, 0.25));
    fiveBlocks.push_back(Spike(b, 1.0));
    fiveBlocks.push_back(End(b, 1.5));
  }
  // With pages of one second, the spike at 0.5 stays on page 0. The one at 3.5 passes 1.0, 2.0 and
  // 3.0 and so starts three pages, 3.75 is still below 4.0, and block 1 starts its page at 0.0
  // although its event says 0.1.
  const std::vector<AnalysisEvent> longBlock = {Start(0, 0.0),  Spike(0, 0.5), Spike(0, 3.5),
                                                Spike(0, 3.75), Start(1, 0.1), Spike(1, 0.2),
                                                End(1, 0.3)};
  struct Case {
    const char* name;
    PagingSettings paging;
    std::vector<AnalysisEvent> events;
    std::vector<PageStart> starts;
    std::vector<double> offsets;  // of each page but the last, at its last block end
    double lastOffset;
    int32_t sweeps;
  };
  // In mode 1 with two blocks a page, blocks 0 and 1 give 1.5 + 1.5 = 3.0, blocks 2 and 3 the
  // same, and block 4 alone leaves 1.5. In mode 3 with two sweeps, the stimuli at 0.2 and 0.4 fill
  // a page, so the third at 0.6 starts the next one and the sweep counter is back at 1.
  const Case kCases[] = {
      {"mode 0: one page, every block end adds its time",
       Paging(0),
       fiveBlocks,
       {{0, 0.25}},
       {},
       7.5,
       0},
      {"mode 1, two blocks a page: pages at blocks 0, 2 and 4",
       Paging(1, 2),
       fiveBlocks,
       {{0, 0.25}, {2, 0.0}, {4, 0.0}},
       {3.0, 3.0},
       1.5,
       0},
      {"mode 1, no blocks a page counts as one",
       Paging(1, 0),
       fiveBlocks,
       {{0, 0.25}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}},
       {1.5, 1.5, 1.5, 1.5},
       1.5,
       0},
      {"mode 1, a negative count too",
       Paging(1, -3),
       {Start(0), End(0, 1.0), Start(1)},
       {{0, 0.0}, {1, 0.0}},
       {1.0},
       0.0,
       0},
      {"mode 2, one second: 3.5 starts three pages at once, a new block one at 0",
       Paging(2, 1, 1.0),
       longBlock,
       {{0, 0.0}, {0, 1.0}, {0, 2.0}, {0, 3.0}, {1, 0.0}},
       {0.0, 0.0, 0.0, 0.0},
       0.0,
       0},
      {"mode 2, a duration of 0 is one second",
       Paging(2, 1, 0.0),
       longBlock,
       {{0, 0.0}, {0, 1.0}, {0, 2.0}, {0, 3.0}, {1, 0.0}},
       {0.0, 0.0, 0.0, 0.0},
       0.0,
       0},
      {"mode 2, NaN is one second",
       Paging(2, 1, nan),
       longBlock,
       {{0, 0.0}, {0, 1.0}, {0, 2.0}, {0, 3.0}, {1, 0.0}},
       {0.0, 0.0, 0.0, 0.0},
       0.0,
       0},
      {"mode 2, infinity is one second",
       Paging(2, 1, inf),
       longBlock,
       {{0, 0.0}, {0, 1.0}, {0, 2.0}, {0, 3.0}, {1, 0.0}},
       {0.0, 0.0, 0.0, 0.0},
       0.0,
       0},
      {"mode 3, two sweeps: spikes wait for the first stimulus",
       Paging(3, 1, 1.0, 2),
       {Start(0), Spike(0, 0.1), Stimulus(0, 0.2), Spike(0, 0.3), Stimulus(0, 0.4),
        Stimulus(0, 0.6), Spike(0, 0.7)},
       {{0, 0.2}, {0, 0.6}},
       {0.0},
       0.0,
       1},
      {"mode 3: a new block starts a page at its first stimulus, before two sweeps",
       Paging(3, 1, 1.0, 2),
       {Start(0), Stimulus(0, 0.2), Start(1), Stimulus(1, 0.1), End(1, 0.5)},
       {{0, 0.2}, {1, 0.1}},
       {0.0},
       0.0,
       1},
      {"an undefined mode: the first block starts the only page, no offsets",
       Paging(5, 1),
       fiveBlocks,
       {{0, 0.25}},
       {},
       0.0,
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PagedView view;
    auto* pane = new LogPane(&view);  // a child of the view
    // The paging has to be set before the clear, because the clear decides from the mode whether
    // the view begins by waiting.
    view.Set(c.paging);
    // Every replay begins with a clear: mode 3 then waits for its first stimulus.
    view.ClearAnalysis(false);
    Replay(view, c.events);
    EXPECT_EQ(pane->starts, c.starts);
    EXPECT_EQ(pane->offsets, c.offsets);
    EXPECT_DOUBLE_EQ(pane->TimeOffset(), c.lastOffset);
    EXPECT_EQ(view.PageCount(), static_cast<int32_t>(c.starts.size()));
    EXPECT_EQ(view.CurrentPage(), view.PageCount() - 1) << "a new page is shown";
    if (c.paging.mode == Neuvane::kPagingByStimulus) {
      EXPECT_EQ(view.SweepCounter(), c.sweeps);
    }
  }
}

TEST(Paging, SpikesBeforeTheFirstPageAndWhileWaitingLandOnNoPage) {
  PagedView view;
  auto* pane = new LogPane(&view);
  view.Set(Paging(3, 1, 1.0, 2));
  view.ClearAnalysis(false);
  EXPECT_TRUE(view.WaitingForStimulus());
  // The view hands on the spike at 0.1 although it has no page yet, so the pane logs both spikes
  // and the first one carries page -1.
  Replay(view, {Start(0), Spike(0, 0.1), Stimulus(0, 0.2), Spike(0, 0.3)});
  ASSERT_EQ(pane->spikes.size(), 2u);
  EXPECT_EQ(pane->spikes[0].page, -1) << "before stimulus 1";
  EXPECT_EQ(pane->spikes[1].page, 0);
  // The clear reports true and the stimulus false. The block start in between reports nothing, as
  // the view was already waiting.
  EXPECT_EQ(view.waitingCalls, (std::vector<bool>{true, false}));
}

TEST(Paging, WaitingForAStimulusIsShownOnlyWhileSampling) {
  for (bool sampling : {false, true}) {
    SCOPED_TRACE(sampling);
    PagedView view;
    new LogPane(&view);
    // Five sweeps are never reached here, so the second wait can come only from the start of block
    // 1.
    view.Set(Paging(3, 1, 1.0, 5));
    view.SetSampling(sampling);
    view.ClearAnalysis(false);
    // The view waits in both passes; sampling decides only whether the tool bar says so.
    const std::u16string waiting = sampling ? u"Waiting for stimulus..." : u"";
    EXPECT_EQ(view.ToolBar()->StatusText().GetText(), waiting);
    Replay(view, {Start(0), Stimulus(0, 0.2)});
    EXPECT_EQ(view.ToolBar()->StatusText().GetText(), u"");
    Replay(view, {Start(1)});
    EXPECT_TRUE(view.WaitingForStimulus());
    EXPECT_EQ(view.ToolBar()->StatusText().GetText(), waiting);
    // Only a stimulus ends the wait, whatever the sweeps counted.
    Replay(view, {Spike(1, 0.05), Stimulus(1, 0.1)});
    EXPECT_FALSE(view.WaitingForStimulus());
    // One page came from the stimulus at 0.2 in block 0, the other from the one at 0.1 in block 1.
    EXPECT_EQ(view.PageCount(), 2);
  }
}

TEST(Paging, ClearingKeepsThePageStartAndTheSweepCounter) {
  PagedView view;
  new LogPane(&view);
  EXPECT_EQ(view.PageStartBlock(), 0);
  EXPECT_EQ(view.PageStartTime(), 0.0);
  EXPECT_EQ(view.SweepCounter(), 0);
  view.Set(Paging(3, 1, 1.0, 4));
  view.ClearAnalysis(false);
  // The stimulus at 0.5 starts the page at block 3 and counts as sweep 1, and the one at 0.75 is
  // sweep 2 of 4. The second clear removes the page but leaves these three values as they are.
  Replay(view, {Start(3), Stimulus(3, 0.5), Stimulus(3, 0.75)});
  view.ClearAnalysis(false);
  EXPECT_EQ(view.PageCount(), 0);
  EXPECT_EQ(view.PageStartBlock(), 3);
  EXPECT_EQ(view.PageStartTime(), 0.5);
  EXPECT_EQ(view.SweepCounter(), 2);
}

TEST(Paging, TinyDurationsAndHugeBlockJumpsStopAtTheMostPages) {
  struct Case {
    const char* name;
    PagingSettings paging;
    std::vector<AnalysisEvent> events;
    int32_t pages;
  };
  // 3600 s in steps of 1e-9 would be 3.6e12 pages, and the block jump two billion, so both must
  // end at the limit. Near 1e6 neighbouring doubles lie about 1e-10 apart, so adding 1e-20 changes
  // nothing; a loop that waits for the start to move would never end.
  const Case kCases[] = {
      {"a nanosecond duration over an hour",
       Paging(2, 1, 1e-9),
       {Start(0), Spike(0, 3600.0)},
       AnalysisView::kMaxPages},
      {"a duration too small to move the start: no page more",
       Paging(2, 1, 1e-20),
       {Start(0, 1e6), Spike(0, 1e6 + 1.0)},
       1},
      {"a block jump of two billion",
       Paging(1, 1),
       {Start(0), Start(2000000000)},
       AnalysisView::kMaxPages},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PagedView view;
    auto* pane = new LogPane(&view);
    view.Set(c.paging);
    view.ClearAnalysis(false);
    Replay(view, c.events);
    EXPECT_EQ(view.PageCount(), c.pages);
    EXPECT_EQ(pane->PageCount(), c.pages);
    // Later events count into the last page, and end at once.
    Replay(view, {Spike(0, 7200.0), Spike(0, 7300.0)});
    EXPECT_EQ(view.PageCount(), c.pages);
    ASSERT_FALSE(pane->spikes.empty());
    EXPECT_EQ(pane->spikes.back().page, c.pages - 1);
  }
}

TEST(Paging, GoToPageClampsAndTheMenuShowsThePage) {
  PagedView view;
  new LogPane(&view);
  view.Set(Paging(1, 1));
  view.ClearAnalysis(false);
  Replay(view, {Start(0), Start(1), Start(2)});
  ASSERT_EQ(view.PageCount(), 3);
  view.GoToPage(0);
  // Page 7 of three is clamped to the last index, 2, which the caption shows as 3 because it
  // counts from one.
  view.GoToPage(7);
  EXPECT_EQ(view.CurrentPage(), 2);
  Neuvane::PageMenuGadget& gadget = view.ToolBar()->PageMenu();
  EXPECT_EQ(std::u16string(gadget.GetText()), u"Page 3 of 3");
  // The items are read only after this call has brought the menu up to date. Later page changes
  // move the check mark in the same menu without another call.
  view.EnsurePageMenu();
  TPopupMenu& menu = gadget.GetMenu();
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  for (UINT k = 0; k < 3; ++k) {
    EXPECT_EQ(menu.GetMenuItemID(static_cast<int>(k)), 10000 + k);
    EXPECT_EQ((menu.GetMenuState(k, MF_BYPOSITION) & MF_CHECKED) != 0, k == 2) << k;
  }
  EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), u"Page 1 of 3");
  EXPECT_EQ(menu.GetMenuString(2, MF_BYPOSITION), u"Page 3 of 3");

  // Previous page from page 0 (before its enabler could say no) stays on page 0.
  view.GoToPage(-1);
  EXPECT_EQ(view.CurrentPage(), 0);
  EXPECT_EQ(std::u16string(gadget.GetText()), u"Page 1 of 3");
  EXPECT_TRUE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(menu.GetMenuState(2, MF_BYPOSITION) & MF_CHECKED);
  // The page commands: 10000 + page.
  view.EvCommand(10001, nullptr, 0);
  EXPECT_EQ(view.CurrentPage(), 1);

  view.ClearAnalysis(false);
  EXPECT_EQ(std::u16string(gadget.GetText()), u"No Pages");
  ASSERT_EQ(menu.GetMenuItemCount(), 1u);
  // The empty view keeps one placeholder item. Its id 0 lies outside the page commands, which
  // begin at 10000.
  EXPECT_EQ(menu.GetMenuItemID(0), 0u);
  EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), u"No Pages");
}

TEST(Paging, ALongReplayBuildsThePageMenuOnceAtTheEnd) {
  PagedView view;
  auto* pane = new LogPane(&view);
  view.Set(Paging(2, 1, 0.1));
  view.ClearAnalysis(false);
  std::vector<AnalysisEvent> events = {Start(0)};
  // Each spike lies in the middle of its page of 0.1 s, so the rounding gathered over 36000
  // additions cannot push it onto a neighbour. The last one, at 3600.05, belongs to page 36000,
  // which with page 0 makes 36001 pages.
  for (int i = 1; i <= 36000; ++i) events.push_back(Spike(0, i * 0.1 + 0.05));
  Replay(view, events);
  EXPECT_EQ(view.PageCount(), 36001);
  EXPECT_EQ(pane->spikes.back().page, 36000);
  view.UpdateDisplay();  // the replay ended
  TPopupMenu& menu = view.ToolBar()->PageMenu().GetMenu();
  ASSERT_EQ(menu.GetMenuItemCount(), 36001u);
  EXPECT_EQ(menu.GetMenuString(36000, MF_BYPOSITION), u"Page 36001 of 36001");
  EXPECT_TRUE(menu.GetMenuState(36000, MF_BYPOSITION) & MF_CHECKED);
}

TEST(Paging, APaneAddedLaterShowsItsOwnLastPage) {
  PagedView view;
  auto* first = new LogPane(&view, 0);
  view.Set(Paging(1, 1));
  view.ClearAnalysis(false);
  Replay(view, {Start(0), Start(1), Start(2)});
  // This pane missed the three earlier page starts, so block 3 is page 4 for the first pane and
  // page 1 for this one. The view's own count follows the pane added last.
  auto* second = new LogPane(&view, 1);
  Replay(view, {Start(3)});
  EXPECT_EQ(first->PageCount(), 4);
  EXPECT_EQ(second->PageCount(), 1);
  EXPECT_EQ(view.PageCount(), 1) << "the last pane's pages";
  view.GoToPage(0);
  EXPECT_EQ(second->ShownPage(), 0);
}

TEST(Paging, AViewWithoutPanesHasNoPages) {
  PagedView view;
  view.Set(Paging(1, 1));
  // The view still tracks where a page would start, even without a pane to hold it. GoToPage then
  // has nothing to clamp to and stays at 0.
  Replay(view, {Start(0), Start(1), Start(1000000)});
  EXPECT_EQ(view.PageCount(), 0);
  EXPECT_EQ(view.PageStartBlock(), 1000000);
  view.GoToPage(3);
  EXPECT_EQ(view.CurrentPage(), 0);
}

}  // namespace
