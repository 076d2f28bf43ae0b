/*
 * Checks the rectangle, point, size, colour and resource id types by comparing their results with
 * values worked out by hand. Several tests walk a table of cases and label each row through
 * SCOPED_TRACE, so a failure tells which row broke. The cases centre on the edges: empty and
 * reversed rectangles, coordinates at the limits of int, colour parts out of range, and ids that
 * are numbers carried in a pointer. The tests change no shared state, so they can run in any
 * order.
 */
#include "platform/owl/geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"

namespace {

// The ends of the coordinate range, for the cases where a result must stop at the limit instead of
// wrapping round.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Two rectangles, what they have in common, what holds both, and whether they meet.
struct PairCase {
  const char* name;
  TRect a;
  TRect b;
  // What & gives. When the two share no area this is the null rectangle, not a zero-width or
  // reversed remnant.
  TRect common;
  // What | gives: the smallest rectangle round both. An empty operand adds nothing, so {50, 50,
  // 50, 60} does not stretch {0, 0, 10, 10}.
  TRect both;
  bool intersects;
};

// The common part has the larger left and top and the smaller right and bottom: {0, 0, 10, 10}
// with {5, 5, 20, 20} gives {5, 5, 10, 10}. With {10, 0, 20, 10} the same rule gives left 10 and
// right 10, which has no width, so null is expected.
const PairCase kPairs[] = {
    {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}, true},
    {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}, true},
    {"sharing only an edge: right is outside", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10},
     false},
    {"apart", {0, 0, 10, 10}, {30, 30, 40, 40}, {}, {0, 0, 40, 40}, false},
    {"an empty one counts for nothing", {0, 0, 10, 10}, {50, 50, 50, 60}, {}, {0, 0, 10, 10},
     false},
    {"the wrong way round is empty", {10, 10, 0, 0}, {0, 0, 10, 10}, {}, {0, 0, 10, 10}, false},
    {"two empty ones give null", {5, 5, 5, 5}, {7, 7, 3, 3}, {}, {}, false},
    {"negative coordinates", {-10, -10, 0, 0}, {-5, -20, 5, -5}, {-5, -10, 0, -5},
     {-10, -20, 5, 0}, true},
    {"one pixel", {3, 3, 4, 4}, {0, 0, 10, 10}, {3, 3, 4, 4}, {0, 0, 10, 10}, true},
};

// Runs each pair in both orders, since the answer must not depend on which side an operand stands,
// and then through the compound operators.
TEST(OwlGeometry, RectPairs) {
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a & c.b, c.common);
    EXPECT_EQ(c.b & c.a, c.common);
    EXPECT_EQ(c.a | c.b, c.both);
    EXPECT_EQ(c.b | c.a, c.both);
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
    EXPECT_EQ(c.b.Touches(c.a), c.intersects);
    TRect r = c.a;
    r &= c.b;
    EXPECT_EQ(r, c.common);
    // Set afresh, because &= has already overwritten r with the common part.
    r = c.a;
    r |= c.b;
    EXPECT_EQ(r, c.both);
  }
}

// Left and top are inside, right and bottom outside.
TEST(OwlGeometry, RectContainsItsTopLeftButNotItsBottomRight) {
  struct Case {
    TPoint p;
    bool inside;
  };
  const TRect r(10, 20, 30, 40);
  // The last point inside is (29, 39), one short of right and bottom; each outside point fails on
  // a single edge.
  const Case kCases[] = {{{10, 20}, true},  {{29, 39}, true},  {{30, 20}, false},
                         {{10, 40}, false}, {{9, 25}, false},  {{15, 19}, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(r.Contains(c.p), c.inside);
  }
  // Reversed edges make the rectangle empty, so even a point that lies between them is outside.
  EXPECT_FALSE(TRect(10, 10, 0, 0).Contains(TPoint(5, 5)));
  // An equal rectangle is contained although its corner (30, 40) is not a point inside; one more
  // column on the right is already too much.
  EXPECT_TRUE(r.Contains(TRect(10, 20, 30, 40)));
  EXPECT_FALSE(r.Contains(TRect(10, 20, 31, 40)));
  EXPECT_FALSE(r.Contains(TRect(15, 25, 15, 25)));  // an empty rectangle lies nowhere
}

TEST(OwlGeometry, RectShapeQueries) {
  struct Case {
    const char* name;
    TRect r;
    // Right minus left with its sign kept: 1 - 11 = -10 for a reversed rectangle. A difference too
    // large for an int is held at kMax.
    int width;
    int height;
    // True as soon as one extent is zero or negative, so {11, 2, 1, 22} is empty although its
    // height is 20.
    bool empty;
    // Narrower than empty: {1, 5, 9, 5} has no area and still is not null.
    bool null;
    // Each axis is put in order by itself, so {11, 2, 1, 22} has only its x values swapped.
    TRect normalized;
  };
  const Case kCases[] = {
      {"proper", {1, 2, 11, 22}, 10, 20, false, false, {1, 2, 11, 22}},
      {"null", {}, 0, 0, true, true, {}},
      {"no height", {1, 5, 9, 5}, 8, 0, true, false, {1, 5, 9, 5}},
      {"wrong way round", {11, 22, 1, 2}, -10, -20, true, false, {1, 2, 11, 22}},
      {"only x reversed", {11, 2, 1, 22}, -10, 20, true, false, {1, 2, 11, 22}},
      {"the whole range saturates", {kMin, kMin, kMax, kMax}, kMax, kMax, false, false,
       {kMin, kMin, kMax, kMax}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.r.Width(), c.width);
    EXPECT_EQ(c.r.Height(), c.height);
    EXPECT_EQ(c.r.Size(), TSize(c.width, c.height));
    EXPECT_EQ(c.r.IsEmpty(), c.empty);
    EXPECT_EQ(c.r.IsNull(), c.null);
    EXPECT_EQ(c.r.Normalized(), c.normalized);
  }
}

// Offset, Inflate and MoveTo change their object, so they work on copies of r; OffsetBy,
// InflatedBy and MovedTo return a new rectangle and leave r as it was.
TEST(OwlGeometry, RectMovesAndGrows) {
  struct Case {
    const char* name;
    TRect result;
    TRect expected;
  };
  const TRect r(10, 20, 30, 60);
  TRect moved = r;
  moved.Offset(5, -5);
  TRect grown = r;
  // Opposite edges both move out, so the width grows by 4 and the height by 6.
  grown.Inflate(2, 3);
  TRect placed = r;
  placed.MoveTo(-1, -2);
  // Saturation holds each edge by itself. Offsetting {0, 0, kMax - 1, 10} by 10 moves left to 10
  // but stops right at kMax, so the width is not kept there.
  const Case kCases[] = {
      {"Offset", moved, {15, 15, 35, 55}},
      {"OffsetBy", r.OffsetBy(-10, -20), {0, 0, 20, 40}},
      {"plus a size", r + TSize(1, 1), {11, 21, 31, 61}},
      {"minus a size", r - TSize(1, 1), {9, 19, 29, 59}},
      {"Inflate", grown, {8, 17, 32, 63}},
      {"InflatedBy a negative size shrinks", r.InflatedBy(TSize(-5, -10)), {15, 30, 25, 50}},
      {"MoveTo keeps the size", placed, {-1, -2, 19, 38}},
      {"MovedTo", r.MovedTo(100, 100), {100, 100, 120, 140}},
      {"from a point and a size", TRect(TPoint(3, 4), TSize(10, 20)), {3, 4, 13, 24}},
      {"from two points", TRect(TPoint(3, 4), TPoint(10, 20)), {3, 4, 10, 20}},
      {"offsets saturate", TRect(0, 0, kMax - 1, 10).OffsetBy(10, 0), {10, 0, kMax, 10}},
      {"inflation saturates", TRect(kMin + 1, 0, 0, 1).InflatedBy(5, 0), {kMin, 0, 5, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, c.expected);
  }
  EXPECT_EQ(r.TopLeft(), TPoint(10, 20));
  EXPECT_EQ(r.BottomRight(), TPoint(30, 60));
  EXPECT_EQ(r.TopRight(), TPoint(30, 20));
  EXPECT_EQ(r.BottomLeft(), TPoint(10, 60));
}

TEST(OwlGeometry, PointAndSizeArithmetic) {
  TPoint p(3, 4);
  EXPECT_EQ(p + TSize(1, 2), TPoint(4, 6));
  EXPECT_EQ(p - TSize(1, 2), TPoint(2, 2));
  EXPECT_EQ(p + TPoint(10, 10), TPoint(13, 14));
  // The difference of two points is a size, while a point plus a size or another point stays a
  // point.
  EXPECT_EQ(TPoint(10, 10) - p, TSize(7, 6));
  EXPECT_EQ(-p, TPoint(-3, -4));
  EXPECT_EQ(p.OffsetBy(-3, -4), TPoint());
  p.Offset(1, 1);
  EXPECT_EQ(p, TPoint(4, 5));
  // From (4, 5) this gives (5, 6), so taking off (5, 6) comes back to the origin.
  p += TSize(1, 1);
  p -= TSize(5, 6);
  EXPECT_EQ(p, TPoint(0, 0));
  EXPECT_EQ(TSize(3, 4) + TSize(1, 1), TSize(4, 5));
  EXPECT_EQ(TSize(3, 4) - TSize(1, 1), TSize(2, 3));
  EXPECT_EQ(-TSize(kMin, 1), TSize(kMax, -1));  // saturates rather than overflowing
  EXPECT_EQ(TPoint(kMax, 0).OffsetBy(1, 0), TPoint(kMax, 0));
  // The Windows structures convert both ways.
  const POINT raw = TPoint(7, 8);
  EXPECT_EQ(TPoint(raw), TPoint(7, 8));
  const RECT rawRect = TRect(1, 2, 3, 4);
  // The parentheses round the braced RECT keep its commas from splitting the macro's arguments.
  EXPECT_EQ(rawRect, (RECT{1, 2, 3, 4}));
}

TEST(OwlGeometry, ColorPartsAndConstants) {
  const TColor c(10, 20, 30);
  EXPECT_EQ(c.GetValue(), RGB(10, 20, 30));
  // A COLORREF keeps red in the lowest byte, then green, then blue: 10, 20 and 30 are 0x0A, 0x14
  // and 0x1E, which reads 0x001E140A.
  EXPECT_EQ(static_cast<COLORREF>(c), 0x001E140Au);
  EXPECT_EQ(c.Red(), 10);
  EXPECT_EQ(c.GetGreen(), 20);
  EXPECT_EQ(c.Blue(), 30);
  EXPECT_EQ(TColor(RGB(10, 20, 30)), c);
  EXPECT_EQ(TColor(300, -5, 128).GetValue(), RGB(255, 0, 128));  // parts are clamped
  EXPECT_EQ(TColor::LtGray.GetValue(), RGB(192, 192, 192));
  EXPECT_EQ(TColor::LtRed.GetValue(), RGB(255, 0, 0));
  EXPECT_EQ(TColor::White.GetValue(), 0x00FFFFFFu);
  EXPECT_EQ(TColor().GetValue(), TColor::Black.GetValue());
  EXPECT_FALSE(c.IsSysColor());
  // -1 stands for no system index, as 0 is a valid one.
  EXPECT_EQ(c.Index(), -1);
  EXPECT_TRUE(TColor::None.IsSpecialColor());
  EXPECT_TRUE(TColor::Transparent.IsSpecialColor());
  EXPECT_FALSE(TColor::None.IsSysColor());
  EXPECT_NE(TColor::None, TColor::Transparent);
}

TEST(OwlGeometry, SystemColorsAreLookedUpWhenUsed) {
  struct Case {
    const TColor& color;
    int index;
  };
  const Case kCases[] = {{TColor::Sys3dFace, COLOR_3DFACE},    {TColor::SysBtnText, COLOR_BTNTEXT},
                         {TColor::SysWindow, COLOR_WINDOW},    {TColor::SysHighlight, COLOR_HIGHLIGHT},
                         {TColor::SysInfoBk, COLOR_INFOBK},    {TColor::Sys3dDkShadow, COLOR_3DDKSHADOW},
                         {TColor::SysScrollbar, COLOR_SCROLLBAR}, {TColor::SysMenuBar, COLOR_MENUBAR}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(c.color.IsSysColor());
    EXPECT_EQ(c.color.Index(), c.index);
    // Compared with what GetSysColor answers at this moment, so the test holds under whatever
    // colour scheme is set.
    EXPECT_EQ(c.color.GetValue(), GetSysColor(c.index));
    EXPECT_EQ(static_cast<COLORREF>(c.color), GetSysColor(c.index));
    EXPECT_EQ(c.color.Red(), GetRValue(GetSysColor(c.index)));
    // A system colour equals itself only, not the value it has now.
    EXPECT_NE(c.color, TColor(GetSysColor(c.index)));
  }
  // Two names for one colour: COLOR_BTNFACE and COLOR_3DFACE are the same index in Windows.
  EXPECT_EQ(TColor::SysBtnFace, TColor::Sys3dFace);
  EXPECT_EQ(TColor::FromSysColor(COLOR_WINDOW), TColor::SysWindow);
}

TEST(OwlGeometry, ResIdIsANumberOrAText) {
  const TResId number(101);
  EXPECT_FALSE(number.IsString());
  EXPECT_EQ(number.GetInt(), 101);
  // MAKEINTRESOURCEW puts the number in the low word of a pointer and leaves the upper bits zero,
  // which is how IS_INTRESOURCE tells it from the address of a text.
  EXPECT_EQ(static_cast<LPCWSTR>(number), MAKEINTRESOURCEW(101));
  EXPECT_TRUE(IS_INTRESOURCE(number));

  // The text is kept even when the one it was made from goes.
  TResId text = [] {
    // name is destroyed when the lambda returns, so an id that kept just the pointer would dangle
    // in the checks below.
    std::u16string name = u"IDD_SETTINGS";
    return TResId(name.c_str());
  }();
  EXPECT_TRUE(text.IsString());
  // A text answers 0 here, so it takes IsString to tell what kind of id it is.
  EXPECT_EQ(text.GetInt(), 0);
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(text)), u"IDD_SETTINGS");
  EXPECT_FALSE(IS_INTRESOURCE(text));

  // A number passed as a pointer stays a number.
  const TResId fromPointer(MAKEINTRESOURCEW(7));
  EXPECT_FALSE(fromPointer.IsString());
  EXPECT_EQ(fromPointer, TResId(7));
  EXPECT_EQ(TResId(nullptr), TResId());
  // The text is not parsed, so an id spelled "7" differs from the number 7.
  EXPECT_NE(TResId(u"7"), TResId(7));
}

}  // namespace
