// The analysis document as a client of the host's analysis manager (analysis/analysis_client.cpp):
// registration when the host is ready, client changed, and the manager's requests to report
// the analysed range, to clear and to restore, over the real host; finding the manager of a
// host document that has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/spike_doc_class.h"
#include "platform/win32/message_box.h"
#include "tests/analysis/fake_document_host.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "views/analysis_view.h"

namespace {

using neuvane_test::SyntheticAnalysis;

// An Amplitude Histogram that logs the panes it is given and takes no events.
class PaneLog : public Neuvane::AmplitudeHistogramView {
 public:
  // Analysis events and spikes leave no trace, so the log holds nothing but pane calls.
  void OnAnalysisEvent(const Neuvane::AnalysisEvent&) override {}
  void OnSpike(uint32_t, const Neuvane::AnalysisEvent&) override {}
  // The two texts keep a clear that removes panes apart from one that does not.
  void ClearAnalysis(bool removePanes) override {
    panes.push_back(removePanes ? "clear panes" : "clear");
  }
  // The display info is ignored and the base is not called; the id alone identifies the pane, so
  // unit 0 is logged as "pane 0".
  void AddUnitPane(uint32_t id, const Neuvane::UnitDisplayInfo*) override {
    panes.push_back("pane " + std::to_string(id));
  }
  void UpdateDisplay() override {}
  std::vector<std::string> panes;
};

class ManagerClient : public SyntheticAnalysis {
 protected:
  Kymora::AnalysisManagerService& Manager() { return host->AnalysisManager(); }
  // Looked up anew on each call; at(0) throws when no client is registered.
  const Kymora::AnalysisManagerService::Client& Client() { return Manager().Clients().at(0); }
};

TEST_F(ManagerClient, RegistersWhenTheHostIsReadyAndTellsEveryChange) {
  ASSERT_EQ(Manager().Clients().size(), 1u);
  EXPECT_EQ(Client().clientName, u"Neuvane");
  EXPECT_EQ(Client().displayName, u"Neuvane") << "the module's name";
  EXPECT_EQ(doc->clientId, Client().id);
  EXPECT_EQ(doc->manager, static_cast<IAnalysisManager*>(&Manager()));
  // Registering does not count as a change, so the 1 expected below comes from the analysis alone.
  EXPECT_EQ(Client().changes, 0);
  // The settings' persist object, not loaded from the recording; no second one.
  EXPECT_EQ(Client().persist[0].object.Get(),
            static_cast<IPersistStreamInit*>(&doc->settingsPersist));
  EXPECT_FALSE(Client().persist[0].loaded);
  EXPECT_FALSE(Client().persist[1].object);

  doc->OnAnalyzeMessage();
  EXPECT_EQ(Client().changes, 1) << "the analysis changed";
  // An inactive client tells nothing.
  ASSERT_TRUE(Manager().SetActive(doc->clientId, false));
  // This second analysis runs while the client is inactive, so the count stays at 1 instead of
  // reaching 2.
  doc->OnAnalyzeMessage();
  EXPECT_EQ(Client().changes, 1);
}

TEST_F(ManagerClient, ReportsItsRangeOnlyOnceTheHostHasItsSettings) {
  // The request answers 1 although no range arrives, so its result alone does not show that a
  // client reported.
  EXPECT_EQ(Manager().RequestRangeReport(5), 1u);
  EXPECT_FALSE(Client().range) << "nothing analysed or loaded yet";
  doc->OnAnalyzeMessage();
  Manager().RequestRangeReport(5);
  ASSERT_TRUE(Client().range);
  // The 5 handed to the request comes back with the range, which ties the report to its request.
  EXPECT_EQ(Client().range->value, 5);
  EXPECT_EQ(Client().range->start, (TickPosition{0, 0}));
  EXPECT_EQ(Client().range->end, DataEnd());
}

TEST_F(ManagerClient, ClearsOnRequestWhileActive) {
  doc->OnAnalyzeMessage();
  // Gives the clear a unit to remove; without it the check for empty units could pass with nothing
  // done.
  ASSERT_EQ(doc->spikeData->AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2}), 0);
  Manager().SetActive(doc->clientId, false);
  Manager().RequestClear(doc->clientId);
  EXPECT_TRUE(doc->IsChannelAnalyzed(0)) << "an inactive client does nothing";
  Manager().SetActive(doc->clientId, true);
  // Drops boxes recorded earlier, so the check at the end sees only those raised by this clear.
  platform::ClearMessageBoxRecords();
  Manager().RequestClear(doc->clientId);
  EXPECT_FALSE(doc->IsChannelAnalyzed(0));
  EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
  EXPECT_TRUE(doc->spikeData->Units().empty()) << "the manager clears the analysis whole";
  EXPECT_TRUE(platform::MessageBoxRecords().empty()) << "without a question";
}

TEST_F(ManagerClient, RestoresTheAnalysisAndEntersTheViewsAgainWithTheirUnits) {
  doc->OnAnalyzeMessage();
  // Taken before the spikes are cleared, as the reference for the positions the restore must
  // produce again.
  const std::vector<TickPosition> spikes = StoredPositions();
  ASSERT_EQ(doc->spikeData->AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2}), 0);
  // A view in another kind's slot, as a restore finds it.
  PaneLog view;
  // The slot deliberately disagrees with the view's class: the restore must enter the view under
  // the amplitude histogram kind, not the rate meter slot it was found in.
  doc->SetViewEntry(Neuvane::kRateMeterKind, true, &view);

  Manager().SetActive(doc->clientId, false);
  // Forgets the titles of the first analysis, so the three counted later belong to the restore.
  progress->Reset();
  Manager().RequestRestore(doc->clientId);
  EXPECT_TRUE(progress->titles.empty()) << "an inactive client does nothing";
  EXPECT_TRUE(view.panes.empty());

  Manager().SetActive(doc->clientId, true);
  // With the store emptied, equal positions afterwards can only come from a new analysis, not from
  // spikes left over.
  doc->spikeData->ClearSpikes();
  Manager().RequestRestore(doc->clientId);
  EXPECT_EQ(progress->titles.size(), 3u) << "the current channel analysed again";
  EXPECT_EQ(StoredPositions(), spikes);
  EXPECT_TRUE(doc->rateMeterRefreshPending);
  EXPECT_EQ(doc->views[Neuvane::kAmplitudeHistogramKind].view, &view) << "entered under its kind";
  EXPECT_TRUE(doc->views[Neuvane::kAmplitudeHistogramKind].registered);
  ASSERT_FALSE(view.panes.empty());
  // The last entry is the pane of unit 0, added above, so no clear followed it; a clear after the
  // panes were added would be last instead.
  EXPECT_EQ(view.panes.back(), "pane 0");
  // The view is a local of this test while the document belongs to the fixture and outlives it, so
  // both slots, the one set here and the one the restore filled, must let go of the pointer first.
  doc->SetViewEntry(Neuvane::kAmplitudeHistogramKind, false, nullptr);
  doc->SetViewEntry(Neuvane::kRateMeterKind, false, nullptr);
}

// Analysing goes on without a manager; only its calls are skipped.
TEST(ManagerClientOverFakeHost, WithoutAManagerTheDocumentStaysUnregistered) {
  neuvane_test::RegisterModuleClasses();
  ComPtr<neuvane_test::FakeDataDocument> host{new neuvane_test::FakeDataDocument};
  ComPtr<Neuvane::SpikeDocClass> documentClass = Neuvane::CreateSpikeDocClass();
  ComPtr<ICustomDocument> made;
  ASSERT_EQ(documentClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()), 0,
                                          made.Out()),
            S_OK);
  // The cast goes down through ICustomDocument2 and is not checked at run time; it relies on this
  // class object making SpikeDoc objects.
  auto* doc = static_cast<Neuvane::SpikeDoc*>(static_cast<ICustomDocument2*>(made.Get()));
  EXPECT_FALSE(doc->RegisterClient());
  EXPECT_EQ(doc->manager, nullptr);
  EXPECT_EQ(doc->clientId, -1);
  // These calls have no result to check; the test is that each returns normally with a null
  // manager and a client id of -1.
  doc->SetModified(true);
  doc->OnReportAnalyzedRange(1);
  doc->OnClearAnalysis();
  doc->OnRestoreAnalysis();

  ComPtr<IAnalysisManager> manager;
  EXPECT_EQ(AnalysisManager::FindAnalysisManager(nullptr, manager.Out()), E_POINTER);
  EXPECT_EQ(
      AnalysisManager::FindAnalysisManager(static_cast<IHostDocument*>(host.Get()), manager.Out()),
      E_NOTIMPL)
      << "a host failure as it came";
  EXPECT_FALSE(manager);
  // Closed explicitly while the host, declared earlier and so released later, is still held here.
  made->Close();
}

}  // namespace
