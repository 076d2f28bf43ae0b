// Device contexts: the DC table, creation, saved states, modes, mapping, clipping, lines,
// shapes, pixels and blits. Every call is logged first when the DC records, then drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/com/codepage.h"
#include "platform/gdi/display_surface.h"
#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"

namespace platform::gdi {
namespace {

// Handles resolve to device contexts through one mutex-guarded table, and the GDI entry points
// work on the context they find. A drawing call typically checks its arguments, maps logical
// coordinates with ToDevice() or MapRect(), records the logical arguments with device bounds, then
// passes device coordinates and Clip() to the context's GdiDevice. Setters change DcState, which
// SaveDC copies and RestoreDC puts back whole. The effective clip is cached, so code that replaces
// state.clip has to call ClipChanged() afterwards. The lock covers table access alone, not work on
// a context.
struct DcTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
};

// The function-local static is built on first use, and C++ makes that initialisation thread-safe,
// so no start-up order matters.
DcTable& Dcs() {
  static DcTable* table = new DcTable;  // never destroyed: DCs may be deleted at exit
  return *table;
}

}  // namespace

// Builds the logical-to-device transform: window to viewport first, then outer. With windowExt
// 100, viewportExt 200, windowOrg 10 and viewportOrg 5, sx is 2 and dx is 5 - 10 * 2 = -15, so
// logical 10 lands on 5, the viewport origin. The window extents are divisors and must not be
// zero; SetMapMode and SetExtent keep them so.
Affine DeviceContext::ToDevice() const {
  const DcState& s = state;
  Affine a;
  // MM_TEXT leaves the scale at Affine's default and uses just the two origins.
  if (s.mapMode != MM_TEXT) {
    a.sx = double(s.viewportExt.cx) / double(s.windowExt.cx);
    a.sy = double(s.viewportExt.cy) / double(s.windowExt.cy);
  }
  a.dx = s.viewportOrg.x - s.windowOrg.x * a.sx;
  a.dy = s.viewportOrg.y - s.windowOrg.y * a.sy;
  return a.Then(outer);
}

// Maps two opposite corners and puts them back in order, because a negative scale, such as the
// upward y axis of the metric modes, swaps top and bottom. The direction of the logical rectangle
// is lost here, which is why DoBlit looks at the logical signs again.
RECT DeviceContext::MapRect(const RECT& r) const {
  const Affine t = ToDevice();
  const PointD a = ClampDevice(t.Apply({double(r.left), double(r.top)}));
  const PointD b = ClampDevice(t.Apply({double(r.right), double(r.bottom)}));
  return NormalizedRect(
      RECT{RoundToLong(a.x), RoundToLong(a.y), RoundToLong(b.x), RoundToLong(b.y)});
}

// Computes the clip on demand from the application's clip and baseClip, intersecting them when
// both exist. Null means no clipping at all, which differs from an empty region, where nothing is
// visible. The pointer refers to the cached member, so don't hold it across a clip change.
const Region* DeviceContext::Clip() {
  if (!clipValid_) {
    if (state.clip && baseClip)
      effectiveClip_ = Region::Combine(*state.clip, *baseClip, RGN_AND);
    else if (state.clip)
      effectiveClip_ = state.clip;
    else
      effectiveClip_ = baseClip;
    clipValid_ = true;
  }
  return effectiveClip_ ? &*effectiveClip_ : nullptr;
}

// Does nothing without a log or while muted is above zero. The record is stamped with this
// context's tag so that a log shared by several contexts can be told apart.
void DeviceContext::Record(GdiRecord record, const RECT* deviceBounds) {
  if (!log || muted > 0) return;
  record.tag = tag;
  // A tagged memory DC draws in the coordinates of its own bitmap, so its bounds must not widen
  // those of the picture; just tag 0 does that.
  if (deviceBounds && tag == 0)
    log->bounds = UnionRects(log->bounds, NormalizedRect(*deviceBounds));
  log->records.push_back(std::move(record));
}

// Takes ownership and publishes the context under a new handle. The handle and the bitmap's owner
// are set before the insertion, so another thread that finds the entry sees them complete.
HDC AddDc(std::unique_ptr<DeviceContext> dc) {
  const uintptr_t value = NewHandleValue();
  HDC handle = reinterpret_cast<HDC>(value);
  dc->handle = handle;
  // The stock bitmap is shared by the memory DCs that start with it, so it is not marked as
  // belonging to one of them.
  if (dc->state.bitmap && !dc->state.bitmap->stock) dc->state.bitmap->selectedInto = handle;
  DcTable& table = Dcs();
  std::lock_guard lock(table.mutex);
  table.dcs.emplace(value, std::move(dc));
  return handle;
}

// The lock protects the lookup, not the context that is returned. The table holds unique_ptrs, so
// a rehash doesn't move the context, and the pointer stays good until DeleteDC takes the entry
// out.
DeviceContext* FindDc(HDC handle) {
  DcTable& table = Dcs();
  std::lock_guard lock(table.mutex);
  auto it = table.dcs.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.dcs.end() ? nullptr : it->second.get();
}

// Object and handle are stored in pairs: drawing uses the object, while the handle is what
// identifies the selection to callers. Change both together.
DcState DefaultDcState() {
  DcState s;
  s.pen = std::static_pointer_cast<PenObject>(StockObject(BLACK_PEN));
  s.penHandle = StockHandle(BLACK_PEN);
  s.brush = std::static_pointer_cast<BrushObject>(StockObject(WHITE_BRUSH));
  s.brushHandle = StockHandle(WHITE_BRUSH);
  s.font = DefaultFont();
  s.fontHandle = StockHandle(SYSTEM_FONT);
  return s;
}

// Builds a context that has no handle yet; it can't be found until AddDc gets it. For a memory DC
// the device must not be null, because a bitmap is selected into it here.
std::unique_ptr<DeviceContext> NewDc(DcKind kind, std::unique_ptr<GdiDevice> device) {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = kind;
  dc->device = std::move(device);
  dc->state = DefaultDcState();
  if (kind == DcKind::kMemory) {
    dc->state.bitmap = std::static_pointer_cast<BitmapObject>(StockObject(20));
    dc->state.bitmapHandle = StockHandle(20);
    // The device needs the same bitmap as the state, since the two hold the selection separately;
    // RestoreDC repeats this step for the same reason.
    dc->device->SelectBitmap(dc->state.bitmap);
  }
  return dc;
}

// The size of one device pixel in logical units, without sign: a scale of 4 gives 0.25. A zero
// scale answers 1 instead of dividing by zero.
double LogicalPerDeviceX(const DeviceContext& dc) {
  const double s = std::fabs(dc.ToDevice().sx);
  return s > 0 ? 1 / s : 1;
}

double LogicalPerDeviceY(const DeviceContext& dc) {
  const double s = std::fabs(dc.ToDevice().sy);
  return s > 0 ? 1 / s : 1;
}

// Turns a logical pen into device terms, in three cases: a geometric pen is scaled but stays at
// least 1 wide, a thin or other extended pen becomes a 1-pixel cosmetic line, and a wide plain pen
// becomes a solid geometric one. It reads the DC's colours, mode and mapping at the time of the
// call, so the result must not be kept across state changes.
StrokeStyle ResolveStroke(DeviceContext& dc, const PenObject& pen) {
  StrokeStyle stroke;
  stroke.style = pen.style;
  // A DC pen takes its colour from the state at drawing time, so SetDCPenColor works without
  // selecting the pen again.
  stroke.colour = pen.dcPen ? dc.state.dcPenColour : pen.colour;
  stroke.rop2 = dc.state.rop2;
  // The horizontal scale alone sets the width, so with unequal axes a pen is as thick as its width
  // measured along x.
  const double scale = std::fabs(dc.ToDevice().sx);
  const DWORD kind = pen.Style();
  if (pen.Geometric()) {
    stroke.cosmetic = false;
    // The limit below 1.5 picks the hairline: width 3 at scale 0.4 is 1.2 pixels and becomes
    // cosmetic, while width 2 at scale 1 stays 2 pixels wide. Width 0 is a hairline at any scale.
    stroke.width = std::max(1.0, pen.width * scale);
  } else if (pen.type == OBJ_EXTPEN || pen.width == 0 || pen.width * scale < 1.5) {
    stroke.cosmetic = true;
    stroke.width = 1;
  } else {
    stroke.cosmetic = false;
    stroke.width = pen.width * scale;
    // Wide pens of CreatePen are solid with round ends and joins.
    stroke.style = PS_GEOMETRIC | PS_SOLID;
  }
  // This tests the logical width, not the scaled one. A dashed plain pen of width 3 at scale 0.4
  // took the cosmetic branch with its dashes intact, and is made solid here.
  if (pen.width > 1 && pen.type == OBJ_PEN && kind >= PS_DASH && kind <= PS_DASHDOTDOT)
    stroke.style = (stroke.style & ~PS_STYLE_MASK) | PS_SOLID;
  // Read after both places that may force PS_SOLID, so a pen that lost its dashes doesn't ask for
  // filled gaps.
  const DWORD finalKind = stroke.style & PS_STYLE_MASK;
  stroke.opaqueGaps =
      dc.state.bkMode == OPAQUE && finalKind >= PS_DASH && finalKind <= PS_DASHDOTDOT;
  stroke.gapColour = dc.state.bkColour;
  // Dash lengths scale like the width; the lower limit of 1 keeps a small scale from producing a
  // dash of no length.
  for (DWORD entry : pen.userStyle) stroke.dashes.push_back(std::clamp(entry * scale, 1.0, 1e5));
  stroke.width = std::min(stroke.width, 1e5);  // wider than any device
  return stroke;
}

// The usual way in for calls that get an HDC: it sets the last error, so the caller just has to
// return its own failure value.
DeviceContext* FindDcOrFail(HDC hdc) {
  DeviceContext* dc = FindDc(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Bounds with exclusive right and bottom, widened by margin. A line from (10,10) to (20,10) with
// margin 1.5 gives left 8, top 8, right 22 + 1 = 23 and bottom 12 + 1 = 13.
RECT FiguresBounds(const std::vector<Figure>& figures, double margin) {
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const Figure& f : figures)
    for (const PointD& p : f.points) {
      l = std::min(l, p.x);
      t = std::min(t, p.y);
      r = std::max(r, p.x);
      b = std::max(b, p.y);
    }
  // Without a single point the start values are still crossed, and the answer is an empty
  // rectangle.
  if (l > r) return RECT{0, 0, 0, 0};
  return RECT{RoundToLong(std::floor(l - margin)), RoundToLong(std::floor(t - margin)),
              RoundToLong(std::ceil(r + margin) + 1), RoundToLong(std::ceil(b + margin) + 1)};
}

}  // namespace platform::gdi

using namespace platform::gdi;
using platform::GdiCall;
using platform::GdiRecord;

namespace {

// For calls whose arguments are plain integers; calls with points, rectangles or objects fill a
// GdiRecord themselves. Pass bounds, in device units, when the call paints, and leave them null
// for pure state changes.
void Log(DeviceContext& dc, GdiCall call, std::vector<int32_t> args, const RECT* bounds = nullptr) {
  if (!dc.Records()) return;
  GdiRecord record;
  record.call = call;
  record.args = std::move(args);
  dc.Record(std::move(record), bounds);
}

// A disabled device still lets the calls record and change state; they skip the painting and
// report success.
bool Drawing(DeviceContext& dc) { return dc.device->Enabled(); }

// The far edge of a blit's logical extent, piled up at the ends of the int range: a metafile's
// bytes can hold any position and size.
LONG FarEdge(LONG from, LONG extent) {
  // The sum is made in 64 bits before clamping: 2000000000 + 1000000000 becomes 2147483647 instead
  // of overflowing.
  return static_cast<LONG>(std::clamp<int64_t>(int64_t{from} + extent, INT32_MIN, INT32_MAX));
}

// The shared shape of the Set/Get calls on one DcState field: an unknown DC answers the
// failure value; a setter records the call and answers the old value.
template <class T>
T StateOf(HDC hdc, T DcState::*field, std::type_identity_t<T> fallback) {
  // The type_identity_t parameter takes no part in deduction, so T comes from the field alone and
  // a fallback such as 0 converts to it.
  DeviceContext* dc = FindDcOrFail(hdc);
  return dc ? dc->state.*field : fallback;
}

// The log gets the colour as passed in, while the state keeps the low 24 bits: 0x02112233 is
// stored as 0x112233.
COLORREF ExchangeColour(HDC hdc, GdiCall call, COLORREF DcState::*field, COLORREF colour) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return CLR_INVALID;
  Log(*dc, call, {static_cast<int32_t>(colour)});
  return std::exchange(dc->state.*field, colour & 0xFFFFFF);
}

// The caller works out valid, but it is tested after the handle, so a bad handle is reported
// first. A refused mode is neither logged nor stored.
int ExchangeMode(HDC hdc, GdiCall call, int DcState::*field, int mode, bool valid) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return 0;
  if (!valid) return Fail<int>(ERROR_INVALID_PARAMETER);
  Log(*dc, call, {mode});
  return std::exchange(dc->state.*field, mode);
}

// No value means that there is no outline to draw, which callers treat as a normal case and not as
// an error.
std::optional<StrokeStyle> PenStroke(DeviceContext& dc) {
  const PenObject& pen = *dc.state.pen;
  if (pen.Style() == PS_NULL || pen.nullBrush) return std::nullopt;
  return ResolveStroke(dc, pen);
}

// No value means a null brush. A DC brush takes its colour from the state now, as DC pens do in
// ResolveStroke.
std::optional<FillStyle> BrushFill(DeviceContext& dc) {
  const BrushObject& brush = *dc.state.brush;
  if (brush.style == BS_NULL) return std::nullopt;
  return FillStyle{brush.dcBrush ? dc.state.dcBrushColour : brush.colour, dc.state.rop2};
}

// Maps the points to device space without rounding them, limited by ClampDevice because extreme
// coordinates and scales can give huge values.
Figure MapFigure(DeviceContext& dc, const POINT* points, size_t count, bool closed) {
  Figure figure;
  figure.closed = closed;
  figure.points.reserve(count);
  const Affine t = dc.ToDevice();
  for (size_t i = 0; i < count; ++i)
    figure.points.push_back(ClampDevice(t.Apply({double(points[i].x), double(points[i].y)})));
  return figure;
}

// For open figures: the fill argument is null, so the selected brush plays no part.
void StrokeFigures(DeviceContext& dc, const std::vector<Figure>& figures) {
  if (!Drawing(dc)) return;
  if (auto stroke = PenStroke(dc))
    dc.device->Shape(figures, dc.state.polyFillMode, nullptr, &*stroke, dc.Clip());
}

// Fill and outline go to the device in one call, and with neither a pen nor a brush the device
// isn't called at all.
void FillAndStroke(DeviceContext& dc, const std::vector<Figure>& figures) {
  if (!Drawing(dc)) return;
  auto stroke = PenStroke(dc);
  auto fill = BrushFill(dc);
  if (!stroke && !fill) return;
  dc.device->Shape(figures, dc.state.polyFillMode, fill ? &*fill : nullptr,
                   stroke ? &*stroke : nullptr, dc.Clip());
}

// How far the outline may reach beyond the points: half the pen width plus one pixel of slack, so
// 1.5 for a hairline and 1 without a pen.
double PenMargin(DeviceContext& dc) {
  auto stroke = PenStroke(dc);
  return stroke ? stroke->width / 2 + 1 : 1;
}

std::vector<int32_t> RectArgs(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Folds the case of ASCII letters. The loop ends at the shorter string, and the last test demands
// that both have ended, so "DISPLAY1" doesn't match "DISPLAY". The first argument must not be
// null.
bool EqualsNoCase(LPCWSTR a, std::u16string_view b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    if (platform::AsciiUpper(a[i]) != platform::AsciiUpper(b[i])) return false;
  }
  return !a[i] && i == b.size();
}

// The region that a clip operation starts from: the clip region, or the whole device.
Region CurrentClip(DeviceContext& dc) {
  // This reads state.clip and not Clip(), so that baseClip isn't baked into the application's
  // clip; Clip() intersects it later.
  if (dc.state.clip) return *dc.state.clip;
  const SIZE e = dc.device->Extent();
  return Region::FromRect(RECT{0, 0, e.cx, e.cy});
}

// The return value of the clip calls, taken from the effective clip with baseClip included. No
// clip counts as one simple rectangle.
int ClipComplexity(DeviceContext& dc) {
  const Region* clip = dc.Clip();
  return clip ? clip->Complexity() : SIMPLEREGION;
}

// Bits 16 to 23 of a ternary raster operation are its truth table, indexed by pattern, source and
// destination bits. The source is irrelevant if the entries with source 1 equal those with source
// 0. SRCCOPY has 0xCC, giving 0x33 against 0x00, so it needs a source; PATCOPY has 0xF0, giving
// 0x30 on both sides, so it doesn't.
bool UsesSource(DWORD rop) {
  const DWORD t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}

// The same test for the pattern bit, which splits the table into its upper and lower half: 0xF0
// gives 0xF against 0x0 and needs the brush, 0xCC gives 0xC twice and does not.
bool UsesPattern(DWORD rop) {
  const DWORD t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// Blit(): the shared part of the blits, after their records.
BOOL DoBlit(DeviceContext& dst, const RECT& logicalDst, DeviceContext* src, const RECT& logicalSrc,
            DWORD rop, std::optional<COLORREF> transparent) {
  if (!Drawing(dst)) return TRUE;
  const RECT d = dst.MapRect(logicalDst);
  COLORREF brushColour = 0;
  if (UsesPattern(rop)) {
    auto fill = BrushFill(dst);
    // An operation that needs the pattern paints nothing with a null brush, and that counts as
    // success.
    if (!fill) return TRUE;
    brushColour = fill->colour;
  }
  // Blit() passes no source when the operation ignores it, and PatBlt passes none at all.
  if (!src) {
    dst.device->Blit(d, nullptr, rop, brushColour, transparent, dst.Clip());
    return TRUE;
  }
  BitmapObject* pixels = src->device->Pixels();
  if (!pixels) return TRUE;  // a source without pixels (a recording) has nothing to give
  BlitSource source;
  source.bitmap = pixels;
  source.rect = src->MapRect(logicalSrc);
  // Both colours come from the destination DC, not from the source.
  source.textColour = dst.state.textColour;
  source.bkColour = dst.state.bkColour;
  // The signs of the logical sizes mirror, as in StretchBlt.
  RECT dr = d;
  // MapRect has already put both rectangles in order, so mirroring is worked out from the logical
  // signs. A destination from 100 to 0 with a source from 0 to 50 differs in direction, so the
  // source edges are swapped and it is read backwards; if both run backwards, the two cancel out.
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
  // Null means that the blit is recorded without pixels; it doesn't stop the blit itself.
  if (!src || !dst.log || !dst.log->keepPixels) return nullptr;
  BitmapObject* pixels = src->device->Pixels();
  if (!pixels) return nullptr;
  const RECT r = src->MapRect(logicalSrc);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The product is formed in 64 bits, and more than 67108864 pixels (2 to the power 26) are not
  // kept, which bounds the memory of one record.
  if (w <= 0 || h <= 0 || int64_t{w} * h > (int64_t{1} << 26)) return nullptr;
  auto record = std::make_shared<platform::GdiObjectRecord>();
  record->type = OBJ_BITMAP;
  record->bitmapWidth = w;
  record->bitmapHeight = h;
  record->bitsPixel = pixels->bitsPixel;
  // Starts out white, so the parts of the source rectangle that lie outside the bitmap stay white.
  record->pixels.assign(static_cast<size_t>(w) * h, 0xFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The rectangle may start at negative positions or end beyond the bitmap, so each pixel is
      // checked before its row is read.
      const int sx = r.left + x, sy = r.top + y;
      if (sx >= 0 && sy >= 0 && sx < pixels->width && sy < pixels->height)
        record->pixels[static_cast<size_t>(y) * w + x] = pixels->Row(sy)[sx];
    }
  return record;
}

}  // namespace

// Creation and deletion.

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* mode) {
  // The driver name decides; the device name is looked at just when driver is null. The screen
  // gets a DC of the full screen size with no window behind it.
  if ((driver && EqualsNoCase(driver, u"DISPLAY")) ||
      (!driver && device && EqualsNoCase(device, u"DISPLAY"))) {
    const DeviceCaps caps = ScreenCaps();
    return platform::CreateWindowDC(nullptr, caps.horzRes, caps.vertRes);
  }
  if (!driver && !device) return Fail<HDC>(ERROR_INVALID_PARAMETER);
  return NewPrinterDc(driver, device, mode, false);
}

// The screen case is the same as for CreateDCW. For other devices the last argument, true here and
// false there, is what sets an information context apart.
HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* mode) {
  if ((driver && EqualsNoCase(driver, u"DISPLAY")) ||
      (!driver && device && EqualsNoCase(device, u"DISPLAY")))
    return CreateDCW(driver, device, port, mode);
  if (!driver && !device) return Fail<HDC>(ERROR_INVALID_PARAMETER);
  return NewPrinterDc(driver, device, mode, true);
}

HDC CreateCompatibleDC(HDC hdc) {
  DeviceContext* source = nullptr;
  // A null handle is allowed and means compatible with the screen; a handle that is given but
  // unknown is an error.
  if (hdc && !(source = FindDcOrFail(hdc))) return nullptr;
  const DeviceCaps caps = source ? source->device->Caps() : ScreenCaps();
  std::unique_ptr<GdiDevice> device;
  std::shared_ptr<platform::RecordingLog> log;
  int tag = 0;
  // A metafile DC is left out, so a memory DC made from it is an ordinary raster one whose drawing
  // isn't logged.
  if (source && source->Records() && source->kind != DcKind::kMetafile) {
    // Drawn through a recording DC's back buffer: recorded under a tag of its own, and drawn.
    log = source->log;
    tag = log->nextTag++;
    // The recording device wraps a raster device, so the back buffer holds real pixels that can
    // later be blitted from.
    device = NewRecordingDevice(caps, SIZE{1, 1}, nullptr, NewRasterDevice(caps, nullptr));
  } else {
    device = NewRasterDevice(caps, nullptr);
  }
  auto dc = NewDc(DcKind::kMemory, std::move(device));
  // Set before AddDc publishes the context. The stock bitmap was selected inside NewDc directly on
  // the device, so that first selection leaves no record.
  dc->log = std::move(log);
  dc->tag = tag;
  return AddDc(std::move(dc));
}

// Removes the entry under the lock but destroys the context after releasing it. The destructor can
// do real work, and the mutex is not recursive, so a lookup from there would deadlock if the lock
// were still held. A second call with the same handle finds nothing and fails.
BOOL DeleteDC(HDC hdc) {
  std::unique_ptr<DeviceContext> dc;
  {
    DcTable& table = Dcs();
    std::lock_guard lock(table.mutex);
    auto it = table.dcs.find(reinterpret_cast<uintptr_t>(hdc));
    if (it == table.dcs.end()) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    dc = std::move(it->second);
    table.dcs.erase(it);
  }
  // Frees the bitmap for selection elsewhere, but only if this DC is the one it is marked with.
  if (dc->state.bitmap && dc->state.bitmap->selectedInto == hdc)
    dc->state.bitmap->selectedInto = nullptr;
  dc.reset();  // a print job or an unclosed metafile ends with its extension
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DeviceContext* dc = FindDcOrFail(hdc);
  return dc ? dc->device->Caps().Get(index) : 0;
}

// The answer is the new depth, so the first save is 1. The copy shares ownership of the selected
// objects, which keeps them alive while the state is on the stack.
int SaveDC(HDC hdc) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return 0;
  Log(*dc, GdiCall::kSaveDC, {});
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDc) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // Positive values name a SaveDC answer, negative ones count back from the latest. With three
  // saved states, -1 gives 3 + (-1) + 1 = 3, -3 gives 1, and -4 gives 0, which is refused.
  const int target =
      savedDc < 0 ? depth + savedDc + 1 : savedDc;  // the SaveDC answer to go back to
  if (savedDc == 0 || target < 1 || target > depth)
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  // The value is logged as given, so a relative restore stays relative when played back.
  Log(*dc, GdiCall::kRestoreDC, {savedDc});
  // Keeps the old bitmap alive and at hand, because the next line overwrites the state that refers
  // to it.
  std::shared_ptr<BitmapObject> before = dc->state.bitmap;
  dc->state = std::move(dc->saved[static_cast<size_t>(target - 1)]);
  // Drops the restored state and those saved after it: going back to 2 out of 3 leaves one.
  dc->saved.resize(static_cast<size_t>(target - 1));
  // The bitmap is the one selection with links outside the state, so the old one is released, the
  // new one marked, and the device told, as in AddDc and NewDc.
  if (dc->state.bitmap != before) {
    if (before && before->selectedInto == hdc) before->selectedInto = nullptr;
    if (dc->state.bitmap && !dc->state.bitmap->stock) dc->state.bitmap->selectedInto = hdc;
    dc->device->SelectBitmap(dc->state.bitmap);
  }
  // The clip came back with the state, so the cached one is out of date.
  dc->ClipChanged();
  return TRUE;
}

// Affects drawing at once if the DC brush is selected, since BrushFill reads this field for each
// shape; other brushes ignore it.
COLORREF SetDCBrushColor(HDC hdc, COLORREF colour) {
  return ExchangeColour(hdc, GdiCall::kSetDCBrushColor, &DcState::dcBrushColour, colour);
}

COLORREF SetDCPenColor(HDC hdc, COLORREF colour) {
  return ExchangeColour(hdc, GdiCall::kSetDCPenColor, &DcState::dcPenColour, colour);
}

// Modes and colours.

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  return ExchangeColour(hdc, GdiCall::kSetTextColor, &DcState::textColour, colour);
}

COLORREF GetTextColor(HDC hdc) { return StateOf(hdc, &DcState::textColour, CLR_INVALID); }

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  return ExchangeColour(hdc, GdiCall::kSetBkColor, &DcState::bkColour, colour);
}

COLORREF GetBkColor(HDC hdc) { return StateOf(hdc, &DcState::bkColour, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
  return ExchangeMode(hdc, GdiCall::kSetBkMode, &DcState::bkMode, mode,
                      mode == TRANSPARENT || mode == OPAQUE);
}

int GetBkMode(HDC hdc) { return StateOf(hdc, &DcState::bkMode, 0); }

int SetROP2(HDC hdc, int mode) {
  return ExchangeMode(hdc, GdiCall::kSetROP2, &DcState::rop2, mode,
                      mode >= R2_BLACK && mode <= R2_WHITE);
}

int GetROP2(HDC hdc) { return StateOf(hdc, &DcState::rop2, 0); }

// The flags are stored without a check, and failure is GDI_ERROR because 0 is a valid alignment.
UINT SetTextAlign(HDC hdc, UINT align) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return GDI_ERROR;
  Log(*dc, GdiCall::kSetTextAlign, {static_cast<int32_t>(align)});
  return std::exchange(dc->state.textAlign, align);
}

UINT GetTextAlign(HDC hdc) { return StateOf(hdc, &DcState::textAlign, GDI_ERROR); }

int SetPolyFillMode(HDC hdc, int mode) {
  return ExchangeMode(hdc, GdiCall::kSetPolyFillMode, &DcState::polyFillMode, mode,
                      mode == ALTERNATE || mode == WINDING);
}

int GetPolyFillMode(HDC hdc) { return StateOf(hdc, &DcState::polyFillMode, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
  return ExchangeMode(hdc, GdiCall::kSetStretchBltMode, &DcState::stretchMode, mode,
                      mode >= BLACKONWHITE && mode <= HALFTONE);
}

int GetStretchBltMode(HDC hdc) { return StateOf(hdc, &DcState::stretchMode, 0); }

// Mapping.

namespace {

// Makes both axes equally scaled by shrinking the viewport extent of the larger scale, keeping its
// sign. Window 100 x 100 and viewport 200 x 50 have scales 2 and 0.5, so the viewport becomes 50 x
// 50. The window extents are divisors and must not be zero.
void IsotropicAdjust(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC) return;
  const double rx = double(s.viewportExt.cx) / s.windowExt.cx;
  const double ry = double(s.viewportExt.cy) / s.windowExt.cy;
  if (std::fabs(rx) > std::fabs(ry))
    s.viewportExt.cx = RoundToLong(s.windowExt.cx * std::fabs(ry) * (rx < 0 ? -1 : 1));
  else if (std::fabs(ry) > std::fabs(rx))
    s.viewportExt.cy = RoundToLong(s.windowExt.cy * std::fabs(rx) * (ry < 0 ? -1 : 1));
  // Rounding can reach zero: window 1 x 1000 with viewport 1 x 1 wants a width of 0.001. One unit
  // is kept, with its sign, because a scale of zero could not be inverted.
  if (s.viewportExt.cx == 0) s.viewportExt.cx = rx < 0 ? -1 : 1;
  if (s.viewportExt.cy == 0) s.viewportExt.cy = ry < 0 ? -1 : 1;
}

// The shared part of the four origin calls. An offset is logged as an offset under its own call
// code, so playing it back adds to the origin in force at that time.
BOOL SetPoint(HDC hdc, GdiCall call, POINT DcState::*field, int x, int y, POINT* previous,
              bool offset) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  Log(*dc, call, {x, y});
  POINT& p = dc->state.*field;
  if (previous) *previous = p;
  p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
  dc->ClipChanged();
  return TRUE;
}

BOOL SetExtent(HDC hdc, GdiCall call, SIZE DcState::*field, int x, int y, SIZE* previous) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->state.*field;
  // The other modes have fixed extents: the call succeeds without effect or record, though
  // previous has been filled in.
  if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC) return TRUE;
  // A zero window extent would make ToDevice divide by zero, and a zero viewport extent would
  // leave no scale to invert.
  if (x == 0 || y == 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  Log(*dc, call, {x, y});
  dc->state.*field = SIZE{x, y};
  // The adjustment runs after either extent, so in MM_ISOTROPIC the window extent belongs first.
  // With the window still 1 x 1, a viewport of 200 x 100 shrinks to 100 x 100 at once, and the
  // wider request is lost.
  IsotropicAdjust(dc->state);
  return TRUE;
}

}  // namespace

int SetMapMode(HDC hdc, int mode) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return 0;
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return Fail<int>(ERROR_INVALID_PARAMETER);
  Log(*dc, GdiCall::kSetMapMode, {mode});
  DcState& s = dc->state;
  const int previous = std::exchange(s.mapMode, mode);
  const DeviceCaps& caps = dc->device->Caps();
  // Logical units per device width and height of each metric mode: millimetres x factor / divisor.
  auto metric = [&](int factor, int divisor) {
    // The window extent is the device size in units of the mode. For 320 mm, MM_LOMETRIC gives
    // 3200 units; on 1920 pixels that is a scale of 0.6. For 254 mm, MM_TWIPS gives 14400 units,
    // which is 10 inches of 1440.
    s.windowExt = SIZE{RoundToLong(double(caps.horzSizeMm) * factor / divisor),
                       RoundToLong(double(caps.vertSizeMm) * factor / divisor)};
    // The negative height makes y grow upwards in the metric modes.
    s.viewportExt = SIZE{caps.horzRes, -caps.vertRes};
  };
  switch (mode) {
    case MM_TEXT: s.windowExt = s.viewportExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: metric(10, 1); break;
    case MM_HIMETRIC: metric(100, 1); break;
    case MM_LOENGLISH: metric(1000, 254); break;
    case MM_HIENGLISH: metric(10000, 254); break;
    case MM_TWIPS: metric(14400, 254); break;
    // Keeps the extents of the previous mode and evens them out; MM_ANISOTROPIC takes them over
    // unchanged.
    case MM_ISOTROPIC: IsotropicAdjust(s); break;
    default: break;
  }
  // A device that reports no physical or pixel size would leave a zero extent here, and ToDevice
  // divides by the window extents.
  if (s.windowExt.cx == 0) s.windowExt.cx = 1;
  if (s.windowExt.cy == 0) s.windowExt.cy = 1;
  if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
  if (s.viewportExt.cy == 0) s.viewportExt.cy = 1;
  dc->ClipChanged();
  return previous;
}

int GetMapMode(HDC hdc) { return StateOf(hdc, &DcState::mapMode, 0); }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  return SetPoint(hdc, GdiCall::kSetViewportOrgEx, &DcState::viewportOrg, x, y, previous, false);
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  return SetPoint(hdc, GdiCall::kSetWindowOrgEx, &DcState::windowOrg, x, y, previous, false);
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
  return SetPoint(hdc, GdiCall::kOffsetViewportOrgEx, &DcState::viewportOrg, dx, dy, previous,
                  true);
}

BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
  return SetPoint(hdc, GdiCall::kOffsetWindowOrgEx, &DcState::windowOrg, dx, dy, previous, true);
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
  return SetExtent(hdc, GdiCall::kSetViewportExtEx, &DcState::viewportExt, x, y, previous);
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
  return SetExtent(hdc, GdiCall::kSetWindowExtEx, &DcState::windowExt, x, y, previous);
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !origin) return FALSE;
  *origin = dc->state.viewportOrg;
  return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, POINT* origin) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !origin) return FALSE;
  *origin = dc->state.windowOrg;
  return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, SIZE* extent) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !extent) return FALSE;
  *extent = dc->state.viewportExt;
  return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, SIZE* extent) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !extent) return FALSE;
  *extent = dc->state.windowExt;
  return TRUE;
}

// Converts in place, rounding to whole device units. A count of zero or less succeeds and touches
// nothing, even with null points.
BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || (count > 0 && !points)) return FALSE;
  const Affine t = dc->ToDevice();
  for (int i = 0; i < count; ++i) {
    const PointD p = t.Apply({double(points[i].x), double(points[i].y)});
    points[i] = POINT{RoundToLong(p.x), RoundToLong(p.y)};
  }
  return TRUE;
}

// Goes through the inverse transform. Rounding makes the round trip lossy: at scale 0.1, logical
// 12 becomes device 1 and comes back as 10.
BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || (count > 0 && !points)) return FALSE;
  const Affine t = dc->ToDevice().Inverse();
  for (int i = 0; i < count; ++i) {
    const PointD p = t.Apply({double(points[i].x), double(points[i].y)});
    points[i] = POINT{RoundToLong(p.x), RoundToLong(p.y)};
  }
  return TRUE;
}

// Lines and shapes.

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  Log(*dc, GdiCall::kMoveToEx, {x, y});
  if (previous) *previous = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  const POINT line[2] = {dc->state.position, POINT{x, y}};
  std::vector<Figure> figures{MapFigure(*dc, line, 2, false)};
  // The bounds are worked out just for recording. The record holds the end point alone, so
  // playback depends on the earlier moves and lines being replayed in order.
  if (dc->Records()) {
    const RECT bounds = FiguresBounds(figures, PenMargin(*dc));
    Log(*dc, GdiCall::kLineTo, {x, y}, &bounds);
  }
  StrokeFigures(*dc, figures);
  // Moves on even when the device is disabled or the pen is null, so that later lines start in the
  // right place.
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !position) return FALSE;
  *position = dc->state.position;
  return TRUE;
}

namespace {

// The shared part of the polyline and polygon calls. points holds the figures one after another,
// and counts gives the length of each.
BOOL PolyFigures(HDC hdc, GdiCall call, const POINT* points, const int32_t* counts, size_t figures,
                 bool closed) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  if (!points || figures == 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  size_t total = 0;
  for (size_t i = 0; i < figures; ++i) {
    // The counts are all checked before anything is mapped, logged or drawn, so one short figure
    // rejects the whole call with no partial output.
    if (counts[i] < 2) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    total += static_cast<size_t>(counts[i]);
  }
  std::vector<Figure> shapes;
  size_t at = 0;
  for (size_t i = 0; i < figures; ++i) {
    shapes.push_back(MapFigure(*dc, points + at, static_cast<size_t>(counts[i]), closed));
    at += static_cast<size_t>(counts[i]);
  }
  if (dc->Records()) {
    GdiRecord record;
    record.call = call;
    // The log gets the logical points as passed, while the bounds beside them come from the mapped
    // figures and the pen.
    record.points.assign(points, points + total);
    // For a single figure the number of points says it all, so counts are stored just for the
    // calls with several.
    if (call == GdiCall::kPolyPolyline || call == GdiCall::kPolyPolygon)
      record.counts.assign(counts, counts + figures);
    const RECT bounds = FiguresBounds(shapes, PenMargin(*dc));
    dc->Record(std::move(record), &bounds);
  }
  if (closed)
    FillAndStroke(*dc, shapes);
  else
    StrokeFigures(*dc, shapes);
  return TRUE;
}

}  // namespace

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  const int32_t counts[1] = {count};
  return PolyFigures(hdc, GdiCall::kPolyline, points, counts, 1, false);
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!counts) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  std::vector<int32_t> sizes;
  // A count beyond the int32_t range becomes 0, which PolyFigures refuses because it is below 2.
  // With no polylines the list is empty, and that is refused too.
  for (DWORD i = 0; i < polylines; ++i)
    sizes.push_back(counts[i] > 0x7FFFFFFF ? 0 : static_cast<int32_t>(counts[i]));
  return PolyFigures(hdc, GdiCall::kPolyPolyline, points, sizes.data(), sizes.size(), false);
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  const int32_t counts[1] = {count};
  return PolyFigures(hdc, GdiCall::kPolygon, points, counts, 1, true);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  // The number is checked before the cast, since -1 as a size_t would be an enormous number of
  // figures.
  if (!counts || polygons <= 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  return PolyFigures(hdc, GdiCall::kPolyPolygon, points, counts, static_cast<size_t>(polygons),
                     true);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  const RECT d = dc->MapRect(RECT{left, top, right, bottom});
  if (dc->Records()) Log(*dc, GdiCall::kRectangle, {left, top, right, bottom}, &d);
  // A rectangle thinner than one pixel draws nothing but succeeds, and has been recorded by then.
  if (d.right - d.left < 1 || d.bottom - d.top < 1) return TRUE;
  // The outline runs through the edge pixels; right and bottom are outside.
  const double r = d.right - 1, b = d.bottom - 1;
  Figure figure;
  figure.closed = true;
  // For d from (10,10) to (20,16) the corners are (10,10), (19,10), (19,15) and (10,15).
  figure.points = {
      {double(d.left), double(d.top)}, {r, double(d.top)}, {r, b}, {double(d.left), b}};
  FillAndStroke(*dc, {figure});
  return TRUE;
}

// Unlike Rectangle, this hands the device the mapped rectangle itself, with right and bottom still
// exclusive, and leaves the curve to it.
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  const RECT d = dc->MapRect(RECT{left, top, right, bottom});
  if (dc->Records()) Log(*dc, GdiCall::kEllipse, {left, top, right, bottom}, &d);
  if (d.right - d.left < 1 || d.bottom - d.top < 1 || !Drawing(*dc)) return TRUE;
  auto stroke = PenStroke(*dc);
  auto fill = BrushFill(*dc);
  if (stroke || fill)
    dc->device->EllipseShape(d, fill ? &*fill : nullptr, stroke ? &*stroke : nullptr, dc->Clip());
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return 0;
  if (!rect) return Fail<int>(ERROR_INVALID_PARAMETER);
  COLORREF colour = 0;
  std::shared_ptr<const platform::GdiObjectRecord> snapshot;
  // Two results matter here: no snapshot means that the brush is not valid and the call fails,
  // while a snapshot with paints false is a valid brush that puts down no colour. The latter is
  // still recorded and succeeds.
  const bool paints = ResolveBrushColour(*dc, brush, colour, &snapshot);
  if (!snapshot) return Fail<int>(ERROR_INVALID_HANDLE);
  const RECT d = dc->MapRect(*rect);
  if (dc->Records()) {
    GdiRecord record;
    record.call = GdiCall::kFillRect;
    record.args = RectArgs(*rect);
    record.object = snapshot;
    dc->Record(std::move(record), &d);
  }
  if (paints && Drawing(*dc) && !RectEmpty(d)) dc->device->FillRects({d}, colour, dc->Clip());
  return 1;
}

namespace {

// The four edges of a frame of tx x ty device pixels inside d.
std::vector<RECT> FrameRects(const RECT& d, LONG tx, LONG ty) {
  // Top and bottom take the full width and the sides fill the height between them. For a 10 x 10
  // rectangle at the origin and thickness 1, the top is rows 0 to 1, the bottom 9 to 10, and both
  // sides run from 1 to 9.
  if (RectEmpty(d)) return {};
  return {RECT{d.left, d.top, d.right, d.top + ty}, RECT{d.left, d.bottom - ty, d.right, d.bottom},
          RECT{d.left, d.top + ty, d.left + tx, d.bottom - ty},
          RECT{d.right - tx, d.top + ty, d.right, d.bottom - ty}};
}

}  // namespace

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return 0;
  if (!rect) return Fail<int>(ERROR_INVALID_PARAMETER);
  COLORREF colour = 0;
  std::shared_ptr<const platform::GdiObjectRecord> snapshot;
  const bool paints = ResolveBrushColour(*dc, brush, colour, &snapshot);
  if (!snapshot) return Fail<int>(ERROR_INVALID_HANDLE);
  const RECT d = dc->MapRect(*rect);
  if (dc->Records()) {
    GdiRecord record;
    record.call = GdiCall::kFrameRect;
    record.args = RectArgs(*rect);
    record.object = snapshot;
    dc->Record(std::move(record), &d);
  }
  if (!paints || !Drawing(*dc)) return 1;
  const Affine t = dc->ToDevice();
  // The frame is one logical unit thick but at least one pixel, separately for each axis: scale
  // 2.4 gives 2 pixels and scale 0.3 gives 1.
  const LONG tx = std::max<LONG>(1, RoundToLong(std::fabs(t.sx)));
  const LONG ty = std::max<LONG>(1, RoundToLong(std::fabs(t.sy)));
  std::vector<RECT> edges = FrameRects(d, tx, ty);
  if (!edges.empty()) dc->device->FillRects(edges, colour, dc->Clip());
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !rect) return FALSE;
  const RECT d = dc->MapRect(*rect);
  if (dc->Records()) Log(*dc, GdiCall::kInvertRect, RectArgs(*rect), &d);
  // DSTINVERT depends on the destination alone, so this calls the device directly with no source
  // and a brush colour that isn't used.
  if (Drawing(*dc)) dc->device->Blit(d, nullptr, DSTINVERT, 0, std::nullopt, dc->Clip());
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !rect) return FALSE;
  const RECT d = dc->MapRect(*rect);
  if (dc->Records()) Log(*dc, GdiCall::kDrawFocusRect, RectArgs(*rect), &d);
  if (RectEmpty(d) || !Drawing(*dc)) return TRUE;
  // A stroke of its own replaces the selected pen. R2_NOT inverts what is on the surface, so
  // drawing the same rectangle a second time removes it.
  StrokeStyle stroke;
  stroke.style = PS_ALTERNATE;
  stroke.rop2 = R2_NOT;
  const double r = d.right - 1, b = d.bottom - 1;
  Figure figure;
  figure.closed = true;
  figure.points = {
      {double(d.left), double(d.top)}, {r, double(d.top)}, {r, b}, {double(d.left), b}};
  dc->device->Shape({figure}, ALTERNATE, nullptr, &stroke, dc->Clip());
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  // There is no source DC to read from, so an operation that needs one is refused before it is
  // recorded.
  if (UsesSource(rop)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  const RECT r{x, y, FarEdge(x, width), FarEdge(y, height)};
  const RECT d = dc->MapRect(r);
  if (dc->Records())
    Log(*dc, GdiCall::kPatBlt, {x, y, width, height, static_cast<int32_t>(rop)}, &d);
  return DoBlit(*dc, r, nullptr, RECT{}, rop, std::nullopt);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return CLR_INVALID;
  const PointD p = dc->Map(POINT{x, y});
  // Floor picks the pixel that contains the point: 2.9 gives 2, and -0.5 gives -1, which counts as
  // outside. Truncation would put -0.5 on pixel 0.
  const LONG px = RoundToLong(std::floor(p.x)), py = RoundToLong(std::floor(p.y));
  // Recorded before the clip and extent tests, so a pixel that isn't visible here is still in the
  // log.
  if (dc->Records()) {
    const RECT bounds{px, py, px + 1, py + 1};
    Log(*dc, GdiCall::kSetPixel, {x, y, static_cast<int32_t>(colour)}, &bounds);
  }
  const SIZE e = dc->device->Extent();
  const Region* clip = dc->Clip();
  if (px < 0 || py < 0 || px >= e.cx || py >= e.cy || (clip && !clip->Contains(px, py)))
    return CLR_INVALID;
  if (!Drawing(*dc)) return colour & 0xFFFFFF;
  dc->device->SetPixelAt(px, py, colour & 0xFFFFFF, clip);
  BitmapObject* pixels = dc->device->Pixels();
  // Answers the colour read back from the surface, which may differ from the one asked for;
  // without pixels, the request itself is the answer.
  return pixels ? FromPixel(pixels->Row(py)[px]) : colour & 0xFFFFFF;
}

// Reduces SetPixel to success or failure, so a pixel outside the clip or the device also gives
// FALSE.
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) {
  return FindDc(hdc) && SetPixel(hdc, x, y, colour) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return CLR_INVALID;
  const PointD p = dc->Map(POINT{x, y});
  // The same rounding as in SetPixel, so reading at a position finds the pixel that was set there.
  const LONG px = RoundToLong(std::floor(p.x)), py = RoundToLong(std::floor(p.y));
  const SIZE e = dc->device->Extent();
  const Region* clip = dc->Clip();
  if (px < 0 || py < 0 || px >= e.cx || py >= e.cy || (clip && !clip->Contains(px, py)))
    return CLR_INVALID;
  return dc->device->PixelAt(px, py);
}

// The drawing calls here go straight to the device, with no batch of their own to flush.
BOOL GdiFlush() { return TRUE; }

// Painting regions.

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  DeviceContext* dc = FindDcOrFail(hdc);
  auto region = Find<RegionObject>(rgn);
  if (!dc || !region) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  COLORREF colour = 0;
  std::shared_ptr<const platform::GdiObjectRecord> snapshot;
  const bool paints = ResolveBrushColour(*dc, brush, colour, &snapshot);
  if (!snapshot) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // Mapped yields a separate region in device units; the caller's region object stays in logical
  // units, and its rectangles are what the record keeps.
  const Region mapped = region->region.Mapped(dc->ToDevice());
  if (dc->Records()) {
    GdiRecord record;
    record.call = GdiCall::kFillRgn;
    record.rects = region->region.Rects();
    record.object = snapshot;
    const RECT box = mapped.Box();
    dc->Record(std::move(record), &box);
  }
  if (paints && Drawing(*dc) && !mapped.Empty())
    dc->device->FillRects(mapped.Rects(), colour, dc->Clip());
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
  DeviceContext* dc = FindDcOrFail(hdc);
  auto region = Find<RegionObject>(rgn);
  if (!dc || !region) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (width < 1 || height < 1) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  COLORREF colour = 0;
  std::shared_ptr<const platform::GdiObjectRecord> snapshot;
  const bool paints = ResolveBrushColour(*dc, brush, colour, &snapshot);
  if (!snapshot) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // The frame: what the region loses when it shrinks by width and height on every side.
  const Region& r = region->region;
  Region inner = r;
  // For a 10 x 10 region at the origin, width 2 and height 1, the shifts sideways leave x from 2
  // to 8 and the shifts up and down leave y from 1 to 9. The frame is the region without that
  // core. This happens in logical units before mapping, so the thickness scales with the DC.
  for (const POINT shift : {POINT{width, 0}, POINT{-width, 0}, POINT{0, height}, POINT{0, -height}})
    inner = Region::Combine(inner, r.Offset(shift.x, shift.y), RGN_AND);
  const Region frame = Region::Combine(r, inner, RGN_DIFF).Mapped(dc->ToDevice());
  if (dc->Records()) {
    GdiRecord record;
    record.call = GdiCall::kFrameRgn;
    record.args = {width, height};
    record.rects = r.Rects();
    record.object = snapshot;
    const RECT box = frame.Box();
    dc->Record(std::move(record), &box);
  }
  if (paints && Drawing(*dc) && !frame.Empty())
    dc->device->FillRects(frame.Rects(), colour, dc->Clip());
  return TRUE;
}

// Clipping.

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return RGN_ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) return Fail<int>(ERROR_INVALID_PARAMETER, RGN_ERROR);
  std::shared_ptr<RegionObject> region;
  if (rgn && !(region = Find<RegionObject>(rgn))) return Fail<int>(ERROR_INVALID_HANDLE, RGN_ERROR);
  // A null region means "remove the clip", which makes sense for RGN_COPY alone; the other modes
  // need something to combine.
  if (!region && mode != RGN_COPY) return Fail<int>(ERROR_INVALID_PARAMETER, RGN_ERROR);
  if (dc->Records()) {
    GdiRecord record;
    record.call = GdiCall::kExtSelectClipRgn;
    // The second argument tells a null region from one that has no rectangles: the first removes
    // the clip, the second hides everything.
    record.args = {mode, region ? 1 : 0};
    if (region) record.rects = region->region.Rects();
    dc->Record(std::move(record));
  }
  if (!region) {
    dc->state.clip.reset();
  } else {
    // Device units of this DC: a metafile's own device units are mapped by its player.
    const Region given = region->region.Mapped(dc->outer);
    // Without a clip so far, the combination starts from the whole device, so RGN_DIFF leaves the
    // device area minus the region.
    dc->state.clip = mode == RGN_COPY ? given : Region::Combine(CurrentClip(*dc), given, mode);
  }
  dc->ClipChanged();
  return ClipComplexity(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

namespace {

int ClipWithRect(HDC hdc, GdiCall call, int left, int top, int right, int bottom, int mode) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return RGN_ERROR;
  Log(*dc, call, {left, top, right, bottom});
  // These rectangles are in logical units and take the full mapping, unlike the region of
  // ExtSelectClipRgn, which passes through outer alone.
  const Region rect = Region::FromRect(dc->MapRect(RECT{left, top, right, bottom}));
  // On a 100 x 100 device without a clip, excluding 0,0 to 50,100 leaves 50,0 to 100,100.
  dc->state.clip = Region::Combine(CurrentClip(*dc), rect, mode);
  dc->ClipChanged();
  return ClipComplexity(*dc);
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipWithRect(hdc, GdiCall::kIntersectClipRect, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipWithRect(hdc, GdiCall::kExcludeClipRect, left, top, right, bottom, RGN_DIFF);
}

int GetClipBox(HDC hdc, RECT* box) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !box) return RGN_ERROR;
  const Region* clip = dc->Clip();
  const SIZE e = dc->device->Extent();
  // The clip may reach beyond the device, so its box is cut to the extent; without a clip the
  // whole device is the box.
  RECT d = clip ? IntersectRects(clip->Box(), RECT{0, 0, e.cx, e.cy}) : RECT{0, 0, e.cx, e.cy};
  if (clip && clip->Empty()) d = RECT{0, 0, 0, 0};
  // The box is returned in logical units. The corners are put in order again because the inverse
  // of a flipped axis swaps them.
  const Affine t = dc->ToDevice().Inverse();
  const PointD a = t.Apply({double(d.left), double(d.top)});
  const PointD b = t.Apply({double(d.right), double(d.bottom)});
  *box =
      NormalizedRect(RECT{RoundToLong(a.x), RoundToLong(a.y), RoundToLong(b.x), RoundToLong(b.y)});
  return clip ? clip->Complexity() : SIMPLEREGION;
}

// Answers 1 with a copy of the clip, 0 when the application has set none, which leaves rgn
// untouched, and -1 for a bad handle. The copy is in device units and doesn't include baseClip.
int GetClipRgn(HDC hdc, HRGN rgn) {
  DeviceContext* dc = FindDcOrFail(hdc);
  auto region = Find<RegionObject>(rgn);
  if (!dc || !region) return -1;
  if (!dc->state.clip) return 0;
  region->region = *dc->state.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  const PointD p = dc->Map(POINT{x, y});
  const LONG px = RoundToLong(std::floor(p.x)), py = RoundToLong(std::floor(p.y));
  const SIZE e = dc->device->Extent();
  const Region* clip = dc->Clip();
  return px >= 0 && py >= 0 && px < e.cx && py < e.cy && (!clip || clip->Contains(px, py));
}

// True if some part of the rectangle is inside both the device and the effective clip; it need not
// be visible as a whole.
BOOL RectVisible(HDC hdc, const RECT* rect) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !rect) return FALSE;
  const SIZE e = dc->device->Extent();
  const RECT d = IntersectRects(dc->MapRect(*rect), RECT{0, 0, e.cx, e.cy});
  if (RectEmpty(d)) return FALSE;
  const Region* clip = dc->Clip();
  return !clip || clip->Intersects(d);
}

// Blits.

namespace {

// Declared ahead because BitBlt calls it before its definition.
BOOL Blit(GdiCall call, HDC destination, int x, int y, int width, int height, HDC source,
          int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD rop,
          std::optional<COLORREF> transparent);

}  // namespace

// Source and destination share one logical size, yet the blit can still stretch, as each DC
// applies its own mapping: 10 units are 10 pixels at scale 1 and 20 at scale 2.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop) {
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
  // The source handle is looked up just when its pixels matter, so a PATCOPY blit works with a
  // null source.
  if (UsesSource(rop) || transparent) {
    src = FindDcOrFail(source);
    if (!src) return FALSE;
  }
  const RECT logicalDst{x, y, FarEdge(x, width), FarEdge(y, height)};
  const RECT logicalSrc{sourceX, sourceY, FarEdge(sourceX, sourceWidth),
                        FarEdge(sourceY, sourceHeight)};
  if (dst->Records()) {
    GdiRecord record;
    record.call = call;
    // BitBlt has 7 arguments, the other calls 9. Their last slot holds the transparent colour or
    // the raster operation, so a reader has to go by the call code.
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
    // Has to be taken before DoBlit: when source and destination are the same DC, drawing would
    // change the pixels that are to be kept.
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
  // Negative sizes are refused, so the mirroring of StretchBlt isn't available here.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  // SRCCOPY makes Blit() require a source, and the mask drops the high byte, leaving a plain
  // 24-bit colour to compare with.
  return Blit(GdiCall::kTransparentBlt, destination, x, y, width, height, source, sourceX, sourceY,
              sourceWidth, sourceHeight, SRCCOPY, transparent & 0xFFFFFF);
}
