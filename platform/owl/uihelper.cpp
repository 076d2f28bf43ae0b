/*
 * Draws the parts of buttons and borders: bevelled frames from system colours, captions in normal,
 * pressed or disabled state, and glyphs cut from a strip of equal cels. A border style is looked
 * up as a set of one-pixel rings, and both the border's width and its painting come from that one
 * table, so they agree. Bitmap resources are checked and decoded here into 32-bit sections, with
 * null as the answer to malformed data. A cel array deletes the bitmap it is given, while a copied
 * cel belongs to the caller.
 */
#include "platform/owl/uihelper.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/window.h"

namespace {

struct Ring {
  int topLeft;  // COLOR_* of the top and left edges
  int bottomRight;
};

// Each ring is one pixel thick, so count is also the border's width in pixels.
struct StyleRings {
  int count;
  Ring rings[2];  // outside first
};

StyleRings RingsOf(TUIBorder::TStyle style) {
  switch (style) {
    case TUIBorder::Plain:
      return {1, {{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME}, {}}};
    case TUIBorder::Raised:
      return {1, {{COLOR_3DHILIGHT, COLOR_3DSHADOW}, {}}};
    case TUIBorder::Recessed:
      return {1, {{COLOR_3DSHADOW, COLOR_3DHILIGHT}, {}}};
    case TUIBorder::Embossed:
      // Two rings with opposite lighting make a raised ridge; Grooved swaps them to make a sunken
      // line.
      return {2, {{COLOR_3DHILIGHT, COLOR_3DSHADOW}, {COLOR_3DSHADOW, COLOR_3DHILIGHT}}};
    case TUIBorder::Grooved:
      return {2, {{COLOR_3DSHADOW, COLOR_3DHILIGHT}, {COLOR_3DHILIGHT, COLOR_3DSHADOW}}};
    case TUIBorder::ButtonUp:
      return {2, {{COLOR_3DHILIGHT, COLOR_3DDKSHADOW}, {COLOR_3DLIGHT, COLOR_3DSHADOW}}};
    case TUIBorder::ButtonDn:
      return {2, {{COLOR_3DDKSHADOW, COLOR_3DHILIGHT}, {COLOR_3DSHADOW, COLOR_3DLIGHT}}};
    case TUIBorder::WndRaised:
      return {2, {{COLOR_3DLIGHT, COLOR_3DDKSHADOW}, {COLOR_3DHILIGHT, COLOR_3DSHADOW}}};
    case TUIBorder::WndRecessed:
      return {2, {{COLOR_3DSHADOW, COLOR_3DHILIGHT}, {COLOR_3DDKSHADOW, COLOR_3DLIGHT}}};
    case TUIBorder::WellSet:
      return {1, {{COLOR_3DSHADOW, COLOR_3DSHADOW}, {}}};
    case TUIBorder::None:
      break;
  }
  // None and values outside the enumeration get no rings, hence width 0 and nothing painted.
  return {0, {{}, {}}};
}

using platform::SysBrush;

void Fill(HDC dc, int left, int top, int right, int bottom, int colour) {
  // FillRect leaves out the right and bottom edges, so equal coordinates mean no pixels. Very
  // small frames do produce such strips.
  if (right <= left || bottom <= top) return;
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, SysBrush(colour));
}

}  // namespace

TUIBorder::TUIBorder(const TRect& frame, TStyle style) : frame_(frame), style_(style) {}

int TUIBorder::Width(TStyle style) { return RingsOf(style).count; }

TRect TUIBorder::GetClientRect() const {
  // A two-ring style on a frame of (0, 0, 20, 10) leaves (2, 2, 18, 8).
  const int w = Width(style_);
  return frame_.InflatedBy(-w, -w);
}

void TUIBorder::Paint(TDC& dc) const { Paint(dc.GetHDC()); }

void TUIBorder::Paint(HDC dc) const {
  const StyleRings rings = RingsOf(style_);
  TRect r = frame_;
  // A frame too small for its second ring gets just the first: 2 by 2 pixels shrink to nothing
  // after one pass.
  for (int i = 0; i < rings.count && !r.IsEmpty(); ++i) {
    const Ring& ring = rings.rings[i];
    // Top and left stop one pixel short of the far corner, which the bottom and right edges take.
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, ring.topLeft);
    Fill(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, ring.topLeft);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, ring.bottomRight);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom - 1, ring.bottomRight);
    r.Inflate(-1, -1);
  }
}

TUIFace::TUIFace(const TRect& faceRect, std::u16string text, TColor fillColor, UINT format)
    : faceRect_(faceRect), text_(std::move(text)), fillColor_(fillColor), format_(format) {}

void TUIFace::Paint(TDC& dc, const TPoint& dstPt, TState state, bool pressed,
                    bool fillFace) const {
  Paint(dc.GetHDC(), dstPt, state, pressed, fillFace);
}

void TUIFace::Paint(HDC dc, const TPoint& dstPt, TState state, bool pressed,
                    bool fillFace) const {
  TRect face = faceRect_.MovedTo(dstPt.x, dstPt.y);
  if (fillFace) {
    HBRUSH brush = CreateSolidBrush(fillColor_.GetValue());
    FillRect(dc, &face, brush);
    DeleteObject(brush);
  }
  // Leaves before any text setting of the DC is changed, so there is nothing to restore.
  if (text_.empty()) return;
  // Comes after the fill, so a press shifts the caption and not the background.
  if (pressed) face.Offset(1, 1);
  // The disabled caption is drawn twice, overlapping; an opaque background on the second pass
  // would wipe out the first.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  const int length = static_cast<int>(text_.size());
  if (state == Disabled) {
    // The engraved look: a copy in the fill colour one pixel down and right, then the
    // shadow-coloured text over it. The copy shows only where the face behind it differs from the
    // fill colour.
    TRect emboss = face.OffsetBy(1, 1);
    SetTextColor(dc, fillColor_.GetValue());
    DrawTextW(dc, text_.c_str(), length, &emboss, format_);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextW(dc, text_.c_str(), length, &face, format_);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

namespace {

// Little-endian fields of a packed DIB (BITMAPINFOHEADER, colour table, rows).
uint32_t ReadU32(const BYTE* p) {
  // Put together byte by byte, so the field needs no alignment. The bytes 28 00 00 00 (hex) give
  // 40.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t ReadU16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The largest side a glyph bitmap may have: resources are outside data, and no button needs
// more.
constexpr int32_t kMaxGlyphSide = 4096;

}  // namespace

// Turns an uncompressed 1, 4, 8, 24 or 32-bit DIB into a 32-bit top-down section that the caller
// must delete. Sizes are checked before pixels are touched, so the copy loop can index rows
// without tests of its own; only palette indexes are checked during the copy.
HBITMAP platform::owl::CreateBitmapFromPackedDib(std::span<const BYTE> dib) {
  constexpr size_t kHeaderSize = 40;
  // The fixed header fields are read next, so their bytes must be there before any value in them
  // can be judged.
  if (dib.size() < kHeaderSize) return nullptr;
  const BYTE* p = dib.data();
  const uint32_t headerSize = ReadU32(p);
  const int32_t width = static_cast<int32_t>(ReadU32(p + 4));
  const int32_t rawHeight = static_cast<int32_t>(ReadU32(p + 8));
  const uint16_t planes = ReadU16(p + 12);
  const uint16_t bitCount = ReadU16(p + 14);
  const uint32_t compression = ReadU32(p + 16);
  const uint32_t colorsUsed = ReadU32(p + 32);
  if (headerSize < kHeaderSize || headerSize > dib.size() || planes != 1 ||
      compression != BI_RGB)
    return nullptr;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return nullptr;
  // This value has no positive counterpart in 32 bits, so negating it below would overflow.
  if (rawHeight == std::numeric_limits<int32_t>::min()) return nullptr;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxGlyphSide || height > kMaxGlyphSide)
    return nullptr;

  size_t paletteEntries = 0;
  if (bitCount <= 8) {
    const size_t full = size_t{1} << bitCount;
    // A colour count of 0 means the full table, for example 16 entries at 4 bits. Larger counts
    // than the depth can index are refused.
    paletteEntries = colorsUsed == 0 ? full : colorsUsed;
    if (paletteEntries > full) return nullptr;
  }
  const size_t paletteOffset = headerSize;
  const size_t pixelOffset = paletteOffset + paletteEntries * 4;
  // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 is 8, so 32
  // bytes for 30 used.
  const size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
  // The first test has to stay first: it keeps the unsigned subtraction in the second from
  // wrapping round.
  if (pixelOffset > dib.size() || (dib.size() - pixelOffset) / stride < size_t(height))
    return nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so row y of the output is row y of the picture.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return nullptr;
  BYTE* out = static_cast<BYTE*>(bits);
  const BYTE* palette = p + paletteOffset;
  for (int32_t y = 0; y < height; ++y) {
    // Bottom-up data stores the last row first: with height 3, output row 0 reads stored row 2.
    const BYTE* row = p + pixelOffset + stride * size_t(topDown ? y : height - 1 - y);
    BYTE* dst = out + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x, dst += 4) {
      BYTE b = 0, g = 0, r = 0;
      if (bitCount >= 24) {
        const BYTE* px = row + size_t(x) * (bitCount / 8);
        b = px[0];
        g = px[1];
        r = px[2];
      } else {
        const size_t bit = size_t(x) * bitCount;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 has shift 4 and pixel 1
        // has bit 4, so shift 0 in the same byte.
        const unsigned shift = 8 - bitCount - (bit % 8);
        const unsigned index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
        // A short colour table can be outrun by the pixels: with 10 entries at 4 bits, index 12
        // would read past the table. The half-filled bitmap is deleted because nobody else holds
        // it yet.
        if (index >= paletteEntries) {
          DeleteObject(bitmap);
          return nullptr;
        }
        b = palette[index * 4];
        g = palette[index * 4 + 1];
        r = palette[index * 4 + 2];
      }
      dst[0] = b;
      dst[1] = g;
      dst[2] = r;
      dst[3] = 0;
    }
  }
  return bitmap;
}

// A bitmap resource is stored without the file header, so its bytes start at the info header as
// the decoder expects. The result is a separate copy of the pixels, and the resource memory needs
// no freeing.
HBITMAP platform::owl::LoadBitmapResource(HINSTANCE module, LPCWSTR name) {
  HRSRC resource = FindResourceW(module, name, RT_BITMAP);
  if (!resource) return nullptr;
  const void* data = LockResource(LoadResource(module, resource));
  const DWORD size = SizeofResource(module, resource);
  if (!data || size == 0) return nullptr;
  return CreateBitmapFromPackedDib(std::span<const BYTE>(static_cast<const BYTE*>(data), size));
}

TCelArray::TCelArray(HBITMAP bitmap, int numCels, TSize celSize)
    : bitmap_(bitmap), numCels_(numCels < 1 ? 1 : numCels), celSize_(celSize) {
  if (celSize_.cx <= 0 || celSize_.cy <= 0) {
    BITMAP info{};
    if (bitmap_ && GetObjectW(bitmap_, sizeof info, &info)) {
      // The cels lie side by side: a 64 by 16 strip with 4 cels gives 16 by 16. The count was
      // raised to at least 1, so this cannot divide by zero.
      celSize_ = TSize(info.bmWidth / numCels_, info.bmHeight);
    } else {
      celSize_ = TSize();
    }
  }
}

TCelArray::~TCelArray() {
  if (bitmap_) DeleteObject(bitmap_);
}

bool TCelArray::BitBlt(int cel, HDC dc, int x, int y, DWORD rop) const {
  if (cel < 0 || cel >= numCels_ || !bitmap_) return false;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return false;
  HGDIOBJ old = SelectObject(memory, bitmap_);
  const TPoint offset = CelOffset(cel);
  const BOOL done =
      ::BitBlt(dc, x, y, celSize_.cx, celSize_.cy, memory, offset.x, offset.y, rop);
  // A bitmap can be selected into only one DC at a time and cannot be deleted while selected, so
  // it is taken out before the DC goes.
  if (old) SelectObject(memory, old);
  DeleteDC(memory);
  return done != FALSE;
}

HBITMAP TCelArray::CopyCel(int cel, HDC dc) const {
  if (cel < 0 || cel >= numCels_ || !bitmap_ || celSize_.cx <= 0 || celSize_.cy <= 0)
    return nullptr;
  HDC screen = dc ? nullptr : GetDC(nullptr);
  // The copy is made to match the caller's DC or the screen, not the new memory DC, whose initial
  // bitmap is monochrome and would give a monochrome copy.
  HDC reference = dc ? dc : screen;
  HBITMAP copy = CreateCompatibleBitmap(reference, celSize_.cx, celSize_.cy);
  HDC target = copy ? CreateCompatibleDC(reference) : nullptr;
  if (target) {
    HGDIOBJ old = SelectObject(target, copy);
    BitBlt(cel, target, 0, 0);
    // Deselecting the copy leaves the caller free to select it elsewhere or delete it.
    SelectObject(target, old);
    DeleteDC(target);
  }
  // Only the screen DC fetched here is released; a DC passed in stays the caller's.
  if (screen) ReleaseDC(nullptr, screen);
  return copy;
}
