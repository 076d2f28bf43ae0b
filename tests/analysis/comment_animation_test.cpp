// The comment's highlight and zoom animation (analysis/comment_animation.cpp): ten outlines
// drawn with R2_NOT on the view's frame window, each taken off again so that the pixels are
// as before; nothing on a minimised or hidden window or where the marker is covered.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/spike_comment.h"
#include "platform/gdi/display_surface.h"
#include "platform/gdi/gdi.h"
#include "platform/owl/window.h"
#include "platform/win32/timer.h"

namespace {

using Neuvane::KymoClient::EventDataCommentTP;

// A sizing frame at (100, 100) holding a view at (20, 30) of its client area.
class CommentAnimation : public ::testing::Test {
 public:  // the cases' set-ups reach the windows
  // The drawing mode is set before the windows exist, so a derived fixture has to choose drawing
  // before it calls this. The recording is cleared last, leaving only what the animation draws.
  void SetUp() override {
    platform::ResetWindowingForTesting();
    platform::SetDisplayDrawing(drawing);
    frame = std::make_unique<TWindow>(nullptr, u"Frame");
    // WS_OVERLAPPEDWINDOW includes WS_THICKFRAME, the sizing border without which no ellipse is
    // drawn.
    frame->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    frame->Attr.X = 100;
    frame->Attr.Y = 100;
    frame->Attr.W = 500;
    frame->Attr.H = 400;
    ASSERT_TRUE(frame->Create());
    // Owned by the frame as its child window, so TearDown does not delete it.
    view = new TWindow(frame.get(), u"View");
    view->Attr.Style = WS_CHILD | WS_VISIBLE;
    view->Attr.X = 20;
    view->Attr.Y = 30;
    view->Attr.W = 400;
    view->Attr.H = 300;
    ASSERT_TRUE(view->Create());
    const uint8_t event[16] = {};
    comment = ComPtr<EventDataCommentTP>(new EventDataCommentTP(nullptr, event, 1, {0, 0}, 0));
    platform::ClearWindowRecording(frame->GetHandle());
  }
  // Also called between the cases of a test, each time followed by SetUp. The windows go before
  // the windowing state is reset, and drawing keeps its value, so the next SetUp works in the same
  // mode.
  void TearDown() override {
    comment.Reset();
    cover.reset();
    frame.reset();
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::ForgetWindowDrawing(nullptr);
    platform::ResetWindowingForTesting();
  }

  // The frame's client pixels, row by row.
  std::vector<COLORREF> FramePixels() const {
    RECT client{};
    GetClientRect(frame->GetHandle(), &client);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x)
        pixels.push_back(platform::WindowPixel(frame->GetHandle(), x, y));
    return pixels;
  }
  std::vector<std::string> FrameLines() const {
    return platform::WindowRecordedLines(frame->GetHandle());
  }
  // Counts the lines that contain part; a line holding it twice counts once.
  static size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
  }

  platform::DisplayDrawing drawing = platform::DisplayDrawing::kRecording;
  std::unique_ptr<TWindow> frame;
  std::unique_ptr<TWindow> cover;
  TWindow* view = nullptr;  // the frame's child
  ComPtr<EventDataCommentTP> comment;
};

TEST_F(CommentAnimation, DrawsTenFramesOnTheFrameWindowInTheViewsPlace) {
  const RECT from{0, 0, 200, 100};
  const RECT to{100, 50, 110, 60};
  const ULONGLONG start = GetTickCount64();
  // 205 / 10 is 20 in whole milliseconds, so the odd 5 are dropped and the run takes 50 + 200 =
  // 250.
  ASSERT_EQ(comment->AnimateEllipse(view->GetHandle(), &from, &to, 205), S_OK);
  EXPECT_EQ(GetTickCount64() - start, 50u + 10 * 20) << "50 ms, then duration / 10 a frame";

  const std::vector<std::string> lines = FrameLines();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  EXPECT_EQ(Count(lines, "SetROP2(R2_NOT)"), 1u) << text;
  EXPECT_EQ(Count(lines, "SelectObject(pen PS_SOLID 2 RGB(0,0,0))"), 1u) << text;
  EXPECT_EQ(Count(lines, "SelectObject(brush BS_NULL"), 1u) << text;
  EXPECT_EQ(Count(lines, "Ellipse("), 10u) << text;
  EXPECT_EQ(Count(lines, "BitBlt("), 11u) << "saved once, put back ten times\n" << text;
  // The window DC counts from the frame's corner: the view's place plus the client offset.
  RECT window{};
  POINT client{0, 0};
  GetWindowRect(frame->GetHandle(), &window);
  ClientToScreen(frame->GetHandle(), &client);
  const int dx = client.x - window.left + 20;
  const int dy = client.y - window.top + 30;
  // The recorded left edge is one more than the rectangle's; the other three edges only get the
  // offset.
  auto ellipse = [&](int l, int t, int r, int b) {
    return "Ellipse(" + std::to_string(l + dx + 1) + "," + std::to_string(t + dy) + "," +
           std::to_string(r + dx) + "," + std::to_string(b + dy) + ")";
  };
  // Frame n lies n/10 of the way, with n from 0 to 9, so the target itself is not drawn. For n = 5
  // the right edge is 200 - 90 / 2 = 155, for n = 9 it is 200 - 81 = 119.
  EXPECT_EQ(Count(lines, ellipse(0, 0, 200, 100)), 1u) << text;
  EXPECT_EQ(Count(lines, ellipse(50, 25, 155, 80)), 1u) << "halfway\n" << text;
  EXPECT_EQ(Count(lines, ellipse(90, 45, 119, 64)), 1u) << "the last: 9/10 of the way\n" << text;

  platform::ClearWindowRecording(frame->GetHandle());
  ASSERT_EQ(comment->AnimateRectangle(view->GetHandle(), &from, &to, 100), S_OK);
  // R2_NOT inverts what is there, so a second pass over the same points restores it: 10 outlines
  // make 20 polylines, and the saved copy is not put back as it is for the ellipse.
  EXPECT_EQ(Count(FrameLines(), "Polyline("), 20u) << "each outline drawn twice";
  EXPECT_EQ(Count(FrameLines(), "BitBlt("), 1u)
      << "the screen is kept, but the outline takes itself off";
}

TEST_F(CommentAnimation, NothingOnAHiddenOrMinimisedWindowOrWithoutAFrame) {
  const RECT from{0, 0, 200, 100};
  const RECT to{100, 50, 110, 60};
  struct Case {
    const char* what;
    std::function<HWND(CommentAnimation&)> prepare;
  } cases[] = {
      {"hidden view",
       [](CommentAnimation& t) {
         t.view->ShowWindow(SW_HIDE);
         return t.view->GetHandle();
       }},
      {"minimised frame",
       [](CommentAnimation& t) {
         t.frame->ShowWindow(SW_MINIMIZE);
         return t.view->GetHandle();
       }},
      {"no sizing frame",
       [](CommentAnimation& t) {
         // The view stays visible here; losing WS_THICKFRAME alone has to stop the drawing.
         t.frame->ModifyStyle(WS_THICKFRAME, 0);
         return t.view->GetHandle();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case hides, minimises or restyles the windows, so the next needs new ones. prepare runs
    // after that, since SetUp replaces frame and view.
    TearDown();
    SetUp();
    const HWND hwnd = c.prepare(*this);
    platform::ClearWindowRecording(frame->GetHandle());
    comment->AnimateEllipse(hwnd, &from, &to, 100);
    EXPECT_EQ(Count(FrameLines(), "Ellipse("), 0u);
  }
}

class CommentAnimationPixels : public CommentAnimation {
 protected:
  void SetUp() override {
    drawing = platform::DisplayDrawing::kPixels;
    CommentAnimation::SetUp();
    // Stripes of colour under the view's place, so that any pixel left inverted shows.
    HDC dc = GetDC(frame->GetHandle());
    // Blue is 200 in every stripe and would be 55 when inverted, so no inverted pixel can pass for
    // a stripe. Neighbouring stripes differ, which also shows a copy put back some columns off.
    for (int x = 0; x < 480; x += 8) {
      const RECT stripe{x, 0, x + 8, 400};
      HBRUSH brush = CreateSolidBrush(RGB(x % 256, (x * 3) % 256, 200));
      FillRect(dc, &stripe, brush);
      DeleteObject(brush);
    }
    ReleaseDC(frame->GetHandle(), dc);
  }
};

TEST_F(CommentAnimationPixels, LeavesThePixelsAsTheyWere) {
  // Mode 1 is the ellipse, 0 the rectangle. One case is 2^32 - 1 wide, more than a signed 32-bit
  // integer can hold, and another has left beyond right and top beyond bottom; both must still
  // succeed and leave the pixels alone.
  struct Case {
    const char* what;
    uint32_t mode;
    RECT from;
    RECT to;
  } cases[] = {
      {"ellipse shrinking", 1, {0, 0, 200, 150}, {97, 70, 104, 77}},
      {"ellipse growing", 1, {97, 70, 104, 77}, {0, 0, 200, 150}},
      {"ellipse moving", 1, {0, 0, 50, 50}, {150, 100, 220, 170}},
      {"rectangle shrinking", 0, {0, 0, 200, 150}, {97, 70, 104, 77}},
      {"rectangle growing", 0, {97, 70, 104, 77}, {0, 0, 200, 150}},
      {"far beyond the window", 1, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {97, 70, 104, 77}},
      {"the wrong way round", 1, {200, 150, 0, 0}, {104, 77, 97, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<COLORREF> before = FramePixels();
    ASSERT_EQ(comment->Animate(view->GetHandle(), c.mode, &c.from, &c.to, 50), S_OK);
    const std::vector<COLORREF> after = FramePixels();
    // Fatal, because the loop indexes before by the size of after.
    ASSERT_EQ(after.size(), before.size());
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_EQ(changed, 0u);
  }
}

TEST_F(CommentAnimation, HighlightShrinksAnEllipseOntoTheMarkerWhereItCanBeSeen) {
  const CommentDrawInfo info{24, 100, 70, 200, 0, 0};  // marker {97, 70, 104, 77}
  struct Case {
    const char* what;
    std::function<void(CommentAnimation&)> prepare;
    size_t ellipses;
  } cases[] = {
      {"shown normally", [](CommentAnimation&) {}, 10},
      {"maximised", [](CommentAnimation& t) { t.frame->ShowWindow(SW_MAXIMIZE); }, 10},
      {"minimised", [](CommentAnimation& t) { t.frame->ShowWindow(SW_MINIMIZE); }, 0},
      {"covered by another window",
       [](CommentAnimation& t) {
         t.cover = std::make_unique<TWindow>(nullptr, u"Over");
         t.cover->Attr.Style = WS_POPUP | WS_VISIBLE;
         // On the screen the marker starts at 100 + 20 + 97 = 217 across and 100 + 30 + 70 = 200
         // down, plus the frame's border and caption, so a square from 200 to 300 lies over it.
         t.cover->Attr.X = t.cover->Attr.Y = 200;
         t.cover->Attr.W = t.cover->Attr.H = 100;
         t.cover->Create();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.prepare(*this);
    platform::ClearWindowRecording(frame->GetHandle());
    const ULONGLONG start = GetTickCount64();
    ASSERT_EQ(comment->Highlight(view->GetHandle(), &info, 300), S_OK);
    const std::vector<std::string> lines = FrameLines();
    EXPECT_EQ(Count(lines, "Ellipse("), c.ellipses);
    // Ten frames of 300 / 10 = 30 ms and the first 50 give 350; when nothing can be seen,
    // Highlight returns S_OK without waiting.
    EXPECT_EQ(GetTickCount64() - start, c.ellipses ? 350u : 0u);
  }

  // A minimised frame highlighted itself: nothing either.
  frame->ShowWindow(SW_MINIMIZE);
  platform::ClearWindowRecording(frame->GetHandle());
  ASSERT_EQ(comment->Highlight(frame->GetHandle(), &info, 300), S_OK);
  EXPECT_EQ(Count(FrameLines(), "Ellipse("), 0u);
}

}  // namespace
