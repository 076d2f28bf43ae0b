// The Cross-correlation's paging dialog (template "CROSSCORRPAGINGDIALOG") worked by a
// script: the mode and its parameter, the reference source, the refusals and what OK writes.
// Every test runs in a child process (the edits' locale set-up is process-wide).
#include "views/cross_corr_paging_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/foundation/child_process.h"
#include "tests/views/dialog_script.h"
#include "tests/views/paging_dialog_checks.h"

namespace {

using Neuvane::CrossCorrPagingDialog;
using Neuvane::EventChannelMap;
using Neuvane::PagingSettings;
using namespace dialog_script;
namespace id = DialogId;

// Unit 2 goes in first, yet the tests find Stimulus at combo item 0 and Unit 2 at item 1. The item
// numbers used below follow that listed order, so another channel here can shift them.
EventChannelMap TwoChannels() {
  EventChannelMap map;
  map[QMK::String(u"Unit 2")] = ChannelRef{7, 0};
  map[QMK::String(u"Stimulus")] = ChannelRef{2, 0};
  return map;
}

// Runs the dialog once for each of the four modes and leaves without OK, so the caller's mode must
// come back unchanged.
TEST(CrossCorrPagingDialog, ShowsTheModeItsParameterAndTheReferenceSource) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap channels = TwoChannels();
    for (int32_t mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(mode);
      // After the mode come the blocks per page (3), the fixed duration (2.5) and the sweeps per
      // page (6). They differ from each other, so a value shown in the wrong edit would stand out.
      PagingSettings settings{mode, 3, 2.5, 6, 1.0};
      // Only mode 1 passes a name that is in the map, which selects item 1. "gone" matches no
      // channel, and the combo then has to fall back to item 0, Stimulus, instead of showing no
      // selection.
      QMK::String reference(mode == 1 ? u"Unit 2" : u"gone");
      CrossCorrPagingDialog dialog(nullptr, &settings, &reference, &channels);
      Execute(dialog, [&](HWND d) {
        char16_t title[64] = {};
        GetWindowTextW(d, title, 64);
        EXPECT_EQ(std::u16string(title), u"Paging and Reference Options");
        paging_checks::ExpectModeShown(d, mode);
        EXPECT_EQ(ComboItems(d, id::kReferenceCombo),
                  (std::vector<std::u16string>{u"Stimulus", u"Unit 2"}));
        EXPECT_EQ(ComboSelection(d, id::kReferenceCombo), mode == 1 ? 1 : 0);
        EXPECT_TRUE(Enabled(d, id::kReferenceCombo));
        paging_checks::ExpectEditsFollowTheRadios(d, mode);
      });
      EXPECT_EQ(settings.mode, mode) << "Cancel writes nothing";
    }
  });
}

// Each row gives the radio, the edit, the text typed there, the message expected and the text the
// edit holds after the refusal. That last text is the starting value from the settings below: 3,
// 2.5 or 6. Text that is no number, such as "none", gets the same message as "0".
TEST(CrossCorrPagingDialog, RefusesTheChosenModesParameterAndPutsTheOldOneBack) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap channels = TwoChannels();
    const std::vector<paging_checks::RefusalCase> kCases = {
        {id::kBlocksPerPageRadio, id::kBlocksPerPageEdit, u"0",
         u"Blocks Per Page must be greater than zero", u"3"},
        {id::kBlocksPerPageRadio, id::kBlocksPerPageEdit, u"none",
         u"Blocks Per Page must be greater than zero", u"3"},
        {id::kFixedDurationRadio, id::kFixedDurationEdit, u"0",
         u"Fixed Duration must be greater than zero", u"2.5"},
        {id::kFixedDurationRadio, id::kFixedDurationEdit, u"-1",
         u"Fixed Duration must be greater than zero", u"2.5"},
        {id::kStimulusEventsRadio, id::kSweepsPerPageEdit, u"0",
         u"Sweeps Per Page must be greater than zero", u"6"},
    };
    paging_checks::ExpectRefusals(
        kCases, {Neuvane::kNoPaging, 3, 2.5, 6, 1.0}, u"Error in Paging Options",
        [&](PagingSettings& settings, const std::function<void(HWND)>& person) {
          // The dialog gets the addresses of both settings and reference, so they have to outlive
          // Execute. Being local to the lambda, the reference starts afresh in each run.
          QMK::String reference;
          CrossCorrPagingDialog dialog(nullptr, &settings, &reference, &channels);
          return Execute(dialog, person);
        });
  });
}

// Every row starts from the caller's values, plays its clicks and typing, presses OK and compares
// all that was written back. Rows that type nothing still go through OK, which is how the clamping
// of the caller's own values shows: 0, -5.0 and -2 come back as 1, 1.0 and 1.
TEST(CrossCorrPagingDialog, OkWritesTheModesParameterAndTheSelectedSourceAndClamps) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap two = TwoChannels();
    const EventChannelMap none;
    struct Case {
      const char* name;
      const EventChannelMap* channels;
      PagingSettings caller;
      // The source name passed in. It may be one the map lacks, and answerName is what has to
      // stand in the same string after OK.
      const char16_t* reference;
      int radio;   // 0: none clicked
      int choose;  // combo item chosen; -2: left alone, -1: no selection
      // Texts may go to edits of modes that are not chosen, and those must not reach the answer.
      // With blocks per page chosen, "12" is written, while the "9" typed for the sweeps leaves
      // them at the caller's 1.
      std::vector<std::pair<int, const char16_t*>> typed;
      PagingSettings answer;
      const char16_t* answerName;
    };
    const Case kCases[] = {
        {"no paging with any text in the other edits", &two,
         {Neuvane::kPagingByDuration, 4, 2.5, 6, 1.0}, u"Unit 2", id::kNoPagingRadio, -2,
         {{id::kBlocksPerPageEdit, u"0"}, {id::kFixedDurationEdit, u"x"},
          {id::kSweepsPerPageEdit, u"-1"}},
         {Neuvane::kNoPaging, 4, 2.5, 6, 1.0}, u"Unit 2"},
        {"blocks per page, the other source chosen", &two,
         {Neuvane::kNoPaging, 1, 1.0, 1, 1.0}, u"Unit 2", id::kBlocksPerPageRadio, 0,
         {{id::kBlocksPerPageEdit, u"12"}, {id::kSweepsPerPageEdit, u"9"}},
         {Neuvane::kPagingByBlocks, 12, 1.0, 1, 1.0}, u"Stimulus"},
        {"fixed duration", &two, {Neuvane::kNoPaging, 1, 1.0, 1, 1.0}, u"", id::kFixedDurationRadio,
         -2, {{id::kFixedDurationEdit, u"0.125"}}, {Neuvane::kPagingByDuration, 1, 0.125, 1, 1.0},
         u"Stimulus"},
        {"stimulus events, no item selected: no source", &two,
         {Neuvane::kNoPaging, 1, 1.0, 1, 1.0}, u"Unit 2", id::kStimulusEventsRadio, -1,
         {{id::kSweepsPerPageEdit, u"5"}}, {Neuvane::kPagingByStimulus, 1, 1.0, 5, 1.0}, u""},
        {"no event channels: the one item names none", &none,
         {Neuvane::kNoPaging, 1, 1.0, 1, 1.0}, u"Unit 2", 0, -2, {},
         {Neuvane::kNoPaging, 1, 1.0, 1, 1.0}, u""},
        {"the caller's values out of range are clamped", &two,
         {Neuvane::kNoPaging, 0, -5.0, -2, 1.0}, u"Stimulus", 0, -2, {},
         {Neuvane::kNoPaging, 1, 1.0, 1, 1.0}, u"Stimulus"},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      PagingSettings settings = c.caller;
      QMK::String reference(c.reference);
      CrossCorrPagingDialog dialog(nullptr, &settings, &reference, c.channels);
      const int result = Execute(dialog, [&](HWND d) {
        // With an empty map the combo is disabled and its single item is a notice, not a channel.
        // The row's empty answerName checks that the notice text is not written back as a source.
        if (c.channels->Size() == 0) {
          EXPECT_FALSE(Enabled(d, id::kReferenceCombo));
          EXPECT_EQ(ComboItems(d, id::kReferenceCombo),
                    std::vector<std::u16string>{u"No event channels available"});
        }
        // Zero leaves the radio that the caller's mode selected, so the row tests OK without a
        // change of mode.
        if (c.radio) Click(d, c.radio);
        // Only -2 skips the call. -1 is passed on and clears the selection, which OK turns into an
        // empty name even though the caller passed "Unit 2".
        if (c.choose != -2) Choose(d, id::kReferenceCombo, c.choose);
        for (const auto& [edit, text] : c.typed) Type(d, edit, text);
        PressOk(d);
      });
      // IDOK also shows that nothing was refused: the first row has "0", "x" and "-1" in the
      // edits, but with no paging chosen none of them is checked.
      EXPECT_EQ(result, IDOK);
      paging_checks::ExpectSettings(settings, c.answer);
      EXPECT_EQ(std::u16string(reference.View()), c.answerName);
    }
    EXPECT_TRUE(platform::MessageBoxRecords().empty());
  });
}

}  // namespace
