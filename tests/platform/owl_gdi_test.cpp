/*
 * Checks the wrapper classes for pens, brushes, fonts, bitmaps and regions against the plain GDI
 * calls beneath them. The tests settle who deletes a handle, what a copy shares with its source,
 * how constructor arguments reach the GDI structures, and how invalid objects answer. Most of them
 * build an object, read it back through GetObject or a measuring method, and compare the numbers.
 * Fonts and bitmaps are measured with a recording device, so those results do not depend on a real
 * screen.
 */
#include "platform/owl/gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/gdi/gdi_recording.h"
#include "platform/owl/dc.h"
#include "platform/win32/system_metrics.h"

namespace {

// GetObjectType gives 0 for a deleted handle. The value of a deleted handle may be used again, so
// ask right after the deletion, before another object is created.
bool Alive(HGDIOBJ handle) { return GetObjectType(handle) != 0; }

// Ownership is the same for every kind of object: an owned handle goes with the object, a
// wrapped one stays, a moved one goes once, a detached one is the caller's.
TEST(OwlGdi, OwnedHandlesGoWithTheObjectWrappedOnesStay) {
  HGDIOBJ owned = nullptr;
  {
    TPen pen(TColor::LtBlue);
    // Kept outside the scope because the pen can no longer be asked once it is destroyed.
    owned = pen.GetHandle();
    EXPECT_TRUE(pen.IsOwned());
    EXPECT_TRUE(Alive(owned));
  }
  EXPECT_FALSE(Alive(owned));

  HBRUSH raw = CreateSolidBrush(RGB(1, 2, 3));
  { TBrush wrapped(raw); }
  EXPECT_TRUE(Alive(raw));
  { TBrush adopted(raw, AutoDelete); }
  // AutoDelete passes ownership to the wrapper, so the caller must not delete raw after this.
  EXPECT_FALSE(Alive(raw));

  auto font = std::make_unique<TFont>(u"Tahoma", -13);
  const HFONT fontHandle = font->GetHandle();
  TFont moved(std::move(*font));
  EXPECT_FALSE(font->IsValid());
  font.reset();  // the moved-from object deletes nothing
  EXPECT_TRUE(Alive(fontHandle));
  EXPECT_EQ(moved.GetHandle(), fontHandle);

  HGDIOBJ detached = nullptr;
  {
    TRegion region(TRect(0, 0, 5, 5));
    // After Detach the region no longer knows the handle, and the caller has to delete it, as
    // happens below.
    detached = region.Detach();
    EXPECT_FALSE(region.IsValid());
  }
  EXPECT_TRUE(Alive(detached));
  EXPECT_TRUE(DeleteObject(detached));
}

TEST(OwlGdi, CopiesOfOwnedObjectsAreNewObjectsCopiesOfWrappedOnesShare) {
  const TPen pen(TColor(10, 20, 30), 3, PS_DASH);
  const TPen penCopy(pen);
  EXPECT_NE(penCopy.GetHandle(), pen.GetHandle());
  LOGPEN a{}, b{};
  ASSERT_TRUE(pen.GetObject(a));
  ASSERT_TRUE(penCopy.GetObject(b));
  EXPECT_EQ(b.lopnStyle, a.lopnStyle);
  EXPECT_EQ(b.lopnWidth.x, 3);
  EXPECT_EQ(b.lopnColor, RGB(10, 20, 30));

  // A pen with a dash pattern of its own is an extended pen, so its copy has to be made by another
  // route than that of the simple pen above.
  const DWORD dashes[] = {4, 2};
  const LOGBRUSH green{BS_SOLID, RGB(0, 255, 0), 0};
  const TPen ext(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 5, green, 2, dashes);
  const TPen extCopy(ext);
  EXPECT_NE(extCopy.GetHandle(), ext.GetHandle());
  EXPECT_EQ(extCopy.GetObjectType(), OBJ_EXTPEN);
  LOGPEN notCosmetic{};
  // An extended pen cannot be read as a LOGPEN, and the call reports that by returning false.
  EXPECT_FALSE(extCopy.GetObject(notCosmetic));

  const TFont font(u"Tahoma", -11, 0, 0, 0, FW_BOLD);
  const TFont fontCopy(font);
  EXPECT_NE(fontCopy.GetHandle(), font.GetHandle());
  EXPECT_EQ(fontCopy.GetFaceName(), u"Tahoma");

  const TBrush stock = TBrush::FromStock(GRAY_BRUSH);
  const TBrush stockCopy(stock);
  // Sharing is right for a stock object, which nobody deletes: the copy has the same handle and
  // does not own it.
  EXPECT_EQ(stockCopy.GetHandle(), GetStockObject(GRAY_BRUSH));
  EXPECT_FALSE(stockCopy.IsOwned());

  const TRegion region(TRect(0, 0, 10, 10));
  TRegion regionCopy(region);
  // Cutting the copy shows whether the regions are separate; with a shared handle the source's box
  // would start at 5 too.
  regionCopy -= TRect(0, 0, 5, 10);
  EXPECT_EQ(region.GetRgnBox(), TRect(0, 0, 10, 10));  // the copy is a region of its own
  EXPECT_EQ(regionCopy.GetRgnBox(), TRect(5, 0, 10, 10));
}

// The long constructor keeps the window library's order: pitch and family come right after
// the weight, not last as in CreateFontW.
TEST(OwlGdi, FontFromItsNumbersInTheLibrarysOrder) {
  const TFont font(u"Courier New", -20, 8, 900, 450, FW_SEMIBOLD, FIXED_PITCH | FF_MODERN, TRUE,
                   TRUE, FALSE, SYMBOL_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                   ANTIALIASED_QUALITY);
  LOGFONTW f{};
  ASSERT_TRUE(font.GetObject(f));
  EXPECT_EQ(f.lfHeight, -20);
  EXPECT_EQ(f.lfWidth, 8);
  EXPECT_EQ(f.lfEscapement, 900);
  EXPECT_EQ(f.lfOrientation, 450);
  EXPECT_EQ(f.lfWeight, FW_SEMIBOLD);
  EXPECT_EQ(f.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
  EXPECT_EQ(f.lfItalic, TRUE);
  EXPECT_EQ(f.lfUnderline, TRUE);
  EXPECT_EQ(f.lfStrikeOut, FALSE);
  EXPECT_EQ(f.lfCharSet, SYMBOL_CHARSET);
  EXPECT_EQ(f.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(f.lfQuality, ANTIALIASED_QUALITY);
  EXPECT_EQ(font.GetFaceName(), u"Courier New");

  // From a LOGFONTW, and a face too long for it cut to 31 units and terminated.
  const TFont fromLog(f);
  LOGFONTW g{};
  ASSERT_TRUE(fromLog.GetObject(g));
  EXPECT_EQ(g.lfEscapement, 900);
  const std::u16string longFace(40, u'x');
  EXPECT_EQ(TFont(longFace.c_str()).GetFaceName(), std::u16string(31, u'x'));
  EXPECT_EQ(TFont(static_cast<LPCWSTR>(nullptr)).GetFaceName(), u"");
}

// The screen measures with the recording back end's fixed metrics: cell height |lfHeight|,
// average width half of it, widest character the height.
TEST(OwlGdi, FontMetricsComeFromTheScreen) {
  const TFont font(u"Tahoma", -14);
  EXPECT_EQ(font.GetHeight(), 14);
  // Half of 14 is 7, so the three letters measured below come to 3 * 7 = 21.
  EXPECT_EQ(font.GetAveWidth(), 7);
  EXPECT_EQ(font.GetMaxWidth(), 14);
  EXPECT_EQ(font.GetTextExtent(u"abc"), TSize(21, 14));
  EXPECT_EQ(TFont(u"Tahoma").GetHeight(), 16);  // height 0: the default
  // An object without a handle can be measured without failing: height and extent come back as
  // zero.
  const TFont invalid(static_cast<HFONT>(nullptr));
  EXPECT_EQ(invalid.GetHeight(), 0);
  EXPECT_EQ(invalid.GetTextExtent(u"abc"), TSize());
  // A stock font wrapped: measured, and still there afterwards.
  const TFont gui(GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_GT(gui.GetHeight(), 0);
  EXPECT_TRUE(Alive(GetStockObject(DEFAULT_GUI_FONT)));
}

TEST(OwlGdi, BrushesOfColorsSystemColorsAndStock) {
  const TBrush solid(TColor(1, 2, 3));
  LOGBRUSH b{};
  ASSERT_TRUE(solid.GetObject(b));
  EXPECT_EQ(b.lbStyle, BS_SOLID);
  EXPECT_EQ(b.lbColor, RGB(1, 2, 3));
  EXPECT_TRUE(solid.IsOwned());

  // A system colour is the shared system brush, never deleted by us.
  {
    const TBrush face(TColor::Sys3dFace);
    EXPECT_EQ(face.GetHandle(), GetSysColorBrush(COLOR_3DFACE));
    EXPECT_FALSE(face.IsOwned());
  }
  EXPECT_TRUE(Alive(GetSysColorBrush(COLOR_3DFACE)));

  // Both special colours end in the null brush, which paints nothing.
  EXPECT_EQ(TBrush(TColor::None).GetHandle(), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(TBrush(TColor::Transparent).GetHandle(), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(TBrush::FromStock(WHITE_BRUSH).GetHandle(), GetStockObject(WHITE_BRUSH));
  // The index is checked against the kind of object, so a valid index of the wrong kind fails just
  // as an unknown one does.
  EXPECT_FALSE(TBrush::FromStock(BLACK_PEN).IsValid());  // a pen is not a brush
  EXPECT_FALSE(TBrush::FromStock(999).IsValid());

  const LOGBRUSH hollow{BS_NULL, 0, 0};
  LOGBRUSH h{};
  ASSERT_TRUE(TBrush(hollow).GetObject(h));
  EXPECT_EQ(h.lbStyle, BS_NULL);

  EXPECT_EQ(TPen(TColor::None).GetHandle(), GetStockObject(NULL_PEN));
  LOGPEN p{};
  ASSERT_TRUE(TPen(TColor::SysBtnText).GetObject(p));
  EXPECT_EQ(p.lopnColor, GetSysColor(COLOR_BTNTEXT));  // looked up when the pen is made
}

TEST(OwlGdi, BitmapsKnowTheirSize) {
  struct Case {
    const char* name;
    std::shared_ptr<TBitmap> bitmap;
    TSize size;
    int bitsPixel;
  };
  HDC dc = platform::CreateRecordingDC(50, 50);
  const TDC wrapped(dc);
  const BYTE rows[] = {0xF0, 0x00, 0x0F, 0x00};  // two rows of 8 pixels, each padded to 16 bits
  // A bitmap made for a device context takes on its depth, here 32 bits. One made from a size
  // alone is monochrome, 1 bit.
  const Case kCases[] = {
      {"compatible with a DC", std::make_shared<TBitmap>(dc, 30, 20), {30, 20}, 32},
      {"compatible with a TDC", std::make_shared<TBitmap>(wrapped, 7, 9), {7, 9}, 32},
      {"monochrome", std::make_shared<TBitmap>(16, 8), {16, 8}, 1},
      {"monochrome with rows", std::make_shared<TBitmap>(8, 2, 1, 1, rows), {8, 2}, 1},
      {"colour", std::make_shared<TBitmap>(4, 4, 1, 32), {4, 4}, 32},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.bitmap->IsValid());
    EXPECT_EQ(c.bitmap->Size(), c.size);
    EXPECT_EQ(c.bitmap->Width(), c.size.cx);
    EXPECT_EQ(c.bitmap->Height(), c.size.cy);
    EXPECT_EQ(c.bitmap->BitsPixel(), c.bitsPixel);
    EXPECT_EQ(c.bitmap->Planes(), 1);
  }
  // A negative width gives an invalid object whose size reads as zero, not an exception.
  const TBitmap bad(-1, 5);
  EXPECT_FALSE(bad.IsValid());
  EXPECT_EQ(bad.Size(), TSize());
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(OwlGdi, RegionsFromRectanglesAndPolygonsCombine) {
  TRegion region(TRect(0, 0, 10, 10));
  EXPECT_TRUE(region.Contains(TPoint(0, 0)));
  // Right and bottom edges do not belong to a region, so (10, 10) is outside and a rectangle that
  // starts there does not touch it.
  EXPECT_FALSE(region.Contains(TPoint(10, 10)));
  EXPECT_TRUE(region.Touches(TRect(9, 9, 20, 20)));
  EXPECT_FALSE(region.Touches(TRect(10, 10, 20, 20)));

  region |= TRect(20, 0, 30, 10);
  TRect box;
  // Two separate rectangles make a complex region. The box spans the gap between them, so a point
  // such as (15, 5) can lie in the box and not in the region.
  EXPECT_EQ(region.GetRgnBox(box), COMPLEXREGION);
  EXPECT_EQ(box, TRect(0, 0, 30, 10));
  EXPECT_FALSE(region.Contains(TPoint(15, 5)));
  // Leaves 5 to 10 and 20 to 25, still with the gap between them.
  region &= TRect(5, 0, 25, 10);
  EXPECT_EQ(region.GetRgnBox(), TRect(5, 0, 25, 10));
  EXPECT_FALSE(region.Contains(TPoint(15, 5)));
  region += TSize(100, 100);
  EXPECT_TRUE(region.Contains(TPoint(105, 100)));
  region -= TSize(100, 100);
  // The exclusive or with the full span 5 to 25 removes both pieces and leaves the gap, 10 to 20,
  // as a single rectangle.
  region ^= TRegion(TRect(5, 0, 25, 10));
  EXPECT_EQ(region.GetRgnBox(), TRect(10, 0, 20, 10));
  EXPECT_TRUE(region == TRegion(TRect(10, 0, 20, 10)));

  const TPoint triangle[] = {{0, 0}, {20, 0}, {0, 20}};
  const TRegion polygon(triangle, 3);
  EXPECT_TRUE(polygon.Contains(TPoint(2, 2)));
  // (18, 18) is inside the triangle's bounding box but beyond its slanted edge, where x + y = 20.
  EXPECT_FALSE(polygon.Contains(TPoint(18, 18)));

  // A default region is valid and empty and can be given a shape later, unlike the one without
  // points below, which has no handle.
  TRegion empty;
  EXPECT_TRUE(empty.IsEmpty());
  empty.SetRectRgn(TRect(1, 1, 2, 2));
  EXPECT_EQ(empty.GetRgnBox(), TRect(1, 1, 2, 2));

  const TRegion none(nullptr, 0);
  EXPECT_FALSE(none.IsValid());
  // Starts with other values, to show that a failed call clears the box instead of leaving it
  // alone.
  TRect noneBox(1, 2, 3, 4);
  EXPECT_EQ(none.GetRgnBox(noneBox), RGN_ERROR);
  EXPECT_TRUE(noneBox.IsNull());
}

}  // namespace
