#include "module/module_entry.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "framework/framework_access.h"
#include "framework/host_data_helpers.h"
#include "framework/message_class.h"
#include "module/class_object_list.h"
#include "module/neuvane_general.h"
#include "platform/com/codepage.h"
#include "platform/owl/module.h"
#include "platform/win32/process.h"
#include "platform/win32/version_resource.h"

// BuildDataPadClassObjects(): the module's data-pad function classes, linked into the
// class-object list on the first call. It lies beside the module's own class objects: a
// module built from this code for tests has none, and its export goes without them.
__attribute__((weak, visibility("hidden"))) void BuildDataPadClassObjects();

namespace {

std::atomic<HINSTANCE> moduleInstance{nullptr};
std::atomic<TModule*> moduleObject{nullptr};

constexpr char16_t kDescription[] = u"Neuvane spike analysis";

// The version the host is told of at load: the project's, as a final release (a text the host
// takes; a development build's is not reported).
ModuleVersionInfo CompiledVersion() {
  ModuleVersionInfo version;
  version.fileVersionMs = uint32_t{NEUVANE_VERSION_MAJOR} << 16 | NEUVANE_VERSION_MINOR;
  version.fileVersionLs = uint32_t{NEUVANE_VERSION_PATCH} << 16;
  version.fileVersion = QMK::String(NEUVANE_VERSION " Final", 0);
  version.description = QMK::String(kDescription);
  return version;
}

}  // namespace

HINSTANCE ModuleInstance() { return moduleInstance.load(); }
TModule* ModuleObject() { return moduleObject.load(); }

BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  // Nothing may pass the entry routine into the host's loader.
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      moduleInstance.store(instance);
      // No name: the module is known by its instance, which someone else loaded.
      delete moduleObject.exchange(new TModule(nullptr, instance, true));
      DisableThreadLibraryCalls(instance);
      // Only stores the two queries: the host is asked when a dialog or popup needs it.
      InstallHostUiQueries();
      // The host reads the version from the module's resources (kymora --version).
      platform::RegisterVersionResource(
          instance, {platform::Utf8ToUtf16(NEUVANE_VERSION), kDescription});
      SetModuleVersionInfo(CompiledVersion());
      ReportModuleVersionToHost();
    }
    if (reason == DLL_PROCESS_DETACH) {
      platform::UnregisterModuleResources(instance);
      delete moduleObject.exchange(nullptr);
      moduleInstance.store(nullptr);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Neuvane: the load notification failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Neuvane: the load notification failed\n");
  }
  return TRUE;
}

HRESULT DllRegisterClassObjects(IUnknown* /*host*/) {
  // Nothing may pass the C entry point into the host.
  try {
    if (BuildDataPadClassObjects) BuildDataPadClassObjects();
    const HRESULT result = RegisterClassObjects();
    // The message classes' answers are not looked at: a refused class is simply missing.
    RegisterMessageClassObjects();
    // Nor is the unit test's: the host runs without it.
    RegisterUnitTests(UnitTestRegistry());
    return result;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "registration failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "registration failed\n");
  }
  return E_FAIL;
}
