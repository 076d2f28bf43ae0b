/*
 * Drives a tool bar window and its gadgets with simulated mouse input and checks layout, mouse
 * routing, button states, command enabling and painting. Frame is the parent window that receives
 * the commands and answers the enabling question, and LogGadget writes its mouse calls to a log
 * owned by the fixture. The fixture's tests set up the bar and insert gadgets before calling
 * Create, and some then change a gadget to see the layout follow. Expected rectangles are in the
 * bar's client coordinates and can be worked out from the margins and gadget sizes.
 */
#include "platform/owl/gadget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/display_surface.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"

namespace {

// The frame the tool bar sits in: it keeps the commands it gets and answers the enabling
// question from a table.
class Frame : public TWindow {
 public:
  Frame() : TWindow(nullptr, u"Frame") {
    // The frame stands away from the screen's origin, so screen point (5, 5) in the mouse test is
    // off the window. These attributes have to be set before Create, which uses them.
    Attr.X = 100;
    Attr.Y = 100;
    Attr.W = 400;
    Attr.H = 300;
    Attr.Style |= WS_VISIBLE;
  }
  // The id is noted before the base class handles the command, so the log keeps the order of
  // arrival.
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override {
    commands.push_back(id);
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
  }
  void EvCommandEnable(TCommandEnabler& enabler) override {
    // An enabler with any other id is left as it came, so the gadget keeps its state.
    if (enabler.GetId() == disabledId) enabler.Enable(false);
    if (enabler.GetId() == checkedId) enabler.SetCheck(TCommandEnabler::Checked);
  }

  std::vector<uint> commands;
  // 0 is not the id of any button in these tests, so by default nothing is disabled or checked.
  uint disabledId = 0;
  uint checkedId = 0;
};

// A gadget of a fixed content size that writes down the mouse it gets.
class LogGadget : public TGadget {
 public:
  // The log is kept by reference and has to outlive the gadget. With no border, the default gadget
  // takes exactly its content size, 20 x 10.
  LogGadget(int id, std::vector<std::string>& log, TSize content = TSize(20, 10))
      : TGadget(id, None), log_(log), content_(content) {
    // Switches on the base class's mouse tracking, which the mouse test depends on.
    TrackMouse = true;
  }
  // The content is added to what the base class asks for, so borders and margins, where there are
  // some, still count.
  void GetDesiredSize(TSize& size) override {
    TGadget::GetDesiredSize(size);
    size += content_;
  }
  void MouseEnter(uint, const TPoint& p) override { Note("enter", p); }
  void MouseLeave(uint, const TPoint&) override { log_.push_back("leave " + std::to_string(GetId())); }
  // The base call stays in so that a press on this gadget has the library's normal effect; the log
  // entry follows it.
  void LButtonDown(uint modKeys, const TPoint& p) override {
    TGadget::LButtonDown(modKeys, p);
    Note("down", p);
  }
  void LButtonUp(uint modKeys, const TPoint& p) override {
    TGadget::LButtonUp(modKeys, p);
    Note("up", p);
  }

 private:
  // Gives entries such as "down 2 (8,4)": the call, the gadget's id and the point in the gadget's
  // own coordinates.
  void Note(const char* what, const TPoint& p) {
    log_.push_back(std::string(what) + " " + std::to_string(GetId()) + " (" +
                   std::to_string(p.x) + "," + std::to_string(p.y) + ")");
  }
  std::vector<std::string>& log_;
  TSize content_;
};

class GadgetWindowTest : public ::testing::Test {
 protected:
  // Creates the objects only. The windows wait for Create, so that a test can choose direction,
  // shrink-wrap and gadgets first.
  void SetUp() override {
    platform::ResetWindowingForTesting();
    frame = new Frame();
    bar = new TGadgetWindow(frame);
  }
  // Only the frame is deleted, because the bar was made as its child and goes with it. The drawing
  // mode is global and one test switches it to pixels, so it is put back here for the tests that
  // read recorded lines.
  void TearDown() override {
    delete frame;
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::ResetWindowingForTesting();
  }
  void Create() { ASSERT_TRUE(frame->Create()); }
  HWND Bar() const { return bar->GetHandle(); }

  Frame* frame = nullptr;
  TGadgetWindow* bar = nullptr;
  std::vector<std::string> log;
};

TEST_F(GadgetWindowTest, LaysOutARowOrAColumnInsideTheMargins) {
  struct Case {
    const char* name;
    TGadgetWindow::TTileDirection direction;
    TSize secondContent;
    bool secondWrapsAcross;
    TSize client;
    TRect first, separator, second;
  };
  // Margins 2; a row is as high as its highest gadget and a gadget that does not shrink-wrap
  // its height takes the whole row; the separator (6 x 6) and smaller gadgets are centred.
  const Case cases[] = {
      {"row", TGadgetWindow::Horizontal, TSize(20, 6), true, TSize(50, 14), TRect(2, 2, 22, 12),
       TRect(22, 4, 28, 10), TRect(28, 4, 48, 10)},
      {"row, second as high as the row", TGadgetWindow::Horizontal, TSize(20, 6), false,
       TSize(50, 14), TRect(2, 2, 22, 12), TRect(22, 4, 28, 10), TRect(28, 2, 48, 12)},
      {"column", TGadgetWindow::Vertical, TSize(20, 10), true, TSize(24, 30),
       TRect(2, 2, 22, 12), TRect(9, 12, 15, 18), TRect(2, 18, 22, 28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a new frame and bar. The first TearDown frees the pair that the framework's
    // own SetUp made.
    TearDown();
    SetUp();
    bar->SetDirection(c.direction);
    bar->SetShrinkWrap(true, true);
    auto* first = new LogGadget(1, log);
    auto* second = new LogGadget(2, log, c.secondContent);
    second->SetShrinkWrap(true, c.secondWrapsAcross);
    auto* separator = new TSeparatorGadget();
    bar->Insert(*first);
    bar->Insert(*second);
    // Inserted last but placed before the second gadget, so the checks below also cover insertion
    // in the middle.
    bar->Insert(*separator, TGadgetWindow::Before, second);
    Create();
    EXPECT_EQ(bar->GetClientRect().Size(), c.client);
    EXPECT_EQ(first->GetBounds(), c.first);
    EXPECT_EQ(separator->GetBounds(), c.separator);
    EXPECT_EQ(second->GetBounds(), c.second);
    EXPECT_EQ(bar->FirstGadget(), first);
    EXPECT_EQ(bar->NextGadget(*first), separator);
    EXPECT_EQ(bar->GadgetWithId(2), second);
  }
}

TEST_F(GadgetWindowTest, WideGadgetTakesWhatTheOthersLeaveAndLayoutFollowsChanges) {
  // The width stays at the 100 set below while the height wraps around the gadgets. A bar that
  // wrapped its width would leave nothing over for the wide gadget.
  bar->SetShrinkWrap(false, true);
  bar->Attr.W = 100;
  auto* first = new LogGadget(1, log);
  auto* wide = new LogGadget(2, log);
  wide->SetWideAsPossible(true);
  bar->Insert(*first);
  bar->Insert(*wide);
  Create();
  // The bar is 100 wide; less both margins and the first gadget, 76 is left, from 22 to 98.
  EXPECT_EQ(wide->GetBounds(), TRect(22, 2, 98, 12));

  // Deleting a gadget takes it out of the window, which lays out again.
  delete first;
  EXPECT_EQ(bar->GadgetCount(), 1);
  EXPECT_EQ(wide->GetBounds(), TRect(2, 2, 98, 12));
  // A hidden gadget takes no room.
  auto* third = new LogGadget(3, log);
  bar->Insert(*third, TGadgetWindow::Before);
  third->SetVisible(false);
  EXPECT_EQ(third->GetBounds().Width(), 0);
  EXPECT_EQ(wide->GetBounds(), TRect(2, 2, 98, 12));
  // Remove hands the gadget back to the caller, who then has to delete it. A gadget that is not in
  // the window gives null, so a second call does no harm.
  EXPECT_EQ(bar->Remove(*third), third);
  EXPECT_EQ(bar->Remove(*third), nullptr);
  delete third;
}

TEST_F(GadgetWindowTest, MouseGoesToTheGadgetUnderItInItsOwnCoordinates) {
  bar->SetShrinkWrap(true, true);
  bar->Insert(*new LogGadget(1, log));
  bar->Insert(*new LogGadget(2, log));
  auto* disabled = new LogGadget(3, log);
  bar->Insert(*disabled);
  disabled->SetEnabled(false);
  Create();

  // The gadgets stand side by side from x = 2, 22 and 42. Bar point (5, 5) is thus (3, 3) in the
  // first gadget and (30, 6) is (8, 4) in the second.
  platform::SimulateMouseMove(Bar(), POINT{5, 5});
  platform::SimulateMouseMove(Bar(), POINT{30, 6});
  platform::SimulateMouseDown(Bar(), POINT{30, 6});
  // Captured: the release reaches the pressed gadget wherever it happens.
  platform::SimulateMouseUp(Bar(), POINT{5, 5});
  platform::SimulateMouseDown(Bar(), POINT{45, 5});  // the disabled gadget: nothing
  platform::SimulateMouseMoveScreen(POINT{5, 5});    // off the window: leave
  // The release at (5, 5) goes to the second gadget because of the capture, and in its coordinates
  // that is 5 - 22 = -17. Coordinates outside the gadget are therefore normal in LButtonUp.
  const std::vector<std::string> expected = {"enter 1 (3,3)", "leave 1",     "enter 2 (8,4)",
                                             "down 2 (8,4)",  "up 2 (-17,3)", "leave 2"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GadgetWindowTest, ButtonActivatesOnlyWhenReleasedOnIt) {
  bar->SetShrinkWrap(true, true);
  auto* button = new TButtonGadget(0, 42, TButtonGadget::Command, true);
  bar->Insert(*button);
  Create();
  // No glyph: borders 2 and margins 1 on each side.
  EXPECT_EQ(button->GetBounds(), TRect(2, 2, 8, 8));

  platform::SimulateMouseDown(Bar(), POINT{4, 4});
  EXPECT_TRUE(button->IsPressed());
  platform::SimulateMouseMove(Bar(), POINT{30, 4});
  EXPECT_FALSE(button->IsPressed()) << "shows up while the cursor is off it";
  // Released at x = 30, off the button, so the press ends without a command.
  platform::SimulateMouseUp(Bar(), POINT{30, 4});
  EXPECT_TRUE(frame->commands.empty());

  platform::SimulateClick(Bar(), POINT{4, 4});
  EXPECT_EQ(frame->commands, std::vector<uint>{42});
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(GadgetWindowTest, ButtonStateFollowsItsType) {
  bar->SetShrinkWrap(true, true);
  auto* toggle = new TButtonGadget(0, 1, TButtonGadget::NonExclusive, true);
  auto* left = new TButtonGadget(0, 2, TButtonGadget::Exclusive, true);
  // Starts down, so that pressing its exclusive neighbour has something to release.
  auto* right = new TButtonGadget(0, 3, TButtonGadget::Exclusive, true, TButtonGadget::Down);
  bar->Insert(*toggle);
  bar->Insert(*left);
  bar->Insert(*right);
  Create();
  // The point comes from the gadget's current bounds; two pixels in from the corner is still
  // inside a 6 x 6 button.
  auto click = [&](TGadget* g) {
    platform::SimulateClick(Bar(), g->GetBounds().TopLeft().OffsetBy(2, 2));
  };
  click(toggle);
  EXPECT_EQ(toggle->GetButtonState(), TButtonGadget::Down);
  click(toggle);
  EXPECT_EQ(toggle->GetButtonState(), TButtonGadget::Up);
  click(left);
  EXPECT_EQ(left->GetButtonState(), TButtonGadget::Down);
  EXPECT_EQ(right->GetButtonState(), TButtonGadget::Up);
  // A toggle sends its command both when it goes down and when it comes up. The right button was
  // released by its neighbour, not clicked, so there is no 3.
  EXPECT_EQ(frame->commands, (std::vector<uint>{1, 1, 2}));
}

TEST_F(GadgetWindowTest, PressEndsWhenAnotherWindowTakesTheMouse) {
  bar->SetShrinkWrap(true, true);
  auto* button = new TButtonGadget(0, 42, TButtonGadget::Command, true);
  bar->Insert(*button);
  Create();
  platform::SimulateMouseDown(Bar(), POINT{4, 4});
  ASSERT_EQ(bar->GetCaptureGadget(), button);
  ::SetCapture(frame->GetHandle());
  // When another window takes the capture, the system tells the bar that it has lost it, and the
  // bar drops the press and its capture gadget.
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(bar->GetCaptureGadget(), nullptr);
  ::ReleaseCapture();
  // The release is at the very point of the press, so only the lost capture keeps the command from
  // being sent.
  platform::SimulateMouseUp(Bar(), POINT{4, 4});
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(GadgetWindowTest, CommandEnableAsksTheParent) {
  auto* disabled = new TButtonGadget(0, 7, TButtonGadget::Command, true);
  auto* checked = new TButtonGadget(0, 8, TButtonGadget::NonExclusive, true);
  bar->Insert(*disabled);
  bar->Insert(*checked);
  Create();
  frame->disabledId = 7;
  frame->checkedId = 8;
  // The bar puts the question for its buttons to the frame. The answer for 7 disables that button,
  // and the check mark for 8 shows as the Down state.
  bar->CommandEnable();
  EXPECT_FALSE(disabled->GetEnabled());
  EXPECT_EQ(checked->GetButtonState(), TButtonGadget::Down);
  platform::SimulateClick(Bar(), disabled->GetBounds().TopLeft().OffsetBy(2, 2));
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(GadgetWindowTest, ButtonsPaintTheirBorderAndGlyphInTheirBounds) {
  // A 2 x 2 red glyph of the program's resources, as a 24-bit bitmap resource.
  const std::vector<BYTE> dib = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
                                 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                                 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0,
                                 0,  0, 255, 0, 0, 255, 0, 0};
  platform::RegisterResource(nullptr, RT_BITMAP, MAKEINTRESOURCEW(300),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), dib);
  // Pixels can be read back only in this mode; it has to be set before the bar paints.
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
  bar->SetShrinkWrap(true, true);
  auto* up = new TButtonGadget(300, 1, TButtonGadget::Command, true);
  auto* down = new TButtonGadget(300, 2, TButtonGadget::NonExclusive, true, TButtonGadget::Down);
  auto* plain = new TButtonGadget(0, 3, TButtonGadget::Command, true);
  bar->Insert(*up);
  bar->Insert(*down);
  bar->Insert(*plain);
  Create();
  // Glyph 2 x 2 inside borders of 2 and margins of 1; no glyph: borders and margins alone.
  EXPECT_EQ(up->GetBounds(), TRect(2, 2, 10, 10));
  EXPECT_EQ(down->GetBounds(), TRect(10, 2, 18, 10));
  EXPECT_EQ(plain->GetBounds(), TRect(18, 3, 24, 9));
  // Paints at once; the pixels below are not there until the pending paint has been carried out.
  bar->UpdateWindow();
  // Up: a light ring at the top-left and the glyph at the inner rectangle.
  EXPECT_EQ(platform::WindowPixel(Bar(), 4, 2), GetSysColor(COLOR_3DHILIGHT));
  // Right and bottom edges are exclusive, so (9, 9) is the last pixel of a button that ends at 10.
  EXPECT_EQ(platform::WindowPixel(Bar(), 9, 9), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(platform::WindowPixel(Bar(), 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(platform::WindowPixel(Bar(), 6, 6), RGB(255, 0, 0));
  // Down: a dark ring at the top-left and the glyph one pixel further in.
  EXPECT_EQ(platform::WindowPixel(Bar(), 12, 2), GetSysColor(COLOR_3DDKSHADOW));
  // Unpressed, the glyph would start at 10 + 3 = 13 and y = 5. Pressed, it starts at (14, 6), so
  // this pixel shows the button's background.
  EXPECT_EQ(platform::WindowPixel(Bar(), 13, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(platform::WindowPixel(Bar(), 14, 6), RGB(255, 0, 0));
  // Disabled: the glyph is embossed, no longer red.
  up->SetEnabled(false);
  bar->UpdateWindow();
  EXPECT_NE(platform::WindowPixel(Bar(), 5, 5), RGB(255, 0, 0));
  // TearDown does not remove resources, so the bitmap has to be unregistered here to keep it out
  // of later tests.
  platform::UnregisterModuleResources(nullptr);
}

TEST_F(GadgetWindowTest, TextGadgetSizesToItsTextOrItsCharacterCount) {
  bar->SetShrinkWrap(true, true);
  auto* fixed = new TTextGadget(1, TGadget::Recessed, TTextGadget::Left, 10, u"Hello");
  auto* wrapped = new TTextGadget(2, TGadget::Recessed, TTextGadget::Right, 10, u"Hello");
  wrapped->SetShrinkWrap(true, true);
  bar->Insert(*fixed);
  bar->Insert(*wrapped);
  Create();
  // The 8-point font is 11 pixels high, 5 wide per character; border 1 and margins 2 a side.
  EXPECT_EQ(bar->GetFontHeight(), 11);
  // Without shrink-wrap the width follows the count of ten characters, 10 * 5 + 6 = 56, whatever
  // the text. Wrapped, the five letters take 5 * 5 + 6 = 31.
  EXPECT_EQ(fixed->GetBounds().Size(), TSize(10 * 5 + 6, 13));
  EXPECT_EQ(wrapped->GetBounds().Size(), TSize(5 * 5 + 6, 13));

  bar->UpdateWindow();
  // Recording and update region are both emptied, so that what is found below comes from the
  // SetText calls alone.
  platform::ClearWindowRecording(Bar());
  ValidateRect(Bar(), nullptr);
  wrapped->SetText(u"Hello");
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(Bar(), &update, FALSE)) << "the same text repaints nothing";
  wrapped->SetText(u"Hi");
  // The shorter text makes the gadget narrower at once, 2 * 5 + 6 = 16, before anything is
  // painted.
  EXPECT_EQ(wrapped->GetBounds().Size(), TSize(2 * 5 + 6, 13));
  bar->UpdateWindow();
  bool drawn = false;
  for (const std::string& line : platform::WindowRecordedLines(Bar())) {
    if (line.find("ExtTextOutW") != std::string::npos && line.find("\"Hi\"") != std::string::npos)
      drawn = true;
  }
  EXPECT_TRUE(drawn);
}

TEST(TGadgetWindowFont, IsTheDialogFaceAtItsPointSize) {
  TGadgetWindowFont plain;
  LOGFONTW font{};
  ASSERT_TRUE(plain.GetObject(font));
  // A negative height asks for a character height instead of a cell height. At 96 dots per inch, 8
  // points are 8 * 96 / 72 = 10.67, rounded to 11, and the 12 points below are 16.
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_EQ(plain.GetFaceName(), u"MS Shell Dlg 2");
  TGadgetWindowFont bold(12, true, true);
  ASSERT_TRUE(bold.GetObject(font));
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfItalic, 1);
}

}  // namespace
