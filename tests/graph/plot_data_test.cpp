/*
 * Checks how plot data sources hand out bins or samples and answer mouse hints, using small
 * sources whose values are known in advance. For a binned source the order matters: set the width
 * and interval, fetch with GetBins, which fills stale bins and settles the layout, and then ask
 * GetHint, which refuses while the data or the layout is out of date. The flags for changed data,
 * pending redraw, stale hint and dirty layout are the state these steps share. Trace sources need
 * no fetch; their hints look up the nearest sample.
 */
#include "graph/plot_data.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using MGraph1::BinPlotDataV3;
using MGraph1::BinRequest;
using MGraph1::HintInfo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default layout, with bin i holding i + 0.5 so that hints can be checked.
class CountingBins : public BinPlotDataV3 {
 public:
  // ClearDataChanged is what marks the bins as fresh; without it the next fetch would fill again
  // and GetHint would refuse. The counter tells the tests how often a fill ran.
  void FillBins(int, int count, float* values) override {
    for (int i = 0; i < count; ++i) values[i] = static_cast<float>(i) + 0.5f;
    ++fills;
    ClearDataChanged();
  }
  // What a plotter's draw does: the layout over its interval, then the fetch.
  BinRequest Fetch(double min, double max, double width) {
    // The object and the request get the same numbers: the object keeps its layout for later
    // hints, while the request is what sizes the bins.
    SetBinWidth(width);
    SetDomain(min, max);
    BinRequest request;
    request.min = min;
    request.max = max;
    request.width = width;
    EXPECT_TRUE(GetBins(request));
    return request;
  }
  int fills = 0;
};

// Bins of its own layout: three bins from x = 2.
class ShiftedBins : public MGraph1::BinPlotData {
 public:
  ShiftedBins() {
    // GetBins leaves the flags alone in this class, so they are lowered once here; otherwise
    // GetHint would refuse this source.
    binWidth = 1;
    ClearDataChanged();
    binningDirty = false;
  }
  void FillBins(int, int, float*) override {}
  bool GetBins(BinRequest& request) override {
    request.origin = 2.0;
    request.count = 3;
    request.values = values_;
    return true;
  }

 private:
  float values_[3] = {7, 8, 9};
};

HintInfo MouseAt(double x) {
  HintInfo hint;
  hint.mouseX = x;
  // A marker that is no real position in these tests, so that a hint which leaves dataX alone can
  // be told from one that writes it.
  hint.dataX = -123;
  return hint;
}

TEST(BinPlotData, ABinnedSourceStartsWithEveryFlagRaised) {
  CountingBins bins;
  EXPECT_TRUE(bins.dataChanged);
  EXPECT_TRUE(bins.redrawPending);
  EXPECT_TRUE(bins.hintStale);
  EXPECT_TRUE(bins.IsBinningDirty());
  EXPECT_EQ(bins.binWidth, 0.1);
}

TEST(BinPlotData, TheFlagsRiseTogetherAndFallSeparately) {
  CountingBins bins;
  bins.Fetch(0, 10, 1);  // the fill clears dataChanged only
  EXPECT_FALSE(bins.dataChanged);
  EXPECT_TRUE(bins.redrawPending);
  EXPECT_TRUE(bins.hintStale);
  EXPECT_FALSE(bins.IsBinningDirty());
  bins.redrawPending = false;  // what the plotter does after fetching
  HintInfo hint = MouseAt(1);
  EXPECT_TRUE(bins.GetHint(0, &hint, TRect()));
  EXPECT_FALSE(bins.hintStale) << "a computed hint clears it";

  bins.SetDataChanged(false);
  EXPECT_FALSE(bins.redrawPending || bins.hintStale) << "false lowers only dataChanged";
  bins.SetDataChanged(true);
  EXPECT_TRUE(bins.dataChanged && bins.redrawPending && bins.hintStale);
  bins.ClearDataChanged();
  EXPECT_FALSE(bins.dataChanged);
  EXPECT_TRUE(bins.redrawPending && bins.hintStale);
}

TEST(BinPlotData, LayoutChangesMarkTheBinningAndTheData) {
  CountingBins bins;
  bins.Fetch(0, 10, 1);
  bins.redrawPending = false;

  bins.SetDomain(0, 10);  // unchanged
  bins.SetDomain(5, 5);   // not a proper interval
  bins.SetDomain(6, 2);
  bins.SetDomain(kNaN, 3);
  bins.SetBinWidth(1);  // unchanged
  // None of the calls above counts as a change: equal values, an empty or reversed interval and a
  // NaN bound are ignored, and the interval stays [0, 10].
  EXPECT_FALSE(bins.IsBinningDirty());
  EXPECT_FALSE(bins.redrawPending);
  EXPECT_EQ(bins.domainMin, 0);
  EXPECT_EQ(bins.domainMax, 10);

  // The fetch already made floor(10 / 1) + 2 = 12 bins, so even asking for the present count marks
  // the layout dirty.
  bins.SetBinCount(12);
  EXPECT_TRUE(bins.IsBinningDirty());
  EXPECT_FALSE(bins.redrawPending) << "a count alone does not change the data";
  bins.RefreshBins();
  EXPECT_FALSE(bins.IsBinningDirty());

  bins.SetDomain(1, 11);
  EXPECT_TRUE(bins.IsBinningDirty());
  EXPECT_TRUE(bins.redrawPending);
}

TEST(BinPlotData, ANewWidthWithTheSameCountLeavesTheLayoutCleanAfterAFetch) {
  // [0, 10] by 1 and [0, 5] by 0.5 both give 12 bins: no resize is needed, and the hint must
  // still work once the new layout was fetched.
  CountingBins bins;
  bins.Fetch(0, 10, 1);
  const BinRequest request = bins.Fetch(0, 5, 0.5);
  EXPECT_EQ(request.count, 12);
  EXPECT_FALSE(bins.IsBinningDirty());
  // 1.2 / 0.5 = 2.4 puts the mouse in bin 2, [1, 1.5): its centre is 1.25 and its value 2 + 0.5.
  HintInfo hint = MouseAt(1.2);
  ASSERT_TRUE(bins.GetHint(0, &hint, TRect()));
  EXPECT_EQ(hint.dataX, 1.25);
  EXPECT_EQ(hint.dataY, 2.5);
}

TEST(BinPlotDataV3, TheDefaultBinCount) {
  struct Case {
    double min, max, width;
    int count;
  };
  // The count is floor((max - min) / width) + 2, at most 1000. An interval of 998 gives exactly
  // 1000, and one of half a bin gives 0 + 2.
  const Case kCases[] = {
      {0, 10, 1, 12},                // floor(10) + 2
      {0, 10, 0.001, 1000},          // 10002 capped
      {0, 997, 1, 999},              // just below the cap
      {0, 998, 1, 1000},             // at the cap
      {-DBL_MAX, DBL_MAX, 1, 1000},  // a quotient beyond every int
      {0, 1e12, 1e-3, 1000},
      {0, 0.5, 1, 2},
  };
  for (const Case& c : kCases) {
    CountingBins bins;
    BinRequest request;
    request.min = c.min;
    request.max = c.max;
    request.width = c.width;
    ASSERT_TRUE(bins.GetBins(request)) << c.max;
    EXPECT_EQ(request.count, c.count) << c.min << " " << c.max << " " << c.width;
    EXPECT_EQ(bins.bins.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(request.origin, c.min);
    // The request points into the source's own bins, not at a copy, so a later resize can
    // invalidate the pointer.
    EXPECT_EQ(request.values, bins.bins.data());
    EXPECT_FALSE(bins.IsDataChanged());
    EXPECT_FALSE(bins.IsBinningDirty());
  }
  // No count to make: the request is refused rather than sized from a NaN or negative.
  for (double width : {kNaN, -1.0}) {
    // A width of -1 would give -10 + 2 = -8 bins, and NaN gives no number at all; bins stays empty
    // for both.
    CountingBins bins;
    BinRequest request;
    request.min = 0;
    request.max = 10;
    request.width = width;
    EXPECT_FALSE(bins.GetBins(request));
    EXPECT_TRUE(bins.bins.empty());
  }
}

TEST(BinPlotDataV3, FillsOnlyWhenTheDataChanged) {
  CountingBins bins;
  bins.Fetch(0, 10, 1);
  bins.Fetch(0, 10, 1);
  EXPECT_EQ(bins.fills, 1);
  bins.SetDataChanged(true);
  bins.Fetch(0, 10, 1);
  EXPECT_EQ(bins.fills, 2);
  // The default fill: values from rand() / 32767, and the data is fresh.
  BinPlotDataV3 plain;
  BinRequest request;
  request.min = 0;
  request.max = 10;
  request.width = 1;
  ASSERT_TRUE(plain.GetBins(request));
  EXPECT_FALSE(plain.IsDataChanged());
  // Only the lower bound is checked: RAND_MAX may be larger than 32767, so a value can exceed 1.
  for (float v : plain.bins) EXPECT_GE(v, 0.0f);
}

TEST(BinPlotData, DefaultHints) {
  struct Case {
    const char* name;
    double mouse;
    int series;
    bool hit;
    double dataX;  // -123: not written
    double dataY;
    std::u16string text;
  };
  // The cows and the mean read 4 and 4.5 for bins 0, 3 and 10 alike, so they do not depend on the
  // bin under the mouse. Both ends of the domain count as inside; 10.01 misses on the domain
  // check, since it would fall in bin 10, which exists.
  const Case kCases[] = {
      {"in the bin from 3", 3.7, 2, true, 3.5, 3.5,
       u" Default Hint = Series 2: (x=3.5, y=3.5) = 4 cows (mean = 4.5 moo) [Hint: Override "
       u"me!]"},
      {"at the domain's start", 0, 0, true, 0.5, 0.5,
       u" Default Hint = Series 0: (x=0.5, y=0.5) = 4 cows (mean = 4.5 moo) [Hint: Override "
       u"me!]"},
      {"the series as unsigned", 10, -1, true, 10.5, 10.5,
       u" Default Hint = Series 4294967295: (x=10.5, y=10.5) = 4 cows (mean = 4.5 moo) [Hint: "
       u"Override me!]"},
      {"beyond the domain", 10.01, 1, false, -123, 0,
       u" Series 1 out of range, like, I can't see it"},
      {"before the domain", -0.5, 1, false, -123, 0,
       u" Series 1 out of range, like, I can't see it"},
  };
  for (const Case& c : kCases) {
    CountingBins bins;
    bins.Fetch(0, 10, 1);
    HintInfo hint = MouseAt(c.mouse);
    // True means that a hint was computed, even for a miss; hit tells the two apart.
    ASSERT_TRUE(bins.GetHint(c.series, &hint, TRect())) << c.name;
    EXPECT_EQ(hint.hit, c.hit) << c.name;
    EXPECT_EQ(hint.dataX, c.dataX) << c.name;
    EXPECT_EQ(hint.dataY, c.dataY) << c.name;
    EXPECT_EQ(hint.text, c.text) << c.name;
  }
}

TEST(BinPlotData, HintsOutsideTheBinsAndWithSaturatedIndices) {
  ShiftedBins bins;  // domain ±DBL_MAX, bins [2, 3), [3, 4), [4, 5)
  // Half a bin before the origin: truncating (1.5 - 2) / 1 toward zero would give bin 0 and a
  // false hit.
  HintInfo before = MouseAt(1.5);
  before.dataY = 99;
  ASSERT_TRUE(bins.GetHint(3, &before, TRect()));
  EXPECT_FALSE(before.hit);
  EXPECT_EQ(before.text, u" Series 3 out of range");
  EXPECT_EQ(before.dataY, 0);
  EXPECT_EQ(before.dataX, -123) << "x is not written";

  HintInfo inside = MouseAt(4.2);
  ASSERT_TRUE(bins.GetHint(3, &inside, TRect()));
  EXPECT_TRUE(inside.hit);
  EXPECT_EQ(inside.dataY, 9);

  // Far beyond any int the bin index saturates: out of range, not undefined.
  for (double far : {1e300, -1e300, DBL_MAX}) {
    HintInfo hint = MouseAt(far);
    ASSERT_TRUE(bins.GetHint(3, &hint, TRect())) << far;
    EXPECT_FALSE(hint.hit) << far;
    EXPECT_EQ(hint.text, u" Series 3 out of range") << far;
  }
  EXPECT_EQ(MGraph1::SaturateToInt(1e300), INT_MAX);
  EXPECT_EQ(MGraph1::SaturateToInt(-1e300), INT_MIN);
  // NaN saturates to the low end, so as an index it is negative and out of range.
  EXPECT_EQ(MGraph1::SaturateToInt(kNaN), INT_MIN);
  EXPECT_EQ(MGraph1::SaturateToInt(-7.0), -7);
}

TEST(BinPlotData, HintsFailWhileTheDataIsStaleOrTheMouseIsNaN) {
  CountingBins bins;
  HintInfo hint = MouseAt(1);
  EXPECT_FALSE(bins.GetHint(0, &hint, TRect())) << "never fetched";
  bins.Fetch(0, 10, 1);
  EXPECT_FALSE(bins.GetHint(0, nullptr, TRect()));
  hint.mouseX = kNaN;
  EXPECT_FALSE(bins.GetHint(0, &hint, TRect()));

  bins.SetDataChanged(true);
  hint = MouseAt(1);
  EXPECT_FALSE(bins.GetHint(0, &hint, TRect())) << "changed, not refilled";
  EXPECT_TRUE(hint.text.empty());
  bins.Fetch(0, 10, 1);
  EXPECT_TRUE(bins.GetHint(0, &hint, TRect()));

  bins.SetBinCount(40);  // a layout not yet refetched
  // Lowered by hand, so that the dirty layout alone can cause the refusal.
  bins.dataChanged = false;
  EXPECT_FALSE(bins.GetHint(0, &hint, TRect()));
}

// A trace of four samples from x = 1 in steps of 2.
class Trace : public MGraph1::YCPlotData {
 public:
  bool GetTrace(int, int* count, double* firstX, double* stepX, const float** values,
                const COLORREF** colours, COLORREF* colour) override {
    *count = 4;
    *firstX = 1;
    *stepX = 2;
    *values = values_;
    *colours = nullptr;
    *colour = 0;
    return answers;
  }
  bool answers = true;

 private:
  float values_[4] = {10, 20, 30, 40};
};

TEST(YCPlotData, HintsFindTheNearestSample) {
  struct Case {
    double mouse;
    bool snap;
    bool hit;
    double dataX, dataY;
  };
  // The index is floor((x - 1) / 2 + 0.5): 2.9 gives 1.45 and so sample 1, while 8.0 gives exactly
  // 4, one past the last. With snapping, dataX becomes the sample's place even on a miss, as 1 + 4
  // * 2 = 9 shows.
  const Case kCases[] = {
      {2.9, false, true, 2.9, 20},                            // nearest sample 1 at x = 3
      {2.9, true, true, 3, 20},    {1.9, true, true, 1, 10},  // 1.9 is nearer 1 than 3
      {2.0, true, true, 3, 20},                               // halfway rounds up
      {8.0, true, false, 9, 0},                               // sample 4 does not exist
      {-0.5, true, false, -1, 0},                             // sample −1
  };
  for (const Case& c : kCases) {
    Trace trace;
    trace.snapHintToSample = c.snap;
    HintInfo hint = MouseAt(c.mouse);
    ASSERT_TRUE(trace.GetHint(0, &hint, TRect())) << c.mouse;
    EXPECT_EQ(hint.hit, c.hit) << c.mouse;
    EXPECT_EQ(hint.dataX, c.dataX) << c.mouse;
    EXPECT_EQ(hint.dataY, c.dataY) << c.mouse;
    EXPECT_TRUE(hint.text.empty()) << "an in-range text is the source's to write";
  }
}

TEST(YCPlotData, HintsOutOfRangeStaleOrWithoutATrace) {
  Trace trace;
  trace.domainMin = 0;
  trace.domainMax = 5;
  // 6 is halfway between samples 2 and 3, which both exist, so this miss comes from the domain
  // alone.
  HintInfo hint = MouseAt(6);
  ASSERT_TRUE(trace.GetHint(7, &hint, TRect()));
  EXPECT_FALSE(hint.hit);
  EXPECT_EQ(hint.text, u" Series 7 out of range");
  EXPECT_EQ(hint.dataX, -123);

  hint = MouseAt(1e300);
  // Widened so that 1e300 passes the domain check and reaches the index calculation.
  trace.domainMax = DBL_MAX;
  ASSERT_TRUE(trace.GetHint(0, &hint, TRect()));
  EXPECT_FALSE(hint.hit) << "a saturated sample index is out of range";

  hint.mouseX = kNaN;
  EXPECT_FALSE(trace.GetHint(0, &hint, TRect()));
  EXPECT_FALSE(trace.GetHint(0, nullptr, TRect()));
  trace.SetDataChanged(true);
  hint = MouseAt(1);
  EXPECT_FALSE(trace.GetHint(0, &hint, TRect()));
  trace.ClearDataChanged();
  trace.answers = false;
  EXPECT_FALSE(trace.GetHint(0, &hint, TRect()));
  EXPECT_TRUE(trace.hintStale) << "kept until a hint was computed";
  trace.answers = true;
  EXPECT_TRUE(trace.GetHint(0, &hint, TRect()));
  EXPECT_FALSE(trace.hintStale);
}

// The waveform overlay's kind of source: it answers only GetTraceEx.
class TraceExOnly : public MGraph1::YCPlotDataEx {
 public:
  bool GetTraceEx(int, int* count, double* firstX, double* stepX, const float** values,
                  const COLORREF** colours, COLORREF* colour, unsigned* flags) override {
    // Static because the caller reads the values through the pointer after this returns.
    static const float kValues[2] = {1, 2};
    *count = 2;
    *firstX = 0;
    *stepX = 1;
    *values = kValues;
    *colours = nullptr;
    *colour = 0;
    *flags = 0;
    return true;
  }
};

TEST(YCPlotDataEx, ASourceAnsweringOnlyGetTraceExGivesNoHint) {
  TraceExOnly source;
  HintInfo hint = MouseAt(1);
  // There is a sample exactly at x = 1, so the position is not what fails: GetHint does not turn
  // to GetTraceEx.
  EXPECT_FALSE(source.GetHint(0, &hint, TRect()));
}

}  // namespace
