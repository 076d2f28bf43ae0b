/*
 * Checks borders, text faces, bitmap loading and cel strips by what they leave behind: pixels in a
 * memory bitmap, or the calls a recording DC has kept. PixelCanvas is the surface that borders and
 * cels are painted on, and PixelOf reads a finished bitmap through a DC of its own. Dib lays out
 * resource bytes by hand, so a test can produce sound and damaged input alike. Bitmaps returned by
 * the loaders belong to the test, which deletes them.
 */
#include "platform/owl/uihelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi_recording.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"

namespace {

// A memory DC drawing into a white bitmap, to read pixels back.
class PixelCanvas {
 public:
  // The fill has to follow the selection, or it would not reach bitmap_. Tests count on the white
  // to tell that a pixel was not drawn on.
  PixelCanvas(int width, int height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    const RECT all{0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~PixelCanvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// Each ring is one pixel wide. On the 20 x 10 rectangle the outer ring covers columns 0 and 19 and
// rows 0 and 9, the inner one columns 1 and 18 and rows 1 and 8, which leaves (2,2,18,8) inside.
TEST(TUIBorder, ButtonStylesDrawTwoRingsAndAnswerTheRectangleInside) {
  struct Case {
    TUIBorder::TStyle style;
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  };
  const Case cases[] = {
      {TUIBorder::ButtonUp, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DSHADOW},
      {TUIBorder::ButtonDn, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DLIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    PixelCanvas canvas(20, 10);
    TUIBorder border(TRect(0, 0, 20, 10), c.style);
    EXPECT_EQ(border.GetClientRect(), TRect(2, 2, 18, 8));
    border.Paint(canvas.dc());
    EXPECT_EQ(canvas.At(5, 0), GetSysColor(c.outerTopLeft));
    EXPECT_EQ(canvas.At(0, 5), GetSysColor(c.outerTopLeft));
    EXPECT_EQ(canvas.At(19, 5), GetSysColor(c.outerBottomRight));
    EXPECT_EQ(canvas.At(5, 9), GetSysColor(c.outerBottomRight));
    // The far corner of the top edge belongs to the right edge.
    EXPECT_EQ(canvas.At(19, 0), GetSysColor(c.outerBottomRight));
    EXPECT_EQ(canvas.At(5, 1), GetSysColor(c.innerTopLeft));
    EXPECT_EQ(canvas.At(18, 5), GetSysColor(c.innerBottomRight));
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255)) << "the inside is left alone";
  }
}

TEST(TUIBorder, WidthsFollowTheStyle) {
  EXPECT_EQ(TUIBorder::Width(TUIBorder::None), 0);
  EXPECT_EQ(TUIBorder::Width(TUIBorder::Plain), 1);
  EXPECT_EQ(TUIBorder::Width(TUIBorder::Recessed), 1);
  EXPECT_EQ(TUIBorder::Width(TUIBorder::Embossed), 2);
  EXPECT_EQ(TUIBorder::Width(TUIBorder::WndRecessed), 2);
  // A rectangle too small for the rings is drawn as far as it goes, without complaint.
  PixelCanvas canvas(3, 3);
  // With a single pixel all four edges fall on the same spot. It ends in the bottom-right colour
  // of ButtonUp's outer ring, as the far corner does in the test above.
  TUIBorder(TRect(0, 0, 1, 1), TUIBorder::ButtonUp).Paint(canvas.dc());
  EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_3DDKSHADOW));
}

TEST(TUIFace, DisabledTextIsEmbossedInTheFillColourThenTheShadow) {
  HDC dc = platform::CreateRecordingDC();
  TUIFace face(TRect(0, 0, 40, 12), u"Help", TColor::Sys3dHilight,
               DT_CENTER | DT_VCENTER | DT_WORDBREAK);
  // The 40 x 12 face placed at (5,6) covers (5,6,45,18). The first text goes one pixel right and
  // down, to (6,7,46,19), and the second over it at the true place. The flags 0x15 are DT_CENTER
  // 1, DT_VCENTER 4 and DT_WORDBREAK 0x10.
  face.Paint(dc, TPoint(5, 6), TUIFace::Disabled, false, false);
  std::vector<std::string> texts;
  std::vector<std::string> colours;
  for (const auto& record : platform::RecordingOf(dc)->records) {
    if (record.call == platform::GdiCall::kDrawTextW) texts.push_back(record.ToString());
    if (record.call == platform::GdiCall::kSetTextColor) colours.push_back(record.ToString());
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "DrawTextW(\"Help\",(6,7,46,19),0x15)");
  EXPECT_EQ(texts[1], "DrawTextW(\"Help\",(5,6,45,18),0x15)");
  ASSERT_GE(colours.size(), 2u);
  const COLORREF hilight = GetSysColor(COLOR_3DHILIGHT);
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
  EXPECT_EQ(colours[0], "SetTextColor(RGB(" + std::to_string(GetRValue(hilight)) + "," +
                            std::to_string(GetGValue(hilight)) + "," +
                            std::to_string(GetBValue(hilight)) + "))");
  EXPECT_EQ(colours[1], "SetTextColor(RGB(" + std::to_string(GetRValue(shadow)) + "," +
                            std::to_string(GetGValue(shadow)) + "," +
                            std::to_string(GetBValue(shadow)) + "))");
  DeleteDC(dc);
}

// A packed DIB (header, colour table, rows) as a bitmap resource holds it.
std::vector<BYTE> Dib(int32_t width, int32_t height, uint16_t bits, std::vector<uint32_t> palette,
                      std::vector<BYTE> rows, uint32_t colorsUsed = 0) {
  // Rows must come in already padded, and nothing is checked: colorsUsed goes into the header as
  // given even when it disagrees with palette.size(). Zero there means the full table for the bit
  // depth.
  std::vector<BYTE> out;
  // Low byte first, as the DIB format stores its fields. The entry 0x00FF0000 goes out as 00 00 FF
  // 00, which an RGBQUAD reads as blue 0, green 0, red 255.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
  };
  u32(40);                           // biSize
  u32(static_cast<uint32_t>(width));  // biWidth
  // A negative height keeps its bits through the cast: -1 becomes 0xFFFFFFFF and reads back as -1.
  u32(static_cast<uint32_t>(height));  // biHeight: positive = rows bottom-up
  u16(1);                            // biPlanes
  u16(bits);                         // biBitCount
  u32(BI_RGB);                       // biCompression
  u32(0);                            // biSizeImage
  u32(0);
  u32(0);                            // pixels per metre
  u32(colorsUsed);                   // biClrUsed
  u32(0);                            // biClrImportant
  for (uint32_t entry : palette) u32(entry);  // 0x00RRGGBB as RGBQUAD bytes B, G, R, 0
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// At 4 bits the high half of a byte is the left pixel. The bottom row 0x01 0x20 gives indexes 0,
// 1, 2 and a filler, the top row 0x00 0x10 gives 0, 0, 1.
TEST(CreateBitmapFromPackedDib, ReadsPalettedAndTrueColourRowsBottomUp) {
  // 4 bits: 3 x 2, palette red, green, blue; bottom row first, each row padded to 4 bytes.
  const std::vector<BYTE> four = Dib(3, 2, 4, {0xFF0000, 0x00FF00, 0x0000FF},
                                     {0x01, 0x20, 0, 0,    // bottom: red, green, blue
                                      0x00, 0x10, 0, 0},  // top: red, red, green
                                     3);
  HBITMAP bitmap = platform::owl::CreateBitmapFromPackedDib(four);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(bitmap, 2, 0), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(bitmap, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(bitmap, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(bitmap, 2, 1), RGB(0, 0, 255));
  DeleteObject(bitmap);

  // 24 bits: B, G, R per pixel, a 2-pixel row padded to 8 bytes; negative height = top-down.
  const std::vector<BYTE> rgb =
      Dib(2, -1, 24, {}, {0x10, 0x20, 0x30, 0xC0, 0xC0, 0xC0, 0, 0});
  bitmap = platform::owl::CreateBitmapFromPackedDib(rgb);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(PixelOf(bitmap, 1, 0), RGB(0xC0, 0xC0, 0xC0));
  DeleteObject(bitmap);
}

TEST(CreateBitmapFromPackedDib, RefusesDamagedResources) {
  // The undamaged bytes must load first, otherwise the refusals below could come from a mistake in
  // Dib. Each row takes 2 index bytes and 2 of padding.
  const std::vector<BYTE> good = Dib(2, 2, 8, {0, 0xFFFFFF}, {0, 1, 0, 0, 1, 0, 0, 0}, 2);
  HBITMAP accepted = platform::owl::CreateBitmapFromPackedDib(good);
  ASSERT_NE(accepted, nullptr);
  DeleteObject(accepted);
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> truncated = good;
  truncated.resize(good.size() - 1);
  // Some rows aim at the arithmetic: a width of 2^30 at 3 bytes a pixel passes the signed 32-bit
  // range, and INT32_MIN has no positive counterpart in 32 bits. One bit per pixel allows 2
  // colours where that row claims 3.
  const Case cases[] = {
      {"empty", {}},
      {"header only half there", std::vector<BYTE>(good.begin(), good.begin() + 20)},
      {"rows cut short", truncated},
      {"index beyond the colour table", Dib(2, 1, 8, {0, 0xFFFFFF}, {0, 5, 0, 0}, 2)},
      {"colour table larger than the depth allows", Dib(1, 1, 1, {0, 0, 0}, {0, 0, 0, 0}, 3)},
      {"huge width", Dib(1 << 30, 1, 24, {}, {0, 0, 0, 0})},
      {"zero height", Dib(1, 0, 24, {}, {})},
      {"most negative height", Dib(1, INT32_MIN, 24, {}, {0, 0, 0, 0})},
      {"unsupported depth", Dib(1, 1, 16, {}, {0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::owl::CreateBitmapFromPackedDib(c.bytes), nullptr);
  }
}

TEST(LoadBitmapResource, FindsTheModulesBitmapByNumber) {
  static int tag;
  HMODULE module = reinterpret_cast<HMODULE>(&tag);
  const std::vector<BYTE> dib = Dib(1, 1, 24, {}, {0x00, 0x00, 0xFF, 0});
  platform::RegisterResource(module, RT_BITMAP, MAKEINTRESOURCEW(8039),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), dib);
  HBITMAP bitmap = platform::owl::LoadBitmapResource(module, MAKEINTRESOURCEW(8039));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(255, 0, 0));
  DeleteObject(bitmap);
  EXPECT_EQ(platform::owl::LoadBitmapResource(module, MAKEINTRESOURCEW(8040)), nullptr);
  platform::UnregisterModuleResources(module);
}

TEST(TCelArray, SplitsTheBitmapIntoCelsAndCopiesOne) {
  // Three 2 x 1 cels: red, green, blue.
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(screen, 6, 1);
  HGDIOBJ old = SelectObject(screen, strip);
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  // x / 2 is the cel number: columns 0 and 1 are red, 2 and 3 green, 4 and 5 blue.
  for (int x = 0; x < 6; ++x) SetPixel(screen, x, 0, colours[x / 2]);
  // A bitmap can be selected into only one DC at a time, so the strip is released before the cel
  // array draws from it.
  SelectObject(screen, old);
  DeleteDC(screen);

  // Six columns over 3 cels give a width of 2, so cel 2 starts at 2 * 2 = 4 and ends before 6.
  TCelArray cels(strip, 3);
  EXPECT_EQ(cels.NumCels(), 3);
  EXPECT_EQ(cels.CelSize(), TSize(2, 1));
  EXPECT_EQ(cels.CelRect(2), TRect(4, 0, 6, 1));

  PixelCanvas canvas(4, 2);
  // Cel 1 lands on columns 1 and 2 of row 1. Column 3 staying white shows that the blue cel next
  // to it in the strip was not copied along.
  EXPECT_TRUE(cels.BitBlt(1, canvas.dc(), 1, 1));
  EXPECT_EQ(canvas.At(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(2, 1), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(3, 1), RGB(255, 255, 255));
  EXPECT_FALSE(cels.BitBlt(3, canvas.dc(), 0, 0));

  HBITMAP copy = cels.CopyCel(2, canvas.dc());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PixelOf(copy, 1, 0), RGB(0, 0, 255));
  DeleteObject(copy);
  EXPECT_EQ(cels.CopyCel(-1, nullptr), nullptr);
}

}  // namespace
