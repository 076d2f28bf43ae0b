// The module's class-object list: class objects that live for the whole process link a
// ZEBClassObject node at the list head while they are constructed; the registration entry
// point hands every listed class object to the framework in one walk.
#pragma once

#include "sdk/zeb_framework.h"

// ZEBClassObject: the node a process-lifetime class object carries. Nodes are never removed;
// their owners are statics that live until the library is unloaded.
class ZEBClassObject {
 public:
  // The owning object's class-object interface, without an added reference.
  virtual IZEBClassObject* GetClassObject() = 0;

  ZEBClassObject* next;

 protected:
  // Pushes the node at the head of the list.
  ZEBClassObject();
  ~ZEBClassObject() = default;
  ZEBClassObject(const ZEBClassObject&) = delete;
  ZEBClassObject& operator=(const ZEBClassObject&) = delete;
};

// ClassObjectListHead(): the newest node, or null.
ZEBClassObject* ClassObjectListHead();

// RegisterClassObjects(): hands the class object of every node, newest first, to
// FrameworkFactory slot 6. S_OK when each was taken (also for an empty list, which fetches
// no framework service); E_FAIL when the framework cannot be had or refused one (the rest
// are still handed over).
HRESULT RegisterClassObjects();
