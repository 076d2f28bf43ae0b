// Text for the cairo back end through Pango: the installed family for each Windows face, one
// font map and one lock for the process, measuring in device pixels, and drawing a text run.
#include "platform/gdi/gdi_cairo.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/com/codepage.h"
#include "platform/gdi/internal/cairo_drawing.h"

namespace platform {

// Draws and measures text with Pango on a cairo context, after turning a Windows face name into an
// installed family. PangoMeasurer's Metrics and Width, and the free function DrawTextRun, take the
// process-wide lock and then use Layout, Description, Em, EmPerCell and Context, which take no
// lock themselves. The lock is not recursive, so a helper that took it again would deadlock, and a
// new caller of a helper must already hold it. A request's height becomes an em size in Em,
// Description puts that size in a Pango font, and Layout shapes the text with it.
std::string FontFamilyFor(std::u16string_view face, BYTE pitchAndFamily) {
  std::string name;
  // Names are compared in lower case. A character outside ASCII becomes '?', which keeps the
  // tolower argument in range and stops such a name from matching an entry in the lists.
  for (char16_t c : face)
    name.push_back(c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?');
  static constexpr const char* mono[] = {"courier new",     "courier",  "consolas",
                                         "lucida console",  "fixedsys", "terminal",
                                         "dejavu sans mono"};
  static constexpr const char* serif[] = {"times new roman", "times", "georgia", "dejavu serif"};
  for (const char* m : mono)
    if (name == m) return "DejaVu Sans Mono";
  for (const char* s : serif)
    if (name == s) return "DejaVu Serif";
  // The pitch and family byte counts only when the name says nothing. An unlisted name such as
  // "Tahoma" gets the sans family whatever the byte holds.
  if (name.empty() || name == "system") {
    // The low two bits hold the pitch and the high four the family, so 0x31 is FIXED_PITCH with
    // FF_MODERN.
    if ((pitchAndFamily & 0x3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)
      return "DejaVu Sans Mono";
    if ((pitchAndFamily & 0xF0) == FF_ROMAN) return "DejaVu Serif";
  }
  return "DejaVu Sans";
}

namespace gdi {
namespace {

// One font map for the process: Pango's maps are costly to build and are kept to the end.
PangoFontMap* FontMap() {
  static PangoFontMap* map = pango_cairo_font_map_new();
  return map;
}

std::mutex& PangoMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: DCs may be deleted at exit
  return *mutex;
}

constexpr double kMaxEm = 4000;  // pixels; larger fonts are drawn at this size

}  // namespace

// The context is made on first use, so a measurer that never needed it has nothing to release.
// Otherwise the lock is taken here, so a measurer must not be destroyed by a thread that already
// holds it.
PangoMeasurer::~PangoMeasurer() {
  if (!context_) return;
  std::lock_guard lock(PangoMutex());
  g_object_unref(context_);
}

// The caller holds the lock and owns the returned layout, which it releases with g_object_unref.
PangoLayout* PangoMeasurer::Layout(const FontRequest& font, std::u16string_view text) {
  PangoFontDescription* description = Description(font);
  PangoLayout* layout = pango_layout_new(Context());
  pango_layout_set_font_description(layout, description);
  // Line breaks in the text do not start a new line, so a run stays one line high.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  // A new attribute covers the whole text by default, so no range is set. The list owns the
  // attributes and the layout keeps its own reference to the list.
  if (font.underline || font.strikeOut) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (font.underline)
      pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.strikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  const std::string utf8 = Utf16ToUtf8(text);
  // Pango wants the length in bytes of UTF-8, not in characters.
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  pango_font_description_free(description);
  return layout;
}

FontMetrics PangoMeasurer::Metrics(const FontRequest& font) {
  std::lock_guard lock(PangoMutex());
  PangoFontDescription* description = Description(font);
  PangoFontMetrics* metrics = pango_context_get_metrics(Context(), description, nullptr);
  FontMetrics m;
  m.ascent =
      static_cast<int>(std::lround(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
  m.descent = static_cast<int>(
      std::lround(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
  // Adding the rounded parts keeps height equal to ascent plus descent: 14.6 and 3.6 give 15 + 4 =
  // 19, where rounding their sum would give 18.
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max(0, m.height - static_cast<int>(std::lround(Em(font))));
  m.aveCharWidth = std::max(
      1, static_cast<int>(std::lround(pango_font_metrics_get_approximate_char_width(metrics) /
                                      double(PANGO_SCALE))));
  // An estimate, not a measurement: twice the average width or the em, whichever is larger.
  m.maxCharWidth = std::max(m.aveCharWidth * 2, static_cast<int>(std::lround(Em(font))));
  pango_font_metrics_unref(metrics);
  pango_font_description_free(description);
  return m;
}

// Uses the logical extents, so the advance of spaces counts even though they leave no ink. Pango
// units are divided by PANGO_SCALE (1024) and rounded: 10752 units are 10.5 pixels and give 11.
int PangoMeasurer::Width(const FontRequest& font, std::u16string_view text) {
  if (text.empty()) return 0;
  std::lock_guard lock(PangoMutex());
  PangoLayout* layout = Layout(font, text);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return static_cast<int>(std::lround(logical.width / double(PANGO_SCALE)));
}

// A negative height is the em size itself, so -13 gives 13. A positive height is the whole cell
// and is scaled by the family's ratio, so 20 at a ratio of 0.86 gives 17.2. Zero counts as a cell
// of 16.
double PangoMeasurer::Em(const FontRequest& font) {
  double em = 0;
  if (font.height < 0) {
    em = -font.height;
  } else {
    const double cell = font.height > 0 ? font.height : 16;
    em = cell * EmPerCell(platform::FontFamilyFor(font.face, font.pitchAndFamily));
  }
  return std::clamp(em, 1.0, kMaxEm);
}

// Measures the family once at an em of 1000 pixels, where rounding hardly matters, and caches the
// ratio: a cell of 1160 gives about 0.862. The cache belongs to the measurer because hinting, and
// so the metrics, can differ between measurers.
double PangoMeasurer::EmPerCell(const std::string& family) {
  auto it = emPerCell_.find(family);
  if (it != emPerCell_.end()) return it->second;
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  pango_font_description_set_absolute_size(description, 1000.0 * PANGO_SCALE);
  PangoFontMetrics* metrics = pango_context_get_metrics(Context(), description, nullptr);
  const double cell =
      (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
      double(PANGO_SCALE);
  pango_font_metrics_unref(metrics);
  pango_font_description_free(description);
  const double ratio = cell > 0 ? 1000.0 / cell : 1.0;
  emPerCell_[family] = ratio;
  return ratio;
}

PangoFontDescription* PangoMeasurer::Description(const FontRequest& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(
      description, platform::FontFamilyFor(font.face, font.pitchAndFamily).c_str());
  pango_font_description_set_weight(description,
                                    static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
  pango_font_description_set_style(description,
                                   font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so Pango applies no dots-per-inch scaling. The caller
  // frees the description.
  pango_font_description_set_absolute_size(description, Em(font) * PANGO_SCALE);
  return description;
}

// Made on first use and kept until the destructor. The font options are copied into the context,
// so the local ones can be destroyed at once.
PangoContext* PangoMeasurer::Context() {
  if (context_) return context_;
  context_ = pango_font_map_create_context(FontMap());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  if (vector_) {
    // Metrics that scale: a PDF page is measured as it will be printed.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  }
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  return context_;
}

// Leaves its clip, translation and rotation on the cairo context, so the caller must bracket the
// call with cairo_save and cairo_restore.
void DrawTextRun(cairo_t* cr, PangoMeasurer& measurer, const TextRun& run, const Region* clip) {
  std::lock_guard lock(PangoMutex());
  ClipTo(cr, clip);
  if (run.opaqueRect) {
    const RECT& r = *run.opaqueRect;
    SetColour(cr, run.bkColour);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
  }
  if (run.clipRect) {
    const RECT& r = *run.clipRect;
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
  }
  // Comes after the rectangle fill, so a run without text can still paint its background.
  if (run.text.empty()) return;
  PangoLayout* layout = measurer.Layout(run.font, run.text);
  cairo_translate(cr, run.origin.x, run.origin.y);
  // Escapement is in tenths of a degree, counterclockwise, while cairo's positive angles turn
  // clockwise with y pointing down, hence the minus: 900 gives a quarter turn, with the text
  // running upwards. The origin was moved first, so the run turns about its own starting point.
  cairo_rotate(cr, -run.font.escapement * std::numbers::pi / 1800.0);
  if (run.opaque) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    SetColour(cr, run.bkColour);
    // Drawn after the rotation, so the background turns with the text. It is at least as wide as
    // the laid-out text, even when run.width is smaller.
    cairo_rectangle(cr, 0, 0, std::max(run.width, logical.width), logical.height);
    cairo_fill(cr);
  }
  SetColour(cr, run.colour);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace gdi
}  // namespace platform
