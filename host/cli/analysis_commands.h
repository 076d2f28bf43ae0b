// The subcommands that analyse through the module's analysis document: `analyze` (a
// recording), `open` (a saved .kymo, its analysis restored) and `sample` (a recording replayed
// through a sampling run, analysed while it samples). Each writes spikes.csv and summary.txt,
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

}  // namespace kymora_cli
