/*
 * Drives a tool bar gadget that shows the first item of a menu as its caption and drops that menu
 * when pressed. The fixture registers the menu resource and builds a view, its bar, the menu
 * gadget and a neighbour that counts presses, but leaves window creation to each test so that
 * layout can be changed first. Clicks are simulated and a script answers the popup requests. The
 * tests then read back the recorded menus, the commands the view received and the drawing calls.
 */
#include "foundation/controls/menu_gadget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/display_surface.h"
#include "platform/win32/input.h"
#include "platform/win32/menu.h"
#include "platform/win32/resources.h"
#include "platform/win32/ui_script.h"

namespace {

// The view the tool bar belongs to: it keeps the commands it gets.
class View : public TWindow {
 public:
  View() : TWindow(nullptr, u"View") {
    Attr.Style |= WS_VISIBLE;
    Attr.X = 50;
    Attr.Y = 60;
    Attr.W = 400;
    Attr.H = 300;
  }
  // Notes the id first and still lets the base class handle the command.
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override {
    commands.push_back(id);
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
  }
  std::vector<uint> commands;
};

// A gadget beside the menu gadget that writes down its presses.
class PressLog : public TGadget {
 public:
  explicit PressLog(int& presses) : TGadget(9, None), presses_(presses) {}
  // The height of 13 sets the row height in the bar, which the menu gadget takes on when it does
  // not wrap its own height.
  void GetDesiredSize(TSize& size) override { size = TSize(20, 13); }
  void LButtonDown(uint, const TPoint&) override { ++presses_; }

 private:
  // Refers to the fixture's counter, so the gadget has to be gone before the fixture is.
  int& presses_;
};

// The bin-width menu of the views: "0" (117), a separator, "Set Bin Size..." (222).
constexpr UINT kBinMenu = 107;
// The same null module under which the fixture registers the menu, so the lookup by id finds it.
const HINSTANCE kProgram = nullptr;

// A script that answers popup menus only.
platform::UiScript MenuScript(
    std::function<platform::PopupMenuAnswer(const platform::PopupMenuRequest&)> answer) {
  platform::UiScript script;
  script.popupMenu = std::move(answer);
  return script;
}

class MenuGadgetTest : public ::testing::Test {
 protected:
  // The resets come first because windows, menus and records are kept outside the fixture and
  // would carry over from an earlier test. The menu has to be registered before the gadget is
  // built, since its TMenu is loaded from that resource.
  void SetUp() override {
    platform::ResetWindowingForTesting();
    platform::ResetMenusForTesting();
    platform::ClearUiRecords();
    const std::vector<platform::MenuTemplateItem> items = {
        {MF_STRING, 117, u"0", {}},
        {MF_SEPARATOR, 0, u"", {}},
        {MF_STRING, 222, u"Set Bin Size...", {}},
    };
    platform::RegisterResource(nullptr, RT_MENU, MAKEINTRESOURCEW(kBinMenu),
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                               platform::EncodeMenuTemplate(items));
    view = new View();
    bar = new TGadgetWindow(view);
    bar->SetShrinkWrap(true, true);
    gadget = new SizeableMenuGadget(TMenu(kProgram, TResId(static_cast<int>(kBinMenu))), view);
    gadget->SetShrinkWrap(true, false);
    bar->Insert(*gadget);
    bar->Insert(*new PressLog(presses));
  }
  void TearDown() override {
    // The view is deleted before the resets, while the windowing and menu state behind it still
    // exists.
    delete view;
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::UnregisterModuleResources(nullptr);
    platform::ResetMenusForTesting();
    platform::ResetWindowingForTesting();
  }
  // A failed assertion here ends only this helper; the calling test goes on.
  void Create() { ASSERT_TRUE(view->Create()); }
  HWND Bar() const { return bar->GetHandle(); }
  // Popup requests carry screen coordinates while the tests think in bar client coordinates, so
  // expected points are converted here.
  POINT ScreenOf(const TPoint& client) const {
    POINT p = client;
    ClientToScreen(Bar(), &p);
    return p;
  }
  std::vector<platform::UiRecord> Menus() const {
    std::vector<platform::UiRecord> menus;
    for (const auto& r : platform::UiRecords()) {
      if (r.kind == platform::UiKind::kPopupMenu) menus.push_back(r);
    }
    return menus;
  }
  // Keeps text output, background colour and DrawStateW calls in the order they were made, so that
  // border drawing does not disturb the comparison.
  std::vector<std::string> TextLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : platform::WindowRecordedLines(Bar())) {
      if (line.find("ExtTextOutW") != std::string::npos ||
          line.find("SetBkColor") != std::string::npos ||
          line.find("DrawStateW") != std::string::npos)
        lines.push_back(line);
    }
    return lines;
  }

  View* view = nullptr;
  TGadgetWindow* bar = nullptr;
  SizeableMenuGadget* gadget = nullptr;
  int presses = 0;
};

TEST_F(MenuGadgetTest, CaptionIsTheFirstItemAndTheSizeWrapsIt) {
  ASSERT_NE(gadget->GetText(), nullptr);
  EXPECT_EQ(std::u16string(gadget->GetText()), u"0");
  EXPECT_EQ(gadget->GetAlignment(), 1);
  EXPECT_EQ(gadget->GetButtonType(), TButtonGadget::NonExclusive);
  EXPECT_EQ(gadget->GetMenu().GetMenuItemCount(), 3u);

  // Borders 2 and margins 1 a side; the 8-point window font is 11 high, 5 wide a character.
  struct Case {
    bool width, height;
    TSize desired;
  };
  // Both axes start from 6, which is border 2 plus margin 1 on two sides. Wrapping the width adds
  // the one character, 6 + 5 = 11; wrapping the height adds the font and 2 more, 6 + 11 + 2 = 19.
  const Case cases[] = {
      {true, false, TSize(6 + 5, 6)},
      {true, true, TSize(6 + 5, 6 + 11 + 2)},
      {false, false, TSize(6, 6)},
      {false, true, TSize(6, 6 + 11 + 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << c.height);
    gadget->SetShrinkWrap(c.width, c.height);
    TSize size;
    gadget->GetDesiredSize(size);
    EXPECT_EQ(size, c.desired);
  }
  // The loop ends with height wrapping on and width wrapping off, so the fixture's setting is put
  // back before the bar is laid out.
  gadget->SetShrinkWrap(true, false);
  Create();
  // In the tool bar: as wide as its caption, as high as the row (the 13-pixel neighbour).
  EXPECT_EQ(gadget->GetBounds(), TRect(2, 2, 13, 15));

  // A wider caption makes the shrink-wrapped gadget wider; outside a window the size is the
  // button's own.
  gadget->SetText(u"0.5 ms");
  // Six characters of 5 pixels make 30, plus 6 for borders and margins, so the right edge moves
  // from 13 to 38. The new bounds hold as soon as SetText returns.
  EXPECT_EQ(gadget->GetBounds(), TRect(2, 2, 2 + 6 + 30, 15));
  TextButtonGadget loose(0, 0);
  loose.SetText(u"wide caption");
  TSize size;
  loose.GetDesiredSize(size);
  EXPECT_EQ(size, TSize(6, 6));
}

TEST_F(MenuGadgetTest, PressDropsTheMenuBelowAndTheChoiceGoesToTheOwner) {
  Create();
  bool pressedWhileOpen = false;
  // Runs while the menu is open, inside the simulated click, which is the moment to sample the
  // pressed state. The answer picks command 222 and names no closing click.
  platform::ScopedUiScript script(MenuScript([&](const platform::PopupMenuRequest&) {
    pressedWhileOpen = gadget->IsPressed();
    return platform::PopupMenuAnswer{222, std::nullopt, false};
  }));
  platform::SimulateClick(Bar(), POINT{5, 5});
  const auto menus = Menus();
  ASSERT_EQ(menus.size(), 1u);
  const platform::PopupMenuRequest& request = menus[0].popupMenu;
  EXPECT_EQ(request.owner, view->GetHandle());
  EXPECT_EQ(request.flags, TPM_VERTICAL);
  // The menu hangs from the gadget's lower left corner. The excluded rectangle is the whole
  // gadget, and TPM_VERTICAL favours keeping the menu above or below it when space is short.
  EXPECT_EQ(request.point, ScreenOf(TPoint(2, 15)));
  ASSERT_TRUE(request.exclude.has_value());
  const POINT topLeft = ScreenOf(TPoint(2, 2));
  const POINT bottomRight = ScreenOf(TPoint(13, 15));
  EXPECT_EQ(*request.exclude, (RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}));
  ASSERT_EQ(request.items.size(), 3u);
  EXPECT_EQ(request.items[2].text, u"Set Bin Size...");
  EXPECT_TRUE(pressedWhileOpen);
  EXPECT_FALSE(gadget->IsPressed());
  // The command reaches the view exactly once, although the gadget sits in the bar.
  EXPECT_EQ(view->commands, std::vector<uint>{222});
  EXPECT_EQ(gadget->GetButtonState(), TButtonGadget::Up) << "the gadget never activates";
}

TEST_F(MenuGadgetTest, TheClickThatClosesTheMenuOnTheGadgetDoesNotReopenIt) {
  Create();
  struct Case {
    const char* name;
    TPoint closedAt;  // bar client coordinates
    size_t menusShown;
    int neighbourPresses;
  };
  const Case cases[] = {
      {"on the gadget: dropped", TPoint(6, 6), 1, 0},
      {"on the neighbour: delivered", TPoint(20, 6), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one fixture, so the records and the press counter start afresh for each.
    platform::ClearUiRecords();
    presses = 0;
    int asked = 0;
    // Chooses no command and reports where the closing click fell. The gadget spans x from 2 to
    // 13, so (6, 6) lies on it and (20, 6) lies on the neighbour.
    platform::ScopedUiScript script(MenuScript([&](const platform::PopupMenuRequest&) {
      ++asked;
      return platform::PopupMenuAnswer{0, ScreenOf(c.closedAt), true};
    }));
    platform::SimulateClick(Bar(), POINT{5, 5});
    // One request in either case means that the closing click did not open the menu a second time.
    EXPECT_EQ(asked, static_cast<int>(c.menusShown));
    EXPECT_EQ(Menus().size(), c.menusShown);
    EXPECT_EQ(presses, c.neighbourPresses);
    EXPECT_TRUE(view->commands.empty());
    MSG msg;
    // Looks without removing: a press still queued for the bar would be handled later and could
    // open the menu after all.
    EXPECT_FALSE(PeekMessageW(&msg, Bar(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  }
  // The next click opens it again.
  platform::ClearUiRecords();
  platform::SimulateClick(Bar(), POINT{5, 5});
  EXPECT_EQ(Menus().size(), 1u);
}

TEST_F(MenuGadgetTest, WithoutAnOwnerTheCommandGoesToTheGadgetWindow) {
  auto* orphan = new SizeableMenuGadget(TMenu(kProgram, TResId(static_cast<int>(kBinMenu))), nullptr);
  bar->Insert(*orphan);
  Create();
  platform::ScopedUiScript script(MenuScript([&](const platform::PopupMenuRequest& request) {
    // With a null owner the bar's own window stands in as the owner of the menu.
    EXPECT_EQ(request.owner, Bar());
    return platform::PopupMenuAnswer{117, std::nullopt, false};
  }));
  // This gadget was inserted third, so the click is placed from its actual bounds. Three pixels in
  // is within even the smallest face of 6 by 6.
  platform::SimulateClick(Bar(), orphan->GetBounds().TopLeft().OffsetBy(3, 3));
  EXPECT_EQ(Menus().size(), 1u);
}

TEST_F(MenuGadgetTest, SetTextRepaintsOnlyAChange) {
  Create();
  // Settles the painting due since creation, so that an update rectangle found later can only come
  // from SetText.
  bar->UpdateWindow();
  RECT update{};
  gadget->SetText(u"0");
  EXPECT_FALSE(GetUpdateRect(Bar(), &update, FALSE)) << "the same text";
  gadget->SetText(gadget->GetText());
  EXPECT_FALSE(GetUpdateRect(Bar(), &update, FALSE)) << "its own buffer";
  gadget->SetText(u"5");
  ASSERT_TRUE(GetUpdateRect(Bar(), &update, FALSE));
  // "5" is as wide as "0", so the layout stays put and just the gadget's own area needs
  // repainting.
  EXPECT_EQ(TRect(update), gadget->GetBounds());
  // A text inside the caption itself is copied before the caption goes.
  gadget->SetText(u"0.25");
  gadget->SetText(gadget->GetText() + 2);
  EXPECT_EQ(std::u16string(gadget->GetText()), u"25");
  EXPECT_EQ(gadget->GetTextLength(), 2);
  // Null removes the caption: the text reads back as null, not as an empty string, and its length
  // is 0.
  gadget->SetText(nullptr);
  EXPECT_EQ(gadget->GetText(), nullptr);
  EXPECT_EQ(gadget->GetTextLength(), 0);
}

TEST_F(MenuGadgetTest, CaptionIsPlacedByAlignmentAndState) {
  // A fixed face 96 pixels wide: the inner rectangle is (3, 3, 93, 10) in a row 13 high.
  gadget->SetShrinkWrap(false, false);
  gadget->SetWideAsPossible(true);
  bar->SetShrinkWrap(false, true);
  // The width must be fixed for the gadget to have room to fill: 120 less a margin of 2 on each
  // side and 20 for the neighbour leaves 96, from x = 2 to 98.
  bar->Attr.W = 120;
  Create();
  ASSERT_EQ(gadget->GetBounds(), TRect(2, 2, 98, 15));
  // The inner width is 90 and one character takes 5. Centred text starts at 3 + (90 - 5) / 2 = 45
  // in whole pixels, right-aligned text at 93 - 5 = 88. Twenty characters need 100, more than the
  // room, so they start at 3. When down, the text moves to (46, 2) but its rectangle stays.
  struct Case {
    const char* name;
    int alignment;
    const char16_t* text;
    bool down, enabled;
    std::vector<std::string> lines;
  };
  const std::string face = "SetBkColor(RGB(240,240,240))";
  const std::string hilight = "SetBkColor(RGB(255,255,255))";
  // Caption height 11 in an inner height of 7: y = 3 + (7 - 11) / 2 = 1.
  const Case cases[] = {
      {"left", 0, u"0", false, true, {face, "ExtTextOutW(3,1,0x6,(3,3,93,10),\"0\")"}},
      {"centred", 1, u"0", false, true, {face, "ExtTextOutW(45,1,0x6,(3,3,93,10),\"0\")"}},
      {"right", 2, u"0", false, true, {face, "ExtTextOutW(88,1,0x6,(3,3,93,10),\"0\")"}},
      {"ampersand kept", 0, u"A&B", false, true,
       {face, "ExtTextOutW(3,1,0x6,(3,3,93,10),\"A&B\")"}},
      {"too wide: from the left, clipped", 1, u"01234567890123456789", false, true,
       {face, "ExtTextOutW(3,1,0x6,(3,3,93,10),\"01234567890123456789\")"}},
      {"down: highlight, moved by one", 1, u"0", true, true,
       {hilight, "ExtTextOutW(46,2,0x6,(3,3,93,10),\"0\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gadget->SetAlignment(c.alignment);
    gadget->SetText(c.text);
    gadget->SetButtonState(c.down ? TButtonGadget::Down : TButtonGadget::Up);
    // Paints whatever the setters left pending, then empties the recording, so that the lines
    // compared come from the single repaint requested next.
    bar->UpdateWindow();
    platform::ClearWindowRecording(Bar());
    gadget->Invalidate(false);
    bar->UpdateWindow();
    std::vector<std::string> lines = TextLines();
    // The first two are the gadget's own; the neighbour draws nothing.
    ASSERT_GE(lines.size(), 2u);
    lines.resize(2);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(MenuGadgetTest, DisabledCaptionIsGreyAndEmbossed) {
  Create();
  // Disabling after creation leaves a repaint pending; it is flushed before recording starts, so
  // both caption outputs counted below belong to one repaint of the disabled state.
  gadget->SetEnabled(false);
  bar->UpdateWindow();
  platform::ClearWindowRecording(Bar());
  gadget->Invalidate(false);
  bar->UpdateWindow();
  int texts = 0;
  bool grey = false;
  for (const std::string& line : platform::WindowRecordedLines(Bar())) {
    if (line.find("\"0\"") != std::string::npos) ++texts;
    if (line == "SetTextColor(RGB(109,109,109))") grey = true;
  }
  EXPECT_TRUE(grey);
  EXPECT_GE(texts, 2) << "drawn, then drawn again embossed";
  // Disabled gadgets take no press.
  platform::SimulateClick(Bar(), POINT{5, 5});
  EXPECT_TRUE(Menus().empty());
}

}  // namespace
