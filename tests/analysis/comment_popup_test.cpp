// The comment's popup (analysis/comment_popup.h): its size from the text's length, its place
// inside the work area, what it paints, its owner and life, and the ShowPopup slots that
// open it above an event's marker or a plain comment's point.
#include "analysis/comment_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/spike_comment.h"
#include "platform/gdi/display_surface.h"
#include "platform/win32/system_metrics.h"

namespace {

using Neuvane::CommentPopup;
using Neuvane::KymoClient::EventDataCommentTP;

// The screen DC measures with the recording back end's fixed metrics: the gadget font (8
// points, 11 pixels high) has characters 5 wide and 11 high, bold ones as well.
constexpr int kCharWidth = 5;
constexpr int kCharHeight = 11;
// Forty characters of text with 7 pixels on each side: 200 + 14 = 214.
constexpr int kWidth = 40 * kCharWidth + 14;
// Adds the header line, a 7-pixel gap, the text lines and 7 pixels each above and below, so one
// line gives 11 + 7 + 11 + 14 = 43 and seven give 109.
int HeightFor(int lines) { return kCharHeight + 7 + lines * kCharHeight + 14; }

// A 1920 x 1080 monitor whose task bar takes the bottom 40 pixels, and one to its right whose
// task bar stands on its right.
const std::vector<platform::MonitorLayout> kMonitors = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, 0, 3840, 1080}, {1920, 0, 3780, 1080}},
};

// A comment without a marker: only the base's slots.
class PlainComment : public Neuvane::KymoCommentBase {
 public:
  uint32_t GetTypeId() override { return 0; }
  HRESULT GetTypeInfo(uint32_t*, uint32_t*, uint32_t*) override { return E_NOTIMPL; }
};

// The colour set here is the one the painting test looks for in the marker's brush.
ComPtr<EventDataCommentTP> EventComment(const std::u16string& text) {
  const uint8_t event[16] = {};
  ComPtr<EventDataCommentTP> c(new EventDataCommentTP(nullptr, event, 1, {0, 0}, 0));
  c->text = text.c_str();
  c->colour = RGB(0, 128, 255);
  return c;
}

// Finds popups by class name among the top-level windows, so a test can also look for one whose
// pointer it was never given.
std::vector<HWND> PopupWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        char16_t name[32] = {};
        GetClassNameW(hwnd, name, 32);
        if (std::u16string(name) == u"CommentPopup")
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
        // TRUE keeps the enumeration going; FALSE would stop it at the first window and miss later
        // popups.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// An unchecked downcast that adds no reference: the result is good only while the smart pointer
// passed in holds the popup.
CommentPopup* Of(const ComPtr<ICommentPopupWindow>& popup) {
  return static_cast<CommentPopup*>(popup.Get());
}

class CommentPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    // A fatal failure in SetUp makes gtest skip the test body, so no placement is checked against
    // the wrong monitors.
    ASSERT_TRUE(platform::SetMonitorsForTesting(kMonitors));
  }
  void TearDown() override {
    platform::ForgetWindowDrawing(nullptr);
    platform::ResetWindowingForTesting();
  }

  // The popup of comment above anchor (screen coordinates: no window).
  static ComPtr<ICommentPopupWindow> Open(Neuvane::KymoCommentBase* comment, RECT anchor,
                                          const char16_t* time = u"1.5 s") {
    const CommentDrawInfo info{24, anchor.left, anchor.top, anchor.bottom, 0, 0};
    QMK::String timeText(time);
    ComPtr<ICommentPopupWindow> popup;
    // ASSERT_EQ can't be used in a function that returns a value, so a failure here only records
    // itself and callers assert the pointer before they use it.
    EXPECT_EQ(comment->ShowPopupAtPoint(nullptr, &info, timeText.Rep(), popup.Out(), 0, &anchor),
              S_OK);
    return popup;
  }
};

// The line count is characters / 40 + 1, held at 7. So 39 gives 1 and 40 gives 2, 239 gives 6 and
// 240 gives 7, and 300, which would give 8, stays at 7.
TEST_F(CommentPopupTest, TheTextLengthGivesTheLinesAndTheSize) {
  struct Case {
    size_t characters;
    int lines;
  } cases[] = {{0, 1}, {39, 1}, {40, 2}, {79, 2}, {80, 3}, {239, 6}, {240, 7}, {300, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    EXPECT_EQ(CommentPopup::TextLines(static_cast<unsigned>(c.characters)), c.lines);
    ComPtr<EventDataCommentTP> comment = EventComment(std::u16string(c.characters, u'x'));
    ComPtr<ICommentPopupWindow> popup = Open(comment.Get(), {500, 500, 510, 507});
    ASSERT_TRUE(popup);
    // The header's first part is 8 characters wide, (9,7,49,18); the marker is painted in it. The
    // text starts 7 pixels below it, at y = 25.
    EXPECT_EQ(Of(popup)->HeaderRect(), TRect(9, 7, 9 + 8 * kCharWidth, 7 + kCharHeight));
    EXPECT_EQ(Of(popup)->TextRect(), TRect(7, 7 + kCharHeight + 7, 7 + 40 * kCharWidth,
                                           7 + kCharHeight + 7 + c.lines * kCharHeight));
    // Two characters after the header rectangle: 9 + 40 + 10 = 59.
    EXPECT_EQ(Of(popup)->HeaderTextPos(), TPoint(9 + 8 * kCharWidth + 2 * kCharWidth, 7));
    // The left edge is at the anchor's middle, 505, and the bottom edge on the anchor's top. With
    // one line the top is 500 - 43 = 457.
    EXPECT_EQ(Of(popup)->GetWindowRect(),
              TRect(TPoint(505, 500 - HeightFor(c.lines)), TSize(kWidth, HeightFor(c.lines))));
  }
}

// The popup goes above the anchor if its top then stays at 10 or lower on the screen, else it
// starts at the anchor's bottom. An anchor top of 53 gives 53 - 43 = 10 and fits; 40 would give
// -3, so the popup starts at 47. On the right it is pushed left: 1905 + 214 passes 1910, so x
// becomes 1920 - 10 - 214 = 1696.
TEST_F(CommentPopupTest, StaysInsideTheWorkAreaAndGoesBelowNearTheTop) {
  const int h = HeightFor(1);
  struct Case {
    const char* what;
    // Its middle gives the popup's x; its top and bottom give the two possible heights for y.
    RECT anchor;  // screen coordinates
    POINT place;  // the popup's top-left corner
  } cases[] = {
      {"room above", {400, 300, 410, 307}, {405, 300 - h}},
      {"near the top: below the point by the anchor's height", {400, 40, 410, 47}, {405, 47}},
      {"just fits above", {400, 10 + h, 410, 17 + h}, {405, 10}},
      {"near the right edge: 10 pixels kept",
       {1900, 300, 1910, 307},
       {1920 - 10 - kWidth, 300 - h}},
      {"right edge of the second work area", {3770, 500, 3780, 507}, {3780 - 10 - kWidth, 500 - h}},
      {"top right corner", {1910, 5, 1916, 11}, {1920 - 10 - kWidth, 11}},
  };
  ComPtr<EventDataCommentTP> comment = EventComment(u"unit 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<ICommentPopupWindow> popup = Open(comment.Get(), c.anchor);
    ASSERT_TRUE(popup);
    EXPECT_EQ(Of(popup)->GetWindowRect(), TRect(TPoint(c.place), TSize(kWidth, h)));
  }
}

TEST_F(CommentPopupTest, ShowPopupAnchorsAtTheMarkerOrAtAPlainCommentsPoint) {
  // A view at (200, 150) on the screen, without a frame.
  TWindow view(nullptr, u"View");
  // WS_POPUP without a border makes the client area start at the window's corner, so view
  // coordinates become screen ones by adding 200 and 150.
  view.Attr.Style = WS_POPUP | WS_VISIBLE;
  view.Attr.X = 200;
  view.Attr.Y = 150;
  view.Attr.W = 600;
  view.Attr.H = 400;
  ASSERT_TRUE(view.Create());
  const CommentDrawInfo info{24, 100, 200, 300, 0, 0};
  const int h = HeightFor(1);

  // The event comment: above its marker {97, 200, 104, 207}, or below it by its 7 pixels.
  ComPtr<EventDataCommentTP> event = EventComment(u"unit 1");
  ComPtr<ICommentPopupWindow> popup;
  ASSERT_EQ(event->ShowPopup(view, &info, nullptr, popup.Out(), 0), S_OK);
  // The marker's middle, 100, lies at 300 on the screen and its top, 200, at 350, so the popup's
  // top is 350 - 43 = 307.
  EXPECT_EQ(Of(popup)->GetWindowRect().TopLeft(), TPoint(300, 350 - h));
  // For a WS_POPUP window GetParent returns the owner.
  EXPECT_EQ(GetParent(Of(popup)->GetHandle()), view.GetHandle()) << "owned by the view";
  popup.Reset();
  // The top -140 lies at 10 on the screen, which leaves no room for 43 pixels above it.
  const CommentDrawInfo top{24, 100, -140, 300, 0, 0};
  ASSERT_EQ(event->ShowPopup(view, &top, nullptr, popup.Out(), 0), S_OK);
  EXPECT_EQ(Of(popup)->GetWindowRect().TopLeft(), TPoint(300, 10 + 7));
  popup.Reset();

  // A plain comment: above {x + 5, 10} of the view, else below it by 10.
  ComPtr<PlainComment> plain(new PlainComment);
  ASSERT_EQ(plain->ShowPopup(view, &info, nullptr, popup.Out(), 0), S_OK);
  // The y of 10 is fixed, whatever tops the draw info carries: 150 + 10 = 160, and 200 + 100 + 5 =
  // 305 for x.
  EXPECT_EQ(Of(popup)->GetWindowRect().TopLeft(), TPoint(305, 160 - h));
  popup.Reset();
  // Raising the view to y = 20 puts the point at 30, too near the top for a popup above it, so it
  // opens at 30 + 10 = 40.
  view.MoveWindow(200, 20, 600, 400);
  ASSERT_EQ(plain->ShowPopup(view, &info, nullptr, popup.Out(), 0), S_OK);
  EXPECT_EQ(Of(popup)->GetWindowRect().TopLeft(), TPoint(305, 40));
}

TEST_F(CommentPopupTest, LivesAsLongAsItsReferences) {
  ComPtr<EventDataCommentTP> comment = EventComment(u"unit 1");
  // Later counts are compared with this one, so the test doesn't depend on how many references a
  // new comment starts with.
  const LONG before = comment->RefCount();
  const RECT anchor{400, 300, 410, 307};
  const CommentDrawInfo info{24, 400, 300, 400, 0, 0};

  // Nobody takes it: opened and closed within the call.
  EXPECT_EQ(comment->ShowPopupAtPoint(nullptr, &info, nullptr, nullptr, 0, &anchor), S_OK);
  EXPECT_TRUE(PopupWindows().empty());
  EXPECT_EQ(comment->RefCount(), before);

  // A comment that shows its label opens none.
  ComPtr<ICommentPopupWindow> popup;
  comment->labelFlags = kCommentLabel;
  EXPECT_EQ(comment->ShowPopupAtPoint(nullptr, &info, nullptr, popup.Out(), 0, &anchor), S_FALSE);
  EXPECT_FALSE(popup);
  EXPECT_TRUE(PopupWindows().empty());
  comment->labelFlags = 0;

  popup = Open(comment.Get(), anchor);
  ASSERT_TRUE(popup);
  const std::vector<HWND> windows = PopupWindows();
  ASSERT_EQ(windows.size(), 1u);
  // Kept apart from the popup, because the handle is checked again after the object is gone.
  const HWND hwnd = windows[0];
  EXPECT_TRUE(IsWindowVisible(hwnd));
  // The popup, disabled and border bits must be set and the child bit clear. A disabled window
  // takes no mouse or keyboard input.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) &
                (WS_POPUP | WS_DISABLED | WS_BORDER | WS_CHILD),
            0x88800000u);
  // CS_SAVEBITS lets Windows keep the screen image under the popup and put it back when the popup
  // closes.
  EXPECT_TRUE(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_SAVEBITS);
  EXPECT_EQ(GetActiveWindow(), nullptr) << "shown without activation";
  // The popup holds one reference to its comment, which it must give back when it closes.
  EXPECT_EQ(comment->RefCount(), before + 1);

  ComPtr<IKymoCommentEx> shown;
  EXPECT_EQ(popup->GetComment(shown.Out()), S_OK);
  EXPECT_EQ(shown.Get(), static_cast<IKymoCommentEx*>(comment.Get()));
  EXPECT_EQ(popup->GetComment(nullptr), E_INVALIDARG);
  // This reference would otherwise still count in the comparison at the end of the test.
  shown.Reset();
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(popup->QueryInterface(IUnknown::kIid, unknown.OutVoid()), S_OK);
  EXPECT_EQ(popup->QueryInterface(IKymoComment::kIid, shown.OutVoid()), E_NOINTERFACE);
  // This is a reference to the popup itself; left in place it would keep the window open past the
  // Reset below.
  unknown.Reset();

  // The last reference goes, which must both destroy the window and release the comment.
  popup.Reset();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(comment->RefCount(), before);
}

TEST_F(CommentPopupTest, OutlivesTheViewThatOwnsIt) {
  // On the heap, so that the test can destroy the view while the popup is still held.
  auto* view = new TWindow(nullptr, u"View");
  view->Attr.Style = WS_POPUP | WS_VISIBLE;
  view->Attr.W = 300;
  view->Attr.H = 300;
  ASSERT_TRUE(view->Create());
  ComPtr<EventDataCommentTP> comment = EventComment(u"unit 1");
  const CommentDrawInfo info{24, 100, 200, 250, 0, 0};
  ComPtr<ICommentPopupWindow> popup;
  ASSERT_EQ(comment->ShowPopup(view->GetHandle(), &info, nullptr, popup.Out(), 0), S_OK);
  // As a child object it could be deleted along with the view while the test still holds a
  // reference.
  EXPECT_TRUE(view->GetChildren().empty()) << "not the view object's child";

  // The host still holds the popup when the view goes.
  delete view;
  // Windows destroys owned windows together with their owner, so both calls must succeed on the
  // object even when its window has gone.
  EXPECT_EQ(popup->Refresh(), S_OK);
  ComPtr<IKymoCommentEx> shown;
  EXPECT_EQ(popup->GetComment(shown.Out()), S_OK);
  EXPECT_TRUE(shown);
}

TEST_F(CommentPopupTest, PaintsTheMarkerTheTimeAndTheWrappedText) {
  ComPtr<EventDataCommentTP> comment = EventComment(u"Unit 2, amplitude 81.3 uV");
  // With "t = " in front this makes 39 characters; the header expected below keeps the first 31
  // and drops "4567890)".
  const char16_t* longTime = u"12:34:56.789012 (record 1234567890)";
  ComPtr<ICommentPopupWindow> popup = Open(comment.Get(), {400, 300, 410, 307}, longTime);
  ASSERT_TRUE(popup);
  const HWND hwnd = Of(popup)->GetHandle();
  // Drops the drawing done on opening, so the text read below comes from Refresh alone, which must
  // therefore paint before it returns.
  platform::ClearWindowRecording(hwnd);
  ASSERT_EQ(popup->Refresh(), S_OK);
  const std::string text = platform::WindowRecording(hwnd)->Text();

  // Returns where the first match starts, so that the order of the drawing calls can be compared.
  // A missing part fails without ending the test, and the log is printed with it.
  auto at = [&](const std::string& part) {
    const size_t found = text.find(part);
    EXPECT_NE(found, std::string::npos) << part << " in\n" << text;
    return found;
  };
  // The info colours, the marker centred over the header, then the header in bold and the
  // text wrapped in its rectangle.
  const COLORREF background = GetSysColor(COLOR_INFOBK);
  const std::string bk = "SetBkColor(RGB(" + std::to_string(GetRValue(background)) + "," +
                         std::to_string(GetGValue(background)) + "," +
                         std::to_string(GetBValue(background)) + "))";
  const size_t colours = at(bk);
  const size_t centred = at("SetTextAlign(TA_CENTER");
  // The first header part runs from 9 to 49, so its middle is 29; the 7-pixel marker reaches from
  // 3 before that to 4 after it, 26 to 33.
  const size_t marker = at("Ellipse(26,3,33,10)");
  at("brush BS_SOLID RGB(0,128,255)");
  const size_t bold = at(" 700 esc 0");
  const size_t header = at("TextOutW(59,7,\"t = 12:34:56.789012 (record 123\")");
  // The 25 characters need one line, hence a rectangle 11 high; 0x10 is DT_WORDBREAK.
  const size_t body = at("DrawTextW(\"Unit 2, amplitude 81.3 uV\",(7,25,207,36),0x10)");
  // A setting affects only what is drawn after it: the bold font, for example, must be chosen
  // before the header is written.
  EXPECT_LT(colours, centred);
  EXPECT_LT(centred, marker);
  EXPECT_LT(marker, bold);
  EXPECT_LT(bold, header);
  EXPECT_LT(header, body);
  EXPECT_EQ(text.find("LineTo"), std::string::npos) << "no drop line in the header";
}

}  // namespace
