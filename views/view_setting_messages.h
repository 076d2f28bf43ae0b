// The setting messages of one histogram view's own message family, (class number of the view's
// GUID) << 16 | n, and the message table that binds the six of them every view but the PSTH
// uses to AnalysisView's setters. The interval, rate meter and autocorrelation views share it.
//
//   SendSetting(ViewSettingMessages<MyView>::Id(kBinWidthSetting), MsgValueType::kDouble, w);
#pragma once

#include <cstdint>

#include "framework/event_table.h"
#include "framework/msg_id.h"
#include "views/analysis_view.h"
#include "views/histogram_settings.h"

namespace Neuvane {

// The tool bar's bin-size step goes no lower than this.
inline constexpr double kSmallestSteppedBinWidth = 1e-7;

// SamePaging(): the paging dialog changed none of the five fields.
inline bool SamePaging(const PagingSettings& a, const PagingSettings& b) {
  return a.mode == b.mode && a.blocksPerPage == b.blocksPerPage &&
         a.fixedDuration == b.fixedDuration && a.sweepsPerPage == b.sweepsPerPage &&
         a.extraValue == b.extraValue;
}

template <class View>
struct ViewSettingMessages {
  template <unsigned N>
  using IdOf = MsgIdClass<View::kViewGuid, N>;

  // Id(): the id of setting n, computed on first use and kept.
  static uint32_t Id(ViewSettingId n) {
    switch (n) {
      case kBinWidthSetting:
        return IdOf<kBinWidthSetting>::Id();
      case kPagingModeSetting:
        return IdOf<kPagingModeSetting>::Id();
      case kBlocksPerPageSetting:
        return IdOf<kBlocksPerPageSetting>::Id();
      case kFixedDurationSetting:
        return IdOf<kFixedDurationSetting>::Id();
      case kSweepsPerPageSetting:
        return IdOf<kSweepsPerPageSetting>::Id();
      case kPreStimulusSetting:
        return IdOf<kPreStimulusSetting>::Id();
      case kStatisticsFlagsSetting:
        return IdOf<kStatisticsFlagsSetting>::Id();
    }
    return 0;
  }

  // The view's message table: bin width, the four paging settings and the statistics flags.
  static const EventTableEntry kTable[];
};

template <class View>
const EventTableEntry ViewSettingMessages<View>::kTable[] = {
    EventTableHeader(),
    MessageEntry<&AnalysisView::SetBinWidth, View>(IdOf<kBinWidthSetting>::GetId),
    MessageEntry<&AnalysisView::SetPagingMode, View>(IdOf<kPagingModeSetting>::GetId),
    MessageEntry<&AnalysisView::SetBlocksPerPage, View>(IdOf<kBlocksPerPageSetting>::GetId),
    MessageEntry<&AnalysisView::SetFixedDuration, View>(IdOf<kFixedDurationSetting>::GetId),
    MessageEntry<&AnalysisView::SetSweepsPerPage, View>(IdOf<kSweepsPerPageSetting>::GetId),
    MessageEntry<&AnalysisView::SetStatisticsFlags, View>(IdOf<kStatisticsFlagsSetting>::GetId),
    EventTableEnd(),
};

}  // namespace Neuvane
