// The module library's entry points as the host calls them: the load and unload notification
// (DllMain) and the registration of the module's class objects (DllRegisterClassObjects).
#pragma once

#include "platform/com/unknown.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

class TModule;

// ModuleInstance(): the module's own handle, given by the load notification; null before.
HINSTANCE ModuleInstance();
// ModuleObject(): the window library's module of this library, which its view classes make
// their windows with: made by the load notification and deleted by the unload; null outside.
TModule* ModuleObject();

extern "C" {
// Attach makes the module object and reports the module's version to the host; detach deletes
// the module object. Answers TRUE for every reason.
__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason,
                                                    void* reserved);
// Registers with the host, in this order: the class-object list (the data-pad function
// classes, built by the first call, then the calculation classes), a new document class, new
// view classes and a new draw class with the framework; the message classes with its message
// factory; a new unit test with the unit-test registry. host is not used. A missing message
// factory or registry skips that step with a line on the standard error. S_OK; E_FAIL when a
// class object was refused (the rest are registered) or the registration threw.
__attribute__((visibility("default"))) HRESULT DllRegisterClassObjects(IUnknown* host);
}
