// The host as every kymora subcommand starts it: its texts and application object, the class
// objects of its own that modules look for (the axis factory, the progress display, the
// calculation classes), then the module library loaded and its document and view classes
// hooked up. The session drops it all again, modules last.
//
//   kymora_cli::ModuleSession session;
//   if (!session.Load("libneuvane.so")) return kExitFailed;  // the reason is printed
#pragma once

#include <string>

#include "host/module_loader.h"

namespace kymora_cli {

// The library loaded when no --module is given.
inline constexpr char kDefaultModule[] = "libneuvane.so";

// The host's application object: registered before any module loads (modules read their
// settings and report their version through it) and revoked after the last one unloaded.
struct ApplicationRegistration {
  ApplicationRegistration();
  ~ApplicationRegistration();
  ApplicationRegistration(const ApplicationRegistration&) = delete;
  ApplicationRegistration& operator=(const ApplicationRegistration&) = delete;
};

class ModuleSession {
 public:
  ModuleSession() = default;
  // Unloads what is still loaded; a caller closes its documents first.
  ~ModuleSession();
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  // Load(): the host's class objects registered, then the module found in the search folders
  // (or at the path given) and loaded, its classes hooked up; false with the reason printed on
  // the standard error.
  bool Load(const std::string& moduleName);
  // Shutdown(): every registration dropped and the modules unloaded; runs once.
  void Shutdown();

  const std::string& Path() const { return path_; }
  kymora::ModuleLoader& Loader() { return loader_; }

 private:
  ApplicationRegistration application_;  // outlives the loader
  kymora::ModuleLoader loader_;
  std::string path_;
  bool loaded_ = false;
};

}  // namespace kymora_cli
