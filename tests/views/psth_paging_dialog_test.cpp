// The PSTH's paging dialog (template 112) worked by a script: its sweep source and stimulus
// channel, its refusals and what OK writes. Every test runs in a child process (the edits'
// locale set-up is process-wide).
#include "views/psth_paging_dialog.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/foundation/child_process.h"
#include "tests/views/dialog_script.h"
#include "tests/views/paging_dialog_checks.h"

namespace {

using Neuvane::EventChannelMap;
using Neuvane::PagingSettings;
using Neuvane::PSTHPagingDialog;
using namespace dialog_script;
namespace id = DialogId;

// Three event sources, filed in the order of their UTF-16 units.
EventChannelMap ThreeChannels() {
  // Capitals sort before small letters, so the combo's items are Beta 0, Stim 1 and alpha 2,
  // whatever the order of insertion or the channel numbers. The item indexes in the cases below
  // rest on this.
  EventChannelMap map;
  map[QMK::String(u"Stim")] = ChannelRef{2, 0};
  map[QMK::String(u"Beta")] = ChannelRef{3, 0};
  map[QMK::String(u"alpha")] = ChannelRef{1, 0};
  return map;
}

// The script ends without pressing OK, so each run also shows that a cancelled dialog leaves the
// caller's record and name alone.
TEST(PSTHPagingDialog, ShowsTheSweepSourceAndListsTheChannelsWithTheStimulusSelected) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap channels = ThreeChannels();
    struct Case {
      const char* name;
      int32_t mode;
      const char16_t* stimulus;
      // The first two are the expected states of the radio buttons. The combo is enabled only with
      // the stimulus radio, so modes that check neither button leave it disabled.
      bool blocks, stimulusEvents, comboEnabled;
      // The item is looked up by name whatever the mode: alpha gives 2 even with no paging. An
      // empty name or one not in the map falls back to item 0.
      int selected;
    };
    const Case kCases[] = {
        {"blocks", Neuvane::kPagingByBlocks, u"", true, false, false, 0},
        {"stimulus events on Stim", Neuvane::kPagingByStimulus, u"Stim", false, true, true, 1},
        {"exact names only: stim is none of them", Neuvane::kPagingByStimulus, u"stim", false,
         true, true, 0},
        {"no paging checks neither", Neuvane::kNoPaging, u"alpha", false, false, false, 2},
        {"fixed duration checks neither", Neuvane::kPagingByDuration, u"", false, false, false, 0},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      // In field order: mode, blocks per page, fixed duration, sweeps per page and pre-stimulus
      // time. The 4 and the 0.25 are what the two edits must show.
      PagingSettings settings{c.mode, 1, 1.0, 4, 0.25};
      QMK::String stimulus(c.stimulus);
      PSTHPagingDialog dialog(nullptr, &settings, &stimulus, &channels);
      Execute(dialog, [&](HWND d) {
        char16_t title[64] = {};
        GetWindowTextW(d, title, 64);
        EXPECT_EQ(std::u16string(title), u"Paging Options");
        EXPECT_EQ(Text(d, id::kSweepSourceBlocksRadio), u"Blocks");
        EXPECT_EQ(Text(d, id::kSweepSourceStimulusRadio), u"Stimulus events");
        EXPECT_EQ(Checked(d, id::kSweepSourceBlocksRadio), c.blocks);
        EXPECT_EQ(Checked(d, id::kSweepSourceStimulusRadio), c.stimulusEvents);
        EXPECT_EQ(Enabled(d, id::kStimulusCombo), c.comboEnabled);
        // The parentheses keep the commas of the braced list from splitting the macro's arguments.
        EXPECT_EQ(ComboItems(d, id::kStimulusCombo),
                  (std::vector<std::u16string>{u"Beta", u"Stim", u"alpha"}));
        EXPECT_EQ(ComboSelection(d, id::kStimulusCombo), c.selected);
        EXPECT_EQ(Text(d, id::kPsthSweepsEdit), u"4");
        EXPECT_EQ(Text(d, id::kPreStimulusEdit), u"0.25");
        // The combo follows the radio buttons.
        Click(d, id::kSweepSourceStimulusRadio);
        EXPECT_TRUE(Enabled(d, id::kStimulusCombo));
        Click(d, id::kSweepSourceBlocksRadio);
        EXPECT_FALSE(Enabled(d, id::kStimulusCombo));
      });
      // The script's last click was on Blocks, so in the rows with another mode this also proves
      // that a click alone does not reach the record.
      EXPECT_EQ(settings.mode, c.mode) << "Cancel writes nothing";
      EXPECT_EQ(std::u16string(stimulus.View()), c.stimulus);
    }
  });
}

// Both edits are read on OK, the sweeps checked first, and the first failure shows one box and
// keeps the dialog open. Text after a leading number is ignored, so "2 sweeps" passes as 2, while
// "sweeps" has no number and is refused like 0. 1e999 overflows a double to infinity, which is
// refused although it is not negative.
TEST(PSTHPagingDialog, RefusesTooFewSweepsAndANegativePreStimulusTimeAndStaysOpen) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap channels = ThreeChannels();
    constexpr char16_t kSweeps[] = u"Sweeps Per Page must be one or greater";
    constexpr char16_t kPre[] = u"Pre-stimulus Time must be greater than or equal to zero";
    struct Case {
      const char16_t* sweeps;
      const char16_t* preStimulus;
      const char16_t* message;  // null: accepted
    };
    const Case kCases[] = {
        {u"0", u"1", kSweeps},
        {u"sweeps", u"1", kSweeps},
        {u"-3", u"1", kSweeps},
        {u"0", u"-0.5", kSweeps},  // the sweeps first
        {u"2", u"-0.5", kPre},
        {u"2", u"1e999", kPre},  // infinity would keep every spike queued
        {u"2", u"0", nullptr},
        {u"2 sweeps", u"0.5", nullptr},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(platform::Utf16ToUtf8(c.sweeps) + " / " + platform::Utf16ToUtf8(c.preStimulus));
      // The records outlive a dialog, so without this the box of an earlier case would be counted
      // in this one.
      platform::ClearMessageBoxRecords();
      // The caller's values are valid ones, so a refusal can come only from the typed text.
      PagingSettings settings{Neuvane::kPagingByBlocks, 1, 1.0, 1, 1.0};
      QMK::String stimulus;
      PSTHPagingDialog dialog(nullptr, &settings, &stimulus, &channels);
      bool open = false;
      HWND owner = nullptr;
      std::u16string sweepsLeft;
      // The window is gone once Execute returns, so the script copies out what the checks below
      // need.
      const int result = Execute(dialog, [&](HWND d) {
        owner = d;
        Type(d, id::kPsthSweepsEdit, c.sweeps);
        Type(d, id::kPreStimulusEdit, c.preStimulus);
        PressOk(d);
        open = StillOpen(d);
        sweepsLeft = Text(d, id::kPsthSweepsEdit);
      });
      const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
      if (!c.message) {
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.empty());
        continue;
      }
      EXPECT_TRUE(open);
      // The refused OK did not end the dialog; the script then ran out with it still open, which
      // Execute answers as a cancel.
      EXPECT_EQ(result, IDCANCEL);
      // Unlike the dialogs that ExpectRefusals() checks, where the caller's value comes back into
      // the edit, this one leaves the refused text there to be corrected.
      EXPECT_EQ(sweepsLeft, c.sweeps) << "the user's text stays";
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, u"Error in Paging Options");
      // 0x30 is MB_OK | MB_ICONEXCLAMATION.
      EXPECT_EQ(boxes[0].type, 0x30u);
      EXPECT_EQ(boxes[0].owner, owner);
    }
  });
}

// Each case goes from the caller's record and name, through the script's clicks and typing, to the
// record and name expected after OK.
TEST(PSTHPagingDialog, OkWritesTheSweepSourceItsChannelSweepsAndPreStimulusTime) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap three = ThreeChannels();
    const EventChannelMap none;
    struct Case {
      const char* name;
      const EventChannelMap* channels;
      PagingSettings caller;
      const char16_t* stimulus;
      int radio;   // 0: none clicked
      int choose;  // combo item chosen; -2: left alone, -1: no selection
      const char16_t* sweeps;
      const char16_t* preStimulus;
      PagingSettings answer;
      // The stimulus name expected after OK; name above is only the label of the case.
      const char16_t* name_;
    };
    const Case kCases[] = {
        {"blocks: mode 1 and no stimulus name", &three,
         {Neuvane::kPagingByStimulus, 1, 1.0, 1, 1.0}, u"Stim", id::kSweepSourceBlocksRadio, -2,
         u"7", u"0.25", {Neuvane::kPagingByBlocks, 1, 1.0, 7, 0.25}, u""},
        {"stimulus events: the chosen channel", &three,
         {Neuvane::kPagingByBlocks, 1, 1.0, 1, 1.0}, u"", id::kSweepSourceStimulusRadio, 2,
         u"3", u"0", {Neuvane::kPagingByStimulus, 1, 1.0, 3, 0.0}, u"alpha"},
        {"stimulus events, no item selected: no name", &three,
         {Neuvane::kPagingByBlocks, 1, 1.0, 1, 1.0}, u"Stim", id::kSweepSourceStimulusRadio, -1,
         u"1", u"1", {Neuvane::kPagingByStimulus, 1, 1.0, 1, 1.0}, u""},
        {"no event channels: the one item names none", &none,
         {Neuvane::kPagingByBlocks, 1, 1.0, 1, 1.0}, u"Stim", id::kSweepSourceStimulusRadio, -2,
         u"2", u"1", {Neuvane::kPagingByStimulus, 1, 1.0, 2, 1.0}, u""},
        {"neither checked: mode and name stay", &three,
         {Neuvane::kPagingByDuration, 5, 2.0, 1, 1.0}, u"Beta", 0, 2, u"4", u"0.5",
         {Neuvane::kPagingByDuration, 5, 2.0, 4, 0.5}, u"Beta"},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      PagingSettings settings = c.caller;
      QMK::String stimulus(c.stimulus);
      PSTHPagingDialog dialog(nullptr, &settings, &stimulus, c.channels);
      const int result = Execute(dialog, [&](HWND d) {
        // With an empty map the combo holds a single placeholder text and is disabled. That text
        // must not end up as the stimulus name, so this case expects an empty one.
        if (c.channels->Size() == 0) {
          EXPECT_FALSE(Enabled(d, id::kStimulusCombo));
          EXPECT_EQ(ComboItems(d, id::kStimulusCombo),
                    std::vector<std::u16string>{u"No event channels available"});
        }
        if (c.radio) Click(d, c.radio);
        // Checked again after the click: the stimulus radio enables the combo only when there are
        // channels to choose from.
        if (c.channels->Size() == 0) {
          EXPECT_FALSE(Enabled(d, id::kStimulusCombo));
        }
        // Comes after the radio click, as a user would have to do it. In the last case no radio is
        // clicked and alpha is chosen all the same, yet Beta must stay, because with neither
        // button checked OK leaves mode and name alone.
        if (c.choose != -2) Choose(d, id::kStimulusCombo, c.choose);
        Type(d, id::kPsthSweepsEdit, c.sweeps);
        Type(d, id::kPreStimulusEdit, c.preStimulus);
        PressOk(d);
      });
      EXPECT_EQ(result, IDOK);
      // Blocks per page and the duration are not this dialog's to set: they stay.
      paging_checks::ExpectSettings(settings, c.answer);
      // Choosing blocks clears the name: the first case starts with Stim and ends with an empty
      // string.
      EXPECT_EQ(std::u16string(stimulus.View()), c.name_);
    }
  });
}

// 0.1 + 0.2 is 0.30000000000000004 as a double, not 0.3. Were the value rounded to a shorter text
// in the edit and read back from it, the last bits would be lost, so the comparison is made on the
// bit patterns. The name and the mode must survive an untouched OK too.
TEST(PSTHPagingDialog, OkWithoutChangeGivesThePreStimulusTimeBackBitForBit) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap channels = ThreeChannels();
    const PagingSettings caller{Neuvane::kPagingByStimulus, 1, 1.0, 2, 0.1 + 0.2};
    PagingSettings settings = caller;
    QMK::String stimulus(u"Beta");
    PSTHPagingDialog dialog(nullptr, &settings, &stimulus, &channels);
    EXPECT_EQ(Execute(dialog, [&](HWND d) { PressOk(d); }), IDOK);
    EXPECT_EQ(std::bit_cast<uint64_t>(settings.extraValue),
              std::bit_cast<uint64_t>(caller.extraValue));
    EXPECT_EQ(settings.mode, caller.mode);
    EXPECT_EQ(settings.sweepsPerPage, caller.sweepsPerPage);
    EXPECT_EQ(std::u16string(stimulus.View()), u"Beta");
    EXPECT_EQ(dialog.Names(), (std::vector<QMK::String>{QMK::String(u"Beta"),
                                                        QMK::String(u"Stim"),
                                                        QMK::String(u"alpha")}));
  });
}

}  // namespace
