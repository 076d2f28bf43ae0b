// Online analysis while sampling (analysis/spike_doc_online.cpp): the host's sampling run of the
// synthetic recording and of an EDF file, analysed online, against an offline Analyze of the
// same records; blocks not to be analysed; the refusal to sample; and, over a fake host with a
// scripted event reader, how far each arrival reads and what it adds.
#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/spike_doc_class.h"
#include "host/recording/recording_import.h"
#include "host/sampling_run.h"
#include "host/strings/host_string.h"
#include "tests/analysis/fake_document_host.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/host/recording_files.h"

namespace {

using neuvane_test::LoggingView;
using neuvane_test::SyntheticAnalysis;

// What an analysis left in the store.
struct Analysis {
  std::vector<TickPosition> spikes;
  std::vector<float> heights;
  std::vector<float> widths;
  std::vector<int32_t> units;
  std::vector<TickPosition> stimulus;
  std::vector<TickPosition> reference;

  // Copies each list out of the store, because Offline() analyses into the same store and would
  // overwrite the online result before the two are compared.
  static Analysis Of(const Neuvane::SpikeData& store) {
    Analysis a;
    a.spikes.assign(store.Positions().begin(), store.Positions().end());
    a.heights.assign(store.Heights().begin(), store.Heights().end());
    a.widths.assign(store.Widths().begin(), store.Widths().end());
    a.units.assign(store.UnitIds().begin(), store.UnitIds().end());
    a.stimulus.assign(store.StimulusPositions().begin(), store.StimulusPositions().end());
    a.reference.assign(store.ReferencePositions().begin(), store.ReferencePositions().end());
    return a;
  }
  // Compares member by member with no tolerance for the floats, so online and offline must measure
  // the very same heights and widths, not merely close ones.
  friend bool operator==(const Analysis&, const Analysis&) = default;
};

// An empty list of flags leaves the choice of blocks at the run's default. Otherwise entry i
// speaks for block i: {true, false, true} leaves out the second.
Kymora::SamplingOptions Chunks(int32_t ticks, std::vector<bool> analyse = {}) {
  Kymora::SamplingOptions options;
  options.chunkTicks = ticks;
  options.analyseBlocks = std::move(analyse);
  return options;
}

// The channels of a recording, without its records.
Kymora::Recording ChannelsOf(const Kymora::Recording& source) {
  // Copying the descriptions alone gives a document with matching channels and no records, so all
  // data it later holds came in through the sampling run.
  std::vector<Kymora::ChannelInfo> channels;
  for (int c = 0; c < source.ChannelCount(); ++c) channels.push_back(source.Channel(c));
  return Kymora::Recording(std::move(channels));
}

// The synthetic recording at 5 kHz: three records of 0.6 s, a stimulus pulse in each.
Kymora::Recording Synthetic() {
  // 0.6 s at 5000 Hz makes 3000 ticks per record, a number the chunk sizes and block ends in the
  // tests below rest on.
  return std::move(Kymora::MakeSyntheticRecording(
                       {.seed = 3, .records = 3, .recordSeconds = 0.6, .rateHz = 5000.0})
                       .recording);
}

// A sink after the document's: at every arrival it notes how many spikes the store holds.
class ArrivalSpy final : public platform::ComObject<ArrivalSpy, IOnlineDataSink> {
 public:
  // The store is borrowed, so the document must outlive the spy's use of it; Sample() unregisters
  // the spy as soon as the run is over.
  explicit ArrivalSpy(const Neuvane::SpikeData* store) : store_(store) {}
  HRESULT CanSample(IQMKString** message, VARIANT_BOOL* can) override {
    *message = nullptr;
    *can = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT OnSamplingStarted() override { return S_OK; }
  HRESULT OnBlockStarted(uint32_t, uint32_t, int32_t, const void*, uint64_t, int32_t,
                         VARIANT_BOOL) override {
    // Opens a new row for the block. OnDataArrived writes to the last row, so it relies on this
    // call having come first.
    counts.emplace_back();
    return S_OK;
  }
  HRESULT OnDataArrived(int32_t) override {
    // The document's sink has already handled this arrival, so the count includes what the arrival
    // itself brought.
    counts.back().push_back(store_->SpikeCount());
    return S_OK;
  }
  HRESULT OnBlockEnded(uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnSamplingStopped() override { return S_OK; }
  HRESULT Reserved9() override { return S_OK; }
  HRESULT Reserved10() override { return S_OK; }
  HRESULT Reserved11() override { return S_OK; }
  HRESULT OnSamplingInfo(IUnknown*) override { return S_OK; }
  HRESULT GetFixedValue(int32_t*) override { return S_OK; }
  HRESULT QueryOnlineRequirement(uint32_t, uint32_t, uint32_t, int32_t*) override { return S_OK; }

  std::vector<std::vector<size_t>> counts;  // per block, per arrival

 private:
  const Neuvane::SpikeData* store_;
};

class Online : public SyntheticAnalysis {
 protected:
  // Sample(): source sampled into a new document of its channels, analysed online with a
  // unit, a stimulus and a reference source (calculations of the document).
  void Sample(const Kymora::Recording& source, Kymora::SamplingOptions options) {
    // Each call starts from a fresh document, so the many runs of one test cannot influence each
    // other through stored spikes, units or settings.
    Open(ChannelsOf(source));
    Kymora::CalcEngine& engine = host->Engine();
    engine.AddCalculation("Stim", "SpikeDet(ch2, 2.5, 0, 0.001, 1, 0, 0, -1, -1, -1, -1)");
    // Taken from the probe channel itself with its own threshold, so reference events turn up
    // without a third channel.
    engine.AddCalculation("Ref", "SpikeDet(ch1, 0.5, 0, 0.002, 0, 0, 0, -1, -1, -1, -1)");
    Neuvane::DetectionSettingsRecord& record = doc->RecordOf(0);
    record.stimulusSource = QMK::String(u"Stim");
    record.referenceSource = QMK::String(u"Ref");
    // Drawn before the run, so spikes have to be sorted into the unit as they arrive. The first
    // four numbers are x and the last four y: a rectangle from 0 to 10 and from 0.75 to 2.
    ASSERT_EQ(doc->spikeData->AddContourUnit(0, {0, 10, 10, 0}, {0.75, 0.75, 2, 2}), 0);
    // Must be set before the run starts; without it the sink counts samples and analyses nothing.
    doc->settings->analyzeWhileSampling = true;
    view.log.clear();
    doc->SetViewEntry(Neuvane::kPsthKind, true, &view);
    spy = ComPtr<ArrivalSpy>::Adopt(
        static_cast<ArrivalSpy*>(ArrivalSpy::Create(doc->spikeData.Get())));
    // Registered after the document was made, and so behind the document's own sink, on which the
    // spy's counts depend.
    host->Object().RegisterSink(spy.Get());
    report = Kymora::RunSampling(*host.Get(), source, options);
    host->Object().UnregisterSink(spy.Get());
    // A failed ASSERT leaves this helper but not the test that called it, so the tests go on to
    // check results of their own.
    ASSERT_FALSE(report.refused);
    ASSERT_FALSE(doc->sampling);
    ASSERT_FALSE(doc->blockInProgress);
  }
  // Offline(): the same document's records analysed as Analyze does it.
  Analysis Offline() {
    // The view is detached first, so that its log keeps the lines of the online run and gets none
    // from this analysis.
    doc->SetViewEntry(Neuvane::kPsthKind, false, nullptr);
    doc->settings->analyzeWhileSampling = false;
    // Runs on the records the sampling run left in the document, with the same unit and sources,
    // so the way of reading is the one difference.
    doc->OnAnalyzeMessage();
    return Analysis::Of(*doc->spikeData.Get());
  }
  std::vector<std::string> BlockLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : view.log)
      if (line.rfind("start", 0) == 0 || line.rfind("end", 0) == 0) lines.push_back(line);
    return lines;
  }

  // Belongs to the fixture rather than to Sample(), because the document keeps using the pointer
  // after Sample() has returned.
  LoggingView view;
  Kymora::SamplingReport report;
  ComPtr<ArrivalSpy> spy;
};

// Each source is sampled with each chunk size and then analysed again offline. How the samples
// were cut into arrivals must leave no trace in the result.
TEST_F(Online, SamplingAnalysedOnlineGivesWhatAnAnalyzeOfTheSameRecordsGives) {
  const std::string path = testing::TempDir() + "online_probe.edf";
  {
    // Two seconds of the synthetic samples in one EDF record of 10,000 ticks.
    const Kymora::Recording synthetic =
        std::move(Kymora::MakeSyntheticRecording(
                      {.seed = 5, .records = 2, .recordSeconds = 1.0, .rateHz = 5000.0})
                      .recording);
    host_test::EdfSignal probe{"probe", "mV", 5000, {}};
    host_test::EdfSignal stimulus{"stim", "V", 5000, {}};
    // Joins the two records end to end, 2 * 5000 = 10,000 samples per channel, so the file gives
    // one long block beside the three short synthetic ones.
    for (int r = 0; r < 2; ++r) {
      for (float x : synthetic.CopySamples(0, r)) probe.samples.push_back(x);
      for (float x : synthetic.CopySamples(1, r)) stimulus.samples.push_back(x);
    }
    ASSERT_TRUE(host_test::WriteEdf(path, EDFLIB_FILETYPE_EDFPLUS, {probe, stimulus}));
  }
  const Kymora::Recording edf = Kymora::LoadRecording(path);
  const Kymora::Recording synthetic = Synthetic();
  ASSERT_EQ(edf.RecordCount(), 1);
  // The detector's window at 5 kHz: 20 ticks.
  const struct {
    const char* what;
    // The window is 0.004 s * 5000 Hz = 20 ticks. With chunks of 1, 7 and 13 a spike's window
    // spans several arrivals, so a spike may be known before it can be measured. INT32_MAX is
    // longer than any record, which then comes in one arrival.
    int32_t chunk;
  } chunks[] = {{"one sample", 1},
                {"seven samples", 7},
                {"shorter than the window", 13},
                {"a thousand samples", 1000},
                {"whole records", INT32_MAX}};
  const struct {
    const char* what;
    const Kymora::Recording* source;
  } sources[] = {{"synthetic", &synthetic}, {"EDF file", &edf}};
  for (const auto& source : sources) {
    for (const auto& chunk : chunks) {
      SCOPED_TRACE(std::string(source.what) + ", " + chunk.what);
      Sample(*source.source, Chunks(chunk.chunk));
      const Analysis online = Analysis::Of(*doc->spikeData.Get());
      // These four checks keep the comparison at the end from passing on empty lists, or on spikes
      // that were never sorted.
      EXPECT_GT(online.spikes.size(), 10u);
      EXPECT_FALSE(online.stimulus.empty());
      EXPECT_FALSE(online.reference.empty());
      // Unit 0 is the contour unit that Sample() added, so at least one spike must have been put
      // in it.
      EXPECT_NE(std::count(online.units.begin(), online.units.end(), 0), 0) << "sorted";
      std::vector<std::string> expected;
      for (int r = 0; r < source.source->RecordCount(); ++r) {
        expected.push_back("start " + std::to_string(r) + " 0");
        char end[64];
        // The end time is ticks times seconds per tick: 3000 * 0.0002 = 0.6 for a synthetic record
        // and 10,000 * 0.0002 = 2 for the EDF one. The %g drops trailing zeros, as the log's lines
        // do.
        std::snprintf(end, sizeof end, "end %d %g", r,
                      source.source->Ticks(r) * source.source->Record(r).secondsPerTick);
        expected.push_back(end);
      }
      EXPECT_EQ(BlockLines(), expected) << "one start and one end per block";
      // The spikes come as the samples do: the first block's, all but those of its last
      // window, are in before its last arrival.
      const std::vector<size_t>& first = spy->counts.at(0);
      // Counts the first block's spikes in the final result, as a measure for the spy's counts
      // taken while that block was still coming in.
      const size_t inFirst =
          static_cast<size_t>(std::count_if(online.spikes.begin(), online.spikes.end(),
                                            [](const TickPosition& p) { return p.record == 0; }));
      EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
      // Needs a real middle arrival. Chunks of 1000 cut the 3000 ticks into three, and index 1 is
      // seen after 2000 ticks; whole records give a single arrival, and the check is skipped.
      if (first.size() > 2) {
        EXPECT_GT(first[first.size() / 2], 0u) << "half way through the block";
        EXPECT_LT(first[first.size() / 2], inFirst);
      }
      // At most one spike of the block may be missing after the last arrival, namely one whose
      // window was still open; the block's end brings it in.
      EXPECT_GE(first.back() + 1, inFirst);
      const Analysis offline = Offline();
      EXPECT_EQ(online, offline);
    }
  }
  std::filesystem::remove(path);
}

TEST_F(Online, ABlockNotToBeAnalysedGetsNothing) {
  const Kymora::Recording source = Synthetic();
  // The middle block is recorded but not analysed, so that the analysis has to pick up again
  // properly in the block after it.
  Sample(source, Chunks(500, {true, false, true}));
  const Analysis online = Analysis::Of(*doc->spikeData.Get());
  for (const TickPosition& spike : online.spikes) EXPECT_NE(spike.record, 1);
  for (const TickPosition& stimulus : online.stimulus) EXPECT_NE(stimulus.record, 1);
  // Neither a start nor an end for record 1, so a view cannot mistake the block for one without
  // spikes. The others end at 3000 * 0.0002 = 0.6.
  EXPECT_EQ(BlockLines(),
            (std::vector<std::string>{"start 0 0", "end 0 0.6", "start 2 0", "end 2 0.6"}));
  Analysis offline = Offline();
  // The offline run covers all three records, so record 1 is taken out first. The other lists are
  // not filtered, which is why spike positions alone are compared.
  std::erase_if(offline.spikes, [](const TickPosition& p) { return p.record == 1; });
  EXPECT_EQ(online.spikes, offline.spikes) << "the other blocks as offline";
}

// The same selection setting is tried twice, with online mode off and then on, to show that the
// refusal takes both together.
TEST_F(Online, SamplingIsRefusedWhileOnlineModeWouldAnalyseTheSelection) {
  Open(ChannelsOf(Synthetic()));
  doc->RecordOf(0).dataSourceIsSelection = true;
  const Kymora::Recording source = Synthetic();
  // Offline, the selection is no obstacle.
  Kymora::SamplingReport allowed = Kymora::RunSampling(*host.Get(), source, Chunks(3000));
  EXPECT_FALSE(allowed.refused);
  // Also the baseline for the last count: a second run that was let through would have added three
  // more records.
  EXPECT_EQ(Data().RecordCount(), 3);

  doc->settings->analyzeWhileSampling = true;
  Kymora::SamplingReport refused = Kymora::RunSampling(*host.Get(), source, Chunks(3000));
  EXPECT_TRUE(refused.refused);
  // The report carries the document's own code and text, so the user is told which setting stands
  // in the way.
  EXPECT_EQ(refused.code, E_FAIL);
  EXPECT_EQ(refused.refusal,
            u"Sampling is not possible because Online Mode cannot be used with Selection as the "
            u"Data source in Neuvane.");
  EXPECT_EQ(Data().RecordCount(), 3) << "nothing was sampled";
  EXPECT_FALSE(doc->sampling);
}

TEST_F(Online, TheOnlineQueriesAnswerTheirFixedValues) {
  // Set to a value neither query returns, so a call that left it unwritten would be noticed.
  int32_t value = 7;
  EXPECT_EQ(doc->GetFixedValue(&value), S_OK);
  EXPECT_EQ(value, 200);
  EXPECT_EQ(doc->QueryOnlineRequirement(1, 2, 3, &value), S_OK);
  EXPECT_EQ(value, INT32_MIN) << "0x80000000: no view changed it";
  EXPECT_EQ(doc->Reserved9(), S_OK);
  EXPECT_EQ(doc->Reserved10(), E_NOTIMPL);
}

// A host event reader over fixed spike events: it hands out those before each fetch's end and
// records where every search started and where every fetch was to end.
class ScriptedEvents final : public platform::ComObject<ScriptedEvents, IEnumEventEx> {
 public:
  // The log is borrowed from the fixture and shared by all readers made there, so it shows the
  // order of calls across them.
  ScriptedEvents(std::vector<int32_t> ticks, std::vector<std::string>* log)
      : ticks_(std::move(ticks)), log_(log) {}

  HRESULT Next(int32_t bytes, int32_t endTick, void* buffer, int32_t* count,
               int32_t* position) override {
    log_->push_back("to " + std::to_string(endTick));
    *count = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Stops at the first event at or past endTick, or when one more 48-byte event would not fit in
    // the buffer: 100 bytes hold two. With events at 30 and 120 and an end of 100, the event at 30
    // is given out and 120 waits for a later fetch.
    while (next_ < ticks_.size() && ticks_[next_] < endTick && (*count + 1) * 48 <= bytes) {
      Neuvane::SpikeEvent event;
      event.tick = ticks_[next_++];
      event.value = 0.5;
      const Neuvane::SpikeEvent::Bytes raw = event.ToBytes();
      // Events go into the caller's buffer as raw bytes, one after another at multiples of 48, the
      // size that GetEventSize reports.
      std::copy(raw.begin(), raw.end(), out + *count * 48);
      ++*count;
    }
    *position = endTick;
    return S_OK;
  }
  HRESULT FindEvent(int32_t, int32_t a, int32_t, int32_t hi) override {
    log_->push_back("from " + std::to_string(a));
    // Each search begins again at the first event, so it can also go backwards. It then stops at
    // the first event at or after a: from 31, the event at 30 is passed over and 120 comes next.
    next_ = 0;
    while (next_ < ticks_.size() && ticks_[next_] < a) ++next_;
    (void)hi;
    return S_OK;
  }
  HRESULT GetPosition(int32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT QueryValue6(int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT Clone(IEnumEventEx**) override { return E_NOTIMPL; }
  HRESULT GetEventSize(int32_t* out) override {
    *out = 48;
    return S_OK;
  }
  HRESULT GetEventTypeId(int32_t*) override { return E_NOTIMPL; }
  HRESULT QueryValue10(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimingInfo(EventTimingRecord*, int32_t, int32_t) override { return E_NOTIMPL; }

 private:
  std::vector<int32_t> ticks_;
  std::vector<std::string>* log_;
  // Index of the next event to hand out; FindEvent sets it and Next moves it on, so consecutive
  // fetches continue where the last one stopped.
  size_t next_ = 0;
};

class OnlineOverFakeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    neuvane_test::RegisterModuleClasses();
    progress = &neuvane_test::FakeProgressClass::Instance();
    // The progress display is one object for the whole process, so titles and settings from
    // earlier tests have to be removed.
    progress->Reset();
    documentClass = Neuvane::CreateSpikeDocClass();
    ASSERT_EQ(documentClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()), 0,
                                            made.Out()),
              S_OK);
    doc = static_cast<Neuvane::SpikeDoc*>(static_cast<ICustomDocument2*>(made.Get()));
    data = host->recording->data.Get();
    data->records.resize(1);
    // Each request gets a new reader with the same two events and a position of its own; they all
    // write to reads.
    data->makeEventReader = [this] {
      return ComPtr<IUnknown>(static_cast<IEnumEventEx*>(new ScriptedEvents({30, 120}, &reads)));
    };
    doc->spikeData->DetectorCalcs()[0] = ChannelRef{0, 4};
    doc->settings->analyzeWhileSampling = true;
    // Marks channel 0 as analysed over an empty range, so the online analysis takes the channel up
    // although nothing has been read yet.
    doc->settings->SetAnalyzedRange(0, {0, 0}, {0, 0}, true);
    doc->SetViewEntry(Neuvane::kPsthKind, true, &view);
  }
  void TearDown() override {
    // Detached before the document closes, so that closing sends nothing more to the view.
    doc->SetViewEntry(Neuvane::kPsthKind, false, nullptr);
    made->Close();
    made.Reset();
  }
  // The reads of the spike stream, without the fetches that ran on past the last event.
  std::vector<std::string> Starts() const {
    std::vector<std::string> starts;
    for (const std::string& line : reads)
      if (line.rfind("from", 0) == 0) starts.push_back(line);
    return starts;
  }

  ComPtr<neuvane_test::FakeDataDocument> host{new neuvane_test::FakeDataDocument};
  ComPtr<Neuvane::SpikeDocClass> documentClass;
  ComPtr<ICustomDocument> made;
  Neuvane::SpikeDoc* doc = nullptr;
  neuvane_test::FakeRecordingData* data = nullptr;
  neuvane_test::FakeProgressClass* progress = nullptr;
  std::vector<std::string> reads;
  LoggingView view;
};

// Plays one block by hand, with arrivals of 100 and 50 samples and then its end, and checks after
// each step where reading resumed and how far it went.
TEST_F(OnlineOverFakeHost, ArrivalsReadOnFromTheLastEventAddedUpToTheSamplesReceived) {
  data->samplingRecord = 0;
  ASSERT_EQ(doc->OnBlockStarted(0, 0, 1234, nullptr, 0, 1, VARIANT_TRUE), S_OK);
  EXPECT_EQ(doc->samplingRecord, 0);
  // Reader requests up to here belong to the block's start; the loop at the end checks just those
  // made by the arrivals and the block's end.
  const size_t first = data->eventReaderCalls.size();
  reads.clear();
  ASSERT_EQ(doc->OnDataArrived(100), S_OK);
  EXPECT_EQ(doc->spikeData->SpikeCount(), 1u);
  // Nothing has been added yet, so the search starts at tick 0. The limit of 100 lets in the event
  // at 30 and holds back the one at 120.
  EXPECT_EQ(Starts(), (std::vector<std::string>{"from 0"}));
  EXPECT_EQ(reads.at(1), "to 100") << "up to the samples received";
  reads.clear();
  ASSERT_EQ(doc->OnDataArrived(50), S_OK);
  EXPECT_EQ(doc->spikeData->SpikeCount(), 2u) << "the event at 30 is not added again";
  // One past the last event added, 30 + 1 = 31. The limit is now the running total of 100 + 50 =
  // 150, not this arrival's 50, so the event at 120 comes in.
  EXPECT_EQ(Starts(), (std::vector<std::string>{"from 31"}));
  EXPECT_EQ(reads.at(1), "to 150");
  reads.clear();
  ASSERT_EQ(doc->OnBlockEnded(0, 0), S_OK);
  EXPECT_EQ(doc->spikeData->SpikeCount(), 2u);
  // The end of the block reads once more from 120 + 1 = 121 to the total, to collect an event that
  // could not be completed earlier; here there is none.
  EXPECT_EQ(Starts(), (std::vector<std::string>{"from 121"}));
  EXPECT_EQ(reads.at(1), "to 150") << "the block's final count";
  for (size_t i = first; i < data->eventReaderCalls.size(); ++i)
    EXPECT_EQ(data->eventReaderCalls[i].start.record, 0);
  EXPECT_EQ(doc->samplesInBlock, 150);
  EXPECT_FALSE(doc->blockInProgress);
  // The 150 samples at this host's 1 ms per tick make 0.15 s, and the end is sent once although
  // three calls read the block.
  EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "end 0 0.15"), 1);
}

TEST_F(OnlineOverFakeHost, ABlockWhoseRecordTheHostCannotNameIsNotAnalysed) {
  // The first block is named; the second is not: its arrivals must not read the first's record.
  data->samplingRecord = 0;
  ASSERT_EQ(doc->OnBlockStarted(0, 0, 1, nullptr, 0, 1, VARIANT_TRUE), S_OK);
  // 200 samples take in both events, at 30 and at 120, hence the two spikes expected below.
  doc->OnDataArrived(200);
  doc->OnBlockEnded(0, 0);
  const size_t spikes = doc->spikeData->SpikeCount();
  ASSERT_EQ(spikes, 2u);
  view.log.clear();
  // The host now has no record to name for the block. If the document kept the 0 of the block
  // before, the next arrivals would read that record again.
  data->samplingRecord.reset();
  const size_t calls = data->eventReaderCalls.size();
  // The start reports the failure, yet the block counts as in progress, and the calls that follow
  // succeed without reading. The host can go on sampling undisturbed.
  EXPECT_EQ(doc->OnBlockStarted(0, 0, 2, nullptr, 0, 1, VARIANT_TRUE), E_FAIL);
  EXPECT_TRUE(doc->blockInProgress);
  EXPECT_EQ(doc->OnDataArrived(100), S_OK);
  EXPECT_EQ(doc->OnBlockEnded(0, 0), S_OK);
  EXPECT_EQ(data->eventReaderCalls.size(), calls) << "nothing read";
  EXPECT_EQ(doc->spikeData->SpikeCount(), spikes);
  EXPECT_TRUE(view.log.empty()) << "no block end without its start";
}

TEST_F(OnlineOverFakeHost, WithoutOnlineModeTheSinkOnlyCounts) {
  doc->settings->analyzeWhileSampling = false;
  data->samplingRecord = 0;
  // A pointer that is not null and must never be followed, so the check below proves that
  // CanSample writes null itself.
  IQMKString* message = reinterpret_cast<IQMKString*>(1);
  VARIANT_BOOL can = VARIANT_FALSE;
  // The setting that makes sampling impossible in online mode; with that mode off it must not
  // matter.
  doc->RecordOf(0).dataSourceIsSelection = true;
  EXPECT_EQ(doc->CanSample(&message, &can), S_OK);
  EXPECT_EQ(message, nullptr);
  EXPECT_EQ(can, VARIANT_TRUE);
  EXPECT_EQ(doc->OnSamplingStarted(), S_OK);
  EXPECT_TRUE(doc->sampling);
  // Sampling and online analysis are separate states: the first is set in any run, the second just
  // when the mode is on.
  EXPECT_FALSE(doc->onlineActive);
  const size_t calls = data->eventReaderCalls.size();
  doc->OnBlockStarted(0, 0, 1, nullptr, 0, 1, VARIANT_TRUE);
  doc->OnDataArrived(100);
  // Taken as zero rather than subtracted, so the total stays at 100 and cannot fall back below
  // what was already received.
  doc->OnDataArrived(-5);
  EXPECT_EQ(doc->samplesInBlock, 100) << "a negative count adds nothing";
  doc->OnBlockEnded(0, 0);
  doc->OnSamplingStopped();
  EXPECT_FALSE(doc->sampling);
  // No reader was even asked for, so with the mode off sampling carries none of the cost of an
  // analysis.
  EXPECT_EQ(data->eventReaderCalls.size(), calls);
  EXPECT_TRUE(view.log.empty());
  EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
}

}  // namespace
