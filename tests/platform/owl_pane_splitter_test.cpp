/*
 * Checks a splitter window that lays out one pane, or two side by side with a movable bar between
 * them. The fixture puts the splitter in a popup frame and hands it panes made without parents.
 * They get their windows at once if the splitter already has one, and otherwise when the frame is
 * created. Places are read back in the splitter's coordinates and compared with shares of the
 * width that the bar leaves free.
 */
#include "platform/owl/pane_splitter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi_recording.h"
#include "platform/win32/input.h"
#include "platform/win32/timer.h"

namespace {

class PaneSplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    frame = new TWindow(nullptr, u"Frame");
    // A popup with no caption or border has a client area of the full 310 x 200, which the
    // splitter fills.
    frame->Attr.Style = WS_POPUP | WS_VISIBLE;
    frame->Attr.W = 310;
    frame->Attr.H = 200;
    splitter = new TPaneSplitter(frame, u"Spliter");
    splitter->Attr.W = 310;
    splitter->Attr.H = 200;
    // Made without parents, as a pane is before a splitter takes it.
    left = new TWindow(nullptr, u"Left");
    right = new TWindow(nullptr, u"Right");
  }
  // Each test leaves both panes in the splitter, so deleting the frame takes the splitter and,
  // through it, the panes.
  void TearDown() override {
    delete frame;
    platform::ResetWindowingForTesting();
  }
  static TRect PlaceOf(TWindow* pane) {
    RECT r{};
    GetWindowRect(pane->GetHandle(), &r);
    // GetWindowRect answers in screen coordinates, so both corners are mapped to the pane's parent
    // to be comparable with BarRect.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, GetParent(pane->GetHandle()), corners, 2);
    return TRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  void Split() {
    // A split needs a pane to divide, so left goes in alone first; the second call then puts right
    // beside it.
    ASSERT_TRUE(splitter->SplitPane(left, nullptr, TPaneSplitter::psNone, 0.5f));
    ASSERT_TRUE(splitter->SplitPane(left, right, TPaneSplitter::psVertical, 0.5f));
  }
  void Drag(int from, int to) {
    // Moves time on so that this press stands well apart from that of an earlier drag and cannot
    // pair with it as a double click.
    platform::AdvanceClock(1000);
    platform::SimulateMouseDown(splitter->GetHandle(), {from, 50});
    // Goes half-way only, so the bar can end at the right place only if the release position
    // counts too. The changing y must make no difference.
    platform::SimulateMouseMove(splitter->GetHandle(), {(from + to) / 2, 60});
    platform::SimulateMouseUp(splitter->GetHandle(), {to, 70});
    platform::PumpMessages();
  }

  TWindow* frame = nullptr;
  TPaneSplitter* splitter = nullptr;  // children of the frame
  TWindow* left = nullptr;            // children of the splitter once split
  TWindow* right = nullptr;
};

TEST_F(PaneSplitterTest, TwoPanesShareTheWidthEquallyAroundTheBar) {
  splitter->SetSplitterWidth(10);
  ASSERT_TRUE(frame->Create());
  Split();
  EXPECT_EQ(splitter->PaneCount(), 2);
  EXPECT_EQ(left->Parent, splitter);
  EXPECT_EQ(right->Parent, splitter);
  ASSERT_NE(left->GetHandle(), nullptr) << "made at once inside a splitter that exists";
  EXPECT_TRUE(left->GetStyle() & WS_CHILD);
  EXPECT_FALSE(left->GetStyle() & WS_CAPTION);
  // The bar takes 10 of 310 and the remaining 300 is halved: left ends at 150, the bar at 160 and
  // right at 310.
  EXPECT_EQ(PlaceOf(left), TRect(0, 0, 150, 200));
  EXPECT_EQ(splitter->BarRect(), TRect(150, 0, 160, 200));
  EXPECT_EQ(PlaceOf(right), TRect(160, 0, 310, 200));

  // Resizing keeps the shares.
  splitter->MoveWindow(0, 0, 210, 100, true);
  // 210 - 10 = 200, so each pane gets 100 and the second starts after the bar at 110.
  EXPECT_EQ(PlaceOf(left), TRect(0, 0, 100, 100));
  EXPECT_EQ(PlaceOf(right), TRect(110, 0, 210, 100));
}

TEST_F(PaneSplitterTest, PanesGivenBeforeTheWindowExistsAreMadeWithIt) {
  EXPECT_EQ(splitter->GetSplitterWidth(), TPaneSplitter::kDefaultSplitterWidth);
  Split();
  // Without a splitter window the panes are just taken in; their windows come with the frame's
  // Create below.
  EXPECT_EQ(left->GetHandle(), nullptr);
  ASSERT_TRUE(frame->Create());
  ASSERT_NE(right->GetHandle(), nullptr);
  // With the default bar of 4, 306 pixels are shared: 153 each, and right starts at 157.
  EXPECT_EQ(PlaceOf(left), TRect(0, 0, 153, 200));
  EXPECT_EQ(PlaceOf(right), TRect(157, 0, 310, 200));
}

TEST_F(PaneSplitterTest, OnePaneFillsItAndOnlyOneVerticalSplitIsTaken) {
  ASSERT_TRUE(frame->Create());
  EXPECT_FALSE(splitter->SplitPane(left, right, TPaneSplitter::psVertical)) << "no pane yet";
  ASSERT_TRUE(splitter->SplitPane(left, nullptr, TPaneSplitter::psNone));
  EXPECT_EQ(PlaceOf(left), TRect(0, 0, 310, 200));
  EXPECT_EQ(splitter->BarRect(), TRect(0, 0, 0, 0));

  auto* third = new TWindow(nullptr, u"Third");
  EXPECT_FALSE(splitter->SplitPane(right, nullptr, TPaneSplitter::psNone)) << "a pane already";
  // The refusals leave the single pane as it was, so the vertical split that follows still
  // succeeds.
  EXPECT_FALSE(splitter->SplitPane(left, right, TPaneSplitter::psHorizontal));
  ASSERT_TRUE(splitter->SplitPane(left, right, TPaneSplitter::psVertical, 0.25f));
  EXPECT_FALSE(splitter->SplitPane(left, third, TPaneSplitter::psVertical)) << "two already";
  EXPECT_EQ(splitter->PaneCount(), 2);
  // A refused pane is not adopted, so the test has to delete it itself.
  EXPECT_EQ(third->Parent, nullptr);
  delete third;
  // (310 - 4) x 0.25 = 76.5, rounded.
  EXPECT_EQ(splitter->BarRect(), TRect(77, 0, 81, 200));
}

TEST_F(PaneSplitterTest, DraggingTheBarMovesItWithinTheWindow) {
  splitter->SetSplitterWidth(10);
  ASSERT_TRUE(frame->Create());
  Split();
  // Grabbed 3 pixels into the bar: the bar keeps that offset under the mouse.
  Drag(153, 103);
  EXPECT_FALSE(splitter->IsDragging());
  // The bar started at 150 and was grabbed at 153, so a release at 103 puts it at 103 - 3 = 100.
  EXPECT_EQ(splitter->BarRect(), TRect(100, 0, 110, 200));
  EXPECT_EQ(PlaceOf(left), TRect(0, 0, 100, 200));
  EXPECT_EQ(PlaceOf(right), TRect(110, 0, 310, 200));
  // The fraction is taken of the width without the bar, 100 of 300 and not of 310.
  EXPECT_NEAR(splitter->GetSplitFraction(), 100.0 / 300.0, 1e-6);

  // Past either edge the bar stops at it.
  Drag(105, 500);
  // The furthest start is 310 - 10 = 300: the bar stays whole and the right pane has no width
  // left.
  EXPECT_EQ(splitter->BarRect(), TRect(300, 0, 310, 200));
  Drag(305, -40);
  // Grabbed 5 pixels in, a release at -40 would put the bar at -45; it is held at 0.
  EXPECT_EQ(splitter->BarRect(), TRect(0, 0, 10, 200));

  // A press beside the bar moves nothing.
  Drag(200, 50);
  EXPECT_EQ(splitter->BarRect(), TRect(0, 0, 10, 200));
}

TEST_F(PaneSplitterTest, TheBarShowsTheSizingCursorAndIsPaintedFlat) {
  splitter->SetSplitterWidth(10);
  ASSERT_TRUE(frame->Create());
  Split();
  platform::AdvanceClock(1000);
  // x = 155 is within the bar, which covers 150 to 160.
  platform::SimulateMouseMove(splitter->GetHandle(), {155, 20});
  EXPECT_EQ(platform::CursorResourceId(GetCursor()), 32644u) << "IDC_SIZEWE";

  // A recording DC keeps the drawing calls as text, so the painting can be checked without reading
  // pixels.
  HDC dc = platform::CreateRecordingDC(310, 200);
  TDC owl(dc);
  TRect all(0, 0, 310, 200);
  splitter->Paint(owl, true, all);
  const std::string text = platform::RecordingOf(dc)->Text();
  // One fill over the whole bar, in the same coordinates that BarRect gives for a width of 10.
  EXPECT_NE(text.find("FillRect((150,0,160,200)"), std::string::npos) << text;
  DeleteDC(dc);
}

}  // namespace
