/*
 * Tests ZEBDocumentClassBase through a small subclass that supplies an event table and records
 * what reaches it. The constructor arguments come back through the describing getters, commands
 * are looked up in the subclass's table, and a connected command handler arrives in
 * OnCommandHandler. The fixture creates the class on the heap with one reference and releases it
 * in TearDown, so a test that gives up that reference itself must clear docClass.
 */
#include "framework/document_class_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/msg_id.h"
#include "tests/framework/fake_framework.h"
#include "tests/support/fake_unknown.h"

namespace {

inline constexpr GUID kCategory = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");
inline constexpr GUID kPersist = MakeGuid("{2A7C9E10-5B3D-4F61-8E2A-0C4B6D8F1A23}");

class FakeCommand final : public test_support::FakeUnknown<IZEBCommand> {
 public:
  HRESULT SetId(uint32_t) override { return S_OK; }
  HRESULT GetId(uint32_t* out) override {
    *out = 0;
    return S_OK;
  }
};

class TestClass final : public ZEBDocumentClassBase {
 public:
  TestClass() : ZEBDocumentClassBase(u"Test Document", &kPersist, &kCategory, 0x01230000u, 1, 0) {}
  // Stored in a static because the object is gone by the time the test reads it.
  ~TestClass() override { lastCount = RefCount(); }
  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  HRESULT CreateDocument(void*, IUnknown*, uint32_t, ICustomDocument** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT OnCommandHandler(IZEBCommandHandler* handler, void* argument) override {
    // Kept as a plain pointer without a reference, so the test can see whether the base class
    // returns the one it obtained for the call.
    connected = handler;
    connectedArgument = argument;
    return S_OK;
  }
  void OnNew() { log.push_back("new"); }

  IZEBCommandHandler* connected = nullptr;
  void* connectedArgument = nullptr;
  std::vector<std::string> log;
  static inline LONG lastCount = 0;
};

const EventTableEntry TestClass::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&TestClass::OnNew>(FixedMsgIdClass<0x80170001>::GetId),
    EventTableEnd(),
};

class DocumentClassBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework_test::SharedFramework();
    docClass = new TestClass;
    docClass->AddRef();
  }
  void TearDown() override {
    if (docClass) docClass->Release();
  }
  TestClass* docClass = nullptr;
};

TEST_F(DocumentClassBaseTest, IsCategoryComparesPointerThenValue) {
  const GUID copy = kCategory;
  const GUID other = kPersist;
  struct Case {
    const GUID* category;
    HRESULT expected;
  };
  // The copy has the same value at another address and still matches, so the pointer comparison is
  // just a shortcut. Null matches nothing and gives S_FALSE rather than an error.
  const Case cases[] = {{&kCategory, S_OK}, {&copy, S_OK}, {nullptr, S_FALSE}, {&other, S_FALSE}};
  for (const Case& c : cases) EXPECT_EQ(docClass->IsCategory(c.category), c.expected);
}

TEST_F(DocumentClassBaseTest, DescribesItself) {
  uint32_t value = 0;
  EXPECT_EQ(docClass->GetTypeId(&value), S_OK);
  EXPECT_EQ(value, 0x01230000u);
  EXPECT_EQ(docClass->GetFlags(&value), S_OK);
  EXPECT_EQ(value, 1u);
  const GUID* guid = nullptr;
  EXPECT_EQ(docClass->GetCategory(&guid), S_OK);
  // The getters return the address given to the constructor, not a copy, so the GUIDs must live as
  // long as the class object. The two constants here do.
  EXPECT_EQ(guid, &kCategory);
  EXPECT_EQ(docClass->GetPersistClassId(&guid), S_OK);
  EXPECT_EQ(guid, &kPersist);
  // The old string is handed over to GetName, which puts a new one in its place; the test frees
  // only the new one.
  BSTR name = SysAllocString(u"old");
  EXPECT_EQ(docClass->GetName(&name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Test Document");
  SysFreeString(name);
  EXPECT_EQ(docClass->GetName(nullptr), S_OK);
}

TEST_F(DocumentClassBaseTest, WithoutFrameworkClassTheOwnTableAnswersCommands) {
  EXPECT_EQ(docClass->FrameworkClass(), nullptr);
  IZEBCommandHandler* commands = docClass;
  EXPECT_EQ(commands->ExecuteCommand(0x80170001), S_OK);
  // With no table entry and no framework class to turn to, an unknown command is answered with
  // S_FALSE, which tells the caller that nobody took it.
  EXPECT_EQ(commands->ExecuteCommand(0x80170002), S_FALSE);
  EXPECT_EQ(docClass->log, (std::vector<std::string>{"new"}));

  int argument = 0;
  EXPECT_EQ(docClass->ConnectCommandHandler(&argument), S_OK);
  // The base class passes its own command face on as the handler, together with the caller's
  // argument unchanged.
  EXPECT_EQ(docClass->connected, commands);
  EXPECT_EQ(docClass->connectedArgument, &argument);
  EXPECT_EQ(docClass->RefCount(), 1);  // the handler asked for is let go again
}

TEST_F(DocumentClassBaseTest, InterfaceMapAndRelease) {
  for (const IID& iid : {IUnknown::kIid, IZEBClassObject::kIid, ICustomDocClass::kIid,
                         IZEBCommandHandler::kIid, IMessageHandler::kIid, IObserver::kIid}) {
    void* out = nullptr;
    EXPECT_EQ(docClass->QueryInterface(iid, &out), S_OK);
    ASSERT_NE(out, nullptr);
    // Each answered query added a reference to the one shared count, and this gives it back, so
    // the fixture's reference is the last one at the final Release below.
    static_cast<ICustomDocClass*>(docClass)->Release();
  }
  // Starts non-null, so the check below proves that a refused query clears it.
  void* out = &out;
  EXPECT_EQ(docClass->QueryInterface(IHostDocumentClass::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  FakeCommand command;
  docClass->Commands().Add(&command);
  // The command list takes a reference of its own, which must go when the class object is
  // destroyed; the zero count at the end shows that it did.
  EXPECT_EQ(command.refs, 1u);
  TestClass::lastCount = 0;
  EXPECT_EQ(docClass->Release(), 0u);
  // Cleared at once, because TearDown would otherwise release an object that has already been
  // deleted.
  docClass = nullptr;
  EXPECT_EQ(TestClass::lastCount, QMK::CComObjectRoot::kDestroyedCount);
  EXPECT_EQ(command.refs, 0u);
}

}  // namespace
