// The histogram views' settings that the host keeps for them: the paging record shared with
// the paging dialogs, its modes, the flags of the statistics the pane headers show, and the
// indexes of the messages in each view's own message class that carry them.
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

// ViewSettingId: message n of a view's message class ((class number of the view's GUID) << 16
// | n) carries setting n. Index 1 is the view class's type id, not a setting.
enum ViewSettingId : uint16_t {
  kBinWidthSetting = 2,        // double
  kPagingModeSetting = 3,      // int32 (value type 2)
  kBlocksPerPageSetting = 4,   // int32 (value type 2)
  kFixedDurationSetting = 5,   // double, s
  kSweepsPerPageSetting = 6,   // int32 (value type 2)
  kPreStimulusSetting = 7,     // double, s; the PSTH's
  kStatisticsFlagsSetting = 8, // 32-bit flags (value type 1)
};

// The extra flags a view's setting goes out with: the host keeps the value.
inline constexpr uint32_t kViewSettingFlags = 0x20;

}  // namespace Neuvane
