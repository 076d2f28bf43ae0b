/*
 * Drives a KymoChildDocument against a fake host that hands out counted services and logs the
 * order of the requests. On construction the document queries the host object for its data
 * document and collects the services from it; Close or the last Release lets the data document go
 * again. The tests compare pointers and reference counts to show what is held and what is merely
 * remembered. A second document with its own event table shows how commands and messages are
 * routed. Documents live on the heap and end through Release, while the host is a fixture member
 * and outlives them.
 */
#include "framework/document_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "framework/msg_id.h"
#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"
#include "tests/support/fake_unknown.h"

namespace {

// Counts its references; answers IUnknown and the two plain service interfaces.
class FakeService final : public test_support::FakeUnknown<IDocumentService21, ISelectionChannels> {
 public:
  HRESULT GetSelection(uint32_t, TickPosition*, TickPosition*) override { return E_NOTIMPL; }
  HRESULT ReadInteger(IMessage*, int32_t*) override { return E_NOTIMPL; }
  HRESULT ReadSwitch(IMessage*, int32_t*) override { return E_NOTIMPL; }
  HRESULT ReadWord(IMessage*, uint32_t*) override { return E_NOTIMPL; }
};

// The host's getter hands out only the IRecordingObject face, so the document has to reach
// IRecordingData from that same object. The methods answer E_NOTIMPL because the tests compare
// pointers and counts and need no recording contents.
class FakeRecording final : public test_support::FakeUnknown<IRecordingObject, IRecordingData> {
 public:
  HRESULT GetChannelCount(int32_t*) override { return E_NOTIMPL; }
  HRESULT CheckSpikePosition(const TickPosition*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetEventIndexPosition(int32_t, TickPosition*) override { return E_NOTIMPL; }
  HRESULT GetChannelContainer(IChannelContainer**) override { return E_NOTIMPL; }
  HRESULT GetSamplingRecord(uint32_t, int32_t*, int32_t) override { return E_NOTIMPL; }
  HRESULT GetRecordLength(uint32_t, int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetRecordingEnd(uint32_t, TickPosition*) override { return E_NOTIMPL; }
  HRESULT GetSecondsPerTick(uint32_t, int32_t, double*) override { return E_NOTIMPL; }
  HRESULT ConvertRawPosition(uint32_t, int32_t, TickPosition, TickPosition*) override {
    return E_NOTIMPL;
  }
  HRESULT ConvertStoredPosition(uint32_t, int32_t, TickPosition, TickPosition*) override {
    return E_NOTIMPL;
  }
  HRESULT CreateEventEnumerator(uint32_t, int32_t, uint32_t, TickPosition, int32_t, uint32_t,
                                IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateSampleReader(uint32_t, int32_t, TickPosition, int32_t, uint32_t,
                             IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT GetCommentEventPosition(TickPosition, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetCalculationEventSource(uint32_t, int32_t, int32_t, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT GetTimeOfPosition(uint32_t, uint32_t, TickPosition, double*) override {
    return E_NOTIMPL;
  }
};

// The host object: a data document that is also a host document with a host interface.
// It records the order in which its services are asked for.
class FakeDataDocument final
    : public test_support::FakeUnknown<IKymoDataDocument, IHostDocument> {
 public:
  // The host interface is an object of its own; a plain host document is no data document.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // Asking hostInterface for IUnknown returns that object's own pointer and puts the reference
    // on its count, not on the count of the host document.
    if (iid == IKymoHostInterface::kIid) return hostInterface.QueryInterface(IUnknown::kIid, out);
    // The refusal also clears the out pointer, as COM expects of a failed query. IHostDocument and
    // IUnknown are still answered, so the object stays a valid host without being a data document.
    if (iid == IKymoDataDocument::kIid && !isDataDocument) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return QueryListedInterface(iid, out);
  }

  HRESULT GetService8(IUnknown** out) override { return Give("8", service8.Unknown(), out); }
  HRESULT GetChannelCount(uint32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetRecordingObject(IRecordingObject** out) override {
    // Logged and counted by hand because the typed out parameter does not fit Give, which works on
    // IUnknown pointers.
    asked.push_back("16");
    recording.AddRef();
    *out = &recording;
    return S_OK;
  }
  HRESULT GetService21(IUnknown** out) override { return Give("21", service21.Unknown(), out); }
  HRESULT RecalculateAndRedraw(uint32_t) override { return E_NOTIMPL; }
  HRESULT GetService50(IUnknown** out) override { return Give("50", service50.Unknown(), out); }
  HRESULT GetService51(IUnknown** out) override { return Give("51", service51.Unknown(), out); }
  HRESULT GetService52(IUnknown** out) override { return Give("52", service52.Unknown(), out); }
  HRESULT GetService65(uint32_t argument, IUnknown** out) override {
    // The argument becomes part of the log entry, so "65:0" proves both that the service was asked
    // for and that zero was passed.
    return Give("65:" + std::to_string(argument), service65.Unknown(), out);
  }
  HRESULT GetDocumentSite(IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

  // Every getter that returns a plain IUnknown goes through here: it notes the slot and adds a
  // reference that the caller must release. ServiceRefs exposes a caller that forgets to.
  HRESULT Give(const std::string& slot, IUnknown* service, IUnknown** out) {
    asked.push_back(slot);
    service->AddRef();
    *out = service;
    return S_OK;
  }
  ULONG ServiceRefs() const {
    // One figure for all eight objects. A test expects zero once the document has returned each
    // reference it was given.
    return recording.refs + service8.refs + service21.refs + service50.refs + service51.refs +
           service52.refs + service65.refs + hostInterface.refs;
  }

  bool isDataDocument = true;
  std::vector<std::string> asked;
  FakeRecording recording;
  FakeService service8, service21, service50, service51, service52, service65, hostInterface;
};

// The final document: supplies the deleting destructor and notes the count it dies with.
class TestDocument final : public KymoChildDocument {
 public:
  TestDocument(IUnknown* hostObject, uint32_t flags = 0)
      : KymoChildDocument(nullptr, hostObject, nullptr, flags) {}
  // RefCount is still readable here because the base class is destroyed after this body. The value
  // goes out through diedWith, since the object's own members are gone once Release returns.
  ~TestDocument() override { *diedWith = RefCount(); }
  void SetName(const char16_t* text) { name_ = text; }
  // Points at a static by default, so the noted count can be read after the document has been
  // deleted. A test that relies on it resets lastCount first.
  LONG* diedWith = &lastCount;
  static inline LONG lastCount = 0;
};

inline constexpr GUID kDocFamily = MakeGuid("{5B0E3A61-7C2D-4E8F-A1B3-9D4C6E2F8A10}");
template <unsigned Index>
using DocId = MsgIdClass<kDocFamily, Index>;

// A document with a table of its own.
class TableDocument final : public KymoChildDocument {
 public:
  // Built without a host object, so routing is tested with no data document and no services
  // involved.
  TableDocument() : KymoChildDocument(nullptr, nullptr, nullptr, 0) {}
  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    // This lookup and the visit below have to use the same kTable; otherwise an entry could be
    // visited without being found, or the other way round.
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  void OnCopy() { log.push_back("copy"); }
  HRESULT OnWidth(double width) {
    // The value is cut to an integer to keep the log text short: 2.0 is logged as "width 2".
    log.push_back("width " + std::to_string(static_cast<int>(width)));
    return S_OK;
  }
  std::vector<std::string> log;
};

// One entry answers a command with a fixed id, the other a message whose id comes from the GUID
// family and whose value is passed on as a double. A header entry opens the table and an end entry
// closes it.
const EventTableEntry TableDocument::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&TableDocument::OnCopy>(FixedMsgIdClass<0x80170004>::GetId),
    MessageEntry<&TableDocument::OnWidth>(DocId<3>::GetId),
    EventTableEnd(),
};

using Leaf = framework_test::LeafHandler;

class DocumentBaseTest : public ::testing::Test {
 protected:
  // The shared framework is fetched before a test body builds a document, so it exists by the time
  // the constructor runs.
  void SetUp() override { framework_test::SharedFramework(); }
  FakeDataDocument host;
};

TEST_F(DocumentBaseTest, KeepsTheDataDocumentAndItsServicesInOrder) {
  auto* document = new TestDocument(host.Unknown());
  document->AddRef();
  // Each entry is the slot of one getter in the order of the calls. The list is compared as a
  // whole, so an extra, missing or reordered request fails the test.
  EXPECT_EQ(host.asked, (std::vector<std::string>{"16", "21", "52", "50", "51", "8", "65:0"}));
  // Only the data document is held.
  EXPECT_EQ(host.refs, 1u);
  // The service pointers are remembered without a reference of their own. They stay usable only as
  // long as the data document, which owns the services, is held.
  EXPECT_EQ(host.ServiceRefs(), 0u);
  EXPECT_EQ(document->DataDocument(), static_cast<IKymoDataDocument*>(&host));
  EXPECT_EQ(document->RecordingObject(), static_cast<IRecordingObject*>(&host.recording));
  EXPECT_EQ(document->RecordingData(), static_cast<IRecordingData*>(&host.recording));
  EXPECT_EQ(document->Service21(), static_cast<IDocumentService21*>(&host.service21));
  // The host handed out service8 as IUnknown, and the document offers it as ISelectionChannels as
  // well. The reference from that further query must also be returned, or ServiceRefs would not be
  // zero above.
  EXPECT_EQ(document->Service8Channels(), static_cast<ISelectionChannels*>(&host.service8));
  EXPECT_EQ(document->Service65(), host.service65.Unknown());
  EXPECT_EQ(document->Release(), 0u);
  EXPECT_EQ(host.refs, 0u);
}

TEST_F(DocumentBaseTest, CloseForgetsEveryServiceWithTheDataDocument) {
  auto* document = new TestDocument(host.Unknown());
  document->AddRef();
  EXPECT_EQ(document->Close(), S_OK);
  EXPECT_EQ(host.refs, 0u);
  EXPECT_EQ(document->DataDocument(), nullptr);
  // Since the services are not counted, a pointer left behind after the data document is released
  // could dangle. The loop therefore demands null from each accessor, including the two second
  // faces, RecordingData and Service8Channels.
  for (IUnknown* service :
       {static_cast<IUnknown*>(document->RecordingObject()),
        static_cast<IUnknown*>(document->RecordingData()),
        static_cast<IUnknown*>(document->Service21()), document->Service52(),
        document->Service50(), document->Service51(), document->Service8(),
        document->Service65(), static_cast<IUnknown*>(document->Service8Channels())})
    EXPECT_EQ(service, nullptr);
  EXPECT_EQ(document->Origin(), nullptr);
  EXPECT_EQ(document->Close(), S_OK);  // twice is harmless
  document->Release();
}

TEST_F(DocumentBaseTest, AHostObjectWithoutDataDocumentGivesNoServices) {
  host.isDataDocument = false;
  // Two ways to have no data document: an object that refuses the query, and no object at all.
  // Both must give a working document that can be closed.
  for (IUnknown* hostObject : {host.Unknown(), static_cast<IUnknown*>(nullptr)}) {
    auto* document = new TestDocument(hostObject);
    document->AddRef();
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(document->DataDocument(), nullptr);
    EXPECT_EQ(document->RecordingObject(), nullptr);
    EXPECT_EQ(document->Close(), S_OK);
    document->Release();
  }
  // The failed query and the null case leave no reference on the host, so nothing leaks when
  // construction finds no data document.
  EXPECT_EQ(host.refs, 0u);
}

TEST_F(DocumentBaseTest, SimpleSlots) {
  auto* document = new TestDocument(host.Unknown(), 0x40000005u);
  document->AddRef();
  ICustomDocument2* face = document;

  // Holds a real string beforehand, because GetName replaces what the caller passes in. An
  // uninitialised BSTR would be freed as if it were one.
  BSTR name = SysAllocString(u"old");
  EXPECT_EQ(face->GetName(&name), S_OK);  // empty name: the old BSTR freed, null left
  EXPECT_EQ(name, nullptr);
  // A null out pointer is accepted and answered with success, so a caller may leave the result
  // out.
  EXPECT_EQ(face->GetName(nullptr), S_OK);
  document->SetName(u"Spikes");
  EXPECT_EQ(face->GetName(&name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Spikes");
  SysFreeString(name);

  uint32_t value = 0;
  EXPECT_EQ(face->GetFlags(&value), S_OK);
  EXPECT_EQ(value, 0x40000005u);
  EXPECT_EQ(face->SetTag(77), S_OK);
  EXPECT_EQ(face->GetTag(&value), S_OK);
  EXPECT_EQ(value, 77u);
  VARIANT_BOOL enabled = 0;
  EXPECT_EQ(face->IsEnabled(&enabled), S_OK);
  EXPECT_EQ(enabled, VARIANT_TRUE);

  QMK::String label(u"label");
  EXPECT_EQ(face->SetLabel(0, label.Rep()), S_OK);
  IQMKString* got = nullptr;
  EXPECT_EQ(face->GetLabel(0, &got), S_OK);
  EXPECT_EQ(QMK::String(got), u"label");
  // GetLabel hands out a reference of its own, separate from the one held by label, so the test
  // has to return it.
  got->Release();

  // A non-null dummy shows that the out pointer is cleared although the call fails. It is never
  // dereferenced.
  IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(face->GetExtension(&unknown), E_NOTIMPL);
  EXPECT_EQ(unknown, nullptr);
  int32_t kind = 5;
  // Any non-null address will do here: the call must reset both outputs, kind from 5 to 0 and
  // persist to null, even when it answers E_NOTIMPL.
  void* persist = &kind;
  EXPECT_EQ(face->GetPersistObject(0, 0, &kind, &persist), E_NOTIMPL);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(persist, nullptr);

  EXPECT_EQ(face->GetHostInterface(&unknown), S_OK);
  // The fake host forwards this query to a separate object, so the pointer differs from the host's
  // own. Its reference belongs to the caller, and after the Release the count is back at zero.
  EXPECT_EQ(unknown, host.hostInterface.Unknown());
  unknown->Release();
  EXPECT_EQ(host.hostInterface.refs, 0u);
  document->Release();
}

TEST_F(DocumentBaseTest, InterfaceMapWithoutFrameworkDocument) {
  auto* document = new TestDocument(host.Unknown());
  document->AddRef();
  struct Case {
    IID iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {IUnknown::kIid, S_OK},
      {ICustomDocument::kIid, S_OK},
      {ICustomDocument2::kIid, S_OK},
      {IMessageHandler::kIid, S_OK},
      {IZEBCommandHandler::kIid, S_OK},
      {IObserver::kIid, S_OK},
      {MakeGuid("{C60D5F9C-196E-4750-9450-251C268422D2}"), E_NOINTERFACE},
      {IHostDocument::kIid, E_NOINTERFACE},  // would be the framework document's
  };
  for (const Case& c : cases) {
    void* out = nullptr;
    EXPECT_EQ(document->QueryInterface(c.iid, &out), c.expected);
    // A void pointer may hold the address of a different base for each interface, so it is not
    // cast back. All faces share one count, which lets the release go through a known face; the
    // inner cast picks one of several IUnknown bases.
    if (out) static_cast<IUnknown*>(static_cast<ICustomDocument2*>(document))->Release();
    EXPECT_EQ(out == nullptr, c.expected != S_OK);
  }
  EXPECT_EQ(document->QueryInterface(IUnknown::kIid, nullptr), E_POINTER);
  // Back at the single reference from the start, which shows that each successful query added
  // exactly one and the refused ones added none.
  EXPECT_EQ(document->RefCount(), 1);
  EXPECT_EQ(document->GetHostDocument(), nullptr);
  EXPECT_EQ(document->GetDocumentSite(), nullptr);
  // A null message is reported as not handled, 0, instead of being passed on to table or children.
  EXPECT_EQ(document->HandleMessage(nullptr), 0);
  // Without a framework document a notification has no subject to go to: nothing happens.
  document->FireNotification(NotificationRecord{0x01230034, {1, 2, 3, 4, 5, 6, 7, 8}});
  document->Release();
}

TEST_F(DocumentBaseTest, CommandsAndMessagesTakeTheTableThenTheChildren) {
  auto* document = new TableDocument;
  document->AddRef();
  IZEBCommandHandler* commands = document;
  // The id in the table returns S_OK and runs OnCopy. The neighbouring id 0x80170005 has no entry
  // and no child to take it, so it ends as S_FALSE.
  EXPECT_EQ(commands->ExecuteCommand(0x80170004), S_OK);
  EXPECT_EQ(commands->ExecuteCommand(0x80170005), S_FALSE);
  EXPECT_EQ(document->log, (std::vector<std::string>{"copy"}));

  Leaf leaf;
  IMessageHandler* handler = document;
  ASSERT_EQ(handler->AddChild(&leaf), S_OK);
  MsgValue width{MsgValueType::kDouble, {}};
  const double two = 2.0;
  // The value field holds raw bytes, so the double is copied in bytewise; the type tag kDouble
  // tells the receiver how to read them.
  std::memcpy(width.value, &two, sizeof two);
  struct Case {
    uint32_t id;
    int tableCalls;
    int leafMessages;
  };
  // Index 3 is in the table, so OnWidth takes it and the leaf sees nothing. Index 4 is not, so it
  // falls through to the leaf. Both return 1, which is why the two counters are needed to tell the
  // routes apart.
  const Case cases[] = {{DocId<3>::Id(), 1, 0}, {DocId<4>::Id(), 0, 1}};
  for (const Case& c : cases) {
    // The table core's dispatch takes the same way as the interface.
    for (bool throughCore : {false, true}) {
      // Both records are reset for each pass, so a count of one cannot be left over from the other
      // route or the previous id.
      document->log.clear();
      leaf.messages = 0;
      framework_test::FakeMessage* message = framework_test::FakeMessage::Make(c.id, 0, 0, &width);
      ZEBEventHandlerBase& core = *document;
      EXPECT_EQ(throughCore ? core.HandleMessage(message) : handler->HandleMessage(message), 1);
      EXPECT_EQ(static_cast<int>(document->log.size()), c.tableCalls);
      EXPECT_EQ(leaf.messages, c.leafMessages);
      message->Release();
    }
  }
  // The leaf is a local that is destroyed at the end of the test, so it is taken out of the
  // document first. With it gone, index 4 has no receiver left.
  handler->RemoveChild(&leaf);
  framework_test::FakeMessage* message = framework_test::FakeMessage::Make(DocId<4>::Id(), 0);
  EXPECT_EQ(handler->HandleMessage(message), 0);  // no framework document to go on to
  message->Release();

  IMessageHandler* origin = reinterpret_cast<IMessageHandler*>(1);
  EXPECT_EQ(handler->GetOrigin(nullptr), S_OK);
  EXPECT_EQ(handler->GetOrigin(&origin), S_OK);
  // A document without a parent handler names itself as the origin and adds a reference, which is
  // released below.
  EXPECT_EQ(origin, handler);
  if (origin) origin->Release();
  document->Release();
}

TEST_F(DocumentBaseTest, LastReleaseStampsTheCountAndLeavesTheObservers) {
  framework_test::FakeFramework& framework = framework_test::SharedFramework();
  auto* document = new TestDocument(host.Unknown());
  // Converted while the document is alive. After the last Release the pointer is only compared,
  // never followed.
  IObserver* observer = document;
  document->AddRef();
  TestDocument::lastCount = 0;
  EXPECT_EQ(document->Release(), 0u);
  EXPECT_EQ(TestDocument::lastCount, QMK::CComObjectRoot::kDestroyedCount);
  // Exactly one removal is expected, and it must name the IObserver face, because that address can
  // differ from the document's own.
  ASSERT_EQ(framework.removedObservers.size(), 1u);
  EXPECT_EQ(framework.removedObservers[0], observer);
}

}  // namespace
