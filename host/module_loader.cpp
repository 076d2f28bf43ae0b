/*
 * Brings module libraries into the process and takes them out again in the reverse order. The
 * constructor publishes the host's two class objects, which a module may look up while it loads;
 * Load() then maps a library, runs its DllMain and lets it register its classes. Shutdown(), also
 * run by the destructor, undoes this from the modules' registrations down to the host's own
 * objects. The functions at the end find a module's path and use no loader state.
 */
#include "host/module_loader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/framework/unit_test_registry.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/class_registry.h"
#include "platform/com/codepage.h"
#include "platform/com/library.h"

namespace kymora {

namespace {

using DllRegisterClassObjectsFunction = HRESULT (*)(IUnknown* host);

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

// An HRESULT is signed, hence the cast: E_FAIL reads 0x80004005.
std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

ModuleLoader::ModuleLoader() {
  const HRESULT hr = CoRegisterClassObject(CLSID_ZEBFrameWork, zeb::FrameworkClassObject(),
                                           CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  // Zero marks an object that is not registered, which Shutdown() then skips.
  if (FAILED(hr)) cookie_ = 0;
  if (FAILED(CoRegisterClassObject(CLSID_UnitTestRegistry, zeb::UnitTestRegistryObject(),
                                   CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registryCookie_)))
    registryCookie_ = 0;
}

ModuleLoader::~ModuleLoader() { Shutdown(); }

bool ModuleLoader::Load(const std::string& path, std::string& error) {
  HMODULE handle = LoadLibraryW(platform::Utf8ToUtf16(path).c_str());
  if (!handle) {
    error = "cannot load " + path + ": " + platform::LastLoadError();
    return false;
  }
  auto registerClassObjects = reinterpret_cast<DllRegisterClassObjectsFunction>(
      GetProcAddress(handle, "DllRegisterClassObjects"));
  if (!registerClassObjects) {
    FreeLibrary(handle);
    error = path + " is not a module: it has no DllRegisterClassObjects";
    return false;
  }
  auto dllMain = reinterpret_cast<DllMainFunction>(GetProcAddress(handle, "DllMain"));
  // DllMain is optional. A module that refuses is freed before it is recorded, so it gets no
  // detach call.
  if (dllMain && !dllMain(reinterpret_cast<HINSTANCE>(handle), kProcessAttach, nullptr)) {
    FreeLibrary(handle);
    error = path + " refused to load";
    return false;
  }
  // Recorded before it registers anything: if that fails, Shutdown() still detaches and frees the
  // module.
  modules_.push_back(Module{path, handle, dllMain});

  HRESULT hr = E_FAIL;
  try {
    hr = registerClassObjects(zeb::FrameworkClassObject());
  } catch (const std::exception& e) {
    error = "registering the class objects of " + path + " failed: " + e.what();
    return false;
  } catch (...) {
    error = "registering the class objects of " + path + " failed";
    return false;
  }
  if (FAILED(hr)) {
    error = "registering the class objects of " + path + " failed with " + HexCode(hr);
    return false;
  }
  return true;
}

void ModuleLoader::Shutdown() {
  // The modules' objects are released while their code is still loaded.
  zeb::DropRegistrations();
  // Newest first, so a module goes before those loaded ahead of it.
  while (!modules_.empty()) {
    const Module module = modules_.back();
    modules_.pop_back();
    if (module.dllMain)
      module.dllMain(reinterpret_cast<HINSTANCE>(module.handle), kProcessDetach, nullptr);
    FreeLibrary(module.handle);
  }
  // Last: a module's unload code may still reach the framework.
  if (registryCookie_ != 0) CoRevokeClassObject(registryCookie_);
  // Cleared so that the destructor, after an explicit Shutdown(), revokes nothing twice.
  registryCookie_ = 0;
  if (cookie_ != 0) CoRevokeClassObject(cookie_);
  cookie_ = 0;
}

std::vector<std::string> ModuleSearchFolders() {
  std::vector<std::string> folders;
  if (const char* list = std::getenv("KYMORA_MODULE_PATH")) {
    std::string text(list);
    size_t start = 0;
    // Empty entries are skipped: "/a::/b" gives "/a" and "/b", and the loop ends when start
    // reaches 7, past the size of 6.
    while (start <= text.size()) {
      const size_t colon = text.find(':', start);
      const size_t end = colon == std::string::npos ? text.size() : colon;
      if (end > start) folders.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  const std::string own = platform::ProgramFolder();
  if (!own.empty()) folders.push_back(own);
  return folders;
}

std::optional<std::string> FindModule(const std::string& fileName) {
  if (fileName.empty()) return std::nullopt;
  // A name with a slash is a path and is not searched for.
  if (fileName.find('/') != std::string::npos) {
    if (access(fileName.c_str(), F_OK) == 0) return fileName;
    return std::nullopt;
  }
  for (const std::string& folder : ModuleSearchFolders()) {
    const std::string path = folder + "/" + fileName;
    // Tests existence only, so the first match wins even if it cannot be loaded.
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return std::nullopt;
}

}  // namespace kymora
