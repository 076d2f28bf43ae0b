/*
 * Drives TBmpTxtButton through a simulated windowing layer. A Dialog hosts the button, simulated
 * mouse and key input and a hand-advanced clock move it between states, and the tests read back
 * flags, notifications, recorded drawing lines or pixels. Window, drawing, resource and theme
 * state is global, so the fixture resets it around each test. Tests that install a fake theme run
 * in a forked child, which reports its failures through stderr and its exit code. They install the
 * theme before creating the button.
 */
#include "foundation/controls/bmp_txt_button.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/display_surface.h"
#include "platform/win32/input.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/theme.h"
#include "platform/win32/timer.h"

namespace {

using QMKControls::TBmpTxtButton;

// One command notification as the dialog received it. Comparing by value lets a test check a whole
// list at once, including its order and that nothing extra arrived.
struct Notice {
  uint id;
  uint code;
  friend bool operator==(const Notice&, const Notice&) = default;
};

// The dialog the button sits in; with helpButton it holds a system button 9, as a template's
// Help button.
class Dialog : public TWindow {
 public:
  explicit Dialog(bool helpButton = false) : TWindow(nullptr, u"Dialog"), helpButton_(helpButton) {
    Attr.Style |= WS_VISIBLE;
    Attr.X = 200;
    Attr.Y = 150;
    Attr.W = 300;
    Attr.H = 200;
  }
  void SetupWindow() override {
    // The plain button is created before the base class setup, so that control 9 already exists
    // when the TBmpTxtButton built on this dialog takes it over.
    if (helpButton_) {
      CreateWindowExW(0, WC_BUTTONW, u"&Help", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 50, 75,
                      23, GetHandle(), reinterpret_cast<HMENU>(static_cast<intptr_t>(9)), nullptr,
                      nullptr);
    }
    TWindow::SetupWindow();
  }
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override {
    // Recorded before the base class sees the command, so the list does not depend on how the base
    // handles it.
    notices.push_back(Notice{id, notifyCode});
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
  }
  std::vector<Notice> notices;

 private:
  bool helpButton_;
};

// A 24-bit bitmap resource of w x h pixels: the colour inside, light grey on the outer ring.
std::vector<BYTE> GlyphDib(int w, int h, COLORREF inside) {
  std::vector<BYTE> out;
  // Appends the value low byte first, the order used in a DIB header.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  u32(40);
  u32(static_cast<uint32_t>(w));
  u32(static_cast<uint32_t>(h));
  out.insert(out.end(), {1, 0, 24, 0});  // planes, bits per pixel
  // Zero compression means plain uncompressed pixels, and at 24 bits no colour table follows the
  // header.
  for (int i = 0; i < 6; ++i) u32(0);    // compression ... colours important
  // Rows are padded to a multiple of four bytes. For w = 4 this is (96 + 31) / 32 = 3 units, or 12
  // bytes.
  const size_t stride = ((size_t(w) * 24 + 31) / 32) * 4;
  for (int row = h - 1; row >= 0; --row) {  // bottom-up
    std::vector<BYTE> line(stride, 0);
    for (int x = 0; x < w; ++x) {
      // In a 4 x 4 glyph the ring leaves a 2 x 2 inside, at (1, 1) to (2, 2).
      const bool ring = x == 0 || row == 0 || x == w - 1 || row == h - 1;
      const COLORREF c = ring ? RGB(192, 192, 192) : inside;
      // 24-bit DIB pixels are stored blue, green, red.
      line[size_t(x) * 3] = GetBValue(c);
      line[size_t(x) * 3 + 1] = GetGValue(c);
      line[size_t(x) * 3 + 2] = GetRValue(c);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// The grey a disabled glyph shows for a colour, computed here on its own: each channel is
// (r + g + b) / 255 times 0.4 cos 38 deg cos 45 deg (red, green) or 0.4 sin 38 deg (blue), plus 0.4.
COLORREF DisabledGrey(COLORREF c) {
  // For RGB(100, 50, 200) the sum is 350 / 255 = 1.373. The weights are about 0.2229 and 0.2463,
  // so red and green become 0.706 * 255 = 180 and blue 0.738 * 255 = 188.
  const double sum = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 255.0;
  const double pi = std::acos(-1.0);
  const float a = static_cast<float>(0.4 * std::cos(38 * pi / 180) * std::cos(45 * pi / 180));
  const float b = static_cast<float>(0.4 * std::sin(38 * pi / 180));
  auto channel = [&](float weight) {
    // Bright colours need the clamp: white has the sum 3, which gives about 1.07 for red. Black
    // gives 0.4, or 102.
    const double v = std::clamp(sum * weight + 0.4, 0.0, 1.0);
    return static_cast<BYTE>(std::lround(v * 255));
  };
  return RGB(channel(a), channel(a), channel(b));
}

// RunInChildProcess(): runs body in a forked child; the child's failures, written to its
// stderr (the part of a child that the parent shows), fail the test.
void RunInChildProcess(const std::function<void()>& body) {
  // The reporter collects failures from all threads instead of letting them reach the child's
  // normal reporting, and its scope ends before the results are read. Exit code 0 means that
  // nothing failed; the empty pattern accepts whatever was written to stderr. A fatal assertion in
  // the body only returns from its function, so the results are still examined.
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray results;
        {
          const ::testing::ScopedFakeTestPartResultReporter reporter(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          body();
        }
        bool failed = false;
        for (int i = 0; i < results.size(); ++i) {
          const ::testing::TestPartResult& result = results.GetTestPartResult(i);
          if (!result.failed()) continue;
          failed = true;
          std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                       result.line_number(), result.message());
        }
        std::fflush(stderr);
        std::_Exit(failed ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Fixture for a button in a dialog. Tests that call TearDown and SetUp themselves follow them with
// MakeButton, which replaces both the dialog and button pointers.
class BmpTxtButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    platform::ForgetWindowDrawing(nullptr);
  }
  void TearDown() override {
    // The dialog goes first, while the fake theme and the windowing state that its windows use are
    // still in place.
    delete dialog;
    theme_.reset();
    // The drawing mode is process-wide; the glyph test switches it to pixels and relies on this
    // line to switch it back.
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::UnregisterModuleResources(nullptr);
    platform::ResetWindowingForTesting();
  }
  // A fake theme library (themed: one that knows buttons). The theme library is bound once per
  // process, so tests that install one run in a child process of their own.
  void UseTheme(bool themed) {
    // The old fake has to go before the new one is built. Assignment alone would construct the new
    // theme first and destroy the old one afterwards, so both would exist for a moment.
    theme_.reset();
    platform::FakeThemeOptions options;
    // Without classes the theme still exists but knows no button, which the tests use to make the
    // button fall back to the classic look.
    if (!themed) options.classes.clear();
    theme_ = std::make_unique<platform::ScopedFakeTheme>(options);
    BindThemeCalls();
  }
  // The theme wrappers bind each call once, through the library loaded first; a fake installed
  // again is a new library. Binding every call while the first one is installed keeps them
  // all reachable for the tests that follow.
  static void BindThemeCalls() {
    // A function-local static runs its initialiser once per process, so later UseTheme calls skip
    // the binding.
    [[maybe_unused]] static const bool bound = [] {
      // The null arguments do not matter: the calls are made only to get each function bound.
      QMKLinkingUtils::CloseThemeData(nullptr);
      QMKLinkingUtils::DrawThemeBackground(nullptr, nullptr, 0, 0, nullptr);
      QMKLinkingUtils::DrawThemeParentBackground(nullptr, nullptr, nullptr);
      QMKLinkingUtils::OpenThemeData(nullptr, u"");
      return true;
    }();
    // Runs each time, so neither the binding calls nor earlier ones show up in what a test reads.
    platform::ClearFakeThemeCalls();
  }
  // The tests rely on the values passed here: 31 is the control id that appears in the notices,
  // and 10 is the button's left edge within the dialog. The assertion ends only this helper, not
  // the calling test.
  void MakeButton(const char16_t* caption = u"&Help", const char16_t* tooltip = u"Get dialog help") {
    dialog = new Dialog();
    button = new TBmpTxtButton(dialog, 31, caption, 10, QMK::String(tooltip));
    ASSERT_TRUE(dialog->Create());
  }
  HWND Button() const { return button->GetHandle(); }
  // The point is taken by value, so the conversion in place leaves the caller's point unchanged.
  POINT Screen(POINT client) const {
    ClientToScreen(Button(), &client);
    // The dialog spans 200 to 500 across and 150 to 350 down, so (1500, 900) is well clear of it.
    return client;
  }
  // Away from the button (and every window).
  static void Leave() { platform::SimulateMouseMoveScreen(POINT{1500, 900}); }

  // The bodies of the themed tests, run in child processes.
  void ThemedFaceStateFollowsTheFlags();
  void ThemeChangeThatCannotOpenATheme();

  Dialog* dialog = nullptr;
  TBmpTxtButton* button = nullptr;

 private:
  std::unique_ptr<platform::ScopedFakeTheme> theme_;
};

TEST_F(BmpTxtButtonTest, NewButtonSitsAtItsPlaceInTheClassicLook) {
  MakeButton();
  RECT r{};
  GetWindowRect(Button(), &r);
  POINT origin{0, 0};
  // Subtracting the dialog's client origin removes its position and frame, which leaves the
  // button's place in client coordinates.
  ClientToScreen(dialog->GetHandle(), &origin);
  EXPECT_EQ(r.left - origin.x, 10);
  EXPECT_EQ(r.top - origin.y, 3);
  EXPECT_EQ(r.right - r.left, 75);
  EXPECT_EQ(r.bottom - r.top, 23);
  EXPECT_TRUE(button->IsClassicLook());
  EXPECT_FALSE(button->IsSet(TGlyphButton::biDefault));
  EXPECT_TRUE(button->IsSet(TGlyphButton::biShowText));
}

TEST_F(BmpTxtButtonTest, TooltipComesHalfASecondAfterTheLastMoveAndGoesFiveSecondsLater) {
  MakeButton();
  const HWND focus = GetFocus();
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  platform::AdvanceClock(300);
  platform::SimulateMouseMove(Button(), POINT{12, 10});  // starts the count-down again
  platform::AdvanceClock(499);
  // By now 799 ms have passed since the first move. A popup here would mean that the second move
  // had not restarted the delay.
  EXPECT_EQ(button->GetTooltipPopup(), nullptr);
  platform::AdvanceClock(1);
  ASSERT_NE(button->GetTooltipPopup(), nullptr);
  EXPECT_TRUE(button->IsTooltipShown());
  // At the cursor, 3 pixels left and 19 below (the popup adds its own 2 and 2).
  RECT r{};
  GetWindowRect(button->GetTooltipPopup()->GetHandle(), &r);
  const POINT cursor = Screen(POINT{12, 10});
  // The offsets add up to one pixel left of the cursor and 21 below it.
  EXPECT_EQ(r.left, cursor.x - 3 + 2);
  EXPECT_EQ(r.top, cursor.y + 19 + 2);
  EXPECT_EQ(std::u16string(button->GetTooltipPopup()->GetText().CStr()), u"Get dialog help");
  EXPECT_TRUE(IsWindowVisible(button->GetTooltipPopup()->GetHandle()));
  EXPECT_EQ(GetFocus(), focus) << "the tooltip takes no focus";

  platform::AdvanceClock(4999);
  EXPECT_NE(button->GetTooltipPopup(), nullptr);
  platform::AdvanceClock(1);
  EXPECT_EQ(button->GetTooltipPopup(), nullptr) << "5000 ms of showing";
  // The popup has timed out but the mouse never left, so a further move must not start another
  // one. Leaving is what makes the tooltip available again.
  platform::SimulateMouseMove(Button(), POINT{14, 10});
  platform::AdvanceClock(10000);
  EXPECT_EQ(button->GetTooltipPopup(), nullptr) << "not again while the mouse stays";

  Leave();
  EXPECT_FALSE(button->IsTooltipShown());
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  platform::AdvanceClock(500);
  EXPECT_NE(button->GetTooltipPopup(), nullptr) << "back again: shown again";
  Leave();
  EXPECT_EQ(button->GetTooltipPopup(), nullptr) << "leaving removes it";
}

TEST_F(BmpTxtButtonTest, APressRemovesTheTooltipAndAfterTheReleaseNothingTracksUntilLeave) {
  MakeButton();
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  platform::AdvanceClock(500);
  ASSERT_NE(button->GetTooltipPopup(), nullptr);
  platform::SimulateMouseDown(Button(), POINT{10, 10});
  EXPECT_EQ(button->GetTooltipPopup(), nullptr);
  EXPECT_FALSE(button->IsTooltipShown());
  EXPECT_TRUE(button->IsSet(TGlyphButton::biPushed));
  platform::SimulateMouseUp(Button(), POINT{10, 10});
  EXPECT_EQ(dialog->notices, (std::vector<Notice>{{31, BN_CLICKED}}));
  EXPECT_TRUE(button->IsClicked());
  // The click keeps tooltips away until the mouse leaves, so neither a move nor a wait of four
  // times the delay brings one.
  platform::SimulateMouseMove(Button(), POINT{20, 10});
  platform::AdvanceClock(2000);
  EXPECT_EQ(button->GetTooltipPopup(), nullptr) << "clicked: no tooltip";

  Leave();
  EXPECT_FALSE(button->IsClicked());
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  platform::AdvanceClock(500);
  EXPECT_NE(button->GetTooltipPopup(), nullptr);
}

TEST_F(BmpTxtButtonTest, AKeyRemovesTheTooltipUntilTheMouseComesBack) {
  MakeButton();
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  platform::AdvanceClock(500);
  ASSERT_NE(button->GetTooltipPopup(), nullptr);
  // Key input goes to the focused window, so the button needs the focus for the key to reach it.
  button->SetFocus();
  platform::SimulateKeyDown(VK_SHIFT);
  EXPECT_EQ(button->GetTooltipPopup(), nullptr);
  // The mouse has not left the button, so this move must not bring the tooltip back.
  platform::SimulateMouseMove(Button(), POINT{11, 10});
  platform::AdvanceClock(1000);
  EXPECT_EQ(button->GetTooltipPopup(), nullptr) << "still counted as shown";
  platform::SimulateKeyUp(VK_SHIFT);
}

TEST_F(BmpTxtButtonTest, NoTooltipTextNoTimer) {
  MakeButton(u"OK", u"");
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  platform::AdvanceClock(1000);
  EXPECT_EQ(button->GetTooltipPopup(), nullptr);
  button->SetTooltip(QMK::String(u"Later"));
  // The new text alone is not relied on to start the delay; a move with the text in place does.
  platform::SimulateMouseMove(Button(), POINT{11, 10});
  platform::AdvanceClock(500);
  ASSERT_NE(button->GetTooltipPopup(), nullptr);
  EXPECT_EQ(std::u16string(button->GetTooltipPopup()->GetText().CStr()), u"Later");
}

TEST_F(BmpTxtButtonTest, PressDragOutAndReleaseOutsideSendsNoClick) {
  // Shared by both looks. The button is 75 pixels wide, so x = 100 is outside it, and the capture
  // taken by the press is what still brings the move and the release to the button.
  auto pressDragRelease = [this](bool themed) {
    MakeButton();
    ASSERT_EQ(button->IsClassicLook(), !themed);
    platform::SimulateMouseMove(Button(), POINT{10, 10});
    platform::SimulateMouseDown(Button(), POINT{10, 10});
    platform::SimulateMouseMove(Button(), POINT{100, 10});
    EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed));
    EXPECT_FALSE(button->IsHot());
    platform::SimulateMouseUp(Button(), POINT{100, 10});
    EXPECT_TRUE(dialog->notices.empty());
    EXPECT_EQ(GetCapture(), nullptr);
  };
  {
    SCOPED_TRACE("classic");
    pressDragRelease(false);
  }
  RunInChildProcess([&] {
    SCOPED_TRACE("themed");
    // The child inherits the dialog from the classic pass. It is removed and the state reset
    // before the theme goes in, so the themed pass starts afresh.
    TearDown();
    SetUp();
    UseTheme(true);
    pressDragRelease(true);
  });
}

TEST_F(BmpTxtButtonTest, DisablingAPushedButtonReleasesTheCapture) {
  MakeButton();
  platform::SimulateMouseDown(Button(), POINT{10, 10});
  ASSERT_EQ(GetCapture(), Button());
  // No mouse-up follows: disabling alone has to end the press, clear biPushed and give the capture
  // back.
  button->EnableWindow(false);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed));
  EXPECT_TRUE(button->IsSet(TGlyphButton::biDisabled));
}

TEST_F(BmpTxtButtonTest, CaptionIsDrawnWithoutAmpersands) {
  struct Case {
    const char16_t* caption;
    const char* drawn;
  };
  // The second case shows that a doubled ampersand vanishes entirely, where DrawTextW's own prefix
  // handling would show one. The quotes in the expected text make the match cover the whole
  // string, not a part of a longer one.
  const Case cases[] = {{u"&Help", "\"Help\""}, {u"A&&B", "\"AB\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    // Each caption needs a new button, so the previous dialog is removed and the state reset
    // inside the loop.
    TearDown();
    SetUp();
    MakeButton(c.caption);
    // Drops what was drawn before, so that only the repaint forced below is counted.
    platform::ClearWindowRecording(Button());
    button->Invalidate(false);
    button->UpdateWindow();
    int drawn = 0;
    for (const std::string& line : platform::WindowRecordedLines(Button())) {
      // Searching backwards from position 0 can match only at the start of the line, which makes
      // this a prefix test.
      if (line.rfind("DrawTextW(", 0) != 0) continue;
      EXPECT_EQ(line.find('&'), std::string::npos) << line;
      if (line.find(c.drawn) != std::string::npos) ++drawn;
    }
    EXPECT_EQ(drawn, 2) << "measured, then drawn";
  }
}

TEST_F(BmpTxtButtonTest, DisabledGlyphGoesThroughTheGreyMatrix) {
  const COLORREF colour = RGB(100, 50, 200);
  const std::vector<BYTE> dib = GlyphDib(4, 4, colour);
  platform::RegisterResource(nullptr, RT_BITMAP, MAKEINTRESOURCEW(8039),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), dib);
  const std::vector<BYTE> other = GlyphDib(4, 4, RGB(0, 200, 0));
  // Pixels are read back below, so real drawing has to be on before the button first paints.
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
  // With an empty caption there is no text to share the face with, and the glyph is centred alone.
  MakeButton(u"");
  button->SetGlyphFromResource(8039);
  ASSERT_NE(button->GetCelArray(), nullptr);
  // Face (2, 2, 73, 21) inside the border: the 4 x 4 glyph is centred at (35, 9).
  button->UpdateWindow();
  // The face is 71 x 19, so the glyph starts at 2 + (71 - 4) / 2 = 35 and 2 + (19 - 4) / 2 = 9,
  // rounded down. (36, 10) is therefore its first inside pixel and (35, 9) its grey corner.
  EXPECT_EQ(platform::WindowPixel(Button(), 36, 10), colour);
  EXPECT_EQ(platform::WindowPixel(Button(), 35, 9), GetSysColor(COLOR_3DFACE))
      << "the corner colour is transparent";

  button->EnableWindow(false);
  button->UpdateWindow();
  EXPECT_EQ(platform::WindowPixel(Button(), 36, 10), DisabledGrey(colour));
  // The opposite corner of the 2 x 2 inside.
  EXPECT_EQ(platform::WindowPixel(Button(), 37, 11), DisabledGrey(colour));
  EXPECT_EQ(platform::WindowPixel(Button(), 35, 9), GetSysColor(COLOR_3DFACE))
      << "light grey becomes transparent";
  // Checks the helper itself against fixed numbers, so the comparisons above do not rest on its
  // formula alone.
  EXPECT_EQ(DisabledGrey(colour), RGB(180, 180, 188));

  // With a disabled-state glyph, that one goes through the matrix.
  HBITMAP disabledGlyph = platform::owl::CreateBitmapFromPackedDib(other);
  ASSERT_NE(disabledGlyph, nullptr);
  button->SetGlyph(disabledGlyph, TGlyphButton::gtDisabled);
  button->UpdateWindow();
  // The green glyph gives about (147, 147, 151), clearly apart from the (180, 180, 188) of the
  // normal glyph, so the pixel tells which of the two was drawn.
  EXPECT_EQ(platform::WindowPixel(Button(), 36, 10), DisabledGrey(RGB(0, 200, 0)));
}

TEST_F(BmpTxtButtonTest, ThemedFaceStateFollowsTheFlags) {
  // SetUp has already run in the parent, and the forked child continues with that state in the
  // fixture method of the same name.
  RunInChildProcess([this] { ThemedFaceStateFollowsTheFlags(); });
}

// Paints the button once per flag combination and reads the state passed to the theme. The cases
// fix an order of precedence: disabled over pushed, pushed over focus, and focus over default.
void BmpTxtButtonTest::ThemedFaceStateFollowsTheFlags() {
  UseTheme(true);
  MakeButton();
  ASSERT_FALSE(button->IsClassicLook());
  struct Case {
    const char* name;
    uint flags;
    int state;
  };
  const Case cases[] = {
      {"normal", 0, PBS_NORMAL},
      {"default", TGlyphButton::biDefault, PBS_DEFAULTED},
      {"focused draws hot", TGlyphButton::biDefault | TGlyphButton::biFocus, PBS_HOT},
      {"pushed", TGlyphButton::biFocus | TGlyphButton::biPushed, PBS_PRESSED},
      {"disabled wins", TGlyphButton::biPushed | TGlyphButton::biDisabled, PBS_DISABLED},
  };
  const uint all = TGlyphButton::biDefault | TGlyphButton::biFocus | TGlyphButton::biPushed |
                   TGlyphButton::biDisabled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set only adds flags, so those of the previous case must be cleared first.
    button->Clear(all);
    button->Set(c.flags);
    platform::ClearFakeThemeCalls();
    button->Invalidate(false);
    button->UpdateWindow();
    std::vector<std::string> functions;
    // Zero is none of the expected states, so a paint that never draws the face fails the
    // comparison.
    int state = 0;
    for (const auto& call : platform::FakeThemeCalls()) {
      functions.push_back(call.function);
      if (call.function == "DrawThemeBackground") {
        state = call.state;
        EXPECT_EQ(call.part, BP_PUSHBUTTON);
        EXPECT_FALSE(call.hasClip);
      }
    }
    EXPECT_EQ(state, c.state);
    // The order matters: the parent's background must lie under the face, and the theme is opened
    // and closed within the one paint.
    EXPECT_EQ(functions, (std::vector<std::string>{"OpenThemeData", "DrawThemeParentBackground",
                                                   "DrawThemeBackground", "CloseThemeData"}));
  }
  // Hovering lights the themed button.
  button->Clear(all);
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  // In the themed look hovering also sets biFocus, the flag that the table above maps to the hot
  // state, and leaving clears both.
  EXPECT_TRUE(button->IsHot());
  EXPECT_TRUE(button->IsSet(TGlyphButton::biFocus));
  Leave();
  EXPECT_FALSE(button->IsHot());
  EXPECT_FALSE(button->IsSet(TGlyphButton::biFocus));
}

TEST_F(BmpTxtButtonTest, ThemeChangeThatCannotOpenATheme) {
  RunInChildProcess([this] { ThemeChangeThatCannotOpenATheme(); });
}

void BmpTxtButtonTest::ThemeChangeThatCannotOpenATheme() {
  UseTheme(true);
  MakeButton();
  ASSERT_FALSE(button->IsClassicLook());
  // Gets the first themed paint over with, so that the paint after the change is a separate one.
  button->UpdateWindow();

  // A paint that cannot open the theme falls back to the classic look, border included (its
  // themed frame hooks drew none).
  UseTheme(false);  // the theme now knows no button
  platform::ClearWindowRecording(Button());
  button->Invalidate(false);
  button->UpdateWindow();
  EXPECT_TRUE(button->IsClassicLook());
  // The classic border's top edge, 75 pixels wide less the corner.
  const std::vector<std::string> lines = platform::WindowRecordedLines(Button());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("FillRect((0,0,74,1),", 0) == 0;
  }));

  UseTheme(true);
  // The message makes the button choose its look again. It is sent once with a usable theme and
  // once without, so the switch is checked in both directions.
  SendMessageW(Button(), WM_THEMECHANGED, 0, 0);
  EXPECT_FALSE(button->IsClassicLook());
  UseTheme(false);
  SendMessageW(Button(), WM_THEMECHANGED, 0, 0);
  EXPECT_TRUE(button->IsClassicLook()) << "no theme handle: the classic look";
}

TEST(TBmpTxtButton, ThemedLookNeedsVersion51OrAMajorVersionAbove5) {
  struct Case {
    DWORD platform, major, minor;
    bool themed;
  };
  // With major version 5 only minor 1 qualifies, so 5.2 stays classic although 6.0 is themed. The
  // last case has a qualifying number but is not on the NT platform.
  const Case cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 0, false}, {VER_PLATFORM_WIN32_NT, 5, 1, true},
      {VER_PLATFORM_WIN32_NT, 5, 2, false}, {VER_PLATFORM_WIN32_NT, 6, 0, true},
      {VER_PLATFORM_WIN32_NT, 6, 1, true},  {VER_PLATFORM_WIN32_NT, 4, 9, false},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 1, false},
  };
  for (const Case& c : cases) {
    OSVERSIONINFOW version{};
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    EXPECT_EQ(TBmpTxtButton::ThemeVersionQualifies(version), c.themed)
        << c.platform << " " << c.major << "." << c.minor;
  }
}

TEST_F(BmpTxtButtonTest, HelpButtonTakesOverTheDialogsControl9) {
  dialog = new Dialog(true);
  // This constructor is given no id, caption or position. The id 9 checked below comes from the
  // dialog's existing button.
  button = new TBmpTxtButton(dialog, QMK::String(u"Get dialog help"));
  ASSERT_TRUE(dialog->Create());
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(Button()), 9);
  platform::SimulateClick(Button(), POINT{10, 10});
  // A single notice with id 9 shows that the click reaches the dialog as the replaced button's
  // would, and only once.
  EXPECT_EQ(dialog->notices, (std::vector<Notice>{{9, BN_CLICKED}}));
}

}  // namespace
