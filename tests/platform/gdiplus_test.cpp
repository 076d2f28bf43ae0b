/*
 * Checks the Gdiplus classes from single colour values up to whole drawings. Colour matrices and
 * remap tables are set on an attributes object and first tried on plain ARGB values. The same
 * disabled-glyph set-up then goes into a draw call, whose result is read back as pixels from an
 * image DC and as text from a recording DC. Expected colours are exact, except for the blended
 * ones, where rounding may go either way.
 */
#include "platform/gdi/gdiplus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::Color;
using Gdiplus::ColorMap;
using Gdiplus::ColorMatrix;
using Gdiplus::ImageAttributes;

// Each row is an input (red, green, blue, alpha, constant 1) and each column an output, so ones on
// the diagonal pass the channels through unchanged.
ColorMatrix Identity() {
  ColorMatrix m{};
  for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
  return m;
}

// The disabled glyph's matrix: each colour channel (r + g + b) x weight + 0.4, alpha kept.
ColorMatrix DisabledGlyph() {
  // a is about 0.223 and b about 0.246, so blue comes out slightly stronger than red and green.
  // For 0x643219 the channels sum to 175/255 = 0.686: red and green become 0.686 x 0.223 + 0.4 =
  // 0.553, or 141 (0x8D), and blue 0.569, or 145 (0x91).
  const float a = 0.4f * std::cos(38.0f * 3.14159265f / 180) * std::cos(45.0f * 3.14159265f / 180);
  const float b = 0.4f * std::sin(38.0f * 3.14159265f / 180);
  ColorMatrix m{};
  for (int row = 0; row < 3; ++row) {
    m.m[row][0] = a;
    m.m[row][1] = a;
    m.m[row][2] = b;
  }
  m.m[3][3] = 1;
  // Row 4 is added whatever the input is, so black comes out as 0.4 x 255 = 102 (0x66).
  m.m[4][0] = m.m[4][1] = m.m[4][2] = 0.4f;
  m.m[4][4] = 1;
  return m;
}

// Uses EXPECT_EQ because the fatal ASSERT_EQ cannot stand in a function that returns a value. The
// omitted arguments leave the flags and the adjust type at their defaults.
ImageAttributes WithMatrix(const ColorMatrix& m) {
  ImageAttributes attributes;
  EXPECT_EQ(attributes.SetColorMatrix(&m), Gdiplus::Ok);
  return attributes;
}

TEST(ColorMatrix, AppliesAsRowVectorTimesMatrixClampedAndRounded) {
  ColorMatrix grey{};
  for (int row = 0; row < 3; ++row) {
    const float weight[] = {0.299f, 0.587f, 0.114f};
    // The three outputs take the same weighted sum: pure red gives 0.299 x 255 = 76.2, rounded to
    // 76 (0x4C). The weights add up to 1, so white stays white.
    grey.m[row][0] = grey.m[row][1] = grey.m[row][2] = weight[row];
  }
  grey.m[3][3] = 1;
  grey.m[4][4] = 1;
  ColorMatrix redToGreen{};
  redToGreen.m[0][1] = 1;  // input red feeds output green
  redToGreen.m[3][3] = 1;
  ColorMatrix halfAlpha = Identity();
  halfAlpha.m[3][3] = 0.5f;
  ColorMatrix brighter = Identity();
  // Adds 102 to each colour: blue 0xC0 = 192 would reach 294 and is held at 255.
  brighter.m[4][0] = brighter.m[4][1] = brighter.m[4][2] = 0.4f;

  struct Case {
    const char* name;
    ColorMatrix matrix;
    ARGB in;
    ARGB out;
  };
  const Case cases[] = {
      {"identity keeps colour and alpha", Identity(), 0x80123456, 0x80123456},
      {"greyscale of red", grey, 0xFFFF0000, 0xFF4C4C4C},
      {"greyscale of white", grey, 0xFFFFFFFF, 0xFFFFFFFF},
      {"the row of an input is where it goes from", redToGreen, 0xFFFF0000, 0xFF00FF00},
      {"alpha scaled", halfAlpha, 0xFF102030, 0x80102030},
      {"translation row, clamped at 1", brighter, 0xFF00FFC0, 0xFF66FFFF},
      {"disabled glyph of black", DisabledGlyph(), 0xFF000000, 0xFF666666},
      {"disabled glyph of a colour", DisabledGlyph(), 0xFF643219, 0xFF8D8D91},
      {"disabled glyph of white", DisabledGlyph(), 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    ImageAttributes attributes = WithMatrix(c.matrix);
    EXPECT_EQ(attributes.Apply(c.in), c.out) << c.name << std::hex << " got " << attributes.Apply(c.in);
  }
}

TEST(ImageAttributes, RemapComesBeforeTheMatrix) {
  // The disabled glyph's set-up: the light-grey key becomes transparent, then the matrix.
  const ColorMap key{Color(0xFFC0C0C0), Color(0x00000000)};
  ImageAttributes attributes = WithMatrix(DisabledGlyph());
  ASSERT_EQ(attributes.SetRemapTable(1, &key), Gdiplus::Ok);
  // The third value has the key's colour but alpha 0xC0, so it must not match the table.
  std::vector<uint32_t> pixels = {0xFFC0C0C0, 0xFF000000, 0xC0C0C0C0};
  attributes.Apply(pixels);
  EXPECT_EQ(pixels[0], 0x00666666u) << "remapped, then the matrix: still fully transparent";
  EXPECT_EQ(pixels[1], 0xFF666666u);
  EXPECT_NE(pixels[2] >> 24, 0u) << "the whole ARGB value is compared";

  // Red to blue by the table, then a matrix that swaps red and blue: red comes out red.
  ColorMatrix swap{};
  // Red becomes blue by the table and red again by the matrix. In the other order the matrix would
  // give blue first, the table would not match it, and the result would stay blue.
  swap.m[0][2] = swap.m[2][0] = swap.m[1][1] = swap.m[3][3] = 1;
  const ColorMap redToBlue{Color(255, 0, 0), Color(0, 0, 255)};
  ImageAttributes ordered = WithMatrix(swap);
  ordered.SetRemapTable(1, &redToBlue);
  EXPECT_EQ(ordered.Apply(0xFFFF0000), 0xFFFF0000u);
  EXPECT_EQ(ordered.Apply(0xFF0000FF), 0xFFFF0000u) << "blue is not remapped, only swapped";
}

TEST(ImageAttributes, FlagsKindsAndBadArguments) {
  // Turns colours black but keeps alpha, so the result shows at once whether the matrix was
  // applied.
  ColorMatrix zero{};
  zero.m[3][3] = 1;
  ImageAttributes skip;
  ASSERT_EQ(skip.SetColorMatrix(&zero, Gdiplus::ColorMatrixFlagsSkipGrays), Gdiplus::Ok);
  EXPECT_EQ(skip.Apply(0xFF808080), 0xFF808080u) << "grey skipped";
  // One step more in blue and the channels are no longer equal, so the matrix applies.
  EXPECT_EQ(skip.Apply(0xFF808081), 0xFF000000u);

  // Bitmap settings win over the default ones; clearing them brings the default back.
  ImageAttributes kinds = WithMatrix(zero);
  const ColorMatrix identity = Identity();
  ASSERT_EQ(kinds.SetColorMatrix(&identity, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap),
            Gdiplus::Ok);
  EXPECT_EQ(kinds.Apply(0xFF123456), 0xFF123456u);
  kinds.ClearColorMatrix(Gdiplus::ColorAdjustTypeBitmap);
  EXPECT_EQ(kinds.Apply(0xFF123456), 0xFF000000u);
  ASSERT_EQ(kinds.SetColorMatrix(&identity, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeText),
            Gdiplus::Ok);
  EXPECT_EQ(kinds.Apply(0xFF123456), 0xFF000000u) << "text settings are not for bitmaps";

  ImageAttributes bad;
  const ColorMap map{};
  EXPECT_EQ(bad.SetColorMatrix(nullptr), Gdiplus::InvalidParameter);
  EXPECT_EQ(bad.SetColorMatrix(&identity, Gdiplus::ColorMatrixFlagsAltGray), Gdiplus::InvalidParameter);
  EXPECT_EQ(bad.SetColorMatrix(&identity, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeAny),
            Gdiplus::InvalidParameter);
  EXPECT_EQ(bad.SetRemapTable(0, &map), Gdiplus::InvalidParameter);
  EXPECT_EQ(bad.SetRemapTable(1, nullptr), Gdiplus::InvalidParameter);
  // Also shows that the refused calls above left no setting behind.
  EXPECT_EQ(bad.Apply(0x12345678), 0x12345678u) << "nothing set: unchanged";
}

// A GDI bitmap of 2 x 1 pixels: light grey, then black.
HBITMAP GreyAndBlack() {
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 1);
  // Drawing reaches the bitmap only while it is selected. The old one is put back before the DC is
  // deleted, and the caller must call DeleteObject on the returned bitmap.
  HGDIOBJ old = SelectObject(screen, bitmap);
  SetPixel(screen, 0, 0, RGB(192, 192, 192));
  SetPixel(screen, 1, 0, RGB(0, 0, 0));
  SelectObject(screen, old);
  DeleteDC(screen);
  return bitmap;
}

TEST(GdiplusBitmap, FromAGdiBitmapEveryPixelIsOpaque) {
  HBITMAP source = GreyAndBlack();
  Gdiplus::Bitmap bitmap(source, nullptr);
  ASSERT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(bitmap.GetPixelFormat(), Gdiplus::PixelFormat32bppRGB);
  EXPECT_EQ(bitmap.GetWidth(), 2u);
  Color c;
  ASSERT_EQ(bitmap.GetPixel(0, 0, &c), Gdiplus::Ok);
  EXPECT_EQ(c.GetValue(), 0xFFC0C0C0u);
  EXPECT_EQ(bitmap.GetPixel(2, 0, &c), Gdiplus::InvalidParameter);
  DeleteObject(source);
  EXPECT_EQ(Gdiplus::Bitmap(reinterpret_cast<HBITMAP>(0x4444), nullptr).GetLastStatus(), Gdiplus::InvalidParameter);
  EXPECT_EQ(Gdiplus::Bitmap(0, 5).GetLastStatus(), Gdiplus::InvalidParameter);
  // 2^40 pixels: the product must not wrap to a small size in 32-bit arithmetic.
  EXPECT_EQ(Gdiplus::Bitmap(1 << 20, 1 << 20).GetLastStatus(), Gdiplus::OutOfMemory);
}

TEST(GdiplusGraphics, DrawsTheDisabledGlyphOverWhatIsThere) {
  HBITMAP source = GreyAndBlack();
  Gdiplus::Bitmap glyph(source, nullptr);
  const ColorMap key{Color(0xFFC0C0C0), Color(0x00000000)};
  ImageAttributes attributes = WithMatrix(DisabledGlyph());
  attributes.SetRemapTable(1, &key);

  HDC image = platform::CreateImageDC(8, 8);
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  RECT all{0, 0, 8, 8};
  FillRect(image, &all, green);
  DeleteObject(green);
  Gdiplus::Graphics graphics(image);
  // Scaled to 4 x 2: each source pixel covers two columns.
  ASSERT_EQ(graphics.DrawImage(&glyph, Gdiplus::Rect(2, 3, 4, 2), 0, 0, 2, 1, Gdiplus::UnitPixel, &attributes),
            Gdiplus::Ok);
  // The destination covers columns 2 to 5 and rows 3 to 4. Source column 0, the key, lands on 2
  // and 3; source column 1, black turned into 102, on 4 and 5.
  EXPECT_EQ(GetPixel(image, 2, 3), RGB(0, 128, 0)) << "the key colour became transparent";
  EXPECT_EQ(GetPixel(image, 3, 4), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(image, 4, 3), RGB(102, 102, 102));
  EXPECT_EQ(GetPixel(image, 5, 4), RGB(102, 102, 102));
  EXPECT_EQ(GetPixel(image, 6, 3), RGB(0, 128, 0)) << "nothing outside the destination";

  // Half-transparent pixels are blended with the picture under them.
  Gdiplus::Bitmap half(1, 1);
  half.SetPixel(0, 0, Color(0x80FF0000));
  ASSERT_EQ(graphics.DrawImage(&half, 0, 0), Gdiplus::Ok);
  const COLORREF mixed = GetPixel(image, 0, 0);
  // Alpha 0x80 is 128/255: red gives 255 x 128/255 = 128, and the green below keeps 128 x 127/255
  // = 63.7.
  EXPECT_NEAR(GetRValue(mixed), 128, 1);
  EXPECT_NEAR(GetGValue(mixed), 64, 1);
  EXPECT_EQ(GetBValue(mixed), 0);

  EXPECT_EQ(graphics.DrawImage(&glyph, Gdiplus::Rect(0, 0, 2, 1), 0, 0, 3, 1, Gdiplus::UnitPixel),
            Gdiplus::InvalidParameter);
  EXPECT_EQ(graphics.DrawImage(&glyph, Gdiplus::Rect(0, 0, 2, 1), 0, 0, 2, 1, Gdiplus::UnitPoint),
            Gdiplus::NotImplemented);
  EXPECT_EQ(graphics.DrawImage(nullptr, 0, 0), Gdiplus::InvalidParameter);
  EXPECT_EQ(graphics.DrawImage(&glyph, Gdiplus::Rect(0, 0, 0x8000, 0x8000), 0, 0, 2, 1, Gdiplus::UnitPixel),
            Gdiplus::OutOfMemory);
  DeleteDC(image);

  // On a recording the glyph is one transparent blit.
  HDC recording = platform::CreateRecordingDC(20, 20);
  Gdiplus::Graphics logged(recording);
  ASSERT_EQ(logged.DrawImage(&glyph, Gdiplus::Rect(1, 1, 2, 1), 0, 0, 2, 1, Gdiplus::UnitPixel, &attributes),
            Gdiplus::Ok);
  const std::string text = platform::RecordingOf(recording)->Text();
  // Only the start of the call is compared; the arguments after the destination are left open.
  EXPECT_NE(text.find("TransparentBlt(1,1,2,1"), std::string::npos) << text;
  DeleteDC(recording);
  DeleteObject(source);
}

TEST(Gdiplus, StartupHandsOutATokenForVersionOne) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  EXPECT_NE(token, 0u);
  Gdiplus::GdiplusShutdown(token);
  // The same input was accepted above with the version its constructor sets.
  input.GdiplusVersion = 3;
  EXPECT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::InvalidParameter);
}

}  // namespace
