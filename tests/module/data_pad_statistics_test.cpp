// The values of the data-pad functions (SpikeDoc::DataPadValue) on the panes of views opened
// through the host over an analysed recording: a PSTH pane with known counts, with and
// without a selection band, a Rate Meter pane without pages, two panes of one unit, a closed
// view, no unit selected; Channel and Selected Unit; a value that cannot be cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/data_pad_statistics.h"
#include "analysis/document_texts.h"
#include "analysis/spike_doc_class.h"
#include "graph/queen.h"
#include "tests/analysis/fake_document_host.h"
#include "tests/module/data_pad_fixture.h"
#include "views/psth.h"

namespace {

using Neuvane::DataPadFunctionNumber;
using Neuvane::HistogramPane;
using data_pad_test::Value;
namespace dp = Neuvane;

// What a statistic should answer: nothing, a whole number or a real.
struct Answer {
  VARTYPE type;
  double value;
};
constexpr Answer kNothing{VT_EMPTY, 0.0};
constexpr Answer Real(double x) { return {VT_R8, x}; }
constexpr Answer Count(int x) { return {VT_I4, static_cast<double>(x)}; }

class DataPadStatistics : public data_pad_test::AnalysedRecording {
 protected:
  // Statistic s of group g: S_OK, and what it wrote.
  void Expect(dp::DataPadGroup g, dp::DataPadStatistic s, Answer expected) {
    SCOPED_TRACE("statistic " + std::to_string(s));
    Value value;
    ASSERT_EQ(Pad(DataPadFunctionNumber(g, s), value), S_OK);
    ASSERT_EQ(value.v.vt, expected.type);
    if (expected.type == VT_I4) {
      EXPECT_EQ(value.v.lVal, static_cast<int32_t>(expected.value));
    } else if (expected.type == VT_R8) {
      EXPECT_NEAR(value.v.dblVal, expected.value, 1e-12 * std::max(1.0, std::fabs(expected.value)));
    }
  }
  void ExpectAll(dp::DataPadGroup g, const std::vector<Answer>& answers) {
    for (size_t s = 0; s < answers.size(); ++s)
      Expect(g, static_cast<dp::DataPadStatistic>(s), answers[s]);
  }

  // Fill(): the pane's pages replaced by one page of these counts and these x values.
  static void Fill(HistogramPane& pane, const std::vector<float>& counts,
                   std::span<const double> xs = {}) {
    pane.ClearPages();
    pane.StartPage(0.0);
    for (size_t bin = 0; bin < counts.size(); ++bin)
      if (counts[bin] > 0) pane.AddCount(static_cast<int>(bin), counts[bin]);
    for (double x : xs) pane.AddXStatistic(x);
  }
  static void Band(HistogramPane& pane, std::optional<std::pair<double, double>> band) {
    MGraph1::SelectionQueen* queen = pane.Queen();
    ASSERT_NE(queen, nullptr);
    queen->hasSelection = band.has_value();
    if (band) {
      queen->bandStart = band->first;
      queen->bandEnd = band->second;
    }
  }

  // PsthCase(): the PSTH at bin width 0.25 from -0.5, its first pane counting 0, 3, 3, 1 and
  // taking the three x values kXs, the pane's unit selected.
  static constexpr double kXs[] = {-0.25, -0.125, 0.5};
  static double MeanX() { return (-0.25 - 0.125 + 0.5) / 3.0; }
  static double SdX() {
    double sum = 0.0;
    for (double x : kXs) sum += (x - MeanX()) * (x - MeanX());
    return std::sqrt(sum / 3.0);
  }
  HistogramPane* PsthCase() {
    Neuvane::PSTHView* view = Open<Neuvane::PSTHView>();
    if (!view || view->Panes().empty()) return nullptr;
    view->SetBinWidth(0.25);
    HistogramPane* pane = view->Panes().front();
    pane->SetBinOrigin(-0.5);
    Fill(*pane, {0, 3, 3, 1}, kXs);
    doc->dataPadUnit = pane->UnitKey();
    return pane;
  }
};

TEST_F(DataPadStatistics, PsthPaneWithKnownCounts) {
  HistogramPane* pane = PsthCase();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->BinWidth(), 0.25);
  // No band: bins 1 to 3; ties go to the first bin; a bin is its left edge.
  ExpectAll(dp::kPsthGroup, {Real(0.25), kNothing, kNothing, Count(3), Real(MeanX()), Real(SdX()),
                             Real(SdX() / std::sqrt(3.0)), Real(7.0 / 3.0),
                             Real(std::sqrt((19.0 - 49.0 / 3.0) / 3.0)), Real(3), Real(-0.25),
                             Real(1), Real(0.25)});
}

TEST_F(DataPadStatistics, SelectionBands) {
  HistogramPane* pane = PsthCase();
  ASSERT_NE(pane, nullptr);
  struct Case {
    const char* name;
    std::pair<double, double> band;
    std::vector<Answer> answers;  // statistics 1, 2 and 7 to 12
  } cases[] = {
      {"bins 2 and 3", {0.0, 0.5},
       {Real(0.0), Real(0.5), Real(2.0), Real(1.0), Real(3), Real(0.0), Real(1), Real(0.25)}},
      {"past the last bin: zeros", {0.25, 1.0},
       {Real(0.25), Real(1.0), Real(1.0 / 3.0), Real(std::sqrt(2.0) / 3.0), Real(1), Real(0.25),
        Real(0), Real(0.5)}},
      {"before the first bin", {-1.0, -0.5},
       {Real(-1.0), Real(-0.5), Real(0), Real(0), Real(0), Real(-1.0), Real(0), Real(-1.0)}},
      // No bin in the range: the extremes of the calculation before are not reported.
      {"no bin", {0.25, 0.25},
       {Real(0.25), Real(0.25), Real(0), Real(0), kNothing, kNothing, kNothing, kNothing}},
  };
  const dp::DataPadStatistic rows[] = {dp::kSelectionStart, dp::kSelectionEnd, dp::kMeanY,
                                       dp::kSdY,           dp::kMaximum,       dp::kBinWithMaximum,
                                       dp::kMinimum,       dp::kBinWithMinimum};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Band(*pane, c.band);
    for (size_t i = 0; i < std::size(rows); ++i) Expect(dp::kPsthGroup, rows[i], c.answers[i]);
    // The x statistics were taken as the values came.
    Expect(dp::kPsthGroup, dp::kTotalCounts, Count(3));
  }
}

TEST_F(DataPadStatistics, EqualValuesHaveNoSpreadNotANaN) {
  HistogramPane* pane = PsthCase();
  ASSERT_NE(pane, nullptr);
  // Summed in turn, three 0.1 leave Q - S² / n a hair below 0.
  const double tenths[] = {0.1, 0.1, 0.1};
  Fill(*pane, {0, 2, 2}, tenths);
  Expect(dp::kPsthGroup, dp::kSdX, Real(0));
  Expect(dp::kPsthGroup, dp::kSemX, Real(0));
  Expect(dp::kPsthGroup, dp::kSdY, Real(0));
}

TEST_F(DataPadStatistics, RateMeterPaneWithoutPages) {
  Neuvane::RateMeterView* view = Open<Neuvane::RateMeterView>();
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(view->Panes().empty());
  HistogramPane* pane = view->Panes().back();
  pane->ClearPages();
  doc->dataPadUnit = pane->UnitKey();
  ExpectAll(dp::kRateMeterGroup, {Real(view->BinWidth()), kNothing, kNothing, Count(0), Real(0),
                                  Real(0), Real(0), Real(0), Real(0), kNothing, kNothing,
                                  kNothing, kNothing});
}

TEST_F(DataPadStatistics, TheLaterOfTwoPanesOfOneUnitReports) {
  HistogramPane* first = PsthCase();
  ASSERT_NE(first, nullptr);
  auto* view = dynamic_cast<Neuvane::AnalysisView*>(doc->views[Neuvane::kPsthKind].view);
  ASSERT_NE(view, nullptr);
  const int unit = first->UnitKey();
  view->AddUnitPane(static_cast<uint32_t>(unit), nullptr);
  HistogramPane* second = view->Panes().back();
  ASSERT_NE(second, first);
  ASSERT_EQ(second->UnitKey(), unit);
  second->SetBinWidth(0.25);
  second->SetBinOrigin(-0.5);
  const double one[] = {0.125};
  Fill(*first, {0, 3, 3, 1}, kXs);
  Fill(*second, {5, 0, 2}, one);
  ExpectAll(dp::kPsthGroup, {Real(0.25), kNothing, kNothing, Count(1), Real(0.125), Real(0),
                             Real(0), Real(7.0 / 3.0), Real(std::sqrt((29.0 - 49.0 / 3.0) / 3.0)),
                             Real(5), Real(-0.5), Real(0), Real(-0.25)});
}

TEST_F(DataPadStatistics, AClosedViewLeavesNothingAndNoUnitGivesZeros) {
  HistogramPane* pane = PsthCase();
  ASSERT_NE(pane, nullptr);
  doc->dataPadUnit = -1;
  ExpectAll(dp::kPsthGroup, {Real(0.25), kNothing, kNothing, Count(0), Real(0), Real(0),
                             Real(0), Real(0), Real(0), kNothing, kNothing, kNothing,
                             kNothing});
  // A unit without a pane is the same.
  doc->dataPadUnit = 99;
  Expect(dp::kPsthGroup, dp::kTotalCounts, Count(0));
  Expect(dp::kPsthGroup, dp::kMaximum, kNothing);

  doc->dataPadUnit = pane->UnitKey();
  zeb::CloseViews(document.Get());
  for (int s = 0; s < dp::kDataPadStatisticCount; ++s)
    for (int g = 0; g < dp::kDataPadGroupCount; ++g)
      Expect(static_cast<dp::DataPadGroup>(g), static_cast<dp::DataPadStatistic>(s), kNothing);
}

TEST_F(DataPadStatistics, ChannelAndSelectedUnitName) {
  struct Case {
    const char* name;
    int32_t channel;
    int32_t unit;
    const char16_t* channelText;  // null: a null BSTR
    const char16_t* unitText;
  };
  // The unit made last is the one the data pad reports.
  Value made;
  ASSERT_EQ(Pad(dp::kDataPadSelectedUnit, made), S_OK);
  EXPECT_EQ(made.Bstr(), std::u16string(doc->spikeData->Units().back()->name.View()));
  const int32_t firstUnit = doc->spikeData->Units().front()->id;
  const std::u16string unitName(doc->spikeData->Units().front()->name.View());
  ASSERT_FALSE(unitName.empty());
  const Case cases[] = {
      {"the analysed channel and its first unit", 0, firstUnit, u"Electrode", unitName.c_str()},
      {"no unit selected", 1, -1, u"Stimulus", u"No Unit Selected"},
      {"a unit id no unit has", 0, 77, u"Electrode", u"No Unit Selected"},
      {"a channel the recording lacks has no title", 5, -1, nullptr, u"No Unit Selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc->settings->currentChannel = c.channel;
    doc->dataPadUnit = c.unit;
    Value channel, unit;
    ASSERT_EQ(Pad(dp::kDataPadChannel, channel), S_OK);
    ASSERT_EQ(channel.v.vt, VT_BSTR);
    if (c.channelText) {
      EXPECT_EQ(channel.Bstr(), c.channelText);
    } else {
      EXPECT_EQ(channel.v.bstrVal, nullptr);
    }
    ASSERT_EQ(Pad(dp::kDataPadSelectedUnit, unit), S_OK);
    ASSERT_EQ(unit.v.vt, VT_BSTR);
    EXPECT_EQ(unit.Bstr(), c.unitText);
  }
}

TEST_F(DataPadStatistics, AValueThatCannotBeClearedIsAnsweredWithTheFailure) {
  ASSERT_NE(PsthCase(), nullptr);
  for (int32_t n : {0, DataPadFunctionNumber(dp::kPsthGroup, dp::kBinSize),
                    DataPadFunctionNumber(dp::kPsthGroup, dp::kTotalCounts)}) {
    SCOPED_TRACE(n);
    VARIANT broken;
    VariantInit(&broken);
    broken.vt = 0x7FF0;
    EXPECT_EQ(doc->DataPadValue(n, &broken), DISP_E_BADVARTYPE);
    EXPECT_EQ(broken.vt, 0x7FF0) << "left as it was";
  }
  // A number already of its type is overwritten without a clear.
  Value value;
  value.v.vt = VT_R8;
  value.v.dblVal = 9.0;
  ASSERT_EQ(Pad(DataPadFunctionNumber(dp::kPsthGroup, dp::kBinSize), value), S_OK);
  EXPECT_EQ(value.v.dblVal, 0.25);
}

// An analysis document whose host has no channel-info service: Channel is a null text.
TEST(DataPadChannel, WithoutTheChannelInfoServiceIsANullText) {
  neuvane_test::RegisterModuleClasses();
  ComPtr<neuvane_test::FakeDataDocument> host{new neuvane_test::FakeDataDocument};
  ComPtr<Neuvane::SpikeDocClass> documentClass = Neuvane::CreateSpikeDocClass();
  ComPtr<ICustomDocument> made;
  ASSERT_EQ(documentClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()),
                                          0, made.Out()),
            S_OK);
  auto* doc = static_cast<Neuvane::SpikeDoc*>(static_cast<ICustomDocument2*>(made.Get()));
  Value channel;
  EXPECT_EQ(doc->DataPadValue(dp::kDataPadChannel, &channel.v), S_OK);
  EXPECT_EQ(channel.v.vt, VT_BSTR);
  EXPECT_EQ(channel.v.bstrVal, nullptr);
  made->Close();
}

}  // namespace
