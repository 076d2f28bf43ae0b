/*
 * Keeps the module's English texts in one compile-time table of id and text, and gives it out in
 * two ways: as a span for code that reads the entries directly, and as a registration under the
 * module's handle for lookup by id. Since the table is a constant, it needs no start-up code and
 * can be registered while the library's statics are still being made. Both ways use the same
 * array, so they cannot disagree.
 */
#include "resources/module_strings.h"

namespace {

using namespace StringId;

// A command's id is the base of its block: for kCommandPsthView, 2112 is the menu text, 2113 the
// short name and 2114 the description. Blocks lie at least 16 ids apart, so the offsets never
// reach the next command, and some commands fill only part of their block. An ampersand marks the
// access key in a menu text and is left out of the other two. When editing a text, keep the
// numbered inserts of kHoverSpikeSize, %1 to %5, and the leading space of kSecondsUnits, which
// separates a value from its unit.
constexpr platform::StringTableEntry kModuleStrings[] = {
    {kExportNexTitle, u"Export to NeuroExplorer"},
    {kModuleName, u"Neuvane"},
    {kCopyRateMeterView, u"Copy Rate Meter View"},
    {kPrintRateMeterView, u"Print Rate Meter View..."},
    {kCopyPsthView, u"Copy Peristimulus Time Histogram View"},
    {kSecondsUnits, u" s"},
    {kNoUnits, u" "},
    {kDataPadChannelDescription, u"Returns the channel containing the current analysis."},
    {kDataPadChannelName, u"Channel"},
    {kPrintPsthView, u"Print Peristimulus Time Histogram View..."},
    {kDataPadPlaceholderShortName, u"Data Pad Short Name"},
    {kDataPadPlaceholderShortestName, u"Data Pad Shortest Name"},
    {kDataPadPlaceholderName, u"Data Pad Name"},
    {kCopyIntervalView, u"Copy Interspike Interval Histogram View"},
    {kPrintIntervalView, u"Print Interspike Interval Histogram View..."},
    {kCopyAmplitudeView, u"Copy Amplitude Histogram View"},
    {kPrintAmplitudeView, u"Print Amplitude Histogram View..."},
    {kCopyDiscriminatorView, u"Copy Spike Discriminator View"},
    {kPrintDiscriminatorView, u"Print Spike Discriminator View..."},
    {kHoverSpikeSize, u"Height = %1 %2%3 Width = %4 %5"},
    {kAnalyzeChannel, u"A&nalyze Channel"},
    {kAnalyzeSelection, u"A&nalyze Selection"},
    {kSettingsFromLaterVersion,
     u"The Neuvane settings could not be loaded.\nThey are from a later version of Neuvane.\n"
     u"The default settings for this version will be used."},
    {kAssignToUnit, u"Assign to unit..."},
    {kExcludeFromAllUnits, u"Exclude from all units"},
    {kClearEdits, u"Clear Edits"},
    {kDataPadSelectedUnitDescription, u"Returns the name of the currently selected unit."},
    {kCopyAutocorrelationView, u"Copy Autocorrelation Histogram View"},
    {kPrintAutocorrelationView, u"Print Autocorrelation Histogram View..."},
    {kDataPadSelectedUnitName, u"Selected Unit"},
    {kCopyCrossCorrelationView, u"Copy Cross-correlation Histogram View"},
    {kPrintCrossCorrelationView, u"Print Cross-correlation Histogram View..."},
    {kNoUnitsDefined, u"No units defined"},
    {kClearAnalysisQuestion, u"This action will clear the analysis on all analyzed channels."},
    {kDialogHelpTooltip, u"Get dialog help"},
    {kSamplingSelectionOnline,
     u"Sampling is not possible because Online Mode cannot be used with Selection as the Data "
     u"source in Neuvane."},
    {kClearUnitsQuestion, u"This action will clear the units on all analyzed channels."},

    {kMenuRoot, u"Neuvane"},
    {kMenuRoot + 1, u"Neuvane"},
    {kCommandAmplitudeView, u"&Amplitude Histogram"},
    {kCommandAmplitudeView + 1, u"Amplitude Histogram"},
    {kCommandAmplitudeView + 2, u"Amplitude Histogram View"},
    {kCommandRateMeterView, u"Ra&te Meter"},
    {kCommandRateMeterView + 1, u"Rate Meter"},
    {kCommandRateMeterView + 2, u"Rate Meter View"},
    {kCommandIntervalView, u"&Interspike Interval Histogram"},
    {kCommandIntervalView + 1, u"Interspike Interval Histogram"},
    {kCommandIntervalView + 2, u"Interspike Interval Histogram View"},
    {kCommandPsthView, u"&Peristimulus Time Histogram"},
    {kCommandPsthView + 1, u"Peristimulus Time Histogram"},
    {kCommandPsthView + 2, u"Peristimulus Time Histogram View"},
    {kCommandExportNex, u"Export to &NeuroExplorer..."},
    {kCommandExportNex + 1, u"Export to NeuroExplorer"},
    {kCommandExportNex + 2, u"Export spikes as a NeuroExplorer NEX file"},
    {kCommandSettings, u"&Settings..."},
    {kCommandSettings + 1, u"Spike Settings"},
    {kCommandSettings + 2, u"Spike Settings"},
    // The views drop-down has no menu text and no short name.
    {kCommandViewsMenu + 2, u"Neuvane Views"},
    {kCommandAnalyze, u"A&nalyze"},
    {kCommandAnalyze + 1, u"Analyze"},
    {kCommandAnalyze + 2, u"Analyze"},
    {kCommandClearAnalysis, u"&Clear Analysis"},
    {kCommandClearAnalysis + 1, u"Clear Analysis"},
    {kCommandDiscriminatorView, u"&Discriminator"},
    {kCommandDiscriminatorView + 1, u"Discriminator"},
    {kCommandDiscriminatorView + 2, u"Discriminator View"},
    {kCommandSpikeMarkers, u"Show Spi&ke Markers"},
    {kCommandSpikeMarkers + 1, u"Show Spike Markers"},
    {kCommandSpikeMarkers + 2, u"Show Spike Markers"},
    {kCommandReselect, u"&Reselect Analyzed Data"},
    {kCommandReselect + 1, u"Reselect the data used in the current analysis"},
    {kCommandAnalyzeWhileSampling, u"Analy&ze while sampling"},
    {kCommandAnalyzeWhileSampling + 1, u"Analyze while sampling"},
    {kCommandAnalyzeWhileSampling + 2, u"Analyze while sampling"},
    {kCommandAutocorrelationView, u"Autocorrelation &Histogram"},
    {kCommandAutocorrelationView + 1, u"Autocorrelation Histogram"},
    {kCommandAutocorrelationView + 2, u"Autocorrelation Histogram View"},
    {kCommandCrossCorrelationView, u"Cross-correlation Histogra&m"},
    {kCommandCrossCorrelationView + 1, u"Cross-correlation Histogram"},
    {kCommandCrossCorrelationView + 2, u"Cross-correlation Histogram View"},
};

}  // namespace

// The span refers to the constant array itself: nothing is copied, and it stays valid for as long
// as the module is loaded. Its length comes from the array, so a new row needs no count to be
// updated.
std::span<const platform::StringTableEntry> ModuleStringTable() { return kModuleStrings; }

// Each call passes the whole table, not single entries, so a new text only has to be added to the
// array.
void RegisterModuleStrings(HMODULE module) {
  // The dialog templates are registered under this same language constant; changing it moves the
  // texts and the dialogs together.
  platform::RegisterStringTable(module, kModuleStringsLanguage, ModuleStringTable());
}
