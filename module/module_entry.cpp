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
#include "platform/win32/version_resource.h"

// BuildDataPadClassObjects(): the module's data-pad function classes, linked into the
// class-object list on the first call. It lies beside the module's own class objects: a
// module built from this code for tests has none, and its export goes without them.
__attribute__((weak, visibility("hidden"))) void BuildDataPadClassObjects();

namespace {

std::atomic<HINSTANCE> moduleInstance{nullptr};
std::atomic<TModule*> moduleObject{nullptr};

}  // namespace

HINSTANCE ModuleInstance() { return moduleInstance.load(); }
TModule* ModuleObject() { return moduleObject.load(); }

BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    moduleInstance.store(instance);
    // No name: the module is known by its instance, which someone else loaded.
    delete moduleObject.exchange(new TModule(nullptr, instance, true));
    // Only stores the two queries: the host is asked when a dialog or popup needs it.
    InstallHostUiQueries();
    // The host reads the version from the module's resources (kymora --version).
    platform::RegisterVersionResource(
        instance, {platform::Utf8ToUtf16(NEUVANE_VERSION), u"Neuvane spike analysis"});
  }
  if (reason == DLL_PROCESS_DETACH) {
    platform::UnregisterModuleResources(instance);
    delete moduleObject.exchange(nullptr);
    moduleInstance.store(nullptr);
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
