#include "platform/com/class_registry.h"

#include <mutex>
#include <new>
#include <vector>

namespace {

struct Registration {
  DWORD cookie;
  CLSID clsid;
  IUnknown* object;  // one reference, released on revoke
  DWORD context;
};

struct Registry {
  std::mutex mutex;
  std::vector<Registration> entries;  // oldest first
  DWORD lastCookie = 0;
};

// Never destroyed: libraries may revoke their class objects while the process winds down.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

thread_local int oleDepth = 0;

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD /*flags*/,
                              DWORD* cookie) {
  if (!cookie) return E_INVALIDARG;
  *cookie = 0;
  if (!object || context == 0) return E_INVALIDARG;
  Registry& registry = TheRegistry();
  object->AddRef();
  {
    std::lock_guard lock(registry.mutex);
    try {
      // Zero means "no registration" to callers, and a cookie still in use is never reissued.
      DWORD next = registry.lastCookie;
      auto inUse = [&](DWORD c) {
        for (const Registration& r : registry.entries)
          if (r.cookie == c) return true;
        return false;
      };
      do {
        ++next;
      } while (next == 0 || inUse(next));
      registry.entries.push_back(Registration{next, clsid, object, context});
      registry.lastCookie = next;
      *cookie = next;
      return S_OK;
    } catch (const std::bad_alloc&) {
    }
  }
  object->Release();
  return E_OUTOFMEMORY;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  Registry& registry = TheRegistry();
  IUnknown* object = nullptr;
  {
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.entries.begin(); it != registry.entries.end(); ++it) {
      if (it->cookie == cookie && cookie != 0) {
        object = it->object;
        registry.entries.erase(it);
        break;
      }
    }
  }
  if (!object) return CO_E_OBJNOTREG;
  // Outside the lock: the last release may run code that revokes further objects.
  object->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* /*reserved*/, REFIID iid,
                         void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  Registry& registry = TheRegistry();
  IUnknown* object = nullptr;
  {
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.entries.rbegin(); it != registry.entries.rend(); ++it) {
      if (it->clsid == clsid && (it->context & context) != 0) {
        object = it->object;
        // Kept alive past the lock against a concurrent revoke.
        object->AddRef();
        break;
      }
    }
  }
  if (!object) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // An aggregated object can only be handed out as its inner IUnknown.
  if (outer && iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::kIid, factory.OutVoid());
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT OleInitialize(void* /*reserved*/) { return ++oleDepth == 1 ? S_OK : S_FALSE; }

void OleUninitialize() {
  if (oleDepth > 0) --oleDepth;
}

HRESULT CoInitialize(void* reserved) { return OleInitialize(reserved); }

void CoUninitialize() { OleUninitialize(); }

namespace platform {

int OleInitializeDepth() { return oleDepth; }

}  // namespace platform
