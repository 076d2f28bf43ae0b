// The analysis document's services to the rest of it (analysis/spike_doc.cpp) against a fake
// host recording: the modified flag and the analysis manager, handing the settings to the
// host once, the data-pad notice, and a spike's waveform where the host has no usable tick
// interval.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/spike_doc_class.h"
#include "framework/msg_id.h"
#include "tests/analysis/fake_document_host.h"
#include "tests/analysis/spike_doc_fixture.h"

namespace {

using neuvane_test::FakeAnalysisManager;
using neuvane_test::FakeDataDocument;
using Neuvane::SpikeDoc;

// Every test gets a fresh document, made by the real document class over a fake recording. What
// the document asks of its host can then be read back from the recording's log and sinks and from
// the host's registrations and service requests.
class SpikeDocOverFakeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    neuvane_test::RegisterModuleClasses();
    documentClass = Neuvane::CreateSpikeDocClass();
    ASSERT_EQ(documentClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()),
                                            0, made.Out()),
              S_OK);
    // doc takes no reference of its own, so it must not be used once TearDown has let go of made.
    doc = static_cast<SpikeDoc*>(static_cast<ICustomDocument2*>(made.Get()));
  }
  void TearDown() override {
    // A test's fake manager is a local of the test body, so the test's reference to it is gone by
    // now. Clearing the pointer keeps Close from reaching it.
    doc->manager = nullptr;
    made->Close();
    made.Reset();
  }

  // Members are destroyed in reverse order, so this reference to the recording outlasts the
  // document class and the document made over it.
  ComPtr<FakeDataDocument> host{new FakeDataDocument};
  ComPtr<Neuvane::SpikeDocClass> documentClass;
  ComPtr<ICustomDocument> made;
  SpikeDoc* doc = nullptr;
};

TEST_F(SpikeDocOverFakeHost, RegistersItsSinkAtOnceAndUnregistersItOnClose) {
  EXPECT_EQ(host->recording->log, (std::vector<std::string>{"register"}));
  ASSERT_EQ(host->recording->sinks.size(), 1u);
  EXPECT_EQ(host->recording->sinks[0], static_cast<IOnlineDataSink*>(doc));
  // TearDown closes the document once more, so Close must stand being repeated.
  made->Close();
  EXPECT_EQ(host->recording->log, (std::vector<std::string>{"register", "unregister"}));
  EXPECT_TRUE(host->recording->sinks.empty());
}

TEST_F(SpikeDocOverFakeHost, SetModifiedRegistersOnceAndOnlyWhenTrue) {
  doc->SetModified(false);
  EXPECT_TRUE(host->registrations.empty());
  EXPECT_FALSE(doc->modified);
  doc->SetModified(true);
  doc->SetModified(true);
  // Asking directly adds nothing either: the first SetModified(true) has already handed the
  // settings over.
  doc->RegisterSettingsWithHost();
  ASSERT_EQ(host->registrations.size(), 1u);
  const FakeDataDocument::Registration& r = host->registrations[0];
  EXPECT_EQ(r.document, doc->GetHostDocument()) << "the framework document's side";
  EXPECT_EQ(r.object, static_cast<IPersistStreamInit*>(&doc->settingsPersist));
  EXPECT_EQ(r.a + r.b + r.c, 0u);
  EXPECT_TRUE(doc->modified);
  doc->SetModified(false);
  EXPECT_FALSE(doc->modified);
  // Clearing the flag does not withdraw the registration.
  EXPECT_EQ(host->registrations.size(), 1u);
}

TEST_F(SpikeDocOverFakeHost, SettingsLoadedFromTheRecordingAreNeverRegistered) {
  doc->settingsPersist.loaded = true;
  doc->SetModified(true);
  EXPECT_TRUE(host->registrations.empty());
  EXPECT_FALSE(doc->registeredWithHost);
  EXPECT_TRUE(doc->modified);
}

TEST_F(SpikeDocOverFakeHost, ARefusedRegistrationIsNotTriedAgain) {
  host->persistAnswer = E_FAIL;
  doc->SetModified(true);
  // registeredWithHost records that the attempt was made, not that it succeeded, and this is what
  // stops the second SetModified(true) from asking again.
  EXPECT_TRUE(doc->registeredWithHost);
  doc->SetModified(true);
  EXPECT_EQ(host->registrations.size(), 1u);
}

TEST_F(SpikeDocOverFakeHost, AnActiveManagerHearsOfEveryChange) {
  ComPtr<FakeAnalysisManager> manager(new FakeAnalysisManager);
  doc->SetModified(true);  // no manager yet: nothing to tell
  doc->manager = manager.Get();
  doc->clientId = 5;
  doc->SetModified(false);
  EXPECT_TRUE(manager->log.empty()) << "false only sets the flag";
  doc->SetModified(true);
  manager->active = VARIANT_FALSE;
  doc->SetModified(true);
  manager->active = VARIANT_TRUE;
  manager->activeAnswer = E_FAIL;  // a failing question counts as inactive
  doc->SetModified(true);
  // Three calls with true each ask whether client 5 is active, but only the first gets a yes, so
  // "changed 5" appears once. The earlier call with false did not even ask.
  EXPECT_EQ(manager->log, (std::vector<std::string>{"active? 5", "changed 5", "active? 5",
                                                    "active? 5"}));
}

TEST_F(SpikeDocOverFakeHost, TheDataPadIsAskedForUnderItsFamilysTypeId) {
  doc->NotifyDataPadChanged();
  // Two ids are in play: the family's finds the service, and the message class's goes into the
  // notice with the value 1.
  const uint32_t service = MsgIdClass<kDataPadServiceFamily, 0>::Id();
  EXPECT_EQ(host->serviceRequests, (std::vector<uint32_t>{service}));
  ASSERT_EQ(host->dataPad->changes.size(), 1u);
  EXPECT_EQ(host->dataPad->changes[0],
            (std::pair<uint32_t, int32_t>{MsgIdClass<kDataPadMessageClass, 0>::Id(), 1}));
  // Without a data pad the notice goes nowhere.
  host->dataPad.Reset();
  doc->NotifyDataPadChanged();
  // The service is asked for on each notice rather than remembered, so the second notice notices
  // that the pad has gone.
  EXPECT_EQ(host->serviceRequests.size(), 2u);
}

TEST_F(SpikeDocOverFakeHost, NoWaveformWithoutAUsableTickInterval) {
  neuvane_test::FakeRecordingData& data = *host->recording->data.Get();
  data.records.resize(1);
  data.records[0].channels[0] = std::vector<float>(100, 1.0f);
  Neuvane::SpikeEvent event;
  event.tick = 50;
  doc->spikeData->AddSpike(0, event);
  // A plain test for dt <= 0 would let two of these through: NaN fails every comparison, and
  // infinity is greater than zero.
  for (double dt : {0.0, -0.001, std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(dt);
    data.records[0].secondsPerTick = dt;
    Neuvane::SpikeWaveform w;
    // A count that is not zero beforehand shows that GetSpikeWaveform resets it rather than
    // leaving the structure alone.
    w.count = 7;
    doc->GetSpikeWaveform(1, w);
    EXPECT_EQ(w.count, 0);
    EXPECT_EQ(w.samples, nullptr);
  }
  // Only the tick interval changes here, so the empty results above came from it and not from the
  // spike or its samples.
  data.records[0].secondsPerTick = 0.001;
  Neuvane::SpikeWaveform w;
  doc->GetSpikeWaveform(1, w);
  EXPECT_EQ(w.count, 4);
}

}  // namespace
