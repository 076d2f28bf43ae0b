// Ids of commands, messages, notifications and class types: (class number << 16) | index,
// where the host's message-id service gives each family GUID a class number once per process.
//
//   inline constexpr GUID kMyFamily = MakeGuid("{...}");
//   uint32_t id = MsgIdClass<kMyFamily, 1>::Id();
#pragma once

#include <cstdint>

#include "framework/framework_access.h"
#include "sdk/zeb_ids.h"

namespace framework_detail {

// Thrown inside a static's initialisation so that the static stays unset and the next call
// asks the service again.
struct ClassNumberUnavailable {};

// The service's class number of guid; throws ClassNumberUnavailable when the service cannot
// be had or refuses.
uint16_t RequestClassNumber(const GUID& guid);

// The family's class number, asked once per process and shared by all its ids.
template <const GUID& Guid>
uint16_t CachedClassNumber() {
  static const uint16_t number = RequestClassNumber(Guid);
  return number;
}

}  // namespace framework_detail

// ClassNumber<Guid>(): the family's class number; 0 while the service cannot give it.
template <const GUID& Guid>
uint16_t ClassNumber() {
  try {
    return framework_detail::CachedClassNumber<Guid>();
  } catch (const framework_detail::ClassNumberUnavailable&) {
    return 0;
  }
}

// MsgIdClass<Guid, Index>: one id of a family, computed once per process; 0 while the
// message-id service cannot give the family's class number (nothing is kept then).
template <const GUID& Guid, unsigned Index>
class MsgIdClass {
  static_assert(Index <= 0xFFFF, "an id's index has 16 bits");

 public:
  static constexpr uint32_t kIndex = Index;

  // GetId(): writes the id into cell and returns the cell.
  static uint32_t& GetId(uint32_t& cell) {
    cell = Id();
    return cell;
  }

  static uint32_t Id() {
    try {
      static const uint32_t id =
          uint32_t{framework_detail::CachedClassNumber<Guid>()} << 16 | Index;
      return id;
    } catch (const framework_detail::ClassNumberUnavailable&) {
      return 0;
    }
  }
};

// FixedMsgIdClass<Id>: the getter of one of the framework's fixed ids, in the form of
// MsgIdClass, so that tables name fixed and family ids alike.
template <uint32_t FixedId>
class FixedMsgIdClass {
  static_assert(IsFixedId(FixedId), "a fixed id belongs to the framework's own families");

 public:
  static uint32_t& GetId(uint32_t& cell) {
    cell = FixedId;
    return cell;
  }
  static constexpr uint32_t Id() { return FixedId; }
};
