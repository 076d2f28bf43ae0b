// The histogram views' settings that the host keeps for them: the paging record shared with
// the paging dialogs, its modes, and the flags of the statistics the pane headers show.
#pragma once

#include <cstdint>

namespace Neuvane {

enum PagingMode : int32_t {
  kNoPaging = 0,
  kPagingByBlocks = 1,
  kPagingByDuration = 2,
  kPagingByStimulus = 3,
};

struct PagingSettings {
  int32_t mode = kNoPaging;
  int32_t blocksPerPage = 1;
  double fixedDuration = 1.0;  // s
  int32_t sweepsPerPage = 1;
  // The PSTH's pre-stimulus time (s); 1.0 in the correlation views, kept and compared only.
  double extraValue = 0.0;
};

// HistogramStatsFlags: bit k set shows statistic k; bits 7 to 31 carry nothing.
using HistogramStatsFlags = int32_t;
enum HistogramStatistic : int32_t {
  kStatMeanX = 1 << 0,
  kStatSdX = 1 << 1,
  kStatSemX = 1 << 2,
  kStatMinY = 1 << 3,
  kStatMaxY = 1 << 4,
  kStatMeanY = 1 << 5,
  kStatSdY = 1 << 6,
};
inline constexpr int kStatisticCount = 7;
// Every statistic, as the views start.
inline constexpr HistogramStatsFlags kAllStatistics = -1;

}  // namespace Neuvane
