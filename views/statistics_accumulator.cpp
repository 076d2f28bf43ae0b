/*
 * Computes bin extremes, mean, SD and SEM from running sums, so no values need to be stored.
 */
#include "views/statistics_accumulator.h"

#include <cmath>

namespace Neuvane {

void StatisticsAccumulator::AddAtBin(double m, int32_t bin) {
  Add(m);
  // The first value sets both extremes; otherwise an old or initial minimum of 0 would survive
  // positive counts.
  if (first) {
    first = false;
    maximum = minimum = m;
    maximumBin = minimumBin = bin;
    return;
  }
  if (m < minimum) {
    minimum = m;
    minimumBin = bin;
  }
  if (m > maximum) {
    maximum = m;
    maximumBin = bin;
  }
}

double StatisticMean(const StatisticsAccumulator& acc) {
  return acc.count == 0 ? 0.0 : acc.sum / acc.count;
}

double StatisticSd(const StatisticsAccumulator& acc) {
  if (acc.count == 0) return 0.0;
  const double n = acc.count;
  // Values 1, 2, 3 give (14 - 36 / 3) / 3 = 0.667, so an SD of 0.816.
  const double variance = (acc.sumOfSquares - acc.sum * acc.sum / n) / n;
  return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

double StatisticSem(double sd, int32_t n) {
  return n == 0 ? 0.0 : sd / std::sqrt(static_cast<double>(n));
}

}  // namespace Neuvane
