// The GDI+ subset the disabled glyph of buttons needs: colours, a colour remap table and a 5x5
// colour matrix applied as pure pixel transforms (ImageAttributes), bitmaps of ARGB pixels made
// from GDI bitmaps, and drawing one into a DC (Graphics::DrawImage). Buttons use it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"

namespace Gdiplus {

using REAL = float;
// 0xAARRGGBB: in memory (little-endian) the bytes B, G, R, A.
using ARGB = uint32_t;
using PixelFormat = INT;

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4 };

enum ColorMatrixFlags {
  ColorMatrixFlagsDefault = 0,
  ColorMatrixFlagsSkipGrays = 1,  // pixels with r == g == b keep their colour
  ColorMatrixFlagsAltGray = 2,    // needs a separate grey matrix: not supported here
};

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6,
};

constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;  // alpha ignored: every pixel opaque
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

class Color {
 public:
  Color() = default;  // opaque black
  explicit Color(ARGB argb) : argb_(argb) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
  Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}

  static constexpr ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (ARGB{a} << 24) | (ARGB{r} << 16) | (ARGB{g} << 8) | ARGB{b};
  }
  ARGB GetValue() const { return argb_; }
  void SetValue(ARGB argb) { argb_ = argb; }
  BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(argb_); }
  COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
  void SetFromCOLORREF(COLORREF colour) {
    argb_ = MakeARGB(255, GetRValue(colour), GetGValue(colour), GetBValue(colour));
  }

 private:
  ARGB argb_ = 0xFF000000;
};

struct ColorMap {
  Color oldColor;
  Color newColor;
};

// Row-vector convention: [r g b a 1] x m, the components scaled to 0..1.
struct ColorMatrix {
  REAL m[5][5];
};

struct Rect {
  INT X = 0;
  INT Y = 0;
  INT Width = 0;
  INT Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
};

// ImageAttributes: the colour adjustments of a drawing. For bitmaps the ColorAdjustTypeBitmap
// settings count when there are any, else the default ones; the other kinds are accepted and
// not used (nothing here draws brushes, pens or text through GDI+).
class ImageAttributes {
 public:
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  // The old colours are compared with the whole ARGB value; the first match wins.
  Status SetRemapTable(UINT mapSize, const ColorMap* map,
                       ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearRemapTable(ColorAdjustType type = ColorAdjustTypeDefault);

  // Apply(): a colour through the bitmap adjustments, the remap table first and then the matrix
  // (each result component clamped to 0..1 and rounded to the nearest of 0..255), as GDI+ does.
  ARGB Apply(ARGB colour) const;
  // The same for 32-bit pixels (BGRA bytes, ARGB words) in place.
  void Apply(std::span<uint32_t> pixels) const;

 private:
  struct Adjustments {
    std::optional<ColorMatrix> matrix;
    ColorMatrixFlags flags = ColorMatrixFlagsDefault;
    std::optional<std::vector<ColorMap>> remap;
  };
  const Adjustments& ForBitmaps() const;
  Adjustments* Slot(ColorAdjustType type);

  Adjustments default_;
  Adjustments bitmap_;
  Adjustments other_;  // brush, pen and text settings: kept, not applied
};

class Image {
 public:
  virtual ~Image() = default;
  UINT GetWidth() const { return static_cast<UINT>(width_); }
  UINT GetHeight() const { return static_cast<UINT>(height_); }
  PixelFormat GetPixelFormat() const { return format_; }
  Status GetLastStatus() const { return status_; }
  // The pixels as ARGB words, rows top-down (our addition, for tests and Graphics).
  std::span<const ARGB> Pixels() const { return pixels_; }

 protected:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat32bppARGB;
  std::vector<ARGB> pixels_;
  Status status_ = Ok;
};

class Bitmap : public Image {
 public:
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // A copy of a GDI bitmap in PixelFormat32bppRGB: every pixel opaque. The palette is unused.
  Bitmap(HBITMAP bitmap, HPALETTE palette);
  static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette) { return new Bitmap(bitmap, palette); }

  Status GetPixel(INT x, INT y, Color* colour) const;
  Status SetPixel(INT x, INT y, const Color& colour);
};

// Graphics over a DC: images are drawn source-over, through the DC's own calls (so a recording
// shows a blit): fully transparent pixels are left out, partly transparent ones are blended with
// what the DC shows where it can be read and taken as opaque from half coverage otherwise.
class Graphics {
 public:
  explicit Graphics(HDC dc) : dc_(dc) {}
  static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }

  // The source rectangle in the image's pixels is scaled (nearest pixel) into dest; only
  // UnitPixel is supported. The callback arguments are accepted and never called.
  Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                   Unit srcUnit, const ImageAttributes* attributes = nullptr,
                   void* callback = nullptr, void* callbackData = nullptr);
  Status DrawImage(Image* image, INT x, INT y);
  Status GetLastStatus() const { return status_; }

 private:
  HDC dc_;
  Status status_ = Ok;
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// Nothing needs starting here: start-up hands out a token (version 1 only), shut-down takes it.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

}  // namespace Gdiplus
