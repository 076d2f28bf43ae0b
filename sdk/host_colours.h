// The host's colour service: the fixed table of display colours that the host's display
// preferences name by index. The document site and the application object answer it; the
// module's views take their graticule colour through it.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/gdi/gdi_types.h"

struct IHostColourService : IUnknown {
  static constexpr IID kIid = MakeGuid("{4EBE8A1C-A218-4A6C-A970-12116A1A59BC}");
  using Base = IUnknown;
  // *colour: entry index of the host's colour table (host/framework/host_colours.h),
  // 0x00BBGGRR. E_INVALIDARG, with *colour left alone, for an index past the table's end.
  virtual HRESULT GetColour(uint32_t index, COLORREF* colour) = 0;  // 3
};
