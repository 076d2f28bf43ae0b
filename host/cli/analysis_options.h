// The options of `kymora analyze` (and of `sample`, which takes the same): declared on a
// CLI11 command in one place, kept as the text typed, then read into what the settings
// dialog is given and checked against the recording. A later option is one more field, one
// more line in AddAnalysisOptions and its reading in ChoiceOf.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/cli/analysis_session.h"
#include "host/cli/discriminator_input.h"
#include "host/cli/view_options.h"
#include "host/cli/view_source_options.h"
#include "host/recording/recording.h"

namespace kymora_cli {

// AnalysisOptions: the values as typed; the defaults are the module's own settings.
struct AnalysisOptions {
  std::string recording;  // empty: the built-in synthetic recording
  std::string channel = "1";
  std::string threshold = "0.2";
  std::string pretrigger = "0.001";
  std::string total = "0.004";
  std::string polarity = "positive";
  // --mode, each value as typed: monophasic or biphasic, and with --unit-channel spikes or
  // frequency (none given: biphasic, spikes).
  std::vector<std::string> modes;
  std::string selection;
  std::string out = ".";
  std::string nex;
  std::string save;
  std::string datapad;
  // analyze's --contour and --template, (option, value) in the order typed.
  std::vector<std::pair<std::string, std::string>> units;
  ViewOutputOptions pictures;  // --views and its options
  ViewSourceTexts sources;     // --stimulus and --reference
  // analyze's --unit-channel and --export (host/cli/unit_channel.h).
  std::string unitChannel;
  std::string exportPath;
};

// AddAnalysisOptions(): RECORDING and every option above on the command, with its help text.
void AddAnalysisOptions(CLI::App& command, AnalysisOptions& options);

// AddUnitOptions(): --contour and --template (each repeatable) on analyze; CollectUnitOptions()
// takes their values, once parsed, into options.units in the order typed.
void AddUnitOptions(CLI::App& command);
void CollectUnitOptions(const CLI::App& command, AnalysisOptions& options);
// UnitDrawingsOf(): options.units read; throws UsageError naming the option.
std::vector<UnitDrawing> UnitDrawingsOf(const AnalysisOptions& options);

// ChoiceOf(): the options read; throws UsageError naming the option for a value that is
// malformed or out of its range.
DetectionChoice ChoiceOf(const AnalysisOptions& options);

// ModeOf(): which of two --mode values was given (first or second; fallback when neither);
// throws UsageError when both were.
std::string ModeOf(const AnalysisOptions& options, const char* first, const char* second,
                   const char* fallback);

// CheckAgainstRecording(): the channel, the selection and the spike window fit the recording
// (an end "R" becomes the end of record R); throws UsageError otherwise, and
// std::runtime_error for a recording without records.
void CheckAgainstRecording(DetectionChoice& choice, const AnalysisOptions& options,
                           const Kymora::Recording& recording);

// LoadRecordingOf(): the recording the option names (the synthetic one when empty); throws
// with one line when it cannot be read.
Kymora::Recording LoadRecordingOf(const std::string& recording);

// RecordingName(): how the summaries and messages name the recording.
std::string RecordingName(const std::string& recording);

}  // namespace kymora_cli
