#include "host/cli/module_session.h"

#include <cstdio>
#include <optional>

#include "host/axis_factory.h"
#include "host/calc_framework.h"
#include "host/calc_objects.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "host/progress_display.h"
#include "host/texts/host_strings.h"

namespace kymora_cli {
namespace {

// RegisterHostClassObjects(): the host's own class objects that modules find by type id,
// registered once the framework is and before the module loads. The module analyses only
// under a progress display and installs its detectors through the calculation classes.
void RegisterHostClassObjects() {
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  if (FAILED(Kymora::RegisterAxisFactory(factory.Get(), ids.Get())))
    std::fprintf(stderr, "kymora: the axis factory could not be registered\n");
  if (FAILED(Kymora::RegisterProgressDisplay(factory.Get(), ids.Get())))
    std::fprintf(stderr, "kymora: the progress display could not be registered\n");
  if (FAILED(Kymora::RegisterCalculationClasses(factory.Get(), ids.Get())))
    std::fprintf(stderr, "kymora: the calculation classes could not be registered\n");
  // What the module's channel calculations aggregate and read.
  if (FAILED(Kymora::RegisterCalcFrameworkClasses(factory.Get(), ids.Get())))
    std::fprintf(stderr, "kymora: the calculation framework could not be registered\n");
}

}  // namespace

ApplicationRegistration::ApplicationRegistration() {
  kymora::RegisterHostStrings();
  zeb::RegisterApplicationObject();
}

ApplicationRegistration::~ApplicationRegistration() { zeb::RevokeApplicationObject(); }

ModuleSession::~ModuleSession() { Shutdown(); }

bool ModuleSession::Load(const std::string& moduleName) {
  const std::optional<std::string> path = kymora::FindModule(moduleName);
  if (!path) {
    std::string folders;
    for (const std::string& folder : kymora::ModuleSearchFolders())
      folders += (folders.empty() ? "" : ", ") + folder;
    std::fprintf(stderr, "kymora: module %s not found (looked in %s)\n", moduleName.c_str(),
                 folders.c_str());
    return false;
  }
  RegisterHostClassObjects();
  loaded_ = true;
  std::string error;
  if (!loader_.Load(*path, error)) {
    std::fprintf(stderr, "kymora: %s\n", error.c_str());
    return false;
  }
  path_ = *path;
  // The document and view classes the module registered are hooked up once.
  zeb::ConnectClassObjects();
  return true;
}

void ModuleSession::Shutdown() {
  if (!loaded_) return;
  loaded_ = false;
  loader_.Shutdown();
}

}  // namespace kymora_cli
