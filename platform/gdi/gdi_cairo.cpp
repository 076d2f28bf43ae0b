// The cairo back end's raster device: pixels, with our own line rasteriser for cosmetic lines and
// mix modes done on the pixels through coverage masks; the image DC and PNG files. Text is in
// gdi_cairo_text.cpp, SVG and PDF surfaces in gdi_cairo_vector.cpp.
#include "platform/gdi/gdi_cairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/gdi/gdi_device.h"
#include "platform/gdi/internal/cairo_drawing.h"
#include "platform/com/sync.h"
#include "platform/win32/atomic_file.h"

namespace platform {
namespace gdi {

// The callback cairo calls for each piece of its output; the closure pointer must be an
// AtomicFile. A failed write makes cairo stop with an error status.
cairo_status_t WriteToFile(void* file, const unsigned char* data, unsigned length) {
  return static_cast<AtomicFile*>(file)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                            : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace gdi

namespace gdi {
namespace {

// Pixel arithmetic on 0x00RRGGBB words.
uint32_t Mix2(int rop, uint32_t pen, uint32_t dst) {
  // Mix modes run from 1 to 16, and the mode less one is a four-bit truth table. R2_COPYPEN is 13,
  // giving 12 or binary 1100: pen & dst together with pen & ~dst, which is the pen. R2_XORPEN is
  // 7, giving 0110: the bits where the two differ.
  const uint32_t t = static_cast<uint32_t>(rop - 1);
  uint32_t r = 0;
  if (t & 8) r |= pen & dst;
  if (t & 4) r |= pen & ~dst;
  if (t & 2) r |= ~pen & dst;
  if (t & 1) r |= ~pen & ~dst;
  return r & 0xFFFFFF;
}

// Works on all 24 bits at once: table entry i adds the bits where pattern, source and destination
// match the bits 4, 2 and 1 of i. For PATINVERT, 0x5A, entries 1, 3, 4 and 6 are set; the source
// cancels out and pattern XOR destination remains. The two plain copies return early.
uint32_t Mix3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  const uint32_t t = (rop >> 16) & 0xFF;
  if (t == 0xCC) return s;
  if (t == 0xF0) return p;
  uint32_t r = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if (!((t >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// Weighted brightness with a threshold of 128: pure green gives 255 * 587 / 1000 = 149 and turns
// white, pure red gives 76 and turns black.
uint32_t ToMono(uint32_t v) {
  const uint32_t luma =
      (((v >> 16) & 0xFF) * 299 + ((v >> 8) & 0xFF) * 587 + (v & 0xFF) * 114) / 1000;
  return luma >= 128 ? 0xFFFFFF : 0;
}

// Which pixels of each row may change: the clip region within the device.
class ClipRows {
 public:
  // The region is borrowed, so it must outlive this object; a null clip allows the whole device.
  ClipRows(const Region* clip, SIZE extent) : clip_(clip), extent_(extent) {}
  // Spans(): sorted, disjoint [left, right) pieces of row y.
  const std::vector<std::pair<int, int>>& Spans(int y) {
    // The last row is cached, which makes repeated questions about one row cheap. The returned
    // reference is to that cache, so asking for another row changes what an earlier caller holds.
    if (y == row_) return spans_;
    row_ = y;
    spans_.clear();
    if (y < 0 || y >= extent_.cy) return spans_;
    if (!clip_) {
      spans_.emplace_back(0, static_cast<int>(extent_.cx));
      return spans_;
    }
    const std::vector<RECT>& rects = clip_->Rects();
    // Bands follow each other downwards: the first rectangle reaching below y starts its band.
    auto it = std::partition_point(rects.begin(), rects.end(),
                                   [y](const RECT& r) { return r.bottom <= y; });
    // Rectangles of one band share their top, so the walk ends at the first one that starts below
    // y. If y falls in a gap between bands, it ends at once.
    for (; it != rects.end() && it->top <= y; ++it) {
      const int l = std::max<LONG>(it->left, 0), rr = std::min<LONG>(it->right, extent_.cx);
      if (l < rr) spans_.emplace_back(l, rr);
    }
    return spans_;
  }
  bool Allowed(int x, int y) {
    for (const auto& [l, r] : Spans(y))
      if (l <= x && x < r) return true;
    return false;
  }

 private:
  const Region* clip_;
  SIZE extent_;
  // Starts on a row far outside any device, so that the first real request fills the cache.
  int row_ = -1000000000;
  std::vector<std::pair<int, int>> spans_;
};

// Coverage of a shape over a box of the device: one byte per pixel, 0 or 1.
struct Mask {
  // In device coordinates, right and bottom excluded. At() expects a point inside the box and does
  // not check; Set() ignores points outside it.
  RECT box{0, 0, 0, 0};
  std::vector<uint8_t> on;
  int Width() const { return box.right - box.left; }
  int Height() const { return box.bottom - box.top; }
  bool Empty() const { return RectEmpty(box); }
  uint8_t& At(int x, int y) {
    return on[static_cast<size_t>(y - box.top) * Width() + static_cast<size_t>(x - box.left)];
  }
  uint8_t At(int x, int y) const {
    return on[static_cast<size_t>(y - box.top) * Width() + static_cast<size_t>(x - box.left)];
  }
  bool Contains(int x, int y) const {
    return x >= box.left && y >= box.top && x < box.right && y < box.bottom;
  }
  void Set(int x, int y) {
    if (Contains(x, y)) At(x, y) = 1;
  }
};

// The box is cut to the device, so large off-screen shapes cost no memory. An empty result
// allocates nothing, and CairoCover and Apply return early on it.
Mask NewMask(RECT box, SIZE extent) {
  Mask mask;
  mask.box = IntersectRects(box, RECT{0, 0, extent.cx, extent.cy});
  if (!mask.Empty()) mask.on.assign(static_cast<size_t>(mask.Width()) * mask.Height(), 0);
  return mask;
}

// Rasterises with cairo, without antialiasing, into the mask: a pixel is covered when its
// centre is.
void CairoCover(Mask& mask, const std::function<void(cairo_t*)>& draw) {
  if (mask.Empty()) return;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_A8, mask.Width(), mask.Height());
  // If cairo cannot make the surface, the mask stays as it was, so a fresh one covers nothing.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Moves the box's corner to the surface's origin, so the draw callback can work in device
  // coordinates.
  cairo_translate(cr, -mask.box.left, -mask.box.top);
  draw(cr);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the bytes are read.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, so the surface is stepped by its stride and the mask by its width.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x)
      if (data[static_cast<size_t>(y) * stride + x] >= 128)
        mask.on[static_cast<size_t>(y) * mask.Width() + x] = 1;
  cairo_surface_destroy(surface);
}

}  // namespace

// Strokes pass an offset of 0.5, which puts the line on pixel centres; fills pass 0, so that edges
// lie on pixel borders.
void FigurePath(cairo_t* cr, const std::vector<Figure>& figures, double offset) {
  for (const Figure& f : figures) {
    if (f.points.empty()) continue;
    cairo_move_to(cr, f.points[0].x + offset, f.points[0].y + offset);
    for (size_t i = 1; i < f.points.size(); ++i)
      cairo_line_to(cr, f.points[i].x + offset, f.points[i].y + offset);
    if (f.closed) cairo_close_path(cr);
  }
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // A flat ellipse becomes a line between its corners, because scaling by zero would put the cairo
  // context into an error state.
  if (rx <= 0 || ry <= 0) {
    cairo_move_to(cr, cx - rx, cy - ry);
    cairo_line_to(cr, cx + rx, cy + ry);
    return;
  }
  // The scale turns a unit circle into the ellipse. It is undone before the caller strokes;
  // otherwise the pen would be stretched with the shape. The path itself keeps its place.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // Without this, cairo would join an existing current point to the start of the arc with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// The repeating on/off lengths (pixels) of a cosmetic style; empty: solid.
std::vector<int> CosmeticPattern(const StrokeStyle& stroke) {
  switch (stroke.style & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
      std::vector<int> pattern;
      // Each length is rounded to whole pixels and is at least 1, so 0.3 becomes 1. LineWalker
      // counts in whole pixels and relies on every entry being positive.
      for (double d : stroke.dashes)
        pattern.push_back(std::max(1, static_cast<int>(std::lround(d))));
      return pattern;
    }
    default: return {};
  }
}

namespace {

// Dash lengths of a geometric style in multiples of the width.
std::vector<double> GeometricDashes(const StrokeStyle& stroke) {
  // With a width of 4, PS_DASH gives 12 on and 4 off. User lengths are passed on as they are,
  // without the factor.
  const double w = stroke.width;
  switch (stroke.style & PS_STYLE_MASK) {
    case PS_DASH: return {3 * w, w};
    case PS_DOT: return {w, w};
    case PS_DASHDOT: return {3 * w, w, w, w};
    case PS_DASHDOTDOT: return {3 * w, w, w, w, w, w};
    case PS_USERSTYLE: return stroke.dashes;
    default: return {};
  }
}

}  // namespace

void SetStrokeStyle(cairo_t* cr, const StrokeStyle& stroke, bool cosmetic) {
  // A cosmetic pen is one unit wide whatever width the style holds, and its cap and join bits are
  // ignored.
  if (cosmetic) {
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    return;
  }
  cairo_set_line_width(cr, stroke.width);
  // Round caps and joins are the fallback, which matches GDI, where the round styles have the
  // value 0.
  const DWORD cap = stroke.style & PS_ENDCAP_MASK;
  cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                         : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_ROUND);
  const DWORD join = stroke.style & PS_JOIN_MASK;
  cairo_set_line_join(cr, join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                          : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                  : CAIRO_LINE_JOIN_ROUND);
  const std::vector<double> dashes = GeometricDashes(stroke);
  if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
}

void SetColour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// A null region leaves the context unclipped, whereas an empty one clips away everything. The old
// path is dropped first, or it would become part of the clip.
void ClipTo(cairo_t* cr, const Region* clip) {
  if (!clip) return;
  cairo_new_path(cr);
  for (const RECT& r : clip->Rects())
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
}

namespace {

// Walks a cosmetic line with the pattern, last pixel excluded. The pattern runs on from one
// segment of a figure to the next.
class LineWalker {
 public:
  LineWalker(std::vector<int> pattern, SIZE extent)
      : pattern_(std::move(pattern)), extent_(extent) {
    // Lengths alternate on and off; an odd list is taken twice so that it does.
    if (pattern_.size() % 2) pattern_.insert(pattern_.end(), pattern_.begin(), pattern_.end());
    // One full cycle of the pattern. After the doubling above, even entries are on and odd ones
    // off: 3, 3, 2 becomes 3, 3, 2, 3, 3, 2, with a total of 16.
    for (int p : pattern_) total_ += p;
  }

  template <class Plot>
  void Segment(LONG x0, LONG y0, LONG x1, LONG y1, Plot&& plot) {
    // Far-off ends are cut first so that a huge line cannot take long; near lines stay exact.
    const double margin = 4096;
    const double lo = -margin, hx = extent_.cx + margin, hy = extent_.cy + margin;
    if (x0 < lo || y0 < lo || x1 < lo || y1 < lo || x0 > hx || x1 > hx || y0 > hy || y1 > hy) {
      double t0 = 0, t1 = 1;
      const double dx = double(x1) - x0, dy = double(y1) - y0;
      // Narrows the visible part t0 to t1 of the line by one edge. Negative p enters and raises
      // t0, positive p leaves and lowers t1, and zero runs parallel, where only the side decides.
      // On a device 100 wide, a line from x = 0 to 10000 has its right limit at 4196, so t1
      // becomes 0.4196.
      auto clipEdge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
          if (r > t1) return false;
          t0 = std::max(t0, r);
        } else {
          if (r < t0) return false;
          t1 = std::min(t1, r);
        }
        return true;
      };
      if (!clipEdge(-dx, x0 - lo) || !clipEdge(dx, hx - x0) || !clipEdge(-dy, y0 - lo) ||
          !clipEdge(dy, hy - y0)) {
        // The segment is not drawn, but the pattern still moves on by its length, so dashes of the
        // following segments keep their phase. The longer axis gives the pixel count.
        Advance(static_cast<long long>(std::max(std::fabs(dx), std::fabs(dy))));
        return;
      }
      const LONG nx0 = RoundToLong(x0 + t0 * dx), ny0 = RoundToLong(y0 + t0 * dy);
      const LONG nx1 = RoundToLong(x0 + t1 * dx), ny1 = RoundToLong(y0 + t1 * dy);
      // Accounts for the pixels cut from the start, so the first one drawn has its proper place in
      // the pattern.
      Advance(static_cast<long long>(std::max(std::fabs(t0 * dx), std::fabs(t0 * dy))));
      x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    }
    // Widened before subtracting, since the difference of two LONG values can overflow. dy is kept
    // negative, as the error terms below expect.
    const long long dx = std::llabs(static_cast<long long>(x1) - x0);
    const long long dy = -std::llabs(static_cast<long long>(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    long long x = x0, y = y0;
    // Integer Bresenham, stopping short of the end so that joined segments do not plot the joint
    // twice; a segment of no length plots nothing. From (0,0) to (3,1), err starts at 2 and the
    // pixels are (0,0), (1,0) and (2,1).
    while (x != x1 || y != y1) {
      plot(static_cast<int>(x), static_cast<int>(y), pattern_.empty() || index_ % 2 == 0);
      Advance(1);
      const long long e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

 private:
  void Advance(long long pixels) {
    if (pattern_.empty() || total_ <= 0) return;
    // Whole cycles change nothing, so dropping them bounds the loop. With 18, 6 and a move of 50
    // from the start, 2 remain: still in the first dash with two pixels used.
    pixels %= total_;
    while (pixels > 0) {
      const long long left = pattern_[index_] - used_;
      if (pixels < left) {
        used_ += static_cast<int>(pixels);
        return;
      }
      pixels -= left;
      used_ = 0;
      index_ = (index_ + 1) % pattern_.size();
    }
  }

  std::vector<int> pattern_;
  SIZE extent_;
  long long total_ = 0;
  // index_ is the current pattern entry and used_ the pixels spent of it, always fewer than its
  // length. Both survive from one Segment() to the next, which carries dashes round corners.
  size_t index_ = 0;
  int used_ = 0;
};

std::vector<std::pair<LONG, LONG>> Rounded(const Figure& figure) {
  std::vector<std::pair<LONG, LONG>> points;
  for (const PointD& p : figure.points) points.emplace_back(RoundToLong(p.x), RoundToLong(p.y));
  // Repeating the first point gives a closed figure its last side, as the callers draw between
  // neighbouring points.
  if (figure.closed && !points.empty()) points.push_back(points.front());
  return points;
}

// Draws straight into the selected bitmap's 32-bit words, even for 1-bit bitmaps, where each word
// is kept black or white. Shapes become masks first and are then mixed into the pixels. Without a
// bitmap the extent is zero and the drawing methods do nothing.
class RasterDevice final : public GdiDevice {
 public:
  RasterDevice(const DeviceCaps& caps, std::shared_ptr<BitmapObject> target)
      : caps_(caps),
        target_(std::move(target)),
        measurer_(std::make_shared<PangoMeasurer>(false)) {}

  const DeviceCaps& Caps() const override { return caps_; }
  SIZE Extent() const override {
    return target_ ? SIZE{target_->width, target_->height} : SIZE{0, 0};
  }
  std::shared_ptr<TextMeasurer> Measurer() override { return measurer_; }
  // The pointer is borrowed: selecting another bitmap drops this device's hold on the old one.
  BitmapObject* Pixels() override { return target_.get(); }
  void SelectBitmap(const std::shared_ptr<BitmapObject>& bitmap) override { target_ = bitmap; }

  // The outline is worked out before the fill but drawn after it. The fill leaves out the pixels
  // of outline and gaps, because a mix mode such as XOR would otherwise act on them twice.
  void Shape(const std::vector<Figure>& figures, int fillMode, const FillStyle* fill,
             const StrokeStyle* stroke, const Region* clip) override {
    if (!target_) return;
    const SIZE extent = Extent();
    Mask outline, gaps;
    if (stroke) {
      // The box must have room for the pen around the points: a geometric width of 10 adds 7 on
      // each side, a cosmetic line adds 1.
      const RECT box = FiguresBounds(figures, stroke->cosmetic ? 1 : stroke->width / 2 + 2);
      outline = NewMask(box, extent);
      if (stroke->cosmetic) {
        if (!fill && !stroke->opaqueGaps) {
          // Straight onto the pixels: crossing segments mix twice, as GDI's lines do.
          CosmeticDirect(figures, *stroke, clip);
          outline = Mask{};
        } else {
          gaps = NewMask(box, extent);
          CosmeticMask(figures, *stroke, outline, gaps);
        }
      } else {
        CairoCover(outline, [&](cairo_t* cr) {
          SetStrokeStyle(cr, *stroke, false);
          FigurePath(cr, figures, 0.5);
          cairo_stroke(cr);
        });
      }
    }
    if (fill) {
      Mask area = NewMask(FiguresBounds(figures, 1), extent);
      CairoCover(area, [&](cairo_t* cr) {
        cairo_set_fill_rule(
            cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        FigurePath(cr, figures, 0);
        cairo_fill(cr);
      });
      // The gaps are left out as well; that mask is empty for geometric pens and then excludes
      // nothing.
      Apply(area, ToPixel(fill->colour), fill->rop2, clip, &outline, &gaps);
    }
    // The direct cosmetic path emptied its outline, so it is not drawn a second time here.
    if (stroke && !outline.Empty()) {
      if (stroke->opaqueGaps) Apply(gaps, ToPixel(stroke->gapColour), stroke->rop2, clip);
      Apply(outline, ToPixel(stroke->colour), stroke->rop2, clip);
    }
  }

  void EllipseShape(const RECT& box, const FillStyle* fill, const StrokeStyle* stroke,
                    const Region* clip) override {
    if (!target_) return;
    const SIZE extent = Extent();
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    Mask outline;
    if (stroke) {
      const double w = stroke->cosmetic ? 1 : stroke->width;
      outline = NewMask(RECT{box.left - LONG(w) - 1, box.top - LONG(w) - 1, box.right + LONG(w) + 1,
                             box.bottom + LONG(w) + 1},
                        extent);
      // The outline's radii are half a pixel smaller, so a one-pixel line stays in the box. For a
      // box from 0 to 11 the centre is 5.5 and the radius 5, so the line's middle is at 0.5 and it
      // covers pixel 0.
      CairoCover(outline, [&](cairo_t* cr) {
        SetStrokeStyle(cr, *stroke, stroke->cosmetic);
        EllipsePath(cr, cx, cy, (box.right - box.left - 1) / 2.0, (box.bottom - box.top - 1) / 2.0);
        cairo_stroke(cr);
      });
    }
    // The fill spans the full box and relies on the outline mask to leave the border pixels alone.
    if (fill) {
      Mask area = NewMask(box, extent);
      CairoCover(area, [&](cairo_t* cr) {
        EllipsePath(cr, cx, cy, (box.right - box.left) / 2.0, (box.bottom - box.top) / 2.0);
        cairo_fill(cr);
      });
      Apply(area, ToPixel(fill->colour), fill->rop2, clip, &outline);
    }
    if (stroke) Apply(outline, ToPixel(stroke->colour), stroke->rop2, clip);
  }

  // Overwrites without a mix mode, so overlapping rectangles do no harm. Rows are limited to the
  // bitmap before Row() is called.
  void FillRects(const std::vector<RECT>& rects, COLORREF colour, const Region* clip) override {
    if (!target_) return;
    const uint32_t pixel = ToPixel(colour);
    ClipRows rows(clip, Extent());
    for (const RECT& r : rects)
      for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, target_->height); ++y) {
        uint32_t* row = target_->Row(y);
        for (const auto& [l, rr] : rows.Spans(y))
          for (LONG x = std::max<LONG>(l, r.left); x < std::min<LONG>(rr, r.right); ++x)
            Store(row[x], pixel);
      }
  }

  void Text(const TextRun& run, const Region* clip) override {
    if (!target_) return;
    // Cairo draws directly into the bitmap's memory, so the pixels must stay in place, rows close
    // together at four bytes a pixel, until the surface is finished.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(target_->pixels.data()), CAIRO_FORMAT_RGB24,
        target_->width, target_->height, target_->width * 4);
    cairo_t* cr = cairo_create(surface);
    DrawTextRun(cr, *measurer_, run, clip);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    // Cairo's drawing bypasses Store() and may leave colours or greys, so the whole 1-bit bitmap
    // is brought back to black and white. Pixels that were already so do not change.
    if (target_->bitsPixel == 1)
      for (uint32_t& p : target_->pixels) p = ToMono(p);
  }

  void Blit(const RECT& dst, const BlitSource* source, DWORD rop3, COLORREF brushColour,
            std::optional<COLORREF> transparent, const Region* clip) override {
    if (!target_) return;
    // The destination is put in order here; mirroring is carried by the source rectangle alone.
    const RECT d = NormalizedRect(dst);
    const int64_t dw = int64_t{d.right} - d.left, dh = int64_t{d.bottom} - d.top;
    // Only what lies on the bitmap is worked out.
    const RECT v = IntersectRects(d, RECT{0, 0, target_->width, target_->height});
    if (dw <= 0 || dh <= 0 || RectEmpty(v)) return;
    const int vw = v.right - v.left, vh = v.bottom - v.top;
    const uint32_t pattern = ToPixel(brushColour);
    ClipRows rows(clip, Extent());
    // The source rectangle may mirror (left > right) and may lie in this very bitmap: its
    // pixels are read first, the nearest one for each destination pixel.
    std::vector<uint32_t> copy;
    if (source) {
      const RECT s = source->rect;
      const int64_t spanX = int64_t{s.right} - s.left, spanY = int64_t{s.bottom} - s.top;
      // A source without width or height has no pixel to sample, so nothing is drawn.
      if (spanX == 0 || spanY == 0) return;
      // Picks the source pixel under the centre of destination pixel i. Four pixels onto four from
      // 0 to 4 give 0, 1, 2, 3. With the source from 4 to 0 the span is negative, and stepping
      // back from start - 1 gives 3, 2, 1, 0.
      auto sample = [](int64_t start, int64_t span, int64_t i, int64_t size) {
        return span > 0 ? start + (2 * i + 1) * span / (2 * size)
                        : start - 1 - (2 * i + 1) * (-span) / (2 * size);
      };
      std::vector<int64_t> columns(static_cast<size_t>(vw));
      // Indexes count from the full destination's edge, not the visible part's: with d.left at -5
      // the first visible column is number 5. This keeps the scale right when the blit is partly
      // off the bitmap.
      for (int i = 0; i < vw; ++i) columns[i] = sample(s.left, spanX, v.left - d.left + i, dw);
      copy.assign(static_cast<size_t>(vw) * vh, 0xFF000000u);  // the top byte marks "no pixel"
      const BitmapObject& b = *source->bitmap;
      const bool mono = b.bitsPixel == 1;
      for (int j = 0; j < vh; ++j) {
        const int64_t line = sample(s.top, spanY, v.top - d.top + j, dh);
        // Lines and columns beyond the source bitmap keep the marker, so the destination shows
        // through there.
        if (line < 0 || line >= b.height) continue;
        const uint32_t* row = b.Row(static_cast<int>(line));
        for (int i = 0; i < vw; ++i) {
          if (columns[i] < 0 || columns[i] >= b.width) continue;
          // The top byte is cleared so that a stored pixel cannot be mistaken for the marker.
          uint32_t p = row[columns[i]] & 0xFFFFFF;
          // Compared before the 1-bit translation below, so the transparent colour refers to the
          // source's own pixels, not to the text and background colours.
          if (transparent && FromPixel(p) == *transparent) continue;
          if (mono) p = p ? ToPixel(source->bkColour) : ToPixel(source->textColour);
          copy[static_cast<size_t>(j) * vw + i] = p;
        }
      }
    }
    for (int j = 0; j < vh; ++j) {
      const int y = v.top + j;
      uint32_t* row = target_->Row(y);
      for (const auto& [l, r] : rows.Spans(y))
        for (int x = std::max<int>(l, v.left); x < std::min<int>(r, v.right); ++x) {
          // Without a source, zero goes into Mix3; DoBlit leaves the source out only when the
          // rop's result does not depend on it.
          uint32_t p = 0;
          if (source) {
            p = copy[static_cast<size_t>(j) * vw + (x - v.left)];
            if (p & 0xFF000000u) continue;
          }
          Store(row[x], Mix3(rop3, pattern, p, row[x] & 0xFFFFFF));
        }
    }
  }

  // Sets the colour outright, without a mix mode; a pixel outside the bitmap or the clip is
  // ignored.
  void SetPixelAt(int x, int y, COLORREF colour, const Region* clip) override {
    if (!target_ || x < 0 || y < 0 || x >= target_->width || y >= target_->height) return;
    if (clip && !clip->Contains(x, y)) return;
    Store(target_->Row(y)[x], ToPixel(colour));
  }

  // Reading ignores the clip region. The top byte is masked off, as cairo leaves it undefined in
  // this format.
  COLORREF PixelAt(int x, int y) override {
    if (!target_ || x < 0 || y < 0 || x >= target_->width || y >= target_->height)
      return CLR_INVALID;
    return FromPixel(target_->Row(y)[x] & 0xFFFFFF);
  }

 private:
  // Keeps the rule that a 1-bit bitmap holds just black and white words, whatever colour is mixed
  // in; other depths keep 24 bits.
  void Store(uint32_t& p, uint32_t v) const {
    p = target_->bitsPixel == 1 ? ToMono(v) : (v & 0xFFFFFF);
  }

  // Apply(): mixes colour into the covered pixels, leaving out those the exceptions cover.
  void Apply(const Mask& mask, uint32_t colour, int rop, const Region* clip,
             const Mask* except = nullptr, const Mask* except2 = nullptr) {
    if (mask.Empty()) return;
    ClipRows rows(clip, Extent());
    for (LONG y = mask.box.top; y < mask.box.bottom; ++y) {
      uint32_t* row = target_->Row(y);
      const uint8_t* on = mask.on.data() + static_cast<size_t>(y - mask.box.top) * mask.Width();
      for (const auto& [l, r] : rows.Spans(y))
        for (LONG x = std::max<LONG>(l, mask.box.left); x < std::min<LONG>(r, mask.box.right);
             ++x) {
          if (!on[x - mask.box.left]) continue;
          // The exception masks can have other boxes than this one, so Contains() must come before
          // At().
          if (except && except->Contains(x, y) && except->At(x, y)) continue;
          if (except2 && except2->Contains(x, y) && except2->At(x, y)) continue;
          Store(row[x], Mix2(rop, colour, row[x] & 0xFFFFFF));
        }
    }
  }

  void CosmeticDirect(const std::vector<Figure>& figures, const StrokeStyle& stroke,
                      const Region* clip) {
    const std::vector<int> pattern = CosmeticPattern(stroke);
    const uint32_t colour = ToPixel(stroke.colour);
    ClipRows rows(clip, Extent());
    for (const Figure& figure : figures) {
      // A new walker for each figure starts the dash pattern afresh.
      LineWalker walker(pattern, Extent());
      const auto points = Rounded(figure);
      for (size_t i = 0; i + 1 < points.size(); ++i)
        walker.Segment(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second,
                       [&](int x, int y, bool on) {
                         // Allowed() also refuses points off the bitmap, so it must be asked
                         // before Row() is used.
                         if (!on || !rows.Allowed(x, y)) return;
                         uint32_t& p = target_->Row(y)[x];
                         Store(p, Mix2(stroke.rop2, colour, p & 0xFFFFFF));
                       });
    }
  }

  static void CosmeticMask(const std::vector<Figure>& figures, const StrokeStyle& stroke,
                           Mask& outline, Mask& gaps) {
    const std::vector<int> pattern = CosmeticPattern(stroke);
    for (const Figure& figure : figures) {
      // The extent only decides where far-off ends are cut; Set() drops whatever still lies
      // outside the masks.
      LineWalker walker(pattern, SIZE{outline.box.right, outline.box.bottom});
      const auto points = Rounded(figure);
      for (size_t i = 0; i + 1 < points.size(); ++i)
        walker.Segment(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second,
                       [&](int x, int y, bool on) {
                         if (on)
                           outline.Set(x, y);
                         else
                           gaps.Set(x, y);
                       });
    }
    // Where a dash crosses a gap, the dash wins. Removing such pixels from the gaps keeps Shape()
    // from mixing both colours into them.
    if (!gaps.Empty())
      for (LONG y = gaps.box.top; y < gaps.box.bottom; ++y)
        for (LONG x = gaps.box.left; x < gaps.box.right; ++x)
          if (outline.Contains(x, y) && outline.At(x, y)) gaps.At(x, y) = 0;
  }

  DeviceCaps caps_;
  // Shared, so a selected bitmap lives on while the device holds it; null when no bitmap is
  // selected.
  std::shared_ptr<BitmapObject> target_;
  std::shared_ptr<PangoMeasurer> measurer_;
};

}  // namespace

std::unique_ptr<GdiDevice> NewRasterDevice(const DeviceCaps& caps,
                                           std::shared_ptr<BitmapObject> target) {
  return std::make_unique<RasterDevice>(caps, std::move(target));
}

}  // namespace gdi

// Gives a context on a new white 32-bit bitmap. The caller owns the context and has to delete it.
HDC CreateImageDC(int width, int height) {
  auto bitmap = gdi::NewBitmap(width, height, 32, 0xFFFFFF);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP handle = gdi::AddObject(bitmap);
  SelectObject(dc, handle);
  DeleteObject(handle);  // the DC holds it to the end
  return dc;
}

namespace {

// A failure sets the last error: the system's reason for a file that cannot be written.
bool WritePng(gdi::BitmapObject* bitmap, const std::string& path) {
  // Null means that the handle was not a bitmap, or that the context's device has no pixels, as
  // with a recording.
  if (!bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The surface borrows the bitmap's memory instead of copying it, so the bitmap must outlive the
  // writing.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(bitmap->pixels.data()), CAIRO_FORMAT_RGB24, bitmap->width,
      bitmap->height, bitmap->width * 4);
  AtomicFile file(path);
  const bool drawn =
      cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_write_to_png_stream(surface, gdi::WriteToFile, &file) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  // Has to precede Commit(), so that a PNG cut short is given up.
  if (!drawn) file.Abandon();
  if (file.Commit()) return true;
  // When the file itself reports no failure, the fault lay in cairo's surface or encoding, and
  // that is reported as lack of memory.
  SetLastError(file.Failed() ? Win32ErrorFromErrno(file.Error()) : ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

}  // namespace

bool SaveBitmapAsPng(HBITMAP bitmap, const std::string& path) {
  // The temporary that Find() returns lasts until the end of the statement, so the pointer taken
  // from it stays usable throughout WritePng.
  return WritePng(gdi::Find<gdi::BitmapObject>(bitmap).get(), path);
}

bool SaveDCAsPng(HDC hdc, const std::string& path) {
  gdi::DeviceContext* dc = gdi::FindDc(hdc);
  return dc && WritePng(dc->device->Pixels(), path);
}

}  // namespace platform
