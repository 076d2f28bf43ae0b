// The recording's comment answers (host/host_comments.h): where a comment's event lies and a
// calculation's event source in one record, read through the module's detector.
#include "host/host_comments.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "host/module_loader.h"
#include "host/recording_data.h"

namespace {

using Kymora::RecordingData;

// The recording has one record of three samples, so offset 2 in record 0 is its last sample.
TEST(HostComments, CommentPositionsLieInExistingRecords) {
  Kymora::Recording recording({{"a", "V", 8}});
  recording.AddRecord({0.001, 0.0}, {{0, 0, 0}});
  ComPtr<RecordingData> data = RecordingData::Make(recording, nullptr);
  int32_t recordAndOffset[2] = {-1, -1};
  // The position goes in as offset, then record, and comes back as record, then offset: {2, 0}
  // gives 0 and 2. Both results start at -1, so a slot left unwritten would show. Record 1 does
  // not exist here and is refused.
  ASSERT_EQ(data->GetCommentEventPosition({2, 0}, recordAndOffset), S_OK);
  EXPECT_EQ(recordAndOffset[0], 0);
  EXPECT_EQ(recordAndOffset[1], 2);
  EXPECT_EQ(data->GetCommentEventPosition({2, 1}, recordAndOffset), E_INVALIDARG);
  EXPECT_EQ(data->GetCommentEventPosition({2, 0}, nullptr), E_POINTER);
}

TEST(HostComments, ACalculationsEventSourceReadsItsRecordFromAStart) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  Kymora::Recording recording({{"a", "V", 8}});
  // The signal rises over the threshold of 0.5 twice, at ticks 2 and 6.
  recording.AddRecord({0.001, 0.0}, {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0}});
  {
    // This block must end before loader.Shutdown(): the engine, the data and the interfaces taken
    // from them are then released while the module is still loaded.
    Kymora::CalcEngine engine(recording);
    ASSERT_EQ(engine.AddCalculation("det", "SpikeDet(ch1, 0.5, 0, 0.001, 0, 0, 0, -1, -1, -1, -1)"),
              0);
    ComPtr<RecordingData> data = RecordingData::Make(recording, &engine);
    ComPtr<IUnknown> source;
    ASSERT_EQ(data->GetCalculationEventSource(Kymora::kCalculationRefKind, 0, 0, source.Out()),
              S_OK);
    ComPtr<IEventSourceFactory> factory = source.As<IEventSourceFactory>();
    ASSERT_TRUE(factory);
    // The starting values differ from the expected 1, 1 and 0.0, so each field is shown to be
    // written.
    EventTimeScale scale{0, 0, 9.0};
    ASSERT_EQ(factory->GetTimeScale(0, &scale), S_OK);
    EXPECT_EQ(scale.n, 1);
    EXPECT_EQ(scale.d, 1);
    EXPECT_EQ(scale.base, 0.0);

    ComPtr<IUnknown> made;
    // The range starts at tick 5, which leaves out the event at tick 2 and keeps the one at tick
    // 6.
    ASSERT_EQ(factory->CreateEnumerator(0x80000000, 5, INT_MAX, nullptr, made.Out()), S_OK);
    ComPtr<IEnumEventEx> events = made.As<IEnumEventEx>();
    ASSERT_TRUE(events);
    std::vector<uint8_t> buffer(48 * 4);
    int32_t count = 0, position = 0;
    ASSERT_TRUE(SUCCEEDED(events->Next(static_cast<int32_t>(buffer.size()), INT_MAX, buffer.data(),
                                       &count, &position)));
    ASSERT_EQ(count, 1) << "the source's reader starts at tick 5";
    EXPECT_EQ(buffer[0], 6);
    events.Reset();
    made.Reset();
    factory.Reset();
    // The loop below expects an empty pointer after each refusal, so the source from the good call
    // has to go first.
    source.Reset();

    struct Case {
      const char* what;
      uint32_t kind;
      int32_t record, index;
    } refused[] = {
        {"a recorded channel", Kymora::kRecordedChannelRefKind, 0, 0},
        {"a record that does not exist", Kymora::kCalculationRefKind, 1, 0},
        {"a calculation that does not exist", Kymora::kCalculationRefKind, 0, 1},
        {"a negative index", Kymora::kCalculationRefKind, 0, -1},
    };
    // Each case changes one argument of the call that succeeded above: the kind, the record or the
    // index.
    for (const Case& c : refused) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(data->GetCalculationEventSource(c.kind, c.record, c.index, source.Out()),
                E_INVALIDARG);
      EXPECT_FALSE(source);
    }
  }
  loader.Shutdown();
}

}  // namespace
