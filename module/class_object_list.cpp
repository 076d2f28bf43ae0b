#include "module/class_object_list.h"

#include "framework/framework_access.h"

namespace {

// Set before any dynamic initialisation, so that class objects of every source file find it.
constinit ZEBClassObject* classObjectListHead = nullptr;

}  // namespace

ZEBClassObject::ZEBClassObject() : next(classObjectListHead) { classObjectListHead = this; }

ZEBClassObject* ClassObjectListHead() { return classObjectListHead; }

HRESULT RegisterClassObjects() {
  HRESULT result = S_OK;
  for (ZEBClassObject* node = classObjectListHead; node; node = node->next) {
    IZEBObjectFactory* factory = FrameworkFactory();
    if (!factory || FAILED(factory->RegisterClassObject(node->GetClassObject()))) result = E_FAIL;
  }
  return result;
}
