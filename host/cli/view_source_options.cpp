/*
 * Registers --stimulus and --reference as plain strings and later turns them into the UTF-16 names
 * of a ViewSourceOptions, leaving a source that was not given unset.
 */
#include "host/cli/view_source_options.h"

#include "host/cli/command_line.h"
#include "platform/com/codepage.h"

namespace kymora_cli {

void AddViewSourceOptions(CLI::App& command, ViewSourceTexts& options) {
  command
      .add_option("--stimulus", options.stimulus,
                  "With --views: the PSTH's stimulus channel, chosen in its paging dialog with "
                  "\"Stimulus events\" as the sweep source (one of the recording's event "
                  "channels or calculations, by the name the dialog lists)")
      ->type_name("NAME");
  command
      .add_option("--reference", options.reference,
                  "With --views: the Cross-correlation's reference source, chosen in its paging "
                  "dialog (a unit's channel or another event channel, by the name the dialog "
                  "lists)")
      ->type_name("NAME");
}

// Having neither name is tested first, so a run without views passes as long as it asks for no
// source. When both are given without --views, the message names --stimulus.
std::optional<Kymora::ViewSourceOptions> ViewSourcesOf(const ViewSourceTexts& options,
                                                       bool views) {
  if (options.stimulus.empty() && options.reference.empty()) return std::nullopt;
  if (!views)
    throw UsageError(std::string(options.stimulus.empty() ? "--reference" : "--stimulus") +
                     " is given without --views");
  Kymora::ViewSourceOptions out;
  // Each field is assigned only for a name that was typed, which keeps "not given" distinct from a
  // given name.
  if (!options.stimulus.empty()) out.stimulus = platform::Utf8ToUtf16(options.stimulus);
  if (!options.reference.empty()) out.reference = platform::Utf8ToUtf16(options.reference);
  return out;
}

}  // namespace kymora_cli
