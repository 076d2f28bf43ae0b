/*
 * Checks a tooltip-like window that sizes itself to its text, places itself beside a point and
 * shows without taking the focus. Two simulated monitors give the work-area edges fixed positions.
 * Expected sizes come from measuring the text again with the popup's font and wrap width, so they
 * don't depend on glyph sizes: the window is 5 pixels wider and 2 taller than the text, and
 * normally starts 2 pixels right of and below the point.
 */
#include "foundation/controls/popup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/controls/host_ui.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/owl/gadget.h"
#include "platform/win32/system_metrics.h"

namespace {

using QMK::Popup;
using QMK::String;

// A 1920 x 1080 monitor whose work area ends 40 pixels above its bottom, and a second one to
// its right with a task bar on the right.
const std::vector<platform::MonitorLayout> kMonitors = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, 0, 3840, 1080}, {1920, 0, 3780, 1080}},
};

class PopupWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::SetMonitorsForTesting(kMonitors)); }
  void TearDown() override {
    // The visibility query is shared by all tests, so one that replaces it must not affect the
    // next.
    SetHostUiQueries({});
    platform::ResetWindowingForTesting();
  }

  // The text's extent as the popup measures it: with its font, wrapped at 300 pixels.
  static TSize TextExtent(const String& text) {
    TScreenDC screen;
    TGadgetWindowFont font;
    screen.SelectObject(font);
    // The rectangle gives just the wrap width; DT_CALCRECT draws nothing and writes the needed
    // width and height back into it.
    TRect extent(0, 0, Popup::kWrapWidth, 0);
    screen.DrawText(text.CStr(), -1, extent, DT_CALCRECT | DT_WORDBREAK);
    // The font is destroyed before the screen DC, since locals go in reverse order, and a font
    // must not be deleted while it's selected.
    screen.RestoreFont();
    return extent.Size();
  }

  static TRect PlaceOf(const Popup& popup) { return popup.GetWindowRect(); }
};

TEST_F(PopupWindow, IsAShownDisabledBorderedPopupSizedToItsText) {
  const String text(u"Threshold");
  Popup popup(nullptr, TPoint(100, 200), text);
  ASSERT_TRUE(popup.GetHandle());
  EXPECT_TRUE(popup.IsWindowVisible());
  // WS_CHILD is in the mask but not in the expected value, so the check also proves that the style
  // is absent.
  EXPECT_EQ(popup.GetStyle() & (WS_POPUP | WS_DISABLED | WS_BORDER | WS_CHILD),
            WS_POPUP | WS_DISABLED | WS_BORDER);
  EXPECT_EQ(popup.GetBkgndColor(), TColor(RGB(255, 255, 225)));

  const TSize extent = TextExtent(text);
  ASSERT_GT(extent.cy, 0);
  EXPECT_EQ(PlaceOf(popup), TRect(TPoint(102, 202), TSize(extent.cx + 5, extent.cy + 2)));
}

TEST_F(PopupWindow, LongTextWrapsAtThreeHundredPixels) {
  const String longText(
      u"Drag the threshold line to change the level at which spikes are detected on the "
      u"current channel; the analysis is repeated when the line is released.");
  // A single short word gives the height of one line, from which the two-line minimum below is
  // built.
  const TSize oneLine = TextExtent(u"Drag");
  Popup popup(nullptr, TPoint(10, 10), longText);
  const TRect place = PlaceOf(popup);
  // At most 300 + 5 = 305 pixels wide.
  EXPECT_LE(place.Width(), Popup::kWrapWidth + 5);
  EXPECT_GE(place.Height(), 2 * oneLine.cy + 2);
}

TEST_F(PopupWindow, StaysInsideTheWorkAreaOfItsMonitor) {
  struct Case {
    const char* name;
    TPoint point;
    bool fromRight;  // pushed left by the work area's right edge
    bool above;      // moved above the point
  };
  const Case kCases[] = {
      {"room on both sides", TPoint(400, 300), false, false},
      {"near the right edge", TPoint(1900, 300), true, false},
      {"near the bottom", TPoint(400, 1035), false, true},
      {"bottom right of the second monitor", TPoint(3770, 1070), true, true},
  };
  const String text(u"Spike width");
  const TSize extent = TextExtent(text);
  const TSize size(extent.cx + 5, extent.cy + 2);
  for (const Case& c : kCases) {
    Popup popup(nullptr, c.point, text);
    const TRect place = PlaceOf(popup);
    EXPECT_EQ(place.Size(), size) << c.name;
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(c.point, MONITOR_DEFAULTTONEAREST), &monitor));
    if (c.fromRight) {
      // The window is pushed back until it ends 10 pixels inside the work area: at 1910 on the
      // first monitor, and at 3770 on the second, whose work area ends at 3780.
      EXPECT_EQ(place.right, monitor.rcWork.right - 10) << c.name;
    } else {
      EXPECT_EQ(place.left, c.point.x + 2) << c.name;
    }
    if (c.above) {
      // Its bottom ends one pixel above the point, so a popup moved up doesn't cover the spot it
      // describes; for y = 1035 that is 1034.
      EXPECT_EQ(place.bottom, c.point.y - 1) << c.name;
    } else {
      EXPECT_EQ(place.top, c.point.y + 2) << c.name;
    }
  }
}

TEST_F(PopupWindow, IsCreatedHiddenWhileTheApplicationIsNotVisible) {
  SetHostUiQueries({nullptr, [] { return false; }});
  Popup popup(nullptr, TPoint(100, 100), u"Hidden");
  EXPECT_TRUE(popup.GetHandle());
  EXPECT_FALSE(popup.IsWindowVisible());

  SetHostUiQueries({nullptr, [] { return true; }});
  // Visibility is decided when a popup is created, so the changed answer is tried on a new one.
  Popup shown(nullptr, TPoint(100, 100), u"Shown");
  EXPECT_TRUE(shown.IsWindowVisible());
}

TEST_F(PopupWindow, NeverTakesActivationOrFocus) {
  TWindow owner(nullptr, u"Owner");
  owner.Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  owner.Attr.W = 400;
  owner.Attr.H = 300;
  ASSERT_TRUE(owner.Create());
  SetActiveWindow(owner);
  SetFocus(owner);
  // The owner must really hold the focus first, or the later comparisons would show nothing.
  ASSERT_EQ(GetFocus(), owner.GetHandle());

  auto popup = std::make_unique<Popup>(&owner, TPoint(50, 50), u"Tip");
  EXPECT_TRUE(popup->IsWindowVisible());
  EXPECT_EQ(GetFocus(), owner.GetHandle());
  EXPECT_EQ(GetActiveWindow(), owner.GetHandle());
  popup.reset();  // the owner deletes its popup to hide it
  EXPECT_EQ(GetFocus(), owner.GetHandle());
  // Destroying the popup also takes it off the owner's list of children, so the owner keeps no
  // pointer to it.
  EXPECT_EQ(owner.NumChildren(), 0u);
}

TEST_F(PopupWindow, PaintsItsTextWrappedOnTheTooltipColour) {
  Popup popup(nullptr, TPoint(10, 10), u"Unit 3");
  TDC dc(platform::CreateRecordingDC(), true);
  TRect update = popup.GetClientRect();
  // Paint is called directly on a recording DC, so the log holds just this one drawing.
  popup.Paint(dc, true, update);
  const std::string log = platform::RecordingOf(dc)->Text();
  EXPECT_NE(log.find("SetBkColor(RGB(255,255,225))"), std::string::npos) << log;
  EXPECT_NE(log.find("SetTextColor(RGB(0,0,0))"), std::string::npos) << log;
  TRect client = popup.GetClientRect();
  // Both the left and right edges move by one pixel, so the text keeps the full client width.
  const std::string drawn = "DrawTextW(\"Unit 3\",(" + std::to_string(client.left + 1) + ",0," +
                            std::to_string(client.right + 1) + "," +
                            std::to_string(client.bottom) + "),0x10)";
  EXPECT_NE(log.find(drawn), std::string::npos) << log;
}

}  // namespace
