// The unit dialogs from the module's templates, worked by a script as a person would: Edit Unit
// (views/discriminator/edit_unit_dialog.h) with its colour button over the palette's menu
// colours, and Select Unit (views/discriminator/select_unit_dialog.h) over the analysis
// document's units. The tolerance edit reads numbers through the locale set-up, which installs a
// process-wide locale: those tests run in a child process each.
#include "views/discriminator/edit_unit_dialog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/locale_info.h"
#include "host/texts/host_strings.h"
#include "platform/com/library.h"
#include "platform/win32/controls.h"
#include "platform/win32/input.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/menu.h"
#include "platform/win32/ui_script.h"
#include "resources/module_dialogs.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "tests/foundation/child_process.h"
#include "views/discriminator/select_unit_dialog.h"
#include "views/unit_colour_palette.h"

namespace {

using Neuvane::EditUnitDialogEx;
using Neuvane::UnitColourPalette;
namespace id = DialogId;

// Exposes the bit pattern, so that a comparison accepts only the identical double; even 0.0 and
// -0.0 count as different here.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// The address of this very function finds the module that this test is linked into, and the dialog
// templates are registered under that handle.
void RegisterDialogs() {
  RegisterModuleDialogs(
      platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&RegisterDialogs)));
}

// The templates under this program, and numbers in the en-US locale.
void Start() {
  // The en-US values go in before LocaleInfo::Instance() is called, because the tests type and
  // expect numbers with a decimal point, such as 0.5, whatever the machine's own locale is.
  kymora::RegisterHostStrings();
  RegisterDialogs();
  platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("en-US"));
  LocaleInfo::Instance();
  platform::ClearUiRecords();
}

// Reads at most 255 characters, as the buffer keeps room for the terminator. The buffer starts
// zeroed, so a control without text gives an empty string.
std::u16string Text(HWND dialog, int control) {
  char16_t buffer[256] = {};
  GetDlgItemTextW(dialog, control, buffer, 256);
  return buffer;
}
bool Enabled(HWND dialog, int control) {
  return IsWindowEnabled(GetDlgItem(dialog, control)) != 0;
}
// BM_CLICK makes the button notify its dialog as a mouse click would, so the dialog's own OK
// handling runs before this returns.
void PressOk(HWND dialog) { SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0); }

// Runs the dialog modally while person works it through the script, and returns the dialog's
// answer. The script refers to person by reference, which holds because both outlive
// dialog.Execute(). Each person passed in this file ends by pressing OK or Cancel, which is what
// lets the call return.
template <class Dialog>
int Execute(Dialog& dialog, const std::function<void(HWND)>& person) {
  platform::UiScript script;
  script.dialog = [&](const platform::DialogRequest& request) { person(request.dialog); };
  platform::ScopedUiScript scoped(script);
  return dialog.Execute();
}

// ChooseSwatch(): drops the colour button's menu with the space bar and picks the item id.
void ChooseSwatch(HWND dialog, UINT item) {
  platform::UiScript script;
  // Answers the popup menu with the item id instead of showing it and waiting for a choice.
  // ChooseSwatch() is called while Execute()'s own script is in force, and this one lasts only
  // until the function returns.
  script.popupMenu = [item](const platform::PopupMenuRequest&) {
    return platform::PopupMenuAnswer{item, {}, false};
  };
  platform::ScopedUiScript scoped(script);
  // Keyboard input goes to the window with the focus, so the button must have it before the space
  // bar is pressed. The messages are pumped while the script is still in scope, so that a menu
  // opened by them gets its answer.
  SetFocus(GetDlgItem(dialog, id::kUnitColourButton));
  platform::SimulateKeyPress(VK_SPACE);
  platform::PumpMessages();
}

// The menu colour k of the start-up palette.
COLORREF MenuColour(int k) {
  // k counts from 0 within the menu part of the table and is not checked here; callers keep it
  // below MenuCount().
  const UnitColourPalette& palette = UnitColourPalette::Current();
  return palette.Colours()[static_cast<size_t>(palette.MenuStart() + k)];
}

TEST(EditUnitDialog, ATemplatesToleranceIsShownInTheChannelsUnitAndReadBack) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    EditUnitDialogEx dialog(nullptr, QMK::String(u"Unit 1"), QMK::String(u"mV"), MenuColour(3),
                            0.0005, 0.001, EditUnitDialogEx::kTemplateUnit);
    const int answer = Execute(dialog, [](HWND d) {
      char16_t title[64] = {};
      GetWindowTextW(d, title, 64);
      EXPECT_EQ(std::u16string(title), u"Edit Unit");
      EXPECT_EQ(Text(d, id::kUnitNameEdit), u"Unit 1");
      EXPECT_EQ(Text(d, id::kToleranceEdit), u"0.5");
      EXPECT_EQ(Text(d, id::kToleranceUnitsText), u"mV");
      EXPECT_EQ(Text(d, id::kToleranceLabel), u"Fit tolerance:");
      EXPECT_TRUE(Enabled(d, id::kToleranceEdit));
      SetDlgItemTextW(d, id::kToleranceEdit, u"0.7");
      SetDlgItemTextW(d, id::kUnitNameEdit, u"Fast cell");
      PressOk(d);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_DOUBLE_EQ(dialog.Tolerance(), 0.0007);
    EXPECT_EQ(dialog.Name(), QMK::String(u"Fast cell"));
    EXPECT_EQ(dialog.Colour(), MenuColour(3)) << "no other swatch chosen";
  });
}

// An untouched tolerance must come back as the double that was passed in, not as one recomputed
// from the shown text. For 1/3 mV, a text of 0.333333333 would give 0.000333333333 instead of
// 1/3000, which the comparison of bits would reject.
TEST(EditUnitDialog, OkWithoutAnEditGivesEveryValueBackExactly) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    struct Case {
      const char* name;
      double tolerance;
      // What one unit of the shown number is worth in the stored tolerance: 0.001 for a number
      // shown in mV, 1.0 where both are the same.
      double factor;
      int32_t type;
      // Whether the tolerance edit accepts input: true for the template units, false for the
      // contour unit, whose tolerance must still come back unchanged.
      bool enabled;
    };
    // Nine digits would round the first two; the third would not survive the factor.
    const Case kCases[] = {
        {"template, 1/3 mV", 1.0 / 3000.0, 0.001, EditUnitDialogEx::kTemplateUnit, true},
        {"template, many digits", 0.000123456789123, 0.001, EditUnitDialogEx::kTemplateUnit, true},
        {"template, no prefix", 0.1 + 0.2, 1.0, EditUnitDialogEx::kTemplateUnit, true},
        {"contour: the tolerance disabled", 0.0005, 0.001, EditUnitDialogEx::kContourUnit, false},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      EditUnitDialogEx dialog(nullptr, QMK::String(u"Unit 2"), QMK::String(u"mV"), MenuColour(5),
                              c.tolerance, c.factor, c.type);
      const int answer = Execute(dialog, [&](HWND d) {
        EXPECT_EQ(Enabled(d, id::kToleranceEdit), c.enabled);
        PressOk(d);
      });
      EXPECT_EQ(answer, IDOK);
      EXPECT_EQ(Bits(dialog.Tolerance()), Bits(c.tolerance));
      EXPECT_EQ(dialog.Name(), QMK::String(u"Unit 2"));
      EXPECT_EQ(dialog.Colour(), MenuColour(5));
    }
  });
}

// Swatch k has the command id 700 + k, so ids 700 to 717 stand for the 18 menu colours. The three
// blocks cover a colour outside the menu, a change from one swatch to another, and a choice that
// is cancelled.
TEST(EditUnitDialog, TheColourButtonOffersThePalettesMenuColoursAndKeepsOthers) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const UnitColourPalette& palette = UnitColourPalette::Current();
    ASSERT_EQ(palette.MenuCount(), 18);
    constexpr COLORREF kOutside = RGB(1, 2, 3);
    {
      EditUnitDialogEx dialog(nullptr, QMK::String(u"Unit 1"), QMK::String(u"mV"), kOutside,
                              0.001, 0.001, EditUnitDialogEx::kTemplateUnit);
      ExclusivePopupMenu& menu = dialog.ColourButton().GetPopup();
      ASSERT_EQ(menu.GetMenuItemCount(), 18u);
      for (UINT k = 0; k < 18; ++k) {
        MENUITEMINFOW info{};
        // GetMenuItemInfoW needs cbSize set beforehand and fills only the members that fMask asks
        // for. The TRUE below makes k a position, so the id it returns is a real check of the
        // order.
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoW(menu.GetHandle(), k, TRUE, &info));
        EXPECT_EQ(info.wID, 700 + k);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
        // The item data is a pointer to the swatch's colour, not the colour value itself.
        EXPECT_EQ(*reinterpret_cast<const COLORREF*>(info.dwItemData),
                  MenuColour(static_cast<int>(k)));
      }
      // A colour outside the menu checks no swatch and stays.
      Execute(dialog, [&](HWND d) {
        EXPECT_EQ(menu.GetCheckedId(), -1);
        // Looks at the check marks in the menu itself as well, by command id, so that
        // GetCheckedId() is not the only witness.
        for (UINT k = 0; k < 18; ++k)
          EXPECT_EQ(menu.GetMenuState(700 + k, MF_BYCOMMAND) & MF_CHECKED, 0u);
        PressOk(d);
      });
      EXPECT_EQ(dialog.Colour(), kOutside);
    }
    {
      // A menu colour checks its swatch; another swatch chosen gives its colour.
      EditUnitDialogEx dialog(nullptr, QMK::String(u"Unit 1"), QMK::String(u"mV"), MenuColour(4),
                              0.001, 0.001, EditUnitDialogEx::kTemplateUnit);
      Execute(dialog, [&](HWND d) {
        // 704 is 700 + 4, the swatch of MenuColour(4); choosing 711 must move the check and give
        // MenuColour(11).
        EXPECT_EQ(dialog.ColourButton().GetPopup().GetCheckedId(), 704);
        ChooseSwatch(d, 711);
        EXPECT_EQ(dialog.ColourButton().GetPopup().GetCheckedId(), 711);
        PressOk(d);
      });
      EXPECT_EQ(dialog.Colour(), MenuColour(11));
    }
    {
      // Cancel after a choice: the caller reads nothing, and the dialog's values stay.
      EditUnitDialogEx dialog(nullptr, QMK::String(u"Unit 1"), QMK::String(u"mV"), kOutside,
                              0.001, 0.001, EditUnitDialogEx::kTemplateUnit);
      const int answer = Execute(dialog, [&](HWND d) {
        // Both values are changed before Cancel: swatch 702 would give MenuColour(2), and 9 would
        // give a tolerance of 9 * 0.001 = 0.009.
        ChooseSwatch(d, 702);
        SetDlgItemTextW(d, id::kToleranceEdit, u"9");
        SendDlgItemMessageW(d, IDCANCEL, BM_CLICK, 0, 0);
      });
      EXPECT_EQ(answer, IDCANCEL);
      EXPECT_EQ(dialog.Colour(), kOutside);
      EXPECT_EQ(dialog.Tolerance(), 0.001);
    }
  });
}

// ---- Select Unit ----

class SelectUnitDialog : public neuvane_test::SpikeDocOverHost {
 protected:
  // The base class comes first, as it provides the document. No locale is set up, since this
  // dialog has no number to read.
  void SetUp() override {
    SpikeDocOverHost::SetUp();
    RegisterDialogs();
  }
};

TEST_F(SelectUnitDialog, AnswersTheChosenUnitsId) {
  const std::vector<double> x{0, 10, 10, 0};
  // The two contours are rectangles over the same x range, with heights 0.0 to 0.1 and 0.2 to 0.3,
  // so they do not overlap.
  doc->AddContourUnit(x, {0.0, 0.0, 0.1, 0.1});
  doc->AddContourUnit(x, {0.2, 0.2, 0.3, 0.3});
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  // Fetches the names and ids that the dialog is compared with; both need two entries, because
  // index 1 is read below.
  ASSERT_EQ(doc->spikeData->GetUnitsForChannel(0, names, ids, false), 2);

  Neuvane::SelectUnitDlg dialog(nullptr, doc);
  const int answer = Execute(dialog, [&](HWND d) {
    const HWND combo = GetDlgItem(d, id::kSelectUnitCombo);
    EXPECT_TRUE(IsWindowEnabled(combo));
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "the first selected";
    char16_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(QMK::String(text), names[1]);
    // Chooses the second item, since the first is already selected and would not show that the
    // choice is followed.
    platform::ChooseListItem(combo, 1);
    PressOk(d);
  });
  EXPECT_EQ(answer, IDOK);
  // The answer is the unit's id as the document lists it, not its position in the combo box.
  EXPECT_EQ(dialog.UnitId(), ids[1]);
}

// Without units the combo box is disabled but holds one placeholder item, so its count is 1 and
// not 0. OK then answers IDCANCEL, and UnitId() stays at -1.
TEST_F(SelectUnitDialog, WithNoUnitsOkCountsAsCancel) {
  Neuvane::SelectUnitDlg dialog(nullptr, doc);
  const int answer = Execute(dialog, [&](HWND d) {
    const HWND combo = GetDlgItem(d, id::kSelectUnitCombo);
    EXPECT_FALSE(IsWindowEnabled(combo));
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    char16_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"No Units");
    // Its item carries no unit: an answer of 0 would assign the spike to unit 0.
    PressOk(d);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(dialog.UnitId(), -1);
}

}  // namespace
