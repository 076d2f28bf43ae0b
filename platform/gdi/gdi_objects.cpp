// The GDI object table, stock objects, pens, brushes, fonts and bitmaps, and selection.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"

namespace platform::gdi {

// Swaps the roles of source and target in a scale-and-offset mapping. With sx = 2 and dx = 10, 3
// maps to 16; the inverse has sx = 0.5 and dx = -5, which takes 16 back to 3. A zero scale has no
// inverse, so that axis collapses to 0 instead of producing infinities.
Affine Affine::Inverse() const {
  Affine r;
  r.sx = sx != 0 ? 1 / sx : 0;
  r.sy = sy != 0 ? 1 / sy : 0;
  r.dx = -dx * r.sx;
  r.dy = -dy * r.sy;
  return r;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, which keeps mirrored coordinates
// symmetric. NaN becomes 0.
LONG RoundToLong(double v) {
  if (std::isnan(v)) return 0;
  const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  // The clamp has to come before the cast: converting a double outside LONG's range is undefined
  // behaviour. Infinities end up here too.
  if (r >= static_cast<double>(std::numeric_limits<LONG>::max()))
    return std::numeric_limits<LONG>::max();
  if (r <= static_cast<double>(std::numeric_limits<LONG>::min()))
    return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(r);
}

// RectEmpty treats flipped edges as empty, so a rectangle that may be mirrored has to pass through
// here before it is tested, intersected or united.
RECT NormalizedRect(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

// Bounding box of both. An empty input is skipped, so a zeroed rectangle can start an accumulation
// without dragging the origin into the result.
RECT UnionRects(const RECT& a, const RECT& b) {
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// An index without a case answers 0, as does a capability that is absent.
int DeviceCaps::Get(int index) const {
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return technology;
    case HORZSIZE: return horzSizeMm;
    case VERTSIZE: return vertSizeMm;
    case HORZRES: return horzRes;
    case VERTRES: return vertRes;
    case BITSPIXEL: return bitsPixel;
    case PLANES: return planes;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    // Up to 8 bits the palette size is exact, for example 1 << 8 = 256; deeper devices answer -1,
    // and the test also keeps the shift small.
    case NUMCOLORS: return bitsPixel > 8 ? -1 : 1 << bitsPixel;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of a 36 by 36 pixel: the square root of 2592 is about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return logPixelsX;
    case LOGPIXELSY: return logPixelsY;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return physicalWidth;
    case PHYSICALHEIGHT: return physicalHeight;
    case PHYSICALOFFSETX: return physicalOffsetX;
    case PHYSICALOFFSETY: return physicalOffsetY;
    case VREFRESH: return technology == DT_RASDISPLAY ? 60 : 0;
    case DESKTOPHORZRES: return horzRes;
    case DESKTOPVERTRES: return vertRes;
    default: return 0;
  }
}

// The millimetre sizes follow from pixels and density: 1080 / 96 * 25.4 = 285.75, rounded to 286.
// Change one of the three and the others have to follow. Fields not set here keep the defaults of
// DeviceCaps.
DeviceCaps ScreenCaps() {
  DeviceCaps caps;
  caps.technology = DT_RASDISPLAY;
  caps.horzRes = 1920;
  caps.vertRes = 1080;
  caps.horzSizeMm = 508;  // 1920 pixels at 96 per inch
  caps.vertSizeMm = 286;
  caps.logPixelsX = caps.logPixelsY = 96;
  return caps;
}

namespace {

// A stock handle is this base plus the stock index, which makes lookup plain arithmetic. The range
// 0x100 to 0x114 lies above the brush pseudo-handles 1 to 31 and below the first value from
// NewHandleValue, so a handle's number alone tells which kind it is.
constexpr uintptr_t kStockBase = 0x100;
constexpr int kStockCount = 20;
constexpr uintptr_t kDefaultBitmapHandle = kStockBase + kStockCount;

// Owner of what handles refer to. The mutex guards the map, which AddObject fills and DeleteObject
// empties; the stock array is filled once while Table builds it and is read without the lock
// afterwards. Its extra last slot holds the default bitmap.
struct ObjectTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  std::shared_ptr<GdiObject> stock[kStockCount + 1];
};

// Does no validation; the public creators check their arguments first. A caller that wants an
// extended pen sets type and the related fields on the result before publishing it through
// AddObject.
std::shared_ptr<PenObject> MakePen(DWORD style, int width, COLORREF colour) {
  auto pen = std::make_shared<PenObject>();
  pen->style = style;
  pen->width = width;
  pen->colour = colour;
  return pen;
}

std::shared_ptr<BrushObject> MakeBrush(UINT style, COLORREF colour) {
  auto brush = std::make_shared<BrushObject>();
  brush->style = style;
  brush->colour = colour;
  return brush;
}

// Copies at most LF_FACESIZE - 1 units, so the last unit of the name stays free for the
// terminator.
std::shared_ptr<FontObject> MakeFont(const char16_t* face, int height, int weight, BYTE pitch) {
  auto font = std::make_shared<FontObject>();
  font->font.lfHeight = height;
  font->font.lfWeight = weight;
  font->font.lfCharSet = DEFAULT_CHARSET;
  font->font.lfPitchAndFamily = pitch;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) font->font.lfFaceName[i] = face[i];
  return font;
}

ObjectTable& Table() {
  // Never destroyed: DCs and objects may be released while the process exits.
  static ObjectTable* table = [] {
    // Runs once: the language makes other threads wait until the initialiser has finished, so
    // nobody sees a half-filled stock array. Slot 9 has no stock object and stays null.
    auto* t = new ObjectTable;
    auto& s = t->stock;
    s[WHITE_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255));
    s[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(192, 192, 192));
    s[GRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(128, 128, 128));
    s[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(64, 64, 64));
    s[BLACK_BRUSH] = MakeBrush(BS_SOLID, RGB(0, 0, 0));
    s[NULL_BRUSH] = MakeBrush(BS_NULL, 0);
    s[WHITE_PEN] = MakePen(PS_SOLID, 0, RGB(255, 255, 255));
    s[BLACK_PEN] = MakePen(PS_SOLID, 0, RGB(0, 0, 0));
    s[NULL_PEN] = MakePen(PS_NULL, 0, 0);
    s[OEM_FIXED_FONT] = MakeFont(u"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    s[ANSI_FIXED_FONT] = MakeFont(u"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    s[ANSI_VAR_FONT] = MakeFont(u"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    s[SYSTEM_FONT] = MakeFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    s[DEVICE_DEFAULT_FONT] = MakeFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    s[DEFAULT_PALETTE] = std::make_shared<PaletteObject>();
    s[SYSTEM_FIXED_FONT] = MakeFont(u"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    s[DEFAULT_GUI_FONT] = MakeFont(u"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    auto dcBrush = MakeBrush(BS_SOLID, RGB(255, 255, 255));
    // The flag makes ResolveBrushColour and SelectObject take the colour from the DC, because this
    // one object is shared by DCs that may each have set a different colour. The DC pen below is
    // flagged for the same reason.
    dcBrush->dcBrush = true;
    s[DC_BRUSH] = dcBrush;
    auto dcPen = MakePen(PS_SOLID, 0, 0);
    dcPen->dcPen = true;
    s[DC_PEN] = dcPen;
    // A single monochrome pixel, handed out by CreateBitmap and CreateCompatibleBitmap when a
    // dimension is zero.
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = bitmap->height = 1;
    bitmap->bitsPixel = 1;
    bitmap->pixels.assign(1, 0);
    s[kStockCount] = bitmap;
    // Has to follow the last assignment. The flag exempts an object from the one-DC rule for
    // bitmaps in SelectInto and keeps DeleteObject from removing it.
    for (auto& object : s)
      if (object) object->stock = true;
    return t;
  }();
  return *table;
}

HGDIOBJ ToHandle(uintptr_t value) { return reinterpret_cast<HGDIOBJ>(value); }
uintptr_t ToValue(HGDIOBJ handle) { return reinterpret_cast<uintptr_t>(handle); }

constexpr int64_t kMaxPixels = int64_t{1} << 28;  // a gigabyte of pixels

}  // namespace

// Values go up and are not handed out again, so a stale handle misses in the table instead of
// reaching a newer object. The atomic counter needs no lock.
uintptr_t NewHandleValue() {
  static std::atomic<uintptr_t> next{0x10000};
  return next.fetch_add(4);
}

// Publishes an object: the table takes a reference and the caller gets the handle. Finish setting
// up the object first, since other threads can find it once it is in the map.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object) {
  const uintptr_t value = NewHandleValue();
  ObjectTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.objects.emplace(value, std::move(object));
  return ToHandle(value);
}

// The returned reference keeps the object alive even if another thread deletes the handle right
// afterwards. Null, unknown and deleted handles give nullptr and set no error, which is left to
// the caller.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle) {
  const uintptr_t value = ToValue(handle);
  ObjectTable& table = Table();
  if (value >= kStockBase && value <= kDefaultBitmapHandle) return table.stock[value - kStockBase];
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(value);
  return it == table.objects.end() ? nullptr : it->second;
}

// Accepts index 20, the default bitmap, which the public GetStockObject refuses. An empty slot
// gives a null handle, not one that would later fail to resolve.
HGDIOBJ StockHandle(int index) {
  if (index < 0 || index > kStockCount || !Table().stock[index]) return nullptr;
  return ToHandle(kStockBase + index);
}

std::shared_ptr<GdiObject> StockObject(int index) {
  if (index < 0 || index > kStockCount) return nullptr;
  return Table().stock[index];
}

// The unchecked cast holds because Table fills this slot with MakeFont.
std::shared_ptr<FontObject> DefaultFont() {
  return std::static_pointer_cast<FontObject>(Table().stock[SYSTEM_FONT]);
}

// Storage is one uint32_t per pixel whatever bitsPixel says, so a monochrome bitmap takes as much
// memory as a 32-bit one. Returns nullptr for a bad size or exhausted memory without setting an
// error; the public callers choose the code.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, int bitsPixel, uint32_t fill) {
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. The
  // largest square allowed is 16384 by 16384, exactly 2^28 pixels.
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return nullptr;
  try {
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPixel = bitsPixel;
    bitmap->pixels.assign(static_cast<size_t>(width) * height, fill);
    return bitmap;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Describes an object by value, so a record stays true after the object is changed or deleted. For
// a bitmap only size and depth are taken; a caller that wants CreateFromSnapshot to rebuild it has
// to add the pixels.
std::shared_ptr<const GdiObjectRecord> Snapshot(const GdiObject& object) {
  auto record = std::make_shared<GdiObjectRecord>();
  record->type = object.type;
  if (auto* pen = dynamic_cast<const PenObject*>(&object)) {
    // A pen made with a null brush draws nothing, so its dash kind is replaced by PS_NULL while
    // the type, cap and join bits stay: PS_GEOMETRIC | PS_DASH becomes PS_GEOMETRIC | PS_NULL.
    record->style = pen->nullBrush ? PS_NULL | (pen->style & ~PS_STYLE_MASK) : pen->style;
    record->width = pen->width;
    record->colour = pen->colour;
    record->userStyle = pen->userStyle;
  } else if (auto* brush = dynamic_cast<const BrushObject*>(&object)) {
    record->style = brush->style;
    record->colour = brush->colour;
  } else if (auto* font = dynamic_cast<const FontObject*>(&object)) {
    record->font = font->font;
  } else if (auto* region = dynamic_cast<const RegionObject*>(&object)) {
    record->rects = region->region.Rects();
  } else if (auto* bitmap = dynamic_cast<const BitmapObject*>(&object)) {
    record->bitmapWidth = bitmap->width;
    record->bitmapHeight = bitmap->height;
    record->bitsPixel = bitmap->bitsPixel;
  }
  return record;
}

// Reverse of Snapshot: builds a fresh object, and the caller owns the new handle. Types without a
// case give a null handle.
HGDIOBJ CreateFromSnapshot(const GdiObjectRecord& record) {
  switch (record.type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
      auto pen = MakePen(record.style, record.width, record.colour);
      pen->type = record.type;
      pen->userStyle = record.userStyle;
      return AddObject(pen);
    }
    case OBJ_BRUSH: return AddObject(MakeBrush(record.style, record.colour));
    case OBJ_FONT: {
      LOGFONTW font = record.font;
      font.lfFaceName[LF_FACESIZE - 1] = 0;
      return CreateFontIndirectW(&font);
    }
    case OBJ_REGION: {
      auto region = std::make_shared<RegionObject>();
      region->region = Region::FromRects(record.rects);
      return AddObject(region);
    }
    case OBJ_BITMAP: {
      // Row access relies on exactly width * height pixels, so a mismatch is refused before
      // anything is allocated. Two negative sizes can multiply to a matching count, but NewBitmap
      // then turns them down.
      if (record.pixels.size() !=
          static_cast<size_t>(record.bitmapWidth) * static_cast<size_t>(record.bitmapHeight))
        return nullptr;
      auto bitmap =
          NewBitmap(record.bitmapWidth, record.bitmapHeight, record.bitsPixel == 1 ? 1 : 32, 0);
      if (!bitmap) return nullptr;
      bitmap->pixels = record.pixels;
      return AddObject(bitmap);
    }
    default: return nullptr;
  }
}

COLORREF SystemColour(int index) { return GetSysColor(index); }

// Finds the solid colour a brush handle paints with. False means nothing to paint, either for an
// unknown handle or for a null brush, and leaves colour untouched.
bool ResolveBrushColour(DeviceContext& dc, HBRUSH handle, COLORREF& colour,
                        std::shared_ptr<const GdiObjectRecord>* snapshot) {
  const uintptr_t value = ToValue(handle);
  // Win32 lets callers pass a colour index plus one in place of a brush: handle 6 means index 5.
  // These values are not in the object table, so they must be caught before the lookup, and their
  // record is built by hand.
  if (value >= 1 && value <= 31) {  // a system colour index + 1
    colour = SystemColour(static_cast<int>(value) - 1);
    if (snapshot) {
      auto record = std::make_shared<GdiObjectRecord>();
      record->type = OBJ_BRUSH;
      record->style = BS_SOLID;
      record->colour = colour;
      *snapshot = record;
    }
    return true;
  }
  auto brush = Find<BrushObject>(handle);
  if (!brush) return false;
  // Taken before the null-brush exit, so a caller still learns which brush was used when nothing
  // gets painted.
  if (snapshot) *snapshot = Snapshot(*brush);
  if (brush->style == BS_NULL) return false;
  colour = brush->dcBrush ? dc.state.dcBrushColour : brush->colour;
  return true;
}

// Puts the object into the DC slot for its kind and returns the handle that was there. Object and
// handle are stored together: the handle is what callers get back, while the reference keeps the
// object usable after DeleteObject has dropped the handle.
HGDIOBJ SelectInto(DeviceContext& dc, HGDIOBJ handle) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE);
  DcState& s = dc.state;
  HGDIOBJ previous = nullptr;
  if (auto pen = std::dynamic_pointer_cast<PenObject>(object)) {
    previous = s.penHandle;
    s.pen = pen;
    s.penHandle = handle;
  } else if (auto brush = std::dynamic_pointer_cast<BrushObject>(object)) {
    previous = s.brushHandle;
    s.brush = brush;
    s.brushHandle = handle;
  } else if (auto font = std::dynamic_pointer_cast<FontObject>(object)) {
    previous = s.fontHandle;
    s.font = font;
    s.fontHandle = handle;
  } else if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(object)) {
    // A bitmap is the drawing surface itself, so only a memory DC can take one.
    if (dc.kind != DcKind::kMemory) return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER);
    // Selecting the current bitmap again succeeds without telling the device or touching
    // ownership.
    if (bitmap == s.bitmap) return handle;
    // A bitmap belongs to one DC at a time. The default bitmap is exempt because many DCs may hold
    // it at once.
    if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != dc.handle)
      return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER);
    previous = s.bitmapHandle;
    // The outgoing bitmap is released so that another DC can take it. The comparison leaves stock
    // bitmaps alone, whose selectedInto this function does not set.
    if (s.bitmap && s.bitmap->selectedInto == dc.handle) s.bitmap->selectedInto = nullptr;
    s.bitmap = bitmap;
    s.bitmapHandle = handle;
    if (!bitmap->stock) bitmap->selectedInto = dc.handle;
    // The device switches surface before ClipChanged runs, so clip work that follows meets the new
    // bitmap and not the old one.
    dc.device->SelectBitmap(bitmap);
    dc.ClipChanged();
  } else if (auto region = std::dynamic_pointer_cast<RegionObject>(object)) {
    s.clip = region->region;
    dc.ClipChanged();
    // For a region the result is a complexity code in handle form, not a handle, so it can't be
    // selected back to restore the earlier clip.
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(region->region.Complexity()));
  } else {
    return StockHandle(DEFAULT_PALETTE);  // palettes change nothing here
  }
  return previous;
}

}  // namespace platform::gdi

using namespace platform::gdi;

// Index 9 is the gap in the stock numbering, and 20 is held back because the default bitmap is
// internal.
HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= 20 || index == 9) return nullptr;
  return StockHandle(index);
}

// Styles past PS_INSIDEFRAME need ExtCreatePen. A negative width counts by its size, so -3 gives a
// pen 3 wide.
HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style < 0 || style > static_cast<int>(PS_INSIDEFRAME))
    return Fail<HPEN>(ERROR_INVALID_PARAMETER);
  return AddObject(MakePen(static_cast<DWORD>(style), width < 0 ? -width : width, colour));
}

// Only lopnWidth.x matters; y is ignored. A style too large for int turns negative in the cast and
// is refused by CreatePen.
HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return Fail<HPEN>(ERROR_INVALID_PARAMETER);
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles) {
  const DWORD kind = style & PS_STYLE_MASK;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Cosmetic pens must be one wide with a solid brush, so PS_DOT with width 2 fails unless
  // PS_GEOMETRIC is set. PS_ALTERNATE is cosmetic only, PS_INSIDEFRAME geometric only. A dash
  // array of 1 to 16 entries goes with PS_USERSTYLE and with no other kind. The width limit
  // protects the cast to int below.
  const bool valid =
      brush &&
      (brush->lbStyle == BS_SOLID || brush->lbStyle == BS_NULL || brush->lbStyle == BS_HATCHED) &&
      (style & PS_TYPE_MASK) <= PS_GEOMETRIC && kind <= PS_ALTERNATE &&
      (geometric || (width == 1 && brush->lbStyle == BS_SOLID)) &&
      (kind != PS_ALTERNATE || !geometric) && (kind != PS_INSIDEFRAME || geometric) &&
      (kind == PS_USERSTYLE ? styles && styleCount >= 1 && styleCount <= 16 : styleCount == 0) &&
      width <= static_cast<DWORD>(std::numeric_limits<int>::max());
  if (!valid) return Fail<HPEN>(ERROR_INVALID_PARAMETER);
  auto pen = MakePen(style, geometric ? static_cast<int>(width) : 1, brush->lbColor);
  pen->type = OBJ_EXTPEN;
  // Kept apart from the style so that GetObjectW can report the style as it was given, with
  // BS_NULL beside it. A hatched brush contributes only its colour.
  pen->nullBrush = brush->lbStyle == BS_NULL;
  if (kind == PS_USERSTYLE) pen->userStyle.assign(styles, styles + styleCount);
  return AddObject(pen);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return AddObject(MakeBrush(BS_SOLID, colour & 0xFFFFFF));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush || brush->lbStyle > BS_HATCHED) return Fail<HBRUSH>(ERROR_INVALID_PARAMETER);
  // Hatching is reduced to a solid fill of the same colour. Styles beyond BS_HATCHED have been
  // refused above.
  auto object = MakeBrush(brush->lbStyle == BS_HATCHED ? BS_SOLID : brush->lbStyle,
                          brush->lbColor & 0xFFFFFF);
  return AddObject(object);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  // Any nonzero flag becomes 1 before narrowing; a plain cast would turn 256 into 0 and lose the
  // italic.
  font.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
  font.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
  font.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
  font.lfCharSet = static_cast<BYTE>(charSet);
  font.lfOutPrecision = static_cast<BYTE>(outPrecision);
  font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  font.lfQuality = static_cast<BYTE>(quality);
  font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // A null face leaves the name empty. The structure was zeroed, so the copied name is always
  // terminated.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&font);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return Fail<HFONT>(ERROR_INVALID_PARAMETER);
  auto object = std::make_shared<FontObject>();
  object->font = *font;
  // A face of 32 units without a terminator is cut, never read past.
  object->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return AddObject(object);
}

// SelectInto makes the change, then a recording DC notes it. The object is looked up here as well,
// since the record needs its description; a null result means the selection failed and leaves no
// record.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE);
  std::shared_ptr<GdiObject> found = FindObject(object);
  if (!found) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE);
  HGDIOBJ previous = SelectInto(*dc, object);
  if (previous && dc->Records()) {
    platform::GdiRecord record;
    if (found->type == OBJ_REGION) {
      // Selecting a region sets the clip, so it is logged as the clip call it amounts to. The 1
      // says a region is present, which GdiRecord::ToString reads to choose between the rectangles
      // and "null".
      record.call = platform::GdiCall::kExtSelectClipRgn;
      record.args = {RGN_COPY, 1};
      record.rects = static_cast<RegionObject&>(*found).region.Rects();
    } else {
      record.call = platform::GdiCall::kSelectObject;
      auto snapshot = Snapshot(*found);
      // The colour of a DC pen or DC brush lives in the DC, not in the shared stock object. The
      // snapshot is const, so a copy gets the colour valid at this moment; a later colour change
      // then leaves the record correct.
      if (auto* pen = dynamic_cast<PenObject*>(found.get()); pen && pen->dcPen) {
        auto copy = std::make_shared<platform::GdiObjectRecord>(*snapshot);
        copy->colour = dc->state.dcPenColour;
        snapshot = copy;
      } else if (auto* brush = dynamic_cast<BrushObject*>(found.get()); brush && brush->dcBrush) {
        auto copy = std::make_shared<platform::GdiObjectRecord>(*snapshot);
        copy->colour = dc->state.dcBrushColour;
        snapshot = copy;
      }
      record.object = snapshot;
    }
    dc->Record(std::move(record));
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  const uintptr_t value = ToValue(object);
  // Deleting a stock handle succeeds and does nothing, so callers need not tell stock objects from
  // their own.
  if (value >= kStockBase && value <= kDefaultBitmapHandle) return TRUE;
  ObjectTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(value);
  if (it == table.objects.end()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // Stock-like objects (the system colour brushes) stay; a selected object lives on in the
  // DCs that hold it, only its handle goes.
  if (!it->second->stock) table.objects.erase(it);
  return TRUE;
}

int GetObjectW(HGDIOBJ handle, int size, void* buffer) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return Fail<int>(ERROR_INVALID_HANDLE);
  // Shared ending for each kind: a null buffer asks for the size needed, a short buffer fails
  // without a partial copy, and otherwise the byte count is returned.
  auto put = [&](const void* data, int bytes) {
    if (!buffer) return bytes;
    if (size < bytes) return Fail<int>(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, data, static_cast<size_t>(bytes));
    return bytes;
  };
  if (auto* pen = dynamic_cast<PenObject*>(object.get())) {
    if (pen->type == OBJ_PEN) {
      LOGPEN logPen{pen->style, POINT{pen->width, 0}, pen->colour};
      return put(&logPen, sizeof logPen);
    }
    const size_t entries = pen->userStyle.size();
    // EXTLOGPEN already contains one style entry, so only the rest add to its size: three entries
    // need two extra DWORDs, and none or one need no more than the structure.
    const int bytes =
        static_cast<int>(sizeof(EXTLOGPEN) + (entries > 1 ? (entries - 1) * sizeof(DWORD) : 0));
    std::vector<std::byte> storage(static_cast<size_t>(bytes));
    auto* logPen = reinterpret_cast<EXTLOGPEN*>(storage.data());
    logPen->elpPenStyle = pen->style;
    logPen->elpWidth = static_cast<DWORD>(pen->width);
    logPen->elpBrushStyle = pen->nullBrush ? BS_NULL : BS_SOLID;
    logPen->elpColor = pen->colour;
    logPen->elpHatch = 0;
    logPen->elpNumEntries = static_cast<DWORD>(entries);
    for (size_t i = 0; i < entries; ++i) logPen->elpStyleEntry[i] = pen->userStyle[i];
    return put(storage.data(), bytes);
  }
  if (auto* brush = dynamic_cast<BrushObject*>(object.get())) {
    LOGBRUSH logBrush{brush->style, brush->colour, brush->hatch};
    return put(&logBrush, sizeof logBrush);
  }
  if (auto* font = dynamic_cast<FontObject*>(object.get()))
    return put(&font->font, sizeof(LOGFONTW));
  if (auto* bitmap = dynamic_cast<BitmapObject*>(object.get())) {
    BITMAP info{};
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    info.bmPlanes = static_cast<WORD>(bitmap->planes);
    info.bmBitsPixel = static_cast<WORD>(bitmap->bitsPixel);
    // Monochrome rows are reported padded to 16 bits: 17 pixels give (32 / 16) * 2 = 4 bytes. This
    // describes the public row format, not the storage, which is 32 bits per pixel either way.
    info.bmWidthBytes =
        bitmap->bitsPixel == 1 ? ((bitmap->width + 15) / 16) * 2 : bitmap->width * 4;
    // Only a DIB section exposes its pixels. The pointer belongs to the bitmap and ends with it.
    info.bmBits = bitmap->dibSection ? bitmap->pixels.data() : nullptr;
    return put(&info, sizeof info);
  }
  // Regions and palettes have no structure here; 0 comes back without an error being set.
  return 0;
}

DWORD GetObjectType(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return Fail<DWORD>(ERROR_INVALID_HANDLE);
  return object->type;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE);
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->state.penHandle;
    case OBJ_BRUSH: return dc->state.brushHandle;
    case OBJ_FONT: return dc->state.fontHandle;
    case OBJ_BITMAP: return dc->state.bitmapHandle;
    case OBJ_PAL: return StockHandle(DEFAULT_PALETTE);
    default: return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER);
  }
}

// Every accepted depth but 1 is stored as 32 bits. Initial data is taken for 1, 24 and 32 bits
// only; depths 4, 8 and 16 are accepted when bits is null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0 || planes > 1) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  if (width == 0 || height == 0) return ToHandle(kDefaultBitmapHandle);
  const UINT bpp = bitsPerPixel * (planes ? planes : 1);
  if (bpp != 1 && bpp != 24 && bpp != 32 && bpp != 8 && bpp != 16 && bpp != 4)
    return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  if (bits && bpp != 1 && bpp != 24 && bpp != 32) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  auto bitmap = NewBitmap(width, height, bpp == 1 ? 1 : 32, 0);
  if (!bitmap) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
  if (bits) {
    // Rows as CreateBitmap takes them: padded to 16 bits, top row first.
    const auto* bytes = static_cast<const BYTE*>(bits);
    // Three pixels at 24 bits are 72 bits: (72 + 15) / 16 = 5 words, so 10 bytes a row, the last
    // one padding.
    const size_t stride = ((static_cast<size_t>(width) * bpp + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const BYTE* row = bytes + stride * static_cast<size_t>(y);
      uint32_t* out = bitmap->Row(y);
      for (int x = 0; x < width; ++x) {
        if (bpp == 1) {
          // The leftmost pixel is the top bit of its byte: x = 10 reads row[1] shifted right by 5.
          // Set bits become white.
          out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
        } else {
          const BYTE* p = row + static_cast<size_t>(x) * (bpp / 8);
          // The first byte goes to the low end. The fourth byte of a 32-bit pixel is dropped, so
          // the stored top byte is 0.
          out[x] = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        }
      }
    }
  }
  return AddObject(bitmap);
}

// The DC is only checked for existence; the depth is 32 bits whichever DC is passed, and a null DC
// is accepted.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (hdc && !FindDc(hdc)) return Fail<HBITMAP>(ERROR_INVALID_HANDLE);
  if (width < 0 || height < 0) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  if (width == 0 || height == 0) return ToHandle(kDefaultBitmapHandle);
  auto bitmap = NewBitmap(width, height, 32, 0);
  if (!bitmap) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
  return AddObject(bitmap);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  // Cleared first so that the caller has a null pointer after any failure below.
  if (bits) *bits = nullptr;
  if (hdc && !FindDc(hdc)) return Fail<HBITMAP>(ERROR_INVALID_HANDLE);
  // Only top-down 32-bit rows are taken, hence the negative height: they match the storage, so the
  // caller can write straight into it. The smallest LONG is excluded because negating it
  // overflows.
  if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biBitCount != 32 ||
      info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biWidth <= 0 ||
      info->bmiHeader.biHeight >= 0 || info->bmiHeader.biHeight == std::numeric_limits<LONG>::min())
    return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  auto bitmap = NewBitmap(info->bmiHeader.biWidth, -info->bmiHeader.biHeight, 32, 0);
  if (!bitmap) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
  bitmap->dibSection = true;
  // The caller draws through this pointer, so the vector must not be resized or reassigned while
  // the bitmap lives.
  if (bits) *bits = bitmap->pixels.data();
  return AddObject(bitmap);
}

int GetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  auto bitmap = Find<BitmapObject>(handle);
  if (!bitmap || (hdc && !FindDc(hdc))) return Fail<int>(ERROR_INVALID_HANDLE);
  if (!info || usage != DIB_RGB_COLORS) return Fail<int>(ERROR_INVALID_PARAMETER);
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer this is a query: the header is filled in and the height returned, so the
  // caller can size its buffer for a second call.
  if (!bits) {
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(bitmap->width * bitmap->height * 4);
    return bitmap->height;
  }
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != bitmap->width)
    return Fail<int>(ERROR_INVALID_PARAMETER);
  const bool topDown = h.biHeight < 0;
  auto* out = static_cast<uint32_t*>(bits);
  int copied = 0;
  // Stops at the last row, so the result may be less than lines, and is 0 when start lies past the
  // end. Output begins at the start of the buffer whatever start is.
  for (UINT line = start; line < start + lines && line < static_cast<UINT>(bitmap->height);
       ++line) {
    const int y = topDown ? static_cast<int>(line) : bitmap->height - 1 - static_cast<int>(line);
    std::memcpy(out + static_cast<size_t>(line - start) * bitmap->width, bitmap->Row(y),
                static_cast<size_t>(bitmap->width) * 4);
    ++copied;
  }
  return copied;
}
