/*
 * Checks drawing on image DCs pixel by pixel, then PNG and SVG output and the choice of font
 * family. The pixel tests draw through Image, whose DC and raw bits are two views of one memory:
 * GDI calls go in through the DC, and the result is read with GetPixel or straight from the bits.
 * The expected values follow GDI's rules on which pixels a shape covers, so a shift of one pixel
 * at an edge fails a test. Pens, brushes, fonts and bitmaps must leave their DC, or the DC must
 * go, before they are deleted.
 */
#include "platform/gdi/gdi_cairo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A memory DC over a top-down DIB section, so the test reads and writes its pixels directly.
class Image {
 public:
  Image(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // Rows from the top down, with 32 bits a pixel and so no padding, let bits_[y * width_ + x] be
    // the pixel (x, y).
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    SelectObject(dc_, bitmap_);
    // White is the background that Changed compares with by default, so a new image starts with no
    // changed pixels.
    Fill(0xFFFFFF);
  }
  ~Image() {
    // The DC goes first, since a bitmap cannot be deleted while it is selected into one.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  // Takes the DIB's order, 0xRRGGBB, and not a COLORREF: 0xFF0000 is red here but would be blue as
  // a COLORREF.
  void Fill(uint32_t rgb) { std::fill(bits_, bits_ + width_ * height_, rgb); }
  // A picture in which neighbouring pixels differ in every channel.
  void Paint() {
    // The masks wrap each channel into a byte. Pixel (1,1) gets red 48, green 76 and blue 115, and
    // its right neighbour 85, 81 and 128.
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        bits_[y * width_ + x] = static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                                static_cast<uint32_t>((x * 5 + y * 71) & 0xFF) << 8 |
                                static_cast<uint32_t>((x * 13 + y * 3 + 99) & 0xFF);
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> p(bits_, bits_ + width_ * height_);
    // The top byte of a 32-bit DIB pixel is not part of its colour, so it is cleared before
    // pictures are compared.
    for (uint32_t& v : p) v &= 0xFFFFFF;
    return p;
  }
  // Goes through the DC, so its mapping and clipping apply; Pixels reads the memory and is free of
  // both.
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The pixels (x, y) that differ from colour.
  std::vector<POINT> Changed(COLORREF background = RGB(255, 255, 255)) const {
    std::vector<POINT> points;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) != background) points.push_back({x, y});
    return points;
  }

 private:
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  // Points into the memory of bitmap_ and is valid only as long as that bitmap; it is not freed on
  // its own.
  uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
};

TEST(CairoPixels, CosmeticLinesLeaveOutTheirLastPixel) {
  struct Case {
    POINT from, to;
  };
  const Case kCases[] = {
      {{2, 3}, {9, 3}}, {{9, 3}, {2, 3}}, {{4, 1}, {4, 9}}, {{1, 1}, {8, 8}}, {{1, 8}, {9, 2}},
  };
  for (const Case& c : kCases) {
    Image image(12, 12);
    MoveToEx(image.dc(), c.from.x, c.from.y, nullptr);
    LineTo(image.dc(), c.to.x, c.to.y);
    EXPECT_EQ(image.At(c.from.x, c.from.y), RGB(0, 0, 0));
    EXPECT_EQ(image.At(c.to.x, c.to.y), RGB(255, 255, 255));
    // One pixel for each step along the longer axis, with the start counted and the end not: from
    // (1,8) to (9,2) that is the larger of 8 and 6, so 8 pixels.
    const size_t length =
        static_cast<size_t>(std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y)));
    EXPECT_EQ(image.Changed().size(), length);
  }
  // A polyline draws each shared corner once and leaves out only its very end.
  Image image(12, 12);
  const POINT corner[] = {{1, 1}, {6, 1}, {6, 6}};
  Polyline(image.dc(), corner, 3);
  // Five pixels from (1,1) towards (6,1), then five from (6,1) towards (6,6). The corner belongs
  // to the second line alone, or the count would be 11.
  EXPECT_EQ(image.Changed().size(), 10u);
  EXPECT_EQ(image.At(6, 1), RGB(0, 0, 0));
  EXPECT_EQ(image.At(6, 6), RGB(255, 255, 255));
}

// Inverting and xor undo themselves, so drawing the same shape twice must restore the picture bit
// for bit. A blended edge, or a pixel covered in only one of the two draws, would break this. The
// check after the first draw makes sure that something was drawn at all.
TEST(CairoPixels, InvertingTwiceGivesThePictureBack) {
  using Draw = std::function<void(HDC)>;
  const HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
  const struct {
    const char* name;
    int rop;
    Draw draw;
  } kCases[] = {
      {"line", R2_NOT, [](HDC dc) { MoveToEx(dc, 1, 2, nullptr), LineTo(dc, 30, 17); }},
      {"crossing polyline", R2_NOT,
       [](HDC dc) {
         const POINT p[] = {{2, 2}, {30, 20}, {30, 2}, {2, 20}};
         Polyline(dc, p, 4);
       }},
      {"filled rectangle", R2_NOT, [](HDC dc) { Rectangle(dc, 3, 3, 25, 15); }},
      {"ellipse", R2_NOT, [](HDC dc) { Ellipse(dc, 2, 2, 29, 19); }},
      {"polygon", R2_NOT,
       [](HDC dc) {
         const POINT p[] = {{2, 2}, {30, 10}, {5, 20}};
         Polygon(dc, p, 3);
       }},
      {"wide pen", R2_NOT,
       [wide](HDC dc) {
         HGDIOBJ old = SelectObject(dc, wide);
         MoveToEx(dc, 4, 4, nullptr);
         LineTo(dc, 28, 18);
         SelectObject(dc, old);
       }},
      {"dotted pen, xor", R2_XORPEN,
       [](HDC dc) {
         HPEN dot = CreatePen(PS_DOT, 0, RGB(200, 100, 50));
         HGDIOBJ old = SelectObject(dc, dot);
         Rectangle(dc, 1, 1, 30, 20);
         SelectObject(dc, old);
         DeleteObject(dot);
       }},
      {"band, not-xor", R2_NOTXORPEN,
       [](HDC dc) {
         HBRUSH brush = CreateSolidBrush(RGB(30, 160, 220));
         HGDIOBJ old = SelectObject(dc, brush);
         Rectangle(dc, 8, 0, 20, 21);
         SelectObject(dc, old);
         DeleteObject(brush);
       }},
      {"focus rectangle", R2_COPYPEN,
       [](HDC dc) {
         // The focus rectangle applies its own xor, so this case restores the picture although the
         // DC is left in R2_COPYPEN.
         const RECT r{2, 2, 28, 18};
         DrawFocusRect(dc, &r);
       }},
  };
  for (const auto& c : kCases) {
    Image image(32, 22);
    image.Paint();
    const std::vector<uint32_t> before = image.Pixels();
    SetROP2(image.dc(), c.rop);
    c.draw(image.dc());
    // A draw that changed nothing would pass the second comparison, so the first must differ.
    EXPECT_NE(image.Pixels(), before) << c.name;
    c.draw(image.dc());
    EXPECT_EQ(image.Pixels(), before) << c.name;
  }
  // Both draws of its case use this pen, so it goes only after the loop; the other cases make and
  // delete theirs within a draw.
  DeleteObject(wide);
}

TEST(CairoPixels, NotXorPenMixesEachChannel) {
  Image image(4, 4);
  image.Paint();
  // Read before drawing, because the expected colour is a mix of this one and the pen's.
  const COLORREF under = image.At(1, 1);
  const COLORREF edge = image.At(3, 3);
  const COLORREF pen = RGB(30, 160, 220);
  HBRUSH brush = CreateSolidBrush(pen);
  SelectObject(image.dc(), brush);
  SelectObject(image.dc(), GetStockObject(NULL_PEN));
  SetROP2(image.dc(), R2_NOTXORPEN);
  Rectangle(image.dc(), 0, 0, 4,
            4);  // a null pen fills the rectangle less its right and bottom edge
  // The complement also sets the top byte, so the mask cuts it back to a COLORREF. For red, 30 xor
  // 48 is 46, and its complement within a byte is 209.
  EXPECT_EQ(image.At(1, 1), ~(pen ^ under) & 0xFFFFFF);
  EXPECT_EQ(image.At(3, 3), edge);
  SelectObject(image.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(CairoPixels, RectanglesAndFillsExcludeRightAndBottom) {
  Image image(12, 12);
  // Covers x 2 to 7 and y 2 to 5, so 6 by 4 pixels, whose outline is 6 + 6 + 2 + 2 = 16.
  Rectangle(image.dc(), 2, 2, 8, 6);
  EXPECT_EQ(image.At(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(image.At(7, 5), RGB(0, 0, 0));
  EXPECT_EQ(image.At(8, 5), RGB(255, 255, 255));
  EXPECT_EQ(image.At(7, 6), RGB(255, 255, 255));
  EXPECT_EQ(image.Changed().size(), 16u);  // the outline only: the brush is white
  const RECT r{1, 1, 4, 3};
  image.Fill(0xFFFFFF);
  // FillRect has no outline and fills x 1 to 3 and y 1 to 2: six pixels.
  FillRect(image.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(image.Changed().size(), 6u);
  EXPECT_EQ(image.At(3, 2), RGB(0, 0, 0));
  EXPECT_EQ(image.At(4, 2), RGB(255, 255, 255));
}

TEST(CairoPixels, DottedPensFillTheirGapsOnlyInOpaqueMode) {
  HPEN dot = CreatePen(PS_DOT, 0, RGB(255, 0, 0));
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Image image(16, 3);
    image.Fill(0x00FF00);  // green
    SelectObject(image.dc(), dot);
    SetBkMode(image.dc(), mode);
    SetBkColor(image.dc(), RGB(0, 0, 255));
    MoveToEx(image.dc(), 0, 1, nullptr);
    LineTo(image.dc(), 15, 1);
    // Opaque mode paints the gaps in the background colour, blue; transparent mode leaves the
    // green that was there.
    const COLORREF gap = mode == OPAQUE ? RGB(0, 0, 255) : RGB(0, 255, 0);
    // Three pixels of pen and three of gap take turns: x 0 to 2 are red, 3 to 5 gap, 6 to 8 red
    // again. The loop stops at 14 because the line leaves out its end, 15.
    for (int x = 0; x < 15; ++x)
      EXPECT_EQ(image.At(x, 1), (x / 3) % 2 == 0 ? RGB(255, 0, 0) : gap) << x;
    SelectObject(image.dc(), GetStockObject(BLACK_PEN));
  }
  DeleteObject(dot);
}

TEST(CairoPixels, TextStaysWithinItsMeasuredExtent) {
  // A negative height asks for characters 20 pixels high, without the internal leading that a
  // positive one, the cell height, includes.
  HFONT font =
      CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg 2");
  const struct {
    UINT align;
    POINT at;
  } kCases[] = {{TA_LEFT | TA_TOP, {10, 10}},
                {TA_RIGHT | TA_BOTTOM, {150, 60}},
                {TA_CENTER | TA_BASELINE, {80, 40}}};
  for (const auto& c : kCases) {
    Image image(160, 70);
    SelectObject(image.dc(), font);
    SetTextAlign(image.dc(), c.align);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(image.dc(), u"Hxgy 12", 7, &size));
    TEXTMETRICW tm{};
    GetTextMetricsW(image.dc(), &tm);
    EXPECT_GT(size.cx, 40);
    EXPECT_EQ(size.cy, tm.tmHeight);
    // Without a filled background the changed pixels are those of the letters alone.
    SetBkMode(image.dc(), TRANSPARENT);
    TextOutW(image.dc(), c.at.x, c.at.y, u"Hxgy 12", 7);
    int left = c.at.x, top = c.at.y;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the larger
    // value is compared whole and first. Testing TA_RIGHT first would take centred text for
    // right-aligned.
    if ((c.align & TA_CENTER) == TA_CENTER)
      left -= size.cx / 2;
    else if (c.align & TA_RIGHT)
      left -= size.cx;
    if ((c.align & TA_BASELINE) == TA_BASELINE)
      top -= tm.tmAscent;
    else if (c.align & TA_BOTTOM)
      top -= size.cy;
    const std::vector<POINT> inked = image.Changed();
    EXPECT_GT(inked.size(), 50u);
    for (const POINT& p : inked) {
      // Sideways a glyph may reach one pixel beyond its measured extent; above and below no such
      // slack is given.
      EXPECT_GE(p.x, left - 1);
      EXPECT_LE(p.x, left + size.cx);
      EXPECT_GE(p.y, top);
      EXPECT_LT(p.y, top + size.cy);
    }
    SelectObject(image.dc(), GetStockObject(SYSTEM_FONT));
  }
  DeleteObject(font);
}

TEST(CairoPixels, OpaqueTextAndExtTextOutFillAndClip) {
  Image image(100, 30);
  SetBkColor(image.dc(), RGB(255, 255, 0));
  const RECT box{5, 5, 40, 25};
  // Twelve wide letters starting at x 10 run past the box's right edge at 40, so ETO_CLIPPED has
  // to cut them, while ETO_OPAQUE fills the box itself.
  ExtTextOutW(image.dc(), 10, 8, ETO_OPAQUE | ETO_CLIPPED, &box, u"WWWWWWWWWWWW", 12, nullptr);
  for (const POINT& p : image.Changed()) {
    EXPECT_GE(p.x, box.left);
    EXPECT_LT(p.x, box.right);
    EXPECT_GE(p.y, box.top);
    EXPECT_LT(p.y, box.bottom);
  }
  EXPECT_EQ(image.At(5, 5), RGB(255, 255, 0));
  // The last pixel within the box, as its right and bottom edges are excluded.
  EXPECT_EQ(image.At(39, 24), RGB(255, 255, 0));
}

TEST(CairoPixels, ClippingKeepsDrawingInside) {
  const RECT all{0, 0, 20, 20};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const struct {
    const char* name;
    std::function<void(HDC)> clip;
    // Says, in device coordinates, which pixels the clip lets through.
    std::function<bool(int, int)> inside;
  } kCases[] = {
      {"intersect", [](HDC dc) { IntersectClipRect(dc, 2, 3, 10, 8); },
       [](int x, int y) { return x >= 2 && x < 10 && y >= 3 && y < 8; }},
      {"exclude", [](HDC dc) { ExcludeClipRect(dc, 5, 5, 15, 15); },
       [](int x, int y) { return !(x >= 5 && x < 15 && y >= 5 && y < 15); }},
      {"region",
       [](HDC dc) {
         HRGN r = CreateRectRgn(0, 0, 4, 4);
         SelectClipRgn(dc, r);
         // The DC has taken a copy of the region, so the original can go at once.
         DeleteObject(r);
       },
       [](int x, int y) { return x < 4 && y < 4; }},
      {"moved origin",
       [](HDC dc) {
         // The clip is given in logical coordinates but kept in device ones: 0 to 5 becomes 10 to
         // 15 and stays there when the origin moves back.
         SetViewportOrgEx(dc, 10, 10, nullptr);
         IntersectClipRect(dc, 0, 0, 5, 5);
         SetViewportOrgEx(dc, 0, 0, nullptr);
       },
       [](int x, int y) { return x >= 10 && x < 15 && y >= 10 && y < 15; }},
  };
  for (const auto& c : kCases) {
    Image image(20, 20);
    c.clip(image.dc());
    FillRect(image.dc(), &all, black);
    // The fill has already blackened row 19 wherever the clip allows, so this line can add black
    // only by escaping the clip.
    MoveToEx(image.dc(), 0, 19, nullptr);
    LineTo(image.dc(), 20, 19);
    const std::vector<uint32_t> pixels = image.Pixels();  // GetPixel itself would be clipped
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        EXPECT_EQ(pixels[y * 20 + x] == 0, c.inside(x, y)) << c.name << " " << x << "," << y;
  }
}

TEST(CairoPixels, BlitsCopyStretchAndSkipTheTransparentColour) {
  Image source(4, 2);
  SetPixel(source.dc(), 0, 0, RGB(255, 0, 255));  // the key colour
  SetPixel(source.dc(), 1, 0, RGB(10, 20, 30));
  Image target(10, 6);
  target.Fill(0x000000);
  // Shifted by (1,1): the key colour lands on (1,1) and the dark pixel on (2,1). The copy ends at
  // x 4, so (5,1) stays black.
  ASSERT_TRUE(BitBlt(target.dc(), 1, 1, 4, 2, source.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(target.At(2, 1), RGB(10, 20, 30));
  EXPECT_EQ(target.At(1, 1), RGB(255, 0, 255));
  EXPECT_EQ(target.At(5, 1), RGB(0, 0, 0));
  target.Fill(0x000000);
  // Going from 4 by 2 to 8 by 4 turns each source pixel into a 2 by 2 block. The key pixel's
  // block, (0,0) to (1,1), is left black, and the next one fills (2,0) to (3,1).
  ASSERT_TRUE(TransparentBlt(target.dc(), 0, 0, 8, 4, source.dc(), 0, 0, 4, 2, RGB(255, 0, 255)));
  EXPECT_EQ(target.At(0, 0), RGB(0, 0, 0));  // skipped
  EXPECT_EQ(target.At(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(target.At(2, 0), RGB(10, 20, 30));  // doubled
  EXPECT_EQ(target.At(3, 1), RGB(10, 20, 30));
  EXPECT_EQ(target.At(4, 0), RGB(255, 255, 255));
  // DSTINVERT works on the target alone, so a null source is accepted; SRCCOPY needs one and fails
  // below.
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 10, 6, nullptr, 0, 0, DSTINVERT));
  EXPECT_EQ(target.At(9, 5), RGB(255, 255, 255));
  EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  // A monochrome source: black takes the text colour, white the background colour.
  const BYTE rows[] = {0x80, 0x00};  // one row: white, then black
  // Rows of such a bitmap are padded to 16 bits, hence two bytes for two pixels; the leftmost
  // pixel is the top bit of the first byte.
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, rows);
  HDC monoDc = CreateCompatibleDC(nullptr);
  SelectObject(monoDc, mono);
  // The two colours are taken from the target's DC, not from the one that holds the bitmap.
  SetTextColor(target.dc(), RGB(200, 0, 0));
  SetBkColor(target.dc(), RGB(0, 0, 200));
  BitBlt(target.dc(), 0, 0, 2, 1, monoDc, 0, 0, SRCCOPY);
  EXPECT_EQ(target.At(0, 0), RGB(0, 0, 200));
  EXPECT_EQ(target.At(1, 0), RGB(200, 0, 0));
  DeleteDC(monoDc);
  DeleteObject(mono);
}

TEST(CairoPixels, ColoursCrossTheBoundaryInTheirChannels) {
  Image image(2, 1);
  SetPixel(image.dc(), 0, 0, RGB(1, 2, 3));
  EXPECT_EQ(image.At(0, 0), RGB(1, 2, 3));
  // As the DIB holds it: blue, green, red bytes.
  EXPECT_EQ(image.Pixels()[0], 0x010203u);
  // The mode comes first, because the extents cannot be changed in the default mapping mode.
  SetMapMode(image.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(image.dc(), 2, 1, nullptr);
  SetViewportExtEx(image.dc(), 1, 1, nullptr);
  EXPECT_EQ(GetPixel(image.dc(), 1, 0), RGB(1, 2, 3));  // logical (1, 0) is device (0, 0)
  // At two logical units a pixel, x 4 is device column 2, and the image ends at column 1.
  EXPECT_EQ(GetPixel(image.dc(), 4, 0), CLR_INVALID);
}

// No pixel is compared: the test passes by getting through the calls. The distance from small to
// big does not fit an int, and the second round multiplies such coordinates by a million on top.
TEST(CairoPixels, ExtremeCoordinatesAreDrawnQuicklyAndSafely) {
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  Image image(20, 20);
  HDC dc = image.dc();
  HPEN wide = CreatePen(PS_SOLID, big, RGB(0, 0, 0));
  for (int scale : {1, 1000000}) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, scale, scale, nullptr);
    MoveToEx(dc, small, small, nullptr);
    LineTo(dc, big, big);
    Rectangle(dc, small, small, big, big);
    Ellipse(dc, small, 0, big, 10);
    const POINT far[] = {{small, 0}, {big, 5}, {0, big}};
    Polygon(dc, far, 3);
    const RECT r{small, small, big, big};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    InvertRect(dc, &r);
    // Source and target are the same DC, so the image is stretched over itself.
    StretchBlt(dc, small, small, big, big, dc, 0, 0, 20, 20, SRCCOPY);
    TextOutW(dc, big, small, u"far", 3);
    HGDIOBJ old = SelectObject(dc, wide);
    LineTo(dc, 0, 0);
    SelectObject(dc, old);
    HRGN region = CreateRectRgn(small, small, big, big);
    // Moves a region whose edges are already at the limits further still, so the sums leave the
    // int range.
    OffsetRgn(region, big, big);
    FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FrameRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), big, big);
    DeleteObject(region);
  }
  DeleteObject(wide);
}

TEST(CairoFiles, PngAndSvgAreWritten) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "neuvane_gdi_cairo";
  std::filesystem::create_directories(folder);
  HDC image = platform::CreateImageDC(30, 20);
  Ellipse(image, 2, 2, 28, 18);
  const std::string png = (folder / "e.png").string();
  ASSERT_TRUE(platform::SaveDCAsPng(image, png));
  std::ifstream in(png, std::ios::binary);
  // A PNG file starts with the byte 0x89 and the letters PNG; binary mode keeps such bytes as they
  // are.
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "\x89PNG");
  // The writer does not make folders, so a path through one that is not there must fail.
  EXPECT_FALSE(platform::SaveDCAsPng(image, (folder / "missing" / "e.png").string()));
  DeleteDC(image);

  const std::string svg = (folder / "s.svg").string();
  HDC vector = platform::CreateSvgDC(svg, 100, 50);
  ASSERT_NE(vector, nullptr);
  HFONT font =
      CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  SelectObject(vector, font);
  SetROP2(vector, R2_NOT);  // falls back to plain drawing
  Rectangle(vector, 5, 5, 60, 40);
  TextOutW(vector, 10, 10, u"Hello", 5);
  // An SVG DC has no pixels to read back, even inside the rectangle just drawn.
  EXPECT_EQ(GetPixel(vector, 6, 6), CLR_INVALID);
  // Deleting the DC finishes the file, so this must come before the file is read.
  DeleteDC(vector);
  DeleteObject(font);
  std::ifstream file(svg);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("path"), std::string::npos);
  EXPECT_EQ(platform::CreateSvgDC((folder / "missing" / "s.svg").string(), 10, 10), nullptr);
  std::filesystem::remove_all(folder);
}

TEST(CairoFonts, WindowsFacesMapToDejaVu) {
  // The lookup ignores letter case, as the lower-case arial shows, and a named face decides
  // without help from the pitch: Courier New gives the mono family with a pitch of 0.
  struct Case {
    const char16_t* face;
    BYTE pitch;
    const char* family;
  };
  const Case kCases[] = {
      {u"MS Shell Dlg 2", 0, "DejaVu Sans"},  {u"Tahoma", 0, "DejaVu Sans"},
      {u"arial", 0, "DejaVu Sans"},           {u"Courier New", 0, "DejaVu Sans Mono"},
      {u"", FIXED_PITCH, "DejaVu Sans Mono"}, {u"Times New Roman", 0, "DejaVu Serif"},
  };
  for (const Case& c : kCases) EXPECT_EQ(platform::FontFamilyFor(c.face, c.pitch), c.family);
}

}  // namespace
