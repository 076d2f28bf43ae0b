// Drawing on a device context: lines and polylines, polygons, rectangles and ellipses, filled
// and framed rectangles, pixels and painted regions. Each call is logged first when the DC
// records, then drawn.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/gdi/gdi_device.h"
#include "platform/gdi/internal/dc_calls.h"
#include "platform/com/sync.h"

using namespace platform::gdi;
using platform::GdiCall;
using platform::GdiRecord;

namespace {

// Draws shapes by one common path: find the device context behind the handle, map logical
// coordinates to device pixels, log the call with its logical arguments and device bounds, then
// hand the shape to the device with the current clip. Open figures use only the pen, closed ones
// the brush and the pen; fills and frames take their brush as an argument. Skipped painting, as
// with a null pen or an empty rectangle, still counts as success. MoveToEx and LineTo share the
// current position kept in the DC state, which the other shapes leave alone.
std::optional<StrokeStyle> PenStroke(DeviceContext& dc) {
  const PenObject& pen = *dc.state.pen;
  if (pen.Style() == PS_NULL || pen.nullBrush) return std::nullopt;
  return ResolveStroke(dc, pen);
}

// Clamps after mapping, so the limit applies to device coordinates, whatever the scale. The closed
// flag is only passed on; no closing point is added.
Figure MapFigure(DeviceContext& dc, const POINT* points, size_t count, bool closed) {
  Figure figure;
  figure.closed = closed;
  figure.points.reserve(count);
  const Affine t = dc.ToDevice();
  for (size_t i = 0; i < count; ++i)
    figure.points.push_back(ClampDevice(t.Apply({double(points[i].x), double(points[i].y)})));
  return figure;
}

void StrokeFigures(DeviceContext& dc, const std::vector<Figure>& figures) {
  if (!Drawing(dc)) return;
  // A null pen yields no stroke, and an open figure then has nothing to draw, so the device is not
  // called.
  if (auto stroke = PenStroke(dc))
    dc.device->Shape(figures, dc.state.polyFillMode, nullptr, &*stroke, dc.Clip());
}

void FillAndStroke(DeviceContext& dc, const std::vector<Figure>& figures) {
  if (!Drawing(dc)) return;
  auto stroke = PenStroke(dc);
  auto fill = BrushFill(dc);
  // Either part may be missing: a null pen still fills and a null brush still outlines. Only when
  // both are absent is the device call skipped.
  if (!stroke && !fill) return;
  dc.device->Shape(figures, dc.state.polyFillMode, fill ? &*fill : nullptr,
                   stroke ? &*stroke : nullptr, dc.Clip());
}

// Half the pen width lies on each side of the path, and one more pixel covers rounding: a stroke
// width of 4 gives 3. Without a stroke the margin is still 1.
double PenMargin(DeviceContext& dc) {
  auto stroke = PenStroke(dc);
  return stroke ? stroke->width / 2 + 1 : 1;
}

std::vector<int32_t> RectArgs(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Lines and shapes.

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  // Logged without bounds, since moving the position touches no pixels.
  Log(*dc, GdiCall::kMoveToEx, {x, y});
  // Must come before the assignment below, or the caller would get the new position back.
  if (previous) *previous = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  // The start is read here, before the position moves on to the end point, so consecutive LineTo
  // calls form a connected path.
  const POINT line[2] = {dc->state.position, POINT{x, y}};
  std::vector<Figure> figures{MapFigure(*dc, line, 2, false)};
  if (dc->Records()) {
    const RECT bounds = FiguresBounds(figures, PenMargin(*dc));
    Log(*dc, GdiCall::kLineTo, {x, y}, &bounds);
  }
  StrokeFigures(*dc, figures);
  // Updated even if nothing was drawn, for example with a null pen.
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

// Shared by the four poly calls. Figures lie one after another in points, with counts giving their
// lengths. All counts are checked before anything is mapped or logged, so {3,1} fails as a whole
// and leaves no record of its valid first figure.
BOOL PolyFigures(HDC hdc, GdiCall call, const POINT* points, const int32_t* counts, size_t figures,
                 bool closed) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  if (!points || figures == 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  size_t total = 0;
  for (size_t i = 0; i < figures; ++i) {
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
    record.points.assign(points, points + total);
    // The single-figure calls leave counts empty, as the number of points already tells the
    // length.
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
  // A count too large for int32_t becomes 0, which PolyFigures rejects as below two; a plain cast
  // could turn it negative.
  for (DWORD i = 0; i < polylines; ++i)
    sizes.push_back(counts[i] > 0x7FFFFFFF ? 0 : static_cast<int32_t>(counts[i]));
  return PolyFigures(hdc, GdiCall::kPolyPolyline, points, sizes.data(), sizes.size(), false);
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  const int32_t counts[1] = {count};
  return PolyFigures(hdc, GdiCall::kPolygon, points, counts, 1, true);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  if (!counts || polygons <= 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  return PolyFigures(hdc, GdiCall::kPolyPolygon, points, counts, static_cast<size_t>(polygons),
                     true);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  const RECT d = dc->MapRect(RECT{left, top, right, bottom});
  if (dc->Records()) Log(*dc, GdiCall::kRectangle, {left, top, right, bottom}, &d);
  // An empty rectangle is logged and succeeds, but draws nothing.
  if (d.right - d.left < 1 || d.bottom - d.top < 1) return TRUE;
  // The outline runs through the edge pixels; right and bottom are outside.
  const double r = d.right - 1, b = d.bottom - 1;
  Figure figure;
  figure.closed = true;
  // With an identity mapping, Rectangle(10,10,20,20) has its corners at 10 and 19. If the
  // rectangle is one pixel wide, r equals d.left and the outline folds into a line.
  figure.points = {
      {double(d.left), double(d.top)}, {r, double(d.top)}, {r, b}, {double(d.left), b}};
  FillAndStroke(*dc, {figure});
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  const RECT d = dc->MapRect(RECT{left, top, right, bottom});
  if (dc->Records()) Log(*dc, GdiCall::kEllipse, {left, top, right, bottom}, &d);
  if (d.right - d.left < 1 || d.bottom - d.top < 1 || !Drawing(*dc)) return TRUE;
  auto stroke = PenStroke(*dc);
  auto fill = BrushFill(*dc);
  // The device gets the mapped rectangle itself, with right and bottom not reduced by one as
  // Rectangle does.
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
  // Two answers come back: the snapshot tells whether the brush is valid, paints whether it leaves
  // any colour. A valid brush that does not paint is still logged and returns 1.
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
  if (RectEmpty(d)) return {};
  // Top and bottom take the full width, and the sides fill only the height between them, so
  // corners are not painted twice. For (0,0,10,8) with tx = ty = 1 the sides are (0,1,1,7) and
  // (9,1,10,7).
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
  // The frame is one logical unit thick, scaled per axis but never below one pixel: a scale of 3
  // gives 3, a scale of 0.25 rounds to 0 and is raised to 1. The fabs handles mirrored axes.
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
  // DSTINVERT works on the destination alone, hence the null source. Inverting the same area twice
  // restores it.
  if (Drawing(*dc)) dc->device->Blit(d, nullptr, DSTINVERT, 0, std::nullopt, dc->Clip());
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !rect) return FALSE;
  const RECT d = dc->MapRect(*rect);
  if (dc->Records()) Log(*dc, GdiCall::kDrawFocusRect, RectArgs(*rect), &d);
  if (RectEmpty(d) || !Drawing(*dc)) return TRUE;
  // The stroke is set up by hand, so the selected pen and brush have no influence on the focus
  // rectangle.
  StrokeStyle stroke;
  stroke.style = PS_ALTERNATE;
  // Inverting lets a second identical call erase the rectangle.
  stroke.rop2 = R2_NOT;
  const double r = d.right - 1, b = d.bottom - 1;
  Figure figure;
  figure.closed = true;
  figure.points = {
      {double(d.left), double(d.top)}, {r, double(d.top)}, {r, b}, {double(d.left), b}};
  dc->device->Shape({figure}, ALTERNATE, nullptr, &stroke, dc->Clip());
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return CLR_INVALID;
  const PointD p = dc->Map(POINT{x, y});
  // Floor picks the pixel that contains the mapped point. A result of -0.5 gives -1 and is refused
  // below, where truncation would wrongly hit pixel 0.
  const LONG px = RoundToLong(std::floor(p.x)), py = RoundToLong(std::floor(p.y));
  if (dc->Records()) {
    const RECT bounds{px, py, px + 1, py + 1};
    Log(*dc, GdiCall::kSetPixel, {x, y, static_cast<int32_t>(colour)}, &bounds);
  }
  const SIZE e = dc->device->Extent();
  const Region* clip = dc->Clip();
  // Tested after logging, so a pixel outside the surface or the clip is recorded although the call
  // returns CLR_INVALID.
  if (px < 0 || py < 0 || px >= e.cx || py >= e.cy || (clip && !clip->Contains(px, py)))
    return CLR_INVALID;
  if (!Drawing(*dc)) return colour & 0xFFFFFF;
  dc->device->SetPixelAt(px, py, colour & 0xFFFFFF, clip);
  BitmapObject* pixels = dc->device->Pixels();
  // Reads the pixel back where there is a bitmap, because the stored colour can differ from the
  // requested one. Otherwise the requested colour is returned with its top byte cleared.
  return pixels ? FromPixel(pixels->Row(py)[px]) : colour & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) {
  return FindDc(hdc) && SetPixel(hdc, x, y, colour) != CLR_INVALID ? TRUE : FALSE;
}

// Uses the same mapping and limits as SetPixel, but reading leaves no record.
COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return CLR_INVALID;
  const PointD p = dc->Map(POINT{x, y});
  const LONG px = RoundToLong(std::floor(p.x)), py = RoundToLong(std::floor(p.y));
  const SIZE e = dc->device->Extent();
  const Region* clip = dc->Clip();
  if (px < 0 || py < 0 || px >= e.cx || py >= e.cy || (clip && !clip->Contains(px, py)))
    return CLR_INVALID;
  return dc->device->PixelAt(px, py);
}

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
  // The mapped copy serves painting and the bounds, while the record keeps the region in logical
  // units, as the caller passed it.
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
  // Intersecting the region with copies shifted left, right, up and down leaves the inner part.
  // For (0,0,10,10) with width 2 and height 1 that is (2,1,8,9), and subtracting it leaves the
  // frame.
  Region inner = r;
  for (const POINT shift : {POINT{width, 0}, POINT{-width, 0}, POINT{0, height}, POINT{0, -height}})
    inner = Region::Combine(inner, r.Offset(shift.x, shift.y), RGN_AND);
  // Mapping comes last, so width and height are logical units and the frame's thickness scales
  // with the DC.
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
