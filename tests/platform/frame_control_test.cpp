/*
 * Checks the drawing of edges, frame controls, focus rectangles and state images in two ways: by
 * the lines of a recording DC, where the order of calls matters, and by the pixels of an image DC,
 * where the final look does. Pixels owns such an image, and MakeBitmap builds the small picture
 * that the DrawState tests share. Expected pixels mostly come from Sys and so follow the system
 * colours, whereas the recorded lines spell their colours out as numbers. Calls that must fail are
 * checked beside those that succeed.
 */
#include "platform/gdi/frame_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/win32/system_metrics.h"

namespace {

COLORREF Sys(int index) { return GetSysColor(index); }

// An image DC filled with one colour, for looking at pixels.
class Pixels {
 public:
  // The known fill is what lets a test tell a pixel that was left alone from one that was drawn.
  Pixels(int width, int height, COLORREF fill = RGB(255, 255, 255)) : dc_(platform::CreateImageDC(width, height)) {
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Pixels() { DeleteDC(dc_); }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
};

// A 32-bit bitmap from rows of pixels given as COLORREF.
HBITMAP MakeBitmap(const std::vector<std::vector<COLORREF>>& rows) {
  const int height = static_cast<int>(rows.size());
  // The width comes from the first row, so there must be at least one row and the others must be
  // no shorter.
  const int width = static_cast<int>(rows[0].size());
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run from the top down, so the first row in memory is the top
  // one.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = rows[y][x];
      // COLORREF keeps red in its low byte, a 32-bit DIB pixel keeps blue there. RGB(1,2,3) is
      // 0x030201 as a COLORREF and is stored as 0x010203.
      p[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bitmap;
}

// The first four fills are the outer border, from 0 to 4, and the next four the inner one, from 1
// to 3. Within a border left and top come before right and bottom, so the dark lines win the
// shared corners: (3,0) is filled light by the top line and then dark by the right one.
TEST(DrawEdge, RaisedEdgeIsLightAboveAndDarkBelowOuterThenInner) {
  HDC dc = platform::CreateRecordingDC(100, 100);
  RECT r{0, 0, 4, 4};
  ASSERT_TRUE(DrawEdge(dc, &r, EDGE_RAISED, BF_RECT));
  const std::vector<std::string> expected = {
      "FillRect((0,0,1,4),brush BS_SOLID RGB(227,227,227))",
      "FillRect((0,0,4,1),brush BS_SOLID RGB(227,227,227))",
      "FillRect((3,0,4,4),brush BS_SOLID RGB(105,105,105))",
      "FillRect((0,3,4,4),brush BS_SOLID RGB(105,105,105))",
      "FillRect((1,1,2,3),brush BS_SOLID RGB(255,255,255))",
      "FillRect((1,1,3,2),brush BS_SOLID RGB(255,255,255))",
      "FillRect((2,1,3,3),brush BS_SOLID RGB(160,160,160))",
      "FillRect((1,2,3,3),brush BS_SOLID RGB(160,160,160))",
  };
  EXPECT_EQ(platform::RecordedLines(dc), expected);
  EXPECT_EQ(r, (RECT{0, 0, 4, 4})) << "no BF_ADJUST: the rectangle stays";
  DeleteDC(dc);
}

TEST(DrawEdge, AdjustShrinksByTheBordersDrawn) {
  struct Case {
    UINT edge;
    UINT flags;
    RECT expected;
  };
  // A side moves in by one pixel for each border drawn on it, and only if the flags name it.
  // EDGE_RAISED has two borders, so BF_RECT turns 0 to 10 into 2 to 8; BDR_RAISEDINNER has one, so
  // BF_BOTTOMRIGHT moves just the right and bottom, to 9.
  const Case cases[] = {
      {EDGE_RAISED, BF_RECT, {2, 2, 8, 8}},
      {EDGE_SUNKEN, BF_TOPLEFT, {2, 2, 10, 10}},
      {BDR_RAISEDINNER, BF_BOTTOMRIGHT, {0, 0, 9, 9}},
      {EDGE_ETCHED, BF_TOP, {0, 2, 10, 10}},
      {EDGE_RAISED, BF_RECT | BF_FLAT, {2, 2, 8, 8}},
  };
  Pixels image(10, 10);
  for (const Case& c : cases) {
    // Made anew for each case, because BF_ADJUST changes the rectangle in place.
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(DrawEdge(image.dc(), &r, c.edge, c.flags | BF_ADJUST));
    EXPECT_EQ(r, c.expected) << c.edge << " " << c.flags;
  }
}

TEST(DrawEdge, SunkenPixelsAndMiddle) {
  Pixels image(10, 10);
  RECT r{0, 0, 10, 10};
  // BF_MIDDLE fills the inside as well, which is why (5,5) is the face colour and not the image's
  // white. The other points go inwards along the diagonal: 0 and 9 lie on the outer border, 1 and
  // 8 on the inner one.
  DrawEdge(image.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  EXPECT_EQ(image.At(0, 0), Sys(COLOR_3DSHADOW));
  EXPECT_EQ(image.At(1, 1), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(image.At(9, 9), Sys(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(image.At(8, 8), Sys(COLOR_3DLIGHT));
  EXPECT_EQ(image.At(5, 5), Sys(COLOR_3DFACE));
  EXPECT_EQ(image.At(9, 0), Sys(COLOR_3DHIGHLIGHT)) << "the lower-right line owns the corner";
}

struct PixelCase {
  const char* name;
  UINT type;
  UINT state;
  RECT rect;
  COLORREF textColour;  // the DC's colours, which menu glyphs take
  COLORREF bkColour;
  // A few telling points with the colour expected at each, not the whole picture.
  std::vector<std::pair<POINT, COLORREF>> pixels;
};

// The points are chosen where two looks differ. The arrow tip at (7,9) is looked for at (8,10)
// when pushed, one pixel right and down. An inactive arrow has its shadow colour at (7,9) and a
// highlight copy at that same offset. The menu check paints its own background, so (0,0) turns
// black on a white image, while the flat transparent arrow leaves (2,2) white because its face is
// not filled.
TEST(DrawFrameControl, ClassicLookPixels) {
  const COLORREF white = RGB(255, 255, 255);
  const COLORREF black = RGB(0, 0, 0);
  // Down arrow in a 16-pixel button: rows 6 to 9, 7 pixels wide at the top, the tip at (7, 9).
  const PixelCase cases[] = {
      {"push button", DFC_BUTTON, DFCS_BUTTONPUSH, {0, 0, 20, 20}, black, white,
       {{{0, 0}, Sys(COLOR_3DHIGHLIGHT)}, {{19, 19}, Sys(COLOR_3DDKSHADOW)}, {{18, 18}, Sys(COLOR_3DSHADOW)},
        {{10, 10}, Sys(COLOR_3DFACE)}}},
      {"pushed", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, {0, 0, 20, 20}, black, white,
       {{{0, 0}, Sys(COLOR_3DDKSHADOW)}, {{19, 19}, Sys(COLOR_3DHIGHLIGHT)}}},
      {"flat push button", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT, {0, 0, 20, 20}, black, white,
       {{{0, 0}, Sys(COLOR_3DSHADOW)}, {{19, 19}, Sys(COLOR_3DSHADOW)}}},
      {"check box, checked", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, {0, 0, 20, 20}, black, white,
       {{{0, 3}, Sys(COLOR_3DSHADOW)}, {{3, 8}, Sys(COLOR_WINDOWTEXT)}, {{9, 12}, Sys(COLOR_WINDOW)}}},
      {"check box, unchecked", DFC_BUTTON, DFCS_BUTTONCHECK, {0, 0, 20, 20}, black, white,
       {{{3, 8}, Sys(COLOR_WINDOW)}, {{14, 10}, white}}},
      {"check box, inactive", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, {0, 0, 20, 20},
       black, white, {{{3, 8}, Sys(COLOR_GRAYTEXT)}, {{9, 12}, Sys(COLOR_3DFACE)}}},
      {"menu check, white on black", DFC_MENU, DFCS_MENUCHECK, {0, 0, 13, 13}, white, black,
       {{{3, 5}, white}, {{0, 0}, black}, {{9, 3}, white}}},
      {"scroll down", DFC_SCROLL, DFCS_SCROLLDOWN, {0, 0, 16, 16}, black, white,
       {{{7, 9}, Sys(COLOR_BTNTEXT)}, {{4, 6}, Sys(COLOR_BTNTEXT)}, {{4, 7}, Sys(COLOR_3DFACE)},
        {{0, 0}, Sys(COLOR_3DLIGHT)}}},
      {"combo box arrow, pushed", DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_PUSHED, {0, 0, 16, 16}, black, white,
       {{{8, 10}, Sys(COLOR_BTNTEXT)}, {{0, 0}, Sys(COLOR_3DSHADOW)}}},
      {"scroll down, inactive", DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE, {0, 0, 16, 16}, black, white,
       {{{7, 9}, Sys(COLOR_3DSHADOW)}, {{8, 10}, Sys(COLOR_3DHIGHLIGHT)}}},
      {"transparent arrow leaves the face", DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_FLAT | DFCS_TRANSPARENT,
       {0, 0, 16, 16}, black, white, {{{2, 2}, white}, {{7, 9}, Sys(COLOR_BTNTEXT)}}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new white image for each case, so pixels outside a control, such as (14,10) beside the
    // check box, must still read white.
    Pixels image(24, 24);
    SetTextColor(image.dc(), c.textColour);
    SetBkColor(image.dc(), c.bkColour);
    // The call takes a rectangle it may change, so it gets a copy and the table stays constant.
    RECT r = c.rect;
    ASSERT_TRUE(DrawFrameControl(image.dc(), &r, c.type, c.state));
    for (const auto& [point, colour] : c.pixels)
      EXPECT_EQ(image.At(point.x, point.y), colour) << point.x << "," << point.y;
  }
}

TEST(DrawFrameControl, AdjustRectGivesTheFaceAndBadCallsFail) {
  Pixels image(24, 24);
  RECT r{0, 0, 20, 20};
  // DFCS_ADJUSTRECT writes the area inside the edges back into r: two pixels off each side of 0 to
  // 20 leave 2 to 18.
  ASSERT_TRUE(DrawFrameControl(image.dc(), &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
  EXPECT_EQ(r, (RECT{2, 2, 18, 18}));
  EXPECT_FALSE(DrawFrameControl(image.dc(), &r, 99, 0));
  EXPECT_FALSE(DrawFrameControl(image.dc(), nullptr, DFC_BUTTON, DFCS_BUTTONPUSH));
  // The handle is a bare number that no create call returned; both drawing functions must answer
  // FALSE for it.
  EXPECT_FALSE(DrawFrameControl(reinterpret_cast<HDC>(0x1234), &r, DFC_BUTTON, DFCS_BUTTONPUSH));
  EXPECT_FALSE(DrawEdge(reinterpret_cast<HDC>(0x1234), &r, EDGE_RAISED, BF_RECT));
}

// The focus rectangle is drawn with xor, so the second call must undo the first exactly. The whole
// image is compared, so a stray pixel outside the rectangle would show too.
TEST(DrawFocusRect, DrawnTwiceLeavesThePictureAsItWas) {
  Pixels image(12, 12, RGB(10, 200, 30));
  RECT r{1, 1, 11, 11};
  ASSERT_TRUE(DrawFocusRect(image.dc(), &r));
  EXPECT_NE(image.At(1, 1), RGB(10, 200, 30));
  ASSERT_TRUE(DrawFocusRect(image.dc(), &r));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(image.At(x, y), RGB(10, 200, 30)) << x << "," << y;
}

TEST(DrawState, DisabledTextIsEmbossedAndTheDcIsLeftAsItWas) {
  HDC dc = platform::CreateRecordingDC(100, 100);
  SetTextColor(dc, RGB(1, 2, 3));
  // Setting the colour is itself recorded, so the recording is emptied to leave just the calls
  // DrawStateW makes.
  platform::ClearRecording(dc);
  // A length of 0 means up to the terminating null, and a size of 0 by 0 has the text measured:
  // three characters of 8 pixels make 24, so x runs from 5 to 29. The highlight goes first, one
  // pixel right and down, and the shadow text over it; in the other order the highlight would
  // cover part of the text.
  ASSERT_TRUE(DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"A&B"), 0, 5, 6, 0, 0,
                         DST_TEXT | DSS_DISABLED));
  // The fixed metrics: 8 pixels per unit, 16 high; the ampersand is an ordinary character.
  const std::vector<std::string> expected = {
      "SaveDC()",
      "SetBkMode(TRANSPARENT)",
      "SetTextAlign(TA_LEFT|TA_TOP)",
      "SetTextColor(RGB(255,255,255))",
      "ExtTextOutW(6,7,0x4,(6,7,30,23),\"A&B\")",
      "SetTextColor(RGB(160,160,160))",
      "ExtTextOutW(5,6,0x4,(5,6,29,22),\"A&B\")",
      "RestoreDC(1)",
  };
  EXPECT_EQ(platform::RecordedLines(dc), expected);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));

  platform::ClearRecording(dc);
  ASSERT_TRUE(DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"&Help"), 0, 0, 0, 0, 0, DST_PREFIXTEXT));
  const std::vector<std::string> lines = platform::RecordedLines(dc);
  // Asserted so that lines[4] exists. The rectangle there is 32 wide, four letters of 8, as the
  // ampersand only marks a prefix.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], "DrawTextW(\"&Help\",(0,0,32,16),0x120)") << "measured without the prefix";

  platform::ClearRecording(dc);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  // DSS_MONO gives the text the brush's colour, and a length of 1 draws just the "A" of "AB".
  ASSERT_TRUE(DrawStateW(dc, brush, nullptr, reinterpret_cast<LPARAM>(u"AB"), 1, 0, 0, 0, 0,
                         DST_TEXT | DSS_MONO));
  DeleteObject(brush);
  const std::string text = platform::RecordingOf(dc)->Text();
  EXPECT_NE(text.find("SetTextColor(RGB(9,9,9))"), std::string::npos);
  EXPECT_NE(text.find("\"A\")"), std::string::npos) << "wData is the length";
  DeleteDC(dc);
}

TEST(DrawState, BitmapsEmbossMonoAndCopy) {
  const COLORREF w = RGB(255, 255, 255);
  const COLORREF k = RGB(0, 0, 0);
  // White with one black pixel in the middle. Drawn at (5,5), that pixel lands on (6,6), while
  // (5,5) shows what becomes of white.
  HBITMAP bitmap = MakeBitmap({{w, w, w}, {w, k, w}, {w, w, w}});
  const COLORREF face = Sys(COLOR_3DFACE);
  {
    Pixels image(12, 12, face);
    // The black pixel is drawn twice: in the shadow colour at its own place, (6,6), and in the
    // highlight colour one pixel right and down, at (7,7).
    ASSERT_TRUE(DrawStateW(image.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 5, 5, 0, 0,
                           DST_BITMAP | DSS_DISABLED));
    EXPECT_EQ(image.At(6, 6), Sys(COLOR_3DSHADOW));
    EXPECT_EQ(image.At(7, 7), Sys(COLOR_3DHIGHLIGHT));
    EXPECT_EQ(image.At(5, 5), face) << "white is the background: left out";
  }
  {
    Pixels image(12, 12, face);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The bitmap serves as a mask here: its black pixel takes the brush and its white ones leave
    // the face showing.
    ASSERT_TRUE(DrawStateW(image.dc(), red, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 5, 5, 0, 0,
                           DST_BITMAP | DSS_MONO));
    DeleteObject(red);
    EXPECT_EQ(image.At(6, 6), RGB(255, 0, 0));
    EXPECT_EQ(image.At(5, 5), face);
  }
  {
    Pixels image(12, 12, face);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Image and brush alternate from pixel to pixel: (5,5) and its diagonal neighbour (6,6) keep
    // the image, while (6,5) between them turns red.
    ASSERT_TRUE(DrawStateW(image.dc(), red, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 5, 5, 0, 0,
                           DST_BITMAP | DSS_UNION));
    DeleteObject(red);
    EXPECT_EQ(image.At(5, 5), w) << "every other pixel keeps the image";
    EXPECT_EQ(image.At(6, 5), RGB(255, 0, 0)) << "and the others take the brush";
    EXPECT_EQ(image.At(6, 6), k);
  }
  {
    Pixels image(12, 12, face);
    // A size of 2 by 2 keeps columns and rows 5 and 6. With no state flag white is drawn like
    // other colours, so the face at (7,7) proves the cut.
    ASSERT_TRUE(DrawStateW(image.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 5, 5, 2, 2,
                           DST_BITMAP));
    EXPECT_EQ(image.At(5, 5), w);
    EXPECT_EQ(image.At(6, 6), k);
    EXPECT_EQ(image.At(7, 7), face) << "cut to cx x cy";
  }
  // The four blocks share the bitmap, and DrawStateW leaves it to the caller, so it goes after the
  // last of them.
  DeleteObject(bitmap);
}

// Draws at (0,0) whatever the position, so it relies on DrawStateW to bring the origin to the
// image's place; that is why (4,4) turns black below.
BOOL DrawCorner(HDC dc, LPARAM, WPARAM, int, int) {
  RECT r{0, 0, 2, 2};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  return TRUE;
}

TEST(DrawState, ComplexImagesComeFromTheCallback) {
  const COLORREF face = Sys(COLOR_3DFACE);
  Pixels image(12, 12, face);
  ASSERT_TRUE(DrawStateW(image.dc(), nullptr, DrawCorner, 0, 0, 4, 4, 3, 3, DST_COMPLEX));
  EXPECT_EQ(image.At(4, 4), RGB(0, 0, 0));
  EXPECT_EQ(image.At(3, 3), face);
  // The corner covers 8 to 9 both ways and its highlight copy 9 to 10, so (8,8) can only be shadow
  // and (10,10) only highlight.
  ASSERT_TRUE(DrawStateW(image.dc(), nullptr, DrawCorner, 0, 0, 8, 8, 3, 3, DST_COMPLEX | DSS_DISABLED));
  EXPECT_EQ(image.At(8, 8), Sys(COLOR_3DSHADOW));
  EXPECT_EQ(image.At(10, 10), Sys(COLOR_3DHIGHLIGHT));

  EXPECT_FALSE(DrawStateW(image.dc(), nullptr, nullptr, 0, 0, 0, 0, 3, 3, DST_COMPLEX));
  EXPECT_FALSE(DrawStateW(image.dc(), nullptr, nullptr, 0, 0, 0, 0, 0, 0, DST_TEXT)) << "no text";
  EXPECT_FALSE(DrawStateW(image.dc(), nullptr, nullptr, 1, 0, 0, 0, 0, 0, DST_ICON));
  EXPECT_FALSE(DrawStateW(image.dc(), nullptr, nullptr, 0x999, 0, 0, 0, 0, 0, DST_BITMAP));
  // 1 << 20 each way makes 2 to the power of 40 pixels, more than a 32-bit count can hold, so the
  // call has to refuse the size.
  EXPECT_FALSE(DrawStateW(image.dc(), nullptr, DrawCorner, 0, 0, 0, 0, 1 << 20, 1 << 20, DST_COMPLEX | DSS_MONO))
      << "far too large to compose";
}

}  // namespace
