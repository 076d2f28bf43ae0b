/*
 * Runs the three subcommands along one path: options are read and checked, the recording and then
 * the module are loaded, an AnalysisSession drives the module, and WriteResults turns its state
 * into the exit code. They differ in where the session comes from: Analyze has StartAnalysis build
 * it, RunOpen restores it from a saved document, and RunSample starts with an empty document that
 * a sampling run fills. Each body runs inside Guarded, so steps can simply throw.
 */
#include "host/cli/analysis_commands.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "host/cli/analysis_steps.h"
#include "host/cli/command_line.h"
#include "host/cli/module_session.h"
#include "host/cli/unit_channel.h"
#include "host/interrupt_watch.h"
#include "host/sampling_run.h"
#include "platform/com/codepage.h"

namespace kymora_cli {
namespace {

// Everything that depends only on the typed options and the recording is settled before the module
// is loaded, so a bad option is reported without starting it.
int Analyze(const AnalysisOptions& options, const std::string& moduleName) {
  DetectionChoice choice = ChoiceOf(options);
  const std::vector<UnitDrawing> units = UnitDrawingsOf(options);
  const std::optional<UnitChannelChoice> unitChannel = UnitChannelChoiceOf(options);
  const Outputs outputs = OutputsOf(options);
  Kymora::Recording recording = LoadRecordingOf(options.recording);
  CheckAgainstRecording(choice, options, recording);
  // Declared before the session, hence destroyed after it: the session's destructor still closes
  // the module's documents while this object is alive.
  ModuleSession module;
  if (!module.Load(moduleName)) return kExitFailed;
  // Taken now because the recording is moved into the session just below.
  const std::string name = SourceName(recording);
  std::unique_ptr<AnalysisSession> analysis =
      StartAnalysis(std::move(recording), choice, RecordingName(options.recording), units);
  AnalysisSession& session = *analysis;
  if (unitChannel) {
    // Made before the results: a saved document keeps the channel.
    const int computed = AddUnitChannel(session, *unitChannel);
    if (!unitChannel->exportPath.empty()) ExportUnitChannelFile(session, computed, *unitChannel);
  }
  return WriteResults(session, choice.channel, name, outputs) ? kExitDone : kExitFailed;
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
    int channel = 0;
    const std::unique_ptr<AnalysisSession> session = OpenSavedAnalysis(kymoFile, &channel);
    return WriteResults(*session, channel, SourceName(session->Document().TheRecording()),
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
    // The document gets the source's channels but no records; the sampling run supplies the data.
    AnalysisSession session(Kymora::RecordingDocument::Make(Kymora::Recording(channels)));
    std::fprintf(stderr, "Sampling %s in chunks of %d, analysing %s\n",
                 RecordingName(options.recording).c_str(), chunkTicks,
                 ChannelText(source, choice.channel).c_str());
    // Settings and the analyse-while-sampling switch must both be in place before RunSampling, or
    // the data would arrive with nothing analysing it.
    session.ApplySettings(choice);
    session.TurnOnAnalyzeWhileSampling();
    Kymora::SamplingOptions sampling;
    sampling.chunkTicks = chunkTicks;
    sampling.keepGoing = [] { return !Kymora::InterruptRequested(); };
    const Kymora::SamplingReport report = Kymora::RunSampling(session.Document(), source, sampling);
    // An interrupted run comes back from RunSampling like a finished one, so this throws before a
    // partial recording is written as a result.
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

}  // namespace kymora_cli
