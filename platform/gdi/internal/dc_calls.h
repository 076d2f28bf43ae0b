// What the device-context call files (gdi_dc.cpp, gdi_shapes.cpp, gdi_blit.cpp) share: logging
// a call on a recording DC, and the DC's drawing state as the back ends take it. Only those
// sources include this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_device.h"

namespace platform::gdi {

// Log(): appends the call and its arguments when the DC records; bounds are the device pixels
// it may touch.
inline void Log(DeviceContext& dc, GdiCall call, std::vector<int32_t> args,
                const RECT* bounds = nullptr) {
  if (!dc.Records()) return;
  GdiRecord record;
  record.call = call;
  record.args = std::move(args);
  dc.Record(std::move(record), bounds);
}

// Drawing(): false while the device takes no drawing (a printer with no page open).
inline bool Drawing(DeviceContext& dc) { return dc.device->Enabled(); }

// BrushFill(): how the selected brush fills; none for a null brush.
inline std::optional<FillStyle> BrushFill(DeviceContext& dc) {
  const BrushObject& brush = *dc.state.brush;
  if (brush.style == BS_NULL) return std::nullopt;
  return FillStyle{brush.dcBrush ? dc.state.dcBrushColour : brush.colour, dc.state.rop2};
}

// FarEdge(): the far edge of a blit's logical extent, piled up at the ends of the int range: a
// metafile's bytes can hold any position and size.
inline LONG FarEdge(LONG from, LONG extent) {
  return static_cast<LONG>(std::clamp<int64_t>(int64_t{from} + extent, INT32_MIN, INT32_MAX));
}

}  // namespace platform::gdi
