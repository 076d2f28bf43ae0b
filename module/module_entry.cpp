#include "module/module_entry.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "framework/framework_access.h"
#include "framework/host_data_helpers.h"
#include "framework/message_class.h"
#include "module/class_object_list.h"
#include "module/module_class_objects.h"
#include "module/neuvane_general.h"
#include "platform/com/codepage.h"
#include "platform/owl/module.h"
#include "platform/win32/process.h"
#include "platform/win32/version_resource.h"

// The module's own class objects lie beside this code: a module built from it for tests has
// none, and its registration goes without them.
__attribute__((weak, visibility("hidden"))) void BuildDataPadClassObjects();
__attribute__((weak, visibility("hidden"))) HRESULT RegisterDocumentClass(IZEBObjectFactory*);
__attribute__((weak, visibility("hidden"))) HRESULT RegisterViewClasses(IZEBObjectFactory*);
__attribute__((weak, visibility("hidden"))) HRESULT RegisterEventDrawClass(IZEBObjectFactory*);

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
    // The data-pad function classes go into the class-object list on the first call only.
    if (BuildDataPadClassObjects) BuildDataPadClassObjects();
    HRESULT result = RegisterClassObjects();
    // Made anew at every call; the framework keeps the only references.
    IZEBObjectFactory* factory = FrameworkFactory();
    for (HRESULT (*step)(IZEBObjectFactory*) :
         {RegisterDocumentClass, RegisterViewClasses, RegisterEventDrawClass}) {
      if (step && FAILED(step(factory))) result = E_FAIL;
    }
    // Neither the message classes' answers nor the unit test's are looked at: the host runs
    // without them. Without the service the step is skipped; the class objects stay.
    if (!RegisterMessageClassObjects()) {
      std::fprintf(stderr,
                   "Neuvane: the host's framework has no message factory; the module's message "
                   "classes are not registered\n");
    }
    if (IUnitTestRegistry* registry = UnitTestRegistry()) {
      RegisterUnitTests(registry);
    } else {
      std::fprintf(stderr,
                   "Neuvane: the host has no unit-test registry; the module's unit test is not "
                   "registered\n");
    }
    return result;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "registration failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "registration failed\n");
  }
  return E_FAIL;
}
