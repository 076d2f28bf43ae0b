// What the cairo back end's sources share (gdi_cairo.cpp: pixels, gdi_cairo_text.cpp: Pango,
// gdi_cairo_vector.cpp: SVG and PDF): paths, strokes and colours on a cairo context, and text
// measured and drawn through Pango. Only those sources include this.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Before GLib's headers: they define TRUE and FALSE as macros only where none exist yet.
#include "platform/gdi/gdi_device.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace platform::gdi {

// FigurePath(): the figures as the current path, every point moved by offset on both axes
// (0.5 puts integer coordinates on pixel centres, as strokes want).
void FigurePath(cairo_t* cr, const std::vector<Figure>& figures, double offset);
// EllipsePath(): the ellipse of radii rx and ry around (cx, cy); a flat one is a line.
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);
// The repeating on/off lengths (pixels) of a cosmetic style; empty: solid.
std::vector<int> CosmeticPattern(const StrokeStyle& stroke);
// SetStrokeStyle(): width, ends, joins and dashes of a geometric stroke; cosmetic: one pixel.
void SetStrokeStyle(cairo_t* cr, const StrokeStyle& stroke, bool cosmetic);
void SetColour(cairo_t* cr, COLORREF c);
// ClipTo(): narrows the context's clip to the region; null leaves it.
void ClipTo(cairo_t* cr, const Region* clip);

class PangoMeasurer final : public TextMeasurer {
 public:
  // The Pango context is made on first use: DCs that never show text never load fonts.
  explicit PangoMeasurer(bool vector) : vector_(vector) {}
  ~PangoMeasurer() override;
  PangoMeasurer(const PangoMeasurer&) = delete;
  PangoMeasurer& operator=(const PangoMeasurer&) = delete;

  // Layout(): a new layout of the text in the font; the caller holds the Pango lock and unrefs
  // the layout.
  PangoLayout* Layout(const FontRequest& font, std::u16string_view text);
  FontMetrics Metrics(const FontRequest& font) override;
  int Width(const FontRequest& font, std::u16string_view text) override;

 private:
  // Em(): the character height in pixels; a positive height is a cell height (ascent and
  // descent), scaled by the family's proportion of em to cell.
  double Em(const FontRequest& font);
  double EmPerCell(const std::string& family);
  PangoFontDescription* Description(const FontRequest& font);
  PangoContext* Context();

  bool vector_;
  PangoContext* context_ = nullptr;
  std::map<std::string, double> emPerCell_;
};

// DrawTextRun(): the run's opaque rectangle, its clip and its text on cr, inside clip.
void DrawTextRun(cairo_t* cr, PangoMeasurer& measurer, const TextRun& run, const Region* clip);

// WriteToFile(): cairo's output into an AtomicFile (the closure); a write that fails fails the
// surface.
cairo_status_t WriteToFile(void* file, const unsigned char* data, unsigned length);

}  // namespace platform::gdi
