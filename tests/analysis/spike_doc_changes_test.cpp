// The analysis document and changes of the host's data (analysis/spike_doc_changes.cpp), over
// the real host: the host's edits (a stretch replaced, a record deleted or inserted) with the
// question the document asks under the UI script; the notifications one by one; the ready
// message; and a saved host document of an analysis opened again and restored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/kymo_file.h"
#include "host/recording_edits.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "sdk/notification_payload.h"
#include "sdk/recording_notifications.h"
#include "tests/analysis/spike_doc_test_support.h"

namespace {

using Neuvane::DetectionSettingsRecord;
using neuvane_test::SyntheticAnalysis;

// Compared whole against the list of boxes shown, so different wording or a second box in one edit
// fails the case.
constexpr const char16_t* kQuestion =
    u"This action will clear the analysis on all analyzed channels.";

// Each test detects spikes with Analyze, sets the reply to message boxes with Answer, makes an
// edit or sends a single notice, and then checks the document with ExpectCleared or ExpectKept.
// Those two checks rely on what Analyze leaves behind: one unit, one manual assignment and
// modified set to false.
class DataChanges : public SyntheticAnalysis {
 protected:
  // Analyze(): the current channel over the selection (or the whole channel), with a unit of
  // the tallest spikes and a manual assignment, as a person makes them (once).
  void Analyze(TickPosition from = {0, 0}, TickPosition to = {0, INT32_MAX}) {
    // The default end has record INT32_MAX, which stands for the whole channel and leaves the
    // selection alone. With {7000, 1}, tick 7000 of record 1, the detection is limited to the
    // selection.
    if (to.record != INT32_MAX) {
      doc->RecordOf(0).dataSourceIsSelection = true;
      host->SetSelection(from, to);
    }
    doc->OnAnalyzeMessage();
    ASSERT_TRUE(doc->IsChannelAnalyzed(0));
    ASSERT_GT(doc->spikeData->SpikeCount(), 3u);
    // Units outlive a clearing, so a second Analyze in the same test finds the first unit and adds
    // none; otherwise the checks for exactly one unit would fail. The count asserted above also
    // guarantees that Positions()[1] exists.
    if (doc->spikeData->Units().empty()) {
      ASSERT_EQ(doc->spikeData->AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2}), 0);
      doc->spikeData->SetManualAssignment(0, doc->spikeData->Positions()[1], 0, 1);
    }
    // Detection and the unit may have marked the document, so the flag is reset; a later true then
    // comes from the data change alone.
    doc->modified = false;
  }
  // Answer(): every message box is answered so from now on; the boxes shown are recorded.
  void Answer(int answer) {
    // Boxes from an earlier case are dropped, so Questions() covers just what is shown after this
    // call.
    platform::ClearMessageBoxRecords();
    platform::UiScript script;
    // The answer is captured by value because the handler outlives this call.
    script.messageBox = [answer](const platform::MessageBoxRequest&) { return answer; };
    // The local script hides the member of the same name, hence this->. emplace destroys the
    // scoped script of an earlier Answer before it builds the new one.
    this->script.emplace(std::move(script));
  }
  std::vector<std::u16string> Questions() const {
    std::vector<std::u16string> texts;
    for (const platform::MessageBoxRecord& box : platform::MessageBoxRecords())
      texts.push_back(box.text);
    return texts;
  }
  void ExpectCleared(const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
    EXPECT_FALSE(doc->settings->channelSettings.at(0).analysed);
    EXPECT_EQ(doc->settings->channelSettings.at(0).rangeEnd, (TickPosition{1, 0}));
    EXPECT_EQ(doc->spikeData->Units().size(), 1u) << "a data change keeps the units";
    EXPECT_EQ(doc->spikeData->ManualAssignmentList().size(), 1u) << "and the assignments";
    EXPECT_TRUE(doc->modified);
  }
  // spikes is the count taken before the edit or notice, so losing even part of the detection
  // shows.
  void ExpectKept(size_t spikes) {
    EXPECT_EQ(doc->spikeData->SpikeCount(), spikes);
    EXPECT_TRUE(doc->settings->channelSettings.at(0).analysed);
    EXPECT_EQ(doc->spikeData->Units().size(), 1u);
    EXPECT_FALSE(doc->modified);
  }
  // Sends one notice by itself, where an edit goes through its whole sequence, so a test can look
  // at the document between two steps of a change. The result is the answer to that notice, such
  // as E_INVALIDARG for a payload that is too short.
  HRESULT Notice(unsigned index, const std::vector<uint8_t>& payload) {
    return host->NotifyModuleDocuments(index, payload);
  }

  // Empty until the first Answer, then in force until the next one or the end of the test. As a
  // member of the derived class it is destroyed before the base fixture's members.
  std::optional<platform::ScopedUiScript> script;
};

// Every case opens a new recording with records 0 to 2 and analyses up to tick 7000 of record 1.
// Record 2 and an insertion at index 3 therefore lie after the range, while the other edits touch
// it or shift it.
TEST_F(DataChanges, EditsThroughTheHostAskOnceAndAreMadeOrRefused) {
  enum Edit { kDeleteRecord, kInsertRecord, kReplaceStretch };
  struct Case {
    const char* what;
    Edit edit;
    int where;  // the record deleted or inserted at, the record of the stretch
    // The two cases that expect no question still carry IDCANCEL: if a box did appear, the edit
    // would be refused and the done check would fail as well.
    int answer;
    bool asked;
    bool done;
  } cases[] = {
      {"a record after the range: nothing asked", kDeleteRecord, 2, IDCANCEL, false, true},
      {"an insertion after the range: nothing asked", kInsertRecord, 3, IDCANCEL, false, true},
      {"Cancel refuses a deletion", kDeleteRecord, 0, IDCANCEL, true, false},
      {"OK lets a deletion through", kDeleteRecord, 1, IDOK, true, true},
      {"Cancel refuses an insertion", kInsertRecord, 1, IDCANCEL, true, false},
      {"OK lets an insertion through", kInsertRecord, 0, IDOK, true, true},
      {"Cancel refuses a stretch", kReplaceStretch, 1, IDCANCEL, true, false},
      {"OK lets a stretch through", kReplaceStretch, 0, IDOK, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(std::move(Kymora::MakeSyntheticRecording({.records = 3, .recordSeconds = 1.0}).recording));
    Analyze({0, 0}, {7000, 1});
    const size_t spikes = doc->spikeData->SpikeCount();
    const int records = Data().RecordCount();
    // Record 1 is where each of the refused edits would show: deleting record 0 moves the next
    // record there, inserting at 1 puts 500 zeros there, and the stretch writes 0.5 into it.
    const std::vector<float> before = Data().CopySamples(0, 1);
    Answer(c.answer);
    Kymora::EditOutcome outcome;
    switch (c.edit) {
      case kDeleteRecord:
        outcome = Kymora::DeleteRecord(*host.Get(), c.where);
        break;
      case kInsertRecord:
        outcome = Kymora::InsertRecord(*host.Get(), c.where, {0.00005, 0.0},
                                       {std::vector<float>(500, 0.0f)});
        break;
      case kReplaceStretch:
        outcome =
            Kymora::ReplaceStretch(*host.Get(), 0, c.where, 100, std::vector<float>(50, 0.5f));
        break;
    }
    EXPECT_EQ(outcome.done, c.done);
    EXPECT_EQ(Questions(),
              c.asked ? std::vector<std::u16string>{kQuestion} : std::vector<std::u16string>{});
    if (c.asked) {
      const platform::MessageBoxRecord box = platform::MessageBoxRecords().at(0);
      EXPECT_EQ(box.caption, u"Neuvane");
      EXPECT_EQ(box.type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    }
    if (!c.done) {
      EXPECT_EQ(outcome.refusal, u"Kymo data not modified.");
      EXPECT_EQ(outcome.code, static_cast<HRESULT>(0xA0048210u));
      EXPECT_EQ(Data().RecordCount(), records) << "the host made no change";
      EXPECT_EQ(Data().CopySamples(0, 1), before);
      ExpectKept(spikes);
      EXPECT_FALSE(doc->changeInProgress) << "a refused change is none under way";
    } else {
      EXPECT_TRUE(outcome.refusal.empty());
      // The comparisons count as 0 or 1: from 3 records an insertion gives 3 + 1 - 0 = 4, a
      // deletion 3 + 0 - 1 = 2, and a stretch leaves 3.
      EXPECT_EQ(Data().RecordCount(),
                records + (c.edit == kInsertRecord) - (c.edit == kDeleteRecord));
      // A deletion or insertion clears when its record notices come, asked or not.
      ExpectCleared(c.what);
      // A changeInProgress left set would let a later deletion notice before the range start clear
      // the analysis, as NotificationsOneByOne shows.
      EXPECT_FALSE(doc->changeInProgress);
      EXPECT_FALSE(doc->changeConfirmed);
    }
  }
}

// The stages build on each other. While the answer is IDCANCEL, an edit that reports done also
// proves that nothing was asked, since Cancel would have refused it.
TEST_F(DataChanges, AChangeOfAnotherChannelOrOfNothingAnalysedAsksNothing) {
  // Nothing analysed: no question for any edit.
  Answer(IDCANCEL);
  EXPECT_TRUE(Kymora::ReplaceStretch(*host.Get(), 1, 0, 0, {1.0f, 2.0f}).done);
  EXPECT_TRUE(Kymora::DeleteRecord(*host.Get(), 0).done);
  EXPECT_TRUE(Questions().empty());

  // Analysed, then cleared by a confirmed change: nothing is left to ask about.
  Analyze();
  Answer(IDOK);
  EXPECT_TRUE(Kymora::ReplaceStretch(*host.Get(), 1, 0, 0, {1.0f}).done);
  EXPECT_EQ(Questions().size(), 1u) << "the current channel's range holds the change";
  ExpectCleared("another channel's stretch, confirmed");
  // Calling Answer again also forgets the question counted above, so the empty list below speaks
  // for this last edit alone.
  Answer(IDCANCEL);
  EXPECT_TRUE(Kymora::ReplaceStretch(*host.Get(), 0, 0, 0, {1.0f}).done);
  EXPECT_TRUE(Questions().empty()) << "a cleared channel has no analysis to lose";
}

TEST_F(DataChanges, AfterAnEditAnalyzeReadsTheRecordsAsTheyAreNow) {
  // A calculation the edits leave in place reads the records under their new indexes.
  const int stim = host->Engine().AddCalculation(
      "Tall", "SpikeDet(ch1, 0.5, 0, 0.002, 0, 0, 0, -1, -1, -1, -1)");
  auto ticks = [&](int record) {
    std::vector<int32_t> found;
    for (const Kymora::CalcEvent& e : host->Engine().ReadEvents(stim, record))
      found.push_back(e.tick);
    return found;
  };
  const std::vector<int32_t> second = ticks(1);
  ASSERT_FALSE(second.empty());
  // If records 0 and 1 had the same ticks, the check after the deletion would pass even when the
  // old record 0 was still being read.
  ASSERT_NE(ticks(0), second);
  Analyze();
  Answer(IDOK);
  ASSERT_TRUE(Kymora::DeleteRecord(*host.Get(), 0).done);
  // The former record 1 now has index 0, so its ticks must appear there.
  EXPECT_EQ(ticks(0), second);
  // Two records are left, so inserting at index 2 appends a copy of record 0 and brings the count
  // back to 3. With the stretch below, all three kinds of edit precede the new analysis.
  ASSERT_TRUE(
      Kymora::InsertRecord(*host.Get(), 2, Data().Record(0), {Data().CopySamples(0, 0)}).done);
  ASSERT_TRUE(Kymora::ReplaceStretch(*host.Get(), 0, 1, 0, std::vector<float>(5000, 0.0f)).done);
  doc->OnAnalyzeMessage();
  ASSERT_EQ(Data().RecordCount(), 3);
  // The expected spikes are computed from the host's present samples with the channel's own
  // settings, so a detection over outdated samples or record indexes would differ.
  const auto expected = neuvane_test::OracleSpikes(Data(), 0, doc->RecordOf(0), {0, 0}, DataEnd());
  EXPECT_EQ(StoredPositions(), neuvane_test::Positions(expected));
  // Keeps two empty lists from passing as agreement.
  EXPECT_GT(expected.size(), 5u);
}

TEST_F(DataChanges, NotificationsOneByOne) {
  Analyze({5000, 1}, {7000, 2});
  const size_t spikes = doc->spikeData->SpikeCount();
  Answer(IDCANCEL);
  // The range runs from tick 5000 of record 1 to tick 7000 of record 2, so record 0 lies before it
  // and record 3 after it.
  const std::vector<uint8_t> beforeStart = PackPayload(TickPosition{0, 0}, TickPosition{0, 0});
  const std::vector<uint8_t> afterEnd = PackPayload(TickPosition{0, 3}, TickPosition{0, 3});

  // 16 before the range start clears only while a change is in progress.
  EXPECT_EQ(Notice(RecordingNotice::kDataDeleted, beforeStart), S_OK);
  ExpectKept(spikes);
  EXPECT_EQ(Notice(RecordingNotice::kDataChangeRequested, afterEnd), S_OK);
  EXPECT_TRUE(doc->changeInProgress);
  ExpectKept(spikes);
  // A done notice past the range end neither clears the analysis nor ends the change: the deletion
  // notice that was ignored at first clears when it is repeated next.
  EXPECT_EQ(Notice(RecordingNotice::kDataChangeDone, afterEnd), S_OK);
  ExpectKept(spikes);
  EXPECT_EQ(Notice(RecordingNotice::kDataDeleted, beforeStart), S_OK);
  ExpectCleared("16 before the start, in a change");
  EXPECT_FALSE(doc->changeInProgress);
  EXPECT_TRUE(Questions().empty());

  // 4 is taken and does nothing; a short payload is refused, not read.
  Analyze({5000, 1}, {7000, 2});
  EXPECT_EQ(Notice(4, {}), S_OK);
  // Three bytes cannot hold the two positions; the refusal has to come before changeInProgress is
  // set, as the check below confirms.
  EXPECT_EQ(Notice(RecordingNotice::kDataChangeRequested, {1, 2, 3}), E_INVALIDARG);
  ExpectKept(doc->spikeData->SpikeCount());
  EXPECT_FALSE(doc->changeInProgress);
}

// Detection is observed through the progress titles, three for a run and none otherwise. The
// calculated channel shares index 0 with the analysed one, so a comparison that ignored the kind
// would detect there too.
TEST_F(DataChanges, AChannelChangeDetectsTheCurrentRecordedChannelAgain) {
  Analyze();
  struct Case {
    const char* what;
    ChannelRef ref;
    bool detected;
  } cases[] = {
      {"a calculated channel", {0, Kymora::kCalculationRefKind}, false},
      {"another channel", {1, kChannelKindDocument}, false},
      {"the current channel", {0, kChannelKindDocument}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the titles of Analyze and of the previous case, which would otherwise be counted here.
    progress->Reset();
    EXPECT_EQ(Notice(RecordingNotice::kChannelChanged, PackPayload(c.ref, uint64_t{0}, int32_t{0})),
              S_OK);
    EXPECT_EQ(progress->titles.size(), c.detected ? 3u : 0u);
    EXPECT_TRUE(doc->IsChannelAnalyzed(0));
  }
}

TEST_F(DataChanges, TheReadyMessageRegistersOnlyWithTwoEqualValues) {
  ComPtr<IObserver> observer;
  ASSERT_EQ(document->QueryInterface(IObserver::kIid, observer.OutVoid()), S_OK);
  Kymora::AnalysisManagerService& manager = host->AnalysisManager();
  ASSERT_EQ(manager.Clients().size(), 1u) << "registered once when it was made";
  // Notify answers S_OK to the unequal pair as well, so the size of the client list is what tells
  // whether a registration took place.
  const std::vector<uint8_t> unequal = PackPayload(uint64_t{1}, uint64_t{2});
  EXPECT_EQ(observer->Notify(host->Subject(), kDocumentReadyNotification,
                             static_cast<uint32_t>(unequal.size()), unequal.data()),
            S_OK);
  EXPECT_EQ(manager.Clients().size(), 1u);
  const std::vector<uint8_t> equal = PackPayload(uint64_t{7}, uint64_t{7});
  observer->Notify(host->Subject(), kDocumentReadyNotification, static_cast<uint32_t>(equal.size()),
                   equal.data());
  EXPECT_EQ(manager.Clients().size(), 2u) << "each ready message registers again";
}

// A saved host document (.kymo) of an analysis with a unit, opened again: the settings come
// back through the document's stream, and once the host is ready the analysis is restored.
TEST_F(DataChanges, AKymoSavedAfterAnAnalysisReopensRestored) {
  Analyze();
  doc->OnAnalyzeMessage();  // sorted into the unit
  ASSERT_TRUE(doc->registeredWithHost) << "the settings are the host's";
  const std::vector<TickPosition> spikes = StoredPositions();
  const std::vector<int32_t> units(doc->spikeData->UnitIds().begin(),
                                   doc->spikeData->UnitIds().end());
  // With no spike in unit 0, the later comparison with the unit's calculation could hold as zero
  // against zero.
  ASSERT_NE(std::count(units.begin(), units.end(), 0), 0) << "the unit has spikes";
  const std::string path = testing::TempDir() + "analysed.kymo";
  Kymora::SaveKymoFile(*host.Get(), path);
  // Positions and unit ids were copied beforehand, because host, document and doc are all set
  // again from the opened file.
  Close();

  Kymora::KymoOpened opened = Kymora::OpenKymoFile(path);
  // The streamed text is evaluated only when the check fails, and then the list has a first
  // element.
  EXPECT_TRUE(opened.warnings.empty()) << opened.warnings.front();
  host = opened.document;
  ASSERT_EQ(host->ModuleDocuments().size(), 1u);
  document = ComPtr<IUnknown>(host->ModuleDocuments().at(0));
  doc = neuvane_test::SpikeDocOf(document.Get());
  ASSERT_NE(doc, nullptr);

  EXPECT_TRUE(doc->settingsPersist.loaded);
  EXPECT_FALSE(doc->restorePending) << "restored";
  EXPECT_TRUE(doc->calcUpdatesAllowed);
  EXPECT_EQ(StoredPositions(), spikes) << "the same spikes as before";
  EXPECT_EQ(
      std::vector<int32_t>(doc->spikeData->UnitIds().begin(), doc->spikeData->UnitIds().end()),
      units)
      << "sorted into the same unit";
  ASSERT_EQ(doc->spikeData->Units().size(), 1u);
  EXPECT_TRUE(doc->spikeData->PendingUnits().empty());
  EXPECT_EQ(doc->spikeData->ManualAssignmentList().size(), 1u);
  ChannelRef selector = kNoChannel;
  QMK::String selectorName;
  ASSERT_TRUE(doc->spikeData->GetUnitSelectorCalc(0, selector, selectorName));
  const int selectorCalc = static_cast<int>(selector.index);
  // rfind with position 0 can match only at the start, so a result of 0 means the expression
  // begins with this text.
  EXPECT_EQ(host->Engine().ExpressionText(selectorCalc).rfind("UnitSelector(", 0), 0u);
  EXPECT_EQ(static_cast<size_t>(host->Engine().CountEvents(selectorCalc)),
            static_cast<size_t>(std::count(units.begin(), units.end(), 0)))
      << "the unit's calculation selects its spikes";
  // In the order ParamText uses: height 0.2, a lead of 0.001 s, a window of 0.004 s and channel 0;
  // the last four numbers are the range limits, here explicit values and not -1 for none.
  EXPECT_EQ(Expression(0), "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 0, 0, 2, 20000)");
  const auto& clients = host->AnalysisManager().Clients();
  // Since each ready message with equal values registers again, a count of one also shows that
  // reopening did not register twice.
  ASSERT_EQ(clients.size(), 1u) << "registered once";
  EXPECT_EQ(clients[0].clientName, u"Neuvane");
  ASSERT_TRUE(clients[0].persist[0].object);
  EXPECT_TRUE(clients[0].persist[0].loaded) << "the settings came from the recording";
  EXPECT_FALSE(clients[0].persist[1].object);
  std::filesystem::remove(path);
}

}  // namespace
