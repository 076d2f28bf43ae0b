#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/gdi/display_surface.h"
#include "tests/platform/window_test_support.h"

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

TEST(MulDiv, RoundsToNearestWithA64BitProduct) {
  struct Case {
    int a;
    int b;
    int c;
    int expected;
  };
  const Case kCases[] = {
      {10, 10, 3, 33},           // 33.3 down
      {20, 10, 3, 67},           // 66.7 up
      {1, 1, 2, 1},              // a half goes away from zero
      {3, 1, 2, 2},              // 1.5
      {-1, 1, 2, -1},            // -0.5
      {-3, 1, 2, -2},            // -1.5
      {3, -1, 2, -2},            // the sign of either factor
      {3, 1, -2, -2},            // or of the divisor
      {-3, -1, -2, -2},          // three negatives
      {-3, -1, 2, 2},            // two negatives
      {1, 1, 3, 0},              // a third rounds to zero
      {-1, 1, 3, 0},             // no negative zero
      {0, 5, 7, 0},
      {kMax, kMax, kMax, kMax},  // the product needs 62 bits
      {kMin, kMin, kMin, kMin},
      {kMin, 1, 1, kMin},        // the lowest result fits
      {kMin, -1, 1, -1},         // its negation does not: overflow
      {kMax, 2, 1, -1},          // overflow
      {kMax, 2, 2, kMax},
      {96, 13, 72, 17},          // points to pixels: 17.33
      {-13, 96, 72, -17},
      {5, 7, 0, -1},             // zero divisor
      {0, 0, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
  }
}

class GetWindowDc : public window_testing::WindowTest {
 protected:
  void TearDown() override {
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::ForgetWindowDrawing(nullptr);
    WindowTest::TearDown();
  }
};

// Without a non-client area to draw on, a window DC is the client area's, as GetDC gives it.
TEST_F(GetWindowDc, AnswersAsGetDcDoes) {
  const HWND hwnd = Create(WS_POPUP | WS_VISIBLE, {0, 0, 40, 30});
  platform::ClearWindowRecording(hwnd);
  HDC dc = GetWindowDC(hwnd);
  ASSERT_NE(dc, nullptr);
  RECT box{};
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 40, 30}));
  LineTo(dc, 2, 2);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(platform::WindowRecordedLines(hwnd), std::vector<std::string>{"LineTo(2,2)"});

  HDC screen = GetWindowDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  ReleaseDC(nullptr, screen);

  DestroyWindow(hwnd);
  EXPECT_EQ(GetWindowDC(hwnd), nullptr);
}

// With a frame, the window DC counts from the window rectangle's corner: what is drawn at the
// client area's place in window coordinates lands on its pixels, the frame falls outside.
TEST_F(GetWindowDc, CountsInWindowCoordinatesOnAFramedWindow) {
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
  const HWND hwnd = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
  RECT window{};
  POINT client{0, 0};
  GetWindowRect(hwnd, &window);
  ClientToScreen(hwnd, &client);
  const POINT offset{client.x - window.left, client.y - window.top};
  ASSERT_GT(offset.x, 0);
  ASSERT_GT(offset.y, offset.x) << "the caption is above";

  HDC dc = GetWindowDC(hwnd);
  ASSERT_NE(dc, nullptr);
  SetPixel(dc, offset.x + 5, offset.y + 7, RGB(255, 0, 0));
  SetPixel(dc, 1, 1, RGB(0, 0, 255));  // on the frame: nowhere
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(platform::WindowPixel(hwnd, 5, 7), RGB(255, 0, 0));
  EXPECT_NE(platform::WindowPixel(hwnd, 1, 1), RGB(0, 0, 255));
}

}  // namespace
