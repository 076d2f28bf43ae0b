// The host's changes of a recording document's data and the services around them: records
// inserted and deleted, growing records, the edits' notices to observers (refused or not), the
// analysis manager, and a sampling run as its sinks see it.
#include "host/recording_edits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "host/analysis_manager.h"
#include "host/framework/zeb_registry.h"
#include "host/kymo_file.h"
#include "host/recording/synthetic_recording.h"
#include "host/sampling_run.h"
#include "host/strings/host_string.h"
#include "platform/com/error_info.h"
#include "sdk/notification_payload.h"
#include "sdk/recording_notifications.h"
#include "tests/support/fake_unknown.h"

namespace {

using Kymora::Recording;

// Every sample value is different, so a mix-up of channels or records shows in the comparison.
Recording TwoChannels() {
  Recording recording({{"a", "V", 8}, {"b", "V", 8}});
  recording.AddRecord({0.001, 0.0}, {{1, 2, 3}, {4, 5, 6}});
  recording.AddRecord({0.001, 1.0}, {{7, 8}, {9, 10}});
  return recording;
}

TEST(RecordingRecords, InsertAndDeleteMoveTheRecordsAfterThemAndTellTheListeners) {
  Recording recording = TwoChannels();
  std::vector<std::tuple<int, int, int>> heard;
  // The listener receives a channel, the first changed record and the end of the changed range,
  // which is exclusive.
  recording.AddChangeListener([&](int c, int f, int e) { heard.emplace_back(c, f, e); });
  // Only channel "a" is given samples; "b" gets an empty record, so both channels keep the same
  // number of records. The former record 1 becomes record 2.
  recording.InsertRecord(1, {0.002, 0.5}, {{11}});
  ASSERT_EQ(recording.RecordCount(), 3);
  EXPECT_EQ(recording.CopySamples(0, 1), (std::vector<float>{11}));
  EXPECT_TRUE(recording.CopySamples(1, 1).empty());
  EXPECT_EQ(recording.CopySamples(0, 2), (std::vector<float>{7, 8}));
  EXPECT_DOUBLE_EQ(recording.Record(1).secondsPerTick, 0.002);
  // One call for each channel: records 1 and 2 changed, written as 1 to 3, since everything from
  // the insertion point on has moved.
  EXPECT_EQ(heard, (std::vector<std::tuple<int, int, int>>{{0, 1, 3}, {1, 1, 3}}));
  heard.clear();
  recording.DeleteRecord(0);
  EXPECT_EQ(recording.RecordCount(), 2);
  EXPECT_EQ(recording.CopySamples(0, 0), (std::vector<float>{11}));
  // Two records are left, but the range still ends at 3, so a listener also hears about the last
  // index, which no longer exists.
  EXPECT_EQ(heard, (std::vector<std::tuple<int, int, int>>{{0, 0, 3}, {1, 0, 3}}))
      << "the old count bounds what changed";
  // With 2 records, indexes 0 and 1 can be deleted. An insertion may also name index 2, which
  // appends, so 3 is the first one refused. The count checked at the end shows that a refused call
  // changes nothing.
  EXPECT_THROW(recording.DeleteRecord(2), std::out_of_range);
  EXPECT_THROW(recording.InsertRecord(3, {0.001, 0.0}, {}), std::out_of_range);
  EXPECT_THROW(recording.InsertRecord(0, {0.0, 0.0}, {}), std::invalid_argument);
  EXPECT_EQ(recording.RecordCount(), 2);
}

// A change among the source's records: the recording keeps its samples itself, and a saved
// document holds them whole; after the source's records the source stays.
TEST(RecordingRecords, AChangeAmongTheSourcesRecordsKeepsTheSamplesWhole) {
  Kymora::SyntheticRecording synthetic =
      Kymora::MakeSyntheticRecording({.records = 3, .recordSeconds = 0.2, .rateHz = 5000.0});
  // Copied now because the recording is moved into the document next.
  const std::vector<float> last = synthetic.recording.CopySamples(0, 2);
  ComPtr<Kymora::RecordingDocument> document =
      Kymora::RecordingDocument::Make(std::move(synthetic.recording));
  // Index 3 equals the record count, so the new record goes after those of the source, whose
  // numbering stays as it was.
  ASSERT_TRUE(Kymora::InsertRecord(*document.Get(), 3, {0.001, 9.0}, {{1, 2}}).done);
  EXPECT_EQ(document->TheRecording().Source().kind, Kymora::RecordingSource::Kind::kSynthetic);
  // Deleting record 0 shifts the remaining source records, so record numbers would no longer match
  // the source's. The recording drops the source and holds the samples itself.
  ASSERT_TRUE(Kymora::DeleteRecord(*document.Get(), 0).done);
  EXPECT_EQ(document->TheRecording().Source().kind, Kymora::RecordingSource::Kind::kNone);
  EXPECT_EQ(document->TheRecording().SourceRecordCount(), 0);

  const std::string path = testing::TempDir() + "edited.kymo";
  Kymora::SaveKymoFile(*document.Get(), path);
  const Kymora::KymoOpened opened = Kymora::OpenKymoFile(path);
  const Recording& again = opened.document->TheRecording();
  // Three records plus one inserted less one deleted: the source's last record has moved from
  // index 2 to 1, and the inserted one from 3 to 2.
  ASSERT_EQ(again.RecordCount(), 3);
  EXPECT_EQ(again.CopySamples(0, 1), last);
  EXPECT_EQ(again.CopySamples(0, 2), (std::vector<float>{1, 2}));
  EXPECT_DOUBLE_EQ(again.Record(2).startTime, 9.0);
  std::remove(path.c_str());
}

TEST(RecordingRecords, AGrowingRecordsSourcesWaitForMoreAndItsAppendsTellNoOne) {
  Recording recording = TwoChannels();
  int heard = 0;
  recording.AddChangeListener([&](int, int, int) { ++heard; });
  // This one source is used to the end of the test, so the changes of its answers show that it
  // looks at the growing state on each read, not just when it was made.
  const ComPtr<Kymora::FloatSampleSource> source = recording.SampleSource(0, 1, false);
  float samples[4];
  int32_t got = 0;
  // A short read still answers S_OK; the end is told only by the next read, which finds nothing
  // left.
  EXPECT_EQ(source->Read(4, samples, &got), S_OK);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(source->Read(4, samples, &got), S_FALSE) << "the data has ended";

  recording.SetRecordGrowing(1, true);
  EXPECT_TRUE(recording.RecordGrowing(1));
  // S_OK with a count of 0 means "nothing yet". A reader that takes S_OK as a promise of samples
  // would misread a growing record.
  EXPECT_EQ(source->Read(4, samples, &got), S_OK) << "more may come";
  EXPECT_EQ(got, 0);
  recording.AppendSamples(0, 1, {12, 13});
  EXPECT_EQ(heard, 0);
  // The source kept its place after the first 2 samples, so it now delivers just the 2 appended
  // ones.
  EXPECT_EQ(source->Read(4, samples, &got), S_OK);
  EXPECT_EQ(got, 2);
  recording.SetRecordGrowing(1, false);
  EXPECT_EQ(source->Read(4, samples, &got), S_FALSE);
  recording.AppendSamples(0, 1, {14});
  EXPECT_EQ(heard, 1) << "a record that does not grow tells of every change";
}

// An observer of the recording's notices: logs them, and refuses one index with a reason.
class NoticeLog final : public test_support::FakeUnknown<IObserver> {
 public:
  // The family is the upper part of the notification ids; its low 16 bits must be clear, because
  // the index is OR-ed into them and masked out again in Notify().
  explicit NoticeLog(uint32_t family) : family_(family) {}
  HRESULT ObserveSubject(ISubject* subject) override {
    for (unsigned index = 13; index <= 20; ++index) subject->Subscribe(this, family_ | index, 0);
    return S_OK;
  }
  // Logs the index, followed by the record when the payload is larger than 4 bytes, as in "13 0";
  // a 4-byte payload leaves only the index, as in "19". The notice is logged before the refusal is
  // decided, so a refused notice still appears as the last entry.
  HRESULT Notify(ISubject*, uint32_t id, uint32_t size, const void* data) override {
    const unsigned index = id & 0xFFFF;
    TickPosition at{-1, -1};
    UnpackPayload(data, size, at);
    log.push_back(std::to_string(index) + (size == 4 ? "" : " " + std::to_string(at.record)));
    if (index != refuse) return S_OK;
    ComPtr<ICreateErrorInfo> made;
    CreateErrorInfo(made.Out());
    made->SetDescription(u"not now");
    // The return code can't carry text, so the reason travels as the thread's COM error info and
    // has to be set before E_ABORT is returned. The edit hands it on as its refusal text.
    SetErrorInfo(0, made.As<IErrorInfo>().Get());
    return E_ABORT;
  }
  std::vector<std::string> log;
  // The index to refuse; 0 refuses nothing, as the subscribed indexes run from 13 to 20.
  unsigned refuse = 0;

 private:
  uint32_t family_;
};

// Gives each test a fresh document with one attached NoticeLog. The log is optional because its
// constructor needs the family, which is looked up only in SetUp().
class Edits : public ::testing::Test {
 protected:
  void SetUp() override {
    document = Kymora::RecordingDocument::Make(TwoChannels());
    family = Kymora::ClassTypeIdOf(kRecordingNotificationClass, 0);
    ASSERT_NE(family, 0u);
    observer.emplace(family);
    ASSERT_EQ(document->Subject()->AttachObserver(&*observer), S_OK);
  }
  // Members are destroyed in reverse order, so the observer goes before the document; without
  // detaching, the document would be left with a pointer to a dead observer.
  void TearDown() override { document->Subject()->DetachObserver(&*observer); }

  ComPtr<Kymora::RecordingDocument> document;
  uint32_t family = 0;
  std::optional<NoticeLog> observer;
};

// The cases build on each other: every edit works on the document as the previous ones left it, so
// their order matters.
TEST_F(Edits, EachEditTellsItsSequenceAndARefusalStopsIt) {
  struct Case {
    const char* what;
    unsigned refuse;
    std::vector<std::string> log;
    bool done;
  };
  // Clears the log and sets the refusal before running the edit, then checks the notices and the
  // outcome. A refused edit must carry the observer's own text and code.
  auto run = [&](const Case& c, auto edit) {
    SCOPED_TRACE(c.what);
    observer->log.clear();
    observer->refuse = c.refuse;
    const Kymora::EditOutcome outcome = edit();
    EXPECT_EQ(observer->log, c.log);
    EXPECT_EQ(outcome.done, c.done);
    EXPECT_EQ(outcome.refusal, c.done ? u"" : u"not now");
    EXPECT_EQ(outcome.code, c.done ? S_OK : E_ABORT);
  };
  // Notice 13 opens a change of records and 14 closes it; a deletion sends 15 and 16 between them,
  // an insertion 17 and 18.
  run({"delete", 0, {"13 0", "15 0", "16 0", "14 0"}, true},
      [&] { return Kymora::DeleteRecord(*document.Get(), 0); });
  EXPECT_EQ(document->TheRecording().RecordCount(), 1);
  // The refusal ends the sequence at once: no later notice follows and the record stays.
  run({"delete refused at 15", 15, {"13 0", "15 0"}, false},
      [&] { return Kymora::DeleteRecord(*document.Get(), 0); });
  EXPECT_EQ(document->TheRecording().RecordCount(), 1);
  run({"insert", 0, {"13 1", "17 1", "18 1", "14 1"}, true}, [&] {
    return Kymora::InsertRecord(*document.Get(), 1, {0.001, 2.0}, {{1, 2}});
  });
  EXPECT_EQ(document->TheRecording().RecordCount(), 2);
  run({"insert refused at 13", 13, {"13 0"}, false}, [&] {
    return Kymora::InsertRecord(*document.Get(), 0, {0.001, 2.0}, {{1, 2}});
  });
  EXPECT_EQ(document->TheRecording().RecordCount(), 2);
  // The first deletion left channel "b" with {9, 10} in record 0. Writing 0.5 from tick 1 gives
  // {9, 0.5}, and the refused edit after it must leave the 9 in place.
  run({"stretch", 0, {"19", "20"}, true},
      [&] { return Kymora::ReplaceStretch(*document.Get(), 1, 0, 1, {0.5f}); });
  EXPECT_EQ(document->TheRecording().CopySamples(1, 0), (std::vector<float>{9, 0.5f}));
  run({"stretch refused", 19, {"19"}, false},
      [&] { return Kymora::ReplaceStretch(*document.Get(), 1, 0, 0, {0.25f}); });
  EXPECT_EQ(document->TheRecording().CopySamples(1, 0), (std::vector<float>{9, 0.5f}));

  // Bad requests are refused before anyone is told.
  observer->log.clear();
  // Record 0 has 2 ticks, so two values from tick 1 would run to tick 3. The next two calls name a
  // channel and a record that are one past the last.
  EXPECT_THROW(Kymora::ReplaceStretch(*document.Get(), 1, 0, 1, {1, 2}), std::out_of_range);
  EXPECT_THROW(Kymora::ReplaceStretch(*document.Get(), 2, 0, 0, {}), std::out_of_range);
  EXPECT_THROW(Kymora::DeleteRecord(*document.Get(), 2), std::out_of_range);
  EXPECT_THROW(Kymora::InsertRecord(*document.Get(), 0, {-1.0, 0.0}, {}), std::invalid_argument);
  EXPECT_TRUE(observer->log.empty());
}

TEST(AnalysisManager, KeepsItsClientsAndTheirObjectsAndSendsItsRequests) {
  ComPtr<Kymora::RecordingDocument> document = Kymora::RecordingDocument::Make(TwoChannels());
  // Found as a module finds it: the document's service provider, then its host service.
  ComPtr<IHostDocument> host = ComPtr<IKymoDataDocument>(document.Get()).As<IHostDocument>();
  ComPtr<IUnknown> provider;
  ASSERT_EQ(host->GetServiceProvider(provider.Out()), S_OK);
  ComPtr<IUnknown> service;
  ASSERT_EQ(provider.As<IHostDocument>()->GetHostService(Kymora::AnalysisManagerTypeId(), 0,
                                                         service.Out()),
            S_OK);
  ComPtr<IAnalysisManager> manager = service.As<IAnalysisManager>();
  ASSERT_EQ(manager.Get(), static_cast<IAnalysisManager*>(&document->AnalysisManager()));

  const ComPtr<IQMKString> name = ComPtr<IQMKString>::Adopt(Kymora::MakeString(u"Neuvane"));
  int32_t first = -1;
  int32_t second = -1;
  ASSERT_EQ(manager->RegisterClient(name.Get(), name.Get(), &first), S_OK);
  // A client may register without names; ids are handed out from 0 in the order of registration.
  ASSERT_EQ(manager->RegisterClient(nullptr, nullptr, &second), S_OK);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(manager->RegisterClient(nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(manager->ClientChanged(9), E_INVALIDARG);
  EXPECT_EQ(manager->ClientChanged(first), S_OK);
  VARIANT_BOOL active = VARIANT_FALSE;
  EXPECT_EQ(manager->IsClientActive(first, &active), S_OK);
  EXPECT_EQ(active, VARIANT_TRUE);
  // The host switches a client's activity directly on the service, and the client sees it through
  // the interface.
  document->AnalysisManager().SetActive(first, false);
  manager->IsClientActive(first, &active);
  EXPECT_EQ(active, VARIANT_FALSE);
  EXPECT_EQ(manager->IsClientActive(9, &active), E_INVALIDARG);
  // The slot is checked before the object: slot 2 with a null object is an invalid argument, while
  // slot 0 with a null object is a pointer error.
  EXPECT_EQ(manager->SetPersistObject(first, 2, nullptr, VARIANT_FALSE), E_INVALIDARG);
  EXPECT_EQ(manager->SetPersistObject(first, 0, nullptr, VARIANT_FALSE), E_POINTER);
  EXPECT_EQ(manager->ReportAnalyzedRange(first, 3, {1, 0}, {2, 1}), S_OK);
  // This refers into the manager's own list, which CloseModuleDocuments() empties at the end of
  // the test, so it must not be used after that.
  const Kymora::AnalysisManagerService::Client& client =
      document->AnalysisManager().Clients().at(0);
  EXPECT_EQ(client.clientName, u"Neuvane");
  // Only the accepted ClientChanged() call counts for this client; the one with the unknown id 9
  // leaves no trace here.
  EXPECT_EQ(client.changes, 1);
  ASSERT_TRUE(client.range);
  EXPECT_EQ(client.range->end, (TickPosition{2, 1}));

  // The requests reach the observers of the recording with their value.
  struct RequestLog final : test_support::FakeUnknown<IObserver> {
    HRESULT ObserveSubject(ISubject* subject) override {
      const uint32_t family = Kymora::AnalysisManagerTypeId();
      for (unsigned index : {5u, 6u, 7u}) subject->Subscribe(this, family | index, 0);
      return S_OK;
    }
    // The payload of these requests is a single int32: the client's id for 5 (clear) and 6
    // (restore), the caller's value for 7 (range report).
    HRESULT Notify(ISubject*, uint32_t id, uint32_t size, const void* data) override {
      int32_t value = -1;
      UnpackPayload(data, size, value);
      log.push_back({id & 0xFFFF, value});
      return S_OK;
    }
    std::vector<std::pair<uint32_t, int32_t>> log;
  } requests;
  document->Subject()->AttachObserver(&requests);
  EXPECT_EQ(document->AnalysisManager().RequestRangeReport(42), 1u);
  document->AnalysisManager().RequestClear(second);
  document->AnalysisManager().RequestRestore(first);
  EXPECT_EQ(requests.log,
            (std::vector<std::pair<uint32_t, int32_t>>{{7, 42}, {5, second}, {6, first}}));
  // The log is a local object that dies before the document, so it has to be detached first.
  document->Subject()->DetachObserver(&requests);
  document->CloseModuleDocuments();
  EXPECT_TRUE(document->AnalysisManager().Clients().empty()) << "they go with the documents";
}

// A sink that logs the sampling run's calls.
class SinkLog final : public test_support::FakeUnknown<IOnlineDataSink> {
 public:
  // Keeps a plain pointer without a reference, so the document must outlive the sink.
  explicit SinkLog(Kymora::RecordingDocument* document) : document_(document) {}
  // Gives the same answer three ways: a message, a flag and the return code. An empty refusal text
  // means consent.
  HRESULT CanSample(IQMKString** message, VARIANT_BOOL* can) override {
    log.push_back("can?");
    *message = refusal.empty() ? nullptr : Kymora::MakeString(refusal);
    *can = refusal.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return refusal.empty() ? S_OK : E_FAIL;
  }
  HRESULT OnSamplingStarted() override { return Put("started"); }
  // The block comes with a host value, not a record number, so the sink asks the recording's data
  // which record belongs to it. The log would show -1 if the query left the value untouched.
  HRESULT OnBlockStarted(uint32_t, uint32_t, int32_t hostValue, const void*, uint64_t, int32_t,
                         VARIANT_BOOL analyse) override {
    int32_t record = -1;
    document_->Object().Data().GetSamplingRecord(Kymora::kSamplingRecordQuery, &record, hostValue);
    return Put("block " + std::to_string(record) + (analyse ? "" : " skipped"));
  }
  // Logs the new ticks beside the record's total, as in "+1 of 3", which shows that the samples
  // are already in the recording when the sink is called.
  HRESULT OnDataArrived(int32_t n) override {
    const int record = document_->TheRecording().RecordCount() - 1;
    return Put("+" + std::to_string(n) + " of " +
               std::to_string(document_->TheRecording().Ticks(record)) +
               (document_->TheRecording().RecordGrowing(record) ? " growing" : ""));
  }
  // By this call the record must have stopped growing, so that a reader which reaches its end is
  // told so; "end growing" in the log would betray the wrong order.
  HRESULT OnBlockEnded(uint32_t, uint32_t) override {
    const int record = document_->TheRecording().RecordCount() - 1;
    return Put(document_->TheRecording().RecordGrowing(record) ? "end growing" : "end");
  }
  HRESULT OnSamplingStopped() override { return Put("stopped"); }
  HRESULT Reserved9() override { return S_OK; }
  HRESULT Reserved10() override { return S_OK; }
  HRESULT Reserved11() override { return S_OK; }
  HRESULT OnSamplingInfo(IUnknown*) override { return S_OK; }
  HRESULT GetFixedValue(int32_t*) override { return S_OK; }
  HRESULT QueryOnlineRequirement(uint32_t, uint32_t, uint32_t, int32_t*) override { return S_OK; }

  std::vector<std::string> log;
  std::u16string refusal;

 private:
  // Adds one line and answers S_OK, so that a callback can log and return in a single statement.
  HRESULT Put(std::string line) {
    log.push_back(std::move(line));
    return S_OK;
  }
  Kymora::RecordingDocument* document_;
};

TEST(SamplingRun, CallsItsSinksAsAnAcquisitionWould) {
  // The document has the source's channels but no records; the run adds them as it goes.
  ComPtr<Kymora::RecordingDocument> document =
      Kymora::RecordingDocument::Make(Recording({{"a", "V", 8}, {"b", "V", 8}}));
  SinkLog sink(document.Get());
  document->Object().RegisterSink(&sink);
  const Recording source = TwoChannels();
  Kymora::SamplingOptions options;
  // With chunks of 2 ticks, the 3 ticks of record 0 arrive as 2 and 1, and the 2 ticks of record 1
  // in one piece.
  options.chunkTicks = 2;
  // One flag for each block. A block that is not to be analysed is still recorded and announced;
  // only the flag passed to the sink differs.
  options.analyseBlocks = {true, false};
  const Kymora::SamplingReport report = Kymora::RunSampling(*document.Get(), source, options);
  EXPECT_FALSE(report.refused);
  EXPECT_EQ(report.records, (std::vector<int>{0, 1}));
  EXPECT_EQ(sink.log, (std::vector<std::string>{"can?", "started", "block 0", "+2 of 2 growing",
                                                "+1 of 3 growing", "end", "block 1 skipped",
                                                "+2 of 2 growing", "end", "stopped"}));
  EXPECT_EQ(document->TheRecording().CopySamples(1, 0), (std::vector<float>{4, 5, 6}));
  EXPECT_DOUBLE_EQ(document->TheRecording().Record(1).startTime, 1.0);

  sink.log.clear();
  sink.refusal = u"no";
  const Kymora::SamplingReport refused = Kymora::RunSampling(*document.Get(), source, options);
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(refused.refusal, u"no");
  // A refusal comes before the start, so the sink hears neither "started" nor "stopped", and the
  // document keeps the 2 records of the first run.
  EXPECT_EQ(sink.log, (std::vector<std::string>{"can?"}));
  EXPECT_EQ(document->TheRecording().RecordCount(), 2);

  options.chunkTicks = 0;
  // The sink still refuses at this point, yet a bad option throws instead of returning a refused
  // report.
  EXPECT_THROW(Kymora::RunSampling(*document.Get(), source, options), std::invalid_argument);
  ComPtr<Kymora::RecordingDocument> narrow =
      Kymora::RecordingDocument::Make(Recording({{"a", "V", 8}}));
  options.chunkTicks = 1;
  // The source has two channels and this document only one, so the samples would have nowhere to
  // go.
  EXPECT_THROW(Kymora::RunSampling(*narrow.Get(), source, options), std::invalid_argument);
  // The sink was registered by its address and dies before the document, so it is taken off first.
  document->Object().UnregisterSink(&sink);

  // Starts at a value that is neither a record here nor -1, so the check below proves that the
  // failed query resets it.
  int32_t record = 7;
  EXPECT_EQ(document->Object().Data().GetSamplingRecord(Kymora::kSamplingRecordQuery, &record, 5),
            E_INVALIDARG)
      << "no block had that value";
  EXPECT_EQ(record, -1);
}

}  // namespace
