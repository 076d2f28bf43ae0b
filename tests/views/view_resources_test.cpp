// The histogram views' tool-bar resources (resources/view_resources.h): the bitmaps as the
// window library decodes them, and the two menus as it loads them.
#include "resources/view_resources.h"

#include <gtest/gtest.h>

#include <span>

#include "platform/owl/menu.h"
#include "platform/owl/uihelper.h"
#include "tests/views/amplitude_view_class.h"

namespace {

// Each bitmap is checked as packed bytes and then as a bitmap handle, so a resource that exists
// but decodes to the wrong size also fails.
TEST(ViewResources, TheButtonBitmapsAre20By20And18By20ForTheArrows) {
  using namespace ViewResourceId;
  struct Case {
    unsigned id;
    int width;
  };
  const Case kCases[] = {{kNarrowBinsBitmap, 20},   {kWideBinsBitmap, 20},
                         {kStatisticsBitmap, 20},   {kPagesBitmap, 20},
                         {kPreviousPageBitmap, 18}, {kNextPageBitmap, 18}};
  neuvane_test::RegisterAmplitudeViewClass();  // the resources under this program
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const std::vector<uint8_t> dib = ToolBarBitmap(c.id);
    // A 16-colour DIB starts with a 40-byte header and 16 palette entries of 4 bytes; pixels must
    // follow. Byte 14 is the low byte of the header's bits per pixel, and 4 bits give 16 colours.
    ASSERT_GT(dib.size(), 40u + 64u);
    EXPECT_EQ(dib[14], 4) << "16 colours";
    // Two routes to the same picture, from the bytes and by resource id, must agree in size.
    for (HBITMAP bitmap :
         {platform::owl::CreateBitmapFromPackedDib(std::span<const BYTE>(dib.data(), dib.size())),
          platform::owl::LoadBitmapResource(neuvane_test::ProgramModule(),
                                            MAKEINTRESOURCEW(c.id))}) {
      ASSERT_NE(bitmap, nullptr);
      BITMAP info{};
      ASSERT_TRUE(GetObjectW(bitmap, sizeof info, &info));
      EXPECT_EQ(info.bmWidth, c.width);
      EXPECT_EQ(info.bmHeight, 20);
      DeleteObject(bitmap);
    }
  }
  // An id without a bitmap gives an empty vector.
  EXPECT_TRUE(ToolBarBitmap(1).empty());
}

TEST(ViewResources, TheMenusHoldTheirItems) {
  neuvane_test::RegisterAmplitudeViewClass();
  const TMenu binWidth(neuvane_test::ProgramModule(), ViewResourceId::kBinWidthMenu);
  ASSERT_TRUE(binWidth.IsOK());
  ASSERT_EQ(binWidth.GetMenuItemCount(), 3u);
  EXPECT_EQ(binWidth.GetMenuString(0, MF_BYPOSITION), u"0");
  // The separator takes position 1, so the command with id 222 is at position 2.
  EXPECT_TRUE(binWidth.GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(binWidth.GetMenuItemID(2), 222u);
  EXPECT_EQ(binWidth.GetMenuString(2, MF_BYPOSITION), u"Set Bin Size...");
  const TMenu pages(neuvane_test::ProgramModule(), ViewResourceId::kPageMenu);
  ASSERT_EQ(pages.GetMenuItemCount(), 1u);
  EXPECT_EQ(pages.GetMenuString(0, MF_BYPOSITION), u"No Pages");
  EXPECT_EQ(pages.GetMenuItemID(0), 0u);
}

}  // namespace
