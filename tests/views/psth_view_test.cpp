// The PSTH view as the host opens it over the analysed synthetic recording: its starting
// settings and texts, the settings the host keeps (sweeps per page bringing blocks per page
// with them), the pre-stimulus time, and the paging command through its dialog under a
// script: what it sends and stores, and that it always re-detects.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/views/stimulus_views_over_host.h"
#include "views/histogram_pane.h"
#include "views/psth.h"

namespace {

using Neuvane::PSTHView;
namespace command = Neuvane::AnalysisCommand;
namespace id = DialogId;

class PsthOverHost : public neuvane_test::StimulusViewOverHost<PSTHView> {
 protected:
  // Whether the document analysed its channel again since the last call.
  bool Redetected() {
    const bool again = !progress->texts.empty();
    progress->texts.clear();
    return again;
  }
  std::u16string StimulusSource() { return std::u16string(doc->RecordOf(0).stimulusSource.View()); }
};

TEST_F(PsthOverHost, StartsWithTenthSecondBinsBlocksPagingAndOneSecondBeforeTheStimulus) {
  AddUnits(2);
  Open();
  EXPECT_EQ(std::u16string(view->GetClassName()), u"Neuvane:PSTHView");
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.1);
  EXPECT_EQ(std::u16string(view->ToolBar()->BinWidthMenu().GetText()), u"0.1 s");
  EXPECT_EQ(view->Paging().mode, Neuvane::kPagingByBlocks);
  EXPECT_EQ(view->Paging().blocksPerPage, 1);
  EXPECT_EQ(view->Paging().extraValue, 1.0);
  EXPECT_EQ(Enabling(command::kPagingOptions),
            (std::pair<bool, std::u16string>{true, u"Open Paging and Stimulus Options Dialog"}));
  ASSERT_EQ(view->Panes().size(), 2u);
  for (Neuvane::HistogramPane* pane : view->Panes()) {
    EXPECT_EQ(std::u16string(pane->GetCaption()), u"PSTH");
    EXPECT_EQ(pane->BinOrigin(), -1.0);
    EXPECT_DOUBLE_EQ(pane->GridStart(), -1.0);
    EXPECT_EQ(pane->GraphWindow()->GetDomainUnits(), u"s");
  }
  EXPECT_EQ(view->PageCount(), 3) << "a page per record";
  EXPECT_EQ(std::u16string(view->GetTitle().View()).find(u": Peristimulus Time Histogram View") !=
                std::u16string::npos,
            true);
}

TEST_F(PsthOverHost, KeptSweepsPerPageAreBlocksPerPageToo) {
  AddUnits(1);
  zeb::KeepSetting(PSTHView::SettingId(Neuvane::kSweepsPerPageSetting), zeb::MakeInt32Value(3));
  zeb::KeepSetting(PSTHView::SettingId(Neuvane::kPreStimulusSetting), zeb::MakeDoubleValue(0.25));
  Open();
  EXPECT_EQ(view->Paging().sweepsPerPage, 3);
  EXPECT_EQ(view->Paging().blocksPerPage, 3);
  EXPECT_EQ(view->PageCount(), 1) << "the three records on one page, as the user chose";
  EXPECT_EQ(view->Paging().extraValue, 0.25);
  EXPECT_EQ(view->Panes()[0]->BinOrigin(), -0.25);

  // A kept pre-stimulus time that is no finite number is not taken.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
    zeb::KeepSetting(PSTHView::SettingId(Neuvane::kPreStimulusSetting), zeb::MakeDoubleValue(bad));
    Reopen();
    EXPECT_EQ(view->Paging().extraValue, 1.0);
    EXPECT_EQ(view->Panes()[0]->BinOrigin(), -1.0);
  }
}

TEST_F(PsthOverHost, ThePagingDialogSendsWhatChangedStoresTheStimulusAndAlwaysRedetects) {
  AddUnits(1);
  Open();
  const auto ok = [](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); };
  const uint32_t flags = Neuvane::kViewSettingFlags;

  // OK without a change: nothing sent, the channel detected again all the same.
  Redetected();
  std::vector<std::u16string> items;
  CommandWithDialog(command::kPagingOptions, [&](HWND d) {
    items = {};
    const auto count = SendDlgItemMessageW(d, id::kStimulusCombo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t text[64] = {};
      SendDlgItemMessageW(d, id::kStimulusCombo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                          reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    ok(d);
  });
  EXPECT_EQ(items, (std::vector<std::u16string>{u"Calculation 1", u"Neuvane (Unit 1)",
                                                u"Stimulus"}));
  EXPECT_TRUE(SentSettings().empty());
  EXPECT_TRUE(Redetected());

  // Cancel: nothing sent, nothing detected.
  CommandWithDialog(command::kPagingOptions,
                    [](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_TRUE(SentSettings().empty());
  EXPECT_FALSE(Redetected());

  // Stimulus events on "Stimulus", two sweeps a page, half a second before the stimulus.
  CommandWithDialog(command::kPagingOptions, [](HWND d) {
    SendMessageW(GetDlgItem(d, id::kSweepSourceStimulusRadio), BM_CLICK, 0, 0);
    SendDlgItemMessageW(d, id::kStimulusCombo, CB_SETCURSEL, 2, 0);
    SetWindowTextW(GetDlgItem(d, id::kPsthSweepsEdit), u"2");
    SetWindowTextW(GetDlgItem(d, id::kPreStimulusEdit), u"0.5");
    SendMessageW(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SentSettings(), (std::vector<Sent>{{Neuvane::kPagingModeSetting, flags, 3},
                                               {Neuvane::kSweepsPerPageSetting, flags, 2},
                                               {Neuvane::kPreStimulusSetting, flags, 0.5}}));
  EXPECT_EQ(StimulusSource(), u"Stimulus");
  EXPECT_TRUE(Redetected());
  EXPECT_EQ(view->Paging().mode, Neuvane::kPagingByStimulus);
  EXPECT_EQ(view->Paging().blocksPerPage, 2);
  EXPECT_EQ(view->Panes()[0]->BinOrigin(), -0.5);
  ASSERT_GT(doc->spikeData->StimulusPositions().size(), 0u);
  // Two pulses a record (0.25 and 0.75 s) and two sweeps a page: a page per record, each
  // begun by its record's first stimulus.
  EXPECT_EQ(doc->spikeData->StimulusPositions().size(), 6u);
  EXPECT_EQ(view->PageCount(), 3);

  // Blocks: mode 1 and no stimulus name; the sweeps are the blocks per page.
  zeb::ClearRoutedMessages();
  CommandWithDialog(command::kPagingOptions, [](HWND d) {
    SendMessageW(GetDlgItem(d, id::kSweepSourceBlocksRadio), BM_CLICK, 0, 0);
    SetWindowTextW(GetDlgItem(d, id::kPsthSweepsEdit), u"3");
    SendMessageW(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SentSettings(), (std::vector<Sent>{{Neuvane::kPagingModeSetting, flags, 1},
                                               {Neuvane::kSweepsPerPageSetting, flags, 3},
                                               {Neuvane::kPreStimulusSetting, flags, 0.5}}));
  EXPECT_EQ(StimulusSource(), u"");
  EXPECT_EQ(view->Paging().blocksPerPage, 3);
  EXPECT_EQ(view->PageCount(), 1);
  EXPECT_TRUE(platform::MessageBoxRecords().empty());
}

TEST_F(PsthOverHost, TheBinSizeButtonsStepTheWidthAndStopAtATenthOfAMicrosecond) {
  AddUnits(1);
  Open();
  Command(command::kIncreaseBinSize);
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.2);
  EXPECT_DOUBLE_EQ(view->Panes()[0]->BinWidth(), 0.2) << "through the host and back";
  Command(command::kDecreaseBinSize);
  Command(command::kDecreaseBinSize);
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.05);
  view->SetBinWidth(1e-7);
  zeb::ClearRoutedMessages();
  Command(command::kDecreaseBinSize);
  EXPECT_EQ(view->BinWidth(), 1e-7);
  EXPECT_TRUE(SentSettings().empty());
}

}  // namespace
