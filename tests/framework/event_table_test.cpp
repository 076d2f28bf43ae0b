/*
 * Checks how event tables turn command, message and notification ids into calls of member
 * functions. A request enters through calls such as ExecuteCommand, DispatchToTable or
 * NotifyTable; FindTableEntry supplies the entry and the object it belongs to, and the entry's
 * invoker calls the handler. Doc's handlers write to a log that the tests compare with the
 * expected one. The fixture sets up the shared fake framework before a test body asks for ids.
 * Tables are static and keep resolved ids for the life of the process, while the fixture's Doc is
 * new for each test.
 */
#include "framework/event_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/xqmk.h"
#include "framework/msg_id.h"
#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"

namespace {

using framework_test::FakeCommandUI;
using framework_test::FakeMessage;
using framework_test::FakeSubject;
using framework_test::FakeValueSource;

// Separate families give different ids for the same index. DocId<3> has entries in Doc's table and
// OtherId<3> has none, so a lookup that compared indexes alone would fail the tests.
inline constexpr GUID kDocFamily = MakeGuid("{6A1D2C40-0E5B-4F9A-9C3D-2B7E8F104A01}");
inline constexpr GUID kOtherFamily = MakeGuid("{6A1D2C40-0E5B-4F9A-9C3D-2B7E8F104A02}");
inline constexpr GUID kFreshFamily = MakeGuid("{6A1D2C40-0E5B-4F9A-9C3D-2B7E8F104A03}");

template <unsigned Index>
using DocId = MsgIdClass<kDocFamily, Index>;
template <unsigned Index>
using OtherId = MsgIdClass<kOtherFamily, Index>;

// A document with one entry of every kind; its handlers write what they got into the log.
class Doc : public ZEBEventHandlerBase {
 public:
  static const EventTableEntry kTable[];

  // Passes this along with the table, because owner is an untyped pointer: it has to point to the
  // class whose table holds the entry, or the handler would run on the wrong address.
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }

  void OnThree() { log.push_back("three"); }
  // Takes the pointer by reference, while UpdateFive takes it by value; UpdateEntry accepts both
  // signatures.
  void UpdateThree(ICommandUI*& ui) {
    ui->SetText(QMK::String(u"Three").Rep());
    ui->SetCheck(1, 3);
  }
  void OnFour() { log.push_back("four"); }
  void UpdateFive(ICommandUI* ui) { ui->Enable(VARIANT_FALSE); }
  void OnRange() { log.push_back("range"); }
  // Logs before it throws, so that the log proves the handler ran even though the caller sees S_OK
  // and no exception.
  void OnThrow() {
    log.push_back("throw");
    throw XQMK(E_UNEXPECTED);
  }
  // The object is logged as a number and not dereferenced, so tests can pass a made-up address.
  // The unusual result shows that the handler's answer reaches the caller unchanged.
  HRESULT BuildMenu(void* object, uint64_t value) {
    log.push_back("build " + std::to_string(reinterpret_cast<uintptr_t>(object)) + " " +
                  std::to_string(value));
    return 0x1234;
  }
  // The index has 32 bits but HandleCommand receives 64, so the range check has to happen before
  // this call.
  HRESULT ChooseItem(void*, uint32_t index) {
    log.push_back("item " + std::to_string(index));
    return S_OK;
  }

  HRESULT OnPlain() {
    log.push_back("plain");
    return S_OK;
  }
  HRESULT OnInt(int32_t v) {
    log.push_back("int " + std::to_string(v));
    return S_OK;
  }
  HRESULT OnUnsigned(uint32_t v) {
    log.push_back("unsigned " + std::to_string(v));
    return S_OK;
  }
  HRESULT OnDouble(double v) {
    log.push_back("double " + std::to_string(v));
    return S_OK;
  }
  // Runs and then declines: the dispatch has to report 0 although the log shows the call.
  HRESULT OnDeclined() {
    log.push_back("declined");
    return S_FALSE;
  }
  HRESULT OnAnyOfClass() {
    log.push_back("class");
    return S_OK;
  }

  void OnNothing() { log.push_back("nothing"); }
  void OnOne(int32_t a) { log.push_back("one " + std::to_string(a)); }
  void OnPair(uint64_t a, int32_t b) {
    log.push_back("pair " + std::to_string(a) + " " + std::to_string(b));
  }
  // The 4-byte value in the middle puts f at offset 36 of the packed record, not at a multiple of
  // 8. A reader that assumed padding would get different numbers from there on.
  void OnNine(int64_t a, int64_t b, int64_t c, int64_t d, int32_t e, int64_t f, int64_t g,
              int64_t h, int64_t i) {
    log.push_back("nine " + std::to_string(a + b + c + d) + " " + std::to_string(e) + " " +
                  std::to_string(f + g + h + i));
  }

  // Shared by all handlers of this object. Loops over cases clear it before each call, since
  // entries would otherwise pile up.
  std::vector<std::string> log;
};

// Some tests take entries by position: 1 is the execute entry of OnThree and 10 the message entry
// of OnInt, counting the header as 0. New entries in front of them shift these. Index 11 lies in
// the execute range and also has both submenu entries, so the kind of request decides which
// handler is reached.
const EventTableEntry Doc::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&Doc::OnThree>(DocId<3>::GetId),
    UpdateEntry<&Doc::UpdateThree>(DocId<3>::GetId),
    ExecuteEntry<&Doc::OnFour>(DocId<4>::GetId),
    UpdateEntry<&Doc::UpdateFive>(DocId<5>::GetId),
    ExecuteRangeEntry<&Doc::OnRange>(DocId<10>::GetId, DocId<20>::GetId),
    ExecuteEntry<&Doc::OnThrow>(DocId<30>::GetId),
    SubmenuBuildEntry<&Doc::BuildMenu>(DocId<11>::GetId),
    SubmenuItemEntry<&Doc::ChooseItem>(DocId<11>::GetId),
    MessageEntry<&Doc::OnPlain>(DocId<0>::GetId),
    MessageEntry<&Doc::OnInt>(DocId<1>::GetId),
    MessageEntry<&Doc::OnUnsigned>(DocId<2>::GetId),
    MessageEntry<&Doc::OnDouble>(DocId<6>::GetId),
    MessageEntry<&Doc::OnDeclined>(DocId<7>::GetId),
    MessageEntry<&Doc::OnAnyOfClass>(OtherId<0>::GetId, kMessageClassOnly),
    ObserverEntry<&Doc::OnNothing>(OtherId<4>::GetId),
    ObserverEntry<&Doc::OnOne>(OtherId<19>::GetId),
    ObserverEntry<&Doc::OnPair>(OtherId<17>::GetId),
    ObserverEntry<&Doc::OnNine>(OtherId<44>::GetId),
    ObserverEntry<&Doc::OnNothing>(FixedMsgIdClass<0x80000000>::GetId),
    EventTableEnd(),
};

class EventTable : public ::testing::Test {
 protected:
  // Has to come before the first id is asked for, as the families get their class numbers from the
  // framework. The tables store the getters, not finished ids, so building them at start-up does
  // not need the framework.
  void SetUp() override { framework_test::SharedFramework(); }
  Doc doc;
};

TEST_F(EventTable, CommandIdsAndRangesReachTheirHandlers) {
  struct Case {
    uint32_t id;
    HRESULT executed;
    std::vector<std::string> log;
  };
  // S_FALSE means that no execute entry matched, S_OK that a handler was called. The range from 10
  // to 20 is half open: 19 is the last index that reaches OnRange.
  const Case kCases[] = {
      {DocId<3>::Id(), S_OK, {"three"}},
      {DocId<4>::Id(), S_OK, {"four"}},
      {DocId<10>::Id(), S_OK, {"range"}},
      {DocId<19>::Id(), S_OK, {"range"}},
      {DocId<20>::Id(), S_FALSE, {}},  // the range end is outside
      {DocId<5>::Id(), S_FALSE, {}},   // an update entry executes nothing
      {OtherId<3>::Id(), S_FALSE, {}},
      {0, S_FALSE, {}},
      // A failing handler counts as run; its exception stops here.
      {DocId<30>::Id(), S_OK, {"throw"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.id & 0xFFFF));
    doc.log.clear();
    EXPECT_EQ(doc.ExecuteCommand(c.id), c.executed);
    EXPECT_EQ(doc.log, c.log);
  }
}

TEST_F(EventTable, UpdatesSetTextCheckAndStateAndAnExecuteEntryAloneEnables) {
  struct Case {
    const char* name;
    uint32_t id;
    HRESULT answer;
    std::vector<std::string> calls;
  };
  // An update entry decides the state by itself. Without one, an execute entry or range that
  // covers the id enables the command: index 12 has no entry of its own but lies between 10 and
  // 20. Index 8 has neither and leaves the UI untouched.
  const Case kCases[] = {
      {"update entry", DocId<3>::Id(), S_OK, {"text", "check"}},
      {"execute entry without update", DocId<4>::Id(), S_OK, {"enable"}},
      {"execute range without update", DocId<12>::Id(), S_OK, {"enable"}},
      {"update entry without execute", DocId<5>::Id(), S_OK, {"disable"}},
      {"neither", DocId<8>::Id(), S_FALSE, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, because it collects the calls made on it.
    FakeCommandUI ui;
    EXPECT_EQ(doc.UpdateCommandUI(c.id, &ui), c.answer);
    EXPECT_EQ(ui.calls, c.calls);
    if (c.id == DocId<3>::Id()) {
      EXPECT_EQ(ui.text, u"Three");
      EXPECT_EQ(ui.check, 1);
      EXPECT_EQ(ui.mask, 3);
    }
    EXPECT_TRUE(doc.log.empty()) << "an update executes nothing";
  }
}

TEST_F(EventTable, SubmenuRequestsPassTheirArgumentsAndNoOtherKindIsAccepted) {
  const uint32_t windows = DocId<11>::Id();
  // Kind 6 builds the submenu and kind 7 chooses an item. The address 0x40 appears in the log as
  // decimal 64, next to the value 77.
  EXPECT_EQ(doc.HandleCommand(windows, 6, reinterpret_cast<void*>(0x40), 77), 0x1234);
  EXPECT_EQ(doc.HandleCommand(windows, 7, nullptr, 5), S_OK);
  EXPECT_EQ(doc.log, (std::vector<std::string>{"build 64 77", "item 5"}));
  doc.log.clear();
  // An item index that does not fit 32 bits is refused, not cut.
  EXPECT_EQ(doc.HandleCommand(windows, 7, nullptr, 0x100000005ull), E_INVALIDARG);
  // Index 12 is in the execute range but has no submenu entry. An accepted kind without an entry
  // gives S_FALSE, whereas a kind this call does not accept gives E_INVALIDARG even for an id that
  // has entries.
  EXPECT_EQ(doc.HandleCommand(DocId<12>::Id(), 6, nullptr, 0), S_FALSE);
  // Execute and update entries have other signatures: never reached through this call.
  for (uint32_t kind : {0u, 2u, 3u, 4u, 5u, 8u})
    EXPECT_EQ(doc.HandleCommand(DocId<3>::Id(), kind, nullptr, 0), E_INVALIDARG) << kind;
  EXPECT_TRUE(doc.log.empty());
}

TEST_F(EventTable, AnInvokerRefusesACallOfAnotherEntryType) {
  // Calls the invoker directly, past the lookup that would normally match the types. The assertion
  // on the type stops the test if the table order has changed.
  const EventTableEntry& execute = Doc::kTable[1];
  ASSERT_EQ(execute.type, EventEntryType::kCommandExecute);
  for (EventEntryType type : {EventEntryType::kCommandUpdate, EventEntryType::kSubmenuBuild,
                              EventEntryType::kMessage, EventEntryType::kObserver}) {
    // Only the type is set. The invoker has to compare it before it reads arguments or calls the
    // handler, as the rest of the call holds nothing for it.
    EventCall call{type};
    EXPECT_EQ(execute.invoker(execute, &doc, call), E_UNEXPECTED);
  }
  const EventTableEntry& message = Doc::kTable[10];
  ASSERT_EQ(message.type, EventEntryType::kMessage);
  EXPECT_EQ(message.invoker(message, &doc, EventCall{EventEntryType::kCommandExecute}),
            E_UNEXPECTED);
  EXPECT_TRUE(doc.log.empty());
}

TEST_F(EventTable, MessageValuesAreConvertedByTheirDeclaredTypeAndAMissingValueIsRefused) {
  using framework_test::DoubleValue;
  using framework_test::IdValue;
  using framework_test::Int32Value;
  using framework_test::NoValue;
  // Same content as a plain integer, only with the other type tag, so the result depends on the
  // tag being recognised.
  MsgValue altInt = Int32Value(-9);
  altInt.valueType = MsgValueType::kInt32Alt;
  MsgValue unknownType = Int32Value(1);
  unknownType.valueType = 9;
  struct Case {
    const char* name;
    uint32_t id;
    MsgValue value;
    HRESULT handled;
    std::vector<std::string> log;
  };
  // A value is converted only if the target type can hold it exactly: 42.0 becomes 42, but 4.5 is
  // refused. The id 0x80000000 is 2147483648, one more than an int32_t can hold, while 0x80010000
  // fits the unsigned handler as 2147549184. A refused value gives 0 and leaves the log empty, so
  // the handler is not called with a substitute.
  const Case kCases[] = {
      {"no argument, no value", DocId<0>::Id(), NoValue(), 1, {"plain"}},
      {"no argument ignores a value", DocId<0>::Id(), Int32Value(3), 1, {"plain"}},
      {"int", DocId<1>::Id(), Int32Value(-5), 1, {"int -5"}},
      {"int of the second integer type", DocId<1>::Id(), altInt, 1, {"int -9"}},
      {"int from a whole double", DocId<1>::Id(), DoubleValue(42.0), 1, {"int 42"}},
      {"int refuses a fraction", DocId<1>::Id(), DoubleValue(4.5), 0, {}},
      {"int refuses an id beyond its range", DocId<1>::Id(), IdValue(0x80000000u), 0, {}},
      {"int refuses a missing value", DocId<1>::Id(), NoValue(), 0, {}},
      {"int refuses an unknown type", DocId<1>::Id(), unknownType, 0, {}},
      {"unsigned from an id", DocId<2>::Id(), IdValue(0x80010000u), 1, {"unsigned 2147549184"}},
      {"unsigned refuses a negative", DocId<2>::Id(), Int32Value(-1), 0, {}},
      {"double from an int", DocId<6>::Id(), Int32Value(3), 1, {"double 3.000000"}},
      {"double", DocId<6>::Id(), DoubleValue(2.5), 1, {"double 2.500000"}},
      {"double refuses a missing value", DocId<6>::Id(), NoValue(), 0, {}},
      {"a handler answering S_FALSE did not handle it", DocId<7>::Id(), NoValue(), 0, {"declined"}},
      {"no entry", DocId<9>::Id(), NoValue(), 0, {}},
      {"a class-only entry takes any index of its class",
       OtherId<123>::Id(),
       NoValue(),
       1,
       {"class"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    doc.log.clear();
    FakeMessage* message = FakeMessage::Make(c.id, 0x24, 0, &c.value);
    EXPECT_EQ(doc.DispatchToTable(message), c.handled);
    EXPECT_EQ(doc.log, c.log);
    // Holds for every case, also where the value was refused or no entry matched.
    EXPECT_EQ(doc.messageFlags, 0x24u);
    // A count of 0 shows that the dispatch kept no reference to the message.
    EXPECT_EQ(message->Release(), 0u);
  }
  EXPECT_EQ(doc.DispatchToTable(nullptr), 0);
}

TEST_F(EventTable, NotificationsAreReadFromTheirPackedLayoutAndShortDataIsRefused) {
  // Eight 8-byte values and one of 4 bytes make 68 bytes; a struct with natural alignment would
  // take 72. The handler logs 1+2+3+4 = 10, then -5, then 10+20+30+40 = 100.
  const std::vector<uint8_t> nine =
      PackPayload(int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}, int32_t{-5}, int64_t{10},
                  int64_t{20}, int64_t{30}, int64_t{40});
  ASSERT_EQ(nine.size(), 68u);
  // The first value is 2 to the power of 32, so reading just its low half would give 0. The extra
  // byte makes 13 where the handler needs 12.
  std::vector<uint8_t> pairWithMore = PackPayload(uint64_t{0x100000000ull}, int32_t{7});
  pairWithMore.push_back(0xEE);
  struct Case {
    const char* name;
    uint32_t id;
    std::vector<uint8_t> data;
    HRESULT answer;
    std::vector<std::string> log;
  };
  // The size has to cover the handler's arguments; surplus bytes are ignored, even by a handler
  // that takes none. With 67 of 68 bytes the call is refused as a whole and no handler sees
  // partial data.
  const Case kCases[] = {
      {"no arguments", OtherId<4>::Id(), {}, S_OK, {"nothing"}},
      {"a fixed id", 0x80000000u, {1, 2}, S_OK, {"nothing"}},
      {"one int", OtherId<19>::Id(), PackPayload(int32_t{-3}), S_OK, {"one -3"}},
      {"8 bytes then 4, unpadded",
       OtherId<17>::Id(),
       PackPayload(uint64_t{9}, int32_t{-1}),
       S_OK,
       {"pair 9 -1"}},
      {"a longer record is read from its front",
       OtherId<17>::Id(),
       pairWithMore,
       S_OK,
       {"pair 4294967296 7"}},
      {"nine values", OtherId<44>::Id(), nine, S_OK, {"nine 10 -5 100"}},
      {"one byte short",
       OtherId<44>::Id(),
       std::vector<uint8_t>(nine.begin(), nine.end() - 1),
       E_INVALIDARG,
       {}},
      {"nothing for an int", OtherId<19>::Id(), {}, E_INVALIDARG, {}},
      {"no entry", OtherId<5>::Id(), PackPayload(int32_t{1}), S_FALSE, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    doc.log.clear();
    // An empty vector may return any pointer from data(), so the empty case passes null
    // explicitly.
    EXPECT_EQ(doc.NotifyTable(c.id, c.data.empty() ? nullptr : c.data.data(),
                              static_cast<uint32_t>(c.data.size())),
              c.answer);
    EXPECT_EQ(doc.log, c.log);
  }
  // A size that claims more than a null pointer holds.
  EXPECT_EQ(doc.NotifyTable(OtherId<19>::Id(), nullptr, 4), E_INVALIDARG);
}

TEST_F(EventTable, APulledMessageComesBackThroughTheTable) {
  FakeValueSource source;
  source.value = framework_test::Int32Value(17);
  FakeMessage* query = FakeMessage::Make(DocId<1>::Id(), 0);
  // The source answers the query with a message of the same id carrying 17, which then goes
  // through Doc's table to OnInt. The result is false when the source answered and true when it
  // gave nothing or there is no source.
  EXPECT_FALSE(PullMessage(doc, &source, query));
  EXPECT_EQ(doc.log, (std::vector<std::string>{"int 17"}));
  EXPECT_EQ(FakeMessage::Live(), 1) << "the answer was released";

  source.mode = FakeValueSource::Answer::kNothing;
  EXPECT_TRUE(PullMessage(doc, &source, query));
  // This answer also gives false, but it is not dispatched: the log keeps its single entry. The
  // reference taken on the special object has to be given back as well.
  source.mode = FakeValueSource::Answer::kNoMessage;
  EXPECT_FALSE(PullMessage(doc, &source, query));
  EXPECT_EQ(source.noMessage.refs, 0u);
  EXPECT_EQ(doc.log.size(), 1u);
  EXPECT_TRUE(PullMessage(doc, nullptr, query));
  // The call with a null source does not count, which leaves three.
  EXPECT_EQ(source.queries, 3);
  EXPECT_EQ(query->Release(), 0u);
}

TEST_F(EventTable, EnumerationHandsEveryEntryAndRegistersTheObserverEntries) {
  struct Counter final : TableEntryAction {
    void Apply(const EventTableEntry& entry) override { types.push_back(entry.type); }
    std::vector<EventEntryType> types;
  } counter;
  doc.ForEachTableEntry(counter);
  // The header is handed to the action but the end entry is not, hence one less than the array
  // size.
  ASSERT_EQ(counter.types.size(), std::size(Doc::kTable) - 1);
  EXPECT_EQ(counter.types.front(), EventEntryType::kHeader);

  FakeSubject subject;
  auto* observer = reinterpret_cast<IObserver*>(0x1000);  // handed on, never called
  RegisterAction action(&subject, observer);
  doc.ForEachTableEntry(action);
  // Only observer entries are subscribed, in table order. Their ids must be resolved by then, even
  // if this is the first test in the process to use the table.
  EXPECT_EQ(subject.subscribed,
            (std::vector<uint32_t>{OtherId<4>::Id(), OtherId<19>::Id(), OtherId<17>::Id(),
                                   OtherId<44>::Id(), 0x80000000u}));
  EXPECT_EQ(subject.subscriber, observer);
  EXPECT_EQ(subject.reservedArgument, 0u);
}

// ---- resolution ----

bool freshAvailable = false;
int freshCalls = 0;
// Has the form of a GetId function: it fills the entry's cell and returns it. A 0 means that the
// id is not available yet, and the counter shows how often the table asks.
uint32_t& FlakyId(uint32_t& cell) {
  ++freshCalls;
  cell = freshAvailable ? MsgIdClass<kFreshFamily, 2>::Id() : 0;
  return cell;
}

// Has a family and a table of its own, so that no other test resolves its ids beforehand.
class FreshDoc : public ZEBEventHandlerBase {
 public:
  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void OnRun() { ++runs; }
  int runs = 0;
};

const EventTableEntry FreshDoc::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&FreshDoc::OnRun>(MsgIdClass<kFreshFamily, 1>::GetId),
    ExecuteEntry<&FreshDoc::OnRun>(FlakyId),
    EventTableEnd(),
};

TEST_F(EventTable, IdsAreResolvedOnFirstUseAndAnIdNotYetAvailableIsAskedAgain) {
  FreshDoc fresh;
  const EventTableEntry* table = FreshDoc::kTable;
  // Needs a table that nothing in this process has used yet, since the resolved state is kept in
  // the static table and not in the object.
  ASSERT_TRUE(table[0].flags.load() & kEventTableUnresolved);
  EXPECT_EQ(table[1].id.Get(), 0u);

  // The second id cannot be had yet: the first still works, the table stays unresolved.
  EXPECT_EQ(fresh.ExecuteCommand(MsgIdClass<kFreshFamily, 1>::Id()), S_OK);
  // Each entry keeps its id as soon as it is known; the flag in the header stays set until the
  // last one has been found.
  EXPECT_EQ(table[1].id.Get(), (MsgIdClass<kFreshFamily, 1>::Id()));
  EXPECT_TRUE(table[0].flags.load() & kEventTableUnresolved);
  // The id itself is valid here, but the entry's cell still holds 0, so nothing matches. This
  // lookup asks again and must not remember the failure.
  EXPECT_EQ(fresh.ExecuteCommand(MsgIdClass<kFreshFamily, 2>::Id()), S_FALSE);

  freshAvailable = true;
  EXPECT_EQ(fresh.ExecuteCommand(MsgIdClass<kFreshFamily, 2>::Id()), S_OK);
  EXPECT_FALSE(table[0].flags.load() & kEventTableUnresolved);
  const int callsWhenResolved = freshCalls;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(fresh.ExecuteCommand(MsgIdClass<kFreshFamily, 2>::Id()), S_OK);
  EXPECT_EQ(freshCalls, callsWhenResolved) << "resolved ids are not asked for again";
  // One run for the first id, one when the second became available and three from the loop; the
  // S_FALSE call adds none.
  EXPECT_EQ(fresh.runs, 5);
}

// ---- classes with tables of their own ----

class Other {
 public:
  virtual ~Other() = default;
  // Gives the front base some size, so that a DerivedView pointer used as a BaseView pointer
  // without adjustment would reach the wrong members.
  int padding[4] = {};
};

class BaseView : public ZEBEventHandlerBase {
 public:
  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  void OnPrint() { log.push_back("base print"); }
  // Logs a member's value, so that a call on a wrongly placed object shows up in the text and not
  // just by chance in a crash.
  void OnCopy() { log.push_back("base copy " + std::to_string(mark)); }
  std::vector<std::string> log;
  int mark = 1;
};

const EventTableEntry BaseView::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&BaseView::OnPrint>(FixedMsgIdClass<0x80170000>::GetId),
    ExecuteEntry<&BaseView::OnCopy>(FixedMsgIdClass<0x80170004>::GetId),
    EventTableEnd(),
};

// Derived with a base in front, so that its BaseView part does not start at its address.
class DerivedView : public Other, public BaseView {
 public:
  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    // The own table comes first, which lets a derived entry replace the base's entry for the same
    // id. Here owner receives the DerivedView address.
    if (const EventTableEntry* own = FindOwnTableEntry(kTable, trigger, this, owner)) return own;
    // The qualified name avoids a virtual call back into this method. It also converts this to the
    // BaseView part, so owner fits the handlers in the base's table.
    return BaseView::FindTableEntry(trigger, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
    BaseView::ForEachTableEntry(action);
  }
  void OnOwnPrint() { log.push_back("derived print"); }
};

const EventTableEntry DerivedView::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&DerivedView::OnOwnPrint>(FixedMsgIdClass<0x80170000>::GetId),
    // An inherited member named for the table's class: called on the right part.
    ExecuteEntry<&BaseView::OnCopy, DerivedView>(FixedMsgIdClass<0x80170001>::GetId),
    // An entry made for another class is passed over in this table.
    ExecuteEntry<&BaseView::OnPrint>(FixedMsgIdClass<0x80170002>::GetId),
    EventTableEnd(),
};

TEST_F(EventTable, AClassSearchesItsOwnTableFirstAndCallsMembersOnTheRightObject) {
  DerivedView view;
  view.mark = 7;
  EXPECT_EQ(view.ExecuteCommand(0x80170000), S_OK);
  EXPECT_EQ(view.ExecuteCommand(0x80170004), S_OK);
  EXPECT_EQ(view.ExecuteCommand(0x80170001), S_OK);
  // The entry for this id belongs to BaseView but stands in DerivedView's table, and BaseView's
  // own table does not list the id, so the search ends without a match.
  EXPECT_EQ(view.ExecuteCommand(0x80170002), S_FALSE);
  // OnCopy is reached twice, first through the base's table and then through the derived one. Both
  // must find mark as 7, although the two tables supply different owner addresses.
  EXPECT_EQ(view.log, (std::vector<std::string>{"derived print", "base copy 7", "base copy 7"}));

  struct Counter final : TableEntryAction {
    void Apply(const EventTableEntry& entry) override { ids.push_back(entry.id.Get()); }
    std::vector<uint32_t> ids;
  } counter;
  view.ForEachTableEntry(counter);
  // Each 0 is a table header. Enumeration does not filter as the lookup does: the passed-over
  // entry 0x80170002 is listed, and 0x80170000 appears once for each table.
  const std::vector<uint32_t> expected = {0, 0x80170000, 0x80170001, 0x80170002,
                                          0, 0x80170000, 0x80170004};
  EXPECT_EQ(counter.ids, expected);
}

TEST_F(EventTable, TheBaseHasNoEntries) {
  // Overrides nothing, so the base's own lookup answers. The ids used below do have entries in
  // Doc, which shows that tables belong to their class.
  struct Bare : ZEBEventHandlerBase {
  } bare;
  FakeCommandUI ui;
  EXPECT_EQ(bare.ExecuteCommand(DocId<3>::Id()), S_FALSE);
  EXPECT_EQ(bare.UpdateCommandUI(DocId<3>::Id(), &ui), S_FALSE);
  EXPECT_TRUE(ui.calls.empty());
  FakeMessage* message = FakeMessage::Make(DocId<0>::Id(), 0);
  EXPECT_EQ(bare.HandleMessage(message), 0);
  // Messages are counted across tests by FakeMessage::Live(), so one left unreleased here could
  // disturb a test that expects an exact number.
  message->Release();
}

}  // namespace
