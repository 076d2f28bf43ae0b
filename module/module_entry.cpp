#include "module/module_entry.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "framework/message_class.h"
#include "module/class_object_list.h"

namespace {

std::atomic<HINSTANCE> moduleInstance{nullptr};

}  // namespace

HINSTANCE ModuleInstance() { return moduleInstance.load(); }

BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) moduleInstance.store(instance);
  if (reason == DLL_PROCESS_DETACH) moduleInstance.store(nullptr);
  return TRUE;
}

HRESULT DllRegisterClassObjects(IUnknown* /*host*/) {
  // Nothing may pass the C entry point into the host.
  try {
    const HRESULT result = RegisterClassObjects();
    // The message classes' answers are not looked at: a refused class is simply missing.
    RegisterMessageClassObjects();
    return result;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "registration failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "registration failed\n");
  }
  return E_FAIL;
}
