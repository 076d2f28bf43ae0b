// The module's dialog templates (en-US) and their registration under the module's handle:
// the histogram views' bin-size, paging and statistics dialogs, the PSTH's and the
// Cross-correlation's paging dialogs with their source combo, and the Edit Unit and Select Unit
// dialogs, with their control ids.
#pragma once

#include "platform/win32/resources.h"

namespace DialogId {

inline constexpr unsigned kStatistics = 114;
inline constexpr unsigned kBinSize = 116;
inline constexpr char16_t kPaging[] = u"PAGINGDIALOG";
inline constexpr unsigned kPsthPaging = 112;
inline constexpr char16_t kCrossCorrPaging[] = u"CROSSCORRPAGINGDIALOG";
inline constexpr unsigned kEditUnit = 125;
inline constexpr unsigned kSelectUnit = 126;

// Edit Unit.
inline constexpr int kUnitNameEdit = 104;
inline constexpr int kUnitColourButton = 1012;
inline constexpr int kToleranceEdit = 109;
inline constexpr int kToleranceLabel = 1016;
inline constexpr int kToleranceUnitsText = 1015;

// Select Unit.
inline constexpr int kSelectUnitCombo = 1014;

// Bin size.
inline constexpr int kBinWidthEdit = 104;
inline constexpr int kBinUnitsText = 1015;

// Paging: a radio button per mode, and the three parameters.
inline constexpr int kNoPagingRadio = 1008;
inline constexpr int kBlocksPerPageRadio = 1009;
inline constexpr int kFixedDurationRadio = 1010;
inline constexpr int kStimulusEventsRadio = 1011;
inline constexpr int kBlocksPerPageEdit = 104;
inline constexpr int kFixedDurationEdit = 109;
inline constexpr int kSweepsPerPageEdit = 1005;

// PSTH paging: the sweep source, its stimulus channel, sweeps per page and the
// pre-stimulus time.
inline constexpr int kSweepSourceBlocksRadio = 1008;
inline constexpr int kSweepSourceStimulusRadio = 1009;
inline constexpr int kStimulusCombo = 1014;
inline constexpr int kPsthSweepsEdit = 104;
inline constexpr int kPreStimulusEdit = 109;

// Cross-correlation paging: the paging dialog's radio buttons and edits, and the reference
// source.
inline constexpr int kReferenceCombo = 1014;

// Statistics: a check box per statistic, in the order of their flag bits 0 to 6.
inline constexpr int kStatisticBoxes[] = {1013, 1017, 1018, 1019, 1029, 1030, 1031};

}  // namespace DialogId

// RegisterModuleDialogs(): registers the templates under the module's handle (when the module
// loads); platform::UnregisterModuleResources removes them again.
void RegisterModuleDialogs(HMODULE module);
