/*
 * Drives an owner-drawn button with simulated mouse, keyboard and window messages, and checks its
 * state bits, the commands its parent gets, its glyph cels and the pixels it paints. A press sets
 * the pushed bit and takes the capture; a release over the button sends BN_CLICKED, which the
 * parent's EvCommand adds to notices. The windows come into being with the parent's Create, so
 * each test does that before it uses the button's handle. Windowing state is shared by the
 * process, hence the reset before and after each test.
 */
#include "platform/owl/glyph_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/display_surface.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"

namespace {

// One command as the parent received it. The defaulted comparison lets whole lists be compared, so
// an extra command fails a test just as a missing one does.
struct Notice {
  uint id;
  uint code;
  HWND control;
  friend bool operator==(const Notice&, const Notice&) = default;
};

// The parent: keeps the commands its buttons send. With dialogButtonId it first makes a
// system button of that id, as a dialog template would.
class Parent : public TWindow {
 public:
  explicit Parent(int dialogButtonId = 0) : TWindow(nullptr, u"Parent"), buttonId_(dialogButtonId) {
    Attr.Style |= WS_VISIBLE;
    Attr.X = 10;
    Attr.Y = 10;
    Attr.W = 300;
    Attr.H = 200;
  }
  void SetupWindow() override {
    // With 0 no system button is made, and the test's own button is created in the ordinary way.
    if (buttonId_) {
      // For a child window the menu argument carries the control id, hence the cast of buttonId_.
      CreateWindowExW(0, WC_BUTTONW, u"&Help", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 75, 23,
                      GetHandle(), reinterpret_cast<HMENU>(static_cast<intptr_t>(buttonId_)),
                      nullptr, nullptr);
    }
    // Called after the system button is made, so that a TGlyphButton of the same id finds it there
    // when the children are set up.
    TWindow::SetupWindow();
  }
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override {
    // Stored before the base class handles the command, so the list keeps the order of arrival.
    notices.push_back(Notice{id, notifyCode, hWndCtl});
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
  }
  std::vector<Notice> notices;

 private:
  int buttonId_;
};

// A solid bitmap of size w x h, with its top-left pixel in corner (the transparent colour).
HBITMAP Glyph(int w, int h, COLORREF colour, COLORREF corner) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, w, h};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SetPixel(dc, 0, 0, corner);
  // The bitmap has to leave this DC before it is handed out, since a bitmap can be selected into
  // one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

class GlyphButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetWindowingForTesting(); }
  // The parent takes its child button with it, so button is not deleted here. The drawing mode is
  // put back because one test switches it to pixels, and the windowing reset waits until the
  // window objects are gone.
  void TearDown() override {
    delete parent;
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::ResetWindowingForTesting();
  }
  void MakeButton() {
    parent = new Parent();
    // At 75 x 23 the client point (10, 10) used below is on the button and (100, 10) is beside it.
    button = new TGlyphButton(parent, 21, u"OK", 20, 30, 75, 23);
    ASSERT_TRUE(parent->Create());
  }
  HWND Button() const { return button->GetHandle(); }
  // Reads the handle at the time of the call, so it is of use once the parent has been created.
  Notice Click() const { return Notice{21, BN_CLICKED, button->GetHandle()}; }

  Parent* parent = nullptr;
  TGlyphButton* button = nullptr;
};

TEST_F(GlyphButtonTest, AReleaseOnTheButtonClicksIt) {
  MakeButton();
  ASSERT_NE(Button(), nullptr);
  char16_t name[32] = {};
  GetClassNameW(Button(), name, 32);
  EXPECT_EQ(std::u16string(name), TGlyphButton::kClassName);
  // BS_OWNERDRAW is one value of the type field, not a separate flag, so the field is masked out
  // and compared as a whole.
  EXPECT_EQ(GetWindowLongW(Button(), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_OWNERDRAW));
  EXPECT_TRUE(button->IsSet(TGlyphButton::biShowText));

  platform::SimulateMouseDown(Button(), POINT{10, 10});
  EXPECT_TRUE(button->IsSet(TGlyphButton::biPushed));
  EXPECT_TRUE(button->IsSet(TGlyphButton::biFocus)) << "a press takes the focus";
  EXPECT_EQ(GetCapture(), Button());
  // x = 100 is past the width of 75. The capture still brings the move to the button, which drops
  // the pushed look while the press itself goes on.
  platform::SimulateMouseMove(Button(), POINT{100, 10});
  EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed)) << "dragged off";
  platform::SimulateMouseMove(Button(), POINT{10, 10});
  EXPECT_TRUE(button->IsSet(TGlyphButton::biPushed)) << "and back";
  platform::SimulateMouseMove(Button(), POINT{100, 10});
  platform::SimulateMouseUp(Button(), POINT{100, 10});
  EXPECT_TRUE(parent->notices.empty()) << "released off the button";
  // The release gives up the capture even though it does not click.
  EXPECT_EQ(GetCapture(), nullptr);

  platform::SimulateClick(Button(), POINT{10, 10});
  EXPECT_EQ(parent->notices, std::vector<Notice>{Click()});
}

TEST_F(GlyphButtonTest, SpaceBarAndButtonMessages) {
  MakeButton();
  button->SetFocus();
  platform::SimulateKeyDown(VK_SPACE);
  // Holding the space bar counts as a press, so the pushed and focus bits are reported together;
  // the command is checked after the key comes up.
  EXPECT_EQ(SendMessageW(Button(), BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
  platform::SimulateKeyUp(VK_SPACE);
  EXPECT_EQ(parent->notices, std::vector<Notice>{Click()});
  platform::SimulateKeyPress(VK_RETURN);
  EXPECT_EQ(parent->notices.size(), 1u) << "other keys do not click";

  SendMessageW(Button(), BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(button->IsSet(TGlyphButton::biPushed));
  SendMessageW(Button(), BM_SETSTATE, FALSE, 0);
  EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed));
  // The default style has to show up both as the state bit and in the answer to WM_GETDLGCODE,
  // which is how a dialog asks which button is its default.
  SendMessageW(Button(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_TRUE(button->IsSet(TGlyphButton::biDefault));
  EXPECT_EQ(SendMessageW(Button(), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  SendMessageW(Button(), BM_CLICK, 0, 0);
  // One command came from the space bar and one from BM_CLICK; changing the state or the style
  // added none.
  EXPECT_EQ(parent->notices.size(), 2u);
}

TEST_F(GlyphButtonTest, DisablingOrLosingFocusEndsAPress) {
  MakeButton();
  platform::SimulateMouseDown(Button(), POINT{10, 10});
  ASSERT_EQ(GetCapture(), Button());
  // Disabling in the middle of a press has to clear the pushed bit and release the capture
  // together, or the button would go on receiving the mouse.
  button->EnableWindow(false);
  EXPECT_TRUE(button->IsSet(TGlyphButton::biDisabled));
  EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed));
  EXPECT_EQ(GetCapture(), nullptr);
  // First the release that belongs to the broken-off press, then a whole new click: neither may
  // reach the parent as a command.
  platform::SimulateMouseUp(Button(), POINT{10, 10});
  platform::SimulateClick(Button(), POINT{10, 10});
  EXPECT_TRUE(parent->notices.empty());

  button->EnableWindow(true);
  EXPECT_FALSE(button->IsSet(TGlyphButton::biDisabled));
  platform::SimulateMouseDown(Button(), POINT{10, 10});
  ::SetFocus(parent->GetHandle());
  EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed | TGlyphButton::biFocus));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GlyphButtonTest, CelArrayHoldsTheStatesGlyphs) {
  MakeButton();
  EXPECT_EQ(button->GetCelArray(), nullptr);
  button->SetGlyph(Glyph(4, 3, RGB(255, 0, 0), RGB(192, 192, 192)));
  button->SetGlyph(Glyph(2, 2, RGB(0, 0, 255), RGB(192, 192, 192)), TGlyphButton::gtDown);
  ASSERT_NE(button->GetCelArray(), nullptr);
  EXPECT_TRUE(button->IsSet(TGlyphButton::biShowGlyph | TGlyphButton::biGtDown));
  EXPECT_FALSE(button->IsSet(TGlyphButton::biGtDisabled));
  const TCelArray& cels = *button->GetCelArray();
  // Three cels from two glyphs: the disabled cel is filled from the normal glyph, as the pixel
  // check below shows. The 2 x 2 down glyph sits in a 4 x 3 cel.
  EXPECT_EQ(cels.NumCels(), 3);
  EXPECT_EQ(cels.CelSize(), TSize(4, 3));
  // CopyCel returns bitmaps that the test owns and deletes at the end.
  HBITMAP down = cels.CopyCel(TGlyphButton::kCelDown, nullptr);
  HBITMAP disabled = cels.CopyCel(TGlyphButton::kCelDisabled, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, down);
  // (1, 1) is inside the 2 x 2 glyph and clear of its corner pixel, while (3, 2), the last pixel
  // of the cel, is outside it.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(192, 192, 192)) << "beyond the smaller glyph: the corner colour";
  SelectObject(dc, disabled);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0)) << "no disabled glyph: the normal one";
  // Puts the old bitmap back first, because a bitmap cannot be deleted while it is selected into a
  // DC.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(down);
  DeleteObject(disabled);

  // Taking away the normal glyph drops the whole cel array, although a down glyph had been set as
  // well.
  button->SetGlyph(nullptr);
  EXPECT_EQ(button->GetCelArray(), nullptr);
  EXPECT_FALSE(button->IsSet(TGlyphButton::biShowGlyph));
}

TEST_F(GlyphButtonTest, FaceShowsTheGlyphWithoutItsBackgroundAndThePushedCel) {
  // Switched on before the window exists, so that the painting below leaves pixels to read.
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
  MakeButton();
  // With no text the glyph is centred alone: the face is 71 x 19, so it starts at 2 + (71 - 4) / 2
  // = 35 across and 2 + (19 - 4) / 2 = 9 down.
  SetWindowTextW(Button(), u"");
  button->SetGlyph(Glyph(4, 4, RGB(255, 0, 0), RGB(192, 192, 192)));
  button->SetGlyph(Glyph(4, 4, RGB(0, 0, 255), RGB(192, 192, 192)), TGlyphButton::gtDown);
  button->UpdateWindow();
  // 75 x 23: border 2, face (2, 2, 73, 21); the 4 x 4 glyph centred at (35, 9).
  EXPECT_EQ(platform::WindowPixel(Button(), 0, 0), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(platform::WindowPixel(Button(), 36, 10), RGB(255, 0, 0));
  EXPECT_EQ(platform::WindowPixel(Button(), 35, 9), GetSysColor(COLOR_3DFACE))
      << "the corner colour is transparent";
  // When pushed, the outer edge goes from highlight to dark shadow and the down glyph takes the
  // place of the normal one.
  SendMessageW(Button(), BM_SETSTATE, TRUE, 0);
  button->UpdateWindow();
  EXPECT_EQ(platform::WindowPixel(Button(), 0, 0), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(platform::WindowPixel(Button(), 37, 11), RGB(0, 0, 255)) << "pressed cel, moved";
}

TEST_F(GlyphButtonTest, TakesOverADialogsButton) {
  parent = new Parent(9);
  // Given just the parent and the id; the id ties this object to the system button that
  // Parent::SetupWindow makes.
  button = new TGlyphButton(parent, 9);
  ASSERT_TRUE(parent->Create());
  ASSERT_NE(Button(), nullptr);
  // The caption set by the system button survives, while its type changes from push button to
  // owner-drawn.
  EXPECT_EQ(button->GetWindowText(), u"&Help");
  EXPECT_EQ(GetWindowLongW(Button(), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_OWNERDRAW));
  platform::SimulateClick(Button(), POINT{10, 10});
  EXPECT_EQ(parent->notices, (std::vector<Notice>{Notice{9, BN_CLICKED, Button()}}));
}

}  // namespace
