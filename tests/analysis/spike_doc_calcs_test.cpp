// The analysis document's calculations in the host (analysis/spike_doc_calcs.cpp): the
// detector calculation made once per channel and written once the recording is loaded, unit
// selectors with their channels named and deleted, spike-marker links, re-evaluation, the
// analysed ranges stretched to the data, and the range limits of a detector text; a fake
// host where the real one cannot fail.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/spike_doc_class.h"
#include "tests/analysis/fake_document_host.h"
#include "tests/analysis/spike_doc_test_support.h"

namespace {

using neuvane_test::SyntheticAnalysis;
using Neuvane::SpikeDoc;

// The literal does not fit a signed 32-bit value, so it is cast to the type that linkType is
// compared in.
constexpr int32_t kMarker = static_cast<int32_t>(0x801D0001u);

// Runs the document in the real host and reads results from the host's engine and data, so that
// the document's own view is not what is being checked.
class Calculations : public SyntheticAnalysis {
 protected:
  std::vector<DisplayLinkRecord> Links(int channel) {
    return host->Object().Data().DisplayLinks(channel);
  }
  // Lists calculations in index order and skips indices that no longer hold one, as happens after
  // a unit is removed.
  std::vector<std::string> CalcNames() {
    std::vector<std::string> names;
    const Kymora::CalcEngine& engine = host->Engine();
    for (int calc = 0; calc < engine.CalculationCount(); ++calc)
      if (engine.IsCalculation(calc)) names.push_back(engine.CalculationName(calc));
    return names;
  }
};

TEST_F(Calculations, TheDetectorChannelIsMadeOnceAndWrittenOnlyOnceTheRecordingIsLoaded) {
  // Stands for a recording still being loaded. The channel is made so that others can refer to it,
  // but no expression is written yet.
  doc->calcUpdatesAllowed = false;
  const ChannelRef made = doc->GetDetectorCalc(0);
  // Calculated channels are written as {index, 4} throughout these tests, so this is the first
  // one.
  EXPECT_EQ(made, (ChannelRef{0, 4}));
  EXPECT_EQ(host->Engine().ExpressionText(0), "") << "loading: the channel only";
  EXPECT_EQ(doc->GetDetectorCalc(0), made);

  doc->calcUpdatesAllowed = true;
  // Once updates are allowed, asking again fills the existing channel instead of making a second
  // one.
  doc->RecordOf(0).analysed = true;
  EXPECT_EQ(doc->GetDetectorCalc(0), made);
  EXPECT_EQ(host->Engine().ExpressionText(0),
            "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 0, 0, 2, 20000)");
  EXPECT_EQ(doc->RecordOf(0).rangeEnd, DataEnd()) << "the builder's whole-channel range";

  // Cleared without units, the channel stays and takes the next expression.
  doc->ClearChannelAnalysis(0);
  // Clearing removes the expression but keeps the channel, so a reference to {0, 4} stays valid
  // and the next request writes into the same place.
  EXPECT_TRUE(host->Engine().IsCalculation(0));
  EXPECT_FALSE(host->Engine().HasExpression(0));
  EXPECT_EQ(doc->GetDetectorCalc(0), made);
  EXPECT_TRUE(host->Engine().HasExpression(0));
  EXPECT_EQ(CalcNames(), (std::vector<std::string>{"Calculation 1"}));
}

TEST_F(Calculations, AUnitSelectsItsSpikesUnderItsDisplayNameAndTakesItsChannelAlong) {
  doc->OnAnalyzeMessage();
  Neuvane::SpikeData& store = *doc->spikeData.Get();
  // The tallest unit: heights above 0.75.
  ASSERT_EQ(store.AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2}), 0);
  // The unit's selector is made when the unit is added, and the store keeps its channel. It comes
  // second because the detector already has index 0.
  const ChannelRef selector = store.Units()[0]->unitSelectorCalc;
  EXPECT_EQ(selector, (ChannelRef{1, 4}));
  EXPECT_EQ(CalcNames(), (std::vector<std::string>{"Calculation 1", "Neuvane (Unit 1)"}))
      << "made as NeuvaneUnit1, renamed to the display name";
  EXPECT_EQ(host->Engine().ExpressionText(1), "UnitSelector(Calculation 1, 0)");
  EXPECT_EQ(host->Object().Data().ChannelOptions(1), 0xFFFFu);

  // Analysed again, the store sorts; the selector passes exactly the unit's spikes.
  doc->OnAnalyzeMessage();
  // The expected list is built from the store, whose unit ids and positions run in parallel: index
  // i means the same spike in both.
  std::vector<TickPosition> ofUnit;
  for (size_t i = 0; i < store.SpikeCount(); ++i)
    if (store.UnitIds()[i] == 0) ofUnit.push_back(store.Positions()[i]);
  ASSERT_FALSE(ofUnit.empty());
  // The unit must hold some spikes but not all of them, or a selector that passes nothing or
  // everything could go unnoticed.
  ASSERT_LT(ofUnit.size(), store.SpikeCount());
  std::vector<TickPosition> selected;
  // Events are read record by record, so the comparison also requires the store to list its
  // positions in that order.
  for (int r = 0; r < Data().RecordCount(); ++r)
    for (const Kymora::CalcEvent& event : host->Engine().ReadEvents(1, r))
      selected.push_back({event.tick, r});
  EXPECT_EQ(selected, ofUnit);

  // Removing the unit deletes its selector channel, while the detector it read from remains.
  ASSERT_TRUE(store.RemoveUnit(0));
  EXPECT_EQ(CalcNames(), (std::vector<std::string>{"Calculation 1"}));
  EXPECT_FALSE(host->Engine().IsCalculation(1));
}

// The new name has a comma, quotes and a closing bracket, each of which would break up the
// argument list if it stood bare. It is put in quotes and its inner quotes are doubled.
TEST_F(Calculations, ADetectorRenamedToNoPlainNameIsQuotedInItsUnitsSelector) {
  doc->OnAnalyzeMessage();
  ASSERT_EQ(host->Object().Data().Rename(nullptr, QMK::String(u"Calculation 1").Rep(),
                                         QMK::String(u"A, \"B\")").Rep()),
            S_OK);
  // The contour is a rectangle with corners (0, 0.75), (10, 0.75), (10, 2) and (0, 2).
  ASSERT_EQ(doc->spikeData->AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2}), 0);
  EXPECT_EQ(host->Engine().ExpressionText(1), "UnitSelector(\"A, \"\"B\"\")\", 0)");
  // The text alone does not show that the host can read it, so the events are counted as well.
  size_t selected = 0;
  for (int r = 0; r < Data().RecordCount(); ++r) selected += host->Engine().ReadEvents(1, r).size();
  EXPECT_GT(selected, 0u) << "the host found the renamed detector";
}

TEST_F(Calculations, AUnitsChannelIsAskedForAsNeuvaneUnitAndItsIdPlusOne) {
  // A display name the host refuses leaves the name the channel was made with.
  doc->CreateUnitSelectorCalc(0, 0, QMK::String());
  // Id 4 without ids 1 to 3 shows that the name comes from the id and not from the number of
  // units: 4 + 1 gives NeuvaneUnit5.
  doc->CreateUnitSelectorCalc(0, 4, QMK::String());
  // No analysis ran before, so the detector in this list was made on behalf of the first selector.
  EXPECT_EQ(CalcNames(),
            (std::vector<std::string>{"Calculation 1", "NeuvaneUnit1", "NeuvaneUnit5"}))
      << "the channel's detector first";
}

TEST_F(Calculations, TheMarkerLinkFollowsTheSwitch) {
  doc->OnAnalyzeMessage();
  // A link is put on the source channel and points to the calculation that is drawn over it.
  const DisplayLinkRecord marker{Detector(0), kMarker, 0};
  ASSERT_EQ(Links(0).size(), 1u);
  EXPECT_EQ(Links(0)[0].target, marker.target);
  EXPECT_EQ(Links(0)[0].linkType, kMarker);
  EXPECT_TRUE(SpikeDoc::HasSpikeMarkerLink(doc->RecordingData(), 0, 0));
  EXPECT_FALSE(SpikeDoc::HasSpikeMarkerLink(doc->RecordingData(), 1, 0)) << "another calc";
  EXPECT_FALSE(SpikeDoc::HasSpikeMarkerLink(doc->RecordingData(), 0, 1)) << "another channel";

  // Rebuilding an existing detector must take the old link away before adding one, or the links
  // would pile up with each rebuild.
  doc->RebuildDetector(0, false);
  EXPECT_EQ(Links(0).size(), 1u) << "replaced, not doubled";
  // Changing the setting does nothing by itself. The links follow when the detector is rebuilt or,
  // as further down, when UpdateSpikeMarkerLinks is called.
  doc->settings->showSpikeMarkers = false;
  doc->RebuildDetector(0, false);
  EXPECT_TRUE(Links(0).empty()) << "removed and none added";
  doc->settings->showSpikeMarkers = true;
  doc->UpdateSpikeMarkerLinks();
  EXPECT_EQ(Links(0).size(), 1u);
  doc->settings->showSpikeMarkers = false;
  doc->UpdateSpikeMarkerLinks();
  EXPECT_TRUE(Links(0).empty());
}

TEST_F(Calculations, RefreshingEvaluatesAgainButNotWithinASamplingBlock) {
  doc->OnAnalyzeMessage();
  const int redraws = host->RedrawCount();
  // Holding this pointer keeps the old event list alive. If it were freed, the new list could get
  // the same address and the last comparison would fail by chance.
  ComPtr<IEnumEventEx> before = host->Engine().Events(0, 0);
  // Within a block the refresh must change nothing: same event list, no redraw. After the block
  // one call evaluates again and redraws exactly once.
  doc->blockInProgress = true;
  doc->RefreshDetectorCalc(Detector(0));
  EXPECT_EQ(host->Engine().Events(0, 0).Get(), before.Get());
  EXPECT_EQ(host->RedrawCount(), redraws);
  doc->blockInProgress = false;
  doc->RefreshDetectorCalc(Detector(0));
  EXPECT_NE(host->Engine().Events(0, 0).Get(), before.Get());
  EXPECT_EQ(host->RedrawCount(), redraws + 1);
}

// Three channels differ in one property each: the first is analysed as a whole, the second over a
// selection, and the third not at all. Only the first may be stretched.
TEST_F(Calculations, AnalysedWholeChannelRangesReachTheEndOfTheData) {
  doc->settings->SetAnalyzedRange(0, {0, 0}, {5, 0}, true);
  doc->settings->SetAnalyzedRange(1, {3, 0}, {9, 1}, true);
  // This mark alone protects the range, since the channel counts as analysed like the first one.
  doc->RecordOf(1).dataSourceIsSelection = true;
  doc->settings->SetAnalyzedRange(2, {0, 0}, {5, 0}, false);
  doc->ExtendAnalyzedRanges();
  EXPECT_EQ(doc->RecordOf(0).rangeEnd, DataEnd());
  EXPECT_EQ(doc->RecordOf(1).rangeStart, (TickPosition{3, 0})) << "a selection stays";
  EXPECT_EQ(doc->RecordOf(1).rangeEnd, (TickPosition{9, 1}));
  EXPECT_EQ(doc->RecordOf(2).rangeEnd, (TickPosition{5, 0})) << "not analysed";
  EXPECT_TRUE(doc->spikeData->DetectorCalcs().empty()) << "no calculation is touched";
}

// The text holds start record, start tick, end record and end tick, while a TickPosition is {tick,
// record}. So "2 7 4 1000" gives {7, 2} and {1000, 4}. Halves round up, 2.5 to 3. A negative start
// becomes 0, a negative end becomes INT_MAX, and larger numbers are held at INT_MAX. From the
// first item that cannot be read, the remaining limits keep their defaults.
TEST(ReadPositionRange, ReadsFourLimitsWithDefaultsRoundingAndNoNegatives) {
  struct Case {
    const wchar_t* text;
    TickPosition start;
    TickPosition end;
  } cases[] = {
      {L"0 0", {0, 0}, {INT_MAX, INT_MAX}},
      {L"-5 -1 3 -7", {0, 0}, {INT_MAX, 3}},
      {L"1 2.5 3 -2.5", {3, 1}, {INT_MAX, 3}},
      {L"2 7 4 1000", {7, 2}, {1000, 4}},
      {L"", {0, 0}, {INT_MAX, INT_MAX}},
      {L"1e12 -1e12 5e9 x", {0, INT_MAX}, {INT_MAX, INT_MAX}},
      {L"nan 4 2 9", {0, 0}, {INT_MAX, INT_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::wistringstream in(c.text);
    // The classic locale fixes the point as decimal sign, so 2.5 reads the same on each machine.
    in.imbue(std::locale::classic());
    // Starting from 9 shows that both positions are written even when the text is empty.
    TickPosition start{9, 9};
    TickPosition end{9, 9};
    // Unreadable text is not an error: the call succeeds with the defaults.
    EXPECT_EQ(Neuvane::ReadPositionRange(start, end, in), S_OK);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

// A host that refuses calculated channels and answers display links as told.
class CalculationsOverFakeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done first, before the document class is created and used.
    neuvane_test::RegisterModuleClasses();
    documentClass = Neuvane::CreateSpikeDocClass();
    ASSERT_EQ(documentClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()),
                                            0, made.Out()),
              S_OK);
    // The pointer is cast down in two steps, through the interface that SpikeDoc is reached by.
    // Nothing checks this at run time, so it relies on the class having made a SpikeDoc.
    doc = static_cast<SpikeDoc*>(static_cast<ICustomDocument2*>(made.Get()));
    data = host->recording->data.Get();
  }
  // The document is closed before its last reference here is dropped, while the host it works on
  // still exists as a member.
  void TearDown() override {
    made->Close();
    made.Reset();
  }

  ComPtr<neuvane_test::FakeDataDocument> host{new neuvane_test::FakeDataDocument};
  ComPtr<Neuvane::SpikeDocClass> documentClass;
  ComPtr<ICustomDocument> made;
  // This and data are plain pointers that own nothing: doc is valid only until TearDown releases
  // made, and data only as long as the host.
  SpikeDoc* doc = nullptr;
  neuvane_test::FakeRecordingData* data = nullptr;
};

TEST_F(CalculationsOverFakeHost, AChannelTheHostDidNotMakeIsAskedForAgain) {
  EXPECT_EQ(doc->GetDetectorCalc(0), kNoChannel);
  // A refusal must not be remembered as a result, so the second request reaches the host again and
  // the count below is 2.
  EXPECT_EQ(doc->GetDetectorCalc(0), kNoChannel);
  EXPECT_EQ(data->calculatedChannelRequests, 2);
  EXPECT_TRUE(doc->spikeData->DetectorCalcs().empty());
  // A selector needs its detector, and here neither can be made.
  EXPECT_EQ(doc->CreateUnitSelectorCalc(0, 0, QMK::String(u"x")), kNoChannel);
}

// Counting the host calls shows where the search stops. failAt is the index of the call that
// fails, with -1 for none. An empty list still costs one call. In the last case call 1 fails, so
// the matching link at index 2 is not reached. The third link {7, 99} is found although its second
// number is not 4, so a match rests on the index and the link type.
TEST_F(CalculationsOverFakeHost, TheMarkerLinkSearchStopsAtTheCountOrAFailedCall) {
  const ChannelRef calc{7, 4};
  struct Case {
    const char* what;
    std::vector<DisplayLinkRecord> links;
    int failAt;
    bool found;
    int calls;
  } cases[] = {
      {"no links: the first call is made", {}, -1, false, 1},
      {"the first call fails", {}, 0, false, 1},
      {"other types and calculations pass", {{calc, 5, 0}, {{8, 4}, kMarker, 0}}, -1, false, 2},
      {"found at the third", {{calc, 5, 0}, {{8, 4}, kMarker, 0}, {{7, 99}, kMarker, 0}}, -1,
       true, 3},
      {"a failure halfway", {{calc, 5, 0}, {{8, 4}, kMarker, 0}, {calc, kMarker, 0}}, 1, false,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three are set for each case because the fake host lives through the whole loop and would
    // carry its counter over.
    data->links = c.links;
    data->failLinkAt = c.failAt;
    data->linkRequests = 0;
    EXPECT_EQ(SpikeDoc::HasSpikeMarkerLink(doc->RecordingData(), 7, 0), c.found);
    EXPECT_EQ(data->linkRequests, c.calls);
  }
  // The link is removed without a search for it first: this fake host notes the request as it was
  // made, so the exact record can be checked.
  SpikeDoc::RemoveSpikeMarkerLink(doc->RecordingData(), 7, 3);
  ASSERT_EQ(data->removedLinks.size(), 1u);
  EXPECT_EQ(data->removedLinks[0].target, calc) << "removed as {index, 4}";
  EXPECT_EQ(data->removedLinks[0].linkType, kMarker);
  EXPECT_EQ(data->removedLinks[0].reserved, 0);
}

}  // namespace
