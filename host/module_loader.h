// The host's module loader: registers the framework's class object and the unit-test registry
// beside it, loads module libraries, gives each its load notification and lets it register its
// class objects; Shutdown() undoes all of it in reverse order. The kymora program and the host tests use it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/unknown.h"

namespace kymora {

class ModuleLoader {
 public:
  // Registers the framework's class object, so that modules find it and never load their own,
  // and the unit-test registry, where modules register their tests.
  ModuleLoader();
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  bool FrameworkRegistered() const { return cookie_ != 0; }

  // Load(): loads the module library at path (UTF-8), calls its load notification and its
  // DllRegisterClassObjects (given the framework's class object). False with a one-line reason in error when the library cannot
  // be loaded, is no module or refuses; a module whose registration failed stays loaded, as
  // some of its class objects may be registered.
  bool Load(const std::string& path, std::string& error);

  // Shutdown(): drops every registration, unloads the modules newest first (each after its
  // unload notification) and revokes the framework's class object and the registry. Runs once.
  void Shutdown();

  size_t ModuleCount() const { return modules_.size(); }
  // Handle(): the library of the module loaded index-th (from 0), as its load notification
  // got it; its resources are registered under it.
  HMODULE Handle(size_t index) const { return modules_.at(index).handle; }

 private:
  using DllMainFunction = BOOL (*)(HINSTANCE, DWORD, void*);

  struct Module {
    std::string path;
    HMODULE handle;
    DllMainFunction dllMain;  // null when the library has no load notification
  };

  DWORD cookie_ = 0;
  DWORD registryCookie_ = 0;
  std::vector<Module> modules_;
};

// ModuleSearchFolders(): the folders modules are looked for in: those $KYMORA_MODULE_PATH
// names (separated by ':'), then the program's own folder.
std::vector<std::string> ModuleSearchFolders();

// FindModule(): the path of a module library file in the search folders; a name with a '/'
// is taken as a path. Empty when there is no such file.
std::optional<std::string> FindModule(const std::string& fileName);

}  // namespace kymora
