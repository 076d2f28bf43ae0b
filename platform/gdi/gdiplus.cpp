/*
 * Recolours, scales and draws images on a GDI device context from 32-bit ARGB pixels held in
 * memory. Image attributes keep a remap table and a colour matrix per slot, and drawing applies
 * them to each sampled pixel. Drawing samples the source, blends it with what the DC already
 * shows, and hands opaque pixels to an ordinary GDI blit through a temporary bitmap. Failures come
 * back as a Status, which the drawing calls also store in their object.
 */
#include "platform/gdi/gdiplus.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/gdi/gdi_device.h"

namespace Gdiplus {

namespace {

// Clamping comes first, since a matrix can push a channel outside 0 to 1 and the cast would wrap.
// 0.5 gives 127.5, which rounds to 128.
BYTE ToByte(REAL value) {
  const REAL clamped = std::clamp(value, REAL{0}, REAL{1});
  return static_cast<BYTE>(std::lround(clamped * 255.0f));
}

// Multiplies the row (R, G, B, A, 1) by the matrix. The constant 1 makes the fifth row an offset:
// 0.2 in its first column adds 51 to red. The fifth column is not used.
ARGB ApplyMatrix(const ColorMatrix& m, ColorMatrixFlags flags, ARGB colour) {
  const Color c(colour);
  if ((flags & ColorMatrixFlagsSkipGrays) && c.GetR() == c.GetG() && c.GetG() == c.GetB())
    return colour;
  const REAL in[5] = {c.GetR() / 255.0f, c.GetG() / 255.0f, c.GetB() / 255.0f, c.GetA() / 255.0f,
                      1.0f};
  REAL out[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) out[j] += in[i] * m.m[i][j];
  return Color::MakeARGB(ToByte(out[3]), ToByte(out[0]), ToByte(out[1]), ToByte(out[2]));
}

std::atomic<ULONG_PTR> startups{0};

// Equal to 4096 by 4096 pixels, or 64 MiB for each buffer of 32-bit pixels.
constexpr int64_t kMaxDrawPixels = int64_t{1} << 24;

}  // namespace

// Brush, pen and text share one slot, so setting one of them replaces the others. A type not
// listed gives null, which the callers report as InvalidParameter.
ImageAttributes::Adjustments* ImageAttributes::Slot(ColorAdjustType type) {
  switch (type) {
    case ColorAdjustTypeDefault: return &default_;
    case ColorAdjustTypeBitmap: return &bitmap_;
    case ColorAdjustTypeBrush:
    case ColorAdjustTypePen:
    case ColorAdjustTypeText: return &other_;
    default: return nullptr;
  }
}

// The bitmap slot replaces the default as a whole. If it holds only a remap table, a matrix in the
// default slot is not applied.
const ImageAttributes::Adjustments& ImageAttributes::ForBitmaps() const {
  return bitmap_.matrix || bitmap_.remap ? bitmap_ : default_;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags,
                                       ColorAdjustType type) {
  Adjustments* slot = Slot(type);
  if (!slot || !matrix || (flags & ~ColorMatrixFlagsSkipGrays)) return InvalidParameter;
  slot->matrix = *matrix;
  slot->flags = flags;
  return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type) {
  Adjustments* slot = Slot(type);
  if (!slot) return InvalidParameter;
  slot->matrix.reset();
  slot->flags = ColorMatrixFlagsDefault;
  return Ok;
}

Status ImageAttributes::SetRemapTable(UINT mapSize, const ColorMap* map, ColorAdjustType type) {
  Adjustments* slot = Slot(type);
  if (!slot || mapSize == 0 || !map) return InvalidParameter;
  // The table is copied, so the caller may release its array. Its order is kept and matters,
  // because the first match wins in Apply.
  slot->remap = std::vector<ColorMap>(map, map + mapSize);
  return Ok;
}

Status ImageAttributes::ClearRemapTable(ColorAdjustType type) {
  Adjustments* slot = Slot(type);
  if (!slot) return InvalidParameter;
  slot->remap.reset();
  return Ok;
}

// Remapping comes before the matrix, which therefore sees the new colour. An entry must match all
// four channels, alpha included, and the search stops at the first hit: with A to B and B to C, A
// ends as B.
ARGB ImageAttributes::Apply(ARGB colour) const {
  const Adjustments& a = ForBitmaps();
  if (a.remap) {
    for (const ColorMap& entry : *a.remap) {
      if (entry.oldColor.GetValue() == colour) {
        colour = entry.newColor.GetValue();
        break;
      }
    }
  }
  if (a.matrix) colour = ApplyMatrix(*a.matrix, a.flags, colour);
  return colour;
}

void ImageAttributes::Apply(std::span<uint32_t> pixels) const {
  for (uint32_t& p : pixels) p = Apply(p);
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  format_ = format;
  if (width <= 0 || height <= 0) {
    status_ = InvalidParameter;
    return;
  }
  // Multiplied in 64 bits, because 65536 by 65536 would overflow an int and could slip under the
  // limit.
  if (int64_t{width} * height > kMaxDrawPixels) {
    status_ = OutOfMemory;
    return;
  }
  width_ = width;
  height_ = height;
  // A new bitmap is transparent black, or opaque black when the format has no alpha.
  const ARGB fill = format == PixelFormat32bppRGB || format == PixelFormat24bppRGB ? 0xFF000000 : 0;
  pixels_.assign(static_cast<size_t>(width) * height, fill);
}

// Takes a copy of the pixels, so later drawing on the GDI bitmap does not show here. The palette
// is ignored.
Bitmap::Bitmap(HBITMAP bitmap, HPALETTE) {
  format_ = PixelFormat32bppRGB;
  auto object = platform::gdi::Find<platform::gdi::BitmapObject>(bitmap);
  if (!object) {
    status_ = InvalidParameter;
    return;
  }
  width_ = object->width;
  height_ = object->height;
  pixels_.resize(object->pixels.size());
  // GDI keeps 0x00RRGGBB; the copy makes every pixel opaque.
  std::transform(object->pixels.begin(), object->pixels.end(), pixels_.begin(),
                 [](uint32_t p) { return 0xFF000000 | (p & 0xFFFFFF); });
}

Status Bitmap::GetPixel(INT x, INT y, Color* colour) const {
  if (!colour || x < 0 || y < 0 || x >= width_ || y >= height_) return InvalidParameter;
  colour->SetValue(pixels_[static_cast<size_t>(y) * width_ + x]);
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return InvalidParameter;
  ARGB value = colour.GetValue();
  // Formats without alpha keep the top byte at 255, as the constructors set it, so that drawing
  // treats these pixels as opaque.
  if (format_ == PixelFormat32bppRGB || format_ == PixelFormat24bppRGB) value |= 0xFF000000;
  pixels_[static_cast<size_t>(y) * width_ + x] = value;
  return Ok;
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth,
                           INT srcHeight, Unit srcUnit, const ImageAttributes* attributes, void*,
                           void*) {
  if (!image || image->GetLastStatus() != Ok) return status_ = InvalidParameter;
  if (srcUnit != UnitPixel) return status_ = NotImplemented;
  const INT width = static_cast<INT>(image->GetWidth());
  const INT height = static_cast<INT>(image->GetHeight());
  // The source rectangle must lie wholly inside the image. Comparing srcX with width - srcWidth
  // avoids the overflow that srcX + srcWidth could have.
  if (srcWidth <= 0 || srcHeight <= 0 || srcX < 0 || srcY < 0 || srcX > width - srcWidth ||
      srcY > height - srcHeight || dest.Width < 0 || dest.Height < 0 || dest.Width > 0x8000 ||
      dest.Height > 0x8000)
    return status_ = InvalidParameter;
  // GetBkColor serves as a probe: it returns CLR_INVALID when the DC is not valid.
  if (GetBkColor(dc_) == CLR_INVALID) return status_ = InvalidParameter;
  if (dest.Width == 0 || dest.Height == 0) return status_ = Ok;
  // A destination beyond any real glyph or picture is refused rather than allocated.
  if (static_cast<int64_t>(dest.Width) * dest.Height > kMaxDrawPixels) return status_ = OutOfMemory;

  const std::span<const ARGB> source = image->Pixels();
  const size_t count = static_cast<size_t>(dest.Width) * dest.Height;
  std::vector<ARGB> scaled(count);
  for (INT y = 0; y < dest.Height; ++y) {
    // Picks a source row without interpolation: 2 rows stretched to 4 are read as 0, 0, 1, 1. As y
    // stays below dest.Height, the result stays inside the source rectangle.
    const INT sy = srcY + static_cast<INT>(static_cast<int64_t>(y) * srcHeight / dest.Height);
    for (INT x = 0; x < dest.Width; ++x) {
      const INT sx = srcX + static_cast<INT>(static_cast<int64_t>(x) * srcWidth / dest.Width);
      ARGB p = source[static_cast<size_t>(sy) * width + sx];
      if (attributes) p = attributes->Apply(p);
      scaled[static_cast<size_t>(y) * dest.Width + x] = p;
    }
  }

  // Composed into opaque pixels; what stays uncovered gets a key colour that no other pixel has
  // and is left out by the blit.
  std::vector<uint32_t> out(count);
  std::vector<bool> uncovered(count, false);
  for (size_t i = 0; i < count; ++i) {
    const Color c(scaled[i]);
    const int alpha = c.GetA();
    uint32_t rgb = scaled[i] & 0xFFFFFF;
    if (alpha == 0) {
      uncovered[i] = true;
    } else if (alpha < 255) {
      const INT x = dest.X + static_cast<INT>(i % dest.Width);
      const INT y = dest.Y + static_cast<INT>(i / dest.Width);
      // The blits below carry no alpha, so partly transparent pixels are mixed here with the
      // colour already on the DC.
      const COLORREF under = GetPixel(dc_, x, y);
      if (under == CLR_INVALID) {
        // Without a colour to mix with, the pixel is all or nothing: alpha 127 is left out, 128 is
        // drawn in its full colour.
        uncovered[i] = alpha < 128;
      } else {
        // Adding 127 rounds the division to the nearest value. With s = 200, d = 100 and alpha =
        // 128 the sum is 38427, which gives 150.
        auto mix = [&](int s, int d) { return static_cast<uint32_t>((s * alpha + d * (255 - alpha) + 127) / 255); };
        rgb = (mix(c.GetR(), GetRValue(under)) << 16) | (mix(c.GetG(), GetGValue(under)) << 8) |
              mix(c.GetB(), GetBValue(under));
      }
    }
    out[i] = rgb;
  }
  // Stays empty when every pixel is covered, and a plain BitBlt is then enough.
  std::optional<uint32_t> key;
  if (std::find(uncovered.begin(), uncovered.end(), true) != uncovered.end()) {
    std::vector<uint32_t> used;
    for (size_t i = 0; i < count; ++i)
      if (!uncovered[i]) used.push_back(out[i]);
    std::sort(used.begin(), used.end());
    // The search always ends. The step is odd, so it visits all 2^24 colours, and with at least
    // one pixel uncovered fewer than that are in use.
    uint32_t candidate = 0xFF00FF;
    while (std::binary_search(used.begin(), used.end(), candidate))
      candidate = (candidate + 0x010101) & 0xFFFFFF;
    key = candidate;
    for (size_t i = 0; i < count; ++i)
      if (uncovered[i]) out[i] = candidate;
  }

  auto bitmap = platform::gdi::NewBitmap(dest.Width, dest.Height, 32, 0);
  std::copy(out.begin(), out.end(), bitmap->pixels.begin());
  HBITMAP handle = platform::gdi::AddObject(bitmap);
  HDC memory = CreateCompatibleDC(dc_);
  if (!memory) {
    DeleteObject(handle);
    return status_ = Win32Error;
  }
  HGDIOBJ old = SelectObject(memory, handle);
  // The key is in pixel order, with red in the high byte, and has to be converted to a COLORREF
  // for TransparentBlt.
  const BOOL ok =
      key ? TransparentBlt(dc_, dest.X, dest.Y, dest.Width, dest.Height, memory, 0, 0, dest.Width,
                           dest.Height, platform::gdi::FromPixel(*key))
          : BitBlt(dc_, dest.X, dest.Y, dest.Width, dest.Height, memory, 0, 0, SRCCOPY);
  // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
  // into a DC.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(handle);
  return status_ = ok ? Ok : Win32Error;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  // Checked here because the size is read from the image before the full overload can test it.
  if (!image) return status_ = InvalidParameter;
  const INT width = static_cast<INT>(image->GetWidth());
  const INT height = static_cast<INT>(image->GetHeight());
  return DrawImage(image, Rect(x, y, width, height), 0, 0, width, height, UnitPixel);
}

// Accepts interface version 1 only. Tokens are a running count that starts at 1, and the atomic
// counter keeps them distinct across threads.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
  if (!token || !input || input->GdiplusVersion != 1) return InvalidParameter;
  *token = ++startups;
  return Ok;
}

// Startup allocates nothing and only counts, so there is nothing to release.
void GdiplusShutdown(ULONG_PTR) {}

}  // namespace Gdiplus
