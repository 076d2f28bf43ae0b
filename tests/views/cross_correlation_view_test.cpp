// The Cross-correlation view as the host opens it over the analysed synthetic recording: its
// starting settings and texts, the reference source on the status text, the paging command
// through its dialog under a script, and a unit that is its own reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/views/stimulus_views_over_host.h"
#include "views/cross_correlation_histogram.h"
#include "views/histogram_pane.h"

namespace {

using Neuvane::CrossCorrelationView;
namespace command = Neuvane::AnalysisCommand;
namespace id = DialogId;

class CrossCorrelationOverHost : public neuvane_test::StimulusViewOverHost<CrossCorrelationView> {
 protected:
  bool Redetected() {
    const bool again = !progress->texts.empty();
    progress->texts.clear();
    return again;
  }
  std::u16string Status() { return view->ToolBar()->StatusText().GetText(); }
};

TEST_F(CrossCorrelationOverHost, StartsWithTheLagWindowOfOneSecondEachSideAndNoReference) {
  AddUnits(2);
  Open();
  EXPECT_EQ(std::u16string(view->GetClassName()), u"Neuvane:CrossCorrelationView");
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.01);
  EXPECT_EQ(std::u16string(view->ToolBar()->BinWidthMenu().GetText()), u"0.01 s");
  EXPECT_EQ(view->Paging().mode, Neuvane::kNoPaging);
  EXPECT_EQ(view->Paging().extraValue, 1.0);
  EXPECT_EQ(Enabling(command::kPagingOptions),
            (std::pair<bool, std::u16string>{true, u"Open Paging and Reference Options Dialog"}));
  EXPECT_EQ(Status(), u"Reference Source: Not selected");
  ASSERT_EQ(view->Panes().size(), 2u);
  for (Neuvane::HistogramPane* pane : view->Panes()) {
    auto* cc = dynamic_cast<Neuvane::CrossCorrelationHistogram*>(pane);
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(std::u16string(pane->GetCaption()), u"Cross-correlation Histogram");
    EXPECT_EQ(cc->LagWindowStart(), -1.0);
    EXPECT_EQ(cc->LagWindowEnd(), 1.0);
    double a = 0.0;
    double b = 0.0;
    pane->GraphWindow()->GetDomain(a, b);
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(b, 1.0);
    EXPECT_TRUE(pane->Pages().at(0).empty()) << "no reference, nothing counted";
  }
}

TEST_F(CrossCorrelationOverHost, ThePagingDialogStoresTheReferenceSendsWhatChangedAndRedetects) {
  AddUnits(2);
  Open();
  const uint32_t flags = Neuvane::kViewSettingFlags;

  // OK without a change: nothing sent, detected again.
  Redetected();
  CommandWithDialog(command::kPagingOptions,
                    [](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); });
  EXPECT_TRUE(SentSettings().empty());
  EXPECT_TRUE(Redetected());
  EXPECT_EQ(std::u16string(doc->GetReferenceSourceName(0).View()), u"Calculation 1")
      << "the first item stood selected";

  // A duration of 0 is refused with the old one back; then half a second and Unit 2.
  platform::ClearMessageBoxRecords();
  std::u16string restored;
  CommandWithDialog(command::kPagingOptions, [&](HWND d) {
    SendMessageW(GetDlgItem(d, id::kFixedDurationRadio), BM_CLICK, 0, 0);
    SetWindowTextW(GetDlgItem(d, id::kFixedDurationEdit), u"0");
    SendMessageW(d, WM_COMMAND, IDOK, 0);
    char16_t text[32] = {};
    GetWindowTextW(GetDlgItem(d, id::kFixedDurationEdit), text, 32);
    restored = text;
    SetWindowTextW(GetDlgItem(d, id::kFixedDurationEdit), u"0.5");
    SendDlgItemMessageW(d, id::kReferenceCombo, CB_SETCURSEL, 2, 0);
    SendMessageW(d, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(platform::MessageBoxRecords().size(), 1u);
  EXPECT_EQ(platform::MessageBoxRecords()[0].text, u"Fixed Duration must be greater than zero");
  EXPECT_EQ(restored, u"1");
  EXPECT_EQ(SentSettings(), (std::vector<Sent>{{Neuvane::kPagingModeSetting, flags, 2},
                                               {Neuvane::kBlocksPerPageSetting, flags, 1},
                                               {Neuvane::kFixedDurationSetting, flags, 0.5},
                                               {Neuvane::kSweepsPerPageSetting, flags, 1}}));
  EXPECT_EQ(std::u16string(doc->GetReferenceSourceName(0).View()), u"Neuvane (Unit 2)");
  EXPECT_EQ(Status(), u"Reference Source: Neuvane (Unit 2)");
  EXPECT_TRUE(Redetected());
  EXPECT_EQ(view->Paging().fixedDuration, 0.5);
  EXPECT_EQ(view->PageCount(), 6) << "two half seconds a record";

  // Cancel: nothing.
  zeb::ClearRoutedMessages();
  CommandWithDialog(command::kPagingOptions,
                    [](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_TRUE(SentSettings().empty());
  EXPECT_FALSE(Redetected());
}

TEST_F(CrossCorrelationOverHost, AUnitAsItsOwnReferenceHasItsPeakAtLagZero) {
  AddUnits(2);
  doc->SetReferenceSourceName(QMK::String(u"Neuvane (Unit 1)"));
  ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
  Open();
  ASSERT_EQ(view->Panes().size(), 2u);
  const Neuvane::HistogramPane* own = view->Panes()[0];
  ASSERT_EQ(own->PageCount(), 1);
  const std::vector<float>& bins = own->Pages()[0];
  // Lag 0 lies in bin 100 of 0.01 s from -1 s: every spike meets itself there.
  ASSERT_GT(bins.size(), 100u);
  const auto peak = std::max_element(bins.begin(), bins.end());
  EXPECT_EQ(peak - bins.begin(), 100);
  EXPECT_GE(*peak, 10.0f);
  // The other unit's pane pairs its own spikes with the same references.
  EXPECT_FALSE(view->Panes()[1]->Pages()[0].empty());
  EXPECT_EQ(Status(), u"Reference Source: Neuvane (Unit 1)");
}

}  // namespace
