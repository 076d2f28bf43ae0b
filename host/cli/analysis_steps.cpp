/*
 * Carries an analysis from its start to its results. Two functions produce a session, one from a
 * recording with settings and the other from a saved document; the writers then take that session
 * and each leave one kind of output. WriteResults chains the writers in a fixed order, and Guarded
 * wraps a command's whole work and turns its exceptions into exit codes. Channels count from 1
 * here, except that the unit channel functions return and take a 0-based index. Failures travel as
 * exceptions, while status lines go to the standard error, apart from the summary on the standard
 * output.
 */
#include "host/cli/analysis_steps.h"

#include <cstdio>
#include <filesystem>

#include "host/cli/command_line.h"
#include "host/cli/result_files.h"
#include "host/data_pad_table.h"
#include "host/interrupt_watch.h"
#include "host/kymo_file.h"

namespace kymora_cli {
namespace {

namespace fs = std::filesystem;

// As the Rate Meter command does: the view is fed by a fresh analysis only.
std::function<void(const std::string&)> AnalyzeForRateMeter(AnalysisSession& session) {
  // The returned function holds the session by reference, so it must not be called after the
  // session is gone. Any name other than "ratemeter" leaves the stored analysis as it is.
  return [&session](const std::string& fileName) {
    if (fileName == "ratemeter") session.Analyze();
  };
}

}  // namespace

Outputs OutputsOf(const AnalysisOptions& options) {
  std::optional<Kymora::ViewPictureOptions> views = ViewPicturesOf(options.pictures);
  // The views are parsed first because the sources need to know whether any view will be opened,
  // for pictures or for the data pad. Both are moved from only in the return, after that test.
  std::optional<Kymora::ViewSourceOptions> sources =
      ViewSourcesOf(options.sources, views.has_value() || !options.datapad.empty());
  return Outputs{options.out,      options.nex,        options.save,
                 std::move(views), std::move(sources), options.datapad};
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  // The error_code overload reports a failed lookup instead of throwing, and the path is then
  // returned as given. Normalising works on the text alone: "/a/out/../b.csv" becomes "/a/b.csv".
  const fs::path where = fs::absolute(path, error);
  return error ? path : where.lexically_normal().string();
}

std::string SourceName(const Kymora::Recording& recording) {
  const Kymora::RecordingSource& source = recording.Source();
  switch (source.kind) {
    case Kymora::RecordingSource::Kind::kFile:
      return fs::path(source.path).filename().string();
    case Kymora::RecordingSource::Kind::kSynthetic:
      return "the synthetic recording";
    case Kymora::RecordingSource::Kind::kNone:
      break;
  }
  return "the recording";
}

std::string ChannelText(const Kymora::Recording& recording, int channel, const char* word) {
  // Callers count channels from 1 and the recording from 0, so channel 2 reads index 1.
  const Kymora::ChannelInfo& info = recording.Channel(channel - 1);
  std::string text = word + (" " + std::to_string(channel)) + " \"" + info.name + "\"";
  if (const std::string units = info.UnitsText(); !units.empty()) text += " (" + units + ")";
  return text;
}

std::unique_ptr<AnalysisSession> StartAnalysis(Kymora::Recording recording,
                                               const DetectionChoice& choice,
                                               const std::string& recordingName,
                                               const std::vector<UnitDrawing>& units) {
  auto session = std::make_unique<AnalysisSession>(
      Kymora::RecordingDocument::Make(std::move(recording)));
  // The recording was moved into the document above, so its channel is read back through the
  // session.
  std::fprintf(stderr, "Analysing %s of %s\n",
               ChannelText(session->Document().TheRecording(), choice.channel).c_str(),
               recordingName.c_str());
  // The order matters: Analyze works with the settings just applied, and the units are drawn on
  // the spikes it found.
  session->ApplySettings(choice);
  session->Analyze();
  MakeUnits(*session, choice.channel, choice.threshold, units);
  return session;
}

std::unique_ptr<AnalysisSession> OpenSavedAnalysis(const std::string& kymoFile, int* channel) {
  Kymora::KymoOpened opened = Kymora::OpenKymoFile(kymoFile);
  // Warnings are printed but do not stop the opening.
  for (const std::string& warning : opened.warnings)
    std::fprintf(stderr, "kymora: %s\n", warning.c_str());
  auto session = std::make_unique<AnalysisSession>(std::move(opened.document));
  CheckInterrupt();
  *channel = session->AnalysedChannel();
  // Channels count from 1, so 0 is free to mean that nothing is analysed. *channel has already
  // been set to 0 when this throws.
  if (*channel == 0) throw std::runtime_error(kymoFile + " holds no analysed channel");
  std::fprintf(stderr, "Opened %s: %s analysed\n", Absolute(kymoFile).c_str(),
               ChannelText(session->Document().TheRecording(), *channel).c_str());
  return session;
}

TablesWritten WriteTables(AnalysisSession& session, int channel, const std::string& recordingName,
                          const std::string& folder) {
  const Kymora::Recording& recording = session.Document().TheRecording();
  ResultFiles files(folder);
  TablesWritten written;
  // Each spike goes to the files as it is read, so no list of them is kept here; the two counts
  // are taken in the same pass.
  session.ReadSpikes(channel, [&](const Kymora::DetectedSpike& spike) {
    files.Add(spike);
    ++written.spikes;
    written.assigned += spike.event.unit.has_value() ? 1 : 0;
  });
  // Ctrl-C pressed during the reading leaves here by exception, before Finish makes the summary.
  CheckInterrupt();
  // This cannot be -1 here, because ReadSpikes has already thrown if the channel has no detector.
  const int detector = session.DetectorOf(channel);
  std::string heading = ChannelText(recording, channel, "Channel") + " of " + recordingName +
                        ", " + std::to_string(recording.RecordCount()) + " records\n";
  heading += "Detector: " + session.Document().Engine().ExpressionText(detector) + "\n";
  written.summary = files.Finish(heading, recording.RecordCount());
  written.spikesPath = Absolute(files.SpikesPath());
  written.summaryPath = Absolute(files.SummaryPath());
  std::fprintf(stderr, "Wrote %s and %s\n", written.spikesPath.c_str(),
               written.summaryPath.c_str());
  return written;
}

int AddUnitChannel(AnalysisSession& session, const UnitChannelChoice& choice) {
  const int channel = MakeUnitChannel(session, choice);
  // The index is 0-based, as Channel() takes it and as it is returned; the status line adds 1, so
  // index 4 is printed as channel 5.
  const std::string& named = session.Document().TheRecording().Channel(channel).name;
  std::fprintf(stderr, "Made channel %d \"%s\" of unit %d\n", channel + 1, named.c_str(),
               choice.unit);
  return channel;
}

void ExportUnitChannelFile(AnalysisSession& session, int channel, const UnitChannelChoice& choice) {
  ExportUnitChannel(session, channel, choice);
  std::fprintf(stderr, "Exported %s\n", Absolute(choice.exportPath).c_str());
}

void ExportNexFile(AnalysisSession& session, const std::string& path) {
  session.ExportNex(path);
  std::fprintf(stderr, "Exported %s\n", Absolute(path).c_str());
}

void SaveDocument(AnalysisSession& session, const std::string& path) {
  Kymora::SaveKymoFile(session.Document(), path);
  std::fprintf(stderr, "Saved %s\n", Absolute(path).c_str());
}

void ChooseSources(AnalysisSession& session, const Kymora::ViewSourceOptions& sources) {
  const Kymora::ViewSourceReport chosen = Kymora::ChooseViewSources(session.Document(), sources);
  if (!chosen.Ok()) throw std::runtime_error(chosen.error);
}

Kymora::ViewPictureReport WriteViews(AnalysisSession& session,
                                     const Kymora::ViewPictureOptions& options) {
  // The caller's options are const, so the callback is set on a copy. It replaces whatever the
  // caller had put in opened.
  Kymora::ViewPictureOptions views = options;
  views.opened = AnalyzeForRateMeter(session);
  Kymora::ViewPictureReport report = Kymora::WriteViewPictures(session.Document(), views);
  if (!report.Ok()) throw std::runtime_error(report.error);
  std::string files;
  for (const std::string& file : report.written)
    files += (files.empty() ? "" : ", ") + fs::path(file).filename().string();
  std::fprintf(stderr, "Wrote %s into %s\n", files.c_str(), Absolute(options.folder).c_str());
  return report;
}

size_t WriteDataPad(AnalysisSession& session, const std::string& path) {
  // The Rate Meter shows a fresh analysis only, as its command makes one: opened first, so
  // that the views opened after it show the stored analysis.
  const Kymora::DataPadTableOptions pad{path, "ratemeter", AnalyzeForRateMeter(session)};
  const Kymora::DataPadTableReport report = Kymora::WriteDataPadTable(session.Document(), pad);
  if (!report.Ok()) throw std::runtime_error("--datapad: " + report.error);
  std::fprintf(stderr, "Wrote the data pad (%zu functions) into %s\n", report.rows,
               Absolute(path).c_str());
  return report.rows;
}

bool WriteResults(AnalysisSession& session, int channel, const std::string& recordingName,
                  const Outputs& outputs) {
  // The summary is printed before anything else is written: it is the result.
  const std::string summary = WriteTables(session, channel, recordingName, outputs.out).summary;
  if (!WriteStandardOutput(summary)) return false;
  // The export and the saved document come before the views because opening the Rate Meter runs
  // Analyze again; by then both files hold the analysis the tables describe. The sources are
  // chosen before either output that opens views. A step that fails throws and the later ones are
  // not taken; false is kept for the standard output.
  if (!outputs.nex.empty()) ExportNexFile(session, outputs.nex);
  if (!outputs.save.empty()) SaveDocument(session, outputs.save);
  if (outputs.sources) ChooseSources(session, *outputs.sources);
  if (outputs.views) WriteViews(session, *outputs.views);
  if (!outputs.datapad.empty()) WriteDataPad(session, outputs.datapad);
  return true;
}

int Guarded(const std::function<int()>& work) {
  // Stands outside the try block, so it is still in force while a handler prints its line.
  Kymora::InterruptScope interrupts;
  try {
    // UsageError has to be caught before std::exception, its base, or bad usage would exit with 1
    // instead of 2. A CancelledError falls to the second handler and exits with 1.
    return work();
  } catch (const UsageError& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitFailed;
  }
}

}  // namespace kymora_cli
