// `kymora analyze --unit-channel UNIT --mode spikes|frequency --export FILE.csv|FILE.edf`: a
// unit's spikes or instantaneous frequency as a computed channel, made as a person makes it:
// the module's channel calculation class edits its settings in its dialog (the UI script
// choosing the unit and the mode, OK), the host adds a channel named after the unit, makes
// the calculation on it and sets it up; the computed channel is then exported.
//
//   std::optional<UnitChannelChoice> unit = UnitChannelChoiceOf(options);  // before any work
//   const int channel = MakeUnitChannel(session, *unit);
//   ExportUnitChannel(session, channel, *unit);
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "host/cli/analysis_options.h"
#include "host/cli/analysis_session.h"

namespace kymora_cli {

// UnitChannelChoice: the options read. The unit is its id, as spikes.csv writes it.
struct UnitChannelChoice {
  int32_t unit = 0;
  bool frequency = false;
  std::string exportPath;  // empty: none (the channel is then only saved, with --save)
  bool edf = false;
};

// AddUnitChannelOptions(): --unit-channel and --export on analyze.
void AddUnitChannelOptions(CLI::App& command, AnalysisOptions& options);

// UnitChannelChoiceOf(): the options read, none without --unit-channel; throws UsageError for
// a malformed unit, an export that is neither .csv nor .edf, --export without --unit-channel,
// or a unit channel with nowhere to go (neither --export nor --save).
std::optional<UnitChannelChoice> UnitChannelChoiceOf(const AnalysisOptions& options);

// MakeUnitChannel(): the new computed channel (0-based) of the analysed document; throws
// std::runtime_error when the module has no channel calculation, its dialog does not list
// the unit or refuses (with its message), or the set-up fails.
int MakeUnitChannel(AnalysisSession& session, const UnitChannelChoice& choice);

// ExportUnitChannel(): the computed channel into choice.exportPath; throws with one line
// naming the file.
void ExportUnitChannel(AnalysisSession& session, int channel, const UnitChannelChoice& choice);

}  // namespace kymora_cli
