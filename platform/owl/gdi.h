// The window library's drawing objects: TGdiObject owns (or only wraps) a GDI handle, and TFont,
// TPen, TBrush, TBitmap and TRegion make theirs from the library's value types. Device contexts
// (platform/owl/dc.h), gadgets, controls and views select and paint with them.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/owl/geometry.h"

class TDC;

// Whether an object made from an existing handle deletes it when it goes.
enum TAutoDelete { NoAutoDelete, AutoDelete };

// TGdiObject: a handle and whether it is ours to delete. A handle that could not be made is
// null (IsValid() false); drawing with it does nothing. Stock objects are never owned. Copies
// (of fonts, pens, brushes) make a new object of the same description when the original owns
// its handle, and wrap the same handle again when it does not.
class TGdiObject {
 public:
  virtual ~TGdiObject();
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;

  HGDIOBJ GetHandle() const { return handle_; }
  operator HGDIOBJ() const { return handle_; }  // NOLINT: passed wherever a handle is
  bool IsValid() const { return handle_ != nullptr; }
  bool IsOwned() const { return owned_; }
  // GetObjectType(): OBJ_PEN, OBJ_BRUSH, ...; 0 for an invalid handle.
  DWORD GetObjectType() const { return handle_ ? ::GetObjectType(handle_) : 0; }
  // GetObject(): GetObjectW on the handle.
  int GetObject(int size, void* buffer) const;
  // Detach(): hands the handle over to the caller, who then deletes it; the object is left
  // empty.
  HGDIOBJ Detach();

 protected:
  TGdiObject() = default;
  TGdiObject(HGDIOBJ handle, TAutoDelete autoDelete);
  TGdiObject(TGdiObject&& other) noexcept;
  // SetHandle(): takes a newly made handle, deleting the owned one it replaces.
  void SetHandle(HGDIOBJ handle, bool owned);

 private:
  HGDIOBJ handle_ = nullptr;
  bool owned_ = false;
};

// TFont: a font from a LOGFONTW, from CreateFont's numbers, or an existing handle.
class TFont : public TGdiObject {
 public:
  explicit TFont(const LOGFONTW& logFont);
  // face: null or empty for the system's default face, longer ones are cut to fit LOGFONTW.
  // The arguments keep the window library's order, which differs from CreateFontW's.
  explicit TFont(LPCWSTR face, int height = 0, int width = 0, int escapement = 0,
                 int orientation = 0, int weight = FW_NORMAL,
                 BYTE pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE, BYTE italic = FALSE,
                 BYTE underline = FALSE, BYTE strikeout = FALSE, BYTE charSet = DEFAULT_CHARSET,
                 BYTE outputPrecision = OUT_DEFAULT_PRECIS,
                 BYTE clipPrecision = CLIP_DEFAULT_PRECIS, BYTE quality = DEFAULT_QUALITY);
  explicit TFont(HFONT handle, TAutoDelete autoDelete = NoAutoDelete);
  TFont(const TFont& other);
  TFont(TFont&& other) noexcept = default;

  HFONT GetHandle() const { return TGdiObject::GetHandle(); }
  // GetObject(): the font's description; false for an invalid handle.
  bool GetObject(LOGFONTW& logFont) const;
  using TGdiObject::GetObject;
  // GetFaceName(): the face the font asked for.
  std::u16string GetFaceName() const;

  // Measured on the screen with the font selected: the cell height (tmHeight), the average and
  // the largest character widths; 0 for an invalid handle.
  bool GetTextMetrics(TEXTMETRICW& metrics) const;
  int GetHeight() const;
  int GetAveWidth() const;
  int GetMaxWidth() const;
  TSize GetTextExtent(const std::u16string& text) const;
};

// TPen: a cosmetic or geometric pen. A system colour is looked up when the pen is made; None
// and Transparent give the null stock pen.
class TPen : public TGdiObject {
 public:
  explicit TPen(const TColor& color, int width = 1, int style = PS_SOLID);
  explicit TPen(const LOGPEN& logPen);
  // An extended pen (ExtCreatePen): the brush gives its colour.
  TPen(DWORD style, DWORD width, const LOGBRUSH& brush, DWORD styleCount = 0,
       const DWORD* styleEntries = nullptr);
  explicit TPen(HPEN handle, TAutoDelete autoDelete = NoAutoDelete);
  TPen(const TPen& other);
  TPen(TPen&& other) noexcept = default;

  HPEN GetHandle() const { return TGdiObject::GetHandle(); }
  // GetObject(): a cosmetic pen's description; false for an extended pen or an invalid handle.
  bool GetObject(LOGPEN& logPen) const;
  using TGdiObject::GetObject;
};

// TBrush: a solid brush. A system colour gives that colour's shared system brush (not ours to
// delete, and following the colour scheme); None and Transparent give the hollow stock brush.
class TBrush : public TGdiObject {
 public:
  explicit TBrush(const TColor& color);
  explicit TBrush(const LOGBRUSH& logBrush);
  explicit TBrush(HBRUSH handle, TAutoDelete autoDelete = NoAutoDelete);
  TBrush(const TBrush& other);
  TBrush(TBrush&& other) noexcept = default;
  // FromStock(): a stock brush (WHITE_BRUSH ... NULL_BRUSH, DC_BRUSH); invalid for other indexes.
  static TBrush FromStock(int index);

  HBRUSH GetHandle() const { return TGdiObject::GetHandle(); }
  bool GetObject(LOGBRUSH& logBrush) const;
  using TGdiObject::GetObject;
};

// TBitmap: a bitmap compatible with a DC, one of given size, bit depth and rows, or an existing
// handle. Pixels are 32-bit colour unless the depth is 1 (monochrome).
class TBitmap : public TGdiObject {
 public:
  TBitmap(const TDC& dc, int width, int height);
  TBitmap(HDC dc, int width, int height);
  // bits: rows as CreateBitmap takes them (each padded to 16 bits, top row first), or null.
  TBitmap(int width, int height, BYTE planes = 1, BYTE bitCount = 1, const void* bits = nullptr);
  explicit TBitmap(HBITMAP handle, TAutoDelete autoDelete = NoAutoDelete);
  TBitmap(TBitmap&& other) noexcept = default;

  HBITMAP GetHandle() const { return TGdiObject::GetHandle(); }
  bool GetObject(BITMAP& bitmap) const;
  using TGdiObject::GetObject;
  // Width(), Height(), Size(), Planes(), BitsPixel(): 0 for an invalid handle.
  int Width() const;
  int Height() const;
  TSize Size() const;
  int Planes() const;
  int BitsPixel() const;
};

// TRegion: a set of pixels made from a rectangle or a polygon and combined with others. A copy
// is a new region with the same pixels.
class TRegion : public TGdiObject {
 public:
  // An empty region.
  TRegion();
  explicit TRegion(const TRect& rect);
  // fillMode: ALTERNATE or WINDING.
  TRegion(const TPoint* points, int count, int fillMode = ALTERNATE);
  explicit TRegion(HRGN handle, TAutoDelete autoDelete = NoAutoDelete);
  TRegion(const TRegion& other);
  TRegion(TRegion&& other) noexcept = default;

  HRGN GetHandle() const { return TGdiObject::GetHandle(); }
  void SetRectRgn(const TRect& rect);
  bool Contains(const TPoint& point) const;
  bool Touches(const TRect& rect) const;
  // GetRgnBox(): the bounds and NULLREGION, SIMPLEREGION or COMPLEXREGION (RGN_ERROR for an
  // invalid handle, with an empty box).
  int GetRgnBox(TRect& box) const;
  TRect GetRgnBox() const;
  bool IsEmpty() const { return GetRgnBox().IsEmpty(); }

  TRegion& operator+=(const TSize& delta);  // moves the region
  TRegion& operator-=(const TSize& delta);
  TRegion& operator|=(const TRegion& other);  // union
  TRegion& operator&=(const TRegion& other);  // intersection
  TRegion& operator^=(const TRegion& other);  // exclusive or
  TRegion& operator-=(const TRegion& other);  // difference
  TRegion& operator|=(const TRect& rect);
  TRegion& operator&=(const TRect& rect);
  TRegion& operator-=(const TRect& rect);

  friend bool operator==(const TRegion& a, const TRegion& b);
};
