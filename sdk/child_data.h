// IKymoDataChildData: data that a module attaches to a host recording, found again by its
// type id through the recording's channel container. The analysis document's spike store is
// one; the detector and the spike-event drawing find it that way.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

struct IKymoDataChildData : IUnknown {
  static constexpr IID kIid = MakeGuid("{D14754F8-65A9-4EF3-9D7B-1C7070A4FBE8}");
  using Base = IUnknown;
  virtual HRESULT GetTypeId(uint32_t* out) = 0;                                     // 3
  // A copy of the data with one reference; the four arguments are the host's and unused.
  virtual HRESULT Clone(void* reserved1, void* reserved2, void* reserved3, void* reserved4,
                        IKymoDataChildData** out) = 0;                              // 4
  // Host notifications; the module answers 0 and does nothing.
  virtual HRESULT HostOperation5() = 0;                                             // 5
  virtual HRESULT HostOperation6() = 0;                                             // 6
  virtual HRESULT HostOperation7() = 0;                                             // 7
};
