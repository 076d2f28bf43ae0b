// kymora: the host program. `kymora demo` loads the Neuvane module and lists the class
// objects it registered with the framework.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "platform/codepage.h"

namespace {

constexpr char kDefaultModule[] = "libneuvane.so";

std::string CategoryText(const std::optional<GUID>& category) {
  return category ? FormatGuidNarrow(*category) : std::string("no category");
}

int RunDemo(const std::string& moduleName) {
  const std::optional<std::string> path = kymora::FindModule(moduleName);
  if (!path) {
    std::string folders;
    for (const std::string& folder : kymora::ModuleSearchFolders())
      folders += (folders.empty() ? "" : ", ") + folder;
    std::fprintf(stderr, "kymora: module %s not found (looked in %s)\n", moduleName.c_str(),
                 folders.c_str());
    return 1;
  }
  kymora::ModuleLoader loader;
  std::string error;
  if (!loader.Load(*path, error)) {
    std::fprintf(stderr, "kymora: %s\n", error.c_str());
    return 1;
  }
  const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
  std::printf("Loaded %s\n", path->c_str());
  std::printf("Registered class objects, newest first: %zu\n", classes.size());
  for (const zeb::ClassObjectInfo& info : classes) {
    std::printf("  0x%08X  %s  %s\n", static_cast<unsigned>(info.typeId),
                platform::Utf16ToUtf8(info.name).c_str(), CategoryText(info.category).c_str());
  }
  loader.Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Kymora: the data-acquisition host that runs the Neuvane module"};
  app.require_subcommand(1);

  std::string moduleName = kDefaultModule;
  CLI::App* demo =
      app.add_subcommand("demo", "Load the module and list the class objects it registers");
  demo->add_option("--module", moduleName,
                   "Module library: a file name looked up in $KYMORA_MODULE_PATH and the "
                   "program's folder, or a path")
      ->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  if (demo->parsed()) return RunDemo(moduleName);
  return 1;
}
