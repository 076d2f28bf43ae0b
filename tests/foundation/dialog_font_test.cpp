/*
 * Checks how a dialog font is sized and described: the default point size by application language,
 * the conversion of points to a height on a given device, and the two makers, one returning a GDI
 * handle and one building a TFont in the caller's storage. Each font is read back as a LOGFONTW,
 * so the tests compare what GDI was asked for, not the glyphs. The two makers are held to the same
 * results on screen and printer.
 */
#include "foundation/controls/dialog_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/owl/application.h"

namespace {

std::u16string FaceOf(const LOGFONTW& font) { return std::u16string(font.lfFaceName); }

// Returns a copy of the font's description, which stays usable after the caller deletes the font.
LOGFONTW DescriptionOf(HFONT font) {
  LOGFONTW description{};
  EXPECT_EQ(GetObjectW(font, sizeof description, &description),
            static_cast<int>(sizeof description));
  return description;
}

class PrinterDC : public TPrintDC {
 public:
  PrinterDC() : TPrintDC(u"winspool", u"Office Printer", nullptr, nullptr) {}
};

TEST(DialogFont, DefaultSizeFollowsTheApplicationLanguage) {
  // Has to run before the application object below exists, since that object supplies the
  // language.
  EXPECT_EQ(DefaultDialogPointSize(), 10) << "no application object";
  struct Case {
    LANGID language;
    int points;
  };
  // The primary language is the low ten bits of a LANGID: 0x0804 and 0x0404 both give 0x04,
  // Chinese, and 0xFC11 gives 0x11, Japanese.
  const Case kCases[] = {
      {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), 12},
      {0x0804, 12},  // Chinese (PRC)
      {0x0404, 12},  // Chinese (Taiwan)
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 10},
      {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), 10},
      {0xFC11, 12},  // the sublanguage bits do not count
  };
  TApplication application(u"Kymora");
  for (const Case& c : kCases) {
    application.SetCurrentLanguage(c.language);
    EXPECT_EQ(DefaultDialogPointSize(), c.points) << std::hex << c.language;
  }
}

TEST(DialogFont, PointsBecomeCellHeightsOnTheDevice) {
  TScreenDC screen;
  PrinterDC printer;
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  ASSERT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 600);
  EXPECT_EQ(PointSizeToLogicalHeight(screen.GetHDC(), 10), 13);  // 13.33, rounded
  EXPECT_EQ(PointSizeToLogicalHeight(printer.GetHDC(), 10), 83);
  EXPECT_EQ(PointSizeToLogicalHeight(screen, 12), 16);

  // Logical units twice the size of pixels halve the height; only the x extents count.
  TMemoryDC scaled(screen);
  // The mode is set first because the fixed mapping modes ignore the extents. The x scale is 200 /
  // 100 = 2, so 13.33 / 2 = 6.67 gives 7; the y scale of 3 would give 4.
  scaled.SetMapMode(MM_ANISOTROPIC);
  scaled.SetWindowExt(TSize(100, 100));
  scaled.SetViewportExt(TSize(200, -300));
  EXPECT_EQ(PointSizeToLogicalHeight(scaled.GetHDC(), 10), 7);
  EXPECT_EQ(PointSizeToLogicalHeight(scaled, 10), 7);

  // A print preview measures with the printer.
  TPrintPreviewDC preview(screen, printer);
  EXPECT_EQ(PointSizeToLogicalHeight(preview, 10), 83);
}

TEST(DialogFont, BothMakersDescribeTheSameFont) {
  TScreenDC screen;
  HFONT handle = nullptr;
  // Size 0 asks for the default, which is 10 points without an application object, hence the
  // height of 13 below.
  ASSERT_TRUE(CreateDialogFontHandle(screen, &handle, 0, 0));
  ASSERT_NE(handle, nullptr);
  const LOGFONTW plain = DescriptionOf(handle);
  DeleteObject(handle);

  EXPECT_EQ(FaceOf(plain), u"MS Shell Dlg 2");
  EXPECT_EQ(plain.lfHeight, 13);
  EXPECT_EQ(plain.lfWidth, 0);
  EXPECT_EQ(plain.lfWeight, 400);
  EXPECT_EQ(plain.lfPitchAndFamily, 0x22);
  EXPECT_EQ(plain.lfCharSet, 1);
  EXPECT_EQ(plain.lfItalic | plain.lfUnderline | plain.lfStrikeOut, 0);
  EXPECT_EQ(plain.lfClipPrecision, CLIP_DEFAULT_PRECIS);
  EXPECT_EQ(plain.lfQuality, DEFAULT_QUALITY);

  // The maker constructs the font in this buffer, so the buffer needs the alignment of TFont, and
  // the font is ended by an explicit destructor call, never by delete.
  alignas(TFont) unsigned char storage[sizeof(TFont)];
  TFont* font = MakeDialogFont(reinterpret_cast<TFont*>(storage), screen, 0, 0);
  LOGFONTW made{};
  ASSERT_TRUE(font->GetObject(made));
  font->~TFont();
  EXPECT_EQ(FaceOf(made), FaceOf(plain));
  EXPECT_EQ(made.lfHeight, plain.lfHeight);
  EXPECT_EQ(made.lfWeight, plain.lfWeight);
  EXPECT_EQ(made.lfPitchAndFamily, plain.lfPitchAndFamily);
  EXPECT_EQ(made.lfCharSet, plain.lfCharSet);
  EXPECT_EQ(made.lfOutPrecision, plain.lfOutPrecision);
}

// Escapement counts tenths of a degree, so 900 is a quarter turn. Rotation or a printer is enough,
// each alone, to demand TrueType. The last height is 8 * 600 / 72 = 66.67, rounded to 67.
TEST(DialogFont, RotatedOrNotOnTheScreenMeansTrueTypeOnly) {
  struct Case {
    const char* name;
    bool printer;
    int escapement;
    int points;
    BYTE precision;
    LONG height;
  };
  const Case kCases[] = {
      {"screen", false, 0, 10, OUT_DEFAULT_PRECIS, 13},
      {"rotated on the screen", false, 900, 10, OUT_TT_ONLY_PRECIS, 13},
      {"printer", true, 0, 10, OUT_TT_ONLY_PRECIS, 83},
      {"rotated on the printer", true, 900, 8, OUT_TT_ONLY_PRECIS, 67},
  };
  for (const Case& c : kCases) {
    // The cast gives both branches the common type TDC*; two unrelated pointer types would not
    // compile in one conditional.
    std::unique_ptr<TDC> dc(c.printer ? static_cast<TDC*>(new PrinterDC) : new TScreenDC);
    HFONT handle = nullptr;
    ASSERT_TRUE(CreateDialogFontHandle(*dc, &handle, c.points, c.escapement)) << c.name;
    const LOGFONTW byHandle = DescriptionOf(handle);
    DeleteObject(handle);
    EXPECT_EQ(byHandle.lfOutPrecision, c.precision) << c.name;
    EXPECT_EQ(byHandle.lfHeight, c.height) << c.name;
    EXPECT_EQ(byHandle.lfEscapement, c.escapement) << c.name;
    EXPECT_EQ(byHandle.lfOrientation, c.escapement) << c.name;

    alignas(TFont) unsigned char storage[sizeof(TFont)];
    TFont* font = MakeDialogFont(reinterpret_cast<TFont*>(storage), *dc, c.points, c.escapement);
    LOGFONTW made{};
    EXPECT_TRUE(font->GetObject(made));
    font->~TFont();
    EXPECT_EQ(made.lfOutPrecision, c.precision) << c.name;
    EXPECT_EQ(made.lfHeight, c.height) << c.name;
    EXPECT_EQ(made.lfEscapement, c.escapement) << c.name;
  }
}

TEST(DialogFont, HandleMakerTakesTheScreenWithoutADcAndNeedsAnOutPointer) {
  EXPECT_FALSE(CreateDialogFontHandle(nullptr, nullptr, 10, 0));
  HFONT handle = nullptr;
  // A null device context means the screen: 10 points give 13, and the precision stays at the
  // default.
  ASSERT_TRUE(CreateDialogFontHandle(nullptr, &handle, 0, 0));
  const LOGFONTW font = DescriptionOf(handle);
  DeleteObject(handle);
  EXPECT_EQ(font.lfHeight, 13);
  EXPECT_EQ(font.lfOutPrecision, OUT_DEFAULT_PRECIS);
}

}  // namespace
