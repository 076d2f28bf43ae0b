// The interspike interval, rate meter and autocorrelation views as the host opens them over an
// analysed synthetic recording with two contour units: what each takes of the histogram-view
// pattern, their settings through the host's router and settings reader, the Rate Meter fed
// only by a fresh analysis (also after a paging change), the autocorrelation's lag window
// taken from its graph when it is rebuilt, and the texts they copy against NumPy's from the
// same spike table (fixtures/synthetic_spikes.csv and fixtures/synthetic_views/, written by
// spike_table_views.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/text_stream.h"
#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/codepage.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/ui_script.h"
#include "resources/module_dialogs.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/views/opened_view.h"
#include "tests/views/spike_train_view_classes.h"
#include "views/analysis_view.h"
#include "views/auto_correlation_histogram.h"
#include "views/histogram_pane.h"
#include "views/inter_spike_interval_histogram.h"
#include "views/rate_meter.h"

namespace {

using Neuvane::AnalysisView;
using Neuvane::AutoCorrelationHistogram;
using Neuvane::AutoCorrelationView;
using Neuvane::HistogramPane;
using Neuvane::InterSpikeIntervalView;
using Neuvane::RateMeterView;
namespace command = Neuvane::AnalysisCommand;

// The synthetic recording's sample interval and records, which spike_table_views.py is given.
constexpr double kSecondsPerTick = 1.0 / 20000.0;
constexpr int kRecords = 3;
constexpr int32_t kRecordTicks = 20000;
const std::filesystem::path kFixtures = NEUVANE_VIEWS_FIXTURES_DIR;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SpikeTrainViewsOverHost : public neuvane_test::SyntheticAnalysis {
 protected:
  void SetUp() override {
    SyntheticAnalysis::SetUp();
    neuvane_test::RegisterSpikeTrainViewClasses();
    zeb::ForgetKeptSettings();
    zeb::ClearRoutedMessages();
    platform::ResetClipboard();
    AnalyseWithTwoUnits();
  }
  void TearDown() override {
    zeb::CloseViews(document.Get());
    platform::ResetClipboard();
    zeb::ForgetKeptSettings();
    SyntheticAnalysis::TearDown();
  }

  // Open(): a view of class V through the host.
  template <class V>
  V* Open() {
    return neuvane_test::OpenedView<V>(document.Get());
  }
  static void Command(AnalysisView* view, int id) {
    SendMessageW(view->GetHandle(), WM_COMMAND, static_cast<WPARAM>(id), 0);
  }
  // The settings routed in the family of a view's GUID, oldest first: (index, flags, value).
  struct Sent {
    uint32_t index, flags;
    double value;
  };
  static std::vector<Sent> SentSettings(uint32_t familyId) {
    std::vector<Sent> sent;
    for (const zeb::RoutedMessage& routed : zeb::RoutedMessages()) {
      const zeb::MessageInfo& m = routed.message;
      if ((m.id >> 16) != (familyId >> 16)) continue;
      double value = 0.0;
      if (m.value.valueType == MsgValueType::kDouble) {
        std::memcpy(&value, m.value.value, 8);
      } else {
        int32_t i = 0;
        std::memcpy(&i, m.value.value, 4);
        value = i;
      }
      sent.push_back({m.id & 0xFFFF, m.flags, value});
    }
    return sent;
  }
  // The stored spikes as spikes.csv has them (record from 1, tick, time, height, width, unit).
  std::string SpikeTable() const {
    std::string table = "record,tick,time,height,width,unit\n";
    const Neuvane::SpikeData& store = *doc->spikeData.Get();
    char line[160];
    for (size_t i = 0; i < store.SpikeCount(); ++i) {
      const Neuvane::StoredSpike s = store.SpikeAt(i);
      const double dt = Data().Record(s.position.record).secondsPerTick;
      std::snprintf(line, sizeof line, "%d,%d,%.17g,%.9g,%.9g,", s.position.record + 1,
                    s.position.tick, s.position.tick * dt, static_cast<double>(s.height),
                    static_cast<double>(s.width));
      table += line;
      if (s.unit >= 0) table += std::to_string(s.unit);
      table += "\n";
    }
    return table;
  }
  // CopiedText(): what the view's Copy puts on the clipboard as text, as UTF-8.
  static std::string CopiedText(AnalysisView* view) {
    ComPtr<IMessageHandler> handler = ComPtr<IUnknown>(view->HostView()).As<IMessageHandler>();
    ComPtr<IMessage> copy = zeb::CreateMessage(FixedMessageId::kViewCopyRequest, 0, 0, nullptr);
    if (handler->HandleMessage(copy.Get()) != 1) return "(not handled)";
    const std::optional<std::u16string> text = platform::ClipboardText();
    return text ? platform::Utf16ToUtf8(*text) : "(no text)";
  }
};

TEST_F(SpikeTrainViewsOverHost, EachTakesThePatternWithItsOwnValues) {
  struct Case {
    const char* name;
    std::function<AnalysisView*()> open;
    const char16_t* className;
    const char16_t* paneTitle;
    uint32_t typeId;
    uint32_t widthId;
    double binWidth;
    const char16_t* widthText;
    double extraValue;
  };
  const Case kCases[] = {
      {"interval", [&] { return Open<InterSpikeIntervalView>(); },
       u"Neuvane:InterSpikeIntervalView", u"Interspike Interval Histogram",
       MsgIdClass<InterSpikeIntervalView::kViewGuid, 1>::Id(),
       InterSpikeIntervalView::SettingId(Neuvane::kBinWidthSetting), 0.01, u"0.01 s", 0.0},
      {"rate meter", [&] { return Open<RateMeterView>(); }, u"Neuvane:RateMeterView",
       u"Rate Meter", MsgIdClass<RateMeterView::kViewGuid, 1>::Id(),
       RateMeterView::SettingId(Neuvane::kBinWidthSetting), 1.0, u"1 s", 0.0},
      {"autocorrelation", [&] { return Open<AutoCorrelationView>(); },
       u"Neuvane:AutoCorrelationView", u"Autocorrelation Histogram",
       MsgIdClass<AutoCorrelationView::kViewGuid, 1>::Id(),
       AutoCorrelationView::SettingId(Neuvane::kBinWidthSetting), 0.01, u"0.01 s", 1.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AnalysisView* view = c.open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::u16string(view->GetClassName()), c.className);
    EXPECT_EQ(std::u16string(view->XUnits().View()), u"s");
    EXPECT_DOUBLE_EQ(view->BinWidth(), c.binWidth);
    EXPECT_EQ(std::u16string(view->ToolBar()->BinWidthMenu().GetText()), c.widthText);
    EXPECT_EQ(view->Paging().extraValue, c.extraValue);
    // Setting 2 of the view's own family.
    EXPECT_EQ(c.widthId >> 16, c.typeId >> 16);
    EXPECT_EQ(c.widthId & 0xFFFF, 2u);
    ASSERT_EQ(view->Panes().size(), 2u);
    for (HistogramPane* pane : view->Panes()) {
      EXPECT_EQ(pane->GetCaption(), std::u16string(c.paneTitle));
      EXPECT_EQ(pane->GraphWindow()->GetDomainTitle(), u"Time");
      EXPECT_EQ(pane->GraphWindow()->GetDomainUnits(), u"s");
      EXPECT_EQ(pane->GraphWindow()->GetRangeUnits(), u"Counts/bin");
      EXPECT_DOUBLE_EQ(pane->BinWidth(), c.binWidth);
    }
    zeb::CloseViews(document.Get());
  }
}

TEST_F(SpikeTrainViewsOverHost, SettingsTravelThroughTheHostAndANewViewPullsThem) {
  struct Case {
    const char* name;
    std::function<AnalysisView*()> open;
    uint32_t (*settingId)(Neuvane::ViewSettingId);
    double wider;
  };
  const Case kCases[] = {
      {"interval", [&] { return Open<InterSpikeIntervalView>(); },
       &InterSpikeIntervalView::SettingId, 0.02},
      {"rate meter", [&] { return Open<RateMeterView>(); }, &RateMeterView::SettingId, 2.0},
      {"autocorrelation", [&] { return Open<AutoCorrelationView>(); },
       &AutoCorrelationView::SettingId, 0.02},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    zeb::ClearRoutedMessages();
    AnalysisView* view = c.open();
    ASSERT_NE(view, nullptr);
    const uint32_t widthId = c.settingId(Neuvane::kBinWidthSetting);
    Command(view, command::kIncreaseBinSize);
    const std::vector<Sent> sent = SentSettings(widthId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index, 2u);
    EXPECT_EQ(sent[0].flags, Neuvane::kViewSettingFlags);
    EXPECT_DOUBLE_EQ(sent[0].value, c.wider);
    EXPECT_DOUBLE_EQ(view->BinWidth(), c.wider) << "applied when it came back";
    for (HistogramPane* pane : view->Panes()) EXPECT_DOUBLE_EQ(pane->BinWidth(), c.wider);

    zeb::KeepSetting(c.settingId(Neuvane::kPagingModeSetting),
                     zeb::MakeInt32Value(Neuvane::kPagingByBlocks));
    zeb::KeepSetting(c.settingId(Neuvane::kStatisticsFlagsSetting),
                     zeb::MakeInt32Value(Neuvane::kStatMeanX));
    zeb::CloseViews(document.Get());
    view = c.open();
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(view->BinWidth(), c.wider);
    EXPECT_EQ(view->Paging().mode, Neuvane::kPagingByBlocks);
    EXPECT_EQ(view->StatisticsFlags(), Neuvane::kStatMeanX);
    zeb::CloseViews(document.Get());
  }
}

// The document replays no stored analysis into a Rate Meter: it analyses again, when asked
// with force. Its paging command asks so: OK shows the pages of the new settings at once.
TEST_F(SpikeTrainViewsOverHost, ARateMeterShowsAFreshAnalysisAlsoAfterAPagingChange) {
  RateMeterView* view = Open<RateMeterView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->PageCount(), 0) << "opened after the analysis: nothing replayed";
  ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
  EXPECT_EQ(view->PageCount(), 1);

  const auto dialog = [&](std::function<void(HWND)> person) {
    platform::UiScript script;
    script.dialog = [&](const platform::DialogRequest& request) { person(request.dialog); };
    platform::ScopedUiScript scoped(script);
    Command(view, command::kPagingOptions);
  };
  zeb::ClearRoutedMessages();
  dialog([](HWND d) {
    SendMessageW(GetDlgItem(d, DialogId::kBlocksPerPageRadio), BM_CLICK, 0, 0);
    SetWindowTextW(GetDlgItem(d, DialogId::kBlocksPerPageEdit), u"1");
    SendMessageW(d, WM_COMMAND, IDOK, 0);
  });
  const uint32_t family = RateMeterView::SettingId(Neuvane::kPagingModeSetting);
  ASSERT_EQ(SentSettings(family).size(), 4u);
  EXPECT_EQ(view->Paging().mode, Neuvane::kPagingByBlocks);
  EXPECT_EQ(view->PageCount(), 3) << "a page per record, shown at once";
  for (HistogramPane* pane : view->Panes()) EXPECT_EQ(pane->PageCount(), 3);

  // OK without a change sends nothing and leaves the pages.
  zeb::ClearRoutedMessages();
  dialog([](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); });
  EXPECT_TRUE(SentSettings(family).empty());
  EXPECT_EQ(view->PageCount(), 3);
}

// The lag window is the x range the graph shows when the view is rebuilt: zoomed to 0 .. 0.5 s,
// a pane counts the positive lags below 0.5 s only, its bin 0 at 0; the other pane keeps its
// -1 .. 1 s.
TEST_F(SpikeTrainViewsOverHost, AZoomedAutocorrelationAxisIsTheWindowOfTheNextRebuild) {
  AutoCorrelationView* view = Open<AutoCorrelationView>();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Panes().size(), 2u);
  auto* zoomed = dynamic_cast<AutoCorrelationHistogram*>(view->Panes()[0]);
  auto* other = dynamic_cast<AutoCorrelationHistogram*>(view->Panes()[1]);
  ASSERT_TRUE(zoomed && other);
  EXPECT_EQ(zoomed->LagMin(), -1.0) << "the window the pane was set up with";
  EXPECT_EQ(zoomed->LagMax(), 1.0);

  zoomed->GraphWindow()->SetDomain(0.0, 0.5);
  doc->RefreshView(view, false);
  EXPECT_EQ(zoomed->LagMin(), 0.0);
  EXPECT_EQ(zoomed->LagMax(), 0.5);
  EXPECT_EQ(other->LagMin(), -1.0);
  MGraph1::BinRequest request;
  ASSERT_TRUE(zoomed->GetBins(request));
  EXPECT_EQ(request.origin, 0.0);

  // Every ordered pair of the unit's spikes within a record, lag in [0, 0.5).
  const Neuvane::SpikeData& store = *doc->spikeData.Get();
  std::vector<float> expected;
  for (size_t i = 0; i < store.SpikeCount(); ++i) {
    for (size_t j = 0; j < store.SpikeCount(); ++j) {
      const Neuvane::StoredSpike a = store.SpikeAt(i);
      const Neuvane::StoredSpike b = store.SpikeAt(j);
      if (i == j || a.unit != zoomed->UnitKey() || b.unit != a.unit ||
          a.position.record != b.position.record)
        continue;
      const double dt = Data().Record(a.position.record).secondsPerTick;
      const double d = b.position.tick * dt - a.position.tick * dt;
      if (!(d >= 0.0 && d < 0.5)) continue;
      const auto bin = static_cast<size_t>(std::floor(d / 0.01));
      if (expected.size() <= bin) expected.resize(bin + 1, 0.0f);
      expected[bin] += 1.0f;
    }
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(zoomed->PageCount(), 1);
  EXPECT_EQ(zoomed->Pages()[0], expected);
}

// The copied texts: every pane's export, against NumPy's from the same spike table (the
// interval and autocorrelation views rebuilt from the stored analysis, the Rate Meter fed by
// an analysis of the whole records).
TEST_F(SpikeTrainViewsOverHost, TheCopiedTextsAreNumPys) {
  ASSERT_EQ(Data().RecordCount(), kRecords);
  for (int r = 0; r < kRecords; ++r) {
    ASSERT_EQ(Data().Record(r).secondsPerTick, kSecondsPerTick);
    ASSERT_EQ(Data().Ticks(r), kRecordTicks);
  }
  const std::string table = SpikeTable();
  if (table != ReadFile(kFixtures / "synthetic_spikes.csv")) {
    const std::filesystem::path actual =
        std::filesystem::temp_directory_path() / "synthetic_spikes.csv";
    std::ofstream(actual, std::ios::binary) << table;
    FAIL() << "the analysis gave another spike table than the fixture's: see " << actual;
  }
  const std::filesystem::path texts = kFixtures / "synthetic_views";
  AnalysisView* interval = Open<InterSpikeIntervalView>();
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(CopiedText(interval), ReadFile(texts / "interval.txt"));
  AnalysisView* autocorrelation = Open<AutoCorrelationView>();
  ASSERT_NE(autocorrelation, nullptr);
  EXPECT_EQ(CopiedText(autocorrelation), ReadFile(texts / "autocorrelation.txt"));
  AnalysisView* rate = Open<RateMeterView>();
  ASSERT_NE(rate, nullptr);
  ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);  // its pages come from a fresh analysis
  EXPECT_EQ(CopiedText(rate), ReadFile(texts / "rate.txt"));
  // The analysis again did not change the other two.
  EXPECT_EQ(CopiedText(interval), ReadFile(texts / "interval.txt"));
}

}  // namespace
