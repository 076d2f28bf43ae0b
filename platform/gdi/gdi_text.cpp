// Text on a DC: fonts resolved to device pixels, TextOutW, ExtTextOutW, DrawTextW and the
// measuring calls. Widths come from the DC's measurer (fixed metrics when it records, Pango
// when it draws), converted between device and logical units here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"

namespace platform::gdi {

// Builds the font in device pixels. Only the size of the vertical scale is used, so lfHeight keeps
// its sign: a height of -12 under a scale of -2 becomes -24.
FontRequest ResolveFont(DeviceContext& dc) {
  const LOGFONTW& f = dc.state.font->font;
  FontRequest request;
  // The bound matters because a name may fill the whole array and leave no terminator.
  for (int i = 0; i < LF_FACESIZE && f.lfFaceName[i]; ++i) request.face.push_back(f.lfFaceName[i]);
  request.height = f.lfHeight * std::fabs(dc.ToDevice().sy);
  request.weight = f.lfWeight == 0 ? FW_NORMAL : std::clamp<int>(f.lfWeight, 1, 1000);
  request.italic = f.lfItalic != 0;
  request.underline = f.lfUnderline != 0;
  request.strikeOut = f.lfStrikeOut != 0;
  // The escapement is in tenths of a degree. The remainder keeps its sign, so 4500 becomes 900 and
  // -900 stays -900.
  request.escapement = f.lfEscapement % 3600;
  request.pitchAndFamily = f.lfPitchAndFamily;
  return request;
}

}  // namespace platform::gdi

using namespace platform::gdi;
using platform::GdiCall;
using platform::GdiRecord;

namespace {

// Positions and extents are summed in 64 bits and pile up at the ends of the int range: fonts,
// rectangles and mappings can come from a metafile's bytes, with any values.
int Saturated(int64_t v) {
  // Callers must widen an operand to int64_t before the arithmetic; a sum already done in int
  // would overflow before the clamp sees it.
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Measures in logical units.
struct Measure {
  // Held by reference, so a Measure must not outlive its DC. The font is resolved once in the
  // constructor, and a later change of font or mapping needs a new Measure.
  DeviceContext& dc;
  FontRequest font;
  std::shared_ptr<TextMeasurer> measurer;
  explicit Measure(DeviceContext& d)
      : dc(d), font(ResolveFont(d)), measurer(d.device->Measurer()) {}

  int Width(std::u16string_view text) const {
    if (text.empty()) return 0;
    // The product is rounded once for the whole text, so widths of pieces need not add up to the
    // width of the whole. At 0.4 units per pixel, two pieces of 4 pixels are each rounded from
    // 1.6, the whole from 3.2.
    return RoundToLong(measurer->Width(font, text) * LogicalPerDeviceX(dc));
  }
  FontMetrics DeviceMetrics() const { return measurer->Metrics(font); }
  int LineHeight(bool external) const {
    const FontMetrics m = DeviceMetrics();
    return RoundToLong((m.height + (external ? m.externalLeading : 0)) * LogicalPerDeviceY(dc));
  }
  int AveCharWidth() const {
    return RoundToLong(DeviceMetrics().aveCharWidth * LogicalPerDeviceX(dc));
  }
};

// Draws a text with its reference point at (x, y) (logical) by the alignment given.
void DrawRun(DeviceContext& dc, const Measure& measure, int x, int y, UINT align,
             std::u16string_view text, const RECT* opaqueRect, const RECT* clipRect) {
  // Callers may record first and then call this unconditionally; a device that is not enabled
  // draws nothing.
  if (!dc.device->Enabled()) return;
  TextRun run;
  run.font = measure.font;
  run.text.assign(text);
  run.colour = dc.state.textColour;
  run.opaque = dc.state.bkMode == OPAQUE;
  run.bkColour = dc.state.bkColour;
  if (opaqueRect) run.opaqueRect = dc.MapRect(*opaqueRect);
  if (clipRect) run.clipRect = dc.MapRect(*clipRect);
  const FontMetrics m = measure.DeviceMetrics();
  // This width stays in device pixels, unlike Measure::Width, because the origin below is worked
  // out after the reference point has been mapped.
  run.width = text.empty() ? 0 : measure.measurer->Width(measure.font, text);
  const PointD p = dc.Map(POINT{x, y});
  double ox = 0, oy = 0;  // the cell's top-left corner from the reference point, text axes
  // TA_CENTER contains the TA_RIGHT bit, so it has to be compared under its full mask and before
  // TA_RIGHT. A centred run 100 pixels wide gets ox = -50.
  if ((align & TA_CENTER) == TA_CENTER)
    ox = -run.width / 2.0;
  else if (align & TA_RIGHT)
    ox = -run.width;
  // The same holds here: TA_BASELINE contains the TA_BOTTOM bit and must be tested first.
  if ((align & TA_BASELINE) == TA_BASELINE)
    oy = -m.ascent;
  else if (align & TA_BOTTOM)
    oy = -m.height;
  // Converts tenths of a degree to radians and turns the offset with the text. With escapement
  // 900, ox = -50 and oy = 0, the origin lands 50 pixels below the reference point, and the text
  // runs up through it.
  const double angle = measure.font.escapement * std::numbers::pi / 1800.0;
  // Counter-clockwise on the screen, where y grows downwards.
  run.origin = PointD{p.x + ox * std::cos(angle) + oy * std::sin(angle),
                      p.y - ox * std::sin(angle) + oy * std::cos(angle)};
  // An empty text still goes to the device when there is an opaque rectangle, so that ExtTextOutW
  // can fill a rectangle without writing anything.
  if (run.text.empty() && !run.opaqueRect) return;
  dc.device->Text(run, dc.Clip());
}

// A negative count means the text ends at its terminator. The view owns nothing, so the caller's
// buffer must stay alive while it is used.
std::u16string_view TextOf(LPCWSTR text, int count) {
  if (!text) return {};
  if (count < 0) return std::u16string_view(text);
  return std::u16string_view(text, static_cast<size_t>(count));
}

// Gives a square in device units around the mapped reference point. No corner of the cell is
// further away than width plus height: a text of 100 by 20 reaches 120 pixels each way, plus one
// for rounding.
RECT TextBounds(DeviceContext& dc, const Measure& measure, int x, int y, std::u16string_view text) {
  const FontMetrics m = measure.DeviceMetrics();
  const int w = text.empty() ? 0 : measure.measurer->Width(measure.font, text);
  const PointD p = dc.Map(POINT{x, y});
  // Wide enough for any alignment and rotation.
  const double reach = w + m.height;
  return RECT{RoundToLong(p.x - reach - 1), RoundToLong(p.y - reach - 1),
              RoundToLong(p.x + reach + 1), RoundToLong(p.y + reach + 1)};
}

// Common path of TextOutW and ExtTextOutW: resolve the position, record the call if the DC
// records, draw it, then move the current position.
BOOL TextOutImpl(HDC hdc, GdiCall call, int x, int y, UINT options, const RECT* rect,
                 std::u16string_view text) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  Measure measure(*dc);
  UINT align = dc->state.textAlign;
  // With TA_UPDATECP the caller's x and y are ignored. They are replaced before recording, so the
  // record holds the position really used.
  if (align & TA_UPDATECP) {
    x = dc->state.position.x;
    y = dc->state.position.y;
  }
  if (dc->Records()) {
    GdiRecord record;
    record.call = call;
    if (call == GdiCall::kTextOutW) {
      record.args = {x, y};
    } else {
      // The fourth number tells whether a rectangle follows, so this record has either four or
      // eight arguments.
      record.args = {x, y, static_cast<int32_t>(options), rect ? 1 : 0};
      if (rect)
        record.args.insert(record.args.end(), {rect->left, rect->top, rect->right, rect->bottom});
    }
    record.text.assign(text);
    RECT bounds = TextBounds(*dc, measure, x, y, text);
    // The opaque rectangle widens the bounds before the clip narrows them. In the other order the
    // fill could stretch the bounds beyond the clip again.
    if (rect && (options & ETO_OPAQUE)) bounds = UnionRects(bounds, dc->MapRect(*rect));
    if (rect && (options & ETO_CLIPPED)) bounds = IntersectRects(bounds, dc->MapRect(*rect));
    dc->Record(std::move(record), &bounds);
  }
  // A rectangle takes part in drawing only through ETO_OPAQUE or ETO_CLIPPED; with neither flag it
  // is passed as null.
  DrawRun(*dc, measure, x, y, align, text, rect && (options & ETO_OPAQUE) ? rect : nullptr,
          rect && (options & ETO_CLIPPED) ? rect : nullptr);
  if (align & TA_UPDATECP) {
    // The position moves by the logical width, away from the aligned edge. From x = 10 with width
    // 30, left alignment ends at 40 and right alignment at -20; centred text leaves it alone, and
    // y does not change.
    const int w = measure.Width(text);
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      dc->state.position.x = Saturated(int64_t{x} - w);
    } else {
      dc->state.position.x = Saturated(int64_t{x} + w);
    }
  }
  return TRUE;
}

// Removes the prefix marks: "&File" becomes "File", "A&&B" becomes "A&B", and a single mark at the
// end is dropped.
std::u16string StripPrefixes(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Breaks and measures text for DrawTextW. It refers to the Measure without owning it, so that
// object must outlive the layout.
struct DrawTextLayout {
  const Measure& measure;
  UINT format;
  int tabWidth;

  // Width(): with tabs expanded to stops every tabWidth logical units.
  int Width(std::u16string_view line) const {
    if (!(format & DT_EXPANDTABS) || line.find(u'\t') == std::u16string_view::npos)
      return measure.Width(line);
    int x = 0;
    size_t start = 0;
    while (true) {
      const size_t tab = line.find(u'\t', start);
      // When no tab is left, tab is npos and substr takes the rest of the line, which is the last
      // piece to be added.
      x = Saturated(int64_t{x} + measure.Width(line.substr(
                                      start, tab == std::u16string_view::npos ? tab : tab - start)));
      if (tab == std::u16string_view::npos) return x;
      x = NextTabStop(x);
      start = tab + 1;
    }
  }

  // Gives the first stop strictly after x: with stops every 80 units, 30 goes to 80 and 80 goes to
  // 160. A tab width of zero returns x, which avoids a division by zero.
  int NextTabStop(int x) const {
    return tabWidth > 0 ? Saturated((int64_t{x} / tabWidth + 1) * tabWidth) : x;
  }

  std::vector<std::u16string> Lines(std::u16string_view text, int maxWidth) const {
    std::vector<std::u16string> paragraphs;
    // A single line loses its break characters without a space in their place, so "a", CR, LF, "b"
    // becomes "ab".
    if (format & DT_SINGLELINE) {
      std::u16string one;
      for (char16_t c : text)
        if (c != u'\r' && c != u'\n') one.push_back(c);
      paragraphs.push_back(std::move(one));
    } else {
      std::u16string current;
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
          // CR followed by LF counts as one break; skipping the LF prevents an extra empty line.
          if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
          paragraphs.push_back(std::move(current));
          // A moved-from string has an unspecified value, so it is cleared before it collects the
          // next paragraph.
          current.clear();
        } else {
          current.push_back(text[i]);
        }
      }
      // The last paragraph is added even when empty, so a text that ends in a break has an empty
      // line after it.
      paragraphs.push_back(std::move(current));
    }
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
    std::vector<std::u16string> lines;
    for (const std::u16string& paragraph : paragraphs) {
      // Greedy: words join a line while it fits; a word wider than the line stands alone.
      std::u16string line;
      size_t i = 0;
      while (i < paragraph.size()) {
        size_t spaceEnd = i;
        while (spaceEnd < paragraph.size() && paragraph[spaceEnd] == u' ') ++spaceEnd;
        size_t wordEnd = spaceEnd;
        while (wordEnd < paragraph.size() && paragraph[wordEnd] != u' ') ++wordEnd;
        // The candidate includes the spaces before the word. If "aa bb cc" has room for two words,
        // "aa bb cc" is too wide, "aa bb" is stored and the next line starts with "cc", without
        // its space.
        const std::u16string candidate = line + paragraph.substr(i, wordEnd - i);
        if (!line.empty() && Width(candidate) > maxWidth) {
          lines.push_back(line);
          line = paragraph.substr(spaceEnd, wordEnd - spaceEnd);
        } else {
          line = candidate;
        }
        // Each pass takes at least one space or letter, so the loop ends.
        i = wordEnd;
      }
      while (!line.empty() && line.back() == u' ') line.pop_back();
      // An empty paragraph skips the loop above and still yields a line, which keeps blank lines
      // in the text.
      lines.push_back(line);
    }
    return lines;
  }

  // Cuts characters from the end until the rest and the dots fit, measuring again at each step. If
  // not even the dots fit, they are returned alone and may be wider than maxWidth.
  std::u16string Ellipsis(const std::u16string& line, int maxWidth) const {
    if (Width(line) <= maxWidth) return line;
    const std::u16string dots = u"...";
    size_t n = line.size();
    while (n > 0 && Width(line.substr(0, n) + dots) > maxWidth) --n;
    return line.substr(0, n) + dots;
  }
};

}  // namespace

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  // Refusing negative counts here keeps TextOf from reading them as a request to look for a
  // terminator.
  if (count < 0 || (count > 0 && !text)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  return TextOutImpl(hdc, GdiCall::kTextOutW, x, y, 0, nullptr, TextOf(text, count));
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT*) {
  // The count is unsigned. A value above the int range would turn negative in the cast below, and
  // TextOf would then search for a terminator.
  if (count > 0x7FFFFFFF || (count > 0 && !text)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  return TextOutImpl(hdc, GdiCall::kExtTextOutW, x, y, options, rect,
                     TextOf(text, static_cast<int>(count)));
}

// Records the call, lays the text out into lines, then either measures it into the rectangle
// (DT_CALCRECT) or draws it line by line. Returns a height in logical units, or 0 on failure.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return 0;
  // A count of -1 stands for terminated text. A null text is accepted only with a count of 0.
  if (!rect || (count != 0 && !text) || count < -1) return Fail<int>(ERROR_INVALID_PARAMETER);
  std::u16string_view given = TextOf(text, count);
  // Recording comes first, so the record keeps the text with its prefix marks and line breaks, and
  // the rectangle before DT_CALCRECT changes it.
  if (dc->Records()) {
    GdiRecord record;
    record.call = GdiCall::kDrawTextW;
    record.args = {rect->left, rect->top, rect->right, rect->bottom, static_cast<int32_t>(format)};
    record.text.assign(given);
    if (!(format & DT_CALCRECT)) {
      const RECT bounds = dc->MapRect(*rect);
      // With DT_NOCLIP the text may leave the rectangle, so the rectangle cannot serve as bounds
      // and null is passed.
      dc->Record(std::move(record), (format & DT_NOCLIP) ? nullptr : &bounds);
    } else {
      dc->Record(std::move(record));
    }
  }
  Measure measure(*dc);
  const std::u16string shown =
      (format & DT_NOPREFIX) ? std::u16string(given) : StripPrefixes(given);
  // Tab stops are eight average characters apart: an average width of 7 gives a stop every 56
  // units.
  DrawTextLayout layout{measure, format, Saturated(int64_t{measure.AveCharWidth()} * 8)};
  const int width = Saturated(int64_t{rect->right} - rect->left);
  // Lines would turn an empty text into one empty line, so it is kept out here and the height
  // comes to 0.
  std::vector<std::u16string> lines =
      shown.empty() ? std::vector<std::u16string>{} : layout.Lines(shown, width);
  // The three ellipsis flags all shorten the end of a line. DT_CALCRECT skips this so that it
  // reports the size of the full text.
  if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && !(format & DT_CALCRECT))
    for (std::u16string& line : lines) line = layout.Ellipsis(line, width);
  const int lineHeight = measure.LineHeight(format & DT_EXTERNALLEADING);
  const int textHeight = Saturated(int64_t{lineHeight} * static_cast<int64_t>(lines.size()));
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const std::u16string& line : lines) widest = std::max(widest, layout.Width(line));
    // Left and top stay fixed and only the other two edges move: left = 10 with a widest line of
    // 50 gives right = 60.
    rect->right = Saturated(int64_t{rect->left} + widest);
    rect->bottom = Saturated(int64_t{rect->top} + textHeight);
    return textHeight;
  }
  int y = rect->top;
  // Vertical placement applies to single lines only. In a rectangle from 0 to 100, a height of 20
  // starts at 40 when centred and at 80 at the bottom.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = Saturated(int64_t{rect->top} + (int64_t{rect->bottom} - rect->top - textHeight) / 2);
    else if (format & DT_BOTTOM)
      y = Saturated(int64_t{rect->bottom} - textHeight);
  }
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
  for (const std::u16string& line : lines) {
    const int lineWidth = layout.Width(line);
    int x = rect->left;
    if (format & DT_CENTER)
      x = Saturated(int64_t{rect->left} + (int64_t{width} - lineWidth) / 2);
    else if (format & DT_RIGHT)
      x = Saturated(int64_t{rect->right} - lineWidth);
    // Pieces are placed by the same steps as in DrawTextLayout::Width. Both must change together,
    // or tabbed lines would be aligned by a width other than the one drawn.
    if ((format & DT_EXPANDTABS) && line.find(u'\t') != std::u16string::npos) {
      size_t start = 0;
      int at = 0;
      while (true) {
        const size_t tab = line.find(u'\t', start);
        const std::u16string_view piece = std::u16string_view(line).substr(
            start, tab == std::u16string::npos ? tab : tab - start);
        // x and y already name the top-left corner, so a fixed alignment is passed and the DC's
        // own text alignment plays no part.
        DrawRun(*dc, measure, Saturated(int64_t{x} + at), y, TA_LEFT | TA_TOP, piece, nullptr,
                clip);
        at = Saturated(int64_t{at} + measure.Width(piece));
        if (tab == std::u16string::npos) break;
        at = layout.NextTabStop(at);
        start = tab + 1;
      }
    } else {
      DrawRun(*dc, measure, x, y, TA_LEFT | TA_TOP, line, nullptr, clip);
    }
    y = Saturated(int64_t{y} + lineHeight);
  }
  // y has moved past the line by now, so the result runs from the rectangle's top to the bottom of
  // the text: 60 for a line of height 20 that starts at 40.
  if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
    return Saturated(int64_t{y} - rect->top);
  return textHeight;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc || !metrics) return FALSE;
  Measure measure(*dc);
  const FontMetrics m = measure.DeviceMetrics();
  const double ly = LogicalPerDeviceY(*dc), lx = LogicalPerDeviceX(*dc);
  const LOGFONTW& f = dc->state.font->font;
  TEXTMETRICW tm{};
  tm.tmHeight = RoundToLong(m.height * ly);
  tm.tmAscent = RoundToLong(m.ascent * ly);
  // Taken as a difference so that ascent and descent add up to the height. At 0.8 units per pixel,
  // 16 and 13 pixels round to 13 and 10, leaving 3, while 3 pixels rounded alone would give 2.
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmInternalLeading = RoundToLong(m.internalLeading * ly);
  tm.tmExternalLeading = RoundToLong(m.externalLeading * ly);
  tm.tmAveCharWidth = RoundToLong(m.aveCharWidth * lx);
  tm.tmMaxCharWidth = RoundToLong(m.maxCharWidth * lx);
  // The resolved weight is reported, so a font created with weight 0 shows FW_NORMAL.
  tm.tmWeight = measure.font.weight;
  tm.tmDigitizedAspectX = dc->device->Caps().logPixelsX;
  tm.tmDigitizedAspectY = dc->device->Caps().logPixelsY;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = f.lfItalic ? 255 : 0;
  tm.tmUnderlined = f.lfUnderline ? 255 : 0;
  tm.tmStruckOut = f.lfStrikeOut ? 255 : 0;
  // The pitch is judged from what the font asked for, by its pitch bits or its family, and not
  // from the measurer.
  const bool fixedPitch =
      (f.lfPitchAndFamily & 0x3) == FIXED_PITCH || (f.lfPitchAndFamily & 0xF0) == FF_MODERN;
  // GDI sets TMPF_FIXED_PITCH for fonts that are not of fixed pitch.
  tm.tmPitchAndFamily = static_cast<BYTE>((fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                          TMPF_TRUETYPE | (f.lfPitchAndFamily & 0xF0));
  tm.tmCharSet = f.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f.lfCharSet;
  *metrics = tm;
  return TRUE;
}

// With fit and dx null the extent limit is never looked at, so 0 serves as a placeholder.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, INT* fit, INT* dx,
                           SIZE* size) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return FALSE;
  if (!size || count < 0 || (count > 0 && !text)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  Measure measure(*dc);
  const std::u16string_view view = TextOf(text, count);
  size->cx = measure.Width(view);
  size->cy = measure.LineHeight(false);
  if (fit || dx) {
    int fitting = 0;
    // Each prefix is measured from the start of the text, so rounding errors do not pile up, at
    // the cost of one measurement per character. dx needs room for count entries and is filled
    // beyond the limit too; extents 8, 16 and 24 with a limit of 20 give a fit of 2.
    for (size_t i = 1; i <= view.size(); ++i) {
      const int extent = measure.Width(view.substr(0, i));
      if (dx) dx[i - 1] = extent;
      if (extent <= maxExtent) fitting = static_cast<int>(i);
    }
    if (fit) *fit = fitting;
  }
  return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
  DeviceContext* dc = FindDcOrFail(hdc);
  if (!dc) return 0;
  const LOGFONTW& f = dc->state.font->font;
  int length = 0;
  while (length < LF_FACESIZE && f.lfFaceName[length]) ++length;
  // A null buffer asks for the size needed, terminator included.
  if (!face) return length + 1;
  if (count <= 0) return Fail<int>(ERROR_INVALID_PARAMETER);
  // One place is kept for the terminator: "Arial" with a count of 4 is stored as "Ari" and returns
  // 4.
  const int n = std::min(length, count - 1);
  for (int i = 0; i < n; ++i) face[i] = f.lfFaceName[i];
  face[n] = 0;
  return n + 1;
}
