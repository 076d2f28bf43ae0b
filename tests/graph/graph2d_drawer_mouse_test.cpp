// Graph2DDrawer's mouse, driven by synthetic input through an owner window: clicks, the queen
// drag with its messages and the mouse capture, the hover pass, the hints and the cursor.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graph/annotation.h"
#include "graph/graph2d_drawer.h"
#include "graph/graph_messages.h"
#include "graph/plot_data.h"
#include "graph/queen.h"
#include "graph/queen_messages.h"
#include "platform/gdi/display_surface.h"
#include "platform/owl/window.h"
#include "platform/win32/input.h"
#include "platform/win32/message_box.h"
#include "platform/win32/timer.h"
#include "platform/win32/ui_script.h"
#include "platform/win32/window.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::Graph2DDrawer;

// A top-level window that hands its mouse to a drawer, as a graph window does.
class OwnerWindow : public TWindow {
 public:
  OwnerWindow() : TWindow(nullptr) {
    // A popup without a border has a client area as large as the window, so the sizes below give
    // exactly the 300 x 240 that the fixture lays the drawer out for.
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.W = 300;
    Attr.H = 240;
    // Shows up as the window id in the hint and leave messages ("hints 42", "leave 42").
    Attr.Id = 42;
  }
  // Destroying the window here, while the object is still an OwnerWindow, means a message sent
  // during destruction does not meet a half-destroyed object.
  ~OwnerWindow() override { Destroy(); }
  // The synthetic input pumps the queue: an invalidated window has been painted by then.
  void Paint(TDC&, bool, TRect&) override { ++paints; }
  // The mouse handlers use this without a null check, so it must be set before any mouse input
  // reaches the window. The window does not own the drawer.
  Graph2DDrawer* drawer = nullptr;
  int paints = 0;

 protected:
  void EvLButtonDown(uint keys, const TPoint& p) { drawer->HandleMouseDown(keys, p); }
  void EvMouseMove(uint, const TPoint& p) { drawer->HandleMouseMove(p); }
  void EvLButtonUp(uint keys, const TPoint& p) { drawer->HandleMouseUp(keys, p); }

  DECLARE_RESPONSE_TABLE(OwnerWindow);
};

DEFINE_RESPONSE_TABLE1(OwnerWindow, TWindow)
EV_WM_LBUTTONDOWN, EV_WM_MOUSEMOVE, EV_WM_LBUTTONUP, END_RESPONSE_TABLE;

std::string Num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// The messages of the drawer's senders and of the queens, as text.
class MessageLog : public MessSys::MessageReceiver {
 public:
  // Turns each known message into one line, so a test can compare kinds, values and order in a
  // single check. A message of another kind leaves no line.
  bool OnMessage(const MessSys::Message* message) override {
    if (const auto* m = dynamic_cast<const MGraph1::MessageTrackMessage*>(message)) {
      // A track end passes the outer cast as well, so this second cast is what tells the final
      // position of a drag from a change on the way.
      lines.push_back(std::string(dynamic_cast<const MGraph1::MessageQueenTrackEnd*>(message)
                                      ? "trackend"
                                      : "changed") +
                      " p(" + Num(m->positionX) + "," + Num(m->positionY) + ")");
    } else if (const auto* b =
                   dynamic_cast<const MGraph1::MessageQueenControllerTrackBegin*>(message)) {
      lines.push_back("begin " + std::to_string(b->reserved));
    } else if (const auto* e =
                   dynamic_cast<const MGraph1::MessageQueenControllerTrackEnd*>(message)) {
      lines.push_back("end " + std::to_string(e->reserved));
    } else if (const auto* h = dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message)) {
      std::string line = "hints " + std::to_string(h->windowId) + " " + std::to_string(h->reserved);
      // The text is UTF-16 and each unit is narrowed to one char, which keeps it intact only for
      // ASCII such as "item".
      for (const MGraph1::HintInfo& hint : *h->hints)
        line += " " + std::string(hint.text.begin(), hint.text.end());
      lines.push_back(line);
    } else if (const auto* l = dynamic_cast<const MGraph1::MouseLeaveMsg*>(message)) {
      lines.push_back("leave " + std::to_string(l->windowId));
    }
    return true;
  }
  Lines lines;
};

// One item the test places, found wherever the mouse is.
class OneItem : public MGraph1::PlotDataBase {
 public:
  // Ignores the index and the rectangle, so two annotations with different indexes get the same
  // hint. With answers off it leaves the hint untouched and reports no item, as if the mouse had
  // left it.
  bool GetHint(int, MGraph1::HintInfo* hint, const TRect&) override {
    if (!answers) return false;
    hint->dataX = x;
    hint->dataY = y;
    hint->hit = true;
    hint->text = text;
    return true;
  }
  double x = 5;
  double y = 9;
  bool answers = true;
  std::u16string text = u"item";
};

// Several of these can write to one log, which then shows the order in which they were asked. The
// answer given by takes decides whether the drawer goes on to the next annotation.
class ClickLog : public MGraph1::ClickAnnotation {
 public:
  ClickLog(Lines& log, std::string name, bool takes) : log_(log), name_(name), takes_(takes) {}
  bool OnClick(int, const TRect&, unsigned, const TPoint& down, const TPoint& up) override {
    log_.push_back(name_ + " " + std::to_string(down.x) + "," + std::to_string(up.x));
    return takes_;
  }

 private:
  // A reference, so the log must outlive the annotation. The tests declare the log first for this
  // reason.
  Lines& log_;
  std::string name_;
  bool takes_;
};

// The window's client area (0, 0, 300, 240) gives the plot (60, 0, 300, 180); x maps to column
// 60 + 10 x, y to row 180 − 10 y.
class DrawerMouse : public ::testing::Test {
 protected:
  // Resets the windowing state before the window exists, and TearDown resets it again, so a test
  // neither inherits state from another nor leaves any. The drawer is linked to the window before
  // Create because the window is visible, and can get messages, from then on.
  void SetUp() override {
    platform::ResetWindowingForTesting();
    window = std::make_unique<OwnerWindow>();
    drawer = std::make_unique<Graph2DDrawer>(window.get());
    window->drawer = drawer.get();
    ASSERT_TRUE(window->Create());
    drawer->clientRect = TRect(0, 0, 300, 240);
    // With no axes the layout leaves 60 pixels free at the left and the bottom, so the plot ends
    // at row 240 − 60 = 180. The transforms are set after it, so the fixed scale holds whatever
    // the layout computed.
    drawer->Layout(drawer->clientRect, false);
    drawer->SetDomainPixelTransform({10.0, 0.0});
    // Row = −10 (y − 18) = 180 − 10 y, so y = 9 falls on row 90 and y = 0 on the plot's bottom
    // edge.
    drawer->SetRangePixelTransform({-10.0, -18.0});
    Settle();
  }
  void TearDown() override {
    // The drawer was built with the window's pointer, so it goes first.
    drawer.reset();
    window.reset();
    platform::ClearUiScript();
    platform::ResetWindowingForTesting();
  }
  HWND Handle() const { return window->GetHandle(); }
  // Paints what is pending and forgets the window's drawing.
  void Settle() {
    // Validating empties the update region without calling Paint. Without it a region left from
    // creating the window would make Invalid() true before the test has done anything.
    ValidateRect(Handle(), nullptr);
    platform::ClearWindowRecording(Handle());
  }
  // GetUpdateRect does not validate the region, so asking does not change the answer, and FALSE
  // keeps it from erasing the background.
  bool Invalid() {
    RECT r{};
    return GetUpdateRect(Handle(), &r, FALSE) != FALSE;
  }
  std::unique_ptr<OwnerWindow> window;
  std::unique_ptr<Graph2DDrawer> drawer;
};

TEST_F(DrawerMouse, AClickIsAReleaseCloserThanTwoPixels) {
  struct Case {
    const char* name;
    POINT up;
    bool click;
  };
  // The limit is on the squared distance from the press at (100, 100): one pixel each way gives 1
  // + 1 = 2, below 4 and a click, while two pixels along the row give exactly 4 and no click.
  const Case kCases[] = {
      {"the same point", {100, 100}, true},
      {"1 pixel away", {101, 100}, true},
      {"diagonally, squared distance 2", {101, 101}, true},
      {"2 pixels away (squared distance 4)", {102, 100}, false},
      {"far away", {150, 20}, false},
  };
  for (const Case& c : kCases) {
    Lines log;
    ClickLog click(log, "click", true);
    // The false keeps ownership with the test, since the annotation lives on the stack. It is
    // removed again at the end of the pass, before it goes out of scope.
    drawer->AddAnnotation(&click, false);
    platform::SimulateMouseDown(Handle(), {100, 100});
    platform::SimulateMouseUp(Handle(), c.up);
    EXPECT_EQ(log.size(), c.click ? 1u : 0u) << c.name;
    drawer->RemoveAnnotation(&click);
    // The next press is a press of its own, not the second of a double click.
    platform::AdvanceClock(1000);
  }
  // A release without a press before it is no click.
  Lines log;
  ClickLog click(log, "click", true);
  drawer->AddAnnotation(&click, false);
  // Calls the drawer directly, so that no simulated press can come before the release.
  drawer->HandleMouseUp(0, TPoint(100, 100));
  EXPECT_TRUE(log.empty());
  // Offered from the last annotation to the first, until one takes it.
  ClickLog declines(log, "declines", false);
  ClickLog takes(log, "takes", true);
  drawer->AddAnnotation(&takes, false);
  drawer->AddAnnotation(&declines, false);
  platform::AdvanceClock(1000);
  platform::SimulateClick(Handle(), {120, 50});
  // The annotation named "click" was added first and would also write to this log. Its absence
  // shows that the offer stopped at "takes".
  EXPECT_EQ(log, (Lines{"declines 120,120", "takes 120,120"}));
  // The drawer belongs to the fixture and outlives these local annotations, so their pointers are
  // taken out of it here.
  drawer->ClearAnnotations();
}

TEST_F(DrawerMouse, AQueenDragClampedAtThePlotsEdge) {
  MGraph1::QueenBlob blob;
  blob.anchorX = blob.positionX = 5;
  blob.anchorY = blob.positionY = 9;
  drawer->AddQueen(&blob, 0);
  MessageLog log;
  drawer->AddQueenReceiver(&log);
  // One log listens to both the drawer's queen sender and the blob, so its lines show how the
  // messages of the two interleave.
  blob.AddReceiver(&log);
  // Forgets paints from creating the window, so the counts below belong to the drag alone.
  window->paints = 0;
  // The blob at (5, 9) sits at column 60 + 50 = 110, row 180 − 90 = 90, so this press hits it
  // exactly.
  platform::SimulateMouseDown(Handle(), {110, 90});
  EXPECT_EQ(GetCapture(), Handle());
  EXPECT_EQ(window->paints, 1);
  // Column 150 is (150 − 60) / 10 = 9 on x, the "changed p(9,9)" below.
  platform::SimulateMouseMove(Handle(), {150, 90});
  EXPECT_EQ(window->paints, 2) << "a queen moved";
  // Column 400 is right of the plot and is held to its last column, 299, giving (299 − 60) / 10 =
  // 23.9. The release at row 300 is held to row 179 in the same way: (180 − 179) / 10 = 0.1.
  platform::SimulateMouseMove(Handle(), {400, 90});
  platform::SimulateMouseUp(Handle(), {400, 300});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(window->paints, 4) << "the clamped move and the release";
  EXPECT_EQ(log.lines, (Lines{"begin 0", "changed p(9,9)", "changed p(23.9,9)",
                              "trackend p(23.9,0.1)", "end 0"}));
  EXPECT_EQ(drawer->queenController->active, nullptr);

  // A press outside the plot starts nothing, not even the begin message; a press inside that
  // grabs nothing sends the begin only and takes no capture.
  log.lines.clear();
  platform::AdvanceClock(1000);
  platform::SimulateMouseDown(Handle(), {30, 90});
  platform::SimulateMouseUp(Handle(), {30, 90});
  // The same press that grabbed the blob before now finds a disabled queen, so only the grab
  // differs from the first drag.
  blob.enabled = false;
  platform::AdvanceClock(1000);
  platform::SimulateMouseDown(Handle(), {110, 90});
  EXPECT_EQ(GetCapture(), nullptr);
  platform::SimulateMouseUp(Handle(), {110, 90});
  // The log was cleared before both presses, so the single line also proves that the press outside
  // the plot sent nothing.
  EXPECT_EQ(log.lines, (Lines{"begin 0"}));
  drawer->RemoveQueenReceiver(&log);
}

TEST_F(DrawerMouse, TheHoverDrawsInvertedMarkersOnTheWindowAndRepaintsForOthers) {
  OneItem item;
  MGraph1::BasicAnnotation inverting, plain;
  inverting.ropMode = R2_NOT;
  inverting.SetSource(&item, 0, false);
  plain.SetSource(&item, 1, false);
  drawer->AddAnnotation(&inverting, false);

  // Alone, the inverting marker is drawn straight onto the window.
  EXPECT_TRUE(drawer->OnMouseMove(100, 100));
  EXPECT_FALSE(Invalid());
  // The item at (5, 9) gives a cross centred on (110, 90). LineTo leaves out its end point, so 87
  // to 94 paints rows 87 to 93, three on each side of the centre.
  EXPECT_EQ(platform::WindowRecordedLines(Handle()),
            (Lines{"SetROP2(R2_NOT)", "MoveToEx(110,87)", "LineTo(110,94)", "MoveToEx(107,90)",
                   "LineTo(114,90)", "SetROP2(R2_COPYPEN)"}));
  Settle();
  // Losing the item removes it the same way.
  item.answers = false;
  // The mouse has not moved since the last call, so a repeated position must still ask the sources
  // again. Inverting the same pixels a second time restores them, which is why the removal records
  // the same lines as the drawing.
  EXPECT_TRUE(drawer->OnMouseMove(100, 100));
  EXPECT_EQ(platform::WindowRecordedLines(Handle()),
            (Lines{"SetROP2(R2_NOT)", "MoveToEx(110,87)", "LineTo(110,94)", "MoveToEx(107,90)",
                   "LineTo(114,90)", "SetROP2(R2_COPYPEN)"}));
  Settle();
  EXPECT_FALSE(drawer->OnMouseMove(100, 100)) << "nothing to show or remove";

  // With one that does not invert, the window is repainted instead.
  item.answers = true;
  drawer->AddAnnotation(&plain, false);
  EXPECT_TRUE(drawer->OnMouseMove(100, 100));
  EXPECT_TRUE(Invalid());
  // The inverting marker is not drawn directly either: one annotation that does not invert sends
  // the whole pass through the repaint.
  EXPECT_EQ(platform::WindowRecordedLines(Handle()), Lines{});
  drawer->ClearAnnotations();
}

TEST_F(DrawerMouse, HintsGoOutOnlyToListeners) {
  OneItem item;
  MGraph1::BasicAnnotation first, second, without;
  first.SetSource(&item, 0, false);
  second.SetSource(&item, 1, false);
  drawer->AddAnnotation(&first, false);
  drawer->AddAnnotation(&without, false);  // no source: no hint
  drawer->AddAnnotation(&second, false);
  std::list<MGraph1::HintInfo> hints;
  // Both annotations have a source that answers, so the empty list is due to the missing receiver
  // alone.
  drawer->GetHints(100, 100, hints);
  EXPECT_TRUE(hints.empty()) << "nobody listens";
  MessageLog log;
  drawer->AddMouseReceiver(&log);
  platform::SimulateMouseMove(Handle(), {100, 100});
  EXPECT_EQ(log.lines, (Lines{"hints 42 -1 item item"}));
  drawer->GetHints(100, 100, hints);
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints.front().x, 100);
  EXPECT_EQ(hints.front().plotRect, TRect(60, 0, 300, 180));
  // OneItem fills in dataX = 5, so the zero shows that the data position does not reach this list.
  EXPECT_EQ(hints.front().dataX, 0.0) << "the drawer fills only the mouse, rectangles and text";
  log.lines.clear();
  drawer->OnMouseLeave();
  EXPECT_EQ(log.lines, (Lines{"leave 42"}));
  drawer->RemoveMouseReceiver(&log);
  drawer->ClearAnnotations();
}

TEST_F(DrawerMouse, TheCursorOverQueens) {
  MGraph1::QueenLineH line;
  line.anchorY = line.positionY = 9;  // row 90
  MGraph1::QueenBlob blob;
  blob.anchorX = blob.positionX = 20;
  blob.anchorY = blob.positionY = 3;  // (260, 150)
  drawer->AddQueen(&line, 0);
  drawer->AddQueen(&blob, 0);
  // The limit works as a squared distance. Five rows from the line give 25, within 100, but 40
  // rows give 1600, beyond it; measured in plain pixels, 40 would still count as near.
  drawer->queenController->maxHitDistance = 100;
  struct Case {
    const char* name;
    POINT at;
    LPCWSTR cursor;
  };
  const Case kCases[] = {
      {"near the threshold line: north-south", {100, 95}, IDC_SIZENS},
      {"on the blob: the arrow", {258, 150}, IDC_ARROW},
      {"left of the plot, on the line's row", {30, 90}, IDC_ARROW},
      {"no queen near enough", {200, 130}, IDC_ARROW},
  };
  // Three of the four cases expect the arrow in both passes, so the threshold line is the one that
  // shows the flag's effect.
  for (bool enabled : {true, false}) {
    drawer->queenCursorEnabled = enabled;
    for (const Case& c : kCases) {
      // Starts from a cursor that no case expects, so a move that sets nothing cannot pass with
      // the cursor of the case before.
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      platform::SimulateMouseMove(Handle(), c.at);
      const LPCWSTR expected = enabled ? c.cursor : IDC_ARROW;
      EXPECT_EQ(platform::CursorResourceId(GetCursor()), reinterpret_cast<uintptr_t>(expected))
          << c.name << (enabled ? "" : " (not enabled: the class cursor)");
    }
  }
}

TEST_F(DrawerMouse, TheDebuggingTrigger) {
  platform::ClearUiRecords();
  // The two letters in front show that the trigger is found at the end of what was typed, not only
  // when it comes first.
  const std::string typed = std::string("ab") + NEUVANE_GRAPH_DEBUG_TRIGGER;
  for (char ch : typed) drawer->OnChar(ch);
  const std::vector<platform::UiRecord> records = platform::UiRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].messageBox.text, u"Secret Message caught");
  EXPECT_EQ(records[0].messageBox.caption, u"You typed the secret message for debugging");
  EXPECT_EQ(records[0].messageBox.type, MB_ICONEXCLAMATION);
  EXPECT_EQ(records[0].messageBox.owner, Handle());
  // One more character after the match must not raise the box again.
  drawer->OnChar('x');
  EXPECT_EQ(platform::UiRecords().size(), 1u);
}

}  // namespace
