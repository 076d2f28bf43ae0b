// What the host's recording offers module documents beyond samples and calculations
// (host/recording_data.h, host/recording_document.h): online sinks, persist objects, the data
// pad, the names of channels and calculations with their display names and references, and
// channel objects that count events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/recording_data.h"
#include "host/recording_document.h"
#include "platform/com/com_object.h"
#include "sdk/data_pad.h"
#include "sdk/online_data_sink.h"

namespace {

// Serves where a sink's identity and reference count are all that matters: every method answers
// E_NOTIMPL.
class FakeSink final : public platform::ComObject<FakeSink, IOnlineDataSink> {
 public:
  HRESULT CanSample(IQMKString**, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT OnSamplingStarted() override { return E_NOTIMPL; }
  HRESULT OnBlockStarted(uint32_t, uint32_t, int32_t, const void*, uint64_t, int32_t,
                         VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT OnDataArrived(int32_t) override { return E_NOTIMPL; }
  HRESULT OnBlockEnded(uint32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT OnSamplingStopped() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT OnSamplingInfo(IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetFixedValue(int32_t*) override { return E_NOTIMPL; }
  HRESULT QueryOnlineRequirement(uint32_t, uint32_t, uint32_t, int32_t*) override {
    return E_NOTIMPL;
  }
};

// Gives out the class ID it was made with, from which the registry is expected to form the
// object's name. Loading and saving are refused.
class FakePersist final : public platform::ComObject<FakePersist, IPersistStreamInit> {
 public:
  explicit FakePersist(const CLSID& id) : id_(id) {}
  HRESULT GetClassID(CLSID* out) override {
    *out = id_;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT InitNew() override { return E_NOTIMPL; }

 private:
  CLSID id_;
};

// Channel b has no samples. The ones in channel a are what the calculations below find: at samples
// 2 and 6 of the first record and at 1, 4 and 7 of the second, five events in all. Samples are 1
// ms apart, and the second record starts at 1 s.
Kymora::Recording TwoChannels() {
  Kymora::Recording recording({{"a", "V", 8}, {"b", "V", 8}});
  recording.AddRecord({0.001, 0.0}, {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}});
  recording.AddRecord({0.001, 1.0}, {{0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, {}});
  return recording;
}

TEST(RecordingObject, KeepsEachSinkOnceUntilItIsUnregistered) {
  const Kymora::Recording recording = TwoChannels();
  ComPtr<Kymora::RecordingObject> object = Kymora::RecordingObject::Make(recording, nullptr);
  ComPtr<IOnlineDataSource> source =
      ComPtr<IRecordingObject>(object.Get()).As<IOnlineDataSource>();
  ASSERT_TRUE(source);
  ComPtr<FakeSink> sink(new FakeSink);
  EXPECT_EQ(source->RegisterSink(sink.Get()), S_OK);
  // Registering the same sink again is no error, but S_FALSE tells that nothing was added. No
  // further reference is taken: the count of 2 is one for sink and one for the recording object.
  EXPECT_EQ(source->RegisterSink(sink.Get()), S_FALSE);
  EXPECT_EQ(source->RegisterSink(nullptr), E_POINTER);
  EXPECT_EQ(sink->RefCount(), 2u) << "held once";
  EXPECT_EQ(object->Sinks(), (std::vector<IOnlineDataSink*>{sink.Get()}));
  EXPECT_EQ(source->UnregisterSink(sink.Get()), S_OK);
  EXPECT_EQ(sink->RefCount(), 1u);
  EXPECT_EQ(source->UnregisterSink(sink.Get()), S_FALSE);
  EXPECT_TRUE(object->Sinks().empty());
}

TEST(RecordingDocument, KeepsOnePersistObjectPerDocumentUntilTheDocumentsClose) {
  ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(TwoChannels());
  ComPtr<IHostPersistRegistry> registry =
      ComPtr<IKymoDataDocument>(host.Get()).As<IHostPersistRegistry>();
  ASSERT_TRUE(registry);
  constexpr CLSID kClass = MakeGuid("{11111111-2222-3333-4444-555555555555}");
  ComPtr<FakePersist> first(new FakePersist(kClass));
  ComPtr<FakePersist> second(new FakePersist(kClass));
  ComPtr<FakePersist> other(new FakePersist(kClass));
  // These addresses serve to tell two documents apart. No object lies behind them, so the registry
  // must not call through them.
  auto* documentA = reinterpret_cast<IHostDocument*>(0x10);
  auto* documentB = reinterpret_cast<IHostDocument*>(0x20);

  BSTR name = nullptr;
  ASSERT_EQ(registry->RegisterPersistObject(documentA, 0, first.Get(), 0, 0, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"{11111111-2222-3333-4444-555555555555}");
  SysFreeString(name);
  // The same document and class ID again: second takes the place of first instead of joining it.
  // The object of the same class under documentB is kept beside it.
  EXPECT_EQ(registry->RegisterPersistObject(documentA, 0, second.Get(), 0, 0, &name), S_OK);
  SysFreeString(name);
  EXPECT_EQ(registry->RegisterPersistObject(documentB, 0, other.Get(), 0, 0, nullptr), S_OK);
  EXPECT_EQ(registry->RegisterPersistObject(documentB, 0, nullptr, 0, 0, &name), E_POINTER);
  // Until the refused call, name still held the address of the string freed above, so null here
  // shows that the call cleared it.
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(host->PersistObjects(),
            (std::vector<IPersistStreamInit*>{second.Get(), other.Get()}));
  EXPECT_EQ(first->RefCount(), 1u) << "replaced and let go";
  host->CloseModuleDocuments();
  EXPECT_TRUE(host->PersistObjects().empty());
  EXPECT_EQ(second->RefCount(), 1u);
}

TEST(RecordingDocument, HandsOutTheDataPadUnderItsFamilysTypeId) {
  ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(TwoChannels());
  ComPtr<IHostDocument> document = ComPtr<IKymoDataDocument>(host.Get()).As<IHostDocument>();
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  ASSERT_TRUE(ids);
  uint32_t number = 0;
  // The registry gives a family's GUID a class number; the type ID that GetHostService takes has
  // that number in its upper 16 bits.
  ASSERT_EQ(ids->GetClassNumber(&kDataPadServiceFamily, &number), S_OK);
  ComPtr<IUnknown> service;
  ASSERT_EQ(document->GetHostService(number << 16, 0, service.Out()), S_OK);
  ComPtr<IDataPadService> pad = service.As<IDataPadService>();
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->ValuesChanged(0x00420000, 1), S_OK);
  EXPECT_EQ(host->DataPad().Changes(),
            (std::vector<Kymora::DataPadService::Change>{{0x00420000, 1}}));
  uint32_t other = 0;
  const GUID otherFamily = MakeGuid("{6A1D2F3E-4B5C-4D6E-8F70-8192A3B4C5D6}");
  // This family gets a number as well, so the refusal that follows comes from the document, which
  // has no service for it, and not from the registry.
  ASSERT_EQ(ids->GetClassNumber(&otherFamily, &other), S_OK);
  EXPECT_EQ(document->GetHostService(other << 16, 0, service.Out()), E_INVALIDARG);
  EXPECT_FALSE(service);
  EXPECT_EQ(document->GetHostService(0, 0, service.Out()), E_INVALIDARG);
}

// Reads the names as a caller of the enumerator would: Reset, then Next in batches of three until
// it answers other than S_OK. That last batch can still hold names, so its entries are taken
// before the loop ends: four names come as three, then one. Without an enumerator the result is
// empty.
std::vector<std::u16string> Names(IChannelCalculationService* service) {
  ComPtr<IUnknown> object;
  EXPECT_EQ(service->GetNameEnumerator(kAllChannelNames, object.Out()), S_OK);
  ComPtr<IChannelNameEnum> names = object.As<IChannelNameEnum>();
  std::vector<std::u16string> read;
  if (!names) return read;
  // Starts as -1 so that a Reset that writes nothing is noticed.
  int32_t position = -1;
  EXPECT_EQ(names->Reset(&position), S_OK);
  EXPECT_EQ(position, 0);
  IQMKString* batch[3] = {};
  uint32_t fetched = 0;
  HRESULT hr = S_OK;
  do {
    hr = names->Next(3, batch, &fetched);
    for (uint32_t i = 0; i < fetched; ++i) {
      QMK::String text;
      text.Attach(batch[i]);
      read.emplace_back(text.View());
    }
  } while (hr == S_OK);
  return read;
}

// Counts a channel's events over all records by way of its channel object. The result -1 stands
// for a failure at any step: no such channel, an object without IEventChannel, or a failed count.
// A channel that merely has no events gives 0.
int32_t EventCount(IHostChannelSource* channels, ChannelRef ref) {
  ComPtr<IUnknown> object;
  if (FAILED(channels->GetChannelObject(ref, object.Out()))) return -1;
  ComPtr<IEventChannel> events = object.As<IEventChannel>();
  int32_t count = -1;
  if (!events || FAILED(events->GetEventCount(0, &count))) return -1;
  return count;
}

// Calculations come from the engine with the module's "SpikeDet" registered.
TEST(RecordingData, NamesChannelsAndCalculationsAndCountsTheirEvents) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  Kymora::Recording recording = TwoChannels();
  {
    // The engine and the objects built on it live in this block so that they are gone before
    // loader.Shutdown() runs: they work with the module's SpikeDet.
    Kymora::CalcEngine engine(recording);
    // The two calculations differ in their second argument alone: with 0.5 the samples of 1 in
    // channel a give events, with 5 none is found.
    engine.AddCalculation("det", "SpikeDet(ch1, 0.5, 0, 0.001, 0, 0, 0, -1, -1, -1, -1)");
    engine.AddCalculation("none", "SpikeDet(ch1, 5, 0, 0.001, 0, 0, 0, -1, -1, -1, -1)");
    ComPtr<Kymora::RecordingObject> object = Kymora::RecordingObject::Make(recording, &engine);
    Kymora::RecordingData& data = object->Data();
    IChannelCalculationService* service = &data;

    EXPECT_EQ(Names(service), (std::vector<std::u16string>{u"a", u"b", u"det", u"none"}));
    ComPtr<IUnknown> none;
    // A request with no kind of name chosen is refused, not answered with an empty list.
    EXPECT_EQ(service->GetNameEnumerator(0, none.Out()), E_INVALIDARG);

    struct Case {
      const char16_t* name;
      HRESULT result;
      ChannelRef ref;
    } cases[] = {
        {u"b", S_OK, {1, Kymora::kRecordedChannelRefKind}},
        {u"det", S_OK, Kymora::CalculationRef(0)},
        {u"zzz", E_INVALIDARG, kNoChannel},
        {u"", E_INVALIDARG, kNoChannel},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
      // Filled beforehand, so that a refused name has to set kNoChannel itself.
      ChannelRef ref{7, 7};
      EXPECT_EQ(service->GetRefOfName(nullptr, QMK::String(c.name).Rep(), &ref), c.result);
      EXPECT_EQ(ref, c.ref);
      IQMKString* shown = nullptr;
      EXPECT_EQ(service->GetDisplayName(nullptr, QMK::String(c.name).Rep(), &shown), c.result);
      QMK::String text;
      text.Attach(shown);
      EXPECT_EQ(text.View(), c.result == S_OK ? std::u16string_view(c.name) : u"");
    }

    // A renamed calculation is listed, found and shown under its new title.
    ASSERT_EQ(service->Rename(nullptr, QMK::String(u"det").Rep(), QMK::String(u"Spikes").Rep()),
              S_OK);
    EXPECT_EQ(Names(service), (std::vector<std::u16string>{u"a", u"b", u"Spikes", u"none"}));

    // Counting reads enumerators of its own: a reader the host handed out keeps its place.
    const size_t expected = engine.ReadEvents(0, 0).size() + engine.ReadEvents(0, 1).size();
    EXPECT_EQ(expected, 5u);
    IUnknown* reader = nullptr;
    // A reader of the events of calculation 0, kept open across the count below. Its kind is that
    // of calculations with the reader bit added.
    ASSERT_EQ(data.CreateEventEnumerator(Kymora::kCalculationRefKind | Kymora::kEventReaderKindBit,
                                         0, 0x40000000, {0, 0}, INT32_MAX, 0, &reader),
              S_OK);
    ComPtr<IEnumEventEx> events = ComPtr<IEnumEventEx>::Adopt(static_cast<IEnumEventEx*>(reader));
    std::vector<uint8_t> buffer(48);
    int32_t count = 0, position = 0;
    ASSERT_TRUE(SUCCEEDED(events->Next(48, INT32_MAX, buffer.data(), &count, &position)));
    ASSERT_EQ(count, 1);
    // The event's data begins with its position in samples: 2, the place of the first 1 in record
    // 0.
    EXPECT_EQ(buffer[0], 2);
    ComPtr<IHostChannelSource> channels =
        ComPtr<IRecordingObject>(object.Get()).As<IHostChannelSource>();
    ASSERT_TRUE(channels);
    // This count goes through both records between two reads of the open reader. The next read
    // must still give sample 6, the second event of record 0; had the count moved this reader, it
    // would give another event or none.
    EXPECT_EQ(EventCount(channels.Get(), Kymora::CalculationRef(0)), 5);
    ASSERT_TRUE(SUCCEEDED(events->Next(48, INT32_MAX, buffer.data(), &count, &position)));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(buffer[0], 6) << "the next event after the count";
    EXPECT_EQ(EventCount(&data, Kymora::CalculationRef(0)), 5) << "the data answers alike";
    EXPECT_EQ(EventCount(channels.Get(), Kymora::CalculationRef(1)), 0);
    // A recorded channel that exists answers with 0 events, whereas index 2 lies past the end of
    // both the two channels and the two calculations and fails.
    EXPECT_EQ(EventCount(channels.Get(), {0, Kymora::kRecordedChannelRefKind}), 0);
    EXPECT_EQ(EventCount(channels.Get(), {2, Kymora::kRecordedChannelRefKind}), -1);
    EXPECT_EQ(EventCount(channels.Get(), Kymora::CalculationRef(2)), -1);
    EXPECT_EQ(EventCount(channels.Get(), kNoChannel), -1);
  }
  loader.Shutdown();
}

std::u16string Take(IQMKString* text) {
  QMK::String held;
  held.Attach(text);
  // The copy is made while held still keeps the characters that its view refers to.
  return std::u16string(held.View());
}

// The host data source an event draw class is handed: the channels' units texts, and the
// recording object whose container holds the child data.
TEST(RecordingData, IsTheHostDataSourceOfEventDrawClasses) {
  // Prefix 7 makes "V" read as mV, while 8 adds nothing, so channel b, which has no units, gives
  // an empty text.
  Kymora::Recording recording({{"a", "V", 7}, {"b", "", 8}});
  recording.AddRecord({0.001, 0.0}, {{0, 0}, {}});
  ComPtr<Kymora::RecordingObject> object = Kymora::RecordingObject::Make(recording, nullptr);
  ComPtr<Kymora::RecordingData> data(&object->Data());
  // The recording has one record and two channels, so record 1 and the channels 2 and -1 are out
  // of range. Channel b shows that a missing unit is no error: it answers S_OK with an empty text,
  // unlike the refusals.
  struct Case {
    uint32_t property;
    int32_t record;
    int32_t channel;
    HRESULT result;
    const char16_t* text;
  } cases[] = {
      {kChannelUnitsTextProperty, 0, 0, S_OK, u"mV"},
      {kChannelUnitsTextProperty, 0, 1, S_OK, u""},
      {kChannelUnitsTextProperty, 0, 2, E_INVALIDARG, u""},
      {kChannelUnitsTextProperty, 0, -1, E_INVALIDARG, u""},
      {kChannelUnitsTextProperty, 1, 0, E_INVALIDARG, u""},
      {0xC0002000, 0, 0, E_INVALIDARG, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.property << " " << c.record << " " << c.channel);
    IQMKString* text = nullptr;
    EXPECT_EQ(data->GetChannelText(c.property, c.record, c.channel, &text), c.result);
    EXPECT_EQ(Take(text), c.text);
  }
  EXPECT_EQ(data->GetChannelText(kChannelUnitsTextProperty, 0, 0, nullptr), E_POINTER);

  ComPtr<IRecordingObject> found;
  // The query leads from the data to the recording object that holds it, and asking that object
  // for IRecordingData leads back to the same data.
  ASSERT_EQ(data->QueryInterface(IRecordingObject::kIid, found.OutVoid()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<IRecordingObject*>(object.Get()));
  ComPtr<IRecordingData> back = found.As<IRecordingData>();
  EXPECT_EQ(back.Get(), static_cast<IRecordingData*>(data.Get()));
  // These must go before object does: found has a reference of its own, which would keep the
  // recording object alive past object.Reset().
  back.Reset();
  found.Reset();
  // Data that outlives its recording object answers none.
  object.Reset();
  EXPECT_EQ(data->QueryInterface(IRecordingObject::kIid, found.OutVoid()), E_NOINTERFACE);
  EXPECT_EQ(found.Get(), nullptr);
}

// The engine's listing describes each event through the draw class of the events' type, with
// the data source it was given.
TEST(CalcEngine, ListsEventsWithTheirDrawClassesColourAndText) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  Kymora::Recording recording = TwoChannels();
  {
    Kymora::CalcEngine engine(recording);
    const int det =
        engine.AddCalculation("det", "SpikeDet(ch1, 0.5, 0, 0.001, 0, 0, 0, -1, -1, -1, -1)");
    // Read before the engine has a data source, so there is no units text: the blank before the
    // comma is where it would stand.
    for (const Kymora::CalcEvent& event : engine.ReadEvents(det, 0)) {
      EXPECT_EQ(event.colour, 0x808080u);
      EXPECT_EQ(event.description, "Spike: height = 0 , width = 0 ms") << "no data source";
    }
    ComPtr<Kymora::RecordingObject> object = Kymora::RecordingObject::Make(recording, &engine);
    // The object is built on the engine, and the engine is then given the object's data. Record 1
    // is read after that, so its three events show the unit V of channel a.
    engine.UseDataSource(&object->Data());
    const std::vector<Kymora::CalcEvent> events = engine.ReadEvents(det, 1);
    ASSERT_EQ(events.size(), 3u);
    for (const Kymora::CalcEvent& event : events) {
      EXPECT_EQ(event.colour, 0x808080u);
      EXPECT_EQ(event.description, "Spike: height = 0 V, width = 0 ms");
    }
  }
  loader.Shutdown();
}

}  // namespace
