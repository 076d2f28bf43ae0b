// The options of `kymora analyze` that choose the event sources of the module's PSTH and
// Cross-correlation views through their paging dialogs (host/view_sources.h) before the views
// are written as files: --stimulus NAME and --reference NAME, names the dialogs list.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "host/view_sources.h"

namespace kymora_cli {

struct ViewSourceTexts {
  std::string stimulus;
  std::string reference;
};

// AddViewSourceOptions(): --stimulus and --reference with their help texts.
void AddViewSourceOptions(CLI::App& command, ViewSourceTexts& options);

// ViewSourcesOf(): the sources to choose; nothing when neither is given. Throws UsageError for
// either given without --views (views is false).
std::optional<Kymora::ViewSourceOptions> ViewSourcesOf(const ViewSourceTexts& options,
                                                       bool views);

}  // namespace kymora_cli
