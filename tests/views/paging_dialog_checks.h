// What the paging dialogs' tests check alike: the record OK wrote, and for the dialogs with a
// radio button per mode (PagingDialog, CrossCorrPagingDialog) the edits that follow the radios
// and the refusal of a mode's parameter. Uses dialog_script, so it runs in a child process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/views/dialog_script.h"
#include "views/histogram_settings.h"

namespace paging_checks {

inline constexpr int kModeRadios[] = {DialogId::kNoPagingRadio, DialogId::kBlocksPerPageRadio,
                                      DialogId::kFixedDurationRadio,
                                      DialogId::kStimulusEventsRadio};

// ExpectSettings(): every field of the record as expected.
inline void ExpectSettings(const Neuvane::PagingSettings& actual,
                           const Neuvane::PagingSettings& expected) {
  EXPECT_EQ(actual.mode, expected.mode);
  EXPECT_EQ(actual.blocksPerPage, expected.blocksPerPage);
  EXPECT_EQ(actual.fixedDuration, expected.fixedDuration);
  EXPECT_EQ(actual.sweepsPerPage, expected.sweepsPerPage);
  EXPECT_EQ(actual.extraValue, expected.extraValue);
}

// ExpectModeShown(): in the live dialog d, mode's radio alone checked and the parameters of a
// record {mode, 3, 2.5, 6, ...} in their edits.
inline void ExpectModeShown(HWND d, int32_t mode) {
  using namespace dialog_script;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Checked(d, kModeRadios[i]), i == mode) << "radio " << i;
  EXPECT_EQ(Text(d, DialogId::kBlocksPerPageEdit), u"3");
  EXPECT_EQ(Text(d, DialogId::kFixedDurationEdit), u"2.5");
  EXPECT_EQ(Text(d, DialogId::kSweepsPerPageEdit), u"6");
}

// ExpectEditsFollowTheRadios(): the edit of the shown mode alone enabled; then each click
// enables its own edit only, and checks its button alone.
inline void ExpectEditsFollowTheRadios(HWND d, int32_t shownMode) {
  using namespace dialog_script;
  struct Enabling {
    bool blocks, duration, sweeps;
  };
  // By mode: which edit is enabled.
  const Enabling kByMode[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
  const auto expectEnabling = [&](const Enabling& e) {
    EXPECT_EQ(Enabled(d, DialogId::kBlocksPerPageEdit), e.blocks);
    EXPECT_EQ(Enabled(d, DialogId::kFixedDurationEdit), e.duration);
    EXPECT_EQ(Enabled(d, DialogId::kSweepsPerPageEdit), e.sweeps);
  };
  expectEnabling(kByMode[shownMode]);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Click(d, kModeRadios[i]);
    expectEnabling(kByMode[i]);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Checked(d, kModeRadios[j]), i == j);
  }
}

// One refused parameter: the mode's radio clicked, text typed in its edit, OK pressed.
struct RefusalCase {
  int radio;
  int edit;
  const char16_t* typed;
  const char16_t* message;
  const char16_t* restored;  // the caller's value, back in the edit
};

// The dialog over the caller's record, worked by person; what Execute answered.
using RunDialog =
    std::function<int(Neuvane::PagingSettings&, const std::function<void(HWND)>& person)>;

// ExpectRefusals(): for each case over a fresh copy of caller, the dialog stays open and
// answers IDCANCEL, the edit shows the caller's value again, and one exclamation box with
// the case's message and caption was shown over the dialog.
inline void ExpectRefusals(const std::vector<RefusalCase>& cases,
                           const Neuvane::PagingSettings& caller, const char16_t* caption,
                           const RunDialog& run) {
  using namespace dialog_script;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.message) + " " + platform::Utf16ToUtf8(c.typed));
    platform::ClearMessageBoxRecords();
    Neuvane::PagingSettings settings = caller;
    bool open = false;
    std::u16string restored;
    HWND owner = nullptr;
    const int result = run(settings, [&](HWND d) {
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
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes[0].owner, owner);
  }
}

}  // namespace paging_checks
