// The subcommands that analyse through the module's analysis document: `analyze` (a
// recording), `open` (a saved .kymo, its analysis restored), `sample` (a recording replayed
// through a sampling run, analysed while it samples) and `demo` (analyze on the synthetic
// recording with a NEX export and a saved document). Each writes spikes.csv and summary.txt,
// prints the summary on the standard output and its status lines and errors on the standard
// error, and answers the exit code: 0 done, 1 failed or cancelled by Ctrl-C, 2 bad usage.
#pragma once

#include <string>

#include "host/cli/analysis_options.h"

namespace kymora_cli {

int RunAnalyze(const AnalysisOptions& options, const std::string& moduleName);

int RunOpen(const std::string& kymoFile, const std::string& outFolder,
            const std::string& moduleName);

int RunSample(const AnalysisOptions& options, const std::string& chunk,
              const std::string& moduleName);

// RunDemo(): the registered class objects listed, then analyze on the synthetic recording
// into outFolder with spikes.nex and demo.kymo beside the tables.
int RunDemo(const std::string& outFolder, const std::string& moduleName);

}  // namespace kymora_cli
