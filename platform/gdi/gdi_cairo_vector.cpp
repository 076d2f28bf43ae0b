// The cairo back end's vector device: drawing into an SVG file or the pages of a PDF file, with
// mix modes other than copying falling back to plain drawing; and the SVG DC made over it.
#include "platform/gdi/gdi_cairo.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/gdi/internal/cairo_drawing.h"
#include "platform/com/sync.h"
#include "platform/win32/atomic_file.h"

namespace platform {
namespace gdi {
namespace {

// Turns drawing calls into the contents of an SVG or PDF file through a cairo surface that streams
// into an atomic file, and wraps such a device in a DC for SVG. Opening makes the file, then the
// surface, then a context with the base scale and a clip to the extent. Drawing calls work inside
// a Scope that restores the context afterwards, and pens and brushes with a binary mix mode get
// their colour from VectorColour, where no value means draw nothing. Close finishes the surface
// before it commits or abandons the file, and CreateSvgDC and CloseSvgDC rely on that order and on
// the error it keeps.
std::optional<COLORREF> VectorColour(int rop, COLORREF pen) {
  switch (rop) {
    case R2_NOP: return std::nullopt;
    case R2_BLACK: return RGB(0, 0, 0);
    case R2_WHITE: return RGB(255, 255, 255);
    case R2_NOTCOPYPEN: return ~pen & 0xFFFFFF;
    default: return pen;  // the inverting and mixing modes fall back to plain drawing
  }
}

// The context, surface and file are held together while the device is open and dropped together in
// Close. A null cr_ means closed, and drawing calls then do nothing.
class CairoVectorDevice final : public VectorDevice {
 public:
  CairoVectorDevice(const DeviceCaps& caps, SIZE extent)
      : caps_(caps), extent_(extent), measurer_(std::make_shared<PangoMeasurer>(true)) {}
  // Destroying an open device commits its file. Call Discard first when the output is not wanted.
  ~CairoVectorDevice() override { Close(); }

  // The SVG page counts as open at once, so no BeginPage is needed before drawing.
  bool OpenSvg(const std::string& path, double widthPt, double heightPt, Affine base) override {
    if (!OpenFile(path)) return false;
    return Open(cairo_svg_surface_create_for_stream(WriteToFile, file_.get(), widthPt, heightPt),
                base, true);
  }
  // Starts with no page open, so Enabled answers false until BeginPage.
  bool OpenPdf(const std::string& path, double widthPt, double heightPt, Affine base) override {
    if (!OpenFile(path)) return false;
    return Open(cairo_pdf_surface_create_for_stream(WriteToFile, file_.get(), widthPt, heightPt),
                base, false);
  }
  void BeginPage() override {
    if (cr_) pageOpen_ = true;
  }
  // An EndPage without a matching BeginPage emits no page and is not counted. The context keeps
  // its scale and extent clip, so the next page needs no new setup.
  void EndPage() override {
    if (!cr_ || !pageOpen_) return;
    cairo_show_page(cr_);
    pageOpen_ = false;
    ++pagesEnded_;
  }
  int PagesEnded() const override { return pagesEnded_; }
  // A device already closed answers true, and FileError still tells how the earlier close ended.
  bool Close() override {
    if (!cr_) return true;
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    // Read after the finish, because a failure in the last writes shows only then, and before the
    // destroy, which may free the surface.
    bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    pageOpen_ = false;
    // The surface's last bytes reach the file only at its finish: the file's own flush, sync
    // and rename decide whether anything was written. A surface that failed replaces nothing.
    if (ok)
      ok = file_->Commit();
    else
      file_->Abandon();
    // The file's own error comes first. EIO stands in when the surface failed but the file reports
    // nothing, so a failed close does not leave the error at 0.
    fileError_ = file_->Failed() ? file_->Error() : ok ? 0 : EIO;
    file_.reset();
    return ok;
  }
  // Close still runs to free the cairo objects, and whatever error it records is cleared because
  // the file was dropped on purpose.
  void Discard() override {
    if (file_) file_->Abandon();
    Close();
    fileError_ = 0;
  }
  int FileError() const override { return fileError_; }

  const DeviceCaps& Caps() const override { return caps_; }
  SIZE Extent() const override { return extent_; }
  std::shared_ptr<TextMeasurer> Measurer() override { return measurer_; }
  bool Enabled() const override { return cr_ && pageOpen_; }

  void Shape(const std::vector<Figure>& figures, int fillMode, const FillStyle* fill,
             const StrokeStyle* stroke, const Region* clip) override {
    if (!cr_) return;
    Scope scope(cr_, clip);
    if (fill) {
      if (auto colour = VectorColour(fill->rop2, fill->colour)) {
        cairo_set_fill_rule(
            cr_, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        FigurePath(cr_, figures, 0);
        SetColour(cr_, *colour);
        cairo_fill(cr_);
      }
    }
    // cairo_fill used up the path, so the outline is built again. It is drawn even when the fill's
    // mix mode was R2_NOP.
    if (stroke) Stroke(*stroke, [&] { FigurePath(cr_, figures, 0.5); });
  }

  void EllipseShape(const RECT& box, const FillStyle* fill, const StrokeStyle* stroke,
                    const Region* clip) override {
    if (!cr_) return;
    Scope scope(cr_, clip);
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    if (fill) {
      if (auto colour = VectorColour(fill->rop2, fill->colour)) {
        EllipsePath(cr_, cx, cy, (box.right - box.left) / 2.0, (box.bottom - box.top) / 2.0);
        SetColour(cr_, *colour);
        cairo_fill(cr_);
      }
    }
    if (stroke)
      Stroke(*stroke, [&] {
        // The radii are half a pixel smaller, so a pen one pixel wide stays inside the box: for 0
        // to 10 the centre is 5 and the radius 4.5, and the pen's outer edge reaches 10.
        EllipsePath(cr_, cx, cy, (box.right - box.left - 1) / 2.0,
                    (box.bottom - box.top - 1) / 2.0);
      });
  }

  void FillRects(const std::vector<RECT>& rects, COLORREF colour, const Region* clip) override {
    if (!cr_) return;
    Scope scope(cr_, clip);
    // The rectangles are gathered into one path and filled together. An empty list draws nothing.
    for (const RECT& r : rects)
      cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    SetColour(cr_, colour);
    cairo_fill(cr_);
  }

  void Text(const TextRun& run, const Region* clip) override {
    if (!cr_) return;
    Scope scope(cr_, clip);
    // Scope has already applied the clip, so none is passed on. Its restore also undoes the
    // translation, rotation and clip that DrawTextRun leaves behind.
    DrawTextRun(cr_, *measurer_, run, nullptr);
  }

  void Blit(const RECT& dst, const BlitSource* source, DWORD rop3, COLORREF brushColour,
            std::optional<COLORREF> transparent, const Region* clip) override {
    const RECT d = NormalizedRect(dst);
    if (!cr_ || RectEmpty(d)) return;
    Scope scope(cr_, clip);
    // Without a source only three raster operations have a colour here; any other draws nothing.
    if (!source) {
      std::optional<COLORREF> colour;
      if (rop3 == PATCOPY) colour = brushColour;
      if (rop3 == BLACKNESS) colour = RGB(0, 0, 0);
      if (rop3 == WHITENESS) colour = RGB(255, 255, 255);
      if (!colour) return;
      cairo_rectangle(cr_, d.left, d.top, d.right - d.left, d.bottom - d.top);
      SetColour(cr_, *colour);
      cairo_fill(cr_);
      return;
    }
    // The source pixels as an image with the transparent ones see-through; other mixes fall
    // back to copying.
    const RECT s = source->rect;
    const int sw = std::abs(s.right - s.left), sh = std::abs(s.bottom - s.top);
    // At most 2^26 pixels, 256 MB at four bytes each, so 8192 x 8192 still passes. The product is
    // taken in 64 bits because it could overflow an int.
    if (sw == 0 || sh == 0 || int64_t{sw} * sh > (int64_t{1} << 26)) return;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      return;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const BitmapObject& b = *source->bitmap;
    // A mirrored source has right below left or bottom below top. Pixels are copied from the
    // smaller corner in normal order, and the mirroring is left to the scale below.
    const int left = std::min(s.left, s.right), top = std::min(s.top, s.bottom);
    for (int y = 0; y < sh; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < sw; ++x) {
        const int bx = left + x, by = top + y;
        out[x] = 0;
        // Parts of the source rectangle outside the bitmap stay see-through.
        if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) continue;
        uint32_t v = b.Row(by)[bx] & 0xFFFFFF;
        if (transparent && FromPixel(v) == *transparent) continue;
        // In a one-bit bitmap, set pixels take the background colour and clear ones the text
        // colour.
        if (b.bitsPixel == 1) v = v ? ToPixel(source->bkColour) : ToPixel(source->textColour);
        // ARGB32 holds premultiplied colour. With alpha either 0 or 255, the values need no
        // multiplying.
        out[x] = 0xFF000000u | v;
      }
    }
    cairo_surface_mark_dirty(image);
    cairo_rectangle(cr_, d.left, d.top, d.right - d.left, d.bottom - d.top);
    cairo_clip(cr_);
    // A mirrored axis starts at the far edge and scales backwards. With a destination from 10 to
    // 30 and a mirrored source 10 wide, the origin is 30 and the scale -2, so image x 0 lands on
    // 30 and x 10 on 10.
    cairo_translate(cr_, s.right < s.left ? d.right : d.left, s.bottom < s.top ? d.bottom : d.top);
    cairo_scale(cr_, double(d.right - d.left) / sw * (s.right < s.left ? -1 : 1),
                double(d.bottom - d.top) / sh * (s.bottom < s.top ? -1 : 1));
    cairo_set_source_surface(cr_, image, 0, 0);
    // Nearest keeps enlarged pixels sharp and does not blend see-through pixels into their
    // neighbours. The filter belongs to the pattern just set, so it must follow
    // cairo_set_source_surface.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_surface_destroy(image);
  }

  void SetPixelAt(int x, int y, COLORREF colour, const Region* clip) override {
    if (!cr_) return;
    Scope scope(cr_, clip);
    cairo_rectangle(cr_, x, y, 1, 1);
    SetColour(cr_, colour);
    cairo_fill(cr_);
  }

 private:
  // The clip for one drawing call; the page's own clip (its extent) stays underneath.
  struct Scope {
    // Saves the clip, transform, colour, fill rule and line style together, so nothing set by one
    // call reaches the next.
    Scope(cairo_t* c, const Region* clip) : cr(c) {
      cairo_save(cr);
      ClipTo(cr, clip);
    }
    ~Scope() { cairo_restore(cr); }
    cairo_t* cr;
  };

  // The path comes as a callable because cairo_stroke clears it, and an opaque dashed line needs
  // it twice.
  template <class Path>
  void Stroke(const StrokeStyle& stroke, Path&& path) {
    auto colour = VectorColour(stroke.rop2, stroke.colour);
    if (!colour) return;
    SetStrokeStyle(cr_, stroke, stroke.cosmetic);
    std::vector<double> dashes;
    if (stroke.cosmetic)
      for (int p : CosmeticPattern(stroke)) dashes.push_back(p);
    if (!dashes.empty()) {
      // Draws a solid line in the gap colour first, then the dashes over it. This has to happen
      // before cairo_set_dash, or the gaps would stay empty.
      if (stroke.opaqueGaps) {
        path();
        SetColour(cr_, stroke.gapColour);
        cairo_stroke(cr_);
      }
      cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
    }
    path();
    SetColour(cr_, *colour);
    cairo_stroke(cr_);
  }

  // Closes the previous output first, which commits it if it was still open. The error is copied
  // out before a failed file is dropped.
  bool OpenFile(const std::string& path) {
    Close();
    file_ = std::make_unique<AtomicFile>(path);
    fileError_ = file_->Error();
    if (!file_->Failed()) return true;
    file_.reset();
    return false;
  }

  // Takes over the surface and destroys it on failure. Cairo reports a failed creation through the
  // surface's status, not a null pointer.
  bool Open(cairo_surface_t* surface, Affine base, bool pageOpen) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      file_.reset();
      fileError_ = ENOMEM;
      return false;
    }
    surface_ = surface;
    cr_ = cairo_create(surface_);
    // Translating before scaling leaves dx and dy in points, unscaled. With a scale of 0.75, pixel
    // 96 lands 72 points from the offset.
    cairo_translate(cr_, base.dx, base.dy);
    cairo_scale(cr_, base.sx, base.sy);
    // The extent is in the caller's pixels, so the clip is set after the scale.
    cairo_rectangle(cr_, 0, 0, extent_.cx, extent_.cy);
    cairo_clip(cr_);
    pageOpen_ = pageOpen;
    return true;
  }

  DeviceCaps caps_;
  SIZE extent_;
  std::shared_ptr<PangoMeasurer> measurer_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<AtomicFile> file_;  // the open surface's file
  int fileError_ = 0;
  bool pageOpen_ = false;
  // Not reset by Close or a new open, so it counts over the device's whole life.
  int pagesEnded_ = 0;
};

}  // namespace

std::unique_ptr<VectorDevice> NewVectorDevice(const DeviceCaps& caps, SIZE extent) {
  return std::make_unique<CairoVectorDevice>(caps, extent);
}

}  // namespace gdi

HDC CreateSvgDC(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gdi::DeviceCaps caps = gdi::ScreenCaps();
  caps.horzRes = width;
  caps.vertRes = height;
  // At 96 pixels and 25.4 mm to the inch, a width of 960 gives 254 mm.
  caps.horzSizeMm = static_cast<int>(std::lround(width * 25.4 / 96));
  caps.vertSizeMm = static_cast<int>(std::lround(height * 25.4 / 96));
  auto device = gdi::NewVectorDevice(caps, SIZE{width, height});
  // 96 pixels to the inch are 0.75 points each.
  if (!device->OpenSvg(path, width * 0.75, height * 0.75, gdi::Affine{0.75, 0.75, 0, 0})) {
    SetLastError(Win32ErrorFromErrno(device->FileError()));
    return nullptr;
  }
  return gdi::AddDc(gdi::NewDc(gdi::DcKind::kVector, std::move(device)));
}

bool CloseSvgDC(HDC hdc) {
  gdi::DeviceContext* dc = gdi::FindDc(hdc);
  // A bad handle, or a device of another type, gives null here and ends as ERROR_INVALID_HANDLE.
  auto* device = dc ? dynamic_cast<gdi::VectorDevice*>(dc->device.get()) : nullptr;
  if (!device || dc->kind != gdi::DcKind::kVector) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const bool written = device->Close();
  // Taken before DeleteDC, after which the device must not be used.
  const DWORD error = Win32ErrorFromErrno(device->FileError());
  DeleteDC(hdc);
  // Set last, so that nothing DeleteDC does can replace the reason.
  if (!written) SetLastError(error);
  return written;
}

}  // namespace platform
