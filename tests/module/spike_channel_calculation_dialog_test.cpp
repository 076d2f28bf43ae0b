// The channel calculation's dialog and edit procedure (module/spike_channel_calculation_dialog.h)
// through the class's Edit slot, worked by the UI script: the document's units listed with
// the stored one chosen, no units refused with the message, Cancel handing out nothing, a
// chosen unit and mode kept with the range measured over the recording, and the help topic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/framework/host_application.h"
#include "platform/win32/controls.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "resources/channel_calc_dialog.h"
#include "tests/module/channel_calc_fixture.h"

namespace {

using namespace ChannelCalcDialogId;
using Settings = Neuvane::SpikeChannelCalculation::Settings;

// The length is asked for first and the buffer gets one element more, because CB_GETLBTEXT also
// writes a terminating null; the final resize cuts it off again. "Unit 1" gives length 6, a buffer
// of 7 and a result of 6. An index the list lacks answers a negative length and gives an empty
// string.
std::u16string ItemText(HWND combo, int index) {
  const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) {
  return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// The click is sent, not posted, so the dialog has dealt with it when this returns and a test can
// read the result on its next line.
void Press(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }

class ChannelCalcDialog : public module_test::ChannelCalcOverHost {
 protected:
  void SetUp() override {
    ChannelCalcOverHost::SetUp();
    zeb::RegisterApplicationObject();
    platform::ClearUiRecords();
  }

  // Edit(): the class's Edit slot under the script, with the current settings given.
  HRESULT Edit(const std::function<void(HWND)>& work, IUnknown* current, ComPtr<IUnknown>& out) {
    // The script holds work by reference, which holds because Edit returns before either goes out
    // of scope. The template check keeps work from running on another dialog that may open
    // meanwhile.
    platform::UiScript script;
    script.dialog = [&](const platform::DialogRequest& request) {
      if (request.templateId == kTemplate) work(request.dialog);
    };
    platform::ScopedUiScript scoped(script);
    auto& calcClass = module_test::TestCalcClass();
    // Work need not close the dialog itself: the test without units returns with it still open,
    // and the call is expected to come back with S_FALSE.
    return calcClass.Edit(static_cast<ICalculationClass*>(&calcClass), nullptr, nullptr,
                          static_cast<IKymoDataDocument*>(host.Get()), nullptr, kComputed,
                          current, out.Out());
  }
};

TEST_F(ChannelCalcDialog, WithoutUnitsOkIsRefusedWithTheMessage) {
  // Unit 0 is the only one the set-up leaves in the document, so deleting it empties the list.
  doc->DeleteUnit(0);
  platform::ClearMessageBoxRecords();
  bool stayedOpen = false;
  ComPtr<IUnknown> out;
  const HRESULT hr = Edit(
      [&](HWND dialog) {
        const HWND combo = GetDlgItem(dialog, kUnitCombo);
        EXPECT_FALSE(Enabled(dialog, kUnitCombo));
        // The single entry is a chosen placeholder, so a count of 1 does not mean that there is a
        // unit.
        EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(ItemText(combo, 0), u"No Units");
        EXPECT_FALSE(Enabled(dialog, kSpikesRadio));
        EXPECT_FALSE(Enabled(dialog, kFrequencyRadio));
        EXPECT_TRUE(Checked(dialog, kSpikesRadio)) << "the default mode";
        Press(dialog, IDOK);
        // Read inside the callback, since after Edit has returned there is no open dialog left to
        // ask.
        stayedOpen = IsWindowVisible(dialog) != FALSE;
      },
      nullptr, out);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_FALSE(out);
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"No Neuvane Units have been added yet.");
  EXPECT_EQ(boxes[0].caption, u"Neuvane");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONHAND));
}

TEST_F(ChannelCalcDialog, CancelHandsOutNothing) {
  ComPtr<IUnknown> out;
  EXPECT_EQ(Edit([&](HWND dialog) { Press(dialog, IDCANCEL); }, nullptr, out), S_FALSE);
  EXPECT_FALSE(out);
}

TEST_F(ChannelCalcDialog, TheChosenUnitAndModeAreKeptWithTheMeasuredRange) {
  // A second unit around the middle spikes; the stored settings name it.
  doc->AddContourUnit({0, 10, 10, 0}, {0.3, 0.3, 0.75, 0.75});
  ASSERT_EQ(doc->spikeData->Units().size(), 2u);
  // The id is read from the unit, not taken to equal its index, because the settings store ids
  // while the combo box works with indexes.
  const int32_t second = doc->spikeData->Units()[1]->id;
  ASSERT_GT(UnitSpikes(second).size(), 2u);
  // Stored are this unit, mode 0 and both limits 0. The mode 1 and the maximum checked below can
  // therefore only come from the dialog.
  ComPtr<IPersistObject> current =
      module_test::SettingsFrom(module_test::SettingsBytes(1, second, 0, 0, 0));

  ComPtr<IUnknown> out;
  const HRESULT hr = Edit(
      [&](HWND dialog) {
        const HWND combo = GetDlgItem(dialog, kUnitCombo);
        EXPECT_TRUE(Enabled(dialog, kUnitCombo));
        // Asserted, because the item texts and the selection below mean nothing with another
        // count.
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(ItemText(combo, 0), u"Unit 1");
        EXPECT_EQ(ItemText(combo, 1), u"Unit 2");
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << "the stored unit";
        EXPECT_TRUE(Checked(dialog, kSpikesRadio));
        Press(dialog, kFrequencyRadio);
        Press(dialog, IDOK);
      },
      current.Get(), out);
  ASSERT_EQ(hr, S_OK);
  // The handed-out object is reached only after S_OK, and the null check guards the reads that
  // follow.
  Settings* edited = Settings::FromUnknown(out.Get());
  ASSERT_NE(edited, nullptr);
  EXPECT_NE(edited, Settings::FromUnknown(current.Get())) << "a copy is edited";
  EXPECT_EQ(edited->unitId, second);
  EXPECT_EQ(edited->mode, 1);
  ChannelRef selector = kNoChannel;
  QMK::String title;
  // The expected selector and name come from the spike store itself, so the test does not depend
  // on how a unit's title is worded.
  ASSERT_TRUE(doc->spikeData->GetUnitSelectorCalc(second, selector, title));
  EXPECT_EQ(edited->unitSelector, selector);
  EXPECT_EQ(edited->unitSelectorName, title);

  // The range is the unit's frequency over the whole recording: 0 before a record's second
  // spike, the shortest interval's at most.
  double highest = 0.0;
  // The expected maximum is worked out anew from neighbouring spikes. With 0.0001 s per tick,
  // spikes 50 ticks apart are 0.005 s apart and give 200 Hz.
  const std::vector<TickPosition> spikes = UnitSpikes(second);
  for (size_t i = 1; i < spikes.size(); ++i) {
    // Ticks count from the start of their own record, so a difference across two records is no
    // interval and must be skipped.
    if (spikes[i].record != spikes[i - 1].record) continue;
    highest = std::max(highest, 1.0 / ((spikes[i].tick - spikes[i - 1].tick) *
                                       Data().Record(spikes[i].record).secondsPerTick));
  }
  EXPECT_EQ(edited->minimum, 0.0f);
  // The settings hold floats, so the double is narrowed before it is compared.
  EXPECT_FLOAT_EQ(edited->maximum, static_cast<float>(highest));
}

TEST_F(ChannelCalcDialog, HelpAsksTheApplicationForTheTopic) {
  zeb::ClearHelpTopicRequests();
  ComPtr<IUnknown> out;
  Edit(
      [&](HWND dialog) {
        // Help does not end the dialog, so Cancel still follows. The whole request list is
        // compared, which also shows that one press asks once.
        Press(dialog, kHelp);
        Press(dialog, IDCANCEL);
      },
      nullptr, out);
  EXPECT_EQ(zeb::HelpTopicRequests(),
            (std::vector<zeb::HelpTopicRequest>{{u"NV_Channel_Calc", u"NeuvaneHelp"}}));
}

}  // namespace
