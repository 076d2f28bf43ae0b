#include "host/cli/analysis_commands.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "host/cli/command_line.h"
#include "host/cli/discriminator_input.h"
#include "host/cli/module_session.h"
#include "host/cli/result_files.h"
#include "host/data_pad_table.h"
#include "host/cli/unit_channel.h"
#include "host/framework/zeb_registry.h"
#include "host/interrupt_watch.h"
#include "host/kymo_file.h"
#include "host/sampling_run.h"
#include "host/view_pictures.h"
#include "platform/com/codepage.h"
#include "platform/com/guid.h"

namespace kymora_cli {
namespace {

namespace fs = std::filesystem;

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
Outputs OutputsOf(const AnalysisOptions& options) {
  std::optional<Kymora::ViewPictureOptions> views = ViewPicturesOf(options.pictures);
  std::optional<Kymora::ViewSourceOptions> sources =
      ViewSourcesOf(options.sources, views.has_value() || !options.datapad.empty());
  return Outputs{options.out,      options.nex,        options.save,
                 std::move(views), std::move(sources), options.datapad};
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path where = fs::absolute(path, error);
  return error ? path : where.lexically_normal().string();
}

// SourceName(): how a summary names the recording: its file's name, so that a document
// opened from elsewhere names it the same.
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

// ChannelText(): "channel 2 \"probe\" (mV)".
std::string ChannelText(const Kymora::Recording& recording, int channel,
                        const char* word = "channel") {
  const Kymora::ChannelInfo& info = recording.Channel(channel - 1);
  std::string text = word + (" " + std::to_string(channel)) + " \"" + info.name + "\"";
  if (const std::string units = info.UnitsText(); !units.empty()) text += " (" + units + ")";
  return text;
}

// WriteResults(): the channel's spikes into the tables, the summary printed, then the NEX
// export and the saved document when asked for.
bool WriteResults(AnalysisSession& session, int channel, const std::string& recordingName,
                  const Outputs& outputs) {
  const Kymora::Recording& recording = session.Document().TheRecording();
  ResultFiles files(outputs.out);
  session.ReadSpikes(channel, [&](const Kymora::DetectedSpike& spike) { files.Add(spike); });
  CheckInterrupt();
  const int detector = session.DetectorOf(channel);
  std::string heading = ChannelText(recording, channel, "Channel") + " of " + recordingName +
                        ", " + std::to_string(recording.RecordCount()) + " records\n";
  heading += "Detector: " + session.Document().Engine().ExpressionText(detector) + "\n";
  const std::string summary = files.Finish(heading, recording.RecordCount());
  if (!WriteStandardOutput(summary)) return false;
  std::fprintf(stderr, "Wrote %s and %s\n", Absolute(files.SpikesPath()).c_str(),
               Absolute(files.SummaryPath()).c_str());
  if (!outputs.nex.empty()) {
    session.ExportNex(outputs.nex);
    std::fprintf(stderr, "Exported %s\n", Absolute(outputs.nex).c_str());
  }
  if (!outputs.save.empty()) {
    Kymora::SaveKymoFile(session.Document(), outputs.save);
    std::fprintf(stderr, "Saved %s\n", Absolute(outputs.save).c_str());
  }
  if (outputs.sources) {
    const Kymora::ViewSourceReport chosen =
        Kymora::ChooseViewSources(session.Document(), *outputs.sources);
    if (!chosen.Ok()) throw std::runtime_error(chosen.error);
  }
  if (outputs.views) {
    Kymora::ViewPictureOptions views = *outputs.views;
    // As the Rate Meter command does: the view is fed by a fresh analysis only.
    views.opened = [&session](const std::string& fileName) {
      if (fileName == "ratemeter") session.Analyze();
    };
    const Kymora::ViewPictureReport report = Kymora::WriteViewPictures(session.Document(), views);
    if (!report.Ok()) throw std::runtime_error(report.error);
    std::string files;
    for (const std::string& file : report.written)
      files += (files.empty() ? "" : ", ") + fs::path(file).filename().string();
    std::fprintf(stderr, "Wrote %s into %s\n", files.c_str(),
                 Absolute(outputs.views->folder).c_str());
  }
  if (!outputs.datapad.empty()) {
    Kymora::DataPadTableOptions pad{outputs.datapad, "ratemeter", nullptr};
    // The Rate Meter shows a fresh analysis only, as its command makes one: opened first, so
    // that the views opened after it show the stored analysis.
    pad.opened = [&session](const std::string& fileName) {
      if (fileName == "ratemeter") session.Analyze();
    };
    const Kymora::DataPadTableReport report = Kymora::WriteDataPadTable(session.Document(), pad);
    if (!report.Ok()) throw std::runtime_error("--datapad: " + report.error);
    std::fprintf(stderr, "Wrote the data pad (%zu functions) into %s\n", report.rows,
                 Absolute(outputs.datapad).c_str());
  }
  return true;
}

// Guarded(): the work with Ctrl-C asking instead of killing, its failures as one line.
int Guarded(const std::function<int()>& work) {
  Kymora::InterruptScope interrupts;
  try {
    return work();
  } catch (const UsageError& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitFailed;
  }
}

int Analyze(const AnalysisOptions& options, const std::string& moduleName) {
  DetectionChoice choice = ChoiceOf(options);
  const std::vector<UnitDrawing> units = UnitDrawingsOf(options);
  const std::optional<UnitChannelChoice> unitChannel = UnitChannelChoiceOf(options);
  const Outputs outputs = OutputsOf(options);
  Kymora::Recording recording = LoadRecordingOf(options.recording);
  CheckAgainstRecording(choice, options, recording);
  ModuleSession module;
  if (!module.Load(moduleName)) return kExitFailed;
  const std::string name = SourceName(recording);
  AnalysisSession session(Kymora::RecordingDocument::Make(std::move(recording)));
  std::fprintf(stderr, "Analysing %s of %s\n",
               ChannelText(session.Document().TheRecording(), choice.channel).c_str(),
               RecordingName(options.recording).c_str());
  session.ApplySettings(choice);
  session.Analyze();
  MakeUnits(session, choice.channel, choice.threshold, units);
  if (unitChannel) {
    // Made before the results: a saved document keeps the channel.
    const int computed = MakeUnitChannel(session, *unitChannel);
    const std::string& named = session.Document().TheRecording().Channel(computed).name;
    std::fprintf(stderr, "Made channel %d \"%s\" of unit %d\n", computed + 1, named.c_str(),
                 unitChannel->unit);
    if (!unitChannel->exportPath.empty()) {
      ExportUnitChannel(session, computed, *unitChannel);
      std::fprintf(stderr, "Exported %s\n", Absolute(unitChannel->exportPath).c_str());
    }
  }
  return WriteResults(session, choice.channel, name, outputs) ? kExitDone : kExitFailed;
}

// ClassListing(): every registered class object, in registration order (the module registers
// its own newest first), with its type id and category.
std::string ClassListing() {
  const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
  std::string listing =
      "Registered class objects, in registration order: " + std::to_string(classes.size()) + "\n";
  for (const zeb::ClassObjectInfo& info : classes) {
    char typeId[16];
    std::snprintf(typeId, sizeof typeId, "0x%08X", static_cast<unsigned>(info.typeId));
    listing += std::string("  ") + typeId + "  " + platform::Utf16ToUtf8(info.name) + "  " +
               (info.category ? FormatGuidNarrow(*info.category) : std::string("no category")) +
               "\n";
  }
  return listing;
}

}  // namespace

int RunAnalyze(const AnalysisOptions& options, const std::string& moduleName) {
  return Guarded([&] { return Analyze(options, moduleName); });
}

int RunOpen(const std::string& kymoFile, const std::string& outFolder,
            const std::string& moduleName) {
  return Guarded([&] {
    ModuleSession module;
    if (!module.Load(moduleName)) return kExitFailed;
    Kymora::KymoOpened opened = Kymora::OpenKymoFile(kymoFile);
    for (const std::string& warning : opened.warnings)
      std::fprintf(stderr, "kymora: %s\n", warning.c_str());
    AnalysisSession session(std::move(opened.document));
    CheckInterrupt();
    const int channel = session.AnalysedChannel();
    if (channel == 0) throw std::runtime_error(kymoFile + " holds no analysed channel");
    const Kymora::Recording& recording = session.Document().TheRecording();
    std::fprintf(stderr, "Opened %s: %s analysed\n", Absolute(kymoFile).c_str(),
                 ChannelText(recording, channel).c_str());
    return WriteResults(session, channel, SourceName(recording),
                        Outputs{outFolder, "", "", std::nullopt, std::nullopt, ""})
               ? kExitDone
               : kExitFailed;
  });
}

int RunSample(const AnalysisOptions& options, const std::string& chunk,
              const std::string& moduleName) {
  return Guarded([&] {
    const int chunkTicks = ParseInt("--chunk", chunk, 1);
    DetectionChoice choice = ChoiceOf(options);
    const Outputs outputs = OutputsOf(options);
    const Kymora::Recording source = LoadRecordingOf(options.recording);
    CheckAgainstRecording(choice, options, source);
    ModuleSession module;
    if (!module.Load(moduleName)) return kExitFailed;
    std::vector<Kymora::ChannelInfo> channels;
    for (int channel = 0; channel < source.ChannelCount(); ++channel)
      channels.push_back(source.Channel(channel));
    AnalysisSession session(Kymora::RecordingDocument::Make(Kymora::Recording(channels)));
    std::fprintf(stderr, "Sampling %s in chunks of %d, analysing %s\n",
                 RecordingName(options.recording).c_str(), chunkTicks,
                 ChannelText(source, choice.channel).c_str());
    session.ApplySettings(choice);
    session.TurnOnAnalyzeWhileSampling();
    Kymora::SamplingOptions sampling;
    sampling.chunkTicks = chunkTicks;
    sampling.keepGoing = [] { return !Kymora::InterruptRequested(); };
    const Kymora::SamplingReport report = Kymora::RunSampling(session.Document(), source, sampling);
    CheckInterrupt();
    if (report.refused) {
      throw std::runtime_error("sampling was refused" +
                               (report.refusal.empty()
                                    ? std::string()
                                    : ": " + platform::Utf16ToUtf8(report.refusal)));
    }
    return WriteResults(session, choice.channel, "sampled from " + SourceName(source), outputs)
               ? kExitDone
               : kExitFailed;
  });
}

int RunDemo(const std::string& outFolder, const std::string& moduleName) {
  return Guarded([&] {
    AnalysisOptions options;
    options.out = outFolder;
    options.nex = (fs::path(outFolder) / "spikes.nex").string();
    options.save = (fs::path(outFolder) / "demo.kymo").string();
    DetectionChoice choice = ChoiceOf(options);
    Kymora::Recording recording = LoadRecordingOf(options.recording);
    CheckAgainstRecording(choice, options, recording);
    ModuleSession module;
    if (!module.Load(moduleName)) return kExitFailed;
    std::fprintf(stderr, "Loaded %s\n", module.Path().c_str());
    if (!WriteStandardOutput(ClassListing())) return kExitFailed;
    // The folder comes first: the saved document goes into it.
    std::error_code error;
    fs::create_directories(outFolder, error);
    const std::string name = SourceName(recording);
    AnalysisSession session(Kymora::RecordingDocument::Make(std::move(recording)));
    session.ApplySettings(choice);
    session.Analyze();
    return WriteResults(session, choice.channel, name, OutputsOf(options)) ? kExitDone
                                                                           : kExitFailed;
  });
}

}  // namespace kymora_cli
