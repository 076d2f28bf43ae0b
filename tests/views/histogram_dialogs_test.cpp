// The bin-size, paging and statistics dialogs (views/histogram_dialogs.h) from the module's
// templates, each worked by a script as a person would. The edits read numbers through the
// locale set-up, which installs a process-wide locale: every test runs in a child process.
#include "views/histogram_dialogs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/locale_info.h"
#include "host/texts/host_strings.h"
#include "platform/com/codepage.h"
#include "platform/com/library.h"
#include "platform/win32/controls.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "resources/module_dialogs.h"
#include "tests/foundation/child_process.h"

namespace {

using Neuvane::PagingSettings;
namespace id = DialogId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// The dialogs' templates under this program, and numbers in the en-US locale.
void Start() {
  kymora::RegisterHostStrings();
  RegisterModuleDialogs(platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&Start)));
  platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("en-US"));
  LocaleInfo::Instance();
  platform::ClearMessageBoxRecords();
  platform::ClearUiRecords();
}

// What the script does to the live dialog.
HWND Item(HWND dialog, int control) { return GetDlgItem(dialog, control); }
void Click(HWND dialog, int control) { SendMessageW(Item(dialog, control), BM_CLICK, 0, 0); }
void Type(HWND dialog, int control, const char16_t* text) {
  SetWindowTextW(Item(dialog, control), text);
}
std::u16string Text(HWND dialog, int control) {
  char16_t buffer[256] = {};
  GetWindowTextW(Item(dialog, control), buffer, 256);
  return buffer;
}
bool Checked(HWND dialog, int control) { return IsDlgButtonChecked(dialog, control) != 0; }
bool Enabled(HWND dialog, int control) { return IsWindowEnabled(Item(dialog, control)) != 0; }
void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }
bool StillOpen(HWND dialog) { return IsWindow(dialog) && IsWindowVisible(dialog); }

// Execute(): the dialog, worked by person; what Execute answered.
template <class Dialog>
int Execute(Dialog& dialog, std::function<void(HWND)> person) {
  platform::UiScript script;
  script.dialog = [&](const platform::DialogRequest& request) { person(request.dialog); };
  platform::ScopedUiScript scoped(script);
  return dialog.Execute();
}

// ---- statistics ----

TEST(StatisticsDialog, ChecksTheFlagsBitsAndAnswersTheBoxesWithBitsSevenUpSet) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    struct Case {
      const char* name;
      int32_t flags;
      std::vector<int> clicks;  // boxes toggled, by statistic
      uint32_t answer;
    };
    const Case kCases[] = {
        {"all cleared", -1, {0, 1, 2, 3, 4, 5, 6}, 0xFFFFFF80u},
        {"all as they were", -1, {}, 0xFFFFFFFFu},
        {"Mean X and SD Y", 0, {0, 6}, 0xFFFFFFC1u},
        {"bits above 6 come back set", 0x00000041, {}, 0xFFFFFFC1u},
        {"SEM X added", static_cast<int32_t>(0xFFFFFF80u), {2}, 0xFFFFFF84u},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      int32_t flags = c.flags;
      Neuvane::StatisticsDialog dialog(nullptr, &flags);
      std::vector<bool> shown;
      const int result = Execute(dialog, [&](HWND d) {
        for (int box : id::kStatisticBoxes) shown.push_back(Checked(d, box));
        for (int k : c.clicks) Click(d, id::kStatisticBoxes[k]);
        PressOk(d);
      });
      EXPECT_EQ(result, IDOK);
      for (int k = 0; k < 7; ++k)
        EXPECT_EQ(shown[static_cast<size_t>(k)], ((static_cast<uint32_t>(c.flags) >> k) & 1) != 0)
            << "box " << k;
      EXPECT_EQ(static_cast<uint32_t>(flags), c.answer);
    }
    // The template as it stands.
    int32_t flags = -1;
    Neuvane::StatisticsDialog dialog(nullptr, &flags);
    Execute(dialog, [&](HWND d) {
      char16_t title[64] = {};
      GetWindowTextW(d, title, 64);
      EXPECT_EQ(std::u16string(title), u"Statistics Options");
      EXPECT_EQ(Text(d, 1013), u"Mean X");
      EXPECT_EQ(Text(d, 1031), u"SD Y");
    });
    EXPECT_EQ(flags, -1) << "Cancel writes nothing";
  });
}

// ---- bin size ----

TEST(BinSizeDialog, ShowsTheWidthAndUnitsRefusesWidthsBelowTheRangeAndGivesBackAnUneditedOne) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    // OK without an edit: the width comes back bit for bit, whatever nine digits show.
    for (const double width : {0.1 + 0.2, 1.0 / 3.0, 0.01, 1e-7}) {
      double copy = width;
      Neuvane::BinSizeDialog dialog(nullptr, &copy, QMK::String(u"ms"));
      std::u16string units;
      EXPECT_EQ(Execute(dialog,
                        [&](HWND d) {
                          units = Text(d, id::kBinUnitsText);
                          PressOk(d);
                        }),
                IDOK);
      EXPECT_EQ(units, u"ms");
      EXPECT_EQ(Bits(copy), Bits(width)) << width;
    }

    struct Case {
      const char16_t* typed;
      bool accepted;
      double width;
    };
    const Case kCases[] = {
        {u"1e-8", false, 0},   {u"0", false, 0},      {u"abc", false, 0},
        {u"1e-7", true, 1e-7}, {u"0.25", true, 0.25},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(platform::Utf16ToUtf8(c.typed));
      platform::ClearMessageBoxRecords();
      double width = 0.01;
      Neuvane::BinSizeDialog dialog(nullptr, &width, QMK::String(u"s"));
      bool open = false;
      const int result = Execute(dialog, [&](HWND d) {
        Type(d, id::kBinWidthEdit, c.typed);
        PressOk(d);
        open = StillOpen(d);
      });
      EXPECT_EQ(open, !c.accepted);
      EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
      const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
      if (c.accepted) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(width, c.width);
      } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, u"Please enter a number from 1e-07 to 1.79769e+308.");
      }
    }
  });
}

// ---- paging ----

TEST(PagingDialog, ShowsTheModeAndEnablesTheEditOfTheCheckedRadioButton) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const int radios[] = {id::kNoPagingRadio, id::kBlocksPerPageRadio, id::kFixedDurationRadio,
                          id::kStimulusEventsRadio};
    struct Enabling {
      bool blocks, duration, sweeps;
    };
    // By mode: which edit is enabled.
    const Enabling kByMode[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (int32_t mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(mode);
      PagingSettings settings{mode, 3, 2.5, 6, 0.0};
      Neuvane::PagingDialog dialog(nullptr, &settings);
      Execute(dialog, [&](HWND d) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Checked(d, radios[i]), i == mode) << "radio " << i;
        EXPECT_EQ(Text(d, id::kBlocksPerPageEdit), u"3");
        EXPECT_EQ(Text(d, id::kFixedDurationEdit), u"2.5");
        EXPECT_EQ(Text(d, id::kSweepsPerPageEdit), u"6");
        auto expectEnabling = [&](const Enabling& e) {
          EXPECT_EQ(Enabled(d, id::kBlocksPerPageEdit), e.blocks);
          EXPECT_EQ(Enabled(d, id::kFixedDurationEdit), e.duration);
          EXPECT_EQ(Enabled(d, id::kSweepsPerPageEdit), e.sweeps);
        };
        expectEnabling(kByMode[mode]);
        // Each click enables its own edit only, and checks its button alone.
        for (int i = 0; i < 4; ++i) {
          SCOPED_TRACE(i);
          Click(d, radios[i]);
          expectEnabling(kByMode[i]);
          for (int j = 0; j < 4; ++j) EXPECT_EQ(Checked(d, radios[j]), i == j);
        }
      });
      EXPECT_EQ(settings.mode, mode) << "Cancel writes nothing";
    }
  });
}

TEST(PagingDialog, RefusesAParameterOfZeroAndPutsTheOldOneBack) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    struct Case {
      int radio;
      int edit;
      const char16_t* typed;
      const char16_t* message;
      const char16_t* restored;
    };
    const Case kCases[] = {
        {id::kBlocksPerPageRadio, id::kBlocksPerPageEdit, u"0",
         u"Blocks per page must be greater than zero", u"3"},
        {id::kBlocksPerPageRadio, id::kBlocksPerPageEdit, u"-4",
         u"Blocks per page must be greater than zero", u"3"},
        {id::kBlocksPerPageRadio, id::kBlocksPerPageEdit, u"many",
         u"Blocks per page must be greater than zero", u"3"},
        {id::kFixedDurationRadio, id::kFixedDurationEdit, u"0",
         u"Fixed duration must be greater than zero", u"2.5"},
        {id::kFixedDurationRadio, id::kFixedDurationEdit, u"-1",
         u"Fixed duration must be greater than zero", u"2.5"},
        {id::kStimulusEventsRadio, id::kSweepsPerPageEdit, u"0",
         u"Stimulus events must be greater than zero", u"6"},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(platform::Utf16ToUtf8(c.message) + " " + platform::Utf16ToUtf8(c.typed));
      platform::ClearMessageBoxRecords();
      PagingSettings settings{Neuvane::kNoPaging, 3, 2.5, 6, 0.0};
      Neuvane::PagingDialog dialog(nullptr, &settings);
      bool open = false;
      std::u16string restored;
      HWND owner = nullptr;
      const int result = Execute(dialog, [&](HWND d) {
        owner = d;
        Click(d, c.radio);
        Type(d, c.edit, c.typed);
        PressOk(d);
        open = StillOpen(d);
        restored = Text(d, c.edit);
      });
      EXPECT_TRUE(open);
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(restored, c.restored);
      const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, u"Neuvane");
      EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
      EXPECT_EQ(boxes[0].owner, owner);
    }
  });
}

TEST(PagingDialog, OkWritesTheCheckedModesParameterAndClampsTheRecord) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    struct Case {
      const char* name;
      PagingSettings caller;
      int radio;  // 0: none clicked
      std::vector<std::pair<int, const char16_t*>> typed;
      PagingSettings answer;
    };
    const Case kCases[] = {
        {"no paging keeps the other three whatever the edits hold",
         {Neuvane::kPagingByDuration, 4, 2.5, 6, 0.5},
         id::kNoPagingRadio,
         {{id::kBlocksPerPageEdit, u"99"},
          {id::kFixedDurationEdit, u"7"},
          {id::kSweepsPerPageEdit, u"0"}},
         {Neuvane::kNoPaging, 4, 2.5, 6, 0.5}},
        {"blocks per page",
         {Neuvane::kNoPaging, 1, 1.0, 1, 0.0},
         id::kBlocksPerPageRadio,
         {{id::kBlocksPerPageEdit, u" 12 blocks"}, {id::kSweepsPerPageEdit, u"9"}},
         {Neuvane::kPagingByBlocks, 12, 1.0, 1, 0.0}},
        {"fixed duration",
         {Neuvane::kNoPaging, 1, 1.0, 1, 0.0},
         id::kFixedDurationRadio,
         {{id::kFixedDurationEdit, u"0.125"}},
         {Neuvane::kPagingByDuration, 1, 0.125, 1, 0.0}},
        {"stimulus events, saturated",
         {Neuvane::kNoPaging, 1, 1.0, 1, 0.0},
         id::kStimulusEventsRadio,
         {{id::kSweepsPerPageEdit, u"99999999999"}},
         {Neuvane::kPagingByStimulus, 1, 1.0, 2147483647, 0.0}},
        {"the caller's out-of-range values are clamped",
         {Neuvane::kNoPaging, 0, -5.0, -2, 0.0},
         0,
         {},
         {Neuvane::kNoPaging, 1, 1.0, 1, 0.0}},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      PagingSettings settings = c.caller;
      Neuvane::PagingDialog dialog(nullptr, &settings);
      const int result = Execute(dialog, [&](HWND d) {
        if (c.radio) Click(d, c.radio);
        for (const auto& [edit, text] : c.typed) Type(d, edit, text);
        PressOk(d);
      });
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(settings.mode, c.answer.mode);
      EXPECT_EQ(settings.blocksPerPage, c.answer.blocksPerPage);
      EXPECT_EQ(settings.fixedDuration, c.answer.fixedDuration);
      EXPECT_EQ(settings.sweepsPerPage, c.answer.sweepsPerPage);
      EXPECT_EQ(settings.extraValue, c.answer.extraValue);
    }
  });
}

TEST(PagingDialog, OkWithoutChangeGivesTheRecordBackBitForBit) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    for (const double duration : {1.0 / 3.0, 0.1 + 0.2, kNaN}) {
      SCOPED_TRACE(duration);
      // A duration that is not a number is no duration of 0 or less: it passes.
      const PagingSettings caller{Neuvane::kPagingByDuration, 2, duration, 3, 1.0};
      PagingSettings settings = caller;
      Neuvane::PagingDialog dialog(nullptr, &settings);
      EXPECT_EQ(Execute(dialog, [&](HWND d) { PressOk(d); }), IDOK);
      EXPECT_EQ(settings.mode, caller.mode);
      EXPECT_EQ(settings.blocksPerPage, caller.blocksPerPage);
      EXPECT_EQ(Bits(settings.fixedDuration), Bits(caller.fixedDuration));
      EXPECT_EQ(settings.sweepsPerPage, caller.sweepsPerPage);
      EXPECT_EQ(Bits(settings.extraValue), Bits(caller.extraValue));
    }
    EXPECT_TRUE(platform::MessageBoxRecords().empty());
  });
}

TEST(EditTextToInt, ReadsAsWtoiDoesAndSaturates) {
  struct Case {
    const char16_t* text;
    int32_t value;
  };
  const Case kCases[] = {
      {u"12", 12},
      {u"  -7x", -7},
      {u"+3", 3},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u"2147483647", 2147483647},
      {u"2147483648", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"-99999999999999999999", -2147483647 - 1},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(Neuvane::EditTextToInt(c.text), c.value) << platform::Utf16ToUtf8(c.text);
  // Only the first 31 characters count.
  EXPECT_EQ(Neuvane::EditTextToInt(std::u16string(30, u' ') + u"5"), 5);
  EXPECT_EQ(Neuvane::EditTextToInt(std::u16string(31, u' ') + u"5"), 0);
  EXPECT_EQ(Neuvane::EditTextToInt(u"1234567890123456789012345678901"), 2147483647);
}

}  // namespace
