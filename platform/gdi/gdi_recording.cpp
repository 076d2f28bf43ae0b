// The recording back end: the device that draws nothing (or hands the drawing on), the fixed
// font metrics, and the records as text.
#include "platform/gdi/gdi_recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/com/codepage.h"
#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"

namespace platform {
namespace {

// Indexed by the value of GdiCall, so the order must be that of the enum. The assertion below
// catches a missing or surplus name but not two that are swapped.
constexpr const char* kCallNames[] = {
    "?",
    "SaveDC",
    "RestoreDC",
    "SelectObject",
    "SetTextColor",
    "SetBkColor",
    "SetBkMode",
    "SetROP2",
    "SetTextAlign",
    "SetPolyFillMode",
    "SetStretchBltMode",
    "SetMapMode",
    "SetViewportOrgEx",
    "SetWindowOrgEx",
    "SetViewportExtEx",
    "SetWindowExtEx",
    "OffsetViewportOrgEx",
    "OffsetWindowOrgEx",
    "SetDCBrushColor",
    "SetDCPenColor",
    "IntersectClipRect",
    "ExcludeClipRect",
    "ExtSelectClipRgn",
    "MoveToEx",
    "LineTo",
    "Polyline",
    "PolyPolyline",
    "Polygon",
    "PolyPolygon",
    "Rectangle",
    "Ellipse",
    "FillRect",
    "FrameRect",
    "InvertRect",
    "DrawFocusRect",
    "FillRgn",
    "FrameRgn",
    "PatBlt",
    "SetPixel",
    "TextOutW",
    "ExtTextOutW",
    "DrawTextW",
    "BitBlt",
    "StretchBlt",
    "TransparentBlt",
    "PlayEnhMetaFile",
};
static_assert(std::size(kCallNames) == static_cast<size_t>(GdiCall::kLast) + 1);

std::string Number(int64_t v) { return std::to_string(v); }

// Eight digits, the prefix and the terminator take 11 bytes, so the buffer always suffices.
std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", v);
  return buffer;
}

std::string Colour(uint32_t c) {
  return "RGB(" + Number(GetRValue(c)) + "," + Number(GetGValue(c)) + "," + Number(GetBValue(c)) +
         ")";
}

// "(a,b,...)". The lists below are appended piece by piece: a literal put in front of a
// temporary string makes GCC 12 at -O3 report a bogus overlapping copy (-Wrestrict).
std::string Tuple(std::initializer_list<int64_t> values) {
  std::string out = "(";
  for (int64_t v : values) {
    // Anything beyond the opening bracket means a value has been written, so a comma is due; the
    // first value gets none.
    if (out.size() > 1) out += ',';
    out += Number(v);
  }
  out += ')';
  return out;
}

std::string Point(const POINT& p) { return Tuple({p.x, p.y}); }

std::string Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return Tuple({l, t, r, b}); }

std::string Rect(const RECT& r) { return Rect(r.left, r.top, r.right, r.bottom); }

// Escapes line breaks and quotes so that a record stays on one line and its text has a clear end.
// Going byte by byte is sound in UTF-8, since the bytes of a longer sequence are never equal to
// these ASCII characters.
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : Utf16ToUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// A value missing from the list is printed as its number, so an odd argument still shows in the
// log.
std::string Named(int value, std::initializer_list<std::pair<int, const char*>> names) {
  for (const auto& [v, name] : names)
    if (v == value) return name;
  return Number(value);
}

std::string Rop2(int v) {
  static constexpr const char* names[] = {
      "R2_BLACK",      "R2_NOTMERGEPEN", "R2_MASKNOTPEN", "R2_NOTCOPYPEN",
      "R2_MASKPENNOT", "R2_NOT",         "R2_XORPEN",     "R2_NOTMASKPEN",
      "R2_MASKPEN",    "R2_NOTXORPEN",   "R2_NOP",        "R2_MERGENOTPEN",
      "R2_COPYPEN",    "R2_MERGEPENNOT", "R2_MERGEPEN",   "R2_WHITE"};
  // R2 codes start at 1, hence the shift: 13 picks names[12], R2_COPYPEN.
  return v >= 1 && v <= 16 ? names[v - 1] : Number(v);
}

// Compares the whole 32-bit code, so a raster operation outside the list, or a listed one with
// extra bits, appears in hex.
std::string Rop3(uint32_t v) {
  static const std::pair<uint32_t, const char*> names[] = {
      {SRCCOPY, "SRCCOPY"},         {SRCPAINT, "SRCPAINT"},   {SRCAND, "SRCAND"},
      {SRCINVERT, "SRCINVERT"},     {SRCERASE, "SRCERASE"},   {NOTSRCCOPY, "NOTSRCCOPY"},
      {NOTSRCERASE, "NOTSRCERASE"}, {MERGECOPY, "MERGECOPY"}, {MERGEPAINT, "MERGEPAINT"},
      {PATCOPY, "PATCOPY"},         {PATPAINT, "PATPAINT"},   {PATINVERT, "PATINVERT"},
      {DSTINVERT, "DSTINVERT"},     {BLACKNESS, "BLACKNESS"}, {WHITENESS, "WHITENESS"}};
  for (const auto& [value, name] : names)
    if (value == v) return name;
  return Hex(v);
}

std::string TextAlign(uint32_t a) {
  // TA_CENTER contains the TA_RIGHT bit, so it has to be tested first and in full; a plain bit
  // test would read centred text as right-aligned. TA_BASELINE contains TA_BOTTOM in the same way.
  // An align of 14 gives "TA_CENTER|TA_BOTTOM".
  std::string h = (a & TA_CENTER) == TA_CENTER ? "TA_CENTER"
                  : (a & TA_RIGHT)             ? "TA_RIGHT"
                                               : "TA_LEFT";
  std::string v = (a & TA_BASELINE) == TA_BASELINE ? "TA_BASELINE"
                  : (a & TA_BOTTOM)                ? "TA_BOTTOM"
                                                   : "TA_TOP";
  return h + "|" + v + ((a & TA_UPDATECP) ? "|TA_UPDATECP" : "");
}

std::string PenStyle(DWORD style) {
  static constexpr const char* kinds[] = {"PS_SOLID",       "PS_DASH",       "PS_DOT",
                                          "PS_DASHDOT",     "PS_DASHDOTDOT", "PS_NULL",
                                          "PS_INSIDEFRAME", "PS_USERSTYLE",  "PS_ALTERNATE"};
  const DWORD kind = style & PS_STYLE_MASK;
  std::string out = (style & PS_TYPE_MASK) == PS_GEOMETRIC ? "PS_GEOMETRIC|" : "";
  // The mask lets through values up to 15, more than the table has names for; those beyond
  // PS_ALTERNATE are printed as numbers.
  out += kind <= PS_ALTERNATE ? kinds[kind] : Number(kind);
  // Round caps and joins are the zero values and go unmentioned, as do cosmetic pens, which leaves
  // the usual pen with a short text.
  if ((style & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE) out += "|PS_ENDCAP_SQUARE";
  if ((style & PS_ENDCAP_MASK) == PS_ENDCAP_FLAT) out += "|PS_ENDCAP_FLAT";
  if ((style & PS_JOIN_MASK) == PS_JOIN_BEVEL) out += "|PS_JOIN_BEVEL";
  if ((style & PS_JOIN_MASK) == PS_JOIN_MITER) out += "|PS_JOIN_MITER";
  return out;
}

std::string RegionText(const std::vector<RECT>& rects) {
  std::string out = "region[";
  for (size_t i = 0; i < rects.size(); ++i) {
    if (i) out += ',';
    out += Rect(rects[i]);
  }
  return out + "]";
}

// Prints count points beginning at from, and stops at the end of the list if count asks for more.
// Poly calls use it to cut one flat list into figures.
std::string Points(const std::vector<POINT>& points, size_t from, size_t count) {
  std::string out;
  for (size_t i = from; i < from + count && i < points.size(); ++i) {
    if (i > from) out += ',';
    out += Point(points[i]);
  }
  return out;
}

}  // namespace

// An out-of-range value gives the same "?" as entry 0 instead of reading past the table.
const char* GdiCallName(GdiCall call) {
  const auto index = static_cast<size_t>(call);
  return index < std::size(kCallNames) ? kCallNames[index] : "?";
}

// Works from the snapshot's own fields, so it needs neither the object nor its handle to exist
// still.
std::string GdiObjectRecord::ToString() const {
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return std::string(type == OBJ_EXTPEN ? "extpen " : "pen ") + PenStyle(style) + " " +
             Number(width) + " " + Colour(colour);
    // Any brush that isn't null counts as solid, in line with CreateBrushIndirect, which stores
    // hatched brushes as solid ones.
    case OBJ_BRUSH: return style == BS_NULL ? "brush BS_NULL" : "brush BS_SOLID " + Colour(colour);
    case OBJ_FONT: {
      std::u16string face;
      // Bounded by the array as well as the terminator, since a record's face name may fill all
      // its units.
      for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
        face.push_back(font.lfFaceName[i]);
      std::string out = "font " + Quoted(face) + " " + Number(font.lfHeight) + " " +
                        Number(font.lfWeight) + " esc " + Number(font.lfEscapement);
      if (font.lfItalic) out += " italic";
      if (font.lfUnderline) out += " underline";
      if (font.lfStrikeOut) out += " strikeout";
      return out;
    }
    case OBJ_REGION: return RegionText(rects);
    case OBJ_BITMAP:
      return "bitmap " + Number(bitmapWidth) + "x" + Number(bitmapHeight) + "x" + Number(bitsPixel);
    default: return "object " + Number(type);
  }
}

// Turns a record into one line such as "LineTo(10,20)". Each case lists the arguments by position,
// so the order in which a call stores args, rects, points and counts has to match what is read
// here; SelectObject's region record is one such pair.
std::string GdiRecord::ToString() const {
  // A missing argument reads as 0, so a record with a short list still prints.
  auto arg = [this](size_t i) -> int32_t { return i < args.size() ? args[i] : 0; };
  // Colours, flags and raster codes are stored as signed values; this view gives back their bits
  // unchanged.
  auto u = [&](size_t i) { return static_cast<uint32_t>(arg(i)); };
  const std::string object = this->object ? this->object->ToString() : "null";
  std::string body;
  switch (call) {
    case GdiCall::kSaveDC: break;
    case GdiCall::kRestoreDC: body = Number(arg(0)); break;
    case GdiCall::kSelectObject: body = object; break;
    case GdiCall::kSetTextColor:
    case GdiCall::kSetBkColor:
    case GdiCall::kSetDCBrushColor:
    case GdiCall::kSetDCPenColor: body = Colour(u(0)); break;
    case GdiCall::kSetBkMode:
      body = Named(arg(0), {{TRANSPARENT, "TRANSPARENT"}, {OPAQUE, "OPAQUE"}});
      break;
    case GdiCall::kSetROP2: body = Rop2(arg(0)); break;
    case GdiCall::kSetTextAlign: body = TextAlign(u(0)); break;
    case GdiCall::kSetPolyFillMode:
      body = Named(arg(0), {{ALTERNATE, "ALTERNATE"}, {WINDING, "WINDING"}});
      break;
    case GdiCall::kSetStretchBltMode: body = Number(arg(0)); break;
    case GdiCall::kSetMapMode:
      body = Named(arg(0), {{MM_TEXT, "MM_TEXT"},
                            {MM_LOMETRIC, "MM_LOMETRIC"},
                            {MM_HIMETRIC, "MM_HIMETRIC"},
                            {MM_LOENGLISH, "MM_LOENGLISH"},
                            {MM_HIENGLISH, "MM_HIENGLISH"},
                            {MM_TWIPS, "MM_TWIPS"},
                            {MM_ISOTROPIC, "MM_ISOTROPIC"},
                            {MM_ANISOTROPIC, "MM_ANISOTROPIC"}});
      break;
    case GdiCall::kSetViewportOrgEx:
    case GdiCall::kSetWindowOrgEx:
    case GdiCall::kSetViewportExtEx:
    case GdiCall::kSetWindowExtEx:
    case GdiCall::kOffsetViewportOrgEx:
    case GdiCall::kOffsetWindowOrgEx:
    case GdiCall::kMoveToEx:
    case GdiCall::kLineTo: body = Number(arg(0)) + "," + Number(arg(1)); break;
    case GdiCall::kIntersectClipRect:
    case GdiCall::kExcludeClipRect:
    case GdiCall::kRectangle:
    case GdiCall::kEllipse:
      body = Number(arg(0)) + "," + Number(arg(1)) + "," + Number(arg(2)) + "," + Number(arg(3));
      break;
    case GdiCall::kExtSelectClipRgn:
      // arg(1) tells whether a region was given at all. An empty region prints as "region[]",
      // which is a different thing from "null".
      body = (arg(1) ? RegionText(rects) : std::string("null")) + "," +
             Named(arg(0), {{RGN_AND, "RGN_AND"},
                            {RGN_OR, "RGN_OR"},
                            {RGN_XOR, "RGN_XOR"},
                            {RGN_DIFF, "RGN_DIFF"},
                            {RGN_COPY, "RGN_COPY"}});
      break;
    case GdiCall::kPolyline:
    case GdiCall::kPolygon: body = Points(points, 0, points.size()); break;
    case GdiCall::kPolyPolyline:
    case GdiCall::kPolyPolygon: {
      // Marks where the next figure starts in the shared point list. Counts of 3 and 2 print
      // points 0 to 2 and then 3 to 4, each in brackets. A negative count is taken as 0, so the
      // position never moves backwards.
      size_t at = 0;
      for (size_t i = 0; i < counts.size(); ++i) {
        const size_t n = counts[i] > 0 ? static_cast<size_t>(counts[i]) : 0;
        body += (i ? ",[" : "[") + Points(points, at, n) + "]";
        at += n;
      }
      break;
    }
    case GdiCall::kFillRect:
    case GdiCall::kFrameRect: body = Rect(arg(0), arg(1), arg(2), arg(3)) + "," + object; break;
    case GdiCall::kInvertRect:
    case GdiCall::kDrawFocusRect: body = Rect(arg(0), arg(1), arg(2), arg(3)); break;
    case GdiCall::kFillRgn: body = RegionText(rects) + "," + object; break;
    case GdiCall::kFrameRgn:
      body = RegionText(rects) + "," + object + "," + Number(arg(0)) + "," + Number(arg(1));
      break;
    case GdiCall::kPatBlt:
      body = Number(arg(0)) + "," + Number(arg(1)) + "," + Number(arg(2)) + "," + Number(arg(3)) +
             "," + Rop3(u(4));
      break;
    case GdiCall::kSetPixel:
      body = Number(arg(0)) + "," + Number(arg(1)) + "," + Colour(u(2));
      break;
    case GdiCall::kTextOutW:
      body = Number(arg(0)) + "," + Number(arg(1)) + "," + Quoted(text);
      break;
    case GdiCall::kExtTextOutW:
      body = Number(arg(0)) + "," + Number(arg(1)) + "," + Hex(u(2)) + "," +
             (arg(3) ? Rect(arg(4), arg(5), arg(6), arg(7)) : std::string("null")) + "," +
             Quoted(text);
      break;
    case GdiCall::kDrawTextW:
      body = Quoted(text) + "," + Rect(arg(0), arg(1), arg(2), arg(3)) + "," + Hex(u(4));
      break;
    case GdiCall::kBitBlt:
      // Each number brings its own comma, because the raster code follows directly.
      for (size_t i = 0; i < 6; ++i) body += Number(arg(i)) + ",";
      body += Rop3(u(6));
      break;
    case GdiCall::kStretchBlt:
    case GdiCall::kTransparentBlt:
      for (size_t i = 0; i < 8; ++i) body += Number(arg(i)) + ",";
      // Both calls share the layout of their first eight numbers; only the ninth differs, a raster
      // code for one and the transparent colour for the other.
      body += call == GdiCall::kStretchBlt ? Rop3(u(8)) : Colour(u(8));
      break;
    case GdiCall::kPlayEnhMetaFile: body = Rect(arg(0), arg(1), arg(2), arg(3)); break;
  }
  // A nonzero tag marks the line, for example "[mem2] ", so that records with different tags can
  // be told apart in one log; 0 means no mark.
  std::string prefix = tag ? "[mem" + Number(tag) + "] " : "";
  return prefix + GdiCallName(call) + "(" + body + ")";
}

std::vector<std::string> RecordingLog::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(records.size());
  for (const GdiRecord& record : records) lines.push_back(record.ToString());
  return lines;
}

// Same lines as Lines, but joined, each ending in a line break, the last one included.
std::string RecordingLog::Text() const {
  std::string text;
  for (const GdiRecord& record : records) text += record.ToString() + "\n";
  return text;
}

// Empties the log in place, so whoever shares it sees the cleared state. The bounds go with the
// records they belong to; an all-zero rectangle counts as empty in RectEmpty and UnionRects.
void RecordingLog::Clear() {
  records.clear();
  bounds = RECT{0, 0, 0, 0};
}

namespace gdi {
namespace {

// Text measurements computed from the font height alone. Face, weight and installed fonts play no
// part, so layouts and recorded coordinates come out alike on every machine.
class FixedMetrics final : public TextMeasurer {
 public:
  FontMetrics Metrics(const FontRequest& font) override {
    const int h = CellHeight(font);
    FontMetrics m;
    m.height = h;
    // Four fifths of the height, rounded to nearest: 16 gives 66 / 5 = 13. The descent is taken as
    // the remainder, so that the two add up to the height exactly.
    m.ascent = (h * 4 + 2) / 5;
    m.descent = h - m.ascent;
    m.aveCharWidth = std::max(1, h / 2);
    m.maxCharWidth = h;
    return m;
  }
  int Width(const FontRequest& font, std::u16string_view text) override {
    // Half a cell for each UTF-16 unit, matching aveCharWidth, so a surrogate pair counts as two.
    // At height 16, five units are 40 wide. The sum is made in 64 bits and capped at 2^30, which
    // fits an int.
    const int64_t width = static_cast<int64_t>(text.size()) * std::max(1, CellHeight(font) / 2);
    return static_cast<int>(std::min<int64_t>(width, int64_t{1} << 30));
  }

 private:
  static int CellHeight(const FontRequest& font) {
    // The sign is dropped, so -13 and 13 measure the same.
    const double h = std::fabs(font.height);
    // Exactly 0 asks for the default height of 16, while a tiny height such as 0.3 becomes 1, so
    // the cell is never empty.
    if (h < 0.5) return font.height == 0 ? 16 : 1;
    return h > 1e5 ? 100000 : static_cast<int>(std::lround(h));
  }
};

// Device behind a recording DC. It answers questions about capabilities and text itself and passes
// drawing on to an inner device, which it owns, or drops it when there is none. It writes no
// records: those go through the DeviceContext, as in SelectObject, so the log is the same with or
// without an inner device.
class RecordingDevice final : public GdiDevice {
 public:
  RecordingDevice(const DeviceCaps& caps, SIZE extent, std::shared_ptr<TextMeasurer> measurer,
                  std::unique_ptr<GdiDevice> inner)
      : caps_(caps), extent_(extent), measurer_(std::move(measurer)), inner_(std::move(inner)) {
    // Without a measurer the fixed metrics step in, so Measurer never returns null.
    if (!measurer_) measurer_ = FixedMeasurer();
  }
  const DeviceCaps& Caps() const override { return caps_; }
  // The inner device's surface decides the size when there is one; the extent given to the
  // constructor serves only without it.
  SIZE Extent() const override { return inner_ ? inner_->Extent() : extent_; }
  std::shared_ptr<TextMeasurer> Measurer() override { return measurer_; }
  // Null means there is no surface to read or draw on, so callers have to check.
  BitmapObject* Pixels() override { return inner_ ? inner_->Pixels() : nullptr; }
  void SelectBitmap(const std::shared_ptr<BitmapObject>& bitmap) override {
    if (inner_) inner_->SelectBitmap(bitmap);
  }
  void Shape(const std::vector<Figure>& figures, int fillMode, const FillStyle* fill,
             const StrokeStyle* stroke, const Region* clip) override {
    if (inner_) inner_->Shape(figures, fillMode, fill, stroke, clip);
  }
  void EllipseShape(const RECT& box, const FillStyle* fill, const StrokeStyle* stroke,
                    const Region* clip) override {
    if (inner_) inner_->EllipseShape(box, fill, stroke, clip);
  }
  void FillRects(const std::vector<RECT>& rects, COLORREF colour, const Region* clip) override {
    if (inner_) inner_->FillRects(rects, colour, clip);
  }
  void Text(const TextRun& run, const Region* clip) override {
    if (inner_) inner_->Text(run, clip);
  }
  void Blit(const RECT& dst, const BlitSource* source, DWORD rop3, COLORREF brushColour,
            std::optional<COLORREF> transparent, const Region* clip) override {
    if (inner_) inner_->Blit(dst, source, rop3, brushColour, transparent, clip);
  }
  void SetPixelAt(int x, int y, COLORREF colour, const Region* clip) override {
    if (inner_) inner_->SetPixelAt(x, y, colour, clip);
  }
  // With no pixels to look at, the answer is CLR_INVALID, the value GDI uses for a failed read.
  COLORREF PixelAt(int x, int y) override { return inner_ ? inner_->PixelAt(x, y) : CLR_INVALID; }

 private:
  DeviceCaps caps_;
  SIZE extent_;
  std::shared_ptr<TextMeasurer> measurer_;
  std::unique_ptr<GdiDevice> inner_;
};

}  // namespace

// One instance serves all users. It has no fields, so sharing it between threads needs no lock.
std::shared_ptr<TextMeasurer> FixedMeasurer() {
  static const std::shared_ptr<TextMeasurer> fixed = std::make_shared<FixedMetrics>();
  return fixed;
}

std::unique_ptr<GdiDevice> NewRecordingDevice(const DeviceCaps& caps, SIZE extent,
                                              std::shared_ptr<TextMeasurer> measurer,
                                              std::unique_ptr<GdiDevice> inner) {
  return std::make_unique<RecordingDevice>(caps, extent, std::move(measurer), std::move(inner));
}

}  // namespace gdi

// Creates a screen-kind DC whose drawing goes only into a log. The density replaces the screen's
// 96 per inch, while the size is passed on as the device's extent. Sizes or densities of zero or
// less fail with an error set.
HDC CreateRecordingDC(int width, int height, int dotsPerInch) {
  if (width <= 0 || height <= 0 || dotsPerInch <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gdi::DeviceCaps caps = gdi::ScreenCaps();
  caps.logPixelsX = caps.logPixelsY = dotsPerInch;
  auto dc = gdi::NewDc(gdi::DcKind::kScreen,
                       gdi::NewRecordingDevice(caps, SIZE{width, height}, nullptr));
  // Has to be attached before AddDc, which takes the DC away and leaves only a handle.
  dc->log = std::make_shared<RecordingLog>();
  return gdi::AddDc(std::move(dc));
}

// Null both for an unknown handle and for a DC that doesn't record. The shared pointer keeps the
// log readable after the DC is gone.
std::shared_ptr<RecordingLog> RecordingOf(HDC hdc) {
  gdi::DeviceContext* dc = gdi::FindDc(hdc);
  return dc ? dc->log : nullptr;
}

// Returns an empty list when there is no log, so the result alone doesn't tell "nothing recorded"
// from "not a recording DC".
std::vector<std::string> RecordedLines(HDC hdc) {
  auto log = RecordingOf(hdc);
  return log ? log->Lines() : std::vector<std::string>{};
}

void ClearRecording(HDC hdc) {
  if (auto log = RecordingOf(hdc)) log->Clear();
}

}  // namespace platform
