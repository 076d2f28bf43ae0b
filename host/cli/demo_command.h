// `kymora demo`: the registered class objects listed, then analyze on the built-in synthetic
// recording into a folder, with spikes.nex and demo.kymo beside the tables.
#pragma once

#include <string>

namespace kymora_cli {

int RunDemo(const std::string& outFolder, const std::string& moduleName);

}  // namespace kymora_cli
