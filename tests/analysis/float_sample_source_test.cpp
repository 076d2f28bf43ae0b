// The host's record source, as the detector's reader sees it.
#include "host/recording/float_sample_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kymora::FloatSampleSource;

// The vector is shared, so a test can keep its own handle and append samples after the source has
// been made.
std::shared_ptr<std::vector<float>> Samples(std::vector<float> v) {
  return std::make_shared<std::vector<float>>(std::move(v));
}

// A short read is still a success: after 3 of 5 samples, asking for 4 gives the last 2 with S_OK.
// The end shows only on the next read, as S_FALSE with a count of 0.
TEST(FloatSampleSource, ReadsInPiecesAndEnds) {
  auto source = FloatSampleSource::Make(Samples({1, 2, 3, 4, 5}), 0.001);
  float buffer[4] = {};
  int32_t got = -1;
  EXPECT_EQ(source->Read(3, buffer, &got), S_OK);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(buffer[2], 3.0f);
  EXPECT_EQ(source->Read(4, buffer, &got), S_OK);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(buffer[1], 5.0f);
  EXPECT_EQ(source->Read(4, buffer, &got), S_FALSE);
  EXPECT_EQ(got, 0);
  int32_t tick = -1;
  EXPECT_EQ(source->GetPosition(&tick), S_OK);
  EXPECT_EQ(tick, 5);
}

// NaN has to stay NaN when negated. It compares unequal to itself, so isnan does the check.
TEST(FloatSampleSource, NegatedSourceDeliversMinusX) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  auto source = FloatSampleSource::Make(Samples({1.5f, -2.0f, 0.0f, kNaN}), 0.001, true);
  float buffer[4] = {};
  int32_t got = 0;
  ASSERT_EQ(source->Read(4, buffer, &got), S_OK);
  ASSERT_EQ(got, 4);
  EXPECT_EQ(buffer[0], -1.5f);
  EXPECT_EQ(buffer[1], 2.0f);
  EXPECT_TRUE(std::isnan(buffer[3]));
}

TEST(FloatSampleSource, SkipStaysInsideTheRecord) {
  auto source = FloatSampleSource::Make(Samples({1, 2, 3, 4, 5}), 0.001);
  int32_t moved = 0;
  int32_t tick = 0;
  EXPECT_EQ(source->Skip(3, &moved), S_OK);
  EXPECT_EQ(moved, 3);
  // From tick 3 a skip of -10 stops at tick 0, and moved reports the distance really covered, -3.
  EXPECT_EQ(source->Skip(-10, &moved), S_OK);
  EXPECT_EQ(moved, -3);
  // The largest distances are held to the record as well: forward to tick 5, one past the last
  // sample, and back to tick 0. The count pointer of Skip may be null, unlike that of Read.
  EXPECT_EQ(source->Skip(INT32_MAX, &moved), S_OK);
  source->GetPosition(&tick);
  EXPECT_EQ(tick, 5);
  EXPECT_EQ(source->Skip(INT32_MIN, nullptr), S_OK);
  source->GetPosition(&tick);
  EXPECT_EQ(tick, 0);
}

// While the record grows, an empty read answers S_OK with a count of 0, meaning that a later read
// may deliver more. Once growing is switched off, the same position answers S_FALSE.
TEST(FloatSampleSource, GrowingRecordAnswersMoreMayCome) {
  auto samples = Samples({1, 2});
  auto source = FloatSampleSource::Make(samples, 0.001);
  source->SetGrowing(true);
  float buffer[4] = {};
  int32_t got = 0;
  EXPECT_EQ(source->Read(4, buffer, &got), S_OK);
  EXPECT_EQ(source->Read(4, buffer, &got), S_OK);
  EXPECT_EQ(got, 0);
  // push_back may move the vector's storage, so the source must reach its samples through the
  // vector and not through a saved data pointer.
  samples->push_back(3);
  EXPECT_EQ(source->Read(4, buffer, &got), S_OK);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(buffer[0], 3.0f);
  source->SetGrowing(false);
  EXPECT_EQ(source->Read(4, buffer, &got), S_FALSE);
}

TEST(FloatSampleSource, RefusesBadArguments) {
  auto source = FloatSampleSource::Make(Samples({1}), 0.002);
  float buffer[1];
  // Starts at 7 so that the refused read can be seen to set the count to 0.
  int32_t got = 7;
  EXPECT_EQ(source->Read(-1, buffer, &got), E_INVALIDARG);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(source->Read(1, nullptr, &got), E_POINTER);
  EXPECT_EQ(source->Read(1, buffer, nullptr), E_POINTER);
  double spt = 0;
  EXPECT_EQ(source->GetSecondsPerTick(&spt), S_OK);
  EXPECT_EQ(spt, 0.002);
  int32_t length = 0;
  EXPECT_EQ(source->GetLength(&length), S_OK);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(source->GetTimingInfo(nullptr, 0, 0), E_POINTER);
}

// The record is empty here, which must not keep the source from being made or from answering for
// its interfaces.
TEST(FloatSampleSource, AnswersItsInterface) {
  auto source = FloatSampleSource::Make(Samples({}), 0.001);
  ComPtr<IFloatSampleSource> asSource = source.As<IFloatSampleSource>();
  EXPECT_TRUE(asSource);
  ComPtr<IUnknown> unknown = source.As<IUnknown>();
  EXPECT_TRUE(unknown);
}

}  // namespace
