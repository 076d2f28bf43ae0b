// StatisticsAccumulator, the running sums of a histogram pane's X and Y statistics, and the one
// place their formulas live: the pane headers and the data pad both read them from here.
//
//   StatisticsAccumulator acc;  acc.Add(x);  double sd = StatisticSd(acc);
#pragma once

#include <cstdint>

namespace Neuvane {

struct StatisticsAccumulator {
  double sum = 0.0;
  double sumOfSquares = 0.0;
  int32_t count = 0;
  double maximum = 0.0;
  double minimum = 0.0;
  int32_t minimumBin = 0;
  int32_t maximumBin = 0;
  bool first = true;  // no value has arrived since the last Reset

  // Reset(): sums and count 0, first value pending; minimum, maximum and bins keep their values.
  void Reset() {
    sum = 0.0;
    sumOfSquares = 0.0;
    count = 0;
    first = true;
  }
  // Add(): one value into the sums (the page accumulators' X statistics).
  void Add(double x) {
    sum += x;
    sumOfSquares += x * x;
    ++count;
  }
  // AddAtBin(): one bin's count into the sums and the extremes; ties keep the first bin.
  void AddAtBin(double m, int32_t bin);
};

// StatisticMean(): sum / count, 0 without values.
double StatisticMean(const StatisticsAccumulator& acc);
// StatisticSd(): the population standard deviation, 0 without values. Rounding can leave
// Q - S²/n a hair below 0 for equal values; it is taken as 0, never as a NaN root.
double StatisticSd(const StatisticsAccumulator& acc);
// StatisticSem(): SD / sqrt(n) with n the count of the X values; 0 when n is 0.
double StatisticSem(double sd, int32_t n);

}  // namespace Neuvane
