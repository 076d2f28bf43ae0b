/*
 * Exercises the GDI layer through a recording device context, which logs calls as text lines
 * instead of painting, and checks what the calls return and which state they leave. The fixture
 * gives its tests a fresh 400 by 300 DC; a test draws on it, then either compares the log or
 * queries metrics, mapping, clipping and selections. Order matters throughout: a mapping mode is
 * set before its extents, saves are paired with restores, and selections decide what later calls
 * measure or log. The plain tests at the regions, bad handles and device capabilities create their
 * own objects and free them at the end.
 */
#include "platform/gdi/gdi_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"

namespace {

using Lines = std::vector<std::string>;

// Owns one recording DC per test, so modes, selections and saved levels cannot leak from one test
// into the next.
class RecordingDc : public ::testing::Test {
 protected:
  void SetUp() override { dc_ = platform::CreateRecordingDC(400, 300); }
  void TearDown() override { DeleteDC(dc_); }
  // Reads the log and then empties it, so a second call returns just the lines recorded since the
  // first. Clearing before reading would lose them.
  Lines Take() {
    Lines lines = platform::RecordedLines(dc_);
    platform::ClearRecording(dc_);
    return lines;
  }
  HDC dc_ = nullptr;
};

// One long sequence is compared as a whole, which pins the order of the lines as well as their
// text. Calls that take no DC, such as CreatePen and CreateSolidBrush, leave no line.
TEST_F(RecordingDc, LogsEveryCallWithItsArguments) {
  HPEN dot = CreatePen(PS_DOT, 0, RGB(255, 175, 175));
  HGDIOBJ oldPen = SelectObject(dc_, dot);
  MoveToEx(dc_, 10, 20, nullptr);
  LineTo(dc_, 10, 30);
  SetROP2(dc_, R2_NOTXORPEN);
  HBRUSH band = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc_, band);
  Rectangle(dc_, 5, 0, 9, 99);
  SetROP2(dc_, R2_COPYPEN);
  // Putting the first pen back logs that pen's own description, so this also pins the default pen
  // as solid, width 0 and black.
  SelectObject(dc_, oldPen);
  const POINT line[] = {{0, 0}, {5, 5}, {9, 1}};
  Polyline(dc_, line, 3);
  const POINT pairs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // Splits the four points into two runs of two, which the log shows as two bracketed groups.
  const DWORD counts[] = {2, 2};
  PolyPolyline(dc_, pairs, counts, 2);
  const UINT old = SetTextAlign(dc_, TA_CENTER | TA_TOP);
  TextOutW(dc_, 50, 40, u"You forgot", 10);
  // The old value is the DC's starting alignment, so the line logged here reveals the default,
  // left and top.
  SetTextAlign(dc_, old);
  SetBkMode(dc_, TRANSPARENT);
  const RECT face{0, 0, 20, 10};
  // A system colour index plus one may stand in for a brush handle; the plus one keeps index 0
  // distinct from a null handle. The log shows the resolved colour, not the index.
  FillRect(dc_, &face, reinterpret_cast<HBRUSH>(uintptr_t{COLOR_BTNFACE + 1}));
  // The options are logged as a raw number: ETO_OPAQUE 2 and ETO_CLIPPED 4 give 0x6. The quote
  // inside the text must come out escaped so that the logged string stays unambiguous.
  ExtTextOutW(dc_, 3, 4, ETO_OPAQUE | ETO_CLIPPED, &face, u"a\"b", 3, nullptr);
  RECT text{0, 0, 100, 20};
  // A length of -1 means the text runs to its terminator. The format is logged as 0x25, from 1 for
  // centre, 4 for vertical centre and 0x20 for single line.
  DrawTextW(dc_, u"Hi", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SaveDC(dc_);
  IntersectClipRect(dc_, 1, 2, 3, 4);
  RestoreDC(dc_, -1);
  EXPECT_EQ(Take(), (Lines{
                        "SelectObject(pen PS_DOT 0 RGB(255,175,175))",
                        "MoveToEx(10,20)",
                        "LineTo(10,30)",
                        "SetROP2(R2_NOTXORPEN)",
                        "SelectObject(brush BS_SOLID RGB(0,0,255))",
                        "Rectangle(5,0,9,99)",
                        "SetROP2(R2_COPYPEN)",
                        "SelectObject(pen PS_SOLID 0 RGB(0,0,0))",
                        "Polyline((0,0),(5,5),(9,1))",
                        "PolyPolyline([(0,0),(1,1)],[(2,2),(3,3)])",
                        "SetTextAlign(TA_CENTER|TA_TOP)",
                        "TextOutW(50,40,\"You forgot\")",
                        "SetTextAlign(TA_LEFT|TA_TOP)",
                        "SetBkMode(TRANSPARENT)",
                        "FillRect((0,0,20,10),brush BS_SOLID RGB(240,240,240))",
                        "ExtTextOutW(3,4,0x6,(0,0,20,10),\"a\\\"b\")",
                        "DrawTextW(\"Hi\",(0,0,100,20),0x25)",
                        "SaveDC()",
                        "IntersectClipRect(1,2,3,4)",
                        "RestoreDC(-1)",
                    }));
  DeleteObject(dot);
  DeleteObject(band);
}

// The metrics are plain arithmetic on the height, independent of installed fonts. The sign is
// dropped and 0 becomes 16; the ascent is four fifths, rounded, and the average width is half,
// rounded down but at least 1. For -83 that gives 83, then 66.4 to 66, then 41.5 to 41.
TEST_F(RecordingDc, FixedFontMetricsFollowTheHeight) {
  struct Case {
    LONG lfHeight;
    LONG height, ascent, average;
  };
  const Case kCases[] = {
      {-13, 13, 10, 6}, {16, 16, 13, 8}, {0, 16, 13, 8}, {-1, 1, 1, 1}, {-83, 83, 66, 41},
  };
  for (const Case& c : kCases) {
    HFONT font = CreateFontW(c.lfHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             u"MS Shell Dlg 2");
    HGDIOBJ old = SelectObject(dc_, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(tm.tmHeight, c.height) << c.lfHeight;
    EXPECT_EQ(tm.tmAscent, c.ascent) << c.lfHeight;
    EXPECT_EQ(tm.tmDescent, c.height - c.ascent) << c.lfHeight;
    EXPECT_EQ(tm.tmAveCharWidth, c.average) << c.lfHeight;
    EXPECT_EQ(tm.tmExternalLeading, 0);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"abcd", 4, &extent));
    EXPECT_EQ(extent.cx, 4 * c.average) << c.lfHeight;
    EXPECT_EQ(extent.cy, c.height) << c.lfHeight;
    SelectObject(dc_, old);
    DeleteObject(font);
  }
  // Under a mapping that doubles, the same font is twice as big on the device and as big in
  // logical units.
  HFONT font =
      CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  SelectObject(dc_, font);
  // The mode has to change first, because extents set under MM_TEXT have no effect. A window of 1
  // against a viewport of 2 then makes a logical unit two pixels.
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 1, 1, nullptr);
  SetViewportExtEx(dc_, 2, 2, nullptr);
  SIZE extent{};
  // The 10-unit font is 20 pixels high here with characters 10 pixels wide; two of them make 20
  // pixels, which is 10 logical units again.
  GetTextExtentPoint32W(dc_, u"ab", 2, &extent);
  EXPECT_EQ(extent.cx, 10);
  EXPECT_EQ(extent.cy, 10);
  INT fit = 0;
  INT dx[4];
  // With 5 units a character, two end at 10 and a third would end at 15, past the limit of 12. The
  // running widths are still filled in for the whole string, so the fourth entry is 20.
  GetTextExtentExPointW(dc_, u"abcd", 4, 12, &fit, dx, &extent);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[3], 20);
  SelectObject(dc_, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(RecordingDc, DrawTextMeasuresLinesWordsAndPrefixes) {
  HFONT font = CreateFontW(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  SelectObject(dc_, font);  // 10 high, every character 5 wide
  struct Case {
    const char16_t* text;
    LONG width;
    UINT format;
    RECT expected;
    int height;
  };
  // At width 25 "aa bb" fits exactly, so the right edge counts as inside; at 24 it breaks and each
  // word takes a line. Under DT_SINGLELINE the line break adds no width, leaving six characters or
  // 30 units. A lone & is dropped and a doubled one counts once, so "&File &&" also measures 30.
  // After "a" the tab runs to 40, and "b" ends at 45.
  const Case kCases[] = {
      {u"aa bb cc", 100, DT_WORDBREAK, {0, 0, 40, 10}, 10},
      {u"aa bb cc", 25, DT_WORDBREAK, {0, 0, 25, 20}, 20},
      {u"aa bb cc", 24, DT_WORDBREAK, {0, 0, 10, 30}, 30},
      {u"abcdefgh ab", 10, DT_WORDBREAK, {0, 0, 40, 20}, 20},  // the long word stands alone
      {u"one\r\ntwo\nthree", 0, 0, {0, 0, 25, 30}, 30},
      {u"one\r\ntwo", 0, DT_SINGLELINE, {0, 0, 30, 10}, 10},
      {u"&File &&", 0, 0, {0, 0, 30, 10}, 10},
      {u"&File", 0, DT_NOPREFIX, {0, 0, 25, 10}, 10},
      {u"a\tb", 0, DT_EXPANDTABS, {0, 0, 45, 10}, 10},  // the tab stop is 8 average widths
      {u"", 50, DT_WORDBREAK, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : kCases) {
    RECT r{0, 0, c.width, 0};
    // DT_CALCRECT turns the call into a measurement: the rectangle is rewritten to fit the text
    // and the height is returned. The width passed in matters just for word breaking, which is why
    // other rows can pass 0.
    EXPECT_EQ(DrawTextW(dc_, c.text, -1, &r, c.format | DT_CALCRECT), c.height)
        << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(r, c.expected) << platform::Utf16ToUtf8(c.text);
  }
  // Centred in one line: the answer is the offset of the text's bottom from the top.
  RECT box{0, 0, 100, 40};
  // The 10-high line is centred in 40, so it starts at (40 - 10) / 2 = 15 and ends at 25. Aligned
  // to the bottom it ends at 40.
  EXPECT_EQ(DrawTextW(dc_, u"x", 1, &box, DT_SINGLELINE | DT_VCENTER), 25);
  EXPECT_EQ(DrawTextW(dc_, u"x", 1, &box, DT_SINGLELINE | DT_BOTTOM), 40);
  EXPECT_EQ(DrawTextW(dc_, u"x", 1, nullptr, 0), 0);
  SelectObject(dc_, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// Logical sizes beyond the int range (a mapping that shrinks a great deal, as a metafile's
// bytes may set) pile up at its end instead of wrapping round.
TEST_F(RecordingDc, TextExtentsBeyondTheIntRangeSaturate) {
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 1 << 30, 1 << 30, nullptr);
  SetViewportExtEx(dc_, 1, 1, nullptr);  // a device pixel is 2^30 logical units
  RECT r{0, 0, 0, 0};
  // Two device pixels already make 2^31 logical units, one more than INT32_MAX, so two lines of a
  // single pixel each are enough to saturate the height.
  EXPECT_EQ(DrawTextW(dc_, u"a\tb\nc", -1, &r, DT_CALCRECT | DT_EXPANDTABS), INT32_MAX);
  EXPECT_EQ(r, (RECT{0, 0, INT32_MAX, INT32_MAX}));
  // The distance from top to bottom is 2^32 - 1, which does not fit an int either, so the returned
  // offset has to saturate as well.
  RECT box{0, INT32_MIN, 10, INT32_MAX};
  EXPECT_EQ(DrawTextW(dc_, u"a\tb", -1, &box, DT_SINGLELINE | DT_BOTTOM | DT_EXPANDTABS),
            INT32_MAX);
}

// A blit whose far edge lies beyond the int range ends at its end: it cannot wrap round to
// cover the DC.
TEST_F(RecordingDc, BlitsBeyondTheIntRangeEndAtItsEnd) {
  // Adding the width in 32 bits would wrap the right edge to INT32_MIN + 989, and a rectangle with
  // its edges swapped back into order would then span the whole width of the DC.
  PatBlt(dc_, INT32_MAX - 10, 0, 1000, 10, PATCOPY);
  // BLACKNESS needs no source pixels, so the source DC may be null. This is the vertical
  // counterpart of the call above.
  BitBlt(dc_, 0, INT32_MAX - 10, 10, 1000, nullptr, 0, 0, BLACKNESS);
  const RECT bounds = platform::RecordingOf(dc_)->bounds;  // both lie past the device's edge
  // Bounds are empty when either axis has its start at or past its end, so one such axis is
  // enough.
  EXPECT_TRUE(bounds.left >= bounds.right || bounds.top >= bounds.bottom)
      << bounds.left << "," << bounds.top << "," << bounds.right << "," << bounds.bottom;
}

TEST_F(RecordingDc, MappingModesMapPointsBothWays) {
  struct Case {
    int mode;
    POINT windowOrg, viewportOrg;
    SIZE windowExt, viewportExt;
    POINT logical, device;
  };
  // Device = (logical - window origin) * viewport extent / window extent + viewport origin. In the
  // second row x is 5 * 20 / 10 + 100 = 110 and y is 5 * 30 / 10 + 50 = 65. A negative window
  // extent flips the axis: 40 * 50 / -100 = -20. MM_LOMETRIC counts tenths of a millimetre with y
  // upwards, so 254 units make 96 pixels across and -96 down.
  const Case kCases[] = {
      {MM_TEXT, {5, 5}, {10, 0}, {1, 1}, {1, 1}, {5, 5}, {10, 0}},
      {MM_ANISOTROPIC, {0, 0}, {100, 50}, {10, 10}, {20, 30}, {5, 5}, {110, 65}},
      {MM_ANISOTROPIC, {10, 0}, {0, 0}, {100, -100}, {50, 50}, {30, 40}, {10, -20}},
      {MM_ISOTROPIC, {0, 0}, {0, 0}, {10, 10}, {20, 40}, {5, 5}, {10, 10}},  // the larger scale
                                                                             // gives way
      {MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {254, 254}, {96, -96}},  // 25.4 mm is an inch
  };
  for (const Case& c : kCases) {
    // Saving and restoring around each row lets it start from the default mapping, whatever the
    // row before it set.
    SaveDC(dc_);
    SetMapMode(dc_, c.mode);
    SetWindowOrgEx(dc_, c.windowOrg.x, c.windowOrg.y, nullptr);
    SetViewportOrgEx(dc_, c.viewportOrg.x, c.viewportOrg.y, nullptr);
    // A zero extent in the table means the mode's own extents are kept, as the metric row needs.
    if (c.windowExt.cx) SetWindowExtEx(dc_, c.windowExt.cx, c.windowExt.cy, nullptr);
    if (c.viewportExt.cx) SetViewportExtEx(dc_, c.viewportExt.cx, c.viewportExt.cy, nullptr);
    POINT p = c.logical;
    ASSERT_TRUE(LPtoDP(dc_, &p, 1));
    EXPECT_NEAR(p.x, c.device.x, 1) << c.mode;
    EXPECT_NEAR(p.y, c.device.y, 1) << c.mode;
    p = c.device;
    ASSERT_TRUE(DPtoLP(dc_, &p, 1));
    // The way back needs a wider tolerance: under MM_LOMETRIC one pixel covers 254 / 96, about 2.6
    // logical units, so rounding to a pixel can lose more than one unit.
    EXPECT_NEAR(p.x, c.logical.x, 3) << c.mode;
    EXPECT_NEAR(p.y, c.logical.y, 3) << c.mode;
    RestoreDC(dc_, -1);
  }
  EXPECT_EQ(SetWindowExtEx(dc_, 0, 5, nullptr), TRUE);  // MM_TEXT ignores extents
  SetMapMode(dc_, MM_ANISOTROPIC);
  // The same zero extent is refused once the mode uses extents, since it would become a divisor in
  // the mapping.
  EXPECT_EQ(SetWindowExtEx(dc_, 0, 5, nullptr), FALSE);
}

TEST_F(RecordingDc, SaveAndRestoreBringBackSelectionsModesAndClipping) {
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  const int depth = SaveDC(dc_);
  EXPECT_EQ(depth, 1);
  SelectObject(dc_, red);
  SetTextColor(dc_, RGB(1, 2, 3));
  IntersectClipRect(dc_, 10, 10, 20, 20);
  // SaveDC returns the new depth, counted from 1. This second level holds the red pen and the
  // changed text colour, so restoring it alone would not bring back the defaults.
  EXPECT_EQ(SaveDC(dc_), 2);
  SetBkColor(dc_, RGB(9, 9, 9));
  // A positive argument names an absolute level: restoring level 1 also discards level 2 above it,
  // so the defaults return in one step and the stack is left empty.
  ASSERT_TRUE(RestoreDC(dc_, depth));
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetTextColor(dc_), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc_), RGB(255, 255, 255));
  RECT box{};
  EXPECT_EQ(GetClipBox(dc_, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 400, 300}));
  EXPECT_FALSE(RestoreDC(dc_, -1));  // nothing left to restore
  EXPECT_FALSE(RestoreDC(dc_, 0));
  DeleteObject(red);
}

TEST_F(RecordingDc, ClipBoxFollowsClipCallsInLogicalUnits) {
  // Logical (0,0) is now device (100,100), which lets the checks below tell logical from device
  // coordinates.
  SetViewportOrgEx(dc_, 100, 100, nullptr);
  RECT box{};
  EXPECT_EQ(IntersectClipRect(dc_, 0, 0, 50, 40), SIMPLEREGION);
  GetClipBox(dc_, &box);
  EXPECT_EQ(box, (RECT{0, 0, 50, 40}));
  // Cutting a hole out of the middle leaves more than one rectangle, hence COMPLEXREGION. The
  // point (15,15) falls in the hole, while (5,15) lies to its left.
  EXPECT_EQ(ExcludeClipRect(dc_, 10, 10, 20, 20), COMPLEXREGION);
  EXPECT_FALSE(PtVisible(dc_, 15, 15));
  EXPECT_TRUE(PtVisible(dc_, 5, 15));
  HRGN region = CreateRectRgn(0, 0, 10, 10);  // device units
  EXPECT_EQ(SelectClipRgn(dc_, region), SIMPLEREGION);
  GetClipBox(dc_, &box);
  // The selected region replaces the earlier clip and is not shifted by the origin; read back in
  // logical units, device 0 to 10 becomes -100 to -90.
  EXPECT_EQ(box, (RECT{-100, -100, -90, -90}));
  // The result says whether a clip region is set: 1 here, and 0 after a null region has removed
  // it.
  EXPECT_EQ(GetClipRgn(dc_, region), 1);
  EXPECT_EQ(SelectClipRgn(dc_, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc_, region), 0);
  // Logical 500 is device 600, beyond the 400 by 300 surface, so nothing remains. The empty box is
  // device (0,0,0,0), which reads as -100 in logical units.
  EXPECT_EQ(IntersectClipRect(dc_, 500, 500, 600, 600), NULLREGION);
  GetClipBox(dc_, &box);
  EXPECT_EQ(box, (RECT{-100, -100, -100, -100}));
  DeleteObject(region);
}

TEST(Regions, CombineAndTest) {
  struct Case {
    int mode;
    int complexity;
    std::vector<RECT> rects;
  };
  // Squares a and b overlap in (5,5,10,10). The expected shapes are listed as horizontal bands;
  // for RGN_DIFF that is the full-width top half of a, then the left half of its lower rows.
  const Case kCases[] = {
      {RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
      {RGN_OR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_XOR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
  };
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  for (const Case& c : kCases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.complexity) << c.mode;
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : c.rects) {
      HRGN piece = CreateRectRgnIndirect(&r);
      // The destination is also a source here, so the pieces accumulate in one region. Comparing
      // regions rather than rectangle lists keeps the check on the covered area.
      CombineRgn(expected, expected, piece, RGN_OR);
      DeleteObject(piece);
    }
    EXPECT_TRUE(EqualRgn(out, expected)) << c.mode;
    DeleteObject(expected);
  }
  EXPECT_EQ(CombineRgn(out, a, b, 9), RGN_ERROR);
  // A triangle: pixels whose centres are inside.
  const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
  HRGN t = CreatePolygonRgn(triangle, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(t, 0, 0));
  // Pixel (4,4) has its centre at 4.5 + 4.5 = 9, inside the slanted edge x + y = 10; pixel (5,5)
  // reaches 11 and is outside.
  EXPECT_TRUE(PtInRegion(t, 4, 4));
  EXPECT_FALSE(PtInRegion(t, 5, 5));
  EXPECT_FALSE(PtInRegion(t, 10, 0));
  RECT box{};
  EXPECT_EQ(GetRgnBox(t, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 9, 9}));  // the last row's centre is outside
  OffsetRgn(t, 100, 0);
  EXPECT_TRUE(PtInRegion(t, 100, 0));
  EXPECT_EQ(CreatePolygonRgn(triangle, 1, ALTERNATE), nullptr);
  for (HRGN r : {a, b, out, t}) DeleteObject(r);
}

TEST_F(RecordingDc, ObjectsLiveWhileSelectedAndHandlesDieAtDelete) {
  HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  LOGPEN logPen{};
  ASSERT_EQ(GetObjectW(pen, sizeof logPen, &logPen), static_cast<int>(sizeof logPen));
  EXPECT_EQ(logPen.lopnStyle, PS_DASH);
  EXPECT_EQ(logPen.lopnColor, RGB(1, 2, 3));
  SelectObject(dc_, pen);
  // Deleting a selected pen succeeds: the handle dies, yet the DC can go on drawing until another
  // pen replaces it, as the LineTo below shows.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);  // the handle is gone at once
  EXPECT_EQ(SelectObject(dc_, pen), nullptr);
  platform::ClearRecording(dc_);
  LineTo(dc_, 1, 1);
  SelectObject(dc_, GetStockObject(WHITE_PEN));
  EXPECT_EQ(Take(), (Lines{"LineTo(1,1)", "SelectObject(pen PS_SOLID 0 RGB(255,255,255))"}));
  // Deleting a stock object reports success but leaves it alive, so shared stock handles survive a
  // careless caller.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), OBJ_BRUSH);

  LOGFONTW logFont{};
  logFont.lfHeight = -13;
  // The name fills the array completely, so the copy read back must have its last character
  // replaced by a terminator.
  for (int i = 0; i < LF_FACESIZE; ++i) logFont.lfFaceName[i] = u'x';  // no terminator
  HFONT font = CreateFontIndirectW(&logFont);
  LOGFONTW back{};
  ASSERT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfFaceName[LF_FACESIZE - 1], 0);
  EXPECT_EQ(GetObjectW(font, 4, &back), 0);
  DeleteObject(font);

  // A bitmap goes only into memory DCs, one at a time.
  HBITMAP bitmap = CreateCompatibleBitmap(dc_, 8, 4);
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(SelectObject(dc_, bitmap), nullptr);
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  EXPECT_NE(SelectObject(a, bitmap), nullptr);
  EXPECT_EQ(SelectObject(b, bitmap), nullptr);
  // Deleting the memory DC releases its selected bitmap, which is what lets b accept it
  // afterwards.
  DeleteDC(a);
  EXPECT_NE(SelectObject(b, bitmap), nullptr);
  DeleteDC(b);
  DeleteObject(bitmap);
}

TEST_F(RecordingDc, MemoryDcRecordsUnderItsTagAndDrawsItsBitmap) {
  // A memory DC made from the recording DC writes into the same log, its lines tagged [mem1]. One
  // Take therefore shows both DCs' calls in order, and the blit appears untagged because its
  // target is the recording DC.
  HDC memory = CreateCompatibleDC(dc_);
  HBITMAP bitmap = CreateCompatibleBitmap(dc_, 10, 10);
  SelectObject(memory, bitmap);
  const RECT all{0, 0, 10, 10};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetPixel(memory, 3, 4, RGB(10, 20, 30));
  BitBlt(dc_, 5, 5, 10, 10, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(memory, 3, 4), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dc_, 8, 9), CLR_INVALID);  // a recording has no pixels
  EXPECT_EQ(Take(), (Lines{"[mem1] SelectObject(bitmap 10x10x32)",
                           "[mem1] FillRect((0,0,10,10),brush BS_SOLID RGB(255,255,255))",
                           "[mem1] SetPixel(3,4,RGB(10,20,30))", "BitBlt(5,5,10,10,0,0,SRCCOPY)"}));
  DeleteDC(memory);
  DeleteObject(bitmap);
}

TEST(GdiErrors, BadHandlesAreRefused) {
  const HDC bad = reinterpret_cast<HDC>(uintptr_t{0x12345});
  // Cleared first, so the error code checked below must come from the failed call and not from
  // earlier work. The refusal value varies by function: FALSE, 0, a null handle or CLR_INVALID.
  SetLastError(0);
  EXPECT_FALSE(LineTo(bad, 1, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(Rectangle(bad, 0, 0, 1, 1));
  EXPECT_EQ(GetTextColor(bad), CLR_INVALID);
  EXPECT_EQ(SaveDC(bad), 0);
  EXPECT_FALSE(DeleteDC(bad));
  EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(GetDeviceCaps(bad, LOGPIXELSX), 0);
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(uintptr_t{0x999999})));
  EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
  const LOGBRUSH solid{BS_SOLID, 0, 0};
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr),
            nullptr);  // cosmetic is 1 wide
  // PS_ALTERNATE belongs to cosmetic pens, and the next call asks for a user style without giving
  // any dash lengths.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 1, &solid, 0, nullptr), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &solid, 0, nullptr), nullptr);
  HDC dc = platform::CreateRecordingDC(10, 10);
  EXPECT_FALSE(Polyline(dc, nullptr, 2));
  const POINT one[] = {{0, 0}};
  EXPECT_FALSE(Polyline(dc, one, 1));
  EXPECT_EQ(SetROP2(dc, 0), 0);
  // Refused calls must leave no trace in the log, or a replay or comparison would include drawing
  // that did not happen.
  EXPECT_EQ(platform::RecordedLines(dc), Lines{});
  DeleteDC(dc);
}

TEST(GdiDeviceCaps, ScreenAndMemoryDcsAnswerTheScreen) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  for (HDC dc : {screen, memory}) {
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1080);
    // The physical width agrees with the resolution: 1920 pixels at 96 per inch is 20 inches, or
    // 508 mm.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 508);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  }
  EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
  DeleteDC(memory);
  DeleteDC(screen);
}

TEST(GdiDeviceCaps, ARecordingDcTakesAScreenResolution) {
  // The third argument sets the dots per inch for both axes; zero is refused with a null DC.
  HDC dc = platform::CreateRecordingDC(100, 100, 192);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 192);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 192);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(dc);
  EXPECT_EQ(platform::CreateRecordingDC(100, 100, 0), nullptr);
}

}  // namespace
