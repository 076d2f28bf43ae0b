// The numbering of the module's 80 data-pad functions (Channel, Selected Unit, then thirteen
// statistics for each of the six histogram views) and the statistic of one view that
// SpikeDoc::DataPadValue reads from the selected unit's pane. The module's data-pad texts and
// items (module/data_pad_*.h) share the numbering.
//
//   const int32_t n = DataPadFunctionNumber(kPsthGroup, kMeanY);  // 35
#pragma once

#include <cstdint>

#include "platform/com/oleauto.h"
#include "views/view_kind.h"

namespace Neuvane {

class AnalysisView;

inline constexpr int32_t kDataPadFunctionCount = 80;
inline constexpr int32_t kDataPadChannel = 0;
inline constexpr int32_t kDataPadSelectedUnit = 1;
inline constexpr int32_t kDataPadStatisticCount = 13;
inline constexpr int32_t kDataPadGroupCount = 6;

enum DataPadGroup : int32_t {
  kAmplitudeGroup = 0,
  kIntervalGroup = 1,
  kPsthGroup = 2,
  kRateMeterGroup = 3,
  kAutoCorrelationGroup = 4,
  kCrossCorrelationGroup = 5,
};

enum DataPadStatistic : int32_t {
  kBinSize = 0,
  kSelectionStart = 1,
  kSelectionEnd = 2,
  kTotalCounts = 3,
  kMeanX = 4,
  kSdX = 5,
  kSemX = 6,
  kMeanY = 7,
  kSdY = 8,
  kMaximum = 9,
  kBinWithMaximum = 10,
  kMinimum = 11,
  kBinWithMinimum = 12,
};

// IsDataPadFunction(): 0 to 79; every data-pad operation refuses anything else.
constexpr bool IsDataPadFunction(int32_t number) {
  return number >= 0 && number < kDataPadFunctionCount;
}
constexpr int32_t DataPadFunctionNumber(DataPadGroup g, DataPadStatistic s) {
  return 2 + kDataPadStatisticCount * g + s;
}
// The group and statistic of a function from 2 to 79.
constexpr DataPadGroup GroupOf(int32_t number) {
  return static_cast<DataPadGroup>((number - 2) / kDataPadStatisticCount);
}
constexpr DataPadStatistic StatisticOf(int32_t number) {
  return static_cast<DataPadStatistic>((number - 2) % kDataPadStatisticCount);
}
// IsXStatistic(): measured along the histogram's x axis (the rest are counts).
constexpr bool IsXStatistic(DataPadStatistic s) {
  return s != kTotalCounts && s != kMeanY && s != kSdY && s != kMaximum && s != kMinimum;
}
// ViewKindOfGroup(): the view a group reports.
constexpr ViewKind ViewKindOfGroup(DataPadGroup g) {
  constexpr ViewKind kKinds[] = {kAmplitudeHistogramKind, kInterSpikeIntervalKind,
                                 kPsthKind,               kRateMeterKind,
                                 kAutoCorrelationKind,    kCrossCorrelationKind};
  return kKinds[g];
}

// HistogramStatistic(): statistic s of the view's pane of the unit its document reports to the
// data pad (SpikeDoc::dataPadUnit: the unit last made or chosen, or of the spike last selected;
// the last pane with that unit key) into value, or value left as it was when the data is missing:
// the bin size needs no pane; counts, means and deviations answer 0 without a pane or page;
// the selection's ends need an active band; the extremes and their bins need at least one bin
// in the range the Y statistics cover. S_OK, or the failure of clearing value for a number.
HRESULT HistogramStatistic(AnalysisView& view, DataPadStatistic s, VARIANT* value);

}  // namespace Neuvane
