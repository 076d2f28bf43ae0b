/*
 * Checks what a window keeps of the drawing done on it: in recording mode the calls as text lines,
 * in pixel mode an image that outlives the DC. UpdateWindow drives the WM_PAINT handler that
 * Painter installs, and the result is then read from outside with WindowRecordedLines, WindowPixel
 * or WindowPicturePixel. The drawing mode outlasts a test, so pixel tests choose it before they
 * create windows and TearDown puts recording back. The last test covers system colour brushes and
 * the screen DC.
 */
#include "platform/gdi/display_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win32/system_metrics.h"
#include "tests/platform/window_test_support.h"

namespace {

using Lines = std::vector<std::string>;

class DisplaySurface : public window_testing::WindowTest {
 protected:
  void TearDown() override {
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::ForgetWindowDrawing(nullptr);
    WindowTest::TearDown();
  }
  // A window that paints a red line and answers WM_ERASEBKGND by default.
  HWND Painter(RECT r) {
    // A system colour is passed as a class background by its index plus one, which keeps index 0
    // from looking like a null brush.
    Register(u"Faced", 0, reinterpret_cast<HBRUSH>(uintptr_t{COLOR_BTNFACE + 1}));
    const HWND hwnd = Create(WS_POPUP | WS_VISIBLE, r, nullptr, 0, 0, u"Faced");
    window_testing::Handlers()[hwnd] = [](HWND h, UINT message, WPARAM,
                                          LPARAM) -> std::optional<LRESULT> {
      if (message != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      // BeginPaint sends WM_ERASEBKGND, which the nullopt above leaves to the default handling, so
      // the class brush fills the window before the red line is drawn.
      HDC dc = BeginPaint(h, &ps);
      HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
      HGDIOBJ old = SelectObject(dc, red);
      MoveToEx(dc, 0, 5, nullptr);
      LineTo(dc, 10, 5);
      // The red pen has to leave the DC before it is deleted; a recording shows this step as its
      // last SelectObject line.
      SelectObject(dc, old);
      DeleteObject(red);
      EndPaint(h, &ps);
      return 0;
    };
    return hwnd;
  }
};

TEST_F(DisplaySurface, PaintingRecordsIntoTheWindowsRecording) {
  const HWND hwnd = Painter({0, 0, 40, 30});
  UpdateWindow(hwnd);
  EXPECT_EQ(platform::WindowRecordedLines(hwnd),
            (Lines{"FillRect((0,0,40,30),brush BS_SOLID RGB(240,240,240))",
                   "SelectObject(pen PS_SOLID 0 RGB(255,0,0))", "MoveToEx(0,5)", "LineTo(10,5)",
                   "SelectObject(pen PS_SOLID 0 RGB(0,0,0))"}));
  // Emptied so that the next list holds just the Rectangle: a DC from GetDC adds to the same
  // recording as the paint did.
  platform::ClearWindowRecording(hwnd);
  HDC dc = GetDC(hwnd);
  RECT box{};
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 40, 30}));  // the client area
  Rectangle(dc, 1, 1, 5, 5);
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(platform::WindowRecordedLines(hwnd), (Lines{"Rectangle(1,1,5,5)"}));
  // Recording keeps no image, so even a point on the rectangle's outline has no colour.
  EXPECT_EQ(platform::WindowPixel(hwnd, 1, 1), CLR_INVALID);
}

TEST_F(DisplaySurface, PixelWindowsKeepTheirImage) {
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
  const HWND hwnd = Painter({0, 0, 40, 30});
  UpdateWindow(hwnd);
  EXPECT_EQ(platform::WindowPixel(hwnd, 20, 20), GetSysColor(COLOR_BTNFACE));
  // The line runs from x 0 to its end point 10, which it leaves out: 9 is red and 10 keeps the
  // face colour.
  EXPECT_EQ(platform::WindowPixel(hwnd, 9, 5), RGB(255, 0, 0));
  EXPECT_EQ(platform::WindowPixel(hwnd, 10, 5), GetSysColor(COLOR_BTNFACE));
  HDC dc = GetDC(hwnd);  // a later DC draws on the same pixels
  EXPECT_EQ(GetPixel(dc, 9, 5), RGB(255, 0, 0));
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(platform::WindowPixel(hwnd, 40, 5), CLR_INVALID);
  EXPECT_TRUE(platform::WindowRecordedLines(hwnd).empty());
}

TEST_F(DisplaySurface, AWindowsPictureHasItsVisibleChildrenDrawnIn) {
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
  Register(u"White", 0, reinterpret_cast<HBRUSH>(uintptr_t{COLOR_WINDOW + 1}));
  Register(u"Dark", 0, reinterpret_cast<HBRUSH>(uintptr_t{COLOR_BTNSHADOW + 1}));
  const HWND parent = Painter({0, 0, 60, 40});
  const HWND shown = Create(WS_CHILD | WS_VISIBLE, {20, 10, 30, 20}, parent, 1, 0, u"White");
  // The edge lies outside the client area: (35,5) is its outermost corner, while (40,10), five
  // pixels in, shows the class brush.
  const HWND bordered =
      Create(WS_CHILD | WS_VISIBLE, {35, 5, 55, 25}, parent, 2, WS_EX_CLIENTEDGE, u"White");
  const HWND hidden = Create(WS_CHILD, {0, 25, 15, 40}, parent, 3, 0, u"Dark");
  // Placed relative to shown, whose corner is (20,10), so in the parent it covers (22,12) up to
  // but not including (26,16).
  const HWND grandchild = Create(WS_CHILD | WS_VISIBLE, {2, 2, 6, 6}, shown, 4, 0, u"Dark");
  for (HWND hwnd : {parent, shown, bordered, hidden, grandchild}) UpdateWindow(hwnd);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF white = GetSysColor(COLOR_WINDOW);
  const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
  struct Case {
    int x, y;
    COLORREF colour;
  };
  const Case kCases[] = {
      {5, 5, RGB(255, 0, 0)},  // the parent's own drawing
      {15, 15, face},
      {21, 11, white},  // the child
      {23, 13, dark},   // its child, at its place inside the child
      {35, 5, dark},    // the bordered child's edge
      {40, 10, white},  // inside the edge
      {5, 30, face},    // the hidden child is not there
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(platform::WindowPicturePixel(parent, c.x, c.y), c.colour);
  }
  EXPECT_EQ(platform::WindowPixel(parent, 21, 11), face) << "the window's own image is left alone";
  EXPECT_EQ(platform::WindowPicturePixel(parent, 60, 0), CLR_INVALID);
  EXPECT_EQ(platform::WindowPicturePixel(nullptr, 0, 0), CLR_INVALID);
}

TEST_F(DisplaySurface, SystemColourBrushesAreStock) {
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  // Deleting a stock brush reports success but leaves it alive, so GetObjectW can still describe
  // it.
  EXPECT_TRUE(DeleteObject(face));
  LOGBRUSH brush{};
  ASSERT_EQ(GetObjectW(face, sizeof brush, &brush), static_cast<int>(sizeof brush));
  EXPECT_EQ(brush.lbColor, GetSysColor(COLOR_BTNFACE));
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
  ReleaseDC(nullptr, screen);
}

}  // namespace
