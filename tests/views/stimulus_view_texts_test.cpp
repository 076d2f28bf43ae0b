// The PSTH and Cross-correlation views over the analysed synthetic recording with the
// amplitude view's three units, the sources chosen in their paging dialogs as a person would:
// the stimulus pulses for the PSTH (two sweeps a page), Unit 1's channel as the
// Cross-correlation's reference (half-second pages). The trains the document stores and the
// texts both views copy are the committed fixtures; CTest checks that the texts are what
// stimulus_view_texts.py computes with NumPy from those trains. With
// NEUVANE_WRITE_VIEW_FIXTURES set, a changed trains file is written anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "foundation/text_stream.h"
#include "platform/com/codepage.h"
#include "platform/win32/atomic_file.h"
#include "tests/views/stimulus_views_over_host.h"
#include "views/histogram_pane.h"

namespace {

using Neuvane::CrossCorrelationView;
using Neuvane::PSTHView;
namespace command = Neuvane::AnalysisCommand;
namespace id = DialogId;

// As the CTest check of the fixtures runs the script.
constexpr char16_t kSweepsText[] = u"2";
constexpr char16_t kDurationText[] = u"0.5";
constexpr char16_t kReference[] = u"Neuvane (Unit 1)";

std::string Fixture(const char* name) {
  return std::string(NEUVANE_SOURCE_DIR) + "/tests/views/fixtures/" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The view's copy text: every pane's export, in pane order, as UTF-8.
std::string CopyText(const Neuvane::AnalysisView& view) {
  QMK::OStringStream out;
  for (Neuvane::HistogramPane* pane : view.Panes()) pane->ExportText(out);
  return platform::Utf16ToUtf8(std::u16string(out.str().View()));
}

void Choose(HWND dialog, int combo, const char16_t* item) {
  const LRESULT index = SendDlgItemMessageW(dialog, combo, CB_FINDSTRINGEXACT,
                                            static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(item));
  ASSERT_GE(index, 0) << platform::Utf16ToUtf8(item);
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

class StimulusViewTexts : public neuvane_test::StimulusViewOverHost<PSTHView> {
 protected:
  // The trains as the document stores them, in the script's format.
  std::string Trains() {
    const Neuvane::SpikeData& data = *doc->spikeData.Get();
    std::string out;
    char line[160];
    std::vector<int32_t> records;
    for (const TickPosition& p : data.Positions())
      if (records.empty() || records.back() != p.record) records.push_back(p.record);
    for (int32_t record : records) {
      double dt = 0.0;  // as the document reads it for the replay
      doc->RecordingData()->GetSecondsPerTick(0, record, &dt);
      std::snprintf(line, sizeof line, "dt\t%d\t%.17g\n", record, dt);
      out += line;
    }
    std::snprintf(line, sizeof line, "eventdt\t%.17g\n", data.SecondsPerTick());
    out += line;
    std::vector<QMK::String> names;
    std::vector<int32_t> ids;
    data.GetUnitsForChannel(doc->CurrentChannel(), names, ids, false);
    for (size_t i = 0; i < ids.size(); ++i)
      out += "unit\t" + std::to_string(ids[i]) + "\t" +
             platform::Utf16ToUtf8(std::u16string(names[i].View())) + "\n";
    for (size_t i = 0; i < data.Positions().size(); ++i) {
      const TickPosition p = data.Positions()[i];
      std::snprintf(line, sizeof line, "spike\t%d\t%d\t%d\n", p.record, p.tick, data.UnitIds()[i]);
      out += line;
    }
    for (const TickPosition& p : data.StimulusPositions())
      out += "stimulus\t" + std::to_string(p.record) + "\t" + std::to_string(p.tick) + "\n";
    for (const TickPosition& p : data.ReferencePositions())
      out += "reference\t" + std::to_string(p.record) + "\t" + std::to_string(p.tick) + "\n";
    return out;
  }
};

TEST_F(StimulusViewTexts, BothViewsCopyNumPysCountsOfTheTrainsTheDocumentStores) {
  AddUnits(3);
  Open();
  CommandWithDialog(command::kPagingOptions, [](HWND d) {
    SendMessageW(GetDlgItem(d, id::kSweepSourceStimulusRadio), BM_CLICK, 0, 0);
    Choose(d, id::kStimulusCombo, u"Stimulus");
    SetWindowTextW(GetDlgItem(d, id::kPsthSweepsEdit), kSweepsText);
    SendMessageW(d, WM_COMMAND, IDOK, 0);
  });
  CrossCorrelationView* cross = OpenViewOf<CrossCorrelationView>();
  ASSERT_NE(cross, nullptr);
  CommandWithDialog(
      command::kPagingOptions,
      [](HWND d) {
        SendMessageW(GetDlgItem(d, id::kFixedDurationRadio), BM_CLICK, 0, 0);
        SetWindowTextW(GetDlgItem(d, id::kFixedDurationEdit), kDurationText);
        Choose(d, id::kReferenceCombo, kReference);
        SendMessageW(d, WM_COMMAND, IDOK, 0);
      },
      cross);
  ASSERT_EQ(view->Paging().mode, Neuvane::kPagingByStimulus);
  ASSERT_EQ(cross->Paging().mode, Neuvane::kPagingByDuration);
  ASSERT_EQ(view->Panes().size(), 3u);
  ASSERT_GT(doc->spikeData->StimulusPositions().size(), 0u);
  ASSERT_GT(doc->spikeData->ReferencePositions().size(), 0u);

  const std::string trains = Trains();
  const std::string trainsPath = Fixture("synthetic_trains.txt");
  if (trains != ReadFile(trainsPath) && std::getenv("NEUVANE_WRITE_VIEW_FIXTURES")) {
    platform::AtomicFile file(trainsPath);
    file.Write(trains);
    ASSERT_TRUE(file.Commit()) << file.Message();
    ADD_FAILURE() << "wrote " << trainsPath << "; run stimulus_view_texts.py on it";
  }
  EXPECT_EQ(trains, ReadFile(trainsPath)) << "the document's trains changed";
  EXPECT_EQ(CopyText(*view), ReadFile(Fixture("synthetic_psth_2_sweeps.txt")));
  EXPECT_EQ(CopyText(*cross), ReadFile(Fixture("synthetic_crosscorr_half_seconds.txt")));
}

}  // namespace
