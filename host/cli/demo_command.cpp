#include "host/cli/demo_command.h"

#include <cstdio>
#include <filesystem>

#include "host/cli/analysis_steps.h"
#include "host/cli/command_line.h"
#include "host/cli/module_session.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/codepage.h"
#include "platform/com/guid.h"

namespace kymora_cli {
namespace {

namespace fs = std::filesystem;

// ClassListing(): every registered class object, in registration order (the module registers
// its own newest first), with its type id and category.
std::string ClassListing() {
  const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
  std::string listing =
      "Registered class objects, in registration order: " + std::to_string(classes.size()) + "\n";
  for (const zeb::ClassObjectInfo& info : classes) {
    char typeId[16];
    std::snprintf(typeId, sizeof typeId, "0x%08X", static_cast<unsigned>(info.typeId));
    listing += std::string("  ") + typeId + "  " + platform::Utf16ToUtf8(info.name) + "  " +
               (info.category ? FormatGuidNarrow(*info.category) : std::string("no category")) +
               "\n";
  }
  return listing;
}

}  // namespace

int RunDemo(const std::string& outFolder, const std::string& moduleName) {
  return Guarded([&] {
    AnalysisOptions options;
    options.out = outFolder;
    options.nex = (fs::path(outFolder) / "spikes.nex").string();
    options.save = (fs::path(outFolder) / "demo.kymo").string();
    DetectionChoice choice = ChoiceOf(options);
    Kymora::Recording recording = LoadRecordingOf(options.recording);
    CheckAgainstRecording(choice, options, recording);
    ModuleSession module;
    if (!module.Load(moduleName)) return kExitFailed;
    std::fprintf(stderr, "Loaded %s\n", module.Path().c_str());
    if (!WriteStandardOutput(ClassListing())) return kExitFailed;
    // The folder comes first: the saved document goes into it.
    std::error_code error;
    fs::create_directories(outFolder, error);
    const std::string name = SourceName(recording);
    AnalysisSession session(Kymora::RecordingDocument::Make(std::move(recording)));
    session.ApplySettings(choice);
    session.Analyze();
    return WriteResults(session, choice.channel, name, OutputsOf(options)) ? kExitDone
                                                                           : kExitFailed;
  });
}

}  // namespace kymora_cli
