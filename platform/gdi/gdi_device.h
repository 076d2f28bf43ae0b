// Inside GDI: the objects behind the handles, the state of a device context, and GdiDevice, the
// one interface both back ends implement (a recording, and cairo drawing into pixels, SVG or PDF).
// Only the platform's GDI sources include this; everyone else speaks gdi.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/com/sync.h"

namespace platform::gdi {

struct PointD {
  double x = 0;
  double y = 0;
};

// A scale and an offset per axis: every transform GDI needs here (no rotation or shear).
struct Affine {
  double sx = 1;
  double sy = 1;
  double dx = 0;
  double dy = 0;
  PointD Apply(PointD p) const { return {p.x * sx + dx, p.y * sy + dy}; }
  // Then(): this transform followed by next.
  Affine Then(const Affine& next) const {
    return {sx * next.sx, sy * next.sy, dx * next.sx + next.dx, dy * next.sy + next.dy};
  }
  Affine Inverse() const;
  bool IsIdentity() const { return sx == 1 && sy == 1 && dx == 0 && dy == 0; }
};

// Rounds to the nearest integer, halves away from zero, saturating at the 32-bit range.
LONG RoundToLong(double v);
// Device coordinates are held within +-2^27 pixels, far beyond any device, so that sums and
// differences of them never overflow.
constexpr double kDeviceLimit = 134217728.0;
inline double ClampDevice(double v) {
  return v < -kDeviceLimit ? -kDeviceLimit : v > kDeviceLimit ? kDeviceLimit : v;
}
inline PointD ClampDevice(PointD p) { return {ClampDevice(p.x), ClampDevice(p.y)}; }
RECT NormalizedRect(RECT r);
bool RectEmpty(const RECT& r);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);  // an empty rectangle counts for nothing

// What GetDeviceCaps answers for one device.
struct DeviceCaps {
  int technology = DT_RASDISPLAY;
  int horzRes = 0;
  int vertRes = 0;
  int horzSizeMm = 0;
  int vertSizeMm = 0;
  int logPixelsX = 96;
  int logPixelsY = 96;
  int bitsPixel = 32;
  int planes = 1;
  int physicalWidth = 0;  // printers only
  int physicalHeight = 0;
  int physicalOffsetX = 0;
  int physicalOffsetY = 0;
  int Get(int index) const;
};

// The screen: 1920 x 1080 pixels at 96 pixels per inch, 32 bits per pixel.
DeviceCaps ScreenCaps();

// A set of pixels as y-x banded rectangles: sorted by top, then left, not overlapping, each band
// (rectangles of one top and bottom) has its pieces apart and no two bands that touch are equal.
class Region {
 public:
  Region() = default;
  static Region FromRect(const RECT& r);
  // FromPolygons(): the pixels whose centres lie inside (ALTERNATE: even-odd, WINDING: non-zero).
  static Region FromPolygons(const std::vector<std::vector<PointD>>& polygons, int fillMode);
  static Region FromRects(const std::vector<RECT>& rects);  // any rectangles, overlapping or not
  static Region Combine(const Region& a, const Region& b, int mode);

  const std::vector<RECT>& Rects() const { return rects_; }
  bool Empty() const { return rects_.empty(); }
  bool Contains(LONG x, LONG y) const;
  bool Intersects(const RECT& r) const;
  RECT Box() const;
  int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  Region Offset(LONG dx, LONG dy) const;
  // Mapped(): each rectangle through the transform, its edges rounded.
  Region Mapped(const Affine& t) const;
  friend bool operator==(const Region&, const Region&) = default;

 private:
  std::vector<RECT> rects_;
};

// The GDI objects behind HGDIOBJ.
struct GdiObject {
  explicit GdiObject(DWORD t) : type(t) {}
  virtual ~GdiObject() = default;
  DWORD type;  // OBJ_PEN, OBJ_EXTPEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_PAL
  bool stock = false;
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(OBJ_PEN) {}
  DWORD style = PS_SOLID;  // with the PS_GEOMETRIC and end cap and join bits of extended pens
  int width = 0;           // logical units; 0 is one pixel
  COLORREF colour = 0;
  bool nullBrush = false;        // an extended pen with a null brush draws nothing
  std::vector<DWORD> userStyle;  // PS_USERSTYLE entries, logical units
  bool dcPen = false;            // DC_PEN: the DC's pen colour
  DWORD Style() const { return style & PS_STYLE_MASK; }
  bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF colour = 0;
  uintptr_t hatch = 0;
  bool dcBrush = false;  // DC_BRUSH: the DC's brush colour
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(OBJ_FONT) {}
  LOGFONTW font{};
};

// Pixels are 0x00RRGGBB words, rows top-down without padding; the vector is never resized
// while the bitmap lives, so a DIB section's pointer stays valid.
struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(OBJ_BITMAP) {}
  int width = 0;
  int height = 0;
  int bitsPixel = 32;
  int planes = 1;
  bool dibSection = false;
  std::vector<uint32_t> pixels;
  HDC selectedInto = nullptr;
  uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

struct RegionObject : GdiObject {
  RegionObject() : GdiObject(OBJ_REGION) {}
  Region region;
};

struct PaletteObject : GdiObject {
  PaletteObject() : GdiObject(OBJ_PAL) {}
};

// Colour conversions at the pixel boundary: COLORREF is 0x00BBGGRR, pixels 0x00RRGGBB.
constexpr uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF FromPixel(uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// The handle table. Handles are numbers, never addresses, so a stale handle finds nothing;
// DCs, metafiles and global blocks draw from the same numbers.
uintptr_t NewHandleValue();
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> Find(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(FindObject(handle));
}
HGDIOBJ StockHandle(int index);
std::shared_ptr<GdiObject> StockObject(int index);
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, int bitsPixel, uint32_t fill);
std::shared_ptr<FontObject> DefaultFont();  // the font a new DC holds ("System")
// A snapshot of an object as a recording keeps it, and back.
std::shared_ptr<const GdiObjectRecord> Snapshot(const GdiObject& object);
HGDIOBJ CreateFromSnapshot(const GdiObjectRecord& record);

// The font as a back end sees it: the face, and the height in device pixels (negative: the
// character height, positive: the cell height, as LOGFONTW).
struct FontRequest {
  std::u16string face;
  double height = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int escapement = 0;  // tenths of a degree
  BYTE pitchAndFamily = 0;
};

struct FontMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

// Text measurement in device pixels.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual FontMetrics Metrics(const FontRequest& font) = 0;
  virtual int Width(const FontRequest& font, std::u16string_view text) = 0;
};

// The recording's fixed metrics (gdi_recording.h).
std::shared_ptr<TextMeasurer> FixedMeasurer();

// How lines are stroked, resolved to device units.
struct StrokeStyle {
  DWORD style = PS_SOLID;  // full pen style bits
  double width = 1;        // device pixels
  bool cosmetic = true;    // one pixel, drawn with the line rasteriser on pixels
  COLORREF colour = 0;
  int rop2 = R2_COPYPEN;
  bool opaqueGaps = false;  // styled lines fill their gaps with gapColour
  COLORREF gapColour = 0;
  std::vector<double> dashes;  // user style, device units
};

struct FillStyle {
  COLORREF colour = 0;
  int rop2 = R2_COPYPEN;
};

// A figure of a shape in device coordinates: integer coordinates are pixel corners for fills;
// strokes run through pixel centres.
struct Figure {
  std::vector<PointD> points;
  bool closed = false;
};

struct TextRun {
  FontRequest font;
  std::u16string text;
  PointD origin;  // the top-left corner of the text cell, before any rotation, device units
  int width = 0;  // the measured advance, device pixels
  COLORREF colour = 0;
  bool opaque = false;  // fill the cell with bkColour first
  COLORREF bkColour = 0xFFFFFF;
  std::optional<RECT> opaqueRect;  // ETO_OPAQUE, device units
  std::optional<RECT> clipRect;    // ETO_CLIPPED, device units
};

// Where a blit reads its pixels: a bitmap and a rectangle in its pixels.
struct BlitSource {
  const BitmapObject* bitmap = nullptr;
  RECT rect{};
  COLORREF textColour = 0;       // a monochrome source's black pixels
  COLORREF bkColour = 0xFFFFFF;  // and its white pixels
};

// The one interface of the back ends. Coordinates are device pixels; clip is the region
// outside which nothing may change (null: the whole device). The calls as made are logged by
// the DC itself (DeviceContext::log), so a recording device draws nothing or hands the drawing
// to an inner device.
class GdiDevice {
 public:
  virtual ~GdiDevice() = default;
  virtual const DeviceCaps& Caps() const = 0;
  // Extent(): the drawable area, device pixels.
  virtual SIZE Extent() const = 0;
  virtual std::shared_ptr<TextMeasurer> Measurer() = 0;
  // Pixels(): the bitmap a raster device draws into, or null.
  virtual BitmapObject* Pixels() { return nullptr; }
  // SelectBitmap(): memory DCs draw into the bitmap selected.
  virtual void SelectBitmap(const std::shared_ptr<BitmapObject>&) {}
  // Enabled(): false while a printer has no page open; the DC then skips drawing.
  virtual bool Enabled() const { return true; }

  // Shape(): fills the figures (when fill is given) and strokes them (when stroke is given);
  // on pixels the fill leaves out what the outline covers, so a mix mode touches each pixel
  // once.
  virtual void Shape(const std::vector<Figure>& figures, int fillMode, const FillStyle* fill,
                     const StrokeStyle* stroke, const Region* clip) = 0;
  // EllipseShape(): the ellipse inscribed in box (right and bottom exclusive).
  virtual void EllipseShape(const RECT& box, const FillStyle* fill, const StrokeStyle* stroke,
                            const Region* clip) = 0;
  // FillRects(): pattern fill, the mix mode not applied (FillRect, FillRgn).
  virtual void FillRects(const std::vector<RECT>& rects, COLORREF colour, const Region* clip) = 0;
  virtual void Text(const TextRun& run, const Region* clip) = 0;
  // Blit(): dst receives rop3 of pattern (brushColour), source (when given, scaled to dst) and
  // itself; with a transparent colour, source pixels of that colour are skipped.
  virtual void Blit(const RECT& dst, const BlitSource* source, DWORD rop3, COLORREF brushColour,
                    std::optional<COLORREF> transparent, const Region* clip) = 0;
  virtual void SetPixelAt(int x, int y, COLORREF colour, const Region* clip) = 0;
  virtual COLORREF PixelAt(int, int) { return CLR_INVALID; }
};

// The back ends.
// NewRecordingDevice(): draws nothing, or hands the drawing to inner; measures text with the
// measurer given (null: the fixed metrics).
std::unique_ptr<GdiDevice> NewRecordingDevice(const DeviceCaps& caps, SIZE extent,
                                              std::shared_ptr<TextMeasurer> measurer,
                                              std::unique_ptr<GdiDevice> inner = nullptr);
// NewRasterDevice(): draws into target (null: whatever bitmap gets selected, a memory DC).
std::unique_ptr<GdiDevice> NewRasterDevice(const DeviceCaps& caps,
                                           std::shared_ptr<BitmapObject> target);

// A device drawing into an SVG file or the pages of a PDF file. Mix modes other than copying
// fall back to plain drawing; device pixels map to points through the base transform.
class VectorDevice : public GdiDevice {
 public:
  // OpenSvg(), OpenPdf(): a surface of width x height points, written through the atomic
  // file writer; false when the file cannot be made. base takes device pixels to points.
  virtual bool OpenSvg(const std::string& path, double widthPt, double heightPt, Affine base) = 0;
  virtual bool OpenPdf(const std::string& path, double widthPt, double heightPt, Affine base) = 0;
  // An SVG surface is one open page; a PDF draws only between BeginPage and EndPage.
  virtual void BeginPage() = 0;
  virtual void EndPage() = 0;
  virtual int PagesEnded() const = 0;
  // Close(): finishes the file and puts it in place; false when drawing, writing, flushing or
  // replacing failed, the file at the path then as it was.
  virtual bool Close() = 0;
  // Discard(): drops the open file; the file at the path stays as it was.
  virtual void Discard() = 0;
  // FileError(): the system's error number of the last open or close that failed, 0 if none.
  virtual int FileError() const = 0;
};
std::unique_ptr<VectorDevice> NewVectorDevice(const DeviceCaps& caps, SIZE extent);

// A DC's selections and modes: what SaveDC keeps.
struct DcState {
  std::shared_ptr<PenObject> pen;
  HGDIOBJ penHandle = nullptr;
  std::shared_ptr<BrushObject> brush;
  HGDIOBJ brushHandle = nullptr;
  std::shared_ptr<FontObject> font;
  HGDIOBJ fontHandle = nullptr;
  std::shared_ptr<BitmapObject> bitmap;
  HGDIOBJ bitmapHandle = nullptr;
  COLORREF textColour = 0;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT textAlign = TA_LEFT | TA_TOP;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  COLORREF dcBrushColour = 0xFFFFFF;
  COLORREF dcPenColour = 0;
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  POINT position{0, 0};        // logical
  std::optional<Region> clip;  // device units; none: no clip region
};

enum class DcKind { kScreen, kWindow, kMemory, kMetafile, kPrinter, kVector };

class DeviceContext {
 public:
  DcKind kind = DcKind::kScreen;
  HDC handle = nullptr;
  HWND window = nullptr;
  std::unique_ptr<GdiDevice> device;
  DcState state;
  std::vector<DcState> saved;
  // Set while a metafile plays into this DC: a transform after the DC's own mapping and the
  // clip the player had, which the metafile's own clipping cannot widen.
  Affine outer;
  std::optional<Region> baseClip;
  // Set when the DC records: the log (a memory DC made from a recording DC shares it) and the
  // tag its records carry.
  std::shared_ptr<RecordingLog> log;
  int tag = 0;
  // Above 0 while a metafile plays into this metafile DC: the played calls are not logged one
  // by one, the metafile is logged whole.
  int muted = 0;
  // Extra per-kind data (the metafile being recorded, the print job), owned here.
  struct Extension {
    virtual ~Extension() = default;
  };
  std::unique_ptr<Extension> extension;

  // The logical-to-device transform of the current mapping, with the player's transform.
  Affine ToDevice() const;
  PointD Map(POINT p) const { return ClampDevice(ToDevice().Apply({double(p.x), double(p.y)})); }
  // MapRect(): a logical rectangle in device pixels, normalised.
  RECT MapRect(const RECT& r) const;
  // Clip(): the region that drawing may touch, or null for the whole device.
  const Region* Clip();
  void ClipChanged() { clipValid_ = false; }
  bool Records() const { return log != nullptr; }
  // Record(): appends the call to the log; deviceBounds (the pixels it may touch) widen the
  // log's bounds.
  void Record(GdiRecord record, const RECT* deviceBounds = nullptr);

 private:
  std::optional<Region> effectiveClip_;
  bool clipValid_ = false;
};

// NewDisplayDevice(): the device of a window's client area (null: the screen) as the display
// drawing mode wants it (display_surface.h); sets log for a recording.
std::unique_ptr<GdiDevice> NewDisplayDevice(HWND window, SIZE extent,
                                            std::shared_ptr<RecordingLog>& log);

// NewPrinterDc(): a printer DC (print_dc.h); information: no document can be started.
HDC NewPrinterDc(LPCWSTR driver, LPCWSTR device, const DEVMODEW* mode, bool information);

// The DC table.
HDC AddDc(std::unique_ptr<DeviceContext> dc);
DeviceContext* FindDc(HDC dc);
// DefaultDcState(): the selections and modes of a fresh DC (no bitmap).
DcState DefaultDcState();
// NewDc(): a DC with the default selections of a fresh GDI DC.
std::unique_ptr<DeviceContext> NewDc(DcKind kind, std::unique_ptr<GdiDevice> device);

// Helpers the GDI sources share.
// Fail(): sets the thread's last error and answers the failure value.
template <class T>
T Fail(DWORD error, T value = T{}) {
  SetLastError(error);
  return value;
}
// FindDcOrFail(): the DC behind a handle; null, with ERROR_INVALID_HANDLE set, when there is none.
DeviceContext* FindDcOrFail(HDC hdc);
// FiguresBounds(): the pixels the figures touch, widened by margin on every side.
RECT FiguresBounds(const std::vector<Figure>& figures, double margin);
FontRequest ResolveFont(DeviceContext& dc);
StrokeStyle ResolveStroke(DeviceContext& dc, const PenObject& pen);
// SelectInto(): SelectObject without the recording.
HGDIOBJ SelectInto(DeviceContext& dc, HGDIOBJ handle);
COLORREF SystemColour(int index);
// ResolveBrushColour(): the colour a brush handle paints with (also a system colour index + 1);
// false for a null brush or a bad handle.
bool ResolveBrushColour(DeviceContext& dc, HBRUSH brush, COLORREF& colour,
                        std::shared_ptr<const GdiObjectRecord>* snapshot);
// The logical-unit factor of a length in device pixels along x and y.
double LogicalPerDeviceX(const DeviceContext& dc);
double LogicalPerDeviceY(const DeviceContext& dc);

}  // namespace platform::gdi
