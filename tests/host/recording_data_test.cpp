/*
 * Checks the COM-style interfaces through which a recording's times, samples, names and calculated
 * events are read. The first test asks the data object directly, the second reaches the same data
 * through the recording object that holds it, and the third adds a calculation engine fed by a
 * loaded module. Results come back as an HRESULT plus output parameters, so the tests check both,
 * including what a failed call leaves in its output. Readers arrive as raw interface pointers
 * whose reference the test must release or adopt.
 */
#include "host/recording_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/qmk_string.h"
#include "host/module_loader.h"
#include "host/strings/host_string.h"
#include "sdk/child_data.h"
#include "sdk/sample_source.h"

namespace {

using Kymora::RecordingData;
using Kymora::RecordingObject;

// Two channels; record 0 at 1 ms per tick from 0 s, record 1 at 0.5 ms from 10 s.
Kymora::Recording TwoRecords() {
  Kymora::Recording recording({{"a", "V", 8}, {"b", "V", 8}});
  recording.AddRecord({0.001, 0.0}, {{1, 2, 3, 4, 5}, {9}});
  // Channel "b" gets no samples in this record, which the "an empty channel" case below relies on.
  recording.AddRecord({0.0005, 10.0}, {{6, 7, 8}, {}});
  return recording;
}

// Reads through a second interface of the same object and leaves the caller's reference alone. One
// Read() is enough because the longest channel in TwoRecords() has 5 samples; the 16 slots are
// then cut down to the count that was delivered.
std::vector<float> ReadAll(IUnknown* reader) {
  ComPtr<IFloatSampleSource> source;
  reader->QueryInterface(IFloatSampleSource::kIid, source.OutVoid());
  std::vector<float> samples(16);
  int32_t got = 0;
  source->Read(16, samples.data(), &got);
  samples.resize(static_cast<size_t>(got));
  return samples;
}

TEST(RecordingData, RecordsTimesAndSampleReaders) {
  const Kymora::Recording recording = TwoRecords();
  ComPtr<RecordingData> data = RecordingData::Make(recording, nullptr);
  double seconds = 0;
  ASSERT_EQ(data->GetSecondsPerTick(0, 1, &seconds), S_OK);
  EXPECT_EQ(seconds, 0.0005);
  EXPECT_EQ(data->GetSecondsPerTick(0, 2, &seconds), E_INVALIDARG);
  EXPECT_EQ(data->GetSecondsPerTick(0, -1, &seconds), E_INVALIDARG);
  int32_t ticks = 0;
  // Channel "a" has 5 samples in record 0 and "b" has 1; the length reported is the longer one.
  ASSERT_EQ(data->GetRecordLength(0, 0, &ticks), S_OK);
  EXPECT_EQ(ticks, 5);
  ASSERT_EQ(data->GetTimeOfPosition(0, Kymora::kRecordingTimeFlags, {0, 1}, &seconds), S_OK);
  EXPECT_EQ(seconds, 10.0);
  // A position is {tick, record}, so this is 10.0 + 4 * 0.0005 = 10.002. Record 1 holds only 3
  // ticks: a time is worked out beyond the samples, while a missing record is an error.
  ASSERT_EQ(data->GetTimeOfPosition(0, Kymora::kRecordingTimeFlags, {4, 1}, &seconds), S_OK);
  EXPECT_DOUBLE_EQ(seconds, 10.002);
  EXPECT_EQ(data->GetTimeOfPosition(0, Kymora::kRecordingTimeFlags, {0, 7}, &seconds),
            E_INVALIDARG);

  struct Case {
    const char* name;
    uint32_t kind;
    int32_t channel;
    TickPosition start;
    HRESULT result;
    std::vector<float> samples;
  };
  // Asking for samples that are not there gives S_FALSE; a kind without samples or a negative tick
  // gives E_INVALIDARG. Record 0 has ticks 0 to 4, so a start at tick 5 is already past its end.
  const Case kCases[] = {
      {"from the start", Kymora::kRecordedChannelReadKind, 0, {0, 0}, S_OK, {1, 2, 3, 4, 5}},
      {"from a tick", Kymora::kRecordedChannelRefKind, 0, {3, 0}, S_OK, {4, 5}},
      {"another record", Kymora::kRecordedChannelReadKind, 0, {1, 1}, S_OK, {7, 8}},
      {"past the record's end", Kymora::kRecordedChannelReadKind, 0, {5, 0}, S_FALSE, {}},
      {"an empty channel", Kymora::kRecordedChannelReadKind, 1, {0, 1}, S_FALSE, {}},
      {"no such channel", Kymora::kRecordedChannelReadKind, 2, {0, 0}, S_FALSE, {}},
      {"no such record", Kymora::kRecordedChannelReadKind, 0, {0, 2}, S_FALSE, {}},
      {"a calculation has no samples", Kymora::kCalculationRefKind, 0, {0, 0}, E_INVALIDARG, {}},
      {"a negative tick", Kymora::kRecordedChannelReadKind, 0, {-1, 0}, E_INVALIDARG, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    IUnknown* reader = nullptr;
    EXPECT_EQ(data->CreateSampleReader(c.kind, c.channel, c.start, INT_MAX, 0, &reader),
              c.result);
    // S_FALSE counts as success for SUCCEEDED(), yet it comes without a reader, so only S_OK
    // allows the pointer to be used.
    if (c.result != S_OK) {
      EXPECT_EQ(reader, nullptr);
      continue;
    }
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadAll(reader), c.samples);
    reader->Release();
  }
}

TEST(RecordingData, TheRecordingObjectHoldsChildDataAndAnswersItsData) {
  const Kymora::Recording recording = TwoRecords();
  ComPtr<RecordingObject> object = RecordingObject::Make(recording, nullptr);
  int32_t channels = 0;
  ASSERT_EQ(object->GetChannelCount(&channels), S_OK);
  EXPECT_EQ(channels, 2);
  ComPtr<IRecordingData> data = ComPtr<IRecordingObject>(object.Get()).As<IRecordingData>();
  ASSERT_TRUE(data);
  // The cast gives the address of the interface part inside the held object, so equal pointers
  // show that the query hands out that very object and not a copy.
  EXPECT_EQ(data.Get(), static_cast<IRecordingData*>(&object->Data()));
  EXPECT_TRUE(ComPtr<IRecordingObject>(object.Get()).As<IChannelCalculationService>());
  ComPtr<IChannelContainer> container;
  ASSERT_EQ(object->GetChannelContainer(container.Out()), S_OK);
  EXPECT_EQ(container.Get(), static_cast<IChannelContainer*>(&object->Container()));
  IUnknown* child = nullptr;
  EXPECT_EQ(container->GetChildData(0, 0x01230000, &child), S_FALSE);

  // Channel names by index, as a settings dialog lists them.
  IQMKString* name = nullptr;
  ASSERT_EQ(object->GetChannelName(1, &name), S_OK);
  EXPECT_EQ(Kymora::TakeText(name), u"b");
  for (int32_t missing : {-1, 2}) {
    // A non-null marker, never dereferenced, proves that the failing call clears the output
    // itself.
    name = reinterpret_cast<IQMKString*>(1);
    EXPECT_EQ(object->GetChannelName(missing, &name), E_INVALIDARG);
    EXPECT_EQ(name, nullptr);
  }
  EXPECT_EQ(object->GetChannelName(0, nullptr), E_POINTER);
}

// Calculations come from the engine with the module's "SpikeDet" registered.
TEST(RecordingData, CalculationsReadAndNamed) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  Kymora::Recording recording({{"a", "V", 8}});
  // The two pulses stand at ticks 2 and 6; the enumerator below starts at tick 5 and so meets only
  // the second.
  recording.AddRecord({0.001, 0.0}, {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0}});
  {
    // The inner block destroys the engine and all that hangs on it before the loader shuts down,
    // as the calculation comes from the loaded module.
    Kymora::CalcEngine engine(recording);
    ASSERT_EQ(engine.AddCalculation("det", "SpikeDet(ch1, 0.5, 0, 0.001, 0, 0, 0, -1, -1, -1, -1)"),
              0);
    ComPtr<RecordingData> data = RecordingData::Make(recording, &engine);

    IUnknown* reader = nullptr;
    ASSERT_EQ(data->CreateEventEnumerator(Kymora::kCalculationRefKind | Kymora::kEventReaderKindBit,
                                          0, 0x40000000, {5, 0}, INT_MAX, 0, &reader),
              S_OK);
    // Adopt() takes over the reference that the call returned, so no Release() follows.
    ComPtr<IEnumEventEx> events = ComPtr<IEnumEventEx>::Adopt(static_cast<IEnumEventEx*>(reader));
    std::vector<uint8_t> buffer(48 * 4);
    int32_t count = 0, position = 0;
    ASSERT_TRUE(SUCCEEDED(events->Next(static_cast<int32_t>(buffer.size()), INT_MAX, buffer.data(),
                                       &count, &position)));
    ASSERT_EQ(count, 1) << "the reader starts at tick 5";
    EXPECT_EQ(buffer[0], 6);
    events.Reset();
    EXPECT_EQ(data->CreateEventEnumerator(Kymora::kRecordedChannelRefKind, 0, 0, {0, 0}, INT_MAX, 0,
                                          &reader),
              E_INVALIDARG);
    EXPECT_EQ(
        data->CreateEventEnumerator(Kymora::kCalculationRefKind, 1, 0, {0, 0}, INT_MAX, 0, &reader),
        E_INVALIDARG);
    // The pointer still held the old enumerator's address before the two refused calls, so null
    // here means they cleared it.
    EXPECT_EQ(reader, nullptr);

    IQMKString* name = nullptr;
    ASSERT_EQ(data->GetNameOfRef(nullptr, Kymora::CalculationRef(0), &name), S_OK);
    EXPECT_EQ(QMK::String(name), u"det");
    name->Release();
    // The temporary strings live until the end of the full expression, which keeps their Rep()
    // pointers valid during the call.
    ASSERT_EQ(
        data->Rename(nullptr, QMK::String(u"det").Rep(), QMK::String(u"Neuvane (Unit 1)").Rep()),
        S_OK);
    ASSERT_EQ(data->GetNameOfRef(nullptr, Kymora::CalculationRef(0), &name), S_OK);
    EXPECT_EQ(QMK::String(name), u"Neuvane (Unit 1)");
    name->Release();
    // The calculation keeps its index but is no longer found under its old name.
    EXPECT_EQ(data->Rename(nullptr, QMK::String(u"det").Rep(), QMK::String(u"x").Rep()),
              E_INVALIDARG);
    EXPECT_EQ(data->Rename(nullptr, QMK::String(u"Neuvane (Unit 1)").Rep(), QMK::String().Rep()),
              E_INVALIDARG);
    EXPECT_EQ(data->GetNameOfRef(nullptr, Kymora::CalculationRef(1), &name), E_INVALIDARG);
    EXPECT_EQ(data->GetNameOfRef(nullptr, kNoChannel, &name), E_INVALIDARG);
  }
  loader.Shutdown();
}

}  // namespace
