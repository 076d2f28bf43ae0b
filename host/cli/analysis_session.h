// The analysis of one recording as a person does it in the host: the module's analysis
// document over a recording document, worked only through its commands. The settings go in
// through the Settings command's dialog, filled by the UI script; Analyze, Export to
// NeuroExplorer and Analyze while sampling are chosen with ExecuteCommand, the export's save
// dialog answered by the script. What the analysis found is read back as the events of the
// detector calculation the document installed in the recording.
//
//   kymora_cli::AnalysisSession session(Kymora::RecordingDocument::Make(std::move(recording)));
//   session.ApplySettings(settings);
//   session.Analyze();
//   for (const Kymora::DetectedSpike& spike : session.Spikes(settings.channel)) ...
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/recording_document.h"
#include "host/spike_detect.h"

namespace kymora_cli {

// CancelledError: Ctrl-C stopped the work.
class CancelledError : public std::runtime_error {
 public:
  CancelledError() : std::runtime_error("cancelled by Ctrl-C") {}
};

// The module's own ids, as the host knows them from the module's documentation.
inline constexpr GUID kSpikeDocGuid = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");

// The indexes of the analysis document's commands and messages in its id family.
enum class DocumentCommand : uint16_t {
  kExportNex = 7,
  kAnalyze = 13,
  kReselect = 18,
  kSettings = 16,
  kAnalyzeWhileSampling = 19,
  kDiscriminator = 15,
};
inline constexpr uint16_t kAnalyzeMessageIndex = 1;  // NV_Analyze

// A stretch of the recording, the end not included.
struct Selection {
  TickPosition start;
  TickPosition end;
};

// DetectionChoice: what a person enters in the settings dialog. Channels count from 1; times
// in seconds; the threshold in the values of the channel's samples.
struct DetectionChoice {
  int channel = 1;
  double threshold = 0.2;
  double pretrigger = 0.001;
  double total = 0.004;
  bool negative = false;
  bool biphasic = true;
  std::optional<Selection> selection;  // none: the whole channel
};

class AnalysisSession {
 public:
  // Over a recording document: the module documents are attached unless they are already
  // (an opened .kymo). Throws std::runtime_error when none of them is the analysis document
  // (the module registered no document class with its commands).
  explicit AnalysisSession(ComPtr<Kymora::RecordingDocument> document);
  // Closes the module documents.
  ~AnalysisSession();
  AnalysisSession(const AnalysisSession&) = delete;
  AnalysisSession& operator=(const AnalysisSession&) = delete;

  Kymora::RecordingDocument& Document() { return *document_.Get(); }

  // ApplySettings(): the selection (when chosen) made the host's, then the Settings command,
  // whose dialog the script fills with the choice and closes with OK. Throws
  // std::runtime_error with the dialog's message when it refuses the values.
  void ApplySettings(const DetectionChoice& choice);
  // Analyze(): the Analyze command; throws when its NV_Analyze message did not come back
  // through the router to a handler. The messages routed meanwhile stay recorded.
  void Analyze();
  // ExportNex(): Export to NeuroExplorer, the save dialog answered with path (cancelled when
  // empty). Throws with the module's message when the export failed.
  void ExportNex(const std::string& path);
  // TurnOnAnalyzeWhileSampling(): the switch's command, chosen while it is off.
  void TurnOnAnalyzeWhileSampling();
  // OpenDiscriminator(): the Discriminator command, which asks the host for the view.
  void OpenDiscriminator() { Execute(DocumentCommand::kDiscriminator, "Discriminator"); }

  // DetectorOf(): the detector calculation the document keeps for the channel (from 1): its
  // calculation of the module's "SpikeDet" that reads the channel; -1 when it has none.
  int DetectorOf(int channel) const;
  // AnalysedChannel(): the channel (from 1) the document analysed: Reselect Analyzed Data
  // shows its analysed range as the selection on that channel. 0, the selection as it was,
  // when the command is disabled (nothing is analysed) or selects nothing.
  int AnalysedChannel();
  // ReadSpikes(): every event of the detector calculation of the channel, in record and tick
  // order, handed to found. Throws when there is no detector or the recording's file failed.
  void ReadSpikes(int channel, const std::function<void(const Kymora::DetectedSpike&)>& found);

  // CommandId(): the id of one of the document's commands (its family's class number and the
  // index).
  static uint32_t CommandId(uint16_t index);

 private:
  // Execute(): one command chosen; throws when the module registered no command of that id.
  void Execute(DocumentCommand command, const char* name);

  ComPtr<Kymora::RecordingDocument> document_;
};

// CheckInterrupt(): throws CancelledError once Ctrl-C was pressed.
void CheckInterrupt();

}  // namespace kymora_cli
