#include "views/statistics_accumulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Neuvane::StatisticsAccumulator;

struct NumpyCase {
  const char* name;
  std::vector<double> values;
  double mean, sd, sem, minimum;
  int minimumBin;
  double maximum;
  int maximumBin;
};

const NumpyCase kNumpyCases[] = {
#include "fixtures/statistics_cases.inc"
};

// The running sums against NumPy's two-pass mean and population SD over the same values; as X
// values (Add) and as the bins of a page (AddAtBin, the bin being the value's index).
TEST(StatisticsAccumulator, AgreesWithNumpy) {
  for (const NumpyCase& c : kNumpyCases) {
    SCOPED_TRACE(c.name);
    StatisticsAccumulator x;
    StatisticsAccumulator y;
    for (size_t i = 0; i < c.values.size(); ++i) {
      x.Add(c.values[i]);
      y.AddAtBin(c.values[i], static_cast<int32_t>(i));
    }
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(c.mean));
    EXPECT_EQ(x.count, static_cast<int32_t>(c.values.size()));
    EXPECT_NEAR(Neuvane::StatisticMean(x), c.mean, tolerance);
    EXPECT_NEAR(Neuvane::StatisticSd(x), c.sd, tolerance);
    EXPECT_NEAR(Neuvane::StatisticSem(Neuvane::StatisticSd(x), x.count), c.sem, tolerance);
    EXPECT_EQ(Neuvane::StatisticSd(y), Neuvane::StatisticSd(x));
    EXPECT_EQ(y.minimum, c.minimum);
    EXPECT_EQ(y.minimumBin, c.minimumBin);
    EXPECT_EQ(y.maximum, c.maximum);
    EXPECT_EQ(y.maximumBin, c.maximumBin);
    const bool allEqual = std::all_of(c.values.begin(), c.values.end(),
                                      [&](double v) { return v == c.values.front(); });
    if (allEqual) {
      // Exactly 0, never the root of a rounding residue below 0.
      EXPECT_EQ(Neuvane::StatisticSd(x), 0.0);
    }
  }
}

TEST(StatisticsAccumulator, ThreeTenthsGiveSdZeroNotNan) {
  StatisticsAccumulator acc;
  for (int i = 0; i < 3; ++i) acc.Add(0.1);
  ASSERT_LT(acc.sumOfSquares - acc.sum * acc.sum / 3, 0.0);  // the residue this guards against
  EXPECT_EQ(Neuvane::StatisticSd(acc), 0.0);
}

TEST(StatisticsAccumulator, EmptyAndReset) {
  StatisticsAccumulator acc;
  EXPECT_EQ(Neuvane::StatisticMean(acc), 0.0);
  EXPECT_EQ(Neuvane::StatisticSd(acc), 0.0);
  EXPECT_EQ(Neuvane::StatisticSem(0.0, 0), 0.0);
  acc.AddAtBin(3.0, 7);
  acc.Reset();
  EXPECT_TRUE(acc.first);
  EXPECT_EQ(acc.count, 0);
  EXPECT_EQ(acc.sum, 0.0);
  // An empty range leaves the extremes of the previous calculation.
  EXPECT_EQ(acc.maximum, 3.0);
  EXPECT_EQ(acc.maximumBin, 7);
}

}  // namespace
