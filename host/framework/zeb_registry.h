// What the framework library (libZeb.so) keeps, for the host and its tests: the framework's
// class object, the class objects and message classes that modules registered, the class
// numbers handed out, and the drop of every registration before modules are unloaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/zeb_framework.h"

// The library exports its entry point and this query API only.
#define ZEB_API __attribute__((visibility("default")))

namespace zeb {

// FrameworkClassObject(): the class object of CLSID_ZEBFrameWork, without a reference. It
// lives as long as the library; the host registers it before it loads modules.
ZEB_API IUnknown* FrameworkClassObject();

struct ClassObjectInfo {
  uint32_t typeId;
  std::optional<GUID> category;
  std::u16string name;
};

// RegisteredClassObjects(): every registered class object, in registration order.
ZEB_API std::vector<ClassObjectInfo> RegisteredClassObjects();

// FindClassObject(): the newest class object registered under a type id, or null.
ZEB_API ComPtr<IZEBClassObject> FindClassObject(uint32_t typeId);

// ClassObjectsOfCategory(): the class objects of a category, in registration order.
ZEB_API std::vector<ComPtr<IZEBClassObject>> ClassObjectsOfCategory(const GUID& category);

struct MessageClassInfo {
  uint32_t id;
  std::u16string name;
};

// RegisteredMessageClasses(): every registered message class, in registration order.
ZEB_API std::vector<MessageClassInfo> RegisteredMessageClasses();

// ClassNumberOf(): the class number given to a GUID, or 0 when none was asked for yet.
ZEB_API uint16_t ClassNumberOf(const GUID& guid);

// ObservationCount(): the (subject, observer) pairs the observer registry holds.
ZEB_API size_t ObservationCount();

// DropRegistrations(): releases every registered class object and message class and
// forgets the observations; returns the number of objects released. The host calls it before
// it unloads the modules whose objects these are.
ZEB_API size_t DropRegistrations();

}  // namespace zeb
