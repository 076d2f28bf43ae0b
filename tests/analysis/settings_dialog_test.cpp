// The detection settings dialog (analysis/settings_dialog.h) over the real host's recording
// (channel 1 "Electrode" in mV, channel 2 "Stimulus" in V), worked by the UI script as a person
// would. The edit fields read numbers through the locale set-up, which installs a process-wide
// locale: every test runs in a child process of its own.
#include "analysis/settings_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/framework/host_application.h"
#include "host/texts/host_strings.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "resources/module_strings.h"
#include "resources/settings_dialog_resources.h"
#include "sdk/si_prefix.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "tests/foundation/child_process.h"

namespace {

using Neuvane::DetectionSettingsRecord;
using Neuvane::SettingsDialogEx;

// SetUp opens the recording, but Start is left to each test body: it changes process-wide state,
// so it has to run inside the child. A test then builds a dialog over the host's document and
// hands Run a callback that does the checks and clicks while the dialog is up. What the user
// accepted is read from dialog.record after Run has returned.
class SettingsDialogTest : public neuvane_test::SpikeDocOverHost {
 protected:
  // A channel kept in volts and shown in millivolts: the dialog shows and takes its values
  // scaled.
  void SetUp() override {
    SpikeDocOverHost::SetUp();
    // Only Electrode has a display prefix. Its values are therefore divided by 0.001 on the way to
    // the screen and multiplied by it on the way back, while Stimulus goes through unscaled. The
    // tests need one channel of each kind to see the units and the scale change together.
    Kymora::Recording recording({{"Electrode", "V", kSIPrefixMilli}, {"Stimulus", "V"}});
    // All samples are zero: these tests look at channel names, units and records, not at the
    // signal.
    recording.AddRecord({0.0001, 0.0}, {std::vector<float>(100), std::vector<float>(100)});
    Open(std::move(recording));
  }

  // Start(): the locale, the host's texts and application object, and the module's resources
  // (the analysis code is linked into this program: they are the program's).
  static void Start(const char* locale) {
    kymora::RegisterHostStrings();
    // The lookup result is dereferenced at once, so locale must be a name that FindLocaleValues
    // knows. The locale has to be in place before a dialog is built or run, because the edit
    // fields format and parse their numbers with it.
    platform::SetLocaleValuesForTesting(*platform::FindLocaleValues(locale));
    zeb::RegisterApplicationObject();
    const HMODULE self = GetModuleHandleW(nullptr);
    RegisterModuleStrings(self);
    RegisterSettingsDialogResources(self);
    // Both record lists start empty, so a test can compare message box counts exactly.
    platform::ClearUiRecords();
    platform::ClearMessageBoxRecords();
  }

  // Run(): the dialog for channel, worked by the script; its answer.
  int Run(SettingsDialogEx& dialog, int32_t shown,
          const std::function<void(SettingsDialogEx&, HWND)>& work) {
    // The dialog borrows the settings and does not own them, so doc has to outlive it. Both
    // members must be set before Execute, which fills the controls from the record of this
    // channel.
    dialog.settings = doc->settings.get();
    dialog.channel = shown;
    platform::UiScript script;
    // The callback runs while Execute is still in progress and captures by reference, which holds
    // because Run does not return before the dialog has ended. A callback that returns without
    // closing the dialog makes the answer IDCANCEL; the test of changing channels relies on that.
    script.dialog = [&](const platform::DialogRequest& request) { work(dialog, request.dialog); };
    platform::ScopedUiScript scoped(script);
    return dialog.Execute();
  }

  static std::u16string Text(TWindow* control) { return control->GetWindowText(); }
  static void SetText(DoubleEdit* edit, const char16_t* text) { edit->SetText(text); }
  // The click is sent, not posted: its handler has finished when Press returns, so a test can look
  // at the window, the fields and the message boxes on the next line.
  static void Press(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }
};

// Channels count from 0 here, so channel 0 is Electrode, the one shown in millivolts. The test
// follows default values out to the controls and typed values back into the record.
TEST_F(SettingsDialogTest, ANewChannelShowsTheDefaultsInItsUnitsAndOkStoresWhatWasEntered) {
  EXPECT_IN_CHILD_PROCESS({
    Start("en-US");
    SettingsDialogEx dialog(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
    const int answer = Run(dialog, 0, [&](SettingsDialogEx& d, HWND window) {
      EXPECT_EQ(d.channelCombo->GetCount(), 2);
      EXPECT_EQ(d.channelCombo->GetSelIndex(), 0);
      EXPECT_EQ(Text(d.thresholdUnits), u"mV");
      EXPECT_EQ(Text(d.toleranceUnits), u"mV");
      EXPECT_EQ(d.unitScale, 0.001);
      EXPECT_EQ(Text(d.thresholdEdit), u"200");  // 0.2 V
      // Times are shown in milliseconds whatever the units of the channel: 0.001 s reads as 1 and
      // 0.004 s as 4.
      EXPECT_EQ(Text(d.pretriggerEdit), u"1");
      EXPECT_EQ(Text(d.totalEdit), u"4");
      // The tolerance is scaled like the threshold: 0.1 V / 0.001 = 100 mV.
      EXPECT_EQ(Text(d.toleranceEdit), u"100");
      EXPECT_TRUE(d.wholeChannelRadio->IsChecked());
      EXPECT_FALSE(d.selectionRadio->IsChecked());
      EXPECT_TRUE(d.positiveRadio->IsChecked());
      EXPECT_TRUE(d.biphasicRadio->IsChecked());
      EXPECT_FALSE(d.monophasicRadio->IsChecked());
      EXPECT_NE(d.helpButton->GetCelArray(), nullptr) << "glyph 8039";
      EXPECT_EQ(d.helpButton->GetTooltip(), u"Get dialog help");

      // Every value and every radio group is moved away from its default, so a field that OK
      // failed to store would show. Typed 0.3 mV becomes 0.3 * 0.001 = 0.0003 V, and 2.5 ms
      // becomes 0.0025 s.
      SetText(d.thresholdEdit, u"0.3");
      SetText(d.pretriggerEdit, u"0.5");
      SetText(d.totalEdit, u"2.5");
      SetText(d.toleranceEdit, u"0.05");
      d.selectionRadio->Click();
      // In the record the negative choice is polarity 1, and the monophasic choice below is
      // measurementMode 0.
      d.negativeRadio->Click();
      d.monophasicRadio->Click();
      Press(window, IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    const DetectionSettingsRecord& r = dialog.record;
    EXPECT_EQ(r.channel, 0);
    EXPECT_DOUBLE_EQ(r.threshold, 0.0003);
    EXPECT_DOUBLE_EQ(r.pretriggerTime, 0.0005);
    EXPECT_DOUBLE_EQ(r.totalTime, 0.0025);
    EXPECT_DOUBLE_EQ(r.fitTolerance, 0.00005);
    EXPECT_TRUE(r.dataSourceIsSelection);
    EXPECT_EQ(r.polarity, 1);
    EXPECT_EQ(r.measurementMode, 0);
    // The dialog hands the record back: the document's stays as it was until the caller
    // stores it.
    EXPECT_EQ(doc->settings->channelSettings.at(0).threshold, 0.2);
  });
}

// The rule is strict: equal intervals are refused too. One run of the dialog presses OK three
// times; the first two leave it open and the third, with a total only just longer, closes it.
TEST_F(SettingsDialogTest, APretriggerIntervalNotShorterThanTheTotalIsRefused) {
  EXPECT_IN_CHILD_PROCESS({
    Start("en-US");
    SettingsDialogEx dialog(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
    bool stayedOpen = false;
    std::vector<platform::MessageBoxRecord> boxes;
    const int answer = Run(dialog, 1, [&](SettingsDialogEx& d, HWND window) {
      SetText(d.pretriggerEdit, u"1");
      SetText(d.totalEdit, u"1");
      Press(window, IDOK);
      // Taken down now and checked after Run, because the second attempt clears the message box
      // records and the window is gone by then.
      stayedOpen = IsWindowVisible(window) != FALSE;
      boxes = platform::MessageBoxRecords();
      EXPECT_EQ(Text(d.totalEdit), u"1") << "the user's values stay";
      // Both beyond their fields' range: the interval is checked first, on the values read.
      platform::ClearMessageBoxRecords();
      SetText(d.pretriggerEdit, u"300000");
      SetText(d.totalEdit, u"200000");
      Press(window, IDOK);
      const std::vector<platform::MessageBoxRecord> second = platform::MessageBoxRecords();
      // Exactly one box, with the same text as before, shows that no message about the range of
      // either field came first or followed.
      ASSERT_EQ(second.size(), 1u);
      EXPECT_EQ(second[0].text, boxes[0].text);
      // 1 ms against 1.0001 ms: the smallest step tried here that satisfies the rule, stored as
      // 0.001 s and 0.0010001 s.
      SetText(d.pretriggerEdit, u"1");
      SetText(d.totalEdit, u"1.0001");
      Press(window, IDOK);
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The Pretrigger interval must be less than the Total trigger interval.");
    EXPECT_EQ(boxes[0].caption, u"Neuvane");
    EXPECT_EQ(boxes[0].type & 0xF0u, MB_ICONHAND);
    EXPECT_EQ(answer, IDOK);
    EXPECT_DOUBLE_EQ(dialog.record.pretriggerTime, 0.001);
    EXPECT_DOUBLE_EQ(dialog.record.totalTime, 0.0010001);
    EXPECT_EQ(dialog.record.channel, 1);
  });
}

// The record of channel 1 is prepared before the dialog opens, with values that differ from the
// defaults, so that the reload is visible in the controls. Showing channel 0 first gives that
// channel a record as well, which is why the document ends up with two.
TEST_F(SettingsDialogTest, AnotherChannelReloadsItsRecordAndCancelKeepsTheDocumentsRecords) {
  EXPECT_IN_CHILD_PROCESS({
    Start("en-US");
    DetectionSettingsRecord& stimulus = doc->RecordOf(1);
    stimulus.threshold = 2.5;
    stimulus.polarity = 1;
    stimulus.measurementMode = 0;
    stimulus.dataSourceIsSelection = true;
    stimulus.analysed = true;
    stimulus.rangeStart = {10, 0};
    stimulus.rangeEnd = {500, 1};
    stimulus.stimulusSource = u"Marks";
    stimulus.referenceSource = u"Other";
    {
      SettingsDialogEx dialog(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
      const int answer = Run(dialog, 0, [&](SettingsDialogEx& d, HWND) {
        // Stored, this would be 999 * 0.001 = 0.999 V. The check after the dialog that channel 0
        // still has 0.2 proves that neither the change of channel nor the cancel wrote it.
        SetText(d.thresholdEdit, u"999");  // dropped with the change of channel
        platform::ChooseListItem(d.channelCombo->GetHandle(), 1);
        EXPECT_EQ(d.channel, 1);
        EXPECT_EQ(Text(d.thresholdUnits), u"V");
        // Stimulus has no prefix, so its 2.5 V is shown as it is stored.
        EXPECT_EQ(Text(d.thresholdEdit), u"2.5");
        EXPECT_TRUE(d.selectionRadio->IsChecked());
        EXPECT_TRUE(d.negativeRadio->IsChecked());
        EXPECT_TRUE(d.monophasicRadio->IsChecked());
      });
      EXPECT_EQ(answer, IDCANCEL);
    }
    ASSERT_EQ(doc->settings->channelSettings.size(), 2u) << "channel 0 shown: it has a record";
    EXPECT_EQ(doc->settings->channelSettings.at(0).threshold, 0.2);
    EXPECT_EQ(doc->settings->channelSettings.at(1).threshold, 2.5);

    // OK hands back the shown channel's analysed flag, range and names as they were.
    SettingsDialogEx dialog(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
    ASSERT_EQ(Run(dialog, 1, [&](SettingsDialogEx&, HWND window) { Press(window, IDOK); }), IDOK);
    EXPECT_TRUE(dialog.record.analysed);
    EXPECT_EQ(dialog.record.rangeStart, (TickPosition{10, 0}));
    EXPECT_EQ(dialog.record.rangeEnd, (TickPosition{500, 1}));
    EXPECT_EQ(dialog.record.stimulusSource, u"Marks");
    EXPECT_EQ(dialog.record.referenceSource, u"Other");
    EXPECT_EQ(dialog.record.spareValue, 100.0);
  });
}

// A current channel the recording lacks: the list has no selection, and neither OK nor a
// selection change turns the channel into -1.
TEST_F(SettingsDialogTest, AChannelTheListLacksStaysTheShownChannel) {
  // The recording has channels 0 and 1 only, so 7 is missing from the list. The dialog still works
  // on a record for channel 7, with default values and no scaling.
  EXPECT_IN_CHILD_PROCESS({
    Start("en-US");
    SettingsDialogEx dialog(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
    const int answer = Run(dialog, 7, [&](SettingsDialogEx& d, HWND window) {
      EXPECT_EQ(d.channelCombo->GetSelIndex(), CB_ERR);
      EXPECT_EQ(Text(d.thresholdUnits), u"") << "no units";
      EXPECT_EQ(Text(d.thresholdEdit), u"0.2") << "scale 1";
      // The notification is sent by hand, with nothing selected in the list. The selection then
      // reads as CB_ERR, which is -1; taken as a channel it would create a settings record under
      // the key -1, which the last check rules out.
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(SettingsDialogControl::kChannel, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(d.channelCombo->GetHandle()));
      EXPECT_EQ(d.channel, 7);
      Press(window, IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(dialog.record.channel, 7);
    EXPECT_EQ(doc->settings->channelSettings.count(-1), 0u);
  });
}

// The answer of Run is ignored, since only the recorded request matters. The requests are cleared
// first so that the list can be compared as a whole: one click, one request.
TEST_F(SettingsDialogTest, HelpAsksTheApplicationForTheTopic) {
  EXPECT_IN_CHILD_PROCESS({
    Start("en-US");
    zeb::ClearHelpTopicRequests();
    SettingsDialogEx dialog(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
    Run(dialog, 0, [&](SettingsDialogEx&, HWND window) { Press(window, SettingsDialogControl::kHelp); });
    EXPECT_EQ(zeb::HelpTopicRequests(),
              (std::vector<zeb::HelpTopicRequest>{{u"NV_SpikeDetectSettings", u"NeuvaneHelp"}}));
  });
}

// Under a decimal comma every field shows and reads the user's separator, and goes back as
// it came.
TEST_F(SettingsDialogTest, EveryFieldComesBackUnderADecimalComma) {
  // The record is copied into stored before the dialog runs, because r is a reference into the
  // document. The results are compared with a tolerance of a few units in the last place, as the
  // values pass through a division, a text and a multiplication.
  EXPECT_IN_CHILD_PROCESS({
    Start("de-DE");
    DetectionSettingsRecord& r = doc->RecordOf(0);
    r.threshold = 0.00012345;
    r.pretriggerTime = 0.0012;
    r.totalTime = 0.0034;
    r.fitTolerance = 0.00005;
    r.dataSourceIsSelection = true;
    r.polarity = 1;
    r.measurementMode = 0;
    const DetectionSettingsRecord stored = r;
    SettingsDialogEx dialog(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
    ASSERT_EQ(Run(dialog, 0,
                  [&](SettingsDialogEx& d, HWND window) {
                    // 0.00012345 V / 0.001 = 0.12345 mV, shown with all its digits: rounding for
                    // display would lose them when OK reads the field back.
                    EXPECT_EQ(Text(d.thresholdEdit), u"0,12345");
                    EXPECT_EQ(Text(d.pretriggerEdit), u"1,2");
                    EXPECT_EQ(Text(d.totalEdit), u"3,4");
                    EXPECT_EQ(Text(d.toleranceEdit), u"0,05");
                    Press(window, IDOK);
                  }),
              IDOK);
    EXPECT_DOUBLE_EQ(dialog.record.threshold, stored.threshold);
    EXPECT_DOUBLE_EQ(dialog.record.pretriggerTime, stored.pretriggerTime);
    EXPECT_DOUBLE_EQ(dialog.record.totalTime, stored.totalTime);
    EXPECT_DOUBLE_EQ(dialog.record.fitTolerance, stored.fitTolerance);
    EXPECT_TRUE(dialog.record.dataSourceIsSelection);
    EXPECT_EQ(dialog.record.polarity, 1);
    EXPECT_EQ(dialog.record.measurementMode, 0);

    // Typed with the comma, too.
    SettingsDialogEx again(nullptr, static_cast<IKymoDataDocument*>(host.Get()));
    ASSERT_EQ(Run(again, 0,
                  [&](SettingsDialogEx& d, HWND window) {
                    SetText(d.thresholdEdit, u"-1,5");
                    // The second dialog starts from the document's record again, so the pretrigger
                    // interval is still 1.2 ms and a total of 2.25 ms is accepted. The negative
                    // threshold is taken as typed: -1.5 mV is stored as -0.0015 V.
                    SetText(d.totalEdit, u"2,25");
                    Press(window, IDOK);
                  }),
              IDOK);
    EXPECT_DOUBLE_EQ(again.record.threshold, -0.0015);
    EXPECT_DOUBLE_EQ(again.record.totalTime, 0.00225);
  });
}

}  // namespace
