// The blits: PatBlt, BitBlt, StretchBlt and TransparentBlt, through the back end's Blit, with the
// source pixels a metafile keeps beside each recorded blit.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/gdi/gdi_device.h"
#include "platform/gdi/internal/dc_calls.h"
#include "platform/com/sync.h"

using namespace platform::gdi;
using platform::GdiCall;
using platform::GdiRecord;

namespace {

// Bits 16 to 23 of the rop are a truth table indexed by pattern (4), source (2) and destination
// (1). The source matters when the entries with its bit set differ from those without. SRCCOPY has
// 0xCC: shifted and masked it gives 0x33 against 0x00, so true. PATCOPY has 0xF0: 0x30 against
// 0x30, so false.
bool UsesSource(DWORD rop) {
  const DWORD t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}

// The same test for the pattern, whose index bit is 4, so the table's upper half is compared with
// its lower half: 0xF0 gives 0xF against 0x0 and needs the brush, 0xCC gives 0xC twice and does
// not.
bool UsesPattern(DWORD rop) {
  const DWORD t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// Blit(): the shared part of the blits, after their records.
BOOL DoBlit(DeviceContext& dst, const RECT& logicalDst, DeviceContext* src, const RECT& logicalSrc,
            DWORD rop, std::optional<COLORREF> transparent) {
  // The callers have recorded the blit by now, so a context that is not drawing still reports
  // success.
  if (!Drawing(dst)) return TRUE;
  const RECT d = dst.MapRect(logicalDst);
  COLORREF brushColour = 0;
  // The brush is looked up only for a rop that depends on it; when it yields no fill, the whole
  // blit is skipped and still counts as done.
  if (UsesPattern(rop)) {
    auto fill = BrushFill(dst);
    if (!fill) return TRUE;
    brushColour = fill->colour;
  }
  // A null source comes from PatBlt, or from Blit() when neither the rop nor a transparent colour
  // needs one.
  if (!src) {
    dst.device->Blit(d, nullptr, rop, brushColour, transparent, dst.Clip());
    return TRUE;
  }
  BitmapObject* pixels = src->device->Pixels();
  if (!pixels) return TRUE;  // a source without pixels (a recording) has nothing to give
  BlitSource source;
  source.bitmap = pixels;
  source.rect = src->MapRect(logicalSrc);
  // The colours come from the destination context: the raster device gives them to the zero and
  // non-zero pixels of a 1-bit source.
  source.textColour = dst.state.textColour;
  source.bkColour = dst.state.bkColour;
  // The signs of the logical sizes mirror, as in StretchBlt.
  RECT dr = d;
  // Only a difference in direction mirrors. Widths of -10 and 10 swap the source's left and right,
  // which makes the device sample backwards; -10 and -10 cancel out.
  if ((logicalDst.right < logicalDst.left) != (logicalSrc.right < logicalSrc.left))
    std::swap(source.rect.left, source.rect.right);
  if ((logicalDst.bottom < logicalDst.top) != (logicalSrc.bottom < logicalSrc.top))
    std::swap(source.rect.top, source.rect.bottom);
  dst.device->Blit(dr, &source, rop, brushColour, transparent, dst.Clip());
  return TRUE;
}

// The source pixels a metafile keeps with a blit, cropped to the source rectangle.
std::shared_ptr<const platform::GdiObjectRecord> BlitSnapshot(DeviceContext& dst,
                                                              DeviceContext* src,
                                                              const RECT& logicalSrc) {
  // A null result leaves the blit recorded without pixels; it does not fail the call.
  if (!src || !dst.log || !dst.log->keepPixels) return nullptr;
  BitmapObject* pixels = src->device->Pixels();
  if (!pixels) return nullptr;
  const RECT r = src->MapRect(logicalSrc);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The product is taken in 64 bits because two large sides would overflow an int. The cap is
  // 67,108,864 pixels: 8192 by 8192 is still kept, one row more is not.
  if (w <= 0 || h <= 0 || int64_t{w} * h > (int64_t{1} << 26)) return nullptr;
  auto record = std::make_shared<platform::GdiObjectRecord>();
  record->type = OBJ_BITMAP;
  record->bitmapWidth = w;
  record->bitmapHeight = h;
  record->bitsPixel = pixels->bitsPixel;
  // White stands in wherever the source rectangle reaches beyond the bitmap, since the loop below
  // copies just the pixels that exist.
  record->pixels.assign(static_cast<size_t>(w) * h, 0xFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = r.left + x, sy = r.top + y;
      if (sx >= 0 && sy >= 0 && sx < pixels->width && sy < pixels->height)
        record->pixels[static_cast<size_t>(y) * w + x] = pixels->Row(sy)[sx];
    }
  return record;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  // Refused before the logging below, so a rop that needs a source leaves no record behind.
  if (UsesSource(rop)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  const RECT r{x, y, FarEdge(x, width), FarEdge(y, height)};
  const RECT d = dc->MapRect(r);
  // The record keeps the logical arguments as given, while its bounds are the mapped rectangle.
  if (dc->Records())
    Log(*dc, GdiCall::kPatBlt, {x, y, width, height, static_cast<int32_t>(rop)}, &d);
  return DoBlit(*dc, r, nullptr, RECT{}, rop, std::nullopt);
}

namespace {

// Declared ahead because BitBlt calls it before its definition.
BOOL Blit(GdiCall call, HDC destination, int x, int y, int width, int height, HDC source,
          int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD rop,
          std::optional<COLORREF> transparent);

}  // namespace

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop) {
  // The destination size doubles as the source size, in logical units; each context then maps its
  // own rectangle.
  return Blit(GdiCall::kBitBlt, destination, x, y, width, height, source, sourceX, sourceY, width,
              height, rop, std::nullopt);
}

namespace {

BOOL Blit(GdiCall call, HDC destination, int x, int y, int width, int height, HDC source,
          int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD rop,
          std::optional<COLORREF> transparent) {
  DeviceContext* dst = FindDcOrFail(destination);
  if (!dst) return FALSE;
  DeviceContext* src = nullptr;
  // The source handle is looked up only when its pixels count, so a pattern-only rop works with a
  // null source handle. A transparent colour needs the source whatever the rop.
  if (UsesSource(rop) || transparent) {
    src = FindDcOrFail(source);
    if (!src) return FALSE;
  }
  const RECT logicalDst{x, y, FarEdge(x, width), FarEdge(y, height)};
  const RECT logicalSrc{sourceX, sourceY, FarEdge(sourceX, sourceWidth),
                        FarEdge(sourceY, sourceHeight)};
  // Recording has to come before DoBlit: source and destination may share a bitmap, and the
  // snapshot must hold the pixels as they were before the drawing.
  if (dst->Records()) {
    GdiRecord record;
    record.call = call;
    // BitBlt stores seven arguments, the others nine with the source size. The last of the nine is
    // the transparent colour when there is one, otherwise the rop, so a reader must go by the
    // call.
    if (call == GdiCall::kBitBlt)
      record.args = {x, y, width, height, sourceX, sourceY, static_cast<int32_t>(rop)};
    else
      record.args = {x,
                     y,
                     width,
                     height,
                     sourceX,
                     sourceY,
                     sourceWidth,
                     sourceHeight,
                     static_cast<int32_t>(transparent ? *transparent : rop)};
    record.object = BlitSnapshot(*dst, src, logicalSrc);
    const RECT bounds = dst->MapRect(logicalDst);
    dst->Record(std::move(record), &bounds);
  }
  return DoBlit(*dst, logicalDst, src, logicalSrc, rop, transparent);
}

}  // namespace

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop) {
  return Blit(GdiCall::kStretchBlt, destination, x, y, width, height, source, sourceX, sourceY,
              sourceWidth, sourceHeight, rop, std::nullopt);
}

BOOL TransparentBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, UINT transparent) {
  // Zero and negative sizes are refused here, so unlike StretchBlt this call cannot mirror through
  // its sizes.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  return Blit(GdiCall::kTransparentBlt, destination, x, y, width, height, source, sourceX, sourceY,
              sourceWidth, sourceHeight, SRCCOPY, transparent & 0xFFFFFF);
}
