// The spike-event draw class (module/spike_event_draw_class.h) over the real host: its two
// interfaces, the colour and the description of spike events against the host's recording
// data with and without an attached spike store, one comma-decimal locale in a process of its
// own, and the comments of an analysed recording, which now carry the class's colour and text.
#include "module/spike_event_draw_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/spike_comment.h"
#include "analysis/spike_data.h"
#include "foundation/locale_info.h"
#include "host/recording_data.h"
#include "platform/com/codepage.h"
#include "platform/win32/locale_info.h"
#include "sdk/zeb_ids.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/framework/fake_framework.h"

namespace {

using Neuvane::SpikeEvent;

// The draw class the module registers, registered once for the process with the real
// framework, after the analysis document's classes; kept for the process, as the module
// keeps it until it unloads.
IPODEventDrawClass* DrawClass() {
  // The static initialiser runs once per process, on the first call, so every test works with the
  // same object and nothing is registered twice.
  static IPODEventDrawClass* const drawClass = [] {
    neuvane_test::RegisterModuleClasses();
    // Detach gives up the smart pointer's reference without releasing it. That reference is never
    // released here, which keeps the returned raw pointer valid until the process ends.
    Neuvane::SpikeEventDrawClass* made = Neuvane::CreateSpikeEventDrawClass().Detach();
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    // The object has two interface bases at different addresses. The framework is given the class
    // object part, while the callers get the drawing part.
    factory->RegisterClassObject(static_cast<IZEBClassObject*>(made));
    return static_cast<IPODEventDrawClass*>(made);
  }();
  return drawClass;
}

// Attach takes over the reference the callee handed out, so the string is released when held goes
// out of scope. The characters are copied before that happens.
std::u16string Take(IQMKString* text) {
  QMK::String held;
  held.Attach(text);
  return std::u16string(held.View());
}

// Two records of a channel in mV beside one without units, as the host holds them.
Kymora::Recording TwoChannels() {
  // Channel 0 has units and channel 1 has none, which lets a test choose the form of the height
  // text by the event's channel index alone.
  Kymora::Recording recording(
      {Kymora::ChannelInfo{"probe", "mV"}, Kymora::ChannelInfo{"plain", ""}});
  // Each record has 500 ticks per channel, so the ticks used below, 411 at most, lie inside it.
  recording.AddRecord({0.0001, 0.0}, {std::vector<float>(500), std::vector<float>(500)});
  recording.AddRecord({0.0001, 1.0}, {std::vector<float>(500), std::vector<float>(500)});
  return recording;
}

// The height is in the channel's units and the width in seconds: 0.00125 is described as 1.25 ms.
// Units count from 0 and are described from 1, with -1 for none. The colour keeps its default
// unless a test sets it.
SpikeEvent Event(int32_t tick, double height, double width, int32_t unit, int32_t channel = 0) {
  SpikeEvent event;
  event.tick = tick;
  event.height = height;
  event.width = width;
  event.unit = unit;
  event.sourceChannelIndex = channel;
  return event;
}

class SpikeEventDrawClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawClass = DrawClass();
    object = Kymora::RecordingObject::Make(recording, nullptr);
    // 42 stored spikes of record 0, at ticks 0, 10, ..., 410.
    store = Neuvane::SpikeData::Make(nullptr);
    // Record 1 stays without spikes, so a tick stored in record 0 must not be found there. The
    // last spike, i = 41, is at tick 410 and is described as Spike 42.
    for (int32_t i = 0; i < 42; ++i) store->AddSpike(0, Event(10 * i, 1.0, 0.001, -1));
  }

  // Text(): the description of the event in record 0 from source.
  std::u16string Text(IRecordingData* source, const SpikeEvent& event, int32_t record = 0) {
    // The bytes are kept in a local because the draw class gets only a pointer to them, which must
    // stay valid during the call.
    const SpikeEvent::Bytes bytes = event.ToBytes();
    IQMKString* text = nullptr;
    // EXPECT_EQ and not ASSERT_EQ, which returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_EQ(drawClass->GetEventText(0, source, record, bytes.data(), 0.0, &text), S_OK);
    return Take(text);
  }

  // Declared before the object made from it: members are destroyed in reverse order, so the
  // recording outlives that object.
  Kymora::Recording recording = TwoChannels();
  IPODEventDrawClass* drawClass = nullptr;
  ComPtr<Kymora::RecordingObject> object;
  ComPtr<Neuvane::SpikeData> store;
};

TEST_F(SpikeEventDrawClassTest, DescribesEventsWithUnitsOrdinalAndUnit) {
  // Only this object gets the store. The two sources below are built from the same recording
  // without one, so they differ from it in the spike number alone.
  ASSERT_EQ(object->Container().AttachChildData(0, static_cast<IKymoDataChildData*>(store.Get())),
            S_OK);
  IRecordingData* withStore = &object->Data();
  // Data of a recording that answers no recording object: units, but no store to look in.
  const ComPtr<Kymora::RecordingData> alone = Kymora::RecordingData::Make(recording, nullptr);
  const ComPtr<Kymora::RecordingObject> noStore = Kymora::RecordingObject::Make(recording, nullptr);

  // Expected numbers have six significant digits and widths are multiplied by 1000: a height of
  // 1234567.89 reads 1.23457e+06 and a width of 1e-09 s reads 1e-06 ms. The largest unit,
  // 2147483647, reads 2147483648, so one must be added in a type wider than 32 signed bits.
  struct Case {
    const char* name;
    IRecordingData* source;
    SpikeEvent event;
    const char16_t* text;
  } cases[] = {
      {"the example", withStore, Event(410, 0.5, 0.00125, 2),
       u"Spike: height = 0.5 mV, width = 1.25 ms, Spike 42, Unit 3"},
      {"the first spike", withStore, Event(0, 1.0, 0.001, -1),
       u"Spike: height = 1 mV, width = 1 ms, Spike 1"},
      {"unit 0", withStore, Event(20, 2.0, 0.002, 0),
       u"Spike: height = 2 mV, width = 2 ms, Spike 3, Unit 1"},
      {"unit -1 past the last spike", withStore, Event(411, 0.5, 0.001, -1),
       u"Spike: height = 0.5 mV, width = 1 ms"},
      {"between two spikes: no other spike's number", withStore, Event(15, 0.5, 0.001, -1),
       u"Spike: height = 0.5 mV, width = 1 ms"},
      {"a stored tick in another record", withStore, Event(10, 0.5, 0.001, -1),
       u"Spike: height = 0.5 mV, width = 1 ms"},
      {"width 0.0001 s", withStore, Event(411, 1.23456789e6, 0.0001, -1),
       u"Spike: height = 1.23457e+06 mV, width = 0.1 ms"},
      {"width 1e-09 s", withStore, Event(411, 0.000125, 1e-09, -1),
       u"Spike: height = 0.000125 mV, width = 1e-06 ms"},
      {"a channel without units keeps the blank", withStore, Event(411, 0.5, 0.001, 4, 1),
       u"Spike: height = 0.5 , width = 1 ms, Unit 5"},
      {"a channel the recording lacks", withStore, Event(411, 0.5, 0.001, -1, 9),
       u"Spike: height = 0.5 , width = 1 ms"},
      {"no store attached", &noStore->Data(), Event(410, 0.5, 0.001, -1),
       u"Spike: height = 0.5 mV, width = 1 ms"},
      {"no recording object", alone.Get(), Event(410, 0.5, 0.001, -1),
       u"Spike: height = 0.5 mV, width = 1 ms"},
      {"no source", nullptr, Event(410, 0.5, 0.001, 2),
       u"Spike: height = 0.5 , width = 1 ms, Unit 3"},
      {"the largest unit", nullptr, Event(0, 0.5, 0.001, std::numeric_limits<int32_t>::max()),
       u"Spike: height = 0.5 , width = 1 ms, Unit 2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is picked by the case's name, so the two strings must be changed together. In
    // record 0 tick 10 is a stored spike, and the text would gain ", Spike 2".
    const int32_t record = std::string(c.name) == "a stored tick in another record" ? 1 : 0;
    EXPECT_EQ(Text(c.source, c.event, record), c.text);
  }
}

TEST_F(SpikeEventDrawClassTest, AnswersTheStoredColourAndRefusesAMissingEvent) {
  // The value with all bits set shows that the top byte of a colour comes back too.
  for (uint32_t colour : {Neuvane::kUnassignedColour, 0x0000FFu, 0xFFFFFFFFu}) {
    SpikeEvent event = Event(0, 1.0, 0.001, -1);
    event.colour = colour;
    const SpikeEvent::Bytes bytes = event.ToBytes();
    uint32_t answer = 0;
    EXPECT_EQ(drawClass->GetEventColour(0, bytes.data(), &answer), S_OK);
    EXPECT_EQ(answer, colour);
  }
  // A value other than 0 makes a write to the out place visible when the event is missing.
  uint32_t untouched = 7;
  EXPECT_EQ(drawClass->GetEventColour(0, nullptr, &untouched), E_FAIL);
  EXPECT_EQ(untouched, 7u);
  // This address serves only as a mark to compare with afterwards and is never used as a string. A
  // failing call has to leave it as it is, which a null start could not show.
  IQMKString* text = reinterpret_cast<IQMKString*>(&untouched);
  EXPECT_EQ(drawClass->GetEventText(0, &object->Data(), 0, nullptr, 0.0, &text), E_FAIL);
  EXPECT_EQ(text, reinterpret_cast<IQMKString*>(&untouched));
}

TEST_F(SpikeEventDrawClassTest, IsAClassObjectOfTheSpikeEventTypeWithoutCategory) {
  ComPtr<IZEBClassObject> classObject;
  ASSERT_EQ(drawClass->QueryInterface(IZEBClassObject::kIid, classObject.OutVoid()), S_OK);
  // Compared as void pointers, since the two interface types are unrelated and it is the addresses
  // that matter.
  EXPECT_NE(static_cast<void*>(classObject.Get()), static_cast<void*>(drawClass))
      << "a part of its own";
  ComPtr<IPODEventDrawClass> back;
  ASSERT_EQ(classObject->QueryInterface(IPODEventDrawClass::kIid, back.OutVoid()), S_OK);
  EXPECT_EQ(back.Get(), drawClass);
  // Starts as a non-null address, so the check for null proves that the refusal cleared it.
  void* none = &back;
  EXPECT_EQ(drawClass->QueryInterface(ICustomDocClass::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  uint32_t typeId = 0;
  ASSERT_EQ(classObject->GetTypeId(&typeId), S_OK);
  EXPECT_EQ(typeId, Neuvane::GetSpikeEventTypeId());
  // The class number fills the upper 16 bits and the lower ones are 0: number 5 would give
  // 0x00050000. It is widened to 32 bits before the shift.
  EXPECT_EQ(typeId, uint32_t{zeb::ClassNumberOf(Neuvane::kSpikeEventDrawGuid)} << 16);
  // Starts at a real GUID, so the null checked below must have been written by the call.
  const GUID* category = &Neuvane::kSpikeEventDrawGuid;
  ASSERT_EQ(classObject->GetCategory(&category), S_OK);
  EXPECT_EQ(category, nullptr);
  // The name replaces a text already in the out place.
  BSTR name = SysAllocString(u"old");
  ASSERT_EQ(classObject->GetName(&name), S_OK);
  // The length comes from the BSTR itself. The new name belongs to the caller, who frees it below;
  // the old text was the callee's to replace.
  EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"TqStimEventDrawClass");
  SysFreeString(name);
  // The same value at another address: the refusal must hold for an equal GUID as well as for the
  // class's own one.
  const GUID ownGuid = Neuvane::kSpikeEventDrawGuid;
  for (const GUID* asked : {static_cast<const GUID*>(nullptr), &ownGuid,
                            &Neuvane::kSpikeEventDrawGuid, &IPODEventDrawClass::kIid})
    EXPECT_EQ(classObject->IsCategory(asked), S_FALSE);

  // The host finds it under the spike events' type id.
  ComPtr<IPODEventDrawClass> found = zeb::FindClassObject(typeId).As<IPODEventDrawClass>();
  EXPECT_EQ(found.Get(), drawClass);
}

// Six significant digits in the user's locale: the stream takes the global locale the
// module's locale set-up installed, here German.
TEST(SpikeEventDrawClassLocale, WritesTheUsersDecimalSeparator) {
  framework_test::RunInFreshProcess([] {
    // The German values must be in place before the first use of LocaleInfo, which is called here
    // only for its effect. The process of its own keeps the changed global locale away from the
    // other tests.
    platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("de-DE"));
    LocaleInfo::Instance();
    IPODEventDrawClass* drawClass = DrawClass();
    Kymora::Recording recording = TwoChannels();
    const ComPtr<Kymora::RecordingData> data = Kymora::RecordingData::Make(recording, nullptr);
    const SpikeEvent::Bytes bytes = Event(3, 1234.5, 0.00125, 0).ToBytes();
    IQMKString* text = nullptr;
    ASSERT_EQ(drawClass->GetEventText(0, data.Get(), 0, bytes.data(), 0.0, &text), S_OK);
    // Only the decimal separator changes: 1234.5 reads 1234,5, without a separator for the
    // thousands.
    EXPECT_EQ(Take(text), u"Spike: height = 1234,5 mV, width = 1,25 ms, Unit 1");
  });
}

// ---- comments of an analysed recording ----

// Takes every show-comment message the router offers.
class CommentCatcher : public platform::ComObject<CommentCatcher, IMessageHandler> {
 public:
  // Returns 1 for a message it takes and 0 for one it leaves to others. Both the id and the
  // interface are checked before the message is used, and a later comment replaces the one held.
  HRESULT HandleMessage(IMessage* message) override {
    uint32_t id = 0;
    message->GetId(&id);
    ComPtr<IShowComment2Message> show;
    message->QueryInterface(IShowComment2Message::kIid, show.OutVoid());
    if (id != FixedMessageId::kShowComment || !show) return 0;
    show->GetComment(comment.Out());
    return 1;
  }
  HRESULT AddChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT RemoveChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT SetParent(IMessageHandler*) override { return S_OK; }
  HRESULT GetOrigin(IMessageHandler** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  // Everything is let through here, because the choice is made in HandleMessage.
  bool ShouldHandle(IMessage*) override { return true; }
  ComPtr<IKymoCommentEx> comment;
};

class AnalysedComments : public neuvane_test::SyntheticAnalysis {
 protected:
  void SetUp() override {
    // The class is registered before the analysis is set up, so that the host can find it when it
    // describes the events.
    DrawClass();
    SyntheticAnalysis::SetUp();
    // Adopt takes over the reference from Create without adding another, so the Reset in TearDown
    // gives up the test's own hold.
    catcher = ComPtr<CommentCatcher>::Adopt(
        static_cast<CommentCatcher*>(static_cast<IMessageHandler*>(CommentCatcher::Create())));
    // The catcher joins the router before the analysis runs and before a spike is selected, or a
    // comment shown then would be missed.
    zeb::AddHandlerTree(catcher.Get());
    ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
  }
  // Waiting messages are dropped first, then the catcher leaves the router while it is still
  // alive, and the document's own tear-down comes last.
  void TearDown() override {
    zeb::ClearRoutedMessages();
    zeb::RemoveHandlerTree(catcher.Get());
    catcher.Reset();
    SyntheticAnalysis::TearDown();
  }
  ComPtr<CommentCatcher> catcher;
};

TEST_F(AnalysedComments, CarryTheSpikesColourAndTheDrawClassText) {
  // Index 3 is used below, so at least four spikes are needed.
  ASSERT_GT(doc->spikeData->SpikeCount(), 3u);
  const size_t index = 3;
  const TickPosition spike = doc->spikeData->Positions()[index];
  // The detector's event at the spike, as the host reads it.
  Kymora::CalcEngine& engine = host->Engine();
  // The detector of the current channel is itself a calculation of the host's engine, and its
  // index is what ReadEvents asks for.
  const int calc = static_cast<int>(Detector(doc->CurrentChannel()).index);
  std::optional<Kymora::CalcEvent> event;
  // Events are matched by tick within the spike's own record. Without a match the optional stays
  // empty and the assertion below stops the test before it is read.
  for (const Kymora::CalcEvent& e : engine.ReadEvents(calc, spike.record))
    if (e.tick == spike.tick) event = e;
  ASSERT_TRUE(event && event->height && event->width);

  // Selecting the spike is what sends the comment, which must have reached the catcher by the time
  // the call returns.
  ASSERT_TRUE(doc->SetSelectedSpike(static_cast<int32_t>(index), true));
  ASSERT_TRUE(catcher->comment);
  uint32_t typeId = 0;
  uint32_t colour = 0;
  ASSERT_EQ(catcher->comment->GetTypeInfo(&typeId, &colour, nullptr), S_OK);
  EXPECT_EQ(colour, doc->spikeData->Colours()[index]);
  // The spike has no unit yet, which is why the expected text ends after the spike's number.
  EXPECT_EQ(colour, Neuvane::kUnassignedColour);
  IQMKString* text = nullptr;
  catcher->comment->GetInfo(nullptr, nullptr, nullptr, &text);
  std::ostringstream expected;
  // The classic locale gives a decimal point, and the stream's default precision of six digits
  // matches the draw class's text.
  expected.imbue(std::locale::classic());
  // The spike's number is its index plus one, so index 3 is expected as "Spike 4"; the width goes
  // from seconds to milliseconds.
  expected << "Spike: height = " << *event->height << ' '
           << Data().Channel(doc->CurrentChannel()).UnitsText() << ", width = "
           << *event->width * 1000.0 << " ms, Spike " << index + 1;
  EXPECT_EQ(platform::Utf16ToUtf8(Take(text)), expected.str());
  // The host's listing of the same event says the same.
  EXPECT_EQ(event->description, expected.str());
  EXPECT_EQ(event->colour, Neuvane::kUnassignedColour);
}

}  // namespace
