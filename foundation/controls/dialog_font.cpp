/*
 * Turns point sizes into logical heights and builds dialog fonts from them, either as a library
 * font in the caller's storage or as a plain GDI handle. Both routes resolve a zero size, choose
 * the output precision and scale the height by the same rules. They must stay in step if text made
 * either way is to match.
 */
#include "foundation/controls/dialog_font.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "platform/owl/application.h"
#include "platform/win32/window.h"

namespace {

constexpr int kPrimaryLanguageChinese = 0x04;
constexpr int kPrimaryLanguageJapanese = 0x11;

int DialogPointSize(int pointSize) { return pointSize != 0 ? pointSize : DefaultDialogPointSize(); }

// Rotated text and text for printers and metafiles must come from outline fonts.
BYTE DialogFontPrecision(int escapement, int technology) {
  return escapement != 0 || technology != DT_RASDISPLAY ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS;
}

}  // namespace

int DefaultDialogPointSize() {
  const TApplication* application = platform::GetApplicationObject();
  // The low ten bits of a LANGID are its primary language, so 0x0804 and 0x0404 both give 0x04,
  // whatever the region.
  const int primary = application ? application->GetCurrentLanguage() & 0x3FF : 0;
  return primary == kPrimaryLanguageChinese || primary == kPrimaryLanguageJapanese ? 12 : 10;
}

int PointSizeToLogicalHeight(HDC dc, int points) {
  // At 96 dpi, 10 points give 10 * 96 / 72, rounded to 13 pixels.
  const int height = MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  // The x extents stand for the height: only their ratio matters, and it is positive where y's
  // may be negative (y growing upwards).
  SIZE window{1, 1};
  // Both extents start at 1, so if the queries fail the ratio is 1:1 and the height stays in
  // pixels.
  SIZE viewport{1, 1};
  GetWindowExtEx(dc, &window);
  GetViewportExtEx(dc, &viewport);
  // With a window extent of 2 to a viewport extent of 1, 13 pixels become 26 logical units.
  return MulDiv(height, window.cx, viewport.cx);
}

int PointSizeToLogicalHeight(const TDC& dc, int points) {
  const int height = MulDiv(points, dc.GetDeviceCaps(LOGPIXELSY), 72);
  return MulDiv(height, dc.GetWindowExt().cx, dc.GetViewportExt().cx);
}

TFont* MakeDialogFont(TFont* out, TDC& dc, int pointSize, int escapement) {
  const BYTE precision = DialogFontPrecision(escapement, dc.GetDeviceCaps(TECHNOLOGY));
  const int height = PointSizeToLogicalHeight(dc, DialogPointSize(pointSize));
  // Placement new allocates nothing, so out must be aligned, large enough and hold no live TFont.
  return new (out) TFont(kDialogFontFace, height, 0, escapement, escapement, FW_NORMAL,
                         VARIABLE_PITCH | FF_SWISS, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         precision, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY);
}

bool CreateDialogFontHandle(HDC dc, HFONT* out, int pointSize, int escapement) {
  if (!out) return false;
  // A screen DC is fetched only when the caller gave none, and only that one is released below;
  // the caller's own DC stays untouched.
  HDC screen = dc ? nullptr : GetDC(nullptr);
  HDC target = dc ? dc : screen;
  LOGFONTW font{};
  font.lfHeight = PointSizeToLogicalHeight(target, DialogPointSize(pointSize));
  font.lfEscapement = escapement;
  font.lfOrientation = escapement;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = DialogFontPrecision(escapement, GetDeviceCaps(target, TECHNOLOGY));
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  // The count includes the terminating null: 15 units, well within LF_FACESIZE.
  std::copy_n(kDialogFontFace, std::min<size_t>(std::size(kDialogFontFace), LF_FACESIZE),
              font.lfFaceName);
  *out = CreateFontIndirectW(&font);
  if (screen) ReleaseDC(nullptr, screen);
  return true;
}
