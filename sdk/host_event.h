// IHostEvent: an event the host's recording view hands its modules when the user selects
// it (notification 44): its type id and its index among the events of its channel. A host
// event that is a comment answers IKymoCommentEx too, which gives its position.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

struct IHostEvent : IUnknown {
  static constexpr IID kIid = MakeGuid("{5B7C2E14-9A63-4D0B-8F21-6C3E4A9D7B58}");
  using Base = IUnknown;
  virtual HRESULT GetEventTypeId(uint32_t* out) = 0;  // 6
  // The event's index; fails for an event the host cannot count.
  virtual HRESULT GetEventIndex(int32_t* out) = 0;    // 15
};
