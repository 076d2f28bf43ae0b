// The module's string table (en-US) and its registration under the module's handle. Module code
// loads these texts with LoadResourceString and the ids below.
#pragma once

#include <span>

#include "platform/win32/resources.h"

namespace StringId {

inline constexpr unsigned kExportNexTitle = 106;
inline constexpr unsigned kModuleName = 107;
inline constexpr unsigned kCopyRateMeterView = 111;
inline constexpr unsigned kPrintRateMeterView = 112;
inline constexpr unsigned kCopyPsthView = 113;
inline constexpr unsigned kSecondsUnits = 114;
inline constexpr unsigned kNoUnits = 115;
inline constexpr unsigned kDataPadChannelDescription = 116;
inline constexpr unsigned kDataPadChannelName = 117;
inline constexpr unsigned kPrintPsthView = 118;
// The data-pad descriptors' placeholders: description, short name and name (texts of their
// own, which only the class objects' registered name shows).
inline constexpr unsigned kDataPadPlaceholderDescription = 119;
inline constexpr unsigned kDataPadPlaceholderShortName = 120;
inline constexpr unsigned kDataPadPlaceholderName = 121;
inline constexpr unsigned kCopyIntervalView = 122;
inline constexpr unsigned kPrintIntervalView = 123;
inline constexpr unsigned kCopyAmplitudeView = 124;
inline constexpr unsigned kPrintAmplitudeView = 125;
inline constexpr unsigned kCopyDiscriminatorView = 126;
inline constexpr unsigned kPrintDiscriminatorView = 127;
inline constexpr unsigned kHoverSpikeSize = 130;
inline constexpr unsigned kAnalyzeChannel = 132;
inline constexpr unsigned kAnalyzeSelection = 133;
inline constexpr unsigned kSettingsFromLaterVersion = 134;
inline constexpr unsigned kAssignToUnit = 135;
inline constexpr unsigned kExcludeFromAllUnits = 136;
inline constexpr unsigned kClearEdits = 137;
inline constexpr unsigned kDataPadSelectedUnitDescription = 138;
inline constexpr unsigned kCopyAutocorrelationView = 139;
inline constexpr unsigned kPrintAutocorrelationView = 140;
inline constexpr unsigned kDataPadSelectedUnitName = 141;
inline constexpr unsigned kCopyCrossCorrelationView = 143;
inline constexpr unsigned kPrintCrossCorrelationView = 144;
inline constexpr unsigned kNoUnitsDefined = 145;
inline constexpr unsigned kClearAnalysisQuestion = 146;
inline constexpr unsigned kDialogHelpTooltip = 147;
inline constexpr unsigned kSamplingSelectionOnline = 148;
inline constexpr unsigned kClearUnitsQuestion = 149;
// The data-pad statistics of each histogram view: 28 texts from the base on.
inline constexpr unsigned kDataPadAmplitudeBase = 200;
inline constexpr unsigned kDataPadIntervalBase = 300;
inline constexpr unsigned kDataPadPsthBase = 400;
inline constexpr unsigned kDataPadRateMeterBase = 600;
inline constexpr unsigned kDataPadAutoCorrelationBase = 628;
inline constexpr unsigned kDataPadCrossCorrelationBase = 656;
// The histogram drawer's style menu.
inline constexpr unsigned kBinStyleDot = 500;
inline constexpr unsigned kBinStyleLine = 501;
inline constexpr unsigned kBinStyleBar = 502;
inline constexpr unsigned kBinStyleFilledBar = 503;
inline constexpr unsigned kBinStyleFunction = 504;
inline constexpr unsigned kBinStyleStep = 505;

// Commands: three entries each from the id on (menu text, short name, description).
inline constexpr unsigned kMenuRoot = 2000;
inline constexpr unsigned kCommandAmplitudeView = 2064;
inline constexpr unsigned kCommandRateMeterView = 2080;
inline constexpr unsigned kCommandIntervalView = 2096;
inline constexpr unsigned kCommandPsthView = 2112;
inline constexpr unsigned kCommandExportNex = 2128;
inline constexpr unsigned kCommandSettings = 2144;
inline constexpr unsigned kCommandViewsMenu = 2176;
inline constexpr unsigned kCommandAnalyze = 2192;
inline constexpr unsigned kCommandClearAnalysis = 2208;
inline constexpr unsigned kCommandDiscriminatorView = 2224;
inline constexpr unsigned kCommandSpikeMarkers = 2240;
inline constexpr unsigned kCommandReselect = 2256;
inline constexpr unsigned kCommandAnalyzeWhileSampling = 2272;
inline constexpr unsigned kCommandAutocorrelationView = 2288;
inline constexpr unsigned kCommandCrossCorrelationView = 2304;

}  // namespace StringId

// The language the module's texts are written in.
inline constexpr LANGID kModuleStringsLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// ModuleStringTable(): every entry of the module's string table, by ascending id.
std::span<const platform::StringTableEntry> ModuleStringTable();

// RegisterModuleStrings(): registers the table under the module's handle (when the module
// loads); platform::UnregisterModuleResources removes it again.
void RegisterModuleStrings(HMODULE module);
