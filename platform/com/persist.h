// IPersist and IPersistStreamInit: how an object hands its state to a host that stores it in
// a stream of its own. The analysis document's settings object is one; the host keeps it.
#pragma once

#include "platform/com/stream.h"

struct IPersist : IUnknown {
  static constexpr IID kIid = MakeGuid("{0000010C-0000-0000-C000-000000000046}");
  using Base = IUnknown;
  virtual HRESULT GetClassID(CLSID* out) = 0;                                 // 3
};

struct IPersistStreamInit : IPersist {
  static constexpr IID kIid = MakeGuid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");
  using Base = IPersist;
  // S_OK when the state changed since the last save, else S_FALSE.
  virtual HRESULT IsDirty() = 0;                                              // 4
  virtual HRESULT Load(IStream* stream) = 0;                                  // 5
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;                 // 6
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* out) = 0;                        // 7
  virtual HRESULT InitNew() = 0;                                              // 8
};
