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

#include "platform/com/codepage.h"
#include "tests/foundation/child_process.h"
#include "tests/views/dialog_script.h"
#include "tests/views/paging_dialog_checks.h"

namespace {

using Neuvane::PagingSettings;
using namespace dialog_script;
namespace id = DialogId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Doubles are compared by their bit patterns where a value must come back untouched. With == a NaN
// would differ from itself, and 0.0 would equal -0.0.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// ---- statistics ----

TEST(StatisticsDialog, ChecksTheFlagsBitsAndAnswersTheBoxesWithBitsSevenUpSet) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    struct Case {
      const char* name;
      int32_t flags;
      std::vector<int> clicks;  // boxes toggled, by statistic
      // Box k stands for bit k, and OK sets every bit from 7 up. Boxes 0 and 6 clicked from flags
      // of 0 give 0x41, which with 0xFFFFFF80 makes 0xFFFFFFC1.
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
      // The dialog writes its answer through this pointer, so it works on a copy and c.flags stays
      // available for checking the starting state of the boxes.
      int32_t flags = c.flags;
      Neuvane::StatisticsDialog dialog(nullptr, &flags);
      std::vector<bool> shown;
      const int result = Execute(dialog, [&](HWND d) {
        // The states are taken before the first click, because a click toggles a box and they are
        // compared with the flags the caller passed in.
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
      // This script presses no button. Once it returns, the dialog ends as cancelled, which is why
      // the flags are still -1 afterwards.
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
      // The dialog gets a copy, so the original width is still there to compare with.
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
      // The sum 0.1 + 0.2 is 0.30000000000000004 but reads 0.3 at nine digits. Parsing the shown
      // text would give a different double, so an unedited width must come from the stored value.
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
        // Whether the dialog is still open has to be asked inside the script, since Execute() has
        // closed it by the time it returns.
        open = StillOpen(d);
      });
      EXPECT_EQ(open, !c.accepted);
      // A refused OK leaves the dialog up. The script then has nothing more to press, so the
      // dialog ends as cancelled and Execute() answers IDCANCEL.
      EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
      const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
      if (c.accepted) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(width, c.width);
      } else {
        ASSERT_EQ(boxes.size(), 1u);
        // The lower limit belongs to the range: 1e-7 passes and 1e-8 does not. Text that is no
        // number gets the same message as a number out of range, and the upper limit is the
        // largest double at six digits.
        EXPECT_EQ(boxes[0].text, u"Please enter a number from 1e-07 to 1.79769e+308.");
      }
    }
  });
}

// ---- paging ----

TEST(PagingDialog, ShowsTheModeAndEnablesTheEditOfTheCheckedRadioButton) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    for (int32_t mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(mode);
      // The fields are, in order, the mode, blocks per page, fixed duration, sweeps per page and
      // the extra value. The three parameters differ from each other, so an edit showing the wrong
      // one would be noticed.
      PagingSettings settings{mode, 3, 2.5, 6, 0.0};
      Neuvane::PagingDialog dialog(nullptr, &settings);
      Execute(dialog, [&](HWND d) {
        paging_checks::ExpectModeShown(d, mode);
        paging_checks::ExpectEditsFollowTheRadios(d, mode);
      });
      EXPECT_EQ(settings.mode, mode) << "Cancel writes nothing";
    }
  });
}

// Each case gives the radio button to check, the edit to type in, the text, the expected message
// and the text put back. The last is the caller's own value: 3 blocks, 2.5 s or 6 events. A word
// such as "many" reads as 0 and is therefore refused like a typed 0.
TEST(PagingDialog, RefusesAParameterOfZeroAndPutsTheOldOneBack) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const std::vector<paging_checks::RefusalCase> kCases = {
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
    paging_checks::ExpectRefusals(
        kCases, {Neuvane::kNoPaging, 3, 2.5, 6, 0.0}, u"Neuvane",
        [](PagingSettings& settings, const std::function<void(HWND)>& person) {
          // A new dialog is built on each call, over the settings handed in, so nothing typed in
          // one case is carried into the next.
          Neuvane::PagingDialog dialog(nullptr, &settings);
          return Execute(dialog, person);
        });
  });
}

// Only the edit of the checked mode is read. With no paging checked, the 0 typed for sweeps raises
// no refusal and the caller's 4, 2.5 and 6 come back. The parameters of unchecked modes are still
// clamped on OK: 0 blocks, -5.0 s and -2 sweeps become 1, 1.0 and 1. The extra value is passed
// through as it was, 0.5 in the first case.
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
        // Without a click the radio button of the caller's own mode stays checked, as in the
        // clamping case.
        if (c.radio) Click(d, c.radio);
        // The text is set directly on the control, which works on a disabled edit too. That is how
        // the edits of unchecked modes get values that must be ignored.
        for (const auto& [edit, text] : c.typed) Type(d, edit, text);
        PressOk(d);
      });
      EXPECT_EQ(result, IDOK);
      paging_checks::ExpectSettings(settings, c.answer);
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
      // The caller's record stays const beside the copy, so every field can be compared after OK.
      PagingSettings settings = caller;
      Neuvane::PagingDialog dialog(nullptr, &settings);
      EXPECT_EQ(Execute(dialog, [&](HWND d) { PressOk(d); }), IDOK);
      EXPECT_EQ(settings.mode, caller.mode);
      EXPECT_EQ(settings.blocksPerPage, caller.blocksPerPage);
      // One of the durations is NaN, which an ordinary comparison would report as changed even
      // when it came back intact.
      EXPECT_EQ(Bits(settings.fixedDuration), Bits(caller.fixedDuration));
      EXPECT_EQ(settings.sweepsPerPage, caller.sweepsPerPage);
      EXPECT_EQ(Bits(settings.extraValue), Bits(caller.extraValue));
    }
    EXPECT_TRUE(platform::MessageBoxRecords().empty());
  });
}

// Leading spaces are skipped, one sign is taken, and digits are read up to the first other
// character, so "  -7x" gives -7. Without a digit the answer is 0, which the paging dialog then
// refuses as not greater than zero. Values beyond the 32-bit range stop at its nearer end instead
// of wrapping round.
TEST(EditTextToInt, ReadsAsWtoiDoesAndSaturates) {
  struct Case {
    const char16_t* text;
    int32_t value;
  };
  // The lowest value is written as -2147483647 - 1 because 2147483648, to which a minus sign would
  // be applied, does not fit a 32-bit int.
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
  // The 31 spaces use up the whole limit, so the 5 is the 32nd character and is dropped. With 30
  // spaces it is the 31st and still counts.
  EXPECT_EQ(Neuvane::EditTextToInt(std::u16string(31, u' ') + u"5"), 0);
  // These are exactly 31 digits, the longest number that can be read, and the sum must saturate on
  // the way instead of overflowing.
  EXPECT_EQ(Neuvane::EditTextToInt(u"1234567890123456789012345678901"), 2147483647);
}

}  // namespace
