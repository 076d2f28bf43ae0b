/*
 * Checks how windows route messages through their response tables, how they are created,
 * subclassed, closed and destroyed, and what happens when object and window end in different
 * orders. Most windows here are Probes or derive from Probe, and their handlers append lines to
 * the fixture's log. A test usually creates its windows, empties the log with Take, acts, and
 * compares the next Take with the exact lines in order. OwlForeignWindows adds a window class with
 * a plain procedure, for aliases and for controls whose class the library did not register. Both
 * fixtures reset the windowing state before and after a test.
 */
#include "platform/owl/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi/gdi_recording.h"
#include "platform/owl/application.h"
#include "platform/owl/controls.h"
#include "platform/win32/owner_draw.h"

namespace {

using Log = std::vector<std::string>;

// The ids sit at different levels of the command routing: Probe, Derived, the application and
// Mixin. kCmNobody has no command entry in these tables, only an enabling entry in SelfDeleting.
constexpr uint kCmCopy = 200;
constexpr uint kCmParentOnly = 201;
constexpr uint kCmAppOnly = 202;
constexpr uint kCmMixin = 203;
constexpr uint kCmNobody = 299;

std::string PointText(const TPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// A window that logs what its response table hands it.
class Probe : public TWindow {
 public:
  // Attr only describes the window that Create will make, so a test can still change position or
  // size between the two. Without a parent the window is made a popup, as a child style needs a
  // parent window. The log is held by reference and must outlive the object.
  Probe(TWindow* parent, Log& log, std::string name, int id = 0)
      : TWindow(parent), log_(log), name_(std::move(name)) {
    Attr.Id = id;
    Attr.W = 100;
    Attr.H = 50;
    if (!parent) Attr.Style = WS_POPUP | WS_VISIBLE;
  }
  // Destroys here, while the object is still a Probe, so that its CleanupWindow runs.
  ~Probe() override {
    Destroy();
    // Child objects are deleted after this body has run, so a parent's line comes before those of
    // its children, while the cleanup lines of both were already logged during Destroy.
    log_.push_back(name_ + " deleted");
  }

  bool canClose = true;
  bool copyEnabled = true;
  // These three make creation fail at different points: a refusal or an exception in WM_CREATE, or
  // an exception in SetupWindow. They have to be set before Create.
  bool failCreate = false;
  bool throwInSetup = false;
  bool throwInCreate = false;
  int cleanups = 0;

  // The line is logged before the children are asked. A window that refuses for itself does not
  // ask them at all, because && stops at the first false.
  bool CanClose() override {
    log_.push_back(name_ + " asked");
    return canClose && TWindow::CanClose();
  }
  // The base call creates the auto-create children, so their setup lines come before this window's
  // own. The throw sits ahead of it, when no child has been given a window yet.
  void SetupWindow() override {
    if (throwInSetup) throw std::runtime_error("set-up failed");
    TWindow::SetupWindow();
    log_.push_back(name_ + " setup");
  }
  void CleanupWindow() override {
    ++cleanups;
    log_.push_back(name_ + " cleanup");
  }
  // The numbers are the corners of the area to repaint. An expected line without " erase" checks
  // that the flag came in false.
  void Paint(TDC& dc, bool erase, TRect& rect) override {
    log_.push_back(name_ + " paint " + PointText(rect.TopLeft()) + " " + PointText(rect.BottomRight()) +
                   (erase ? " erase" : ""));
    // A window's recording lasts as long as the window: take this paint's part.
    recorded = platform::RecordedLines(dc.GetHDC());
    platform::ClearRecording(dc.GetHDC());
  }
  std::vector<std::string> recorded;

 protected:
  void Add(const std::string& text) { log_.push_back(name_ + " " + text); }

  // An answer of -1 to WM_CREATE makes the system give up the window, so the creating call returns
  // null.
  int EvCreate(CREATESTRUCTW& create) {
    if (failCreate) return -1;
    if (throwInCreate) throw std::runtime_error("WM_CREATE failed");
    return TWindow::EvCreate(create);
  }
  void EvSize(uint type, const TSize& size) {
    Add("size " + std::to_string(type) + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
    TWindow::EvSize(type, size);
  }
  // Capture keeps mouse messages coming while the pointer is outside the window, until EvLButtonUp
  // releases it.
  void EvLButtonDown(uint keys, const TPoint& p) {
    Add("down " + std::to_string(keys) + " " + PointText(p));
    SetCapture();
  }
  // A leave request is used up once WM_MOUSELEAVE has been sent, so each move asks again.
  void EvMouseMove(uint, const TPoint& p) {
    Add("move " + PointText(p));
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), 0};
    TrackMouseEvent(&track);
  }
  void EvLButtonUp(uint, const TPoint& p) {
    Add("up " + PointText(p));
    ReleaseCapture();
  }
  void EvMouseLeave() { Add("leave"); }
  // Time is logged relative to the clock's start, so the expected numbers do not depend on the
  // start value.
  void EvTimer(uint id) { Add("timer " + std::to_string(id) + " at " + std::to_string(GetTickCount() - platform::kClockStart)); }
  void EvKeyDown(uint key, uint repeat, uint) { Add("key " + std::to_string(key) + " x" + std::to_string(repeat)); }
  void CmCopy() { Add("copy"); }
  // With copyEnabled false a test can tell this answer from an enabler that nobody touched, which
  // stays enabled.
  void CeCopy(TCommandEnabler& ce) {
    Add("enable?");
    ce.Enable(copyEnabled);
  }
  void EvChildSeven() { Add("child 7 code 5"); }
  void EvChildNine() { Add("child 9 code 9"); }
  void EvChildEightAny(uint code) { Add("child 8 code " + std::to_string(code)); }
  LRESULT EvUser(WPARAM w, LPARAM l) {
    Add("user " + std::to_string(w) + " " + std::to_string(l));
    return 77;
  }

 private:
  Log& log_;
  std::string name_;

  DECLARE_RESPONSE_TABLE(Probe);
};

// The EV_WM entries carry no handler name: each binds to a method with a fixed name, such as
// EvSize for EV_WM_SIZE, so renaming that method breaks its entry. A message without an entry here
// is looked up in the table of the base named in this line.
DEFINE_RESPONSE_TABLE1(Probe, TWindow)
  EV_WM_CREATE,
  EV_WM_SIZE,
  EV_WM_LBUTTONDOWN,
  EV_WM_MOUSEMOVE,
  EV_WM_LBUTTONUP,
  EV_WM_MOUSELEAVE,
  EV_WM_TIMER,
  EV_WM_KEYDOWN,
  EV_COMMAND(kCmCopy, CmCopy),
  EV_COMMAND_ENABLE(kCmCopy, CeCopy),
  EV_CHILD_NOTIFY(7, 5, EvChildSeven),
  EV_CHILD_NOTIFY(9, 9, EvChildNine),
  EV_CHILD_NOTIFY_ALL_CODES(8, EvChildEightAny),
  EV_MESSAGE(WM_USER + 1, EvUser),
END_RESPONSE_TABLE;

// A table of its own that is not a window's, mixed into a window below.
class Mixin : virtual public TEventHandler {
 public:
  std::vector<uint>* seen = nullptr;

 protected:
  // The entry passes the command id as an argument. While seen is null the command is handled but
  // leaves no trace.
  void CmMixin(uint id) {
    if (seen) seen->push_back(id);
  }
  DECLARE_RESPONSE_TABLE(Mixin);
};

DEFINE_RESPONSE_TABLE1(Mixin, TEventHandler)
  EV_COMMAND_AND_ID(kCmMixin, CmMixin),
END_RESPONSE_TABLE;

// Overrides one of the base's entries, adds one of its own, and takes a second base's table.
class Derived : public Probe, public Mixin {
 public:
  using Probe::Probe;

 protected:
  // Does not call Probe's version, so neither its "down" line nor the capture happens.
  void EvLButtonDown(uint, const TPoint& p) { Add("derived down " + PointText(p)); }
  void CmParentOnly() { Add("parent only"); }
  // Setting only the check mark counts as an answer: the enabling test expects the command to be
  // handled, still enabled, and checked.
  void CeParentOnly(TCommandEnabler& ce) { ce.SetCheck(TCommandEnabler::Checked); }

  DECLARE_RESPONSE_TABLE(Derived);
};

// Naming both bases is what makes Probe's and Mixin's entries reachable from a Derived window.
DEFINE_RESPONSE_TABLE2(Derived, Probe, Mixin)
  EV_WM_LBUTTONDOWN,
  EV_COMMAND(kCmParentOnly, CmParentOnly),
  EV_COMMAND_ENABLE(kCmParentOnly, CeParentOnly),
END_RESPONSE_TABLE;

// A control that handles its own notification 9, and passes it on when asked to.
class SelfNotifying : public Probe {
 public:
  using Probe::Probe;
  bool passOn = false;

 protected:
  void OwnNine() {
    Add("own 9");
    // Lets the current message go on its normal way, which takes it to the parent's entry for
    // child 9.
    if (passOn) DefaultProcessing();
  }
  DECLARE_RESPONSE_TABLE(SelfNotifying);
};

DEFINE_RESPONSE_TABLE1(SelfNotifying, Probe)
  EV_NOTIFY_AT_CHILD(9, OwnNine),
END_RESPONSE_TABLE;

class TestApplication : public TApplication {
 public:
  TestApplication() : TApplication(u"Test") {}
  // Kept apart from the fixture's log, so a test can see that a command got as far as the
  // application.
  Log log;

 protected:
  void CmAppOnly() { log.push_back("app command"); }
  // Answers false, because true would look the same as an enabler that nobody changed.
  void CeAppOnly(TCommandEnabler& ce) { ce.Enable(false); }
  DECLARE_RESPONSE_TABLE(TestApplication);
};

DEFINE_RESPONSE_TABLE1(TestApplication, TApplication)
  EV_COMMAND(kCmAppOnly, CmAppOnly),
  EV_COMMAND_ENABLE(kCmAppOnly, CeAppOnly),
END_RESPONSE_TABLE;

class OwlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetWindowingForTesting(); }
  void TearDown() override { platform::ResetWindowingForTesting(); }

  // Drops the creation and set-up lines, keeping what a test did afterwards.
  Log Take() {
    // The swap leaves log empty, so the next call returns only what was logged since this one.
    Log taken;
    taken.swap(log);
    return taken;
  }

  // Windows hold references to this member. It outlives those made in a test body, because the
  // fixture is destroyed after the body has returned.
  Log log;
};

TEST_F(OwlWindowTest, MouseTimersKeysAndMessagesReachTheTable) {
  Probe window(nullptr, log, "w");
  window.Attr.X = 100;
  window.Attr.Y = 100;
  ASSERT_TRUE(window.Create());
  EXPECT_EQ(GetWindowPtr(window.GetHandle()), &window);
  EXPECT_TRUE(window.IsFlagSet(wfFullyCreated));
  // Delivers what creation left waiting, such as the first paint, so that Take can throw those
  // lines away.
  platform::PumpMessages();
  Take();

  window.MoveWindow(100, 100, 120, 60);
  EXPECT_EQ(Take(), (Log{"w size 0 120x60"}));
  platform::SimulateMouseDown(window, POINT{10, 20});
  platform::SimulateMouseMove(window, POINT{200, 20});  // captured: still ours
  platform::SimulateMouseUp(window, POINT{30, 20});
  // The window spans 100 to 220 across and 100 to 160 down. With the capture released, the pointer
  // at 600,600 is outside it, and the leave that the last move asked for arrives.
  platform::SimulateMouseMoveScreen(POINT{600, 600});
  window.SetTimer(4, 100);
  // A 100 ms timer fires at 100 and 200 within these 250 ms. It is killed before 300, so the
  // second advance adds no line.
  platform::AdvanceClock(250);
  window.KillTimer(4);
  platform::AdvanceClock(250);
  window.SetFocus();
  platform::SimulateKeyDown(VK_RIGHT);
  EXPECT_EQ(window.SendMessage(WM_USER + 1, 3, 4), 77);
  EXPECT_EQ(Take(), (Log{"w down 1 10,20", "w move 200,20", "w up 30,20",
                         "w leave", "w timer 4 at 100", "w timer 4 at 200", "w key 39 x1", "w user 3 4"}));
}

TEST_F(OwlWindowTest, PaintGoesThroughBeginPaintAndErasesWithTheBackgroundColour) {
  Probe window(nullptr, log, "w");
  ASSERT_TRUE(window.Create());
  platform::PumpMessages();
  Take();

  window.SetBkgndColor(TColor(255, 0, 0));
  // Only this part is invalid, and the Paint line shows just that, but the erasing fill is
  // expected over the whole client area of 100 x 50.
  window.InvalidateRect(TRect(10, 5, 30, 25));
  window.UpdateWindow();
  EXPECT_EQ(Take(), (Log{"w paint 10,5 30,25"}));
  ASSERT_FALSE(window.recorded.empty());
  EXPECT_EQ(window.recorded.front(), "FillRect((0,0,100,50),brush BS_SOLID RGB(255,0,0))");
  // Nothing left to paint.
  window.UpdateWindow();
  EXPECT_TRUE(Take().empty());

  // Transparent erases nothing and reports the background done; None leaves it to the class.
  window.SetBkgndColor(TColor::Transparent);
  window.Invalidate();
  window.UpdateWindow();
  EXPECT_EQ(Take(), (Log{"w paint 0,0 100,50"}));
  EXPECT_TRUE(window.recorded.empty());
  window.SetBkgndColor(TColor::None);
  window.Invalidate();
  window.UpdateWindow();
  EXPECT_EQ(Take(), (Log{"w paint 0,0 100,50"}));
  // The class's own brush still fills the area, so one line is expected, and its colour is left
  // open.
  ASSERT_EQ(window.recorded.size(), 1u);
  EXPECT_NE(window.recorded.front().find("FillRect((0,0,100,50)"), std::string::npos);
}

TEST_F(OwlWindowTest, TablesChainToTheirBases) {
  std::vector<uint> mixinSeen;
  Derived window(nullptr, log, "d");
  window.seen = &mixinSeen;
  ASSERT_TRUE(window.Create());
  platform::PumpMessages();
  Take();

  platform::SimulateMouseDown(window, POINT{5, 6});  // the derived entry replaces the base's
  window.MoveWindow(0, 0, 80, 40);                   // the base's entry
  window.SendMessage(WM_COMMAND, kCmParentOnly);     // the derived class's own
  window.SendMessage(WM_COMMAND, kCmCopy);           // the first base's
  window.SendMessage(WM_COMMAND, kCmMixin);          // the second base's, with its id
  // The mixin's command shows up in mixinSeen and not here, because CmMixin writes no log line.
  EXPECT_EQ(Take(), (Log{"d derived down 5,6", "d size 0 80x40", "d parent only", "d copy"}));
  EXPECT_EQ(mixinSeen, (std::vector<uint>{kCmMixin}));
  // TWindow's own entry (EV_WM_PAINT) is found through both levels.
  window.Invalidate();
  window.UpdateWindow();
  EXPECT_EQ(Take(), (Log{"d paint 0,0 80,40"}));
}

TEST_F(OwlWindowTest, ChildNotificationsFindTheirEntries) {
  Probe parent(nullptr, log, "p");
  // These raw pointers are not deleted in the test: a parent object owns its children and deletes
  // them with itself.
  auto* seven = new Probe(&parent, log, "c7", 7);
  auto* eight = new Probe(&parent, log, "c8", 8);
  auto* nine = new SelfNotifying(&parent, log, "c9", 9);
  // This child's id is a command id, so a click on it, which has code 0, reaches the parent as the
  // command kCmCopy.
  auto* copy = new Probe(&parent, log, "copy", kCmCopy);
  ASSERT_TRUE(parent.Create());
  Take();

  struct Case {
    const char* name;
    TWindow* child;
    uint code;
    bool passOn;
    Log expected;
  };
  const Case kCases[] = {
      {"the id and code of an entry", seven, 5, false, {"p child 7 code 5"}},
      {"another code of that child is not handled", seven, 6, false, {}},
      {"all codes of a child", eight, 0x300, false, {"p child 8 code 768"}},
      {"a clicked button is a command", copy, 0, false, {"p copy"}},
      {"another code of the button is not", copy, 1, false, {}},
      {"the control keeps its own notification", nine, 9, false, {"c9 own 9"}},
      {"or passes it on to the parent", nine, 9, true, {"c9 own 9", "p child 9 code 9"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    nine->passOn = c.passOn;
    // Sent to the parent as a control would send it: the id in the low word, the code in the high
    // word and the control's handle in lParam. The handle marks it as a notification, since menu
    // commands carry none.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.child->GetId()), static_cast<WORD>(c.code)),
                       reinterpret_cast<LPARAM>(c.child->GetHandle()));
    EXPECT_EQ(Take(), c.expected);
  }
}

TEST_F(OwlWindowTest, MenuCommandsAndEnablingWalkUpToTheApplication) {
  TestApplication application;
  Derived parent(nullptr, log, "p");
  auto* child = new Probe(&parent, log, "c", 5);
  ASSERT_TRUE(parent.Create());
  Take();

  // Menu commands come with no control and code 0 (menu) or 1 (accelerator).
  child->SendMessage(WM_COMMAND, MAKEWPARAM(kCmCopy, 1));
  // The child is a plain Probe without an entry for this id, so the command climbs to the parent.
  child->SendMessage(WM_COMMAND, kCmParentOnly);
  child->SendMessage(WM_COMMAND, kCmAppOnly);
  EXPECT_EQ(child->SendMessage(WM_COMMAND, kCmNobody), 0);
  // The parent inherits the copy entry too, yet only "c copy" appears: the first window with an
  // entry ends the walk.
  EXPECT_EQ(Take(), (Log{"c copy", "p parent only"}));
  EXPECT_EQ(application.log, (Log{"app command"}));

  struct Case {
    const char* name;
    uint id;
    bool copyEnabledAtChild;
    bool handled;
    bool enabled;
    int check;
    Log asked;
  };
  // A check of -1 means that no handler set one. The last row shows the untouched state, which is
  // not handled and enabled.
  const Case kCases[] = {
      {"the window itself", kCmCopy, false, true, false, -1, {"c enable?"}},
      {"its parent", kCmParentOnly, true, true, true, TCommandEnabler::Checked, {}},
      {"the application", kCmAppOnly, true, true, false, -1, {}},
      {"nobody", kCmNobody, true, false, true, -1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    child->copyEnabled = c.copyEnabledAtChild;
    TCommandEnabler ce(c.id);
    child->EvCommandEnable(ce);
    EXPECT_EQ(ce.GetHandled(), c.handled);
    EXPECT_EQ(ce.GetEnabled(), c.enabled);
    EXPECT_EQ(ce.GetCheck(), c.check);
    EXPECT_EQ(Take(), c.asked);
    // The same answer through the message.
    TCommandEnabler byMessage(c.id);
    // The enabler's address travels in lParam. This works because SendMessage returns only after
    // the handler has finished with it.
    child->SendMessage(WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&byMessage));
    EXPECT_EQ(byMessage.GetHandled(), c.handled);
    EXPECT_EQ(byMessage.GetEnabled(), c.enabled);
    Take();
  }
}

// A foreign window procedure: logs and answers as DefWindowProc would.
Log* foreignLog = nullptr;
// A plain procedure has no object to keep state in, so it reaches the log through a global.
// Messages outside this list, such as those for creation and sizing, leave no line.
LRESULT ForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (foreignLog && (message == WM_LBUTTONDOWN || message == WM_USER + 1 || message == WM_CLOSE ||
                     message == WM_PAINT || message == WM_DRAWITEM || message == WM_MEASUREITEM ||
                     message == WM_COMPAREITEM || message == WM_DELETEITEM))
    foreignLog->push_back("foreign " + std::to_string(message));
  // 5 tells this answer apart from OwnerDrawn's CompareItem, which gives -1 or 1.
  if (message == WM_COMPAREITEM) return 5;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class OwlForeignWindows : public OwlWindowTest {
 protected:
  void SetUp() override {
    OwlWindowTest::SetUp();
    foreignLog = &log;
    // The class is registered anew for each test. A name already taken would make RegisterClassW
    // fail, so this relies on the reset in the base SetUp to forget the earlier registration.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ForeignProc;
    wc.lpszClassName = u"Foreign";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void TearDown() override {
    OwlWindowTest::TearDown();
    // Cleared after the base reset, because windows destroyed there may still run ForeignProc.
    // Left set, it would point into a fixture that no longer exists.
    foreignLog = nullptr;
  }
  // For a child window the menu argument of CreateWindowExW carries the control id, here 33.
  static HWND MakeForeign(HWND parent = nullptr) {
    return CreateWindowExW(0, u"Foreign", u"Frame", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE,
                           10, 20, 200, 100, parent, reinterpret_cast<HMENU>(intptr_t{parent ? 33 : 0}),
                           nullptr, nullptr);
  }
};

// An alias that logs presses and then lets the original procedure have them.
class AliasProbe : public TWindow {
 public:
  AliasProbe(HWND handle, Log& log) : TWindow(handle), log_(log) {}

 protected:
  void EvLButtonDown(uint keys, const TPoint& p) {
    log_.push_back("alias down " + PointText(p));
    // The base version hands the press on to the window's original procedure, so the alias line is
    // followed by a foreign one.
    TWindow::EvLButtonDown(keys, p);
  }

 private:
  Log& log_;
  DECLARE_RESPONSE_TABLE(AliasProbe);
};

DEFINE_RESPONSE_TABLE1(AliasProbe, TWindow)
  EV_WM_LBUTTONDOWN,
END_RESPONSE_TABLE;

TEST_F(OwlForeignWindows, AnAliasSubclassesAndLetsGoWhenDeleted) {
  const HWND frame = MakeForeign();
  // Read before the alias exists, to check at the end that this same procedure is back.
  const LONG_PTR original = GetWindowLongPtrW(frame, GWLP_WNDPROC);
  platform::PumpMessages();
  Take();

  auto alias = std::make_unique<AliasProbe>(frame, log);
  ASSERT_EQ(alias->GetHandle(), frame);
  EXPECT_EQ(GetWindowPtr(frame), alias.get());
  EXPECT_TRUE(alias->IsFlagSet(wfAlias));
  EXPECT_TRUE(alias->IsFlagSet(wfFullyCreated));
  EXPECT_EQ(std::u16string(alias->GetCaption()), u"Frame");
  EXPECT_EQ(alias->Attr.Style & WS_POPUP, WS_POPUP);
  EXPECT_EQ((TRect(alias->Attr.X, alias->Attr.Y, alias->Attr.X + alias->Attr.W, alias->Attr.Y + alias->Attr.H)),
            TRect(10, 20, 210, 120));

  platform::SimulateMouseDown(frame, POINT{3, 4});
  // What the alias does not handle goes to the original procedure; so does painting.
  SendMessageW(frame, WM_USER + 1, 0, 0);
  alias->Invalidate();
  alias->UpdateWindow();
  // 513 is WM_LBUTTONDOWN, 1025 is WM_USER + 1 and 15 is WM_PAINT. The press appears twice because
  // AliasProbe logs it and then forwards it.
  EXPECT_EQ(Take(), (Log{"alias down 3,4", "foreign 513", "foreign 1025", "foreign 15"}));

  // An alias only lets go: the window stays, with its own procedure back.
  alias->Destroy();
  EXPECT_EQ(alias->GetHandle(), frame);
  alias.reset();
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(GetWindowPtr(frame), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(frame, GWLP_WNDPROC), original);
  platform::SimulateMouseDown(frame, POINT{3, 4});
  EXPECT_EQ(Take(), (Log{"foreign 513"}));
}

TEST_F(OwlForeignWindows, AnAliasLearnsThatItsWindowWasDestroyed) {
  const HWND frame = MakeForeign();
  AliasProbe alias(frame, log);
  // The window goes away without the alias being asked, and the alias must then drop its handle so
  // that later calls do nothing.
  DestroyWindow(frame);
  EXPECT_EQ(alias.GetHandle(), nullptr);
  EXPECT_FALSE(alias.IsWindow());
  alias.Invalidate();
  EXPECT_EQ(alias.SendMessage(WM_USER + 1), 0);
  EXPECT_FALSE(alias.PostMessage(WM_USER + 1));
  MSG msg;
  // Posting with a null window handle would put a message into the thread's own queue, so an empty
  // queue shows that nothing was posted that way.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(OwlForeignWindows, AliasesThatCannotBind) {
  const HWND frame = MakeForeign();
  AliasProbe first(frame, log);
  AliasProbe second(frame, log);  // the window has an object already
  EXPECT_EQ(second.GetHandle(), nullptr);
  AliasProbe none(reinterpret_cast<HWND>(uintptr_t{0xDEAD0}), log);
  EXPECT_EQ(none.GetHandle(), nullptr);
  // The failed second alias must leave the binding of the first one as it was.
  EXPECT_EQ(GetWindowPtr(frame), &first);
}

TEST_F(OwlForeignWindows, AnAliasWithSomeoneAboveItStillForwards) {
  const HWND frame = MakeForeign();
  // Static, because only a lambda without captures converts to a WNDPROC, and such a lambda can
  // still read a static.
  static WNDPROC below = nullptr;
  auto alias = std::make_unique<AliasProbe>(frame, log);
  below = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(frame, GWLP_WNDPROC));
  SetWindowLongPtrW(frame, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                      return CallWindowProcW(below, h, m, w, l);
                    }));
  // The lambda on top keeps calling the procedure saved in below, so putting the original back
  // would cut the lambda out of the chain. The procedure in below must go on forwarding after the
  // alias object is gone.
  alias.reset();
  Take();
  SendMessageW(frame, WM_USER + 1, 0, 0);
  EXPECT_EQ(Take(), (Log{"foreign 1025"}));
}

// A window of a class this library did not register, as the controls are.
class ForeignControl : public Probe {
 public:
  using Probe::Probe;
  // Naming a class that the library did not register makes Create subclass the new window and set
  // wfPredefinedClass.
  LPCWSTR GetClassName() override { return u"Foreign"; }
};

TEST_F(OwlForeignWindows, APredefinedClassIsSubclassedAndSetUp) {
  Probe parent(nullptr, log, "p");
  auto* control = new ForeignControl(&parent, log, "ctl", 12);
  ASSERT_TRUE(parent.Create());
  platform::PumpMessages();
  EXPECT_TRUE(control->IsFlagSet(wfPredefinedClass));
  EXPECT_EQ(GetWindowPtr(*control), control);
  EXPECT_EQ(GetDlgCtrlID(*control), 12);
  EXPECT_EQ(parent.ChildWithId(12), control);
  Log created = Take();
  // Creation and the pump log other lines as well, so the test only looks for this one among them.
  EXPECT_NE(std::find(created.begin(), created.end(), "ctl setup"), created.end());
  // The control paints itself (its own procedure), and its table still answers first.
  EXPECT_EQ(std::count(created.begin(), created.end(), "foreign 15"), 1);
  EXPECT_EQ(std::count(created.begin(), created.end(), "ctl paint 0,0 100,50"), 0);
  EXPECT_EQ(control->SendMessage(WM_USER + 1, 1, 2), 77);
  EXPECT_EQ(Take(), (Log{"ctl user 1 2"}));
}

TEST_F(OwlWindowTest, CreateAnswersFalseWhenAnythingFails) {
  struct Case {
    const char* name;
    bool parentWithoutWindow;
    bool failCreate;     // the window's WM_CREATE answers -1
    bool throwInSetup;   // its SetupWindow throws
    bool childFails;     // an auto-create child cannot be created
    bool throwInCreate;  // its WM_CREATE handler throws
  };
  const Case kCases[] = {
      {"a child whose parent has no window", true, false, false, false, false},
      {"WM_CREATE refused", false, true, false, false, false},
      {"SetupWindow throws", false, false, true, false, false},
      {"an auto-create child fails", false, false, false, true, false},
      {"the WM_CREATE handler throws", false, false, false, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The check with GetTopWindow below sees top-level windows from anywhere, so each case has to
    // start without any.
    platform::ResetWindowingForTesting();
    Probe top(nullptr, log, "top");
    Probe* window = &top;
    // top itself is not created in this case, so its child has no parent window to be made in.
    if (c.parentWithoutWindow) window = new Probe(&top, log, "child");
    window->failCreate = c.failCreate;
    window->throwInSetup = c.throwInSetup;
    window->throwInCreate = c.throwInCreate;
    if (c.childFails) {
      // Children are created in the order they were added, so the good one already has a window
      // when the bad one fails, and Create must take it down again.
      new Probe(window, log, "good");
      (new Probe(window, log, "bad"))->failCreate = true;
    }
    EXPECT_FALSE(window->Create());
    EXPECT_EQ(window->GetHandle(), nullptr);
    // Nothing is left behind: no window, no object bound to a dead handle.
    for (TWindow* child : window->GetChildren()) EXPECT_EQ(child->GetHandle(), nullptr);
    EXPECT_EQ(GetTopWindow(nullptr), nullptr);
    // Create reports a throw by answering false, so the exception must not be left waiting for
    // ResumeThrow as well.
    EXPECT_FALSE(platform::HasSuspendedException());
    log.clear();
  }
}

TEST_F(OwlWindowTest, CanCloseAsksTheChildrenThatHaveWindows) {
  Probe parent(nullptr, log, "p");
  auto* first = new Probe(&parent, log, "first");
  auto* unmade = new Probe(&parent, log, "unmade");
  // Keeps this child out when the parent's set-up creates the others.
  unmade->DisableAutoCreate();
  auto* last = new Probe(&parent, log, "last");
  ASSERT_TRUE(parent.Create());
  EXPECT_EQ(unmade->GetHandle(), nullptr);
  Take();

  last->canClose = false;
  EXPECT_FALSE(parent.CanClose());
  EXPECT_EQ(Take(), (Log{"p asked", "first asked", "last asked"}));
  // WM_CLOSE asks too, and keeps the window when refused.
  parent.SendMessage(WM_CLOSE);
  EXPECT_TRUE(parent.IsWindow());
  Take();
  last->canClose = true;
  parent.SendMessage(WM_CLOSE);
  EXPECT_FALSE(parent.IsWindow());
  // Destroying a window tells the parent first and its children afterwards, so "p cleanup" leads.
  EXPECT_EQ(Take(), (Log{"p asked", "first asked", "last asked", "p cleanup", "first cleanup", "last cleanup"}));
  // The objects stay, and the window can be made again with the same children.
  ASSERT_TRUE(parent.Create());
  EXPECT_TRUE(first->IsWindow());
  EXPECT_TRUE(last->IsWindow());
  EXPECT_EQ(unmade->GetHandle(), nullptr);
}

TEST_F(OwlWindowTest, SetupCreatesAutoCreateChildrenInOrder) {
  Probe parent(nullptr, log, "p");
  auto* a = new Probe(&parent, log, "a", 1);
  auto* b = new Probe(&parent, log, "b", 2);
  ASSERT_TRUE(parent.Create());
  Log setups = Take();
  // Sizes and other creation lines are dropped, which leaves the order of the set-ups alone.
  std::erase_if(setups, [](const std::string& line) { return line.find("setup") == std::string::npos; });
  // The children are set up inside the parent's SetupWindow.
  EXPECT_EQ(setups, (Log{"a setup", "b setup", "p setup"}));
  EXPECT_EQ(GetParent(*a), parent.GetHandle());
  // A new child goes below its older siblings, so GW_CHILD finds a, and b comes next after it.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a->GetHandle());
  EXPECT_EQ(GetWindow(*a, GW_HWNDNEXT), b->GetHandle());
  EXPECT_EQ(parent.ChildWithId(2), b);
  EXPECT_EQ(parent.ChildWithId(3), nullptr);
  // A child made after its parent is created with its own Create.
  auto* late = new Probe(&parent, log, "late", 3);
  // Auto-creation belongs to the parent's set-up, which is already over, so this child has no
  // window yet.
  EXPECT_EQ(late->GetHandle(), nullptr);
  ASSERT_TRUE(late->Create());
  EXPECT_EQ(parent.ChildWithId(3), late);
  std::vector<std::string> names;
  parent.ForEach([&](TWindow& child) { names.push_back(std::to_string(child.GetId())); });
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3"}));
}

// Ways of ending a parent with one child; each must leave no dangling call (ASan).
TEST_F(OwlWindowTest, ObjectsAndWindowsEndInEitherOrder) {
  enum class Step { kDeleteParent, kDeleteChild, kDestroyParentWindow, kDestroyChildWindow, kReset };
  struct Case {
    const char* name;
    // Every list ends with both objects deleted, because deleting the parent also deletes a child
    // that it still has.
    std::vector<Step> steps;
    Log expected;
  };
  const Case kCases[] = {
      {"parent object first", {Step::kDeleteParent},
       {"p cleanup", "c cleanup", "p deleted", "c deleted"}},
      {"child object, then parent", {Step::kDeleteChild, Step::kDeleteParent},
       {"c cleanup", "c deleted", "p cleanup", "p deleted"}},
      {"parent window, then parent object", {Step::kDestroyParentWindow, Step::kDeleteParent},
       {"p cleanup", "c cleanup", "p deleted", "c deleted"}},
      {"child window, then child object, then parent", {Step::kDestroyChildWindow, Step::kDeleteChild, Step::kDeleteParent},
       {"c cleanup", "c deleted", "p cleanup", "p deleted"}},
      {"windows reset under the objects", {Step::kReset, Step::kDeleteChild, Step::kDeleteParent},
       {"p cleanup", "c cleanup", "c deleted", "p deleted"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto* parent = new Probe(nullptr, log, "p");
    auto* child = new Probe(parent, log, "c");
    ASSERT_TRUE(parent->Create());
    const HWND parentHandle = parent->GetHandle();
    const HWND childHandle = child->GetHandle();
    Take();
    for (Step step : c.steps) {
      switch (step) {
        case Step::kDeleteParent: delete parent; break;
        case Step::kDeleteChild:
          delete child;
          // The child takes itself out of the parent's list. If it stayed there, the parent would
          // delete it a second time.
          EXPECT_EQ(parent->NumChildren(), 0u);
          break;
        case Step::kDestroyParentWindow:
          // Destroying the window keeps both objects and clears their handles, the child's
          // included, as its window goes with the parent's.
          DestroyWindow(parentHandle);
          EXPECT_EQ(parent->GetHandle(), nullptr);
          EXPECT_EQ(child->GetHandle(), nullptr);
          break;
        case Step::kDestroyChildWindow:
          DestroyWindow(childHandle);
          EXPECT_EQ(child->GetHandle(), nullptr);
          EXPECT_TRUE(parent->IsWindow());
          break;
        // The reset destroys the windows, so the cleanup lines come at this step and the later
        // deletes log only "deleted".
        case Step::kReset: platform::ResetWindowingForTesting(); break;
      }
    }
    EXPECT_EQ(Take(), c.expected);
    EXPECT_FALSE(IsWindow(parentHandle));
    EXPECT_FALSE(IsWindow(childHandle));
  }
}

// Throws from a handler: the window layer must not see it.
class Thrower : public TWindow {
 public:
  Thrower() : TWindow(nullptr) { Attr.Style = WS_POPUP; }

 protected:
  void EvTimer(uint) { throw std::runtime_error("timer failed"); }
  DECLARE_RESPONSE_TABLE(Thrower);
};

DEFINE_RESPONSE_TABLE1(Thrower, TWindow)
  EV_WM_TIMER,
END_RESPONSE_TABLE;

TEST_F(OwlWindowTest, AHandlersExceptionWaitsForTheMessageLoop) {
  Thrower window;
  ASSERT_TRUE(window.Create());
  window.SetTimer(1, 10);
  platform::AdvanceClock(25);  // two timers: the first exception is kept
  ASSERT_TRUE(platform::HasSuspendedException());
  // ResumeThrow throws the kept exception and clears it. The second call then finds nothing, so
  // the exception of the second timer does not turn up later.
  EXPECT_THROW(platform::ResumeThrow(), std::runtime_error);
  EXPECT_FALSE(platform::HasSuspendedException());
  EXPECT_NO_THROW(platform::ResumeThrow());
}

TEST_F(OwlWindowTest, HelpersActOnTheWindow) {
  Probe parent(nullptr, log, "p");
  parent.Attr.X = 50;
  parent.Attr.Y = 60;
  auto* child = new Probe(&parent, log, "c", 4);
  child->Attr.X = 5;
  child->Attr.Y = 6;
  child->Attr.W = 20;
  child->Attr.H = 10;
  parent.SetCaption(u"Before");
  ASSERT_TRUE(parent.Create());
  EXPECT_EQ(parent.GetWindowText(), u"Before");
  parent.SetCaption(u"After");
  EXPECT_EQ(parent.GetWindowText(), u"After");
  EXPECT_EQ(child->GetClientRect(), TRect(0, 0, 20, 10));
  // The child's place is relative to the parent: 50 + 5 and 60 + 6 give 55,66, and a size of 20 x
  // 10 ends at 75,76. The point (1,2) below maps to 56,68 in the same way.
  EXPECT_EQ(child->GetWindowRect(), TRect(55, 66, 75, 76));
  TPoint p(1, 2);
  child->ClientToScreen(p);
  EXPECT_EQ(p, TPoint(56, 68));
  child->ScreenToClient(p);
  EXPECT_EQ(p, TPoint(1, 2));
  EXPECT_EQ(child->GetParentH(), parent.GetHandle());
  EXPECT_EQ(child->GetParentO(), &parent);
  EXPECT_EQ(parent.GetDlgItem(4), child->GetHandle());
  // The answer tells whether the style changed, so setting the same bit again gives false.
  EXPECT_TRUE(child->ModifyStyle(0, WS_BORDER));
  EXPECT_FALSE(child->ModifyStyle(0, WS_BORDER));
  child->EnableWindow(false);
  EXPECT_FALSE(child->IsWindowEnabled());
  child->Show(SW_HIDE);
  EXPECT_FALSE(child->IsWindowVisible());
  child->SetFocus();
  EXPECT_EQ(GetFocus(), child->GetHandle());
  child->SetCapture();
  EXPECT_EQ(child->GetCapture(), child->GetHandle());
  child->ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  platform::PumpMessages();
  Take();
  // A posted message waits in the queue until the pump runs, unlike a sent one.
  EXPECT_TRUE(parent.PostMessage(WM_USER + 1, 8, 9));
  platform::PumpMessages();
  EXPECT_EQ(Take(), (Log{"p user 8 9"}));
  // Without a window the helpers change Attr or do nothing.
  Probe unmade(nullptr, log, "u");
  // The rectangle is stored as position and size: 11 - 1 = 10 wide and 22 - 2 = 20 high.
  EXPECT_TRUE(unmade.MoveWindow(TRect(1, 2, 11, 22)));
  EXPECT_EQ((TRect(unmade.Attr.X, unmade.Attr.Y, unmade.Attr.X + unmade.Attr.W, unmade.Attr.Y + unmade.Attr.H)),
            TRect(1, 2, 11, 22));
  EXPECT_FALSE(unmade.PostMessage(WM_USER + 1));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(OwlForeignWindows, AResourceControlIsAdoptedNotCreated) {
  Probe dialog(nullptr, log, "dlg");
  ASSERT_TRUE(dialog.Create());
  const HWND item = MakeForeign(dialog);  // as a dialog template would have made it, id 33
  auto* control = new Probe(&dialog, log, "item", 33);
  // With this flag Create looks for an existing child of the parent that has the object's id, and
  // makes no window of its own. No child has the id 34, so creating missing fails.
  control->SetFlag(wfFromResource);
  auto* missing = new Probe(&dialog, log, "missing", 34);
  missing->SetFlag(wfFromResource);
  Take();

  ASSERT_TRUE(control->Create());
  EXPECT_EQ(control->GetHandle(), item);
  EXPECT_TRUE(control->IsFlagSet(wfPredefinedClass));
  EXPECT_EQ(std::u16string(control->GetCaption()), u"Frame");
  EXPECT_EQ(Take(), (Log{"item setup"}));
  EXPECT_FALSE(missing->Create());
  EXPECT_EQ(missing->GetHandle(), nullptr);
  // Not an alias: deleting the object destroys the control.
  delete control;
  EXPECT_FALSE(IsWindow(item));
}

// Deletes itself from its own handlers, as a window that closes for good may.
class SelfDeleting : public TWindow {
 public:
  // deleted points to a variable outside the object, which can still be read once the object is
  // gone.
  SelfDeleting(TWindow* parent, bool* deleted) : TWindow(parent), deleted_(deleted) {
    Attr.Id = 21;
    Attr.W = 30;
    Attr.H = 30;
  }
  ~SelfDeleting() override { *deleted_ = true; }

 protected:
  // After this statement the object is gone, so neither the handler nor the code that called it
  // may touch a member.
  void EvLButtonDown(uint, const TPoint&) { delete this; }
  void OwnTwo() { delete this; }
  void CeAny(TCommandEnabler&) { delete this; }

 private:
  bool* deleted_;
  DECLARE_RESPONSE_TABLE(SelfDeleting);
};

// One entry for each way into the object: a plain message, a notification of its own and an
// enabling request.
DEFINE_RESPONSE_TABLE1(SelfDeleting, TWindow)
  EV_WM_LBUTTONDOWN,
  EV_NOTIFY_AT_CHILD(2, OwnTwo),
  EV_COMMAND_ENABLE(kCmNobody, CeAny),
END_RESPONSE_TABLE;

TEST_F(OwlWindowTest, AHandlerMayDeleteItsOwnObject) {
  enum class Way { kMessage, kNotification, kEnabling };
  for (Way way : {Way::kMessage, Way::kNotification, Way::kEnabling}) {
    SCOPED_TRACE(static_cast<int>(way));
    Probe parent(nullptr, log, "p");
    bool deleted = false;
    auto* window = new SelfDeleting(&parent, &deleted);
    ASSERT_TRUE(parent.Create());
    const HWND handle = window->GetHandle();
    TCommandEnabler ce(kCmNobody);
    switch (way) {
      case Way::kMessage: platform::SimulateMouseDown(handle, POINT{5, 5}); break;
      case Way::kNotification:
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(21, 2), reinterpret_cast<LPARAM>(handle));
        break;
      // The enabler lives on the test's stack, so it outlasts the window that is deleted while
      // answering it.
      case Way::kEnabling: window->EvCommandEnable(ce); break;
    }
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(handle));
    // The parent is destroyed at the end of each round and must not find the deleted child in its
    // list.
    EXPECT_EQ(parent.NumChildren(), 0u);
  }
}

// Logs the arguments each entry cracks out of a message, and answers with recognisable values.
class Cracker : public TWindow {
 public:
  explicit Cracker(Log& log) : TWindow(nullptr), log_(log) { Attr.Style = WS_POPUP; }

 protected:
  // type counts from WM_CTLCOLORMSGBOX: an edit is 1, a button 3, a dialog 4 and a static 6. The
  // brush is only a number to compare and is not painted with.
  HBRUSH EvCtlColor(HDC dc, HWND child, uint type) {
    Add("ctlcolor " + Hex(dc) + " " + Hex(child) + " " + std::to_string(type));
    return reinterpret_cast<HBRUSH>(uintptr_t{0xB0});
  }
  // HTTRANSPARENT is -1. It passes through an unsigned return value here, and the entry must turn
  // it back into -1 for the LRESULT.
  uint EvNCHitTest(const TPoint& p) {
    Add("hittest " + PointText(p));
    return static_cast<uint>(HTTRANSPARENT);
  }
  void EvContextMenu(HWND child, int x, int y) { Add("context " + Hex(child) + " " + std::to_string(x) + "," + std::to_string(y)); }
  void EvMouseWheel(uint keys, int delta, const TPoint& p) {
    Add("wheel " + std::to_string(keys) + " " + std::to_string(delta) + " " + PointText(p));
  }
  bool EvSetCursor(HWND hwnd, uint hit, uint message) {
    Add("setcursor " + Hex(hwnd) + " " + std::to_string(hit) + " " + std::to_string(message));
    return true;
  }
  void EvMove(const TPoint& p) { Add("move " + PointText(p)); }
  void EvDrawItem(uint id, const DRAWITEMSTRUCT& item) { Add("draw " + std::to_string(id) + " " + std::to_string(item.itemID)); }
  // item refers to the sender's structure, so the test can read the height of 17 there afterwards.
  void EvMeasureItem(uint id, MEASUREITEMSTRUCT& item) {
    Add("measure " + std::to_string(id));
    item.itemHeight = 17;
  }
  uint EvGetDlgCode(const MSG* msg) {
    Add(std::string("dlgcode ") + (msg ? "msg" : "none"));
    return 0x81;
  }
  // Repeat and flags are the two halves of lParam: MAKELPARAM(2, 0x1E) is logged as 2 and 30.
  void EvChar(uint key, uint repeat, uint flags) {
    Add("char " + std::to_string(key) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  void EvShowWindow(bool show, uint status) { Add(std::string("show ") + (show ? "1 " : "0 ") + std::to_string(status)); }
  // sys comes from the high word of lParam, which is nonzero when the popup is the window menu.
  void EvInitMenuPopup(HMENU menu, uint index, bool sys) {
    Add("initmenu " + Hex(menu) + " " + std::to_string(index) + (sys ? " sys" : ""));
  }

 private:
  // A template, because HDC, HWND and HMENU are separate types. Only the number of the handle is
  // printed.
  template <class H>
  static std::string Hex(H handle) {
    char text[32];
    snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)));
    return text;
  }
  void Add(const std::string& text) { log_.push_back(text); }
  Log& log_;
  DECLARE_RESPONSE_TABLE(Cracker);
};

DEFINE_RESPONSE_TABLE1(Cracker, TWindow)
  EV_WM_CTLCOLOR,
  EV_WM_NCHITTEST,
  EV_WM_CONTEXTMENU,
  EV_WM_MOUSEWHEEL,
  EV_WM_SETCURSOR,
  EV_WM_MOVE,
  EV_WM_DRAWITEM,
  EV_WM_MEASUREITEM,
  EV_WM_GETDLGCODE,
  EV_WM_CHAR,
  EV_WM_SHOWWINDOW,
  EV_WM_INITMENUPOPUP,
END_RESPONSE_TABLE;

TEST_F(OwlWindowTest, EntriesCrackTheirMessages) {
  Cracker window(log);
  ASSERT_TRUE(window.Create());
  Take();
  DRAWITEMSTRUCT draw{};
  draw.itemID = 6;
  MEASUREITEMSTRUCT measure{};
  MSG msg{};
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    std::string logged;
  };
  const Case kCases[] = {
      {WM_CTLCOLORSTATIC, 0xD1, 0x2A, 0xB0, "ctlcolor d1 2a 6"},
      {WM_CTLCOLOREDIT, 0xD1, 0x2A, 0xB0, "ctlcolor d1 2a 1"},
      {WM_CTLCOLORBTN, 0xD1, 0x2A, 0xB0, "ctlcolor d1 2a 3"},
      {WM_CTLCOLORDLG, 0xD1, 0x2A, 0xB0, "ctlcolor d1 2a 4"},
      // Negative hit codes and coordinates keep their sign.
      {WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(-5), 7), HTTRANSPARENT, "hittest -5,7"},
      {WM_CONTEXTMENU, 0x2A, MAKELPARAM(0xFFFF, 0xFFFF), 0, "context 2a -1,-1"},
      {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(300, 400), 0,
       "wheel 8 -120 300,400"},
      {WM_SETCURSOR, 0x2A, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), TRUE, "setcursor 2a 1 512"},
      {WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 4), 0, "move -3,4"},
      {WM_DRAWITEM, 12, reinterpret_cast<LPARAM>(&draw), TRUE, "draw 12 6"},
      {WM_MEASUREITEM, 13, reinterpret_cast<LPARAM>(&measure), TRUE, "measure 13"},
      {WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&msg), 0x81, "dlgcode msg"},
      {WM_CHAR, 'a', MAKELPARAM(2, 0x1E), 0, "char 97 2 30"},
      {WM_SHOWWINDOW, TRUE, 3, 0, "show 1 3"},
      {WM_INITMENUPOPUP, 0x3C, MAKELPARAM(2, 1), 0, "initmenu 3c 2 sys"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.logged);
    // HandleMessage is called directly, so numbers such as 0xD1 and 0x2A can serve as handles: the
    // entries pass them on without a real window or DC behind them.
    EXPECT_EQ(window.HandleMessage(c.message, c.wParam, c.lParam), c.answer);
    EXPECT_EQ(Take(), (Log{c.logged}));
  }
  EXPECT_EQ(measure.itemHeight, 17u);
}

// A class template with a table of its own, as framework bases are.
template <int kId>
class Numbered : public TWindow {
 public:
  Numbered() : TWindow(nullptr) {}
  int commands = 0;

 protected:
  void CmNumbered() { ++commands; }
  DECLARE_RESPONSE_TABLE(Numbered);
};

// The macro defines members of a class template, so the template line has to stand before it.
template <int kId>
DEFINE_RESPONSE_TABLE1(Numbered<kId>, TWindow)
  EV_COMMAND(kId, CmNumbered),
END_RESPONSE_TABLE;

TEST_F(OwlWindowTest, TemplatesHaveTablesPerInstance) {
  // Neither window is created, as commands are dispatched on the object alone. a receives 301 as
  // well but does not count it, which shows that it does not share a table with b.
  Numbered<300> a;
  Numbered<301> b;
  a.HandleMessage(WM_COMMAND, 300);
  a.HandleMessage(WM_COMMAND, 301);
  b.HandleMessage(WM_COMMAND, 301);
  EXPECT_EQ(a.commands, 1);
  EXPECT_EQ(b.commands, 1);
}

// Derives from TWindow virtually, as dialogs do: the TWindow part comes from Init.
class VirtualWindow : virtual public TWindow {
 public:
  VirtualWindow(TWindow* parent, Log& log) : log_(log) {
    // With virtual inheritance the most derived class constructs TWindow, so an initializer for
    // TWindow in this constructor would be ignored for a MostDerived. Init hands over the parent
    // and the title instead.
    Init(parent, u"Virtual", nullptr);
    Attr.W = 40;
    Attr.H = 30;
  }

 protected:
  void EvTimer(uint id) { log_.push_back("virtual timer " + std::to_string(id)); }

 private:
  Log& log_;
  DECLARE_RESPONSE_TABLE(VirtualWindow);
};

DEFINE_RESPONSE_TABLE1(VirtualWindow, TWindow)
  EV_WM_TIMER,
END_RESPONSE_TABLE;

class MostDerived : public VirtualWindow {
 public:
  MostDerived(TWindow* parent, Log& log) : VirtualWindow(parent, log) {}
};

TEST_F(OwlWindowTest, AVirtuallyDerivedWindowIsBuiltByInit) {
  Probe parent(nullptr, log, "p");
  Probe other(nullptr, log, "o");
  auto* window = new MostDerived(&parent, log);
  EXPECT_EQ(window->GetParentO(), &parent);
  EXPECT_TRUE(window->IsFlagSet(wfAutoCreate));
  ASSERT_TRUE(parent.Create());
  EXPECT_EQ(window->GetWindowText(), u"Virtual");
  window->HandleMessage(WM_TIMER, 3);
  // Creating the parent has logged lines too, so only the last one is looked at.
  EXPECT_EQ(log.back(), "virtual timer 3");
  // SetParent moves the object and its window.
  ASSERT_TRUE(other.Create());
  window->SetParent(&other);
  EXPECT_EQ(parent.NumChildren(), 0u);
  // The window was given no id, so it is found under 0.
  EXPECT_EQ(other.ChildWithId(0), window);
  EXPECT_EQ(GetParent(*window), other.GetHandle());
}

// A control whose creation makes a window of this library's class without an object.
HWND innerWindow = nullptr;
LRESULT NestingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // This runs while CreateWindowExW for the outer control is still under way, when the control's
  // object may not be bound yet. The inner window has the library's own class and must not be
  // taken for the control.
  if (message == WM_CREATE) {
    innerWindow = CreateWindowExW(0, u"OWL_Window", u"", WS_CHILD, 0, 0, 5, 5, hwnd, nullptr, nullptr, nullptr);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class NestingControl : public Probe {
 public:
  using Probe::Probe;
  LPCWSTR GetClassName() override { return u"Nesting"; }
};

TEST_F(OwlForeignWindows, AWindowMadeWhileAControlIsCreatedIsNotTakenForIt) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = NestingProc;
  wc.lpszClassName = u"Nesting";
  ASSERT_NE(RegisterClassW(&wc), 0);
  Probe parent(nullptr, log, "p");  // registers OWL_Window
  auto* control = new NestingControl(&parent, log, "n", 3);
  ASSERT_TRUE(parent.Create());
  ASSERT_NE(innerWindow, nullptr);
  EXPECT_EQ(GetWindowPtr(innerWindow), nullptr);
  EXPECT_NE(control->GetHandle(), innerWindow);
  EXPECT_EQ(GetWindowPtr(*control), control);
  char16_t name[16];
  GetClassNameW(*control, name, 16);
  // The class name confirms that the object holds the outer window and not the nested one.
  EXPECT_EQ(std::u16string(name), u"Nesting");
  innerWindow = nullptr;
}

// A control that logs what its parent hands it of owner drawing.
class OwnerDrawn : public TControl {
 public:
  // TWindow is a virtual base of TControl, so the most derived class has to construct it and names
  // it here itself.
  OwnerDrawn(TWindow* parent, Log& log, int id)
      : TWindow(parent), TControl(parent, id, u"", 0, 0, 60, 20), log_(log) {}
  LPCWSTR GetClassName() override { return WC_BUTTONW; }

  void DrawItem(DRAWITEMSTRUCT& item) override { Add("draw", item.itemID); }
  void MeasureItem(MEASUREITEMSTRUCT& item) override {
    Add("measure", item.itemID);
    item.itemHeight = 21;
  }
  int CompareItem(COMPAREITEMSTRUCT& item) override {
    Add("compare", item.itemID1);
    // Compares the item data and not the ids: 10 against 20 gives -1 in the test below.
    return item.itemData1 < item.itemData2 ? -1 : 1;
  }
  void DeleteItem(DELETEITEMSTRUCT& item) override { Add("delete", item.itemID); }

 private:
  void Add(const char* what, UINT item) { log_.push_back(std::to_string(GetId()) + " " + what + " " + std::to_string(item)); }
  Log& log_;
};

TEST_F(OwlForeignWindows, OwnerDrawMessagesOfAControlGoToItsObject) {
  const HWND frame = MakeForeign();
  // With a foreign window beneath the parent, a message that is not handed to a control's object
  // ends in ForeignProc and shows up as a "foreign" line.
  AliasProbe parent(frame, log);
  auto* control = new OwnerDrawn(&parent, log, 5);
  ASSERT_TRUE(control->Create());
  new OwnerDrawn(&parent, log, 7);  // no window yet, as while a list is being created
  const HWND bare = CreateWindowExW(0, WC_BUTTONW, u"", WS_CHILD | WS_VISIBLE, 0, 30, 60, 20, frame,
                                    reinterpret_cast<HMENU>(intptr_t{6}), nullptr, nullptr);
  ASSERT_TRUE(bare);
  Take();

  DRAWITEMSTRUCT draw{ODT_BUTTON, 5, 1, ODA_DRAWENTIRE, 0, *control, nullptr, RECT{0, 0, 60, 20}, 0};
  DRAWITEMSTRUCT drawBare = draw;
  drawBare.CtlID = 6;
  drawBare.hwndItem = bare;
  // For a menu item hwndItem normally holds a menu handle. Here it is the control's window, so
  // only the type ODT_MENU can keep the item away from the control.
  DRAWITEMSTRUCT drawMenu{ODT_MENU, 0, 101, ODA_DRAWENTIRE, 0, *control, nullptr, RECT{}, 0};
  MEASUREITEMSTRUCT measure{ODT_LISTBOX, 5, 2, 0, 0, 0};
  // This structure carries no window handle, so the control is found by its id. That also works
  // for control 7, which has no window yet.
  MEASUREITEMSTRUCT measureUnmade{ODT_LISTBOX, 7, 3, 0, 0, 0};
  MEASUREITEMSTRUCT measureMenu{ODT_MENU, 0, 5, 0, 0, 0};
  COMPAREITEMSTRUCT compare{ODT_LISTBOX, 5, *control, 4, 10, 8, 20, 0};
  COMPAREITEMSTRUCT compareBare{ODT_LISTBOX, 6, bare, 4, 10, 8, 20, 0};
  DELETEITEMSTRUCT remove{ODT_LISTBOX, 5, 9, *control, 0};
  DELETEITEMSTRUCT removeBare{ODT_LISTBOX, 6, 9, bare, 0};
  const std::string kDefault = "foreign ";
  struct Case {
    const char* name;
    UINT message;
    void* item;
    LRESULT answer;
    std::string logged;  // empty: the parent's default procedure had it
  };
  const Case kCases[] = {
      {"a control's item", WM_DRAWITEM, &draw, TRUE, "5 draw 1"},
      {"a control without an object", WM_DRAWITEM, &drawBare, TRUE, ""},
      {"a menu item, even with a control's window", WM_DRAWITEM, &drawMenu, TRUE, ""},
      {"measured by id", WM_MEASUREITEM, &measure, TRUE, "5 measure 2"},
      {"measured before the control has its window", WM_MEASUREITEM, &measureUnmade, TRUE, "7 measure 3"},
      {"a menu item measured", WM_MEASUREITEM, &measureMenu, TRUE, ""},
      {"compared: the control's answer", WM_COMPAREITEM, &compare, -1, "5 compare 4"},
      {"compared by the default procedure", WM_COMPAREITEM, &compareBare, 5, ""},
      {"deleted", WM_DELETEITEM, &remove, TRUE, "5 delete 9"},
      {"deleted, no object", WM_DELETEITEM, &removeBare, TRUE, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendMessageW(frame, c.message, 0, reinterpret_cast<LPARAM>(c.item)), c.answer);
    // An empty entry stands for the line that ForeignProc writes, for example "foreign 43" for
    // WM_DRAWITEM.
    const std::string logged = c.logged.empty() ? kDefault + std::to_string(c.message) : c.logged;
    EXPECT_EQ(Take(), (Log{logged}));
  }
  EXPECT_EQ(measure.itemHeight, 21u);
  EXPECT_EQ(measureUnmade.itemHeight, 21u);
  // A dangling handle in the structure reaches no object.
  DRAWITEMSTRUCT stale = draw;
  // CtlID is still 5 in this copy, so a lookup by id alone would have reached the control.
  stale.hwndItem = reinterpret_cast<HWND>(uintptr_t{0xDEAD0});
  SendMessageW(frame, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&stale));
  EXPECT_EQ(Take(), (Log{"foreign 43"}));
  // Nor does a message without its structure.
  for (const UINT message : {WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM}) {
    SendMessageW(frame, message, 0, 0);
    EXPECT_EQ(Take(), (Log{"foreign " + std::to_string(message)}));
  }
}

}  // namespace
