/*
 * Counts values into histogram pages by hand and checks what a pane derives from them: the bin
 * grid, the statistics, the header and hint texts, the band selected with the mouse and the
 * exported text. A small subclass sends each value through the pane's own bin index, count, X
 * statistics and extents, and a bare view lists the panes and holds the statistics flags. The
 * usual order is to set width and origin, start a page, count into it, and show it before reading
 * bins or texts. A band lives on the pane's queen, so it survives clearing the pages.
 */
#include "views/histogram_pane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "foundation/text_stream.h"
#include "graph/annotation.h"
#include "graph/bin_plotter.h"
#include "graph/graph_messages.h"
#include "graph/queen.h"
#include "graph/queen_messages.h"
#include "views/analysis_view.h"

namespace {

using Neuvane::HistogramPane;

// A view that holds its panes (as children) and says which statistics they show.
class PaneView : public Neuvane::AnalysisView {
 public:
  PaneView() = default;
  // The flags belong to the view, and its panes use them when they build their header texts.
  void SetFlags(Neuvane::HistogramStatsFlags flags) { statisticsFlags_ = flags; }
  // This only lists the pane, which is how a track end in one pane reaches the others. Deleting it
  // is left to the parent and child relation.
  void Add(HistogramPane* pane) { panes_.push_back(pane); }
};

// Counts each value it is given at BinIndexOf, with the X statistics and both extents.
class CountingPane : public HistogramPane {
 public:
  // The pane enters itself in the view's list and is deleted as the view's child, so it must be
  // made with new. Unit keys start at 0 and titles at 1: key 0 shows as "Unit 1".
  CountingPane(PaneView* view, int unitKey = 0)
      : HistogramPane(view, u"Counting", nullptr, unitKey,
                      Neuvane::UnitDisplayInfo::ForUnit(unitKey)) {
    view->Add(this);
  }

  void AddSpike(int unitKey, double value) override {
    // A value of another unit is dropped, and so is one that arrives before the first page, when
    // there is no newest page to count into.
    if (unitKey != UnitKey() || PageCount() == 0) return;
    const int bin = BinIndexOf(value);
    // AddCount() refuses kNoBin, negative bins and bins past the page limit. Leaving here keeps
    // such values out of the X statistics and the extents as well, and protects the index into the
    // page below.
    if (!AddCount(bin)) return;
    AddXStatistic(value);
    ExtendXExtent(value);
    // The page has already grown to hold this bin, so the index is in range, and the count read
    // here includes the value just added.
    ExtendYExtent(value, Pages().back()[static_cast<size_t>(bin)]);
  }
  void SetFormat(wchar_t point, char16_t sep) {
    numberFormat_.decimalPoint = point;
    numberFormat_.listSeparator = sep;
  }
  // The pane counts with one width and the graph window draws with another, so both are set
  // together. If they differed, bars would be drawn where nothing was counted.
  void SetWidth(double w) {
    SetBinWidth(w);
    GraphWindow()->SetBinSize(w);
  }
  // Counts straight into the newest page.
  void Fill(const std::vector<float>& counts) {
    for (size_t i = 0; i < counts.size(); ++i) {
      // A count above 0 must be accepted, while a 0 may be turned down. A failing ASSERT leaves
      // only this method, and the test that called it runs on.
      ASSERT_TRUE(AddCount(static_cast<int>(i), counts[i]) || counts[i] == 0.0f);
    }
    if (!counts.empty() && counts.back() == 0.0f) AddCount(static_cast<int>(counts.size()) - 1, 0);
  }
  // The band is written straight to this pane's queen. Nothing rounds the ends to whole bins and
  // no other pane gets the band, unlike after a track end message.
  void SetBand(double start, double end) {
    Queen()->hasSelection = true;
    Queen()->bandStart = start;
    Queen()->bandEnd = end;
  }
  using HistogramPane::followXExtent_;
};

std::u16string Text(const QMK::String& s) { return std::u16string(s.View()); }

class Pane : public ::testing::Test {
 protected:
  // The view has to be declared before the pane, because members are initialised in order of
  // declaration and the pane's initialiser uses the view.
  PaneView view;
  CountingPane* pane = new CountingPane(&view);  // a child of the view, deleted with it
};

// The index is floor(x / width) less floor(origin / width). For origin -0.015 and width 0.01 the
// grid starts at -0.02, so -0.021 gives -3 + 2 = -1. Values that are not finite, or whose quotient
// does not fit an int, give kNoBin. Bin 10^9 does fit and is turned down later, by AddCount().
TEST_F(Pane, BinIndexOfOnTheGrid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double w, origin, x;
    int bin;
    double gridStart;
  };
  const Case kCases[] = {
      {0.01, 0.0, 0.125, 12, 0.0},
      {0.01, 0.0, -0.001, -1, 0.0},
      {0.01, -0.015, -0.015, 0, -0.02},  // floor(-1.5) = -2 on both sides
      {0.01, -0.015, -0.02, 0, -0.02},
      {0.01, -0.015, -0.021, -1, -0.02},
      {0.1, 0.0, nan, HistogramPane::kNoBin, 0.0},
      {0.1, 0.0, 1e300, HistogramPane::kNoBin, 0.0},
      {0.1, 0.0, -1e300, HistogramPane::kNoBin, 0.0},
      {0.1, 0.0, std::numeric_limits<double>::infinity(), HistogramPane::kNoBin, 0.0},
      {1e-7, 0.0, 100.0, 1000000000, 0.0},  // a bin, but past what a page holds
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    pane->SetWidth(c.w);
    pane->SetBinOrigin(c.origin);
    EXPECT_EQ(pane->BinIndexOf(c.x), c.bin);
    EXPECT_DOUBLE_EQ(pane->GridStart(), c.gridStart);
  }
}

TEST_F(Pane, ValuesInNoBinOrPastAPageCountNowhere) {
  pane->SetWidth(1e-7);
  pane->AddSpike(0, 1.0);  // before the first page: nowhere to go
  EXPECT_EQ(pane->PageCount(), 0);
  pane->StartPage(0.0);
  pane->AddSpike(0, 100.0);  // 10^9 bins: one outlier must not zero-fill 4 GB
  pane->AddSpike(0, std::numeric_limits<double>::quiet_NaN());
  pane->AddSpike(0, -1e300);
  // At this width 1e-6 would lie near bin 10, well inside a page, so only the unit key keeps it
  // out.
  pane->AddSpike(1, 1e-6);  // another unit
  EXPECT_TRUE(pane->Pages().back().empty());
  EXPECT_EQ(pane->PageAccumulators().back().count, 0);
  // The limit is a number of bins, so the highest index allowed is one less. Counting there grows
  // the page to exactly kMaxPageBins entries.
  EXPECT_FALSE(pane->AddCount(HistogramPane::kMaxPageBins));
  EXPECT_TRUE(pane->AddCount(HistogramPane::kMaxPageBins - 1));
  EXPECT_EQ(pane->Pages().back().size(), static_cast<size_t>(HistogramPane::kMaxPageBins));
  EXPECT_FALSE(pane->AddCount(-1));
}

TEST_F(Pane, PagesAndGetBins) {
  MGraph1::BinRequest request;
  EXPECT_FALSE(pane->GetBins(request));
  EXPECT_EQ(request.count, 0);
  // ShowPage() limits its argument to the last page: 7 becomes 1 when there are two pages, and
  // with no pages the result is -1, which GetBins() has to turn down.
  pane->ShowPage(3);
  EXPECT_EQ(pane->ShownPage(), -1);  // none, and never an index
  EXPECT_FALSE(pane->GetBins(request));

  pane->SetWidth(0.01);
  pane->SetBinOrigin(-0.015);
  pane->StartPage(0.0);
  // From the grid start at -0.02, -0.015 falls in bin 0 and 0.001 in bin 2, which makes the page
  // {1, 0, 1} checked below.
  pane->AddSpike(0, -0.015);
  pane->AddSpike(0, 0.001);
  pane->StartPage(1.0);
  pane->AddSpike(0, 0.0);
  pane->ShowPage(7);
  EXPECT_EQ(pane->ShownPage(), 1);
  // X statistics go to the page being filled, whatever page is shown.
  pane->ShowPage(0);
  pane->AddSpike(0, 0.002);
  EXPECT_EQ(pane->PageAccumulators()[0].count, 2);
  EXPECT_EQ(pane->PageAccumulators()[1].count, 2);

  request = MGraph1::BinRequest{};
  pane->SetDataChanged(true);
  ASSERT_TRUE(pane->GetBins(request));
  // The request points into the page itself, so the pointer holds only until that page grows or
  // the pages are cleared.
  EXPECT_EQ(request.values, pane->Pages()[0].data());  // no copy
  EXPECT_EQ(request.count, 3);                          // bins at -0.02, -0.01 and 0
  EXPECT_DOUBLE_EQ(request.origin, -0.02);
  // Fetching the bins is what marks the data as fresh again; the flag was set just before the
  // call.
  EXPECT_FALSE(pane->IsDataChanged());
  EXPECT_FALSE(pane->binningDirty);
  EXPECT_EQ(pane->Pages()[0], (std::vector<float>{1, 0, 1}));

  pane->ClearPages();
  EXPECT_EQ(pane->PageCount(), 0);
  // After clearing, the shown page is 0 although no page exists, so the index alone does not prove
  // that there is one.
  EXPECT_EQ(pane->ShownPage(), 0);
  EXPECT_FALSE(pane->GetBins(request));
}

TEST_F(Pane, XExtentFollowsWholeBins) {
  pane->SetWidth(0.1);
  MGraph1::HistogramDrawer& drawer = *pane->GraphWindow();
  drawer.SetDomainBounds(-1e30, 1e30);
  drawer.SetDomainAutoScaleExtent(0.0, 1.0);
  drawer.SetDomain(0.0, 1.0);
  pane->StartPage(0.0);
  // The value 1.25 lies in the bin from 1.2 to 1.3, and the extent grows to that bin's far edge.
  // The visible domain equals the old extent of 0 to 1, so it moves along.
  pane->AddSpike(0, 1.25);
  double a, b, c, d;
  drawer.GetDomainAutoScaleExtent(a, b);
  drawer.GetDomain(c, d);
  EXPECT_DOUBLE_EQ(b, 1.3);
  EXPECT_DOUBLE_EQ(d, 1.3);  // the user looked at the whole extent
  // With following off, only the extent takes in the bin from -0.3 to -0.2; the visible domain
  // stays where it was.
  pane->followXExtent_ = false;
  pane->ExtendXExtent(-0.25);
  drawer.GetDomainAutoScaleExtent(a, b);
  drawer.GetDomain(c, d);
  EXPECT_DOUBLE_EQ(a, -0.3);
  EXPECT_DOUBLE_EQ(c, 0.0);
}

// Without a band the range runs from the first non-empty bin to the last: {0, 0, 3, 0, 5} gives 3,
// 0 and 5, with mean 8/3. A band takes whole bins up to but not including its end and counts those
// outside the page as 0. From 0.3 to 0.8 that is bins 3 to 7, five values with mean 1.
TEST_F(Pane, CalcYStatistics) {
  struct Case {
    const char* name;
    std::vector<float> counts;
    bool band;
    double bandStart, bandEnd;
    int count;
    double mean, minimum;
    // This can be negative, since a band may begin before the first bin: from -0.2 it starts at
    // bin -2, whose 0 is the first minimum.
    int minimumBin;
    double maximum;
    int maximumBin;
  };
  const Case kCases[] = {
      {"from the first non-empty bin", {0, 0, 3, 0, 5}, false, 0, 0, 3, 8.0 / 3, 0, 3, 5, 4},
      {"a band past the last bin: zeros", {0, 0, 3, 0, 5}, true, 0.3, 0.8, 5, 1.0, 0, 3, 5, 4},
      {"a band before the first bin", {2, 4}, true, -0.2, 0.1, 3, 2.0 / 3, 0, -2, 2, 0},
      {"two equal maxima keep the first", {1, 7, 2, 7}, false, 0, 0, 4, 4.25, 1, 0, 7, 1},
  };
  pane->SetWidth(0.1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    pane->ClearPages();
    pane->StartPage(0.0);
    pane->Fill(c.counts);
    pane->ShowPage(0);
    // Clearing the pages leaves the queen's selection alone, so the band of the previous case has
    // to be removed here.
    pane->Queen()->hasSelection = false;
    if (c.band) pane->SetBand(c.bandStart, c.bandEnd);
    ASSERT_TRUE(pane->CalcYStatistics());
    const Neuvane::StatisticsAccumulator& y = pane->YAccumulator();
    EXPECT_EQ(y.count, c.count);
    EXPECT_NEAR(Neuvane::StatisticMean(y), c.mean, 1e-12);
    EXPECT_EQ(y.minimum, c.minimum);
    EXPECT_EQ(y.minimumBin, c.minimumBin);
    EXPECT_EQ(y.maximum, c.maximum);
    EXPECT_EQ(y.maximumBin, c.maximumBin);
  }
  // An empty range: count 0, the extremes of the last calculation kept.
  pane->Queen()->hasSelection = false;
  pane->ClearPages();
  pane->StartPage(0.0);
  pane->Fill({0, 0});
  ASSERT_TRUE(pane->CalcYStatistics());
  EXPECT_EQ(pane->YAccumulator().count, 0);
  // The 7 is left from the last case in the table. The extremes mean something only while the
  // count is above 0.
  EXPECT_EQ(pane->YAccumulator().maximum, 7);
  pane->StartPage(1.0);
  pane->ShowPage(1);
  EXPECT_FALSE(pane->CalcYStatistics());  // a page without bins
}

TEST_F(Pane, HeaderTexts) {
  struct Case {
    const char* name;
    Neuvane::HistogramStatsFlags flags;
    wchar_t point;
    char16_t sep;
    std::vector<double> values;
    const char16_t* title;
    const char16_t* x;
    const char16_t* y;
  };
  // The SD divides by n: five 1s and five 2s give mean 1.5, SD 0.5 and SEM 0.5 / sqrt(10) =
  // 0.1581. On the Y side they fill bins 10 and 20 with 5 each, so eleven bins hold 10 counts and
  // the mean is 10 / 11 = 0.9091.
  const std::vector<double> tenOfMean15 = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
  const Case kCases[] = {
      {"every statistic", -1, L'.', u',', tenOfMean15, u"Unit 1: Count = 10.  ",
       u"X: Mean = 1.5000, SD = 0.5000, SEM = 0.1581",
       u"Y: Min = 0, Max = 5, Mean = 0.9091, SD = 1.9285"},
      {"only bit 4", Neuvane::kStatMaxY, L'.', u',', tenOfMean15, u"Unit 1: Count = 10.  ", u"",
       u"Y: Max = 5"},
      {"bits 0 to 6 clear", static_cast<int32_t>(0xFFFFFF80), L'.', u',', tenOfMean15,
       u"Unit 1: Count = 10.  ", u"", u""},
      {"a decimal comma", Neuvane::kStatMeanX | Neuvane::kStatSdX, L',', u';', tenOfMean15,
       u"Unit 1: Count = 10.  ", u"X: Mean = 1,5000; SD = 0,5000", u""},
      // Q - S²/n falls below 0 for three equal values: SD 0, never nan.
      {"three of 0.1", Neuvane::kStatSdX | Neuvane::kStatSdY, L'.', u',', {0.1, 0.1, 0.1},
       u"Unit 1: Count = 3.  ", u"X: SD = 0.0000", u"Y: SD = 0.0000"},
      {"no values", -1, L'.', u',', {}, u"Unit 1: Count = 0.  ", u"", u""},
  };
  pane->SetWidth(0.1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    view.SetFlags(c.flags);
    pane->SetFormat(c.point, c.sep);
    pane->ClearPages();
    pane->StartPage(0.0);
    for (double v : c.values) pane->AddSpike(0, v);
    pane->ShowPage(0);
    pane->BuildHeaderTexts();
    EXPECT_EQ(Text(pane->TitleText()), c.title);
    EXPECT_EQ(Text(pane->XText()), c.x);
    EXPECT_EQ(Text(pane->YText()), c.y);
  }
  pane->ClearPages();
  pane->BuildHeaderTexts();
  EXPECT_EQ(Text(pane->TitleText()), u"Unit 1");
  // With a band, its ends head the count.
  pane->StartPage(0.0);
  pane->SetBand(0.2, 0.5);
  pane->AddSpike(0, 0.25);
  pane->AddSpike(0, 0.55);  // outside the band: no X statistic
  pane->SetFormat(L'.', u',');
  pane->BuildHeaderTexts();
  // Both values are counted into bins, but the title counts X values inside the band, so only 0.25
  // is in it.
  EXPECT_EQ(Text(pane->TitleText()), u"Unit 1: Start = 0.2, End = 0.5, Count = 1.  ");
}

TEST_F(Pane, HintNamesTheBinThatWasCounted) {
  struct Case {
    const char* name;
    double origin, domainMin, mouse;
    wchar_t point;
    char16_t sep;
    const char16_t* text;
  };
  const Case kCases[] = {
      {"x interval from 0", 0.0, 0.0, 0.25, L'.', u',', u"Bin [0.2,0.3): Count = 4"},
      {"panned to 0.05", 0.0, 0.05, 0.25, L'.', u',', u"Bin [0.2,0.3): Count = 4"},
      {"a decimal comma", 0.0, 0.0, 0.25, L',', u';', u"Bin [0,2;0,3): Count = 4"},
      {"an origin of half a bin", -0.05, -0.1, 0.15, L'.', u',', u"Bin [0.1,0.2): Count = 4"},
  };
  pane->SetWidth(0.1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    pane->ClearPages();
    pane->SetBinOrigin(c.origin);
    pane->SetFormat(c.point, c.sep);
    pane->StartPage(0.0);
    // The bin comes from the mouse position through the counting grid. With origin -0.05 the grid
    // starts at -0.1 and 0.15 falls in bin 2, so the hint must name 0.1 to 0.2. Panning the domain
    // must not shift that.
    const int bin = pane->BinIndexOf(c.mouse);
    for (int i = 0; i < 4; ++i) pane->AddCount(bin);
    pane->ShowPage(0);
    pane->SetDomain(c.domainMin, 1.0);
    MGraph1::BinRequest request;
    pane->GetBins(request);  // the plotter fetched: the data is fresh
    MGraph1::HintInfo hint;
    hint.mouseX = c.mouse;
    ASSERT_TRUE(pane->GetHint(0, &hint, TRect(0, 0, 100, 100)));
    EXPECT_EQ(hint.text, c.text);
  }
  // A miss: an empty text, still an answer.
  MGraph1::HintInfo miss;
  // The last page has bins only up to 0.2, so this position lies past its end.
  miss.mouseX = 0.95;
  ASSERT_TRUE(pane->GetHint(0, &miss, TRect(0, 0, 100, 100)));
  EXPECT_EQ(miss.text, u"");
  // While the bins are being rebuilt: no answer.
  pane->SetDataChanged(true);
  EXPECT_FALSE(pane->GetHint(0, &miss, TRect(0, 0, 100, 100)));
}

TEST_F(Pane, HintMessagesAndTexts) {
  std::list<MGraph1::HintInfo> hints(2);
  hints.front().text = u"a";
  hints.back().text = u"b";
  MGraph1::MouseTrackHintMsg hover(0, &hints);
  EXPECT_TRUE(pane->OnMessage(&hover));
  EXPECT_EQ(pane->HintText(), u"a, b");
  const std::u16string changedText = u"Bin [0,0.1): Count = 1";
  MGraph1::HintTextChangedMsg changed(0, &changedText);
  EXPECT_TRUE(pane->OnMessage(&changed));
  EXPECT_EQ(pane->HintText(), changedText);
  MessSys::Message other;
  EXPECT_FALSE(pane->OnMessage(&other));
}

TEST_F(Pane, ATrackEndSetsTheSameBandInEveryPane) {
  auto* second = new CountingPane(&view, 1);
  for (CountingPane* p : {pane, second}) {
    p->SetWidth(0.01);
    p->SetBinOrigin(-0.015);
  }
  // The drag from 0.004 to 0.027 is widened to the whole bins it touches, 0 to 0.03, while the raw
  // positions are copied to both panes as they are.
  pane->Queen()->startX = 0.004;
  pane->Queen()->positionX = 0.027;
  // The message carries only zeros, so the band checked below can have come only from the queen's
  // own positions.
  MGraph1::MessageQueenTrackEnd end(0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_TRUE(pane->OnMessage(&end));
  for (CountingPane* p : {pane, second}) {
    EXPECT_TRUE(p->Queen()->hasSelection);
    EXPECT_DOUBLE_EQ(p->Queen()->startX, 0.004);
    EXPECT_DOUBLE_EQ(p->Queen()->positionX, 0.027);
    // On the bins the pane counts, from -0.02.
    EXPECT_NEAR(p->Queen()->bandStart, 0.0, 1e-12);
    EXPECT_NEAR(p->Queen()->bandEnd, 0.03, 1e-12);
  }
  EXPECT_TRUE(pane->followXExtent_);
  // A click without movement clears the band everywhere.
  pane->Queen()->startX = pane->Queen()->positionX = 0.01;
  EXPECT_TRUE(pane->OnMessage(&end));
  EXPECT_FALSE(second->Queen()->hasSelection);
}

// There is a row for each bin of the longest page, labelled with the bin's lower edge on the
// counted grid: origin -0.15 at width 0.1 starts at -0.2. Where a shorter page has no such bin the
// field is left empty, not 0. Counts are written in full, as 1234567 rather than the stream's
// default 1.23457e+06.
TEST_F(Pane, ExportText) {
  struct Case {
    const char* name;
    double origin;
    std::vector<std::vector<float>> pages;
    wchar_t point;
    const wchar_t* text;
  };
  const Case kCases[] = {
      {"no pages", 0.0, {}, L'.', L"Unit 1\n"},
      {"pages of 3 and 5 bins", 0.0, {{1, 2, 3}, {4, 5, 6, 7, 8}}, L'.',
       L"Unit 1\ns\tPage 1\tPage 2\n0\t1\t4\n0.1\t2\t5\n0.2\t3\t6\n0.3\t\t7\n0.4\t\t8\n\n"},
      {"the rows on the counted grid", -0.15, {{1, 2}}, L'.',
       L"Unit 1\ns\tPage 1\n-0.2\t1\n-0.1\t2\n\n"},
      {"a decimal comma", 0.0, {{1, 2}}, L',', L"Unit 1\ns\tPage 1\n0\t1\n0,1\t2\n\n"},
      {"a count of 1234567", 0.0, {{1234567}}, L'.', L"Unit 1\ns\tPage 1\n0\t1234567\n\n"},
  };
  pane->SetWidth(0.1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    pane->ClearPages();
    pane->SetBinOrigin(c.origin);
    pane->SetFormat(c.point, u',');
    for (const std::vector<float>& page : c.pages) {
      pane->StartPage(0.0);
      // Fill() counts into the newest page, so each page is filled before the next one is started.
      pane->Fill(page);
    }
    std::wostringstream out;
    pane->ExportText(out);
    EXPECT_EQ(out.str(), c.text);
  }
}

}  // namespace
