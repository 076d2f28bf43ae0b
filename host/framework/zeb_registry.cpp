#include "host/framework/zeb_registry.h"

#include "host/framework/framework_object.h"

namespace zeb {

IUnknown* FrameworkClassObject() {
  return static_cast<IZEBObjectFactory*>(&Framework::Instance());
}

std::vector<ClassObjectInfo> RegisteredClassObjects() {
  return Framework::Instance().ClassObjects();
}

ComPtr<IZEBClassObject> FindClassObject(uint32_t typeId) {
  return Framework::Instance().FindClassObject(typeId);
}

std::vector<ComPtr<IZEBClassObject>> ClassObjectsOfCategory(const GUID& category) {
  return Framework::Instance().ClassObjectsOfCategory(category);
}

std::vector<MessageClassInfo> RegisteredMessageClasses() {
  return Framework::Instance().MessageClasses();
}

uint16_t ClassNumberOf(const GUID& guid) { return Framework::Instance().ClassNumberOf(guid); }

size_t ObservationCount() { return Framework::Instance().ObservationCount(); }

size_t DropRegistrations() { return Framework::Instance().DropRegistrations(); }

}  // namespace zeb

// The library's class-object entry point, through which a module that finds no framework
// registered loads this one.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID iid,
                                                                            void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_ZEBFrameWork) return CLASS_E_CLASSNOTAVAILABLE;
  return zeb::FrameworkClassObject()->QueryInterface(iid, out);
}
