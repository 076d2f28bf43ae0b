// The analysis document (analysis/spike_doc.h) over the real host library and a synthetic
// recording: made through its class, its interfaces, the sink the recording keeps until the
// document closes, the settings and data-pad services it reaches, the spike store the host's
// detector calculations sort with, and its end.
#include "analysis/spike_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "analysis/detection/spike_measure.h"
#include "analysis/detection/spike_store_id.h"
#include "framework/msg_id.h"
#include "sdk/data_pad.h"
#include "tests/analysis/spike_doc_fixture.h"

namespace {

using neuvane_test::SpikeDocOverHost;
using Neuvane::SpikeDoc;

// Neither of these two ids may be answered: the interface test expects E_NOINTERFACE and a null
// pointer for both.
constexpr IID kRefusedDocumentIid = MakeGuid("{C60D5F9C-196E-4750-9450-251C268422D2}");
constexpr IID kUnknownIid = MakeGuid("{01234567-89AB-4CDE-8F01-23456789ABCD}");

TEST_F(SpikeDocOverHost, TheHostMakesOneDocumentPerRecordingThroughTheRegisteredClass) {
  // The checks in the loop run only for a matching name. Without this flag, a class that was never
  // registered would pass unnoticed.
  bool listed = false;
  for (const zeb::ClassObjectInfo& info : zeb::RegisteredClassObjects()) {
    if (info.name != u"Neuvane View Document") continue;
    listed = true;
    // The class number sits in the upper 16 bits and the lower 16 stay zero, so a class number of
    // 3 would give 0x00030000.
    EXPECT_EQ(info.typeId, uint32_t{ClassNumber<SpikeDocGUID>()} << 16);
    EXPECT_EQ(info.category, Neuvane::kSpikeDocCategory);
  }
  EXPECT_TRUE(listed);
  EXPECT_EQ(host->AttachModuleDocuments(), 0u) << "one document per recording";

  // What the document holds from the start.
  EXPECT_FALSE(doc->modified);
  EXPECT_FALSE(doc->registeredWithHost);
  EXPECT_FALSE(doc->settingsPersist.loaded);
  EXPECT_EQ(doc->dataPadUnit, -1);
  // Channels count from 0, so zero cannot mean "nothing selected"; INT32_MIN does, together with a
  // position of INT_MAX in both fields.
  EXPECT_EQ(doc->selectedSpikeChannel, INT32_MIN);
  EXPECT_EQ(doc->selectedSpikePos, (TickPosition{INT_MAX, INT_MAX}));
  ASSERT_NE(doc->settings, nullptr);
  EXPECT_TRUE(doc->settings->channelSettings.empty());
  for (const Neuvane::ViewSlot& slot : doc->views) EXPECT_EQ(slot.view, nullptr);
  for (const Neuvane::EventReader* reader :
       {&doc->spikeReader, &doc->stimulusReader, &doc->referenceReader}) {
    EXPECT_TRUE(reader->Idle());
    EXPECT_EQ(reader->limit, INT_MAX);
  }
  // The store is the recording's child data, and its owner is the document.
  ComPtr<IUnknown> child;
  ComPtr<IChannelContainer> container;
  ASSERT_EQ(host->Object().GetChannelContainer(container.Out()), S_OK);
  ASSERT_EQ(container->GetChildData(0, Neuvane::GetSpikeDataTypeId(), child.Out()), S_OK);
  // An object with several COM interfaces can hold more than one IUnknown part, each at its own
  // address. The cast names the base whose part the container is expected to hand out.
  EXPECT_EQ(child.Get(), static_cast<IUnknown*>(
                             static_cast<IKymoDataChildData*>(doc->spikeData.Get())));
  EXPECT_EQ(doc->spikeData->Owner(), static_cast<Neuvane::SpikeStoreOwner*>(doc));
}

TEST_F(SpikeDocOverHost, AnswersItsOwnInterfacesThenTheFrameworkDocumentsThenTheSink) {
  struct Case {
    const char* name;
    IID iid;
    const void* expected;  // null: refused
  } cases[] = {
      {"the marker", ISpikeDocInterface::kIid, static_cast<ISpikeDocInterface*>(doc)},
      {"IUnknown", IUnknown::kIid, static_cast<ICustomDocument2*>(doc)},
      {"ICustomDocument", ICustomDocument::kIid, static_cast<ICustomDocument2*>(doc)},
      {"ICustomDocument2", ICustomDocument2::kIid, static_cast<ICustomDocument2*>(doc)},
      {"IMessageHandler", IMessageHandler::kIid, static_cast<IMessageHandler*>(doc)},
      {"IZEBCommandHandler", IZEBCommandHandler::kIid, static_cast<IZEBCommandHandler*>(doc)},
      {"IObserver", IObserver::kIid, static_cast<IObserver*>(doc)},
      {"the framework document's", IHostDocument::kIid, doc->GetHostDocument()},
      {"the sink", IOnlineDataSink::kIid, static_cast<IOnlineDataSink*>(doc)},
      {"the refused one", kRefusedDocumentIid, nullptr},
      {"an unknown one", kUnknownIid, nullptr},
  };
  ASSERT_NE(doc->GetHostDocument(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG before = doc->RefCount();
    // The pointer starts out non-null so that a refusal has to be seen writing null into it.
    void* out = reinterpret_cast<void*>(1);
    const HRESULT hr = doc->QueryInterface(c.iid, &out);
    if (!c.expected) {
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    // The exact address matters, not just S_OK: each base of a multiply inherited object has its
    // own, and a pointer to the wrong one would call through the wrong method table.
    EXPECT_EQ(out, c.expected);
    // This holds for IHostDocument as well, although its pointer comes from GetHostDocument(): its
    // references count on the document too.
    EXPECT_EQ(doc->RefCount(), before + 1) << "one reference, on the document";
    // COM interfaces all begin with the methods of IUnknown, which is why Release can be called on
    // the untyped pointer whichever interface it is.
    static_cast<IUnknown*>(out)->Release();
  }
}

TEST_F(SpikeDocOverHost, TheRecordingKeepsTheSinkUntilTheDocumentCloses) {
  const std::vector<IOnlineDataSink*> sinks = host->Object().Sinks();
  ASSERT_EQ(sinks.size(), 1u);
  EXPECT_EQ(sinks[0], static_cast<IOnlineDataSink*>(doc));
  // Close lets go in both directions: the recording drops its sink, and the document forgets the
  // recording.
  EXPECT_EQ(doc->Close(), S_OK);
  EXPECT_TRUE(host->Object().Sinks().empty());
  EXPECT_EQ(doc->DataDocument(), nullptr);
  EXPECT_EQ(doc->Close(), S_OK) << "closing again does nothing";
}

// A document that tells the count it dies with.
class StampedDoc : public SpikeDoc {
 public:
  using SpikeDoc::SpikeDoc;
  // The count goes into a static member because the object no longer exists when the test reads
  // it.
  ~StampedDoc() override { diedWith = RefCount(); }
  static inline LONG diedWith = 0;
};

TEST_F(SpikeDocOverHost, TheLastReleaseStampsTheCountAndFreesTheDocument) {
  ComPtr<ZEBDocumentClass<StampedDoc>> stampedClass(
      new ZEBDocumentClass<StampedDoc>(u"Stamped", &Neuvane::kSpikeDocCategory, 1, 0));
  ComPtr<ICustomDocument> made;
  ASSERT_EQ(stampedClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()), 0,
                                         made.Out()),
            S_OK);
  // diedWith is shared by the tests that use StampedDoc, so a value left by an earlier one must be
  // cleared first.
  StampedDoc::diedWith = 0;
  // The recording's sink reference keeps the document alive until it closes.
  ICustomDocument* raw = made.Detach();
  // Two references exist at this point, the caller's and the sink's. Releasing the caller's leaves
  // 1, and the document lives on.
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(StampedDoc::diedWith, 0);
  // Close takes away the sink's reference. This extra one carries the count from 2 to 1 across
  // that call, so the Release after it is the last and answers 0.
  raw->AddRef();
  raw->Close();
  EXPECT_EQ(raw->Release(), 0u);
  // The destructor sees kDestroyedCount instead of 0, so the last Release sets the count before it
  // deletes the object.
  EXPECT_EQ(StampedDoc::diedWith, QMK::CComObjectRoot::kDestroyedCount);
}

TEST_F(SpikeDocOverHost, ADocumentHeldOnlyByItsSinkClosesWholeAndGoes) {
  ComPtr<ZEBDocumentClass<StampedDoc>> stampedClass(
      new ZEBDocumentClass<StampedDoc>(u"Stamped", &Neuvane::kSpikeDocCategory, 1, 0));
  ComPtr<ICustomDocument> made;
  ASSERT_EQ(stampedClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()), 0,
                                         made.Out()),
            S_OK);
  StampedDoc::diedWith = 0;
  ICustomDocument* raw = made.Detach();
  // Only the sink's reference is left, and raw no longer owns anything. Close has to keep the
  // object alive until its own work is done, and raw must not be used afterwards.
  raw->Release();
  // Letting go of the sink drops the last reference while Close runs.
  EXPECT_EQ(raw->Close(), S_OK);
  EXPECT_EQ(StampedDoc::diedWith, QMK::CComObjectRoot::kDestroyedCount);
}

TEST_F(SpikeDocOverHost, ModifiedDocumentsHandTheirSettingsToTheRecordingOnce) {
  doc->SetModified(false);
  EXPECT_FALSE(doc->registeredWithHost) << "false only sets the flag";
  EXPECT_TRUE(host->PersistObjects().empty());

  doc->SetModified(true);
  EXPECT_TRUE(doc->modified);
  EXPECT_TRUE(doc->registeredWithHost);
  ASSERT_EQ(host->PersistObjects().size(), 1u);
  IPersistStreamInit* persist = host->PersistObjects()[0];
  EXPECT_EQ(persist, static_cast<IPersistStreamInit*>(&doc->settingsPersist));
  CLSID classId{};
  EXPECT_EQ(persist->GetClassID(&classId), S_OK);
  EXPECT_EQ(classId, SpikeDocGUID);
  // IsDirty follows the modified flag. S_OK means changed and S_FALSE unchanged; both are success
  // codes, so the exact value has to be compared rather than tested with SUCCEEDED.
  EXPECT_EQ(persist->IsDirty(), S_OK);
  doc->SetModified(false);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  // The persist object is the document's own: the host's references count nothing.
  void* asked = nullptr;
  // IPersist is refused even though IPersistStreamInit derives from it; a caller has to ask for
  // the derived interface.
  EXPECT_EQ(persist->QueryInterface(IPersist::kIid, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(persist->QueryInterface(IPersistStreamInit::kIid, &asked), S_OK);
  EXPECT_EQ(asked, persist);
  // Both calls answer a constant 1. The object is a member of the document, so holding a reference
  // to it cannot lengthen its life.
  EXPECT_EQ(persist->AddRef(), 1u);
  EXPECT_EQ(persist->Release(), 1u);
}

TEST_F(SpikeDocOverHost, TheDataPadHearsThatItsValuesChanged) {
  doc->NotifyDataPadChanged();
  doc->NotifyDataPadChanged();
  const Kymora::DataPadService::Change change{MsgIdClass<kDataPadMessageClass, 0>::Id(), 1};
  EXPECT_NE(change.messageClassId, 0u);
  // Equal notices are not merged: two calls leave two entries.
  EXPECT_EQ(host->DataPad().Changes(),
            (std::vector<Kymora::DataPadService::Change>{change, change}));
}

// The host's detector calculation sorts with the attached store: every event carries the
// height and width its own window measures, and the unit of the contour around it.
TEST_F(SpikeDocOverHost, TheHostsDetectorMeasuresAndSortsWithTheAttachedStore) {
  // Around the tallest of the three units only (its biphasic height is near 0.9 + its trough).
  const int32_t unit = doc->spikeData->AddContourUnit(0, {0.0, 100.0, 100.0, 0.0},
                                                      {1.2, 1.2, 100.0, 100.0});
  ASSERT_EQ(unit, 0);
  Kymora::CalcEngine& engine = host->Engine();
  const int calc =
      engine.AddCalculation("Spikes", "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, -1, -1, -1, -1)");
  const Kymora::Recording& recording = host->TheRecording();
  size_t inUnit = 0;
  size_t outside = 0;
  for (int record = 0; record < recording.RecordCount(); ++record) {
    const double dt = recording.Record(record).secondsPerTick;
    const int32_t pre = Neuvane::TimeToTicks(0.001, dt);
    const int32_t total = Neuvane::TimeToTicks(0.004, dt);
    const std::vector<float> samples = recording.CopySamples(0, record);
    const std::vector<Kymora::CalcEvent> events = engine.ReadEvents(calc, record);
    ASSERT_FALSE(events.empty());
    for (const Kymora::CalcEvent& event : events) {
      SCOPED_TRACE(event.tick);
      ASSERT_TRUE(event.height && event.width) << "measured";
      // These two bounds must hold before the span is built, because a span does not check its
      // range. With pre 10 and total 40, an event at tick 100 covers samples 90 to 129.
      ASSERT_GE(event.tick - pre, 0);
      ASSERT_LE(static_cast<size_t>(event.tick - pre + total), samples.size());
      const std::span<const float> window(samples.data() + (event.tick - pre),
                                          static_cast<size_t>(total));
      double height = 0.0;
      double width = 0.0;
      Neuvane::MeasureBiphasic(window, dt, height, width);
      // Exact equality is meant: the detector is expected to run the same measurement over the
      // same samples, so no tolerance is needed.
      EXPECT_EQ(*event.height, height);
      EXPECT_EQ(*event.width, width);
      // The contour's widths are in milliseconds while the measured width is in seconds, hence the
      // factor of 1000. A spike 1.3 high and 0.0005 s wide lies at 0.5 ms and is inside; one 1.1
      // high is outside at any width.
      const bool inside = height > 1.2 && width * 1000.0 < 100.0;
      EXPECT_EQ(event.unit.has_value(), inside);
      if (event.unit) {
        EXPECT_EQ(*event.unit, unit);
      }
      ++(inside ? inUnit : outside);
    }
  }
  // Both kinds must occur, or the loop would have checked only one side of the contour.
  EXPECT_GT(inUnit, 0u);
  EXPECT_GT(outside, 0u);
}

TEST_F(SpikeDocOverHost, TheStoreTheRecordingKeepsForgetsTheClosedDocument) {
  // This reference keeps the store alive past the document, as the recording's own reference
  // would.
  ComPtr<Neuvane::SpikeData> store = doc->spikeData;
  const int calc = host->Engine().AddCalculation(
      "Spikes", "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, -1, -1, -1, -1)");
  // A block left open: its reader is the detector, which holds the store.
  ASSERT_TRUE(store->BeginBlock(Kymora::CalculationRef(calc), 0, 0));
  ASSERT_TRUE(store->InBlock());
  Close();
  // The store outlives its owner, so closing has to clear the back pointer and end the open block.
  EXPECT_EQ(store->Owner(), nullptr);
  EXPECT_FALSE(store->InBlock());
  // Nothing calls back into the freed document.
  store->ClearSpikes();
  // Making a template unit needs the owner. Without one the answer is -1, which cannot be mistaken
  // for a unit, since ids start at 0.
  EXPECT_EQ(store->AddTemplateUnit(0, {100, 0}), -1);
}

}  // namespace
