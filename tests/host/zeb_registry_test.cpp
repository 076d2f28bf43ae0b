/*
 * Tests the framework's registry through its exported entry point and through the zeb functions
 * that look into its state. Fakes stand for class objects and handlers, and their reference counts
 * show what the registry holds and when it lets go. The cases cover the service interfaces, class
 * numbers, lookup by type id, category and name, the route of a message and the list of observers.
 * Registrations are shared by the whole process, so the fixture drops them around each test. The
 * fakes live on the stack, so a test that registers them also drops the registrations before they
 * go out of scope.
 */
#include "host/framework/zeb_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/qmk_string.h"
#include "tests/host/fake_message_class.h"
#include "tests/support/fake_unknown.h"

// Declared by hand with C linkage so that the call links to the entry point's unmangled name.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

namespace {

using host_test::FakeMessageClass;

inline constexpr GUID kCategoryOne = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");
inline constexpr GUID kCategoryTwo = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");

// A class object as a module makes one: type id, category and name, counted references.
class FakeClass final : public test_support::FakeUnknown<IZEBClassObject> {
 public:
  // With typeFails set, GetTypeId fails, which lets a test offer the registry a class object it
  // has to refuse.
  FakeClass(uint32_t typeId, const GUID* category, const char16_t* name, bool typeFails = false)
      : typeId_(typeId), category_(category), name_(name), typeFails_(typeFails) {}

  HRESULT GetTypeId(uint32_t* out) override {
    if (typeFails_) return E_FAIL;
    *out = typeId_;
    return S_OK;
  }
  HRESULT GetCategory(const GUID** out) override {
    *out = category_;
    return S_OK;
  }
  HRESULT GetName(BSTR* out) override {
    // The old string is freed before it is replaced, so the caller must pass a null or an owned
    // BSTR.
    SysFreeString(*out);
    *out = SysAllocString(name_);
    return S_OK;
  }
  HRESULT IsCategory(const GUID* category) override {
    // Compares GUID values, not addresses; a null on either side is no match.
    return category && category_ && *category == *category_ ? S_OK : S_FALSE;
  }


 private:
  uint32_t typeId_;
  const GUID* category_;
  const char16_t* name_;
  bool typeFails_;
};

// A handler that answers every message alike and counts its references.
class FakeHandler final : public test_support::FakeUnknown<IMessageHandler> {
 public:
  // The answer is 1 for a message taken, 0 for one not taken, or a failing HRESULT; the router
  // tests use all three.
  explicit FakeHandler(HRESULT answer) : answer_(answer) {}
  HRESULT HandleMessage(IMessage* message) override {
    // Kept without a reference, for comparing addresses only; the message may be gone once its
    // owner releases it.
    handled = message;
    ++calls;
    return answer_;
  }
  HRESULT AddChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT RemoveChild(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT SetParent(IMessageHandler*) override { return E_NOTIMPL; }
  HRESULT GetOrigin(IMessageHandler** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  // Accepts every message, so only the answer of HandleMessage decides what the router sees.
  bool ShouldHandle(IMessage*) override { return true; }
  IMessage* handled = nullptr;
  int calls = 0;

 private:
  HRESULT answer_;
};

template <class I>
ComPtr<I> Service() {
  ComPtr<I> service;
  EXPECT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, I::kIid, service.OutVoid()), S_OK);
  return service;
}

class ZebRegistry : public ::testing::Test {
 protected:
  // Dropping first as well as last keeps a test independent of whatever was registered earlier in
  // the process.
  void SetUp() override { zeb::DropRegistrations(); }
  void TearDown() override { zeb::DropRegistrations(); }
};

TEST_F(ZebRegistry, TheEntryPointAnswersEveryServiceOfOneObject) {
  const IID kServices[] = {IZEBObjectFactory::kIid, IMessageRouter::kIid,
                           IObserverRegistry::kIid, IMsgIdService::kIid, IMessageFactory::kIid};
  ComPtr<IUnknown> identity;
  ASSERT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IUnknown::kIid, identity.OutVoid()), S_OK);
  // COM identity: a query for IUnknown must give the same pointer whichever interface it starts
  // from. The loop below holds each service to this pointer, which proves that one object
  // implements them all.
  EXPECT_EQ(identity.Get(), zeb::FrameworkClassObject());
  for (const IID& iid : kServices) {
    ComPtr<IUnknown> service;
    EXPECT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, iid, service.OutVoid()), S_OK);
    ComPtr<IUnknown> back;
    ASSERT_TRUE(service);
    EXPECT_EQ(service->QueryInterface(IUnknown::kIid, back.OutVoid()), S_OK);
    EXPECT_EQ(back.Get(), identity.Get());
  }
  // Starts out non-null, so the null found after the failing call shows that the entry point
  // cleared it.
  void* out = &out;
  // An interface id serves here as a class id that the entry point does not know.
  EXPECT_EQ(DllGetClassObject(IUnknown::kIid, IUnknown::kIid, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // The class is known here but the interface is not, which gives a different error from an
  // unknown class.
  EXPECT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IClassFactory::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IUnknown::kIid, nullptr), E_POINTER);
}

TEST_F(ZebRegistry, ClassNumbersAreStablePerGuidAndNeverFixed) {
  ComPtr<IMsgIdService> ids = Service<IMsgIdService>();
  const GUID guids[] = {MakeGuid("{11111111-0000-0000-0000-000000000001}"),
                        MakeGuid("{11111111-0000-0000-0000-000000000002}"),
                        MakeGuid("{11111111-0000-0000-0000-000000000003}")};
  std::set<uint32_t> seen;
  for (const GUID& guid : guids) {
    uint32_t number = 0;
    ASSERT_EQ(ids->GetClassNumber(&guid, &number), S_OK);
    // Assigned numbers run from 0x0100 up to, but not including, kFirstFixedFamily, so they cannot
    // collide with the fixed families.
    EXPECT_GE(number, 0x0100u);
    EXPECT_LT(number, kFirstFixedFamily);
    EXPECT_TRUE(seen.insert(number).second) << "numbers collide";
    uint32_t again = 0;
    // Asking again for the same GUID must return the number already assigned, not use up another
    // one.
    EXPECT_EQ(ids->GetClassNumber(&guid, &again), S_OK);
    EXPECT_EQ(again, number);
    EXPECT_EQ(zeb::ClassNumberOf(guid), number);
    const GUID* back = nullptr;
    ASSERT_EQ(ids->GetClassGuid(number, &back), S_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, guid);
  }
  // This GUID was never given to GetClassNumber. ClassNumberOf only looks up, so it answers 0
  // instead of assigning a number.
  EXPECT_EQ(zeb::ClassNumberOf(MakeGuid("{11111111-0000-0000-0000-0000000000FF}")), 0);
  // Numbers without a GUID: 0 and 0xFF lie below the first assignable number, 0x0100, and
  // 0x80000007 does not even fit in 16 bits.
  for (uint32_t unknown : {0u, 0xFFu, 0x8000u, 0x80000007u}) {
    // Preset to a valid address to show that a failed lookup writes null.
    const GUID* back = &GUID_NULL;
    EXPECT_EQ(ids->GetClassGuid(unknown, &back), E_INVALIDARG) << std::hex << unknown;
    EXPECT_EQ(back, nullptr);
  }
  uint32_t number = 0;
  EXPECT_EQ(ids->GetClassNumber(nullptr, &number), E_POINTER);
  EXPECT_EQ(ids->GetClassNumber(&guids[0], nullptr), E_POINTER);
}

// Asks for numbers for ever new GUIDs until the service refuses. The child exits with 0 only if
// the last number assigned was the one just below kFirstFixedFamily and the refused call set its
// output to 0. If no call failed, the loop would end after 0x10000 rounds and the exit code would
// be 1.
TEST(ZebRegistryDeathTest, ClassNumbersRunOutBeforeTheFixedFamilies) {
  // In a child of its own: the numbers used up stay used for the process.
  EXPECT_EXIT(
      {
        ComPtr<IMsgIdService> ids = Service<IMsgIdService>();
        GUID guid = MakeGuid("{22222222-0000-0000-0000-000000000000}");
        uint32_t number = 0;
        HRESULT hr = S_OK;
        uint32_t last = 0;
        for (uint32_t i = 0; i < 0x10000 && SUCCEEDED(hr); ++i) {
          // Makes each GUID different: i = 0 gives 0x22220000 and i = 0xFFFF gives 0x2222FFFF, so
          // the sum never carries into the upper half.
          guid.Data1 = 0x22220000u + i;
          hr = ids->GetClassNumber(&guid, &number);
          // number is overwritten by the failing call, so the last good value has to be kept
          // apart.
          if (SUCCEEDED(hr)) last = number;
        }
        std::exit(FAILED(hr) && last == kFirstFixedFamily - 1 && number == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ZebRegistry, KeepsRegisteredClassObjectsFindableByTypeIdAndCategory) {
  // a and c share a type id on purpose, and b has no category. An id holds the class number in its
  // upper 16 bits and an index in the lower: 0x01010001 is number 0x0101, index 1.
  FakeClass a(0x01000000, &kCategoryOne, u"Document class");
  FakeClass b(0x01010001, nullptr, u"View class");
  FakeClass c(0x01000000, &kCategoryOne, u"Second document class");
  FakeClass refused(0x01020000, &kCategoryTwo, u"No type", /*typeFails=*/true);
  ComPtr<IZEBObjectFactory> factory = Service<IZEBObjectFactory>();
  EXPECT_EQ(factory->RegisterClassObject(&a), S_OK);
  EXPECT_EQ(factory->RegisterClassObject(&b), S_OK);
  EXPECT_EQ(factory->RegisterClassObject(&c), S_OK);
  EXPECT_EQ(factory->RegisterClassObject(&refused), E_FAIL);
  EXPECT_EQ(factory->RegisterClassObject(nullptr), E_POINTER);
  // The registry holds one reference to each class it accepted and none to the one it refused.
  EXPECT_EQ(a.refs, 1u);
  EXPECT_EQ(refused.refs, 0u);

  const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
  // The duplicate type id replaces nothing: a and c are both listed, in the order of registration.
  ASSERT_EQ(classes.size(), 3u);
  EXPECT_EQ(classes[0].name, u"Document class");
  EXPECT_EQ(classes[1].name, u"View class");
  EXPECT_EQ(classes[1].category, std::nullopt);
  EXPECT_EQ(classes[2].typeId, 0x01000000u);
  EXPECT_EQ(classes[2].category, kCategoryOne);

  // Slot 5: the newest class of the type, queried for the interface asked.
  ComPtr<IZEBClassObject> found;
  EXPECT_EQ(factory->GetClassObject(0x01000000, IZEBClassObject::kIid, found.OutVoid()), S_OK);
  // c was registered after a under the same type id, so c is the one found.
  EXPECT_EQ(found.Get(), &c);
  EXPECT_EQ(zeb::FindClassObject(0x01010001).Get(), &b);
  void* none = &none;
  // This is the type id of the refused class, which must have left no trace.
  EXPECT_EQ(factory->GetClassObject(0x01020000, IZEBClassObject::kIid, &none),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);
  none = &none;
  // The class is found but does not implement the interface, so the error is E_NOINTERFACE and the
  // output is cleared.
  EXPECT_EQ(factory->GetClassObject(0x01010001, IMessageRouter::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  none = &none;
  // No class object with this type id was registered here, so there is nothing to create the
  // object from.
  EXPECT_EQ(factory->CreateObject(nullptr, FrameworkTypeId::kDocumentHelper, IUnknown::kIid,
                                  &none),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);

  {
    // The vector holds a reference to each class it lists; the block ends its life before the
    // counts are checked below.
    const std::vector<ComPtr<IZEBClassObject>> ofCategory =
        zeb::ClassObjectsOfCategory(kCategoryOne);
    ASSERT_EQ(ofCategory.size(), 2u);
    EXPECT_EQ(ofCategory[0].Get(), &a);
    EXPECT_EQ(ofCategory[1].Get(), &c);
    EXPECT_TRUE(zeb::ClassObjectsOfCategory(kCategoryTwo).empty());
  }

  // found still holds a reference to c, which would make the sum of the counts 1 instead of 0.
  found.Reset();
  EXPECT_EQ(zeb::DropRegistrations(), 3u);
  EXPECT_TRUE(zeb::RegisteredClassObjects().empty());
  EXPECT_EQ(a.refs + b.refs + c.refs, 0u);
}

TEST_F(ZebRegistry, NamesOfMessageIdsComeBeforeNamesOfTypeIds) {
  ComPtr<IMsgIdService> ids = Service<IMsgIdService>();
  // A document class's type id equals its family's first message id by design.
  FakeClass documentClass(0x01300000, &kCategoryOne, u"Neuvane View Document");
  // Shares the id 0x01300000 with documentClass, so a lookup of that id has two names to choose
  // from.
  FakeMessageClass clear(0x01300000, u"NV_ClearAnalysis");
  FakeMessageClass analyze(0x01300001, u"NV_Analyze");
  FakeMessageClass unnamed(0x01300002, u"");
  ASSERT_EQ(Service<IZEBObjectFactory>()->RegisterClassObject(&documentClass), S_OK);
  ComPtr<IMessageFactory> messages = Service<IMessageFactory>();
  EXPECT_EQ(messages->RegisterMessageClass(0, &clear), S_OK);
  EXPECT_EQ(messages->RegisterMessageClass(0, &analyze), S_OK);
  EXPECT_EQ(messages->RegisterMessageClass(0, &unnamed), S_OK);
  EXPECT_EQ(messages->RegisterMessageClass(0, nullptr), E_POINTER);
  EXPECT_EQ(clear.refs, 1u);

  const std::vector<zeb::MessageClassInfo> registered = zeb::RegisteredMessageClasses();
  ASSERT_EQ(registered.size(), 3u);
  EXPECT_EQ(registered[1].id, 0x01300001u);
  EXPECT_EQ(registered[1].name, u"NV_Analyze");

  // Copies the text into a standard string, so the result stays valid after the local name is
  // destroyed.
  auto nameOf = [&](uint32_t id) {
    QMK::String name;
    const HRESULT hr = ids->GetIdName(0, id, QMK::StringOutParam(name));
    return std::make_pair(hr, std::u16string(name.View()));
  };
  // Both the message class and the document class own this id; the message's name wins.
  EXPECT_EQ(nameOf(0x01300000), std::make_pair(S_OK, std::u16string(u"NV_ClearAnalysis")));
  EXPECT_EQ(nameOf(0x01300001), std::make_pair(S_OK, std::u16string(u"NV_Analyze")));
  EXPECT_EQ(nameOf(0x01300002).first, E_INVALIDARG);
  IQMKString* missing = nullptr;
  EXPECT_EQ(ids->GetIdName(0, 0x01309999, &missing), E_INVALIDARG);
  EXPECT_EQ(missing, nullptr);

  auto idOf = [&](const char16_t* name) {
    // The preset shows whether the call wrote to the id at all.
    uint32_t id = 0xDEADBEEF;
    const HRESULT hr = ids->GetIdOfName(0, QMK::String(name).Rep(), &id);
    return std::make_pair(hr, id);
  };
  EXPECT_EQ(idOf(u"NV_Analyze"), std::make_pair(S_OK, 0x01300001u));
  // A class's name finds its type id.
  EXPECT_EQ(idOf(u"Neuvane View Document"), std::make_pair(S_OK, 0x01300000u));
  // An unknown name leaves the caller's preset alone.
  EXPECT_EQ(idOf(u"NoSuchName"), std::make_pair(S_FALSE, 0xDEADBEEFu));

  // Names given directly; a second name for an id replaces the first.
  EXPECT_EQ(ids->SetIdName(0, 0x01310005, QMK::String(u"First").Rep()), S_OK);
  EXPECT_EQ(ids->SetIdName(0, 0x01310005, QMK::String(u"Second").Rep()), S_OK);
  EXPECT_EQ(ids->SetIdName(0, 0x01310006, nullptr), E_INVALIDARG);
  EXPECT_EQ(nameOf(0x01310005).second, u"Second");
  // The replaced name must vanish from the lookup by name too, not only from the lookup by id.
  EXPECT_EQ(idOf(u"First").first, S_FALSE);
  EXPECT_EQ(idOf(u"Second"), std::make_pair(S_OK, 0x01310005u));

  // Three message classes and one class object make 4; the name set directly for 0x01310005 is not
  // counted.
  EXPECT_EQ(zeb::DropRegistrations(), 4u);
  EXPECT_EQ(clear.refs + analyze.refs + unnamed.refs + documentClass.refs, 0u);
  EXPECT_TRUE(zeb::RegisteredMessageClasses().empty());
}

TEST_F(ZebRegistry, TheRouterDeliversToTheOriginHandler) {
  ComPtr<IMessageRouter> router = Service<IMessageRouter>();
  ComPtr<IMessage> message = zeb::CreateMessage(0x01300001, 0, 0, nullptr);
  ASSERT_TRUE(message);
  struct Case {
    HRESULT handlerAnswer;
    HRESULT routed;
  };
  // The router turns a handler's answer into its own result: 1, taken, becomes S_OK; 0, not taken,
  // becomes S_FALSE; a failure is passed on unchanged.
  const Case kCases[] = {{1, S_OK}, {0, S_FALSE}, {E_UNEXPECTED, E_UNEXPECTED}};
  for (const Case& c : kCases) {
    FakeHandler origin(c.handlerAnswer);
    EXPECT_EQ(router->RouteMessage(message.Get(), &origin), c.routed);
    EXPECT_EQ(origin.handled, message.Get());
    // The fake's count starts at 0 and must be back there: the router may not keep the origin
    // after the call.
    EXPECT_EQ(origin.refs, 0u);
  }
  // Without an origin, and with no handler tree or framework document set, nobody can take the
  // message; that is S_FALSE, not an error.
  EXPECT_EQ(router->RouteMessage(message.Get(), nullptr), S_FALSE);
  FakeHandler origin(1);
  EXPECT_EQ(router->RouteMessage(nullptr, &origin), E_POINTER);
  // A null message is refused before the handler is called.
  EXPECT_EQ(origin.handled, nullptr);
}

TEST_F(ZebRegistry, AMessageGoesFromItsOriginThroughTheTreesToTheFrameworkDocument) {
  ComPtr<IMessageRouter> router = Service<IMessageRouter>();
  const MsgValue value = zeb::MakeInt32Value(-7);
  // The target needs more than 32 bits: cut to 32, 0x100000002 would become 2, and the check of
  // the recorded message would fail.
  ComPtr<IMessage> message = zeb::CreateMessage(0x01300001, 0x20, 0x100000002ull, &value);
  // Which handler takes it decides who is asked after it.
  struct Case {
    const char* name;
    HRESULT origin, treeA, treeB, document;
    zeb::RouteStop stop;
    HRESULT routed;
    int askedA, askedB, askedDocument;
  };
  // Each row gives the answers of origin, tree A, tree B and document, then where the walk stops,
  // the result, and how often A, B and the document are asked. In the second row A answers 0 and B
  // answers 1, so the document is never asked although it would take the message.
  const Case kCases[] = {
      {"the origin", 1, 1, 1, 1, zeb::RouteStop::kOrigin, S_OK, 0, 0, 0},
      {"the second tree", 0, 0, 1, 1, zeb::RouteStop::kHandlerTree, S_OK, 1, 1, 0},
      {"the framework document", 0, 0, 0, 1, zeb::RouteStop::kFrameworkDocument, S_OK, 1, 1, 1},
      {"nobody", 0, 0, 0, 0, zeb::RouteStop::kNobody, S_FALSE, 1, 1, 1},
      {"a failing tree stops the walk", 0, E_FAIL, 1, 1, zeb::RouteStop::kHandlerTree, E_FAIL, 1,
       0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeHandler origin(c.origin), treeA(c.treeA), treeB(c.treeB), document(c.document);
    zeb::AddHandlerTree(&treeA);
    zeb::AddHandlerTree(&origin);  // the origin is asked once, first
    zeb::AddHandlerTree(&treeB);
    zeb::SetFrameworkDocument(&document);
    // Empties the log so that exactly one entry, that of the next call, is there to check.
    zeb::ClearRoutedMessages();
    EXPECT_EQ(router->RouteMessage(message.Get(), &origin), c.routed);
    // The origin is also registered as a tree, between A and B, yet it must be called only once.
    EXPECT_EQ(origin.calls, 1);
    EXPECT_EQ(treeA.calls, c.askedA);
    EXPECT_EQ(treeB.calls, c.askedB);
    EXPECT_EQ(document.calls, c.askedDocument);

    const std::vector<zeb::RoutedMessage> routed = zeb::RoutedMessages();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].message.id, 0x01300001u);
    EXPECT_EQ(routed[0].message.flags, 0x20u);
    EXPECT_EQ(routed[0].message.target, 0x100000002ull);
    EXPECT_EQ(routed[0].message.value.valueType, MsgValueType::kInt32);
    EXPECT_TRUE(routed[0].hadOrigin);
    // For the failing tree the stop is still kHandlerTree: it tells where the walk ended, not that
    // the message was taken.
    EXPECT_EQ(routed[0].handledBy, c.stop);
    EXPECT_EQ(routed[0].result, c.routed);

    EXPECT_TRUE(zeb::RemoveHandlerTree(&origin));
    // The first removal succeeded, so a second finds nothing and answers false.
    EXPECT_FALSE(zeb::RemoveHandlerTree(&origin));
    zeb::SetFrameworkDocument(nullptr);
    // Counted only after the origin was removed as a tree and the document was replaced by null,
    // since each registration may hold a reference.
    EXPECT_EQ(origin.refs, 0u);
    EXPECT_EQ(document.refs, 0u);
    // The rest is let go with the registrations.
    zeb::DropRegistrations();
    EXPECT_EQ(treeA.refs + treeB.refs, 0u);
    // Dropping the registrations also empties the log of routed messages.
    EXPECT_TRUE(zeb::RoutedMessages().empty());
  }
}

TEST_F(ZebRegistry, AnObserverIsRemovedFromEverySubject) {
  ComPtr<IObserverRegistry> observers = Service<IObserverRegistry>();
  // Made-up addresses, not objects: the test works only as long as the registry compares these
  // pointers and never calls through them, not even to count references.
  auto* subjectA = reinterpret_cast<IUnknown*>(0x10);
  auto* subjectB = reinterpret_cast<IUnknown*>(0x20);
  auto* watcher = reinterpret_cast<IObserver*>(0x30);
  auto* other = reinterpret_cast<IObserver*>(0x40);
  EXPECT_EQ(observers->AddObservation(subjectA, watcher), S_OK);
  // The same pair of subject and observer is kept once; S_FALSE tells that nothing was added.
  EXPECT_EQ(observers->AddObservation(subjectA, watcher), S_FALSE);
  EXPECT_EQ(observers->AddObservation(subjectB, watcher), S_OK);
  EXPECT_EQ(observers->AddObservation(subjectB, other), S_OK);
  EXPECT_EQ(observers->AddObservation(nullptr, other), E_POINTER);
  // Three pairs remain: A with watcher, B with watcher and B with other. The duplicate and the
  // null subject add none.
  EXPECT_EQ(zeb::ObservationCount(), 3u);

  EXPECT_EQ(observers->RemoveObserver(watcher), S_OK);
  // Removing watcher takes away its pairs with both subjects, so only B with other is left.
  EXPECT_EQ(zeb::ObservationCount(), 1u);
  EXPECT_EQ(observers->RemoveObserver(watcher), S_FALSE);
  // other is known to the registry but never observed A, so this removes nothing and leaves its
  // pair with B in place.
  EXPECT_EQ(observers->RemoveObservation(subjectA, other), S_FALSE);
  EXPECT_EQ(observers->RemoveObservation(subjectB, other), S_OK);
  EXPECT_EQ(zeb::ObservationCount(), 0u);
}

}  // namespace
