/*
 * Wraps GDI handles so that fonts, pens, brushes, bitmaps and regions delete what they own and
 * leave shared handles alone. Constructors create or accept a handle and store it with an
 * ownership flag in TGdiObject, whose destructor acts on that flag. A failed creation leaves a
 * null handle, which the queries report as zero, false or an empty value. Copying depends on the
 * kind: fonts, pens and brushes share an unowned handle and otherwise rebuild from the GDI
 * description, while regions copy their pixels. Font measurements select the font into a
 * short-lived screen DC.
 */
#include "platform/owl/gdi.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/owl/dc.h"
#include "platform/win32/system_metrics.h"

// ---- TGdiObject ----

TGdiObject::TGdiObject(HGDIOBJ handle, TAutoDelete autoDelete)
    : handle_(handle), owned_(handle && autoDelete == AutoDelete) {}

// The source is left null and unowned, so only the new object's destructor can delete the handle.
// The defaulted moves of the derived classes rely on this.
TGdiObject::TGdiObject(TGdiObject&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

TGdiObject::~TGdiObject() {
  if (owned_ && handle_) DeleteObject(handle_);
}

// A size of 0 with a null buffer asks for the number of bytes needed, which the TPen copy uses for
// extended pens.
int TGdiObject::GetObject(int size, void* buffer) const {
  return handle_ ? GetObjectW(handle_, size, buffer) : 0;
}

HGDIOBJ TGdiObject::Detach() {
  owned_ = false;
  return std::exchange(handle_, nullptr);
}

void TGdiObject::SetHandle(HGDIOBJ handle, bool owned) {
  // Setting the handle already held must not delete it, since it is stored again just below; such
  // a call changes only the ownership flag.
  if (owned_ && handle_ && handle_ != handle) DeleteObject(handle_);
  handle_ = handle;
  // Null is never marked as owned, so constructors can pass the result of a failed creation with
  // true.
  owned_ = handle && owned;
}

namespace {

// A stock object wrapped with AutoDelete is still shared: its copies share it too.
bool IsStock(HGDIOBJ handle) {
  // Handles are compared by value. The list holds only brushes and pens, the kinds whose copy
  // constructors ask.
  for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                    WHITE_PEN, BLACK_PEN, NULL_PEN, DC_BRUSH, DC_PEN})
    if (handle == GetStockObject(index)) return true;
  return false;
}

// Measures with the font selected into a screen DC made for the purpose.
template <class Measure>
bool OnScreen(HFONT font, Measure measure) {
  if (!font) return false;
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return false;
  // A null answer means the font could not be selected; the measurement is then skipped and the
  // result is false.
  HGDIOBJ previous = SelectObject(screen, font);
  const bool done = previous && measure(screen);
  // The font has to leave the DC before the DC goes, because GDI will not delete a font that is
  // still selected somewhere.
  if (previous) SelectObject(screen, previous);
  DeleteDC(screen);
  return done;
}

}  // namespace

// ---- TFont ----

TFont::TFont(const LOGFONTW& logFont) { SetHandle(CreateFontIndirectW(&logFont), true); }

TFont::TFont(LPCWSTR face, int height, int width, int escapement, int orientation, int weight,
             BYTE pitchAndFamily, BYTE italic, BYTE underline, BYTE strikeout, BYTE charSet,
             BYTE outputPrecision, BYTE clipPrecision, BYTE quality) {
  // Zeroing the structure also supplies the terminator for the face name, as the copy loop below
  // writes at most LF_FACESIZE - 1 characters and no final zero.
  LOGFONTW logFont{};
  logFont.lfHeight = height;
  logFont.lfWidth = width;
  logFont.lfEscapement = escapement;
  logFont.lfOrientation = orientation;
  logFont.lfWeight = weight;
  logFont.lfItalic = italic;
  logFont.lfUnderline = underline;
  logFont.lfStrikeOut = strikeout;
  logFont.lfCharSet = charSet;
  logFont.lfOutPrecision = outputPrecision;
  logFont.lfClipPrecision = clipPrecision;
  logFont.lfQuality = quality;
  logFont.lfPitchAndFamily = pitchAndFamily;
  // Cut to fit and always terminated: a long face name must not run past the buffer.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) logFont.lfFaceName[i] = face[i];
  SetHandle(CreateFontIndirectW(&logFont), true);
}

TFont::TFont(HFONT handle, TAutoDelete autoDelete) : TGdiObject(handle, autoDelete) {}

TFont::TFont(const TFont& other) : TGdiObject() {
  // An unowned handle is shared, so whoever owns it must outlive this copy as well.
  if (!other.IsOwned()) {
    SetHandle(other.GetHandle(), false);
    return;
  }
  LOGFONTW logFont{};
  // If the description cannot be read, the copy stays invalid instead of sharing a handle that the
  // original will delete.
  if (other.GetObject(logFont)) SetHandle(CreateFontIndirectW(&logFont), true);
}

bool TFont::GetObject(LOGFONTW& logFont) const {
  return GetObject(sizeof logFont, &logFont) == static_cast<int>(sizeof logFont);
}

std::u16string TFont::GetFaceName() const {
  LOGFONTW logFont{};
  if (!GetObject(logFont)) return {};
  // The search is bounded by the array, so a name filling all of it without a terminator still
  // ends there.
  const WCHAR* end = std::find(logFont.lfFaceName, logFont.lfFaceName + LF_FACESIZE, u'\0');
  return std::u16string(static_cast<const WCHAR*>(logFont.lfFaceName), end);
}

bool TFont::GetTextMetrics(TEXTMETRICW& metrics) const {
  return OnScreen(GetHandle(), [&](HDC dc) { return GetTextMetricsW(dc, &metrics) != FALSE; });
}

// Every call makes and deletes its own screen DC; to get several measurements at once, call
// GetTextMetrics() instead.
int TFont::GetHeight() const {
  TEXTMETRICW metrics{};
  return GetTextMetrics(metrics) ? metrics.tmHeight : 0;
}

int TFont::GetAveWidth() const {
  TEXTMETRICW metrics{};
  return GetTextMetrics(metrics) ? metrics.tmAveCharWidth : 0;
}

int TFont::GetMaxWidth() const {
  TEXTMETRICW metrics{};
  return GetTextMetrics(metrics) ? metrics.tmMaxCharWidth : 0;
}

TSize TFont::GetTextExtent(const std::u16string& text) const {
  TSize size;
  // GDI takes an int count, so a longer text is measured only up to the largest int.
  const int count = static_cast<int>(std::min<size_t>(text.size(), 0x7FFFFFFF));
  if (!OnScreen(GetHandle(), [&](HDC dc) {
        return GetTextExtentPoint32W(dc, text.c_str(), count, &size) != FALSE;
      }))
    return TSize();
  return size;
}

// ---- TPen ----

TPen::TPen(const TColor& color, int width, int style) {
  // Special colours are tested first because GetValue() returns their marker values unchanged, and
  // those are not colours to draw with.
  if (color.IsSpecialColor())
    SetHandle(GetStockObject(NULL_PEN), false);
  else
    SetHandle(CreatePen(style, width, color.GetValue()), true);
}

TPen::TPen(const LOGPEN& logPen) { SetHandle(CreatePenIndirect(&logPen), true); }

TPen::TPen(DWORD style, DWORD width, const LOGBRUSH& brush, DWORD styleCount,
           const DWORD* styleEntries) {
  SetHandle(ExtCreatePen(style, width, &brush, styleCount, styleEntries), true);
}

TPen::TPen(HPEN handle, TAutoDelete autoDelete) : TGdiObject(handle, autoDelete) {}

TPen::TPen(const TPen& other) : TGdiObject() {
  // The stock test comes first because a stock pen wrapped with AutoDelete counts as owned, yet
  // should be shared and not rebuilt.
  if (IsStock(other.GetHandle()) || !other.IsOwned()) {
    SetHandle(other.GetHandle(), false);
    return;
  }
  LOGPEN logPen{};
  if (other.GetObject(logPen)) {
    SetHandle(CreatePenIndirect(&logPen), true);
    return;
  }
  // An extended pen: its full description, style entries and all.
  const int size = other.GetObject(0, nullptr);
  // A failed query gives 0 and ends here too, leaving the copy invalid.
  if (size < static_cast<int>(sizeof(EXTLOGPEN))) return;
  // Whole EXTLOGPENs, so that the storage is aligned for one.
  std::vector<EXTLOGPEN> storage((static_cast<size_t>(size) + sizeof(EXTLOGPEN) - 1) /
                                 sizeof(EXTLOGPEN));
  // The element count above rounds up: if EXTLOGPEN takes 32 bytes, a size of 40 gives (40 + 31) /
  // 32 = 2 elements, which is 64 bytes.
  EXTLOGPEN* ext = storage.data();
  if (other.GetObject(size, ext) != size) return;
  const LOGBRUSH brush{ext->elpBrushStyle, ext->elpColor, ext->elpHatch};
  SetHandle(ExtCreatePen(ext->elpPenStyle, ext->elpWidth, &brush, ext->elpNumEntries,
                         ext->elpNumEntries ? ext->elpStyleEntry : nullptr),
            true);
}

bool TPen::GetObject(LOGPEN& logPen) const {
  // The type is checked first because GDI describes an extended pen with an EXTLOGPEN, not a
  // LOGPEN. The false answer is what sends the copy constructor on to its extended branch.
  return GetObjectType() == OBJ_PEN &&
         GetObject(sizeof logPen, &logPen) == static_cast<int>(sizeof logPen);
}

// ---- TBrush ----

TBrush::TBrush(const TColor& color) {
  if (color.IsSysColor()) {
    // The system brush is shared, hence unowned; the fallback below is a new brush and therefore
    // owned.
    SetHandle(GetSysColorBrush(color.Index()), false);
    // Without the DC layer's system brushes, a brush of the colour as it is now.
    if (!GetHandle()) SetHandle(CreateSolidBrush(color.GetValue()), true);
  } else if (color.IsSpecialColor()) {
    SetHandle(GetStockObject(NULL_BRUSH), false);
  } else {
    SetHandle(CreateSolidBrush(color.GetValue()), true);
  }
}

TBrush::TBrush(const LOGBRUSH& logBrush) { SetHandle(CreateBrushIndirect(&logBrush), true); }

TBrush::TBrush(HBRUSH handle, TAutoDelete autoDelete) : TGdiObject(handle, autoDelete) {}

// Stock and unowned brushes are shared, others are rebuilt from their LOGBRUSH. If that cannot be
// read, the copy is invalid.
TBrush::TBrush(const TBrush& other) : TGdiObject() {
  LOGBRUSH logBrush{};
  if (IsStock(other.GetHandle()) || !other.IsOwned())
    SetHandle(other.GetHandle(), false);
  else if (other.GetObject(logBrush))
    SetHandle(CreateBrushIndirect(&logBrush), true);
}

TBrush TBrush::FromStock(int index) {
  HGDIOBJ stock = GetStockObject(index);
  // GetStockObject also hands out pens and fonts, so the type decides: BLACK_PEN, for example,
  // gives an invalid brush.
  const DWORD type = stock ? ::GetObjectType(stock) : 0;
  return TBrush(type == OBJ_BRUSH ? stock : nullptr, NoAutoDelete);
}

bool TBrush::GetObject(LOGBRUSH& logBrush) const {
  return GetObject(sizeof logBrush, &logBrush) == static_cast<int>(sizeof logBrush);
}

// ---- TBitmap ----

TBitmap::TBitmap(const TDC& dc, int width, int height) : TBitmap(dc.GetHDC(), width, height) {}

TBitmap::TBitmap(HDC dc, int width, int height) {
  SetHandle(CreateCompatibleBitmap(dc, width, height), true);
}

TBitmap::TBitmap(int width, int height, BYTE planes, BYTE bitCount, const void* bits) {
  SetHandle(CreateBitmap(width, height, planes, bitCount, bits), true);
}

TBitmap::TBitmap(HBITMAP handle, TAutoDelete autoDelete) : TGdiObject(handle, autoDelete) {}

bool TBitmap::GetObject(BITMAP& bitmap) const {
  return GetObject(sizeof bitmap, &bitmap) == static_cast<int>(sizeof bitmap);
}

int TBitmap::Width() const {
  BITMAP bitmap{};
  return GetObject(bitmap) ? bitmap.bmWidth : 0;
}

int TBitmap::Height() const {
  BITMAP bitmap{};
  return GetObject(bitmap) ? bitmap.bmHeight : 0;
}

// Reads the description once for both dimensions, where Width() and Height() would each read it
// again.
TSize TBitmap::Size() const {
  BITMAP bitmap{};
  return GetObject(bitmap) ? TSize(bitmap.bmWidth, bitmap.bmHeight) : TSize();
}

int TBitmap::Planes() const {
  BITMAP bitmap{};
  return GetObject(bitmap) ? bitmap.bmPlanes : 0;
}

int TBitmap::BitsPixel() const {
  BITMAP bitmap{};
  return GetObject(bitmap) ? bitmap.bmBitsPixel : 0;
}

// ---- TRegion ----

TRegion::TRegion() { SetHandle(CreateRectRgn(0, 0, 0, 0), true); }

TRegion::TRegion(const TRect& rect) { SetHandle(CreateRectRgnIndirect(&rect), true); }

TRegion::TRegion(const TPoint* points, int count, int fillMode) {
  // Missing points or a count of zero or less give an invalid region, not an empty one.
  SetHandle(points && count > 0 ? CreatePolygonRgn(points, count, fillMode) : nullptr, true);
}

TRegion::TRegion(HRGN handle, TAutoDelete autoDelete) : TGdiObject(handle, autoDelete) {}

TRegion::TRegion(const TRegion& other) : TGdiObject() {
  // CombineRgn writes into an existing region, so an empty one is made first. Unlike pens and
  // brushes, a region is duplicated even when the original does not own its handle, since the
  // operators below change regions in place.
  SetHandle(CreateRectRgn(0, 0, 0, 0), true);
  if (GetHandle() && CombineRgn(GetHandle(), other.GetHandle(), nullptr, RGN_COPY) == RGN_ERROR)
    SetHandle(nullptr, false);
}

void TRegion::SetRectRgn(const TRect& rect) {
  ::SetRectRgn(GetHandle(), rect.left, rect.top, rect.right, rect.bottom);
}

bool TRegion::Contains(const TPoint& point) const {
  return PtInRegion(GetHandle(), point.x, point.y) != FALSE;
}

bool TRegion::Touches(const TRect& rect) const {
  return RectInRegion(GetHandle(), &rect) != FALSE;
}

int TRegion::GetRgnBox(TRect& box) const {
  // Cleared first, so that a null handle leaves an empty box instead of the caller's old values.
  box = TRect();
  return GetHandle() ? ::GetRgnBox(GetHandle(), &box) : RGN_ERROR;
}

// Drops the region kind, so an invalid region looks the same as an empty one here, and IsEmpty()
// is true for both.
TRect TRegion::GetRgnBox() const {
  TRect box;
  GetRgnBox(box);
  return box;
}

// Moves the GDI region itself, so other objects wrapping the same handle see the change.
TRegion& TRegion::operator+=(const TSize& delta) {
  OffsetRgn(GetHandle(), delta.cx, delta.cy);
  return *this;
}

// Adds the negated offset: subtracting (3, -5) moves by (-3, 5). The negation saturates at the
// ends of the LONG range.
TRegion& TRegion::operator-=(const TSize& delta) { return *this += -delta; }

TRegion& TRegion::operator|=(const TRegion& other) {
  // The region is both destination and first source, which CombineRgn allows, so the handle and
  // its ownership stay the same.
  CombineRgn(GetHandle(), GetHandle(), other.GetHandle(), RGN_OR);
  return *this;
}

TRegion& TRegion::operator&=(const TRegion& other) {
  CombineRgn(GetHandle(), GetHandle(), other.GetHandle(), RGN_AND);
  return *this;
}

TRegion& TRegion::operator^=(const TRegion& other) {
  CombineRgn(GetHandle(), GetHandle(), other.GetHandle(), RGN_XOR);
  return *this;
}

TRegion& TRegion::operator-=(const TRegion& other) {
  // Order matters for RGN_DIFF: what remains are the pixels of this region that are not in the
  // other.
  CombineRgn(GetHandle(), GetHandle(), other.GetHandle(), RGN_DIFF);
  return *this;
}

// The rectangle forms build a temporary region that is deleted once the combination is done.
TRegion& TRegion::operator|=(const TRect& rect) { return *this |= TRegion(rect); }
TRegion& TRegion::operator&=(const TRect& rect) { return *this &= TRegion(rect); }
TRegion& TRegion::operator-=(const TRect& rect) { return *this -= TRegion(rect); }

bool operator==(const TRegion& a, const TRegion& b) {
  // Compares the shapes, so two regions with different handles can be equal.
  return EqualRgn(a.GetHandle(), b.GetHandle()) != FALSE;
}
