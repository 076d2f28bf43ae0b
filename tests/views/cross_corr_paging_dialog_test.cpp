// The Cross-correlation's paging dialog (template "CROSSCORRPAGINGDIALOG") worked by a
// script: the mode and its parameter, the reference source, the refusals and what OK writes.
// Every test runs in a child process (the edits' locale set-up is process-wide).
#include "views/cross_corr_paging_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/foundation/child_process.h"
#include "tests/views/dialog_script.h"

namespace {

using Neuvane::CrossCorrPagingDialog;
using Neuvane::EventChannelMap;
using Neuvane::PagingSettings;
using namespace dialog_script;
namespace id = DialogId;

EventChannelMap TwoChannels() {
  EventChannelMap map;
  map[QMK::String(u"Unit 2")] = ChannelRef{7, 0};
  map[QMK::String(u"Stimulus")] = ChannelRef{2, 0};
  return map;
}

constexpr int kRadios[] = {id::kNoPagingRadio, id::kBlocksPerPageRadio, id::kFixedDurationRadio,
                           id::kStimulusEventsRadio};

TEST(CrossCorrPagingDialog, ShowsTheModeItsParameterAndTheReferenceSource) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap channels = TwoChannels();
    struct Enabling {
      bool blocks, duration, sweeps;
    };
    const Enabling kByMode[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (int32_t mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(mode);
      PagingSettings settings{mode, 3, 2.5, 6, 1.0};
      QMK::String reference(mode == 1 ? u"Unit 2" : u"gone");
      CrossCorrPagingDialog dialog(nullptr, &settings, &reference, &channels);
      Execute(dialog, [&](HWND d) {
        char16_t title[64] = {};
        GetWindowTextW(d, title, 64);
        EXPECT_EQ(std::u16string(title), u"Paging and Reference Options");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Checked(d, kRadios[i]), i == mode) << "radio " << i;
        EXPECT_EQ(Text(d, id::kBlocksPerPageEdit), u"3");
        EXPECT_EQ(Text(d, id::kFixedDurationEdit), u"2.5");
        EXPECT_EQ(Text(d, id::kSweepsPerPageEdit), u"6");
        EXPECT_EQ(ComboItems(d, id::kReferenceCombo),
                  (std::vector<std::u16string>{u"Stimulus", u"Unit 2"}));
        EXPECT_EQ(ComboSelection(d, id::kReferenceCombo), mode == 1 ? 1 : 0);
        EXPECT_TRUE(Enabled(d, id::kReferenceCombo));
        const auto expectEnabling = [&](const Enabling& e) {
          EXPECT_EQ(Enabled(d, id::kBlocksPerPageEdit), e.blocks);
          EXPECT_EQ(Enabled(d, id::kFixedDurationEdit), e.duration);
          EXPECT_EQ(Enabled(d, id::kSweepsPerPageEdit), e.sweeps);
        };
        expectEnabling(kByMode[mode]);
        for (int i = 0; i < 4; ++i) {
          SCOPED_TRACE(i);
          Click(d, kRadios[i]);
          expectEnabling(kByMode[i]);
        }
      });
      EXPECT_EQ(settings.mode, mode) << "Cancel writes nothing";
    }
  });
}

TEST(CrossCorrPagingDialog, RefusesTheChosenModesParameterAndPutsTheOldOneBack) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap channels = TwoChannels();
    struct Case {
      int radio;
      int edit;
      const char16_t* typed;
      const char16_t* message;
      const char16_t* restored;
    };
    const Case kCases[] = {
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
    for (const Case& c : kCases) {
      SCOPED_TRACE(platform::Utf16ToUtf8(c.message) + " " + platform::Utf16ToUtf8(c.typed));
      platform::ClearMessageBoxRecords();
      PagingSettings settings{Neuvane::kNoPaging, 3, 2.5, 6, 1.0};
      QMK::String reference;
      CrossCorrPagingDialog dialog(nullptr, &settings, &reference, &channels);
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
      EXPECT_EQ(boxes[0].caption, u"Error in Paging Options");
      EXPECT_EQ(boxes[0].type, 0x30u);
      EXPECT_EQ(boxes[0].owner, owner);
    }
  });
}

TEST(CrossCorrPagingDialog, OkWritesTheModesParameterAndTheSelectedSourceAndClamps) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    const EventChannelMap two = TwoChannels();
    const EventChannelMap none;
    struct Case {
      const char* name;
      const EventChannelMap* channels;
      PagingSettings caller;
      const char16_t* reference;
      int radio;   // 0: none clicked
      int choose;  // combo item chosen; -2: left alone, -1: no selection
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
        if (c.channels->Size() == 0) {
          EXPECT_FALSE(Enabled(d, id::kReferenceCombo));
          EXPECT_EQ(ComboItems(d, id::kReferenceCombo),
                    std::vector<std::u16string>{u"No event channels available"});
        }
        if (c.radio) Click(d, c.radio);
        if (c.choose != -2) Choose(d, id::kReferenceCombo, c.choose);
        for (const auto& [edit, text] : c.typed) Type(d, edit, text);
        PressOk(d);
      });
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(settings.mode, c.answer.mode);
      EXPECT_EQ(settings.blocksPerPage, c.answer.blocksPerPage);
      EXPECT_EQ(settings.fixedDuration, c.answer.fixedDuration);
      EXPECT_EQ(settings.sweepsPerPage, c.answer.sweepsPerPage);
      EXPECT_EQ(settings.extraValue, c.answer.extraValue);
      EXPECT_EQ(std::u16string(reference.View()), c.answerName);
    }
    EXPECT_TRUE(platform::MessageBoxRecords().empty());
  });
}

}  // namespace
