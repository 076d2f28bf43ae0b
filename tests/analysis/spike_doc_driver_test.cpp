// The analysis driver (analysis/spike_doc_driver.cpp) over the real host library: Analyze as
// the router delivers it, against the brute-force detector on the synthetic recording and an
// EDF file; blocks of a selection over three records; the order the views get events in;
// progress; cancelling; Clear Analysis under the UI script; the threshold; and a fake host
// whose stored range reaches past its data.
#include <gtest/gtest.h>

#include <edflib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analysis/spike_doc_class.h"
#include "host/recording/recording_import.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "tests/analysis/fake_document_host.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/host/recording_files.h"
#include "views/analysis_view.h"

namespace {

using neuvane_test::ExpectStoredSpikes;
using neuvane_test::LoggingView;
using neuvane_test::OracleSpikes;
using neuvane_test::SyntheticAnalysis;
using Neuvane::DetectionSettingsRecord;

// Positions are {tick, record}. A cleared or cancelled channel is left with tick 0 to tick 1 of
// record 0 as its range, not with an empty one, so both ends are compared with these.
constexpr TickPosition kCleared[2] = {{0, 0}, {1, 0}};

// The log's lines of events and unit keys, spikes without their measurements.
std::vector<std::string> EventLines(const std::vector<std::string>& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    // Clears are dropped because the tests that use this compare the events in their order, and
    // look for the clears themselves in the full log.
    if (line.rfind("clear", 0) == 0) continue;
    // A line without " w" makes find return npos, and substr then keeps the whole line, so block,
    // key, stimulus and reference lines pass unchanged.
    lines.push_back(line.substr(0, line.find(" w")));
  }
  return lines;
}

// Adds nothing to the base and just gives the tests here a suite name; doc, host, progress,
// Open(), Data() and DataEnd() are inherited.
class Driver : public SyntheticAnalysis {};

// Runs Analyze first on the recording the fixture opened, then on the EDF file that Open() puts in
// its place. The oracle reads Data() after the file is loaded, so both detectors see the same
// samples, including any rounding the file format brought.
TEST_F(Driver, AnalyzeStoresTheDetectorsSpikesOfTheWholeChannelMeasured) {
  // The synthetic recording, and the same samples of its first record in an EDF file.
  const std::string path = testing::TempDir() + "driver_probe.edf";
  {
    host_test::EdfSignal probe{"probe", "mV", 20000, {}};
    for (float x : neuvane_test::SamplesOf(Data(), 0, 0)) probe.samples.push_back(x);
    // A flat second channel of the same length, so that the file has a probe and a stimulus
    // channel as the synthetic recording does.
    host_test::EdfSignal stimulus{"stim", "V", 20000,
                                  std::vector<double>(probe.samples.size(), 0.0)};
    ASSERT_TRUE(host_test::WriteEdf(path, EDFLIB_FILETYPE_EDFPLUS, {probe, stimulus}));
  }
  // The last four arguments of an expression are start record, start tick, end record and end
  // tick, the reverse of TickPosition's order. The three synthetic records end at record 2, tick
  // 20000, the single EDF record at record 0, tick 20000.
  struct Case {
    const char* what;
    bool edf;
    const char* expression;
  } cases[] = {
      {"synthetic", false, "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 0, 0, 2, 20000)"},
      {"EDF file", true, "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 0, 0, 0, 20000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.edf) Open(Kymora::LoadRecording(path));
    // Reset so that the check of modified below can be satisfied by this Analyze alone, not by
    // anything done to the document earlier.
    doc->modified = false;
    EXPECT_EQ(doc->OnAnalyzeMessage(), S_OK);

    const DetectionSettingsRecord& record = doc->settings->channelSettings.at(0);
    EXPECT_TRUE(record.analysed);
    EXPECT_EQ(record.rangeStart, (TickPosition{0, 0}));
    EXPECT_EQ(record.rangeEnd, DataEnd());
    EXPECT_EQ(Expression(0), c.expression) << "byte for byte";
    // The oracle takes the settings the document stored, so a wrong threshold there would go
    // unnoticed here; the expression check above is what pins the values.
    const auto expected = OracleSpikes(Data(), 0, record, {0, 0}, DataEnd());
    // Guards against two empty results agreeing with each other.
    EXPECT_GT(expected.size(), 5u);
    ExpectStoredSpikes(*doc->spikeData.Get(), expected);
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(doc->spikeReader.Idle() && doc->stimulusReader.Idle() &&
                doc->referenceReader.Idle());
  }
  std::filesystem::remove(path);
}

// Follows one selection through the expression, the stored range, the spikes, the view's block
// lines and the progress texts, which must all tell of the same three pieces.
TEST_F(Driver, ASelectionIsReadFromItsStartTickThroughTheMiddleRecordToItsEndTick) {
  doc->RecordOf(0).dataSourceIsSelection = true;
  // Starts at tick 5000 of record 0 and ends at tick 7000 of record 2, so the first and last
  // records are read in part and record 1 in full.
  host->SetSelection({5000, 0}, {7000, 2});
  LoggingView view;
  doc->SetViewEntry(Neuvane::kAmplitudeHistogramKind, true, &view);
  doc->OnAnalyzeMessage();

  EXPECT_EQ(Expression(0), "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 0, 5000, 2, 7000)");
  const DetectionSettingsRecord& record = doc->settings->channelSettings.at(0);
  EXPECT_EQ(record.rangeStart, (TickPosition{5000, 0}));
  EXPECT_EQ(record.rangeEnd, (TickPosition{7000, 2}));
  ExpectStoredSpikes(*doc->spikeData.Get(), OracleSpikes(Data(), 0, record, {5000, 0}, {7000, 2}));
  std::vector<std::string> blocks;
  for (const std::string& line : view.log)
    if (line.rfind("start", 0) == 0 || line.rfind("end", 0) == 0) blocks.push_back(line);
  // Times are seconds within the record at 20000 ticks a second: 5000 / 20000 = 0.25 for the start
  // and 7000 / 20000 = 0.35 for the end. The middle record runs from 0 to 1.
  EXPECT_EQ(blocks, (std::vector<std::string>{"start 0 0.25", "end 0 1", "start 1 0", "end 1 1",
                                              "start 2 0", "end 2 0.35"}));
  // Channel and block are shown counted from 1, while the code counts both from 0: record 0 is
  // "Block 1".
  EXPECT_EQ(progress->texts, (std::vector<std::u16string>{u"Channel 1, Block 1",
                                                          u"Channel 1, Block 2",
                                                          u"Channel 1, Block 3"}));
  EXPECT_EQ(progress->titles, std::vector<std::u16string>(3, u"Processing"));
}

// One record of 300 ticks at 1 ms: spikes at 50 and 150 (and at 200, completed by a NaN), a
// stimulus at 100 and a reference event at 120 on channels of their own.
Kymora::Recording OrderRecording() {
  std::vector<float> spikes(300, 0.0f), stimulus(300, 0.0f), reference(300, 0.0f);
  // Each spike is two samples high. The gaps between them are far longer than the detector's
  // window, so no spike can hide the next one.
  for (int t : {50, 150, 200}) spikes[t] = spikes[t + 1] = 1.0f;
  // Two ticks after the crossing at 200, inside that spike's 4 ms window; the spikes at 50 and 150
  // are finished long before it.
  spikes[202] = std::numeric_limits<float>::quiet_NaN();
  stimulus[100] = 1.0f;
  reference[120] = 1.0f;
  Kymora::Recording recording({{"probe", "V", 8}, {"stim", "V", 8}, {"ref", "V", 8}});
  recording.AddRecord({0.001, 0.0}, {spikes, stimulus, reference});
  return recording;
}

// One block with all three kinds of event, whose times interleave (0.05, 0.1, 0.12, 0.15), so that
// an order by stream can be told from an order by time.
TEST_F(Driver, ViewsGetTheBlocksSpikesThenItsStimulusThenItsReferenceEvents) {
  Open(OrderRecording());
  Kymora::CalcEngine& engine = host->Engine();
  engine.AddCalculation("Stim", "SpikeDet(ch2, 0.5, 0, 0.001, 1, 0, 0, -1, -1, -1, -1)");
  engine.AddCalculation("Ref", "SpikeDet(ch3, 0.5, 0, 0.001, 2, 0, 0, -1, -1, -1, -1)");
  DetectionSettingsRecord& record = doc->RecordOf(0);
  record.threshold = 0.5;
  // The sources are looked up by calculation title, so these strings must match the names given to
  // AddCalculation above.
  record.stimulusSource = QMK::String(u"Stim");
  record.referenceSource = QMK::String(u"Ref");
  LoggingView view;
  doc->SetViewEntry(Neuvane::kPsthKind, true, &view);
  doc->OnAnalyzeMessage();

  const std::vector<std::string> lines = EventLines(view.log);
  // Must be an ASSERT: the next line steps back nine from the end, which is undefined on a shorter
  // vector.
  ASSERT_GE(lines.size(), 9u);
  // Just the closing pass is compared, so lines the view was given before it do not matter.
  const std::vector<std::string> lastPass(lines.end() - 9, lines.end());
  // The spike at 0.15 comes before the stimulus at 0.1, which shows the streams are sent one after
  // another. A key line follows each spike (-1) and the reference event (-3), but not the
  // stimulus. The block ends at 300 ticks * 0.001 s = 0.3.
  EXPECT_EQ(lastPass, (std::vector<std::string>{"start 0 0", "spike 0 0.05", "key -1",
                                                "spike 0 0.15", "key -1", "stimulus 0 0.1",
                                                "reference 0 0.12", "key -3", "end 0 0.3"}));
  EXPECT_EQ(doc->spikeData->SpikeCount(), 2u) << "the spike completed by a NaN is dropped";
  EXPECT_EQ(doc->spikeData->StimulusPositions()[0], (TickPosition{100, 0}));
  EXPECT_EQ(doc->spikeData->ReferencePositions()[0], (TickPosition{120, 0}));

  // Starts at a value no count can have, so the check below also proves that ProcessBlock wrote
  // it.
  int32_t count = -1;
  // BeginBlock opens the block in the store before ProcessBlock adds to it. With kNoChannel for
  // the other two streams, the count is of spikes alone.
  doc->spikeData->BeginBlock(Detector(0), 0, 0);
  ASSERT_TRUE(doc->ProcessBlock(Detector(0), kNoChannel, kNoChannel, {0, 0}, 300, count));
  EXPECT_EQ(count, 2) << "nor counted";
}

// A Cross-correlation view logging what it is fed (and counting nothing).
class LoggedCrossCorrelation : public Neuvane::CrossCorrelationView {
 public:
  LoggedCrossCorrelation() = default;
  // All three overrides write to the one logger, so its log keeps the order between clears, events
  // and keys; none calls the base, which keeps the real view's own work out.
  void OnAnalysisEvent(const Neuvane::AnalysisEvent& e) override { logger.OnAnalysisEvent(e); }
  void OnSpike(uint32_t key, const Neuvane::AnalysisEvent& e) override { logger.OnSpike(key, e); }
  void ClearAnalysis(bool removePanes) override { logger.ClearAnalysis(removePanes); }
  LoggingView logger;
};

// The same recording and sources as in the test before, but with a view of the cross-correlation
// kind, which is cleared and fed a second time once the analysis is over.
TEST_F(Driver, TheCrossCorrelationViewIsFedAgainInTimeOrderAfterTheAnalysis) {
  Open(OrderRecording());
  Kymora::CalcEngine& engine = host->Engine();
  engine.AddCalculation("Stim", "SpikeDet(ch2, 0.5, 0, 0.001, 1, 0, 0, -1, -1, -1, -1)");
  engine.AddCalculation("Ref", "SpikeDet(ch3, 0.5, 0, 0.001, 2, 0, 0, -1, -1, -1, -1)");
  DetectionSettingsRecord& record = doc->RecordOf(0);
  record.threshold = 0.5;
  record.stimulusSource = QMK::String(u"Stim");
  record.referenceSource = QMK::String(u"Ref");
  LoggedCrossCorrelation view;
  doc->SetViewEntry(Neuvane::kCrossCorrelationKind, true, &view);
  doc->OnAnalyzeMessage();

  // After the analysis's own pass (references after every spike of the block), a clear and
  // the stored analysis in time order: the reference after the spike that follows it.
  const std::vector<std::string>& log = view.logger.log;
  // Searching backwards finds the last clear. The base() of a reverse iterator points one past the
  // element it refers to, so the replay below starts with the line right after that clear.
  const auto clear = std::find(log.rbegin(), log.rend(), "clear");
  ASSERT_NE(clear, log.rend());
  const std::vector<std::string> replay =
      EventLines(std::vector<std::string>(clear.base(), log.end()));
  // The replayed block runs from the first stored spike (0.05) to the last (0.15), not over the
  // whole record from 0 to 0.3 as in the first pass.
  EXPECT_EQ(replay, (std::vector<std::string>{"start 0 0.05", "spike 0 0.05", "key -1",
                                              "stimulus 0 0.1", "spike 0 0.15", "key -1",
                                              "reference 0 0.12", "key -3", "end 0 0.15"}));
}

TEST_F(Driver, ProgressIsMeasuredAgainstTheEndTick) {
  std::vector<float> samples(3000, 0.0f);
  // One spike in the middle of the range read below gives exactly one progress update to check.
  samples[1500] = samples[1501] = 1.0f;
  Kymora::Recording recording({{"probe", "V", 8}});
  recording.AddRecord({0.001, 0.0}, {samples});
  Open(std::move(recording));
  // Made directly in the engine rather than by Analyze, so that ProcessBlock can be called alone
  // with a chosen start and end tick.
  const int calc = host->Engine().AddCalculation(
      "Spikes", "SpikeDet(ch1, 0.5, 0, 0.001, 0, 0, 0, -1, -1, -1, -1)");
  const ChannelRef spikes = Kymora::CalculationRef(calc);
  int32_t count = 0;
  doc->spikeData->BeginBlock(spikes, 0, 1000);
  ASSERT_TRUE(doc->ProcessBlock(spikes, kNoChannel, kNoChannel, {1000, 0}, 2000, count));
  // The spike at 1500 is 500 ticks past the start, and 500 * 100 / 2000 = 25. Measured against the
  // 1000 ticks of the range it would be 50.
  EXPECT_EQ(progress->updates, (std::vector<int32_t>{25}));
  // An end tick of 0: the stimulus stream's one check before it is read reports 0.
  progress->updates.clear();
  // The same calculation stands in for spikes and stimulus. An end tick of 0 would be the divisor
  // of the percentage, so this case must be caught before the division.
  ASSERT_TRUE(doc->ProcessBlock(spikes, spikes, kNoChannel, {0, 0}, 0, count));
  EXPECT_EQ(progress->updates, (std::vector<int32_t>{0}));
}

// Cancels an Analyze of a channel that was analysed before, checks what is dropped and what is
// kept, then analyses another channel through the same readers.
TEST_F(Driver, ACancelledAnalysisKeepsTheUnitsAndTheNextChannelGetsOnlyItsEvents) {
  doc->OnAnalyzeMessage();
  const size_t spikes = doc->spikeData->SpikeCount();
  // Must be an ASSERT: Positions()[3] is read below, and the cancel is placed relative to this
  // count.
  ASSERT_GT(spikes, 10u);
  // A unit of the tallest spikes and a manual assignment, as a person draws them.
  ASSERT_EQ(doc->spikeData->AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2}), 0);
  // Attached to a stored spike's position; the list must survive although the spikes themselves
  // are thrown away by the cancel.
  doc->spikeData->SetManualAssignment(0, doc->spikeData->Positions()[3], 0, 3);
  const ChannelRef detector = Detector(0);

  // Analyze reads the stored range, then the new one: cancelled at the fourth event of the
  // second reading.
  progress->Reset();
  // Updates are counted from 0, one for each spike. The first reading uses 0 to spikes - 1, so
  // spikes + 3 is the fourth update of the second. With 40 spikes that is update 43.
  progress->cancelAtUpdate = static_cast<int>(spikes) + 3;
  doc->modified = false;
  doc->OnAnalyzeMessage();
  EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
  const DetectionSettingsRecord& record = doc->settings->channelSettings.at(0);
  EXPECT_FALSE(record.analysed);
  EXPECT_EQ(record.rangeStart, kCleared[0]);
  EXPECT_EQ(record.rangeEnd, kCleared[1]);
  EXPECT_EQ(doc->spikeData->Units().size(), 1u) << "a cancel keeps the units drawn";
  EXPECT_EQ(doc->spikeData->ManualAssignmentList().size(), 1u);
  // The calculation stays under the same reference with an empty expression, so whatever refers to
  // the detector still finds it.
  EXPECT_EQ(Detector(0), detector);
  EXPECT_EQ(Expression(0), "") << "the channel is no longer analysed";
  EXPECT_TRUE(doc->spikeReader.Idle() && doc->stimulusReader.Idle() &&
              doc->referenceReader.Idle());
  EXPECT_TRUE(doc->modified);

  // The stimulus channel next: its own events only, none left over from the cancelled block.
  progress->cancelAtUpdate = -1;
  doc->settings->currentChannel = 1;
  doc->OnAnalyzeMessage();
  // Channel 1 was never cancelled, so its range is the whole recording. An event left in a reader
  // from channel 0 would show up as an extra position.
  const auto expected =
      OracleSpikes(Data(), 1, doc->settings->channelSettings.at(1), {0, 0}, DataEnd());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(StoredPositions(), neuvane_test::Positions(expected));
}

TEST_F(Driver, WithoutAProgressDisplayTheAnalysisEndsAsCancelled) {
  // The fake hands out no progress display; the driver must treat that like a cancel and leave no
  // partly filled store.
  progress->refuse = true;
  doc->OnAnalyzeMessage();
  EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
  EXPECT_FALSE(doc->settings->channelSettings.at(0).analysed);
}

// Progress sets a title once per block, so with three records each reading of the channel counts
// three titles. That is how the test tells one reading from two.
TEST_F(Driver, AnEmptySelectionAnalysesTheStoredRangeAgainAndAnAnalysedChannelIsReadTwice) {
  doc->OnAnalyzeMessage();
  EXPECT_EQ(progress->titles.size(), 3u) << "a new channel is read once";
  const std::vector<TickPosition> first = StoredPositions();

  progress->Reset();
  doc->OnAnalyzeMessage();
  // Both ranges are the whole channel here, so the second Analyze reads the same three records
  // twice and must end with the same spikes, none doubled.
  EXPECT_EQ(progress->titles.size(), 6u) << "the old range, then the new one";
  EXPECT_EQ(StoredPositions(), first);

  // No selection: an empty one; the stored range is analysed again and kept.
  doc->RecordOf(0).dataSourceIsSelection = true;
  progress->Reset();
  doc->modified = false;
  doc->OnAnalyzeMessage();
  EXPECT_EQ(progress->titles.size(), 3u);
  // The empty selection must not replace the stored range, which would leave the channel with
  // nothing to analyse.
  EXPECT_EQ(doc->settings->channelSettings.at(0).rangeEnd, DataEnd());
  EXPECT_EQ(StoredPositions(), first);
  EXPECT_TRUE(doc->modified);
}

// Tries the two conditions one at a time: first no detector exists, then a detector exists but its
// channel is marked as not analysed.
TEST_F(Driver, AChannelWithoutADetectorOrNotAnalysedIsNotRead) {
  doc->AnalyzeChannel(0);
  EXPECT_TRUE(progress->titles.empty());
  doc->OnAnalyzeMessage();
  // Keeps the range and the detector and changes nothing but the analysed flag, so the flag alone
  // must stop the reading.
  doc->settings->SetAnalyzedRange(0, {0, 0}, DataEnd(), false);
  progress->Reset();
  doc->AnalyzeChannel(0);
  EXPECT_TRUE(progress->titles.empty());
  // The spikes of the earlier Analyze are gone too, not left behind for a channel that no longer
  // counts as analysed.
  EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
}

TEST_F(Driver, WhileSamplingAnalyzeDoesNothing) {
  doc->sampling = true;
  EXPECT_EQ(doc->OnAnalyzeMessage(), S_OK);
  // Refused before any detector calculation is made, not merely before reading.
  EXPECT_TRUE(doc->spikeData->DetectorCalcs().empty());
  EXPECT_TRUE(progress->titles.empty());
}

TEST_F(Driver, TheAnalyzeCommandComesBackAsTheDocumentsMessage) {
  // Message 13 of the document's class is Analyze and message 12, used below, is Clear Analysis.
  // The results are checked straight after ExecuteCommand, so the message has to be handled before
  // that call returns.
  const uint32_t analyzeCommand = MsgIdClass<SpikeDocGUID, 13>::Id();
  EXPECT_EQ(doc->ExecuteCommand(analyzeCommand), S_OK);
  EXPECT_TRUE(doc->settings->channelSettings.at(0).analysed);
  EXPECT_GT(doc->spikeData->SpikeCount(), 0u);
  // Clear Analysis the same way: no units, no question.
  platform::ClearMessageBoxRecords();
  EXPECT_EQ(doc->ExecuteCommand(MsgIdClass<SpikeDocGUID, 12>::Id()), S_OK);
  EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
  EXPECT_FALSE(doc->settings->channelSettings.at(0).analysed);
  EXPECT_TRUE(platform::MessageBoxRecords().empty());
}

// A command-state object that records what the update handler tells it.
class FakeCommandUI final : public platform::ComObject<FakeCommandUI, ICommandUI> {
 public:
  HRESULT SetText(IQMKString* text) override {
    // The parameter hides the member, hence this->. The assignment copies the characters, so the
    // text stays valid after the temporary string is gone.
    this->text = QMK::String(text).View();
    return S_OK;
  }
  HRESULT Enable(VARIANT_BOOL on) override {
    enabled = on;
    return S_OK;
  }
  HRESULT SetCheck(int32_t, int32_t) override { return E_NOTIMPL; }
  std::u16string text;
  // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a handler that never called Enable would
  // fail the test.
  VARIANT_BOOL enabled = 7;
};

// The text follows the data source and the enabled state follows sampling. The & marks the n as
// the access key in Windows menus.
TEST_F(Driver, TheAnalyzeCommandNamesTheDataSourceAndIsDisabledWhileSampling) {
  FakeCommandUI ui;
  doc->UpdateAnalyzeCommand(&ui);
  EXPECT_EQ(ui.text, u"A&nalyze Channel");
  EXPECT_EQ(ui.enabled, VARIANT_TRUE);
  doc->RecordOf(0).dataSourceIsSelection = true;
  doc->sampling = true;
  doc->UpdateAnalyzeCommand(&ui);
  EXPECT_EQ(ui.text, u"A&nalyze Selection");
  EXPECT_EQ(ui.enabled, VARIANT_FALSE);
}

// The third case would answer Cancel if it were asked, so a needless question would both be
// recorded and stop the clearing.
TEST_F(Driver, ClearAnalysisAsksBeforeItClearsUnits) {
  struct Case {
    const char* what;
    bool withUnit;
    int answer;
    bool asked;
    bool cleared;
  } cases[] = {
      {"OK clears", true, IDOK, true, true},
      {"Cancel changes nothing", true, IDCANCEL, true, false},
      {"no units: no question", false, IDCANCEL, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc->OnAnalyzeMessage();
    // The Cancel case keeps its unit, so the loop at the end removes it; otherwise the last case
    // would have units and be asked.
    if (c.withUnit) doc->spikeData->AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2});
    const size_t spikes = doc->spikeData->SpikeCount();
    platform::ClearMessageBoxRecords();
    platform::UiScript answers;
    answers.messageBox = [&](const platform::MessageBoxRequest&) { return c.answer; };
    // Must be in place before the message is handled, and lasts until the end of this pass. The
    // answer refers to c, which lives just as long.
    platform::ScopedUiScript script(std::move(answers));
    EXPECT_EQ(doc->OnClearAnalysisMessage(), S_OK);

    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
    // Must be an ASSERT, because boxes[0] is read below.
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(boxes[0].text, u"This action will clear the units on all analyzed channels.");
      EXPECT_EQ(boxes[0].caption, u"Neuvane");
      EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    }
    const DetectionSettingsRecord& record = doc->settings->channelSettings.at(0);
    EXPECT_EQ(record.analysed, !c.cleared);
    EXPECT_EQ(doc->spikeData->SpikeCount(), c.cleared ? 0u : spikes);
    EXPECT_EQ(doc->spikeData->Units().size(), c.withUnit && !c.cleared ? 1u : 0u);
    if (c.cleared) {
      EXPECT_EQ(record.rangeEnd, kCleared[1]);
    }
    // Clean up for the next case.
    while (!doc->spikeData->Units().empty())
      doc->spikeData->RemoveUnit(doc->spikeData->Units().front()->id);
  }
}

// SetThreshold stores the value in each of these cases. It returns true when an analysed channel
// gets a different value, false for a channel not analysed or an equal value.
TEST_F(Driver, TheDraggedThresholdDetectsAgainOnlyWhenItChanges) {
  EXPECT_FALSE(doc->SetThreshold(0.3)) << "not analysed: only stored";
  EXPECT_EQ(doc->RecordOf(0).threshold, 0.3);
  doc->OnAnalyzeMessage();
  progress->Reset();
  EXPECT_FALSE(doc->SetThreshold(0.3)) << "the same value";
  EXPECT_TRUE(progress->titles.empty());
  EXPECT_TRUE(doc->SetThreshold(0.5));
  EXPECT_EQ(Expression(0), "SpikeDet(ch1, 0.5, 0.001, 0.004, 0, 1, 0, 0, 0, 2, 20000)");
  // Three titles, one reading of the three records: a new threshold leaves the range alone, so
  // there is no old range to read first.
  EXPECT_EQ(progress->titles.size(), 3u);
  EXPECT_EQ(StoredPositions(), neuvane_test::Positions(OracleSpikes(
                                   Data(), 0, doc->RecordOf(0), {0, 0}, DataEnd())));
  // While sampling the value is only stored.
  doc->sampling = true;
  progress->Reset();
  // Still true, as the value changed on an analysed channel, though nothing is read; the result
  // does not tell whether a detection ran.
  EXPECT_TRUE(doc->SetThreshold(0.4));
  EXPECT_TRUE(progress->titles.empty());
}

// A fake host that tells positions: every one converts to itself, records are 100 ticks long.
class DriverOverFakeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    neuvane_test::RegisterModuleClasses();
    progress = &neuvane_test::FakeProgressClass::Instance();
    documentClass = Neuvane::CreateSpikeDocClass();
    ASSERT_EQ(documentClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()),
                                            0, made.Out()),
              S_OK);
    // A borrowed pointer: made holds the reference. The cast goes through ICustomDocument2, the
    // interface by which SpikeDoc derives from ICustomDocument.
    doc = static_cast<Neuvane::SpikeDoc*>(static_cast<ICustomDocument2*>(made.Get()));
    data = host->recording->data.Get();
    data->tellsPositions = true;
    data->records.resize(3);
    for (neuvane_test::FakeRecord& record : data->records) record.ticks = 100;
    // Requests for event readers are recorded and then refused, so the test sees which blocks were
    // asked for without needing any events.
    data->refuseEventReaders = true;
    // Without a detector AnalyzeChannel would return before reading anything, so channel 0 is
    // given a made-up reference.
    doc->spikeData->DetectorCalcs()[0] = ChannelRef{0, 4};
  }
  // The document is closed before its last reference goes, while the host it was made over still
  // exists.
  void TearDown() override {
    made->Close();
    made.Reset();
  }

  ComPtr<neuvane_test::FakeDataDocument> host{new neuvane_test::FakeDataDocument};
  ComPtr<Neuvane::SpikeDocClass> documentClass;
  ComPtr<ICustomDocument> made;
  Neuvane::SpikeDoc* doc = nullptr;
  neuvane_test::FakeRecordingData* data = nullptr;
  neuvane_test::FakeProgressClass* progress = nullptr;
};

TEST_F(DriverOverFakeHost, AStoredRangePastTheDataEndsWithTheRecordingsLastRecord) {
  // A settings stream may name any record; the host's end bounds the analysis.
  data->recordingEnd = TickPosition{100, 2};
  doc->settings->SetAnalyzedRange(0, {10, 0}, {INT32_MAX, INT32_MAX}, true);
  doc->AnalyzeChannel(0);
  // The end is cut from INT32_MAX to record 2, so exactly the records 0, 1 and 2 are asked for and
  // the loop does not run on towards the stored end.
  EXPECT_EQ(data->lengthRequests, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(progress->titles.size(), 3u);
  ASSERT_FALSE(data->eventReaderCalls.empty());
  // The stored start tick 10 applies to the first block; later blocks begin at tick 0, as the last
  // call shows.
  EXPECT_EQ(data->eventReaderCalls.front().start, (TickPosition{10, 0}));
  EXPECT_EQ(data->eventReaderCalls.back().start, (TickPosition{0, 2}));

  // Without an end, the first record after the start that the host does not know ends it.
  data->recordingEnd.reset();
  data->lengthRequests.clear();
  doc->AnalyzeChannel(0);
  // The fake has records 0 to 2, so the request for 3 fails and that failure ends the loop.
  EXPECT_EQ(data->lengthRequests, (std::vector<int32_t>{0, 1, 2, 3}));
}

}  // namespace
