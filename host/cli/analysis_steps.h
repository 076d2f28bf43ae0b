// The steps the analysing subcommands are made of: an analysis started (settings, Analyze,
// units), a saved document reopened with its analysis restored, and what an analysis leaves:
// spikes.csv and summary.txt, a unit channel, the NEX export, the saved document, the views as
// files and the data pad. `analyze`, `open` and `sample` take them together through
// WriteResults; `demo` takes them one by one. Each step tells on the standard error what it
// wrote and throws with one line when it fails.
//
//   std::unique_ptr<AnalysisSession> session = StartAnalysis(std::move(recording), choice, ...);
//   const TablesWritten tables = WriteTables(*session, choice.channel, name, "out");
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/analysis_options.h"
#include "host/cli/analysis_session.h"
#include "host/cli/discriminator_input.h"
#include "host/cli/unit_channel.h"
#include "host/view_pictures.h"
#include "host/view_sources.h"

namespace kymora_cli {

// What an analysis leaves besides its tables.
struct Outputs {
  std::string out;
  std::string nex;
  std::string save;
  std::optional<Kymora::ViewPictureOptions> views;
  std::optional<Kymora::ViewSourceOptions> sources;  // chosen before the views are written
  std::string datapad;
};

// OutputsOf(): the options' outputs; a malformed view option is refused before any work.
Outputs OutputsOf(const AnalysisOptions& options);

// Absolute(): the path made absolute, as the status lines name files.
std::string Absolute(const std::string& path);
// SourceName(): how a summary names the recording: its file's name, so that a document
// opened from elsewhere names it the same.
std::string SourceName(const Kymora::Recording& recording);
// ChannelText(): "channel 2 \"probe\" (mV)".
std::string ChannelText(const Kymora::Recording& recording, int channel,
                        const char* word = "channel");

// StartAnalysis(): the analysis document over the recording, the choice given in its
// settings dialog, Analyze chosen, then the units drawn in the Discriminator in order.
// recordingName is how the status line names the recording.
std::unique_ptr<AnalysisSession> StartAnalysis(Kymora::Recording recording,
                                               const DetectionChoice& choice,
                                               const std::string& recordingName,
                                               const std::vector<UnitDrawing>& units);

// OpenSavedAnalysis(): the saved document reopened (the modules must be loaded), its analysis
// restored; *channel is the channel it analysed (from 1). Throws when it holds none.
std::unique_ptr<AnalysisSession> OpenSavedAnalysis(const std::string& kymoFile, int* channel);

struct TablesWritten {
  std::string summary;  // summary.txt as written
  size_t spikes = 0;
  size_t assigned = 0;  // the spikes of a unit
  std::string spikesPath;
  std::string summaryPath;
};
// WriteTables(): spikes.csv and summary.txt of the channel's spikes into folder.
TablesWritten WriteTables(AnalysisSession& session, int channel, const std::string& recordingName,
                          const std::string& folder);
// AddUnitChannel(): the unit's computed channel made (0-based); ExportUnitChannelFile(): it
// written into choice.exportPath.
int AddUnitChannel(AnalysisSession& session, const UnitChannelChoice& choice);
void ExportUnitChannelFile(AnalysisSession& session, int channel, const UnitChannelChoice& choice);
// ExportNexFile(): Export to NeuroExplorer into path.
void ExportNexFile(AnalysisSession& session, const std::string& path);
// SaveDocument(): the document as a .kymo at path.
void SaveDocument(AnalysisSession& session, const std::string& path);
// ChooseSources(): the event sources of the PSTH and the Cross-correlation chosen in their
// dialogs; throws naming what the dialogs list when one is not there.
void ChooseSources(AnalysisSession& session, const Kymora::ViewSourceOptions& sources);
// WriteViews(): the views written as files; the report of what was written.
Kymora::ViewPictureReport WriteViews(AnalysisSession& session,
                                     const Kymora::ViewPictureOptions& options);
// WriteDataPad(): the host's data pad with every view open, into path; the functions written.
size_t WriteDataPad(AnalysisSession& session, const std::string& path);

// WriteResults(): the channel's tables written and the summary printed, then the outputs
// asked for; false when the summary could not be printed (the reason is).
bool WriteResults(AnalysisSession& session, int channel, const std::string& recordingName,
                  const Outputs& outputs);

// Guarded(): the work with Ctrl-C asking instead of killing, its failures as one line: exit
// code 2 for a UsageError, 1 for any other.
int Guarded(const std::function<int()>& work);

}  // namespace kymora_cli
