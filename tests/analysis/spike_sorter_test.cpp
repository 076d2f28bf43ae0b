#include "analysis/detection/spike_sorter.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/detection/detector_enumerator.h"
#include "analysis/detection/detector_params.h"
#include "analysis/detection/spike_detector.h"
#include "analysis/detection/spike_store_id.h"
#include "analysis/spike_data.h"
#include "host/recording/float_sample_source.h"
#include "tests/analysis/fake_analysis_host.h"

namespace {

using neuvane_test::FakeDocument;
using neuvane_test::FakeHostContext;

// Child data of the spike store's type that is not the module's store.
class ForeignChildData : public platform::ComObject<ForeignChildData, IKymoDataChildData> {
 public:
  HRESULT GetTypeId(uint32_t* out) override {
    *out = Neuvane::GetSpikeDataTypeId();
    return S_OK;
  }
  HRESULT Clone(void*, void*, void*, void*, IKymoDataChildData** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT HostOperation5() override { return 0; }
  HRESULT HostOperation6() override { return 0; }
  HRESULT HostOperation7() override { return 0; }
};

class SpikeSorterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    neuvane_test::FakeProgressClass::Instance();  // the framework, for the type id
    document.recording->records.push_back({0.001, 0.0, {}});
    store = Neuvane::SpikeData::Make(&document);
  }

  FakeDocument document;
  ComPtr<Neuvane::SpikeData> store;
  ComPtr<FakeHostContext> context = FakeHostContext::Make();
};

TEST_F(SpikeSorterTest, FindsTheStoreAttachedToTheRecordingAndHoldsIt) {
  context->container->child = ComPtr<IUnknown>(static_cast<IKymoDataChildData*>(store.Get()));
  const ULONG before = store->RefCount();
  {
    const Neuvane::SpikeStoreRef found = Neuvane::FindSpikeStore(context.Get());
    EXPECT_EQ(found.Get(), static_cast<Neuvane::SpikeSorter*>(store.Get()));
    EXPECT_EQ(context->container->askedType, Neuvane::GetSpikeDataTypeId());
    EXPECT_EQ(store->RefCount(), before + 1) << "the detector holds the store it found";
    const Neuvane::SpikeStoreRef copy = found;
    EXPECT_EQ(store->RefCount(), before + 2);
  }
  EXPECT_EQ(store->RefCount(), before);
  EXPECT_EQ(context->RefCount(), 1u);
  EXPECT_EQ(context->container->RefCount(), 1u);
}

TEST_F(SpikeSorterTest, NoStoreBehindTheContext) {
  EXPECT_EQ(Neuvane::FindSpikeStore(nullptr).Get(), nullptr);
  EXPECT_EQ(Neuvane::FindSpikeStore(context.Get()).Get(), nullptr) << "no child data";
  context->container->child = ComPtr<IUnknown>(ForeignChildData::Create());
  context->container->child->Release();  // Create's reference
  EXPECT_EQ(Neuvane::FindSpikeStore(context.Get()).Get(), nullptr) << "not the module's store";
  context->container.Reset();
  EXPECT_EQ(Neuvane::FindSpikeStore(context.Get()).Get(), nullptr) << "no container";
}

// The detector's set-up over a context that holds the store: its spikes leave measured and
// sorted, and the store outlives its document's reference while the detector holds it.
TEST_F(SpikeSorterTest, TheDetectorSortsWithTheStoreItFound) {
  context->container->child = ComPtr<IUnknown>(static_cast<IKymoDataChildData*>(store.Get()));
  // A contour from 1 to 3 ms wide and 3 to 5 high takes the spike below.
  const int32_t unit = store->AddContourUnit(3, {1, 3, 3, 1}, {3, 3, 5, 5});
  store->FindUnit(unit)->colour = 0x4455;

  std::vector<float> samples = {0, 0, 0, 0, 1, 4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  ComPtr<Kymora::FloatSampleSource> source = Kymora::FloatSampleSource::Make(
      std::make_shared<const std::vector<float>>(samples), 0.001);
  Neuvane::DetEx_EventDetectorParams params;
  params.height = 0.5;
  params.pretriggerTime = 0.003;
  params.totalTriggerTime = 0.008;
  params.sourceChannelIndex = 3;
  params.hostContext = context.Get();
  params.secondsPerTick = 0.001;
  IUnknown* sources[] = {static_cast<IFloatSampleSource*>(source.Get())};
  params.SetupSources(1, sources);
  ASSERT_EQ(params.spikeStore.Get(), static_cast<Neuvane::SpikeSorter*>(store.Get()));
  params.FirstSource()->SetStopTick(16);
  params.FirstSource()->Seek(0);

  IKymoDataChildData* raw = store.Get();
  store.Reset();
  context->container->child.Reset();
  // Only the detector holds the store now.
  EXPECT_EQ(static_cast<Neuvane::SpikeData*>(raw)->RefCount(), 1u);

  Neuvane::DetEx_DetectorState state(0);
  state.runEnd = INT32_MAX;
  Neuvane::SpikeEvent event;
  ASSERT_TRUE(Neuvane::DetectStep(state, params, event));
  // Half height 2 is crossed at ticks 3 1/3 and 5 2/3.
  EXPECT_EQ(event.tick, 4);
  EXPECT_EQ(event.height, 4.0);
  EXPECT_NEAR(event.width, 0.001 * 7 / 3, 1e-12);
  EXPECT_EQ(event.sourceChannelIndex, 3);
  EXPECT_EQ(event.unit, unit);
  EXPECT_EQ(event.colour, 0x4455u);
  params.ReleaseSources();
}

// The whole road: the host creates a "SpikeDet" enumerator with its recording object as the
// context, in which the document's store is attached; the events it serves are measured and
// sorted, a manual assignment decides before the units.
TEST_F(SpikeSorterTest, AnEnumeratorOverARecordingWithAStoreServesSortedSpikes) {
  context->container->child = ComPtr<IUnknown>(static_cast<IKymoDataChildData*>(store.Get()));
  const int32_t unit = store->AddContourUnit(3, {1, 3, 3, 1}, {3, 3, 5, 5});
  store->FindUnit(unit)->colour = 0x4455;
  // The second spike, at tick 14, was excluded by hand.
  store->SetManualAssignment(3, {14, 0}, -1, 1);

  std::vector<float> samples(30, 0.0f);
  for (int32_t at : {4, 14}) {
    samples[at] = 1;
    samples[at + 1] = samples[at + 2] = 4;
    samples[at + 3] = 1;
  }
  ComPtr<Kymora::FloatSampleSource> source = Kymora::FloatSampleSource::Make(
      std::make_shared<const std::vector<float>>(samples), 0.001);

  Neuvane::SpikeDetClass detectorClass{&Neuvane::spikeDetDescriptor};
  ComPtr<ICalcEnum> enumerator;
  ASSERT_EQ(detectorClass.CreateInstance(context.Get(), enumerator.Out()), S_OK);
  int32_t flags = 0;
  const QMK::String text(u"SpikeDet 0 0.5 0.003 0.008 3 0 0 0 0 2147483647 2147483647");
  ASSERT_EQ(enumerator->SetParameters(text.Rep(), &flags), S_OK);
  IUnknown* sources[] = {static_cast<IFloatSampleSource*>(source.Get())};
  ASSERT_EQ(enumerator->Setup(0, 1, sources, nullptr, 0.001, 0), S_OK);
  ComPtr<IEnumEventEx> events = enumerator.As<IEnumEventEx>();
  ASSERT_TRUE(events);

  std::vector<uint8_t> buffer(10 * Neuvane::SpikeEvent::kSize);
  int32_t count = 0, position = 0;
  ASSERT_TRUE(SUCCEEDED(events->Next(static_cast<int32_t>(buffer.size()), INT32_MAX,
                                     buffer.data(), &count, &position)));
  ASSERT_EQ(count, 2);
  const auto at = [&](int32_t i) {
    return Neuvane::SpikeEvent::FromBytes(std::span<const uint8_t, Neuvane::SpikeEvent::kSize>(
        buffer.data() + static_cast<size_t>(i) * Neuvane::SpikeEvent::kSize,
        Neuvane::SpikeEvent::kSize));
  };
  const Neuvane::SpikeEvent first = at(0);
  EXPECT_EQ(first.tick, 4);
  EXPECT_EQ(first.height, 4.0);
  EXPECT_NEAR(first.width, 0.001 * 7 / 3, 1e-12);
  EXPECT_EQ(first.unit, unit);
  EXPECT_EQ(first.colour, 0x4455u);
  const Neuvane::SpikeEvent second = at(1);
  EXPECT_EQ(second.tick, 14);
  EXPECT_EQ(second.height, 4.0) << "measured, though assigned by hand";
  EXPECT_EQ(second.unit, -1);
  EXPECT_EQ(second.colour, Neuvane::kUnassignedColour);
  // The assignment matched: from now on it tolerates half of the 8-sample window.
  EXPECT_EQ(store->ManualAssignmentList()[0].tolerance, 4);

  enumerator->ReleaseSources();
  enumerator.Reset();
  events.Reset();
  context->container->child.Reset();
  EXPECT_EQ(store->RefCount(), 1u) << "the enumerator let go of the store";
}

}  // namespace
