/*
 * Checks how FloatExWrapper turns a host's float samples into a run of contiguous ticks: reading
 * in blocks, stopping, seeking, and giving zeros when there is no host source to read. A scripted
 * host serves a ramp whose sample values equal their ticks; Drain() pulls samples until the reader
 * has no more to give, and ExpectTicksMatchRamp() compares tick with value, so a lost, repeated or
 * misplaced sample shows up. The host's own records of requests, skips and position tell whether
 * the reader went to it. Buffer and host position are separate state: a seek may be served from
 * the buffer alone, and the host may be moved while the buffer stays.
 */
#include "analysis/detection/source_reader.h"

#include <gtest/gtest.h>

#include <numeric>

#include "sdk/calc_enum.h"
#include "tests/analysis/scripted_sample_source.h"

namespace {

using EEH::FloatExWrapper;
using neuvane_test::ScriptedSampleSource;

// Sample n has the value n. Floats hold whole numbers exactly up to 2^24, far above the lengths
// used here, so exact comparison works.
std::vector<float> Ramp(size_t n) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), 0.0f);
  return v;
}

// Reads every sample the reader hands out, as the detection step does: (tick, sample) pairs.
std::vector<std::pair<int32_t, float>> Drain(FloatExWrapper& r, size_t limit = 1 << 20) {
  std::vector<std::pair<int32_t, float>> out;
  if (!r.HasData()) return out;
  // An empty buffer ends the loop even when the reader is not exhausted, so a caller can drain
  // again later. The limit leaves the reader in the middle of its run.
  while (out.size() < limit && !r.IsExhausted() && r.InBuffer()) {
    out.emplace_back(r.GetPosition(), r.CurrentSample());
    r.Advance();
  }
  return out;
}

// Samples of a ramp are their own ticks, so every pair must agree.
void ExpectTicksMatchRamp(const std::vector<std::pair<int32_t, float>>& read, int32_t first,
                          size_t count) {
  // A fatal assertion in a helper returns from the helper only, and the calling test goes on. Here
  // it keeps a wrong count out of the loop.
  ASSERT_EQ(read.size(), count);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].first, first + static_cast<int32_t>(i));
    EXPECT_EQ(read[i].second, static_cast<float>(read[i].first));
  }
}

TEST(SourceReader, ReadsBlocksUpToTheStopTickThenIsExhausted) {
  auto host = ScriptedSampleSource::Make(Ramp(5000));
  FloatExWrapper r(host.Get());
  r.SetStopTick(1025);
  ExpectTicksMatchRamp(Drain(r), 0, 1025);
  EXPECT_TRUE(r.IsExhausted());
  // A request is cut to what is left before the stop: 1025 ticks are asked for as 1024 and then 1.
  // The stop tick itself is not read.
  EXPECT_EQ(host->asked, (std::vector<int>{1024, 1}));
  EXPECT_EQ(r.GetPosition(), 1025);
}

TEST(SourceReader, ShortReadsKeepTicksContiguous) {
  auto host = ScriptedSampleSource::Make(Ramp(100));
  // 100 samples at 7 a read take fourteen full reads and one of 2, so ticks must move by the count
  // delivered, not the count asked for.
  host->maxRead = 7;
  FloatExWrapper r(host.Get());
  ExpectTicksMatchRamp(Drain(r), 0, 100);
  EXPECT_TRUE(r.IsExhausted());
}

TEST(SourceReader, NoSamplesWithSOkIsNotTheEnd) {
  auto host = ScriptedSampleSource::Make(Ramp(10));
  // The first read gives 4 samples and the second none with a success code. The reader must pause
  // at tick 4 without marking itself exhausted.
  host->script = {4, ScriptedSampleSource::kNoSamples};
  FloatExWrapper r(host.Get());
  ExpectTicksMatchRamp(Drain(r), 0, 4);
  EXPECT_FALSE(r.IsExhausted());
  EXPECT_EQ(r.GetPosition(), 4);
  // A later run tries again and goes on where it stopped.
  ExpectTicksMatchRamp(Drain(r), 4, 6);
  EXPECT_TRUE(r.IsExhausted());
}

TEST(SourceReader, GrowingSourceIsReadOnAfterItGrew) {
  auto host = ScriptedSampleSource::Make(Ramp(3));
  host->growing = true;
  FloatExWrapper r(host.Get());
  ExpectTicksMatchRamp(Drain(r), 0, 3);
  EXPECT_FALSE(r.IsExhausted());
  host->samples = Ramp(8);
  ExpectTicksMatchRamp(Drain(r), 3, 5);
  host->growing = false;
  // Exhaustion is only learned by asking the host again. After tick 7 the reader merely has
  // nothing buffered; once the source no longer grows, HasData() asks and finds the end.
  EXPECT_FALSE(r.HasData());
  EXPECT_TRUE(r.IsExhausted());
}

TEST(SourceReader, CountsReportedBeyondTheRequestAreClamped) {
  auto host = ScriptedSampleSource::Make(Ramp(3000));
  host->overReport = 5000;
  FloatExWrapper r(host.Get());
  r.SetStopTick(1500);
  ASSERT_TRUE(r.HasData());
  // The host claims more than it was asked for. Taking that count at its word would run past the
  // block of 1024 samples.
  EXPECT_EQ(r.Unread().size(), 1024u);
  ExpectTicksMatchRamp(Drain(r), 0, 1500);
}

TEST(SourceReader, NegativeCountsDeliverNothing) {
  auto host = ScriptedSampleSource::Make(Ramp(10));
  host->overReport = -100;
  FloatExWrapper r(host.Get());
  EXPECT_FALSE(r.HasData());
}

TEST(SourceReader, SeekInsideTheBufferDoesNotCallTheHost) {
  auto host = ScriptedSampleSource::Make(Ramp(2000));
  FloatExWrapper r(host.Get());
  ASSERT_TRUE(r.HasData());
  // Taken after the first block is buffered, so a later difference can come only from the seeks.
  // Ticks 700 and 3 both lie within 0..1023, forwards and backwards.
  const int calls = host->HostCalls();
  r.Seek(700);
  EXPECT_EQ(r.GetPosition(), 700);
  EXPECT_EQ(r.CurrentSample(), 700.0f);
  r.Seek(3);
  EXPECT_EQ(r.CurrentSample(), 3.0f);
  EXPECT_EQ(host->HostCalls(), calls);
}

TEST(SourceReader, SeekToTheStopTickExhaustsWithoutTheHost) {
  auto host = ScriptedSampleSource::Make(Ramp(2000));
  FloatExWrapper r(host.Get());
  r.SetStopTick(500);
  ASSERT_TRUE(r.HasData());
  const int calls = host->HostCalls();
  r.Seek(500);
  EXPECT_TRUE(r.IsExhausted());
  EXPECT_EQ(r.GetPosition(), 500);
  // Advancing at the stop reports false and must not reach the host either.
  EXPECT_FALSE(r.Advance());
  EXPECT_EQ(host->HostCalls(), calls);
  // Back below the stop: the reader moves the host and reads again.
  r.Seek(10);
  EXPECT_FALSE(r.IsExhausted());
  ExpectTicksMatchRamp(Drain(r), 10, 490);
}

TEST(SourceReader, SeekOutsideTheBufferMovesTheHost) {
  auto host = ScriptedSampleSource::Make(Ramp(5000));
  FloatExWrapper r(host.Get());
  ASSERT_TRUE(r.HasData());
  r.Seek(3000);
  EXPECT_EQ(host->skips, 1);
  // The seek itself moves the host; the samples are still to be read from there, 3000 to 4999.
  EXPECT_EQ(host->Position(), 3000);
  ExpectTicksMatchRamp(Drain(r), 3000, 2000);
  r.Seek(100);
  ExpectTicksMatchRamp(Drain(r, 5), 100, 5);
}

TEST(SourceReader, SeekHostThenSeekIntoTheOldBufferReadsOnWithoutGap) {
  auto host = ScriptedSampleSource::Make(Ramp(4000));
  FloatExWrapper r(host.Get());
  ASSERT_TRUE(r.HasData());  // buffer holds ticks 0..1023, host at 1024
  r.SeekHost(3000);
  EXPECT_EQ(host->Position(), 3000);
  r.Seek(600);
  // Ticks 600..1023 give 424 samples from the buffer. The other 576 start at tick 1024 while the
  // host stands at 3000, so the reader has to move it back before reading on.
  const auto read = Drain(r, 1000);
  ExpectTicksMatchRamp(read, 600, 1000);
}

// A sample source that is itself a calculation: SeekHost goes to its Seek.
struct CalculatedSource : platform::ComObject<CalculatedSource, IFloatSampleSource, ICalcEnum> {
  std::vector<int32_t> seeks;
  int skips = 0;
  HRESULT GetSecondsPerTick(double*) override { return E_NOTIMPL; }
  HRESULT Skip(int32_t, int32_t*) override {
    ++skips;
    return S_OK;
  }
  HRESULT GetPosition(int32_t* tick) override {
    *tick = 0;
    return S_OK;
  }
  HRESULT GetLength(int32_t*) override { return E_NOTIMPL; }
  // Serves both interfaces' GetTimingInfo, which have one signature.
  HRESULT GetTimingInfo(EventTimingRecord*, int32_t, int32_t) override { return E_NOTIMPL; }
  // Delivers no samples; the test looks only at how the source is moved.
  HRESULT Read(int32_t, float*, int32_t* got) override {
    *got = 0;
    return S_FALSE;
  }
  HRESULT GetTypeId(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetClass(ICalcEnumClass2**) override { return E_NOTIMPL; }
  HRESULT SetParameters(IQMKString*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetParameters(IQMKString**) override { return E_NOTIMPL; }
  HRESULT Clone(IUnknown*, ICalcEnum**) override { return E_NOTIMPL; }
  HRESULT Setup(int32_t, uint32_t, IUnknown**, void*, double, int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT Seek(int32_t tick) override {
    seeks.push_back(tick);
    return S_OK;
  }
  HRESULT ReleaseSources() override { return E_NOTIMPL; }
  HRESULT GetFlags(void*, int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT InvalidateRecords(void*, void*, void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT MoveRecords(void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT GetSampleInfo(double*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetOutputFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetOutputTypeId(int32_t*) override { return E_NOTIMPL; }
};

TEST(SourceReader, SeekHostOnACalculationUsesItsSeek) {
  auto* calc = new CalculatedSource;
  // Adopt() takes over a reference without adding one, so the new object needs its own first.
  calc->InternalAddRef();
  ComPtr<IFloatSampleSource> holder = ComPtr<IFloatSampleSource>::Adopt(calc);
  FloatExWrapper r(static_cast<IFloatSampleSource*>(calc));
  ASSERT_TRUE(r.ReadsFromHost());
  r.SeekHost(1234);
  EXPECT_EQ(calc->seeks, (std::vector<int32_t>{1234}));
  EXPECT_EQ(calc->skips, 0);
}

TEST(SourceReader, StopTickLoweredBelowTheBufferHidesItsTail) {
  auto host = ScriptedSampleSource::Make(Ramp(4000));
  FloatExWrapper r(host.Get());
  ASSERT_TRUE(r.HasData());
  r.Seek(100);
  r.SetStopTick(200);
  // The buffer still holds ticks up to 1023, but only 100..199 may come out.
  ExpectTicksMatchRamp(Drain(r), 100, 100);
  EXPECT_TRUE(r.IsExhausted());
}

TEST(SourceReader, WithoutAHostSourceReadsZerosUpToTheStop) {
  FloatExWrapper r(nullptr);
  EXPECT_FALSE(r.ReadsFromHost());
  r.SetStopTick(5);
  r.Seek(2);
  EXPECT_TRUE(r.HasData());
  std::vector<int32_t> ticks;
  // The size limit ends the loop should the reader fail to exhaust at tick 5.
  while (!r.IsExhausted() && ticks.size() < 10) {
    EXPECT_EQ(r.CurrentSample(), 0.0f);
    ticks.push_back(r.GetPosition());
    r.Advance();
  }
  EXPECT_EQ(ticks, (std::vector<int32_t>{2, 3, 4}));
  r.Seek(1);
  EXPECT_FALSE(r.IsExhausted());
}

TEST(SourceReader, SourceWithoutFloatSamplesGetsAZeroReader) {
  struct Plain : platform::ComObject<Plain, IUnknown> {};
  ComPtr<IUnknown> plain = ComPtr<IUnknown>::Adopt(Plain::Create<Plain>());
  FloatExWrapper r(plain.Get());
  EXPECT_FALSE(r.ReadsFromHost());
  // No stop tick is set, so zeros are on offer from tick 0.
  EXPECT_TRUE(r.HasData());
  EXPECT_EQ(r.CurrentSample(), 0.0f);
  EXPECT_EQ(r.GetPosition(), 0);
}

TEST(SourceReader, TimingInfoPassesThroughOrIsOneOneZero) {
  auto host = ScriptedSampleSource::Make({});
  FloatExWrapper withHost(host.Get());
  EventTimingRecord record{};
  withHost.GetTimingInfo(&record, 7, 9);
  EXPECT_EQ(record.first, 7);
  EXPECT_EQ(record.second, 9);
  EXPECT_EQ(record.value, 2.5);
  FloatExWrapper without(nullptr);
  // The same record is used again, so the host's 7, 9 and 2.5 must be overwritten, not left
  // standing.
  without.GetTimingInfo(&record, 7, 9);
  EXPECT_EQ(record.first, 1);
  EXPECT_EQ(record.second, 1);
  EXPECT_EQ(record.value, 0.0);
  // A null record is accepted; returning without a crash is the whole check.
  without.GetTimingInfo(nullptr, 0, 0);
}

}  // namespace
