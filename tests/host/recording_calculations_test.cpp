// The recording's calculated channels as modules keep them (host/recording_data.h,
// host/channel_objects.h, host/calc_objects.h): positions and the recording's end, empty
// calculated channels made, renamed and deleted, display links of recorded channels, channel
// objects that hold a calculation, the channel container's channels, the selection, and a
// calculation installed through the framework's calculation object and the host's
// channel-calculation class, as the module's CreateChannelCalculation drives them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "framework/host_data_helpers.h"
#include "host/calc_objects.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/recording_data.h"
#include "host/recording_document.h"
#include "sdk/channel_calculation.h"

namespace {

using Kymora::CalculationRef;

// The value does not fit a positive int32_t, so it is written unsigned and cast to the signed type
// that link records hold.
constexpr int32_t kLinkType = static_cast<int32_t>(0x801D0001u);
// With -1 in the last four arguments the detector covers both records. Replacing them with a start
// and an end, as a later test does, limits it to that range.
const char kDetector[] = "SpikeDet(ch1, 0.5, 0, 0.001, 0, 0, 0, -1, -1, -1, -1)";

// Two channels; record 0 of 10 ticks with spikes at 2 and 6, record 1 of 10 with 1, 4, 7.
Kymora::Recording TwoChannels() {
  // Channel b gets no samples, so the events counted in these tests come from channel a, which
  // expressions call ch1.
  Kymora::Recording recording({{"a", "V", 8}, {"b", "V", 8}});
  recording.AddRecord({0.001, 0.0}, {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}});
  recording.AddRecord({0.001, 1.0}, {{0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, {}});
  return recording;
}

// Takes over the reference that a call handed out through its IQMKString pointer and returns a
// copy of the text, so use it once for each string received.
std::u16string Take(IQMKString* text) {
  QMK::String string;
  string.Attach(text);
  return std::u16string(string.View());
}

QMK::String Text(const char16_t* text) { return QMK::String(text); }

// The module's detector and the host's calculation classes, registered for one test.
class RecordingCalculations : public testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs, so TearDown has to cope
  // with members that were never set.
  void SetUp() override {
    const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
    ASSERT_TRUE(path);
    std::string error;
    ASSERT_TRUE(loader_.Load(*path, error)) << error;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
    ASSERT_EQ(Kymora::RegisterCalculationClasses(factory.Get(), ids.Get()), S_OK);
    host = Kymora::RecordingDocument::Make(TwoChannels());
    // A plain pointer into the document's recording object, usable only while host is held.
    service = &host->Object().Data();
  }
  // The pointers are let go before the loader shuts down, so the fixture holds no framework or
  // document object past that point. service is cleared first because it points into host.
  void TearDown() override {
    service = nullptr;
    host.Reset();
    factory.Reset();
    ids.Reset();
    loader_.Shutdown();
  }

  // A null request passes a null name, which leaves the choice to the service. The name actually
  // given always comes back and is taken even when the caller does not want it, so that its
  // reference is released.
  ChannelRef NewChannel(const char16_t* requested, std::u16string* name = nullptr) {
    IQMKString* given = nullptr;
    ChannelRef ref = kNoChannel;
    const QMK::String asked = requested ? Text(requested) : QMK::String();
    EXPECT_EQ(service->CreateCalculatedChannel(nullptr, 0, requested ? asked.Rep() : nullptr,
                                               &given, &ref),
              S_OK);
    const std::u16string text = Take(given);
    if (name) *name = text;
    return ref;
  }
  // Gives -1 when the reference names no channel, which keeps a deleted channel apart from an
  // empty one with 0 events. The count covers all records: the detector yields 5 for spikes spread
  // over two records.
  int32_t Events(ChannelRef ref) {
    ComPtr<IUnknown> object;
    if (FAILED(service->GetChannelObject(ref, object.Out()))) return -1;
    int32_t count = -1;
    object.As<IEventChannel>()->GetEventCount(0, &count);
    return count;
  }
  // Returns the outcome instead of checking it, because tests expect some installs to be refused.
  bool Install(ChannelRef ref, const char* text) {
    return CreateChannelCalculation(static_cast<IRecordingObject*>(&host->Object()),
                                    Kymora::CalculationTypeId(ids.Get(), 0),
                                    QMK::String(text, 0), QMK::String(), ref);
  }

  kymora::ModuleLoader loader_;
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  ComPtr<Kymora::RecordingDocument> host;
  Kymora::RecordingData* service = nullptr;
};

TEST_F(RecordingCalculations, PositionsAreTheirOwnForEveryChannelAndEndWithTheLastRecord) {
  // Starts from values the call must overwrite. The end is tick 10 of record 1, one past its last
  // sample at tick 9.
  TickPosition end{7, 7};
  ASSERT_EQ(service->GetRecordingEnd(0x80000000, &end), S_OK);
  EXPECT_EQ(end, (TickPosition{10, 1}));
  // Both conversions must give the position back unchanged or refuse it. Channel 1 has no samples
  // and still accepts tick 3, so the limit is the record's length and not the channel's data.
  struct Case {
    const char* what;
    int32_t channel;
    TickPosition position;
    HRESULT result;
  } cases[] = {
      {"a tick", 1, {3, 0}, S_OK},
      {"the end of a record", 0, {10, 1}, S_OK},
      {"past the end", 0, {11, 1}, E_INVALIDARG},
      {"a negative tick", 0, {-1, 0}, E_INVALIDARG},
      {"no such record", 0, {0, 2}, E_INVALIDARG},
      {"the invalid position", 0, {0, INT_MAX}, E_INVALIDARG},
      {"no such channel", 2, {0, 0}, E_INVALIDARG},
      {"a negative channel", -1, {0, 0}, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The start values match neither outcome, so a call that wrote nothing would show up.
    TickPosition raw{-5, -5};
    TickPosition stored{-5, -5};
    EXPECT_EQ(service->ConvertRawPosition(0x40000000, c.channel, c.position, &raw), c.result);
    EXPECT_EQ(service->ConvertStoredPosition(0x40000000, c.channel, c.position, &stored),
              c.result);
    // A refused conversion writes {0, INT_MAX}. The table also feeds that position in and expects
    // a refusal, so a failed result passed on to another conversion fails again.
    const TickPosition expected = c.result == S_OK ? c.position : TickPosition{0, INT_MAX};
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(stored, expected);
  }

  // Without records there is no last position: the call fails, yet it still overwrites the record
  // left in end by the first check.
  Kymora::Recording empty({{"a", "V", 8}});
  ComPtr<Kymora::RecordingObject> none = Kymora::RecordingObject::Make(empty, nullptr);
  EXPECT_EQ(none->Data().GetRecordingEnd(0x80000000, &end), E_FAIL);
  EXPECT_EQ(end.record, INT_MAX);
}

TEST_F(RecordingCalculations, CalculatedChannelsAreMadeEmptyNamedAndDeleted) {
  std::u16string first, second, unit, again;
  const ChannelRef a = NewChannel(nullptr, &first);
  const ChannelRef b = NewChannel(nullptr, &second);
  const ChannelRef u = NewChannel(u"NeuvaneUnit1", &unit);
  const ChannelRef v = NewChannel(u"NeuvaneUnit1", &again);
  EXPECT_EQ(first, u"Calculation 1");
  EXPECT_EQ(second, u"Calculation 2");
  EXPECT_EQ(unit, u"NeuvaneUnit1");
  EXPECT_EQ(again, u"NeuvaneUnit1 2") << "a taken name gets a number";
  // A reference is an index and a kind. Calculated channels count from 0 in the order they were
  // made, so the fourth one is {3, 4}.
  EXPECT_EQ(a, (ChannelRef{0, 4}));
  EXPECT_EQ(v, (ChannelRef{3, 4}));
  EXPECT_TRUE(IsCalculatedChannelKind(a.kind));

  // Empty: named, without events, and no reader over it.
  IQMKString* name = nullptr;
  ASSERT_EQ(service->GetNameOfRef(nullptr, b, &name), S_OK);
  EXPECT_EQ(Take(name), u"Calculation 2");
  EXPECT_EQ(Events(b), 0);
  // Index 1 is the second channel, which has no calculation yet. The refusal is a failure code
  // with a null reader, not a reader that yields nothing.
  IUnknown* reader = nullptr;
  EXPECT_EQ(service->CreateEventEnumerator(0x80000004, 1, 0x40000000, {0, 0}, INT_MAX, 0, &reader),
            E_FAIL);
  EXPECT_EQ(reader, nullptr);

  // Options are set by name but read by index; 2 is the index of the channel named NeuvaneUnit1.
  EXPECT_EQ(service->SetChannelOptions(nullptr, Text(u"NeuvaneUnit1").Rep(), 0xFFFF), S_OK);
  EXPECT_EQ(service->ChannelOptions(2), 0xFFFFu);
  EXPECT_EQ(service->SetChannelOptions(nullptr, Text(u"zzz").Rep(), 1), E_INVALIDARG);
  EXPECT_EQ(service->Rename(nullptr, Text(u"NeuvaneUnit1").Rep(), Text(u"Unit 1").Rep()), S_OK);
  ASSERT_EQ(service->GetNameOfRef(nullptr, u, &name), S_OK);
  EXPECT_EQ(Take(name), u"Unit 1");
  // Renaming to a taken name is refused, whereas creating a channel with one adds a number.
  EXPECT_EQ(service->Rename(nullptr, Text(u"Unit 1").Rep(), Text(u"Calculation 1").Rep()),
            E_INVALIDARG);

  // Deleted: its name is free, its reference names nothing, its links go.
  const DisplayLinkRecord link{u, kLinkType, 0};
  ASSERT_EQ(service->AddDisplayLink(nullptr, {0, kChannelKindDocument}, &link), S_OK);
  EXPECT_EQ(service->DeleteByName(nullptr, Text(u"Unit 1").Rep()), S_OK);
  EXPECT_EQ(service->DeleteByName(nullptr, Text(u"Unit 1").Rep()), E_INVALIDARG);
  EXPECT_EQ(service->GetNameOfRef(nullptr, u, &name), E_INVALIDARG);
  EXPECT_EQ(Events(u), -1);
  EXPECT_TRUE(service->DisplayLinks(0).empty());
  ChannelRef found = kNoChannel;
  EXPECT_EQ(service->GetRefOfName(nullptr, Text(u"Unit 1").Rep(), &found), E_INVALIDARG);
  // Indexes 0 to 3 were handed out and 2 has been deleted, yet the new channel gets 4. Old
  // references to the deleted channel therefore cannot come to mean a new one.
  EXPECT_EQ(NewChannel(u"NeuvaneUnit1 2"), (ChannelRef{4, 4})) << "indexes are never reused";
}

TEST_F(RecordingCalculations, RecordedChannelsKeepTheirDisplayLinksInOrder) {
  const ChannelRef source{1, kChannelKindDocument};
  // The first two links share a target and differ only in type, so both are kept; a repeat needs
  // the same target and the same type.
  const DisplayLinkRecord marker{CalculationRef(0), kLinkType, 0};
  const DisplayLinkRecord other{CalculationRef(0), 0x12345678, 0};
  const DisplayLinkRecord second{CalculationRef(3), kLinkType, 0};
  EXPECT_EQ(service->AddDisplayLink(nullptr, source, &marker), S_OK);
  EXPECT_EQ(service->AddDisplayLink(nullptr, source, &other), S_OK);
  EXPECT_EQ(service->AddDisplayLink(nullptr, source, &second), S_OK);
  // A repeated link is a success code that changes nothing, which the count of 3 below confirms.
  // Only recorded channels can own links, so an index past the last one and a calculated channel
  // are both refused.
  EXPECT_EQ(service->AddDisplayLink(nullptr, source, &marker), S_FALSE) << "once";
  EXPECT_EQ(service->AddDisplayLink(nullptr, {2, kChannelKindDocument}, &marker), E_INVALIDARG);
  EXPECT_EQ(service->AddDisplayLink(nullptr, CalculationRef(0), &marker), E_INVALIDARG);

  DisplayLinkRecord got{};
  int32_t count = -1;
  // Index 2 is the last link added, which shows that links are listed in the order they were
  // added.
  ASSERT_EQ(service->GetDisplayLink(nullptr, source, 2, &got, &count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(got.target, CalculationRef(3));
  EXPECT_EQ(service->GetDisplayLink(nullptr, source, 3, &got, &count), E_INVALIDARG);
  EXPECT_EQ(count, 3) << "the count comes with a refused index too";
  EXPECT_EQ(service->GetDisplayLink(nullptr, {0, kChannelKindDocument}, 0, &got, &count),
            E_INVALIDARG);
  EXPECT_EQ(count, 0);

  // Removal matches target and type only.
  const DisplayLinkRecord asRemoved{{0, 4}, kLinkType, 99};
  EXPECT_EQ(service->RemoveDisplayLink(nullptr, source, &asRemoved), S_OK);
  EXPECT_EQ(service->RemoveDisplayLink(nullptr, source, &asRemoved), S_FALSE);
  const std::vector<DisplayLinkRecord> left = service->DisplayLinks(1);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].linkType, 0x12345678);
  EXPECT_EQ(left[1].target, CalculationRef(3));
}

TEST_F(RecordingCalculations, AChannelCalculationInstallsItsTextAsTheExpression) {
  Kymora::CalcEngine& engine = host->Engine();
  const ChannelRef detector = NewChannel(nullptr);
  ASSERT_TRUE(Install(detector, kDetector));
  EXPECT_EQ(engine.ExpressionText(0), kDetector);
  // Two spikes in record 0 and three in record 1.
  EXPECT_EQ(Events(detector), 5);

  // A unit selector reads it by name; a new expression of the detector reaches it too.
  const ChannelRef selector = NewChannel(u"NeuvaneUnit1");
  ASSERT_TRUE(Install(selector, "UnitSelector(Calculation 1, 0)"));
  EXPECT_EQ(Events(selector), 0) << "nothing is sorted without a spike store";
  // The last four arguments now run from record 1, tick 0 to record 1, tick 5. That keeps the
  // spikes at ticks 1 and 4, drops the one at 7 and leaves out record 0.
  ASSERT_TRUE(Install(detector, "SpikeDet(ch1, 0.5, 0, 0.001, 0, 0, 0, 1, 0, 1, 5)"));
  EXPECT_EQ(engine.ReadEvents(0, 0).size(), 0u);
  EXPECT_EQ(engine.ReadEvents(0, 1).size(), 2u) << "the range is the new expression's";
  EXPECT_EQ(Events(detector), 2);

  // Refused: what the engine cannot read, a source that reads the channel, a recorded channel.
  EXPECT_FALSE(Install(detector, "SpikeDet(ch9)"));
  EXPECT_EQ(engine.ExpressionText(0), "") << "the old one was removed first";
  EXPECT_EQ(Events(detector), 0);
  ASSERT_TRUE(Install(detector, kDetector));
  // NeuvaneUnit1 already reads Calculation 1, the detector's own channel, so this expression would
  // make the two read each other.
  EXPECT_FALSE(Install(detector, "UnitSelector(NeuvaneUnit1, 0)"));
  EXPECT_FALSE(Install({0, kChannelKindDocument}, kDetector));
  // Only calculated channels 0 and 1 exist here, so index 9 names nothing.
  EXPECT_FALSE(Install(CalculationRef(9), kDetector));
}

TEST_F(RecordingCalculations, TheChannelObjectHoldsTheCalculationAndTheContainerEvaluatesIt) {
  Kymora::CalcEngine& engine = host->Engine();
  const ChannelRef detector = NewChannel(nullptr);
  ASSERT_TRUE(Install(detector, kDetector));
  ComPtr<IChannelContainer> container;
  ASSERT_EQ(host->Object().GetChannelContainer(container.Out()), S_OK);

  // Evaluated again: the calculation's readers go and the next read sets up anew.
  ComPtr<IEnumEventEx> before = engine.Events(0, 0);
  EXPECT_EQ(container->ReevaluateChannel(detector, 0x40000000, nullptr), S_OK);
  EXPECT_NE(engine.Events(0, 0).Get(), before.Get()) << "made anew";
  EXPECT_EQ(engine.ReadEvents(0, 0).size(), 2u);
  // Only a calculated channel can be evaluated again; a recorded one is refused.
  EXPECT_EQ(container->ReevaluateChannel({0, kChannelKindDocument}, 0x40000000, nullptr),
            E_INVALIDARG);

  ComPtr<IUnknown> object;
  ASSERT_EQ(container->GetChannel(detector, object.Out()), S_OK);
  ComPtr<IChannelCalculationHolder> holder = object.As<IChannelCalculationHolder>();
  ASSERT_TRUE(holder);
  // The class of its calculation is the host's channel-calculation class, while it has one.
  ComPtr<IZEBClassObject> calculationClass;
  ASSERT_EQ(holder->GetCalculationClass(calculationClass.Out()), S_OK);
  ASSERT_TRUE(calculationClass);
  uint32_t typeId = 0;
  ASSERT_EQ(calculationClass->GetTypeId(&typeId), S_OK);
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  EXPECT_EQ(typeId, Kymora::CalculationTypeId(ids.Get(), 0));
  // Removing is safe to repeat in the sense that the second call answers S_FALSE and not an error.
  // Asking for the class then gives S_FALSE too and leaves the pointer empty, although it held the
  // class before.
  EXPECT_EQ(holder->RemoveCalculation(), S_OK);
  EXPECT_EQ(holder->RemoveCalculation(), S_FALSE);
  EXPECT_EQ(holder->GetCalculationClass(calculationClass.Out()), S_FALSE);
  EXPECT_FALSE(calculationClass);
  EXPECT_EQ(Events(detector), 0) << "the channel stays, without events";
  IQMKString* name = nullptr;
  ASSERT_EQ(service->GetNameOfRef(nullptr, detector, &name), S_OK);
  // Called only to release the string; that the lookup succeeds is the check.
  Take(name);

  ComPtr<IUnknown> recorded;
  ASSERT_EQ(container->GetChannel({1, kChannelKindDocument}, recorded.Out()), S_OK);
  // A recorded channel's object offers the same interface, so callers can ask any channel for its
  // calculation and read S_FALSE as none.
  ComPtr<IChannelCalculationHolder> recordedHolder = recorded.As<IChannelCalculationHolder>();
  ASSERT_TRUE(recordedHolder);
  EXPECT_EQ(recordedHolder->RemoveCalculation(), S_FALSE) << "a recorded channel holds none";
  ComPtr<IZEBClassObject> none;
  EXPECT_EQ(recordedHolder->GetCalculationClass(none.Out()), S_FALSE);
  EXPECT_FALSE(none);
  EXPECT_EQ(container->GetChannel(CalculationRef(7), recorded.Out()), E_INVALIDARG);
}

TEST_F(RecordingCalculations, TheFactoryMakesCalculationObjectsThatKeepTheirLabel) {
  ComPtr<ICalculationLabel> label;
  // Uses calculation type 1, whose class the factory can make objects of; type 0 is refused
  // further down.
  ASSERT_EQ(factory->CreateObject(nullptr, Kymora::CalculationTypeId(ids.Get(), 1),
                                  ICalculationLabel::kIid, label.OutVoid()),
            S_OK);
  EXPECT_EQ(label->SetNameAndUnits(Text(u"X(ch1)").Rep(), Text(u"mV").Rep(), 0), S_OK);
  // The label is written through one interface and read back through another on the same object.
  ComPtr<Kymora::IHostCalculationText> text = label.As<Kymora::IHostCalculationText>();
  ASSERT_TRUE(text);
  IQMKString* name = nullptr;
  IQMKString* units = nullptr;
  ASSERT_EQ(text->GetLabel(&name, &units), S_OK);
  EXPECT_EQ(Take(name), u"X(ch1)");
  EXPECT_EQ(Take(units), u"mV");
  // Starts as a non-null pointer, so the null check at the end proves that the refused call
  // cleared it.
  void* none = &none;
  EXPECT_EQ(factory->CreateObject(nullptr, Kymora::CalculationTypeId(ids.Get(), 0),
                                  IUnknown::kIid, &none),
            CLASS_E_CLASSNOTAVAILABLE)
      << "the channel-calculation class makes no objects this way";
  EXPECT_EQ(none, nullptr);
}

TEST_F(RecordingCalculations, TheSelectionIsWhatTheHostSetAndRedrawsAreCounted) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(host->GetService8(object.Out()), S_OK);
  ComPtr<ISelectionChannels> selection = object.As<ISelectionChannels>();
  ASSERT_TRUE(selection);
  // With no selection the call returns S_FALSE and still writes zeros over both positions, so
  // callers must go by the result: {0, 0} is also a valid position.
  TickPosition start{5, 5}, end{5, 5};
  EXPECT_EQ(selection->GetSelection(0, &start, &end), S_FALSE);
  EXPECT_EQ(start, (TickPosition{0, 0}));
  EXPECT_EQ(end, (TickPosition{0, 0}));
  // A selection may span records, here from tick 2 of record 0 to tick 4 of record 1.
  host->SetSelection({2, 0}, {4, 1});
  EXPECT_EQ(selection->GetSelection(0, &start, &end), S_OK);
  EXPECT_EQ(start, (TickPosition{2, 0}));
  EXPECT_EQ(end, (TickPosition{4, 1}));
  host->ClearSelection();
  EXPECT_EQ(selection->GetSelection(0, &start, &end), S_FALSE);

  EXPECT_EQ(host->RedrawCount(), 0);
  EXPECT_EQ(host->RecalculateAndRedraw(0), S_OK);
  EXPECT_EQ(host->RedrawCount(), 1);
}

TEST_F(RecordingCalculations, WhatAModuleSelectsOnTheDisplayIsTheSelectionItReads) {
  ComPtr<IUnknown> service8;
  ASSERT_EQ(host->GetService8(service8.Out()), S_OK);
  ComPtr<ISelectionChannels> selection = service8.As<ISelectionChannels>();
  IUnknown* object = nullptr;
  // The object comes back as a plain pointer whose reference the caller must release, so it is
  // adopted below without adding another.
  ASSERT_EQ(host->GetService65(0, &object), S_OK);
  // The slot hands out the display's own pointer.
  const ComPtr<ISelectionDisplay> display =
      ComPtr<ISelectionDisplay>::Adopt(static_cast<ISelectionDisplay*>(object));
  const SelectionTypeRecord range{kRangeSelectionType, {}};
  TickPosition start{}, end{};

  // Set through the display and read back through the selection service, which shows that both
  // work on the one selection the document keeps.
  EXPECT_EQ(display->SelectRange(0, &range, {2, 0}, {4, 1}), S_OK);
  EXPECT_EQ(display->SetSelectionChannel(1, 32000.0, -32000.0), S_OK);
  EXPECT_EQ(selection->GetSelection(0, &start, &end), S_OK);
  EXPECT_EQ(start, (TickPosition{2, 0}));
  EXPECT_EQ(end, (TickPosition{4, 1}));
  EXPECT_EQ(host->SelectionChannel(), 1);

  // Refused, the selection as it was: another type, positions outside the records or out of
  // order, a channel the recording lacks.
  const SelectionTypeRecord other{kRangeSelectionType + 1, {}};
  // Tick 10 is the end of a record and still allowed, so 11 is the first tick refused. In the
  // out-of-order case both positions are valid by themselves, and only their order is wrong.
  struct Case {
    const char* what;
    const SelectionTypeRecord* type;
    TickPosition start, end;
  } refused[] = {
      {"another type", &other, {0, 0}, {1, 0}},
      {"past the record's end", &range, {0, 0}, {11, 0}},
      {"no such record", &range, {0, 0}, {0, 2}},
      {"never converted", &range, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}},
      {"out of order", &range, {4, 1}, {2, 0}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(display->SelectRange(0, c.type, c.start, c.end), E_INVALIDARG);
    // Read again after each refusal, so a call that changed the start before failing would be
    // caught.
    EXPECT_EQ(selection->GetSelection(0, &start, &end), S_OK);
    EXPECT_EQ(start, (TickPosition{2, 0}));
  }
  // A missing type record is reported as E_POINTER, unlike a type the display does not accept.
  EXPECT_EQ(display->SelectRange(0, nullptr, {0, 0}, {1, 0}), E_POINTER);
  // The recording has channels 0 and 1 only; the refused call leaves channel 1 selected.
  EXPECT_EQ(display->SetSelectionChannel(2, 1.0, -1.0), E_INVALIDARG);
  EXPECT_EQ(host->SelectionChannel(), 1);

  // Clearing drops the selected channel along with the range.
  EXPECT_EQ(display->ClearSelection(), S_OK);
  EXPECT_EQ(selection->GetSelection(0, &start, &end), S_FALSE);
  EXPECT_FALSE(host->SelectionChannel());
}

}  // namespace
