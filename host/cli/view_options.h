// The options of `kymora analyze` that write the module's analysis views as files
// (host/view_pictures.h): the folder, one view, the size, and the host's view settings the
// views start with. Kept as typed, read into the views' options when the analysis is done.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "host/view_pictures.h"

namespace kymora_cli {

struct ViewOutputOptions {
  std::string views;  // the folder; empty: no views written
  std::string view;
  std::string size = "800x500";
  std::string binWidth;
  std::string paging;
  std::string statistics;
};

// AddViewOptions(): --views and the options that go with it, with their help texts.
void AddViewOptions(CLI::App& command, ViewOutputOptions& options);

// ViewPicturesOf(): the options read; nothing without --views. Throws UsageError naming the
// option for a malformed value, or for an option given without --views.
std::optional<Kymora::ViewPictureOptions> ViewPicturesOf(const ViewOutputOptions& options);

}  // namespace kymora_cli
