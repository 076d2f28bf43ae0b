/*
 * Checks a colour menu button whose popup holds four colour items: which item a requested colour
 * ticks in each of three selection modes, what the selection answers afterwards, and what the
 * owner-draw handlers paint. A fixture builds a new menu for each test, with ids 10 to 13 tied to
 * the entries of one static table. The selection tests call SelectColour and then compare the
 * popup's tick and item count with the answer of GetSelectedColour. Drawing goes to a recording
 * device context whose text is searched for the expected fill.
 */
#include "foundation/controls/colour_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gdi/gdi_recording.h"
#include "platform/win32/menu.h"
#include "platform/win32/system_metrics.h"

namespace {

using ColourButton = TColourMenu<PopupMenu>;

// The colour table of the items: red, orange, green, blue (ids 10 to 13).
const COLORREF kColours[] = {RGB(255, 0, 0), RGB(255, 128, 0), RGB(0, 160, 0), RGB(0, 0, 255)};

// The items get the addresses of table entries, not colours, so the table has to outlive the menu;
// a constant at namespace scope does.
class ColourMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetMenusForTesting();
    parent_ = std::make_unique<TWindow>(nullptr, u"Unit");
    menu_ = new ColourButton(parent_.get());  // owned by the parent object
    for (UINT i = 0; i < 4; ++i) ASSERT_TRUE(menu_->AppendColour(10 + i, &kColours[i]));
  }
  // The parent goes first and takes the menu with it, so the reset comes when no object of the
  // test still uses the menus.
  void TearDown() override {
    parent_.reset();
    platform::ResetMenusForTesting();
  }
  int Checked() const { return menu_->GetPopup().GetCheckedId(); }
  UINT Count() const { return menu_->GetPopup().GetMenuItemCount(); }

  std::unique_ptr<TWindow> parent_;
  // Borrowed from parent_, and not to be used after parent_.reset().
  ColourButton* menu_ = nullptr;
};

// Each pass ends with 13 ticked, so in the next mode 11 can only come from a new selection and not
// from a tick left behind.
TEST_F(ColourMenuTest, AnEqualColourIsSelectedInEveryMode) {
  for (int mode : {ColourMenuBase::kExactOnly, ColourMenuBase::kCustomItem, ColourMenuBase::kNearest}) {
    menu_->SetSelectionMode(mode);
    menu_->SelectColour(kColours[1]);
    EXPECT_EQ(Checked(), 11) << mode;
    EXPECT_EQ(menu_->GetPopup().GetMenuState(11, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    COLORREF out = 0;
    EXPECT_EQ(menu_->GetSelectedColour(out), 11);
    EXPECT_EQ(out, kColours[1]);
    menu_->SelectColour(kColours[3]);
    EXPECT_EQ(Checked(), 13);
  }
  EXPECT_EQ(Count(), 4u) << "no custom item for colours that match";
}

// The distance is the sum of the three absolute channel differences. For RGB(0, 80, 128), blue is
// 0 + 80 + 127 = 207 away and green 0 + 80 + 128 = 208.
TEST_F(ColourMenuTest, NearestColourByChannelDistanceFirstOfEqualsWins) {
  menu_->SetSelectionMode(ColourMenuBase::kNearest);
  struct Case {
    COLORREF colour;
    int id;
  };
  const Case cases[] = {
      {RGB(250, 0, 0), 10},    // red (5), not orange (133)
      {RGB(255, 100, 0), 11},  // orange (28)
      {RGB(0, 80, 128), 13},   // blue (207) beats green (208)
      {RGB(255, 64, 0), 10},   // 64 from red and from orange: the first wins
  };
  for (const Case& c : cases) {
    menu_->SelectColour(c.colour);
    EXPECT_EQ(Checked(), c.id) << std::hex << c.colour;
  }
  EXPECT_EQ(Count(), 4u);
}

TEST_F(ColourMenuTest, OneCustomItemTakesEveryUnmatchedColour) {
  menu_->SetSelectionMode(ColourMenuBase::kCustomItem);
  menu_->SelectColour(RGB(1, 2, 3));
  ASSERT_EQ(Count(), 5u);
  // Positions count from 0, so the fifth item is at 4, while its id is 13 + 1 = 14.
  EXPECT_EQ(menu_->GetCustomPosition(), 4);
  EXPECT_EQ(Checked(), 14) << "the id after the last item's";
  COLORREF out = 0;
  EXPECT_EQ(menu_->GetSelectedColour(out), 14);
  EXPECT_EQ(out, RGB(1, 2, 3));

  menu_->SelectColour(RGB(4, 5, 6));
  EXPECT_EQ(Count(), 5u) << "the custom item is reused";
  EXPECT_EQ(menu_->GetSelectedColour(out), 14);
  EXPECT_EQ(out, RGB(4, 5, 6));

  // An item that is no longer where the custom one was is not taken for it.
  ASSERT_TRUE(menu_->GetPopup().DeleteMenu(4, MF_BYPOSITION));
  // With four items left, the remembered position 4 is past the end; a new item is appended there
  // and gets id 14 again.
  menu_->SelectColour(RGB(7, 8, 9));
  EXPECT_EQ(Count(), 5u);
  EXPECT_EQ(menu_->GetSelectedColour(out), 14);
  EXPECT_EQ(out, RGB(7, 8, 9));
  EXPECT_EQ(menu_->GetPopup().GetMenuState(13, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

// No mode is set on the fixture's menu here, so this also holds the default to exact matching.
TEST_F(ColourMenuTest, ExactModeLeavesTheSelectionAndEmptyMenusDoNothing) {
  menu_->SelectColour(kColours[2]);
  menu_->SelectColour(RGB(1, 2, 3));
  EXPECT_EQ(Checked(), 12);
  EXPECT_EQ(Count(), 4u);

  TWindow parent(nullptr, u"Other");
  auto* empty = new ColourButton(&parent);
  // The odd start value shows that a call without a selected colour leaves the output alone.
  COLORREF out = 77;
  EXPECT_EQ(empty->GetSelectedColour(out), 0) << "nothing selected yet";
  empty->SetSelectionMode(ColourMenuBase::kCustomItem);
  empty->SelectColour(RGB(1, 2, 3));
  EXPECT_EQ(empty->GetPopup().GetMenuItemCount(), 0u);
  EXPECT_EQ(out, 77u);
}

// The item is appended straight to the popup, without a colour. A ticked item of this kind answers
// -1, which keeps it apart from the 0 for no selection.
TEST_F(ColourMenuTest, AnItemWithoutColourAnswersMinusOne) {
  menu_->GetPopup().AppendMenu(MF_STRING, 20, u"More colours...");
  menu_->GetPopup().CheckItem(20);
  COLORREF out = 5;
  EXPECT_EQ(menu_->GetSelectedColour(out), -1);
  EXPECT_EQ(out, 5u);
}

TEST_F(ColourMenuTest, ItemsAndTheFaceShowASwatchWhiteWhenDisabled) {
  menu_->SelectColour(kColours[2]);
  HDC dc = platform::CreateRecordingDC(200, 100);
  // The content rectangle is (19, 6, 112, 20): the swatch is 1 pixel in left and right, 2 above
  // and below, then 1 pixel to the right.
  DRAWITEMSTRUCT item{ODT_MENU, 0, 12, ODA_DRAWENTIRE, ODS_CHECKED, nullptr, dc, RECT{3, 3, 115, 23},
                      reinterpret_cast<ULONG_PTR>(&kColours[2])};
  menu_->EvDrawItem(0, item);
  std::string text = platform::RecordingOf(dc)->Text();
  EXPECT_NE(text.find("FillRect((21,8,112,18),brush BS_SOLID RGB(0,160,0))"), std::string::npos) << text;
  EXPECT_EQ(text.find("FrameRect((21,8"), std::string::npos) << text;

  // Cleared before each drawing, or a fill recorded earlier could satisfy the search.
  platform::ClearRecording(dc);
  item.itemState = ODS_DISABLED;
  menu_->EvDrawItem(0, item);
  text = platform::RecordingOf(dc)->Text();
  EXPECT_NE(text.find("FillRect((21,8,112,18),brush BS_SOLID RGB(255,255,255))"), std::string::npos)
      << text;

  // Without colour data the content stays empty.
  platform::ClearRecording(dc);
  TDC owl(dc);
  menu_->DrawColourItem(owl, TRect(0, 0, 50, 20), 20, 0, 0);
  EXPECT_EQ(platform::RecordingOf(dc)->Text().find("FillRect"), std::string::npos);

  platform::ClearRecording(dc);
  TDC faceDc(dc);
  menu_->DrawFace(faceDc, TRect(0, 0, 100, 24), 12, reinterpret_cast<ULONG_PTR>(&kColours[2]), 0, false);
  text = platform::RecordingOf(dc)->Text();
  // The swatch on the face ends where the drop-down arrow begins, one scroll bar arrow's width
  // from the right edge.
  const int arrowLeft = 100 - GetSystemMetrics(SM_CXHSCROLL);
  EXPECT_NE(text.find("FillRect((5,5," + std::to_string(arrowLeft) + ",19),brush BS_SOLID RGB(0,160,0))"),
            std::string::npos)
      << text;
  DeleteDC(dc);
}

TEST_F(ColourMenuTest, EveryItemMeasures50By20) {
  // Width and height start at 0, so the expected 50 and 20 must come from the handler.
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, 11, 0, 0, reinterpret_cast<ULONG_PTR>(&kColours[1])};
  menu_->EvMeasureItem(0, measure);
  EXPECT_EQ(measure.itemWidth, 50u);
  EXPECT_EQ(measure.itemHeight, 20u);
}

}  // namespace
