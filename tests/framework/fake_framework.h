// Test doubles for the framework tests: a framework class object whose services count how
// often they are asked for and can be told to refuse, framework class objects for slot 5,
// and a runner that gives a test body a fresh process (the accessors cache per process).
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/com/class_registry.h"
#include "sdk/zeb_framework.h"
#include "tests/support/fake_unknown.h"

namespace framework_test {

// RunAndExit(): runs body, prints its failures to stderr and ends the process: 0 when the
// body passed.
template <class Body>
[[noreturn]] void RunAndExit(Body& body) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    body();
  }
  int failures = 0;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    ++failures;
    std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                 result.line_number(), result.message());
  }
  std::fflush(stderr);
  std::exit(failures ? 1 : 0);
}

// RunInFreshProcess(): runs body in a new process that runs only this test, so that the
// process-wide caches start empty; the body's failures are printed there and fail the test.
template <class Body>
void RunInFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(body), ::testing::ExitedWithCode(0), "");
}

// FakeClassObjects: one object answering every framework class-object interface that the
// factory-based accessors ask for; counts the clipboard helper's calls. Tests give the makers
// their behaviour through the hooks (unset: E_NOTIMPL and nothing made).
class FakeClassObjects final
    : public test_support::FakeUnknown<IMessageCreator, IQueryMessageFactory,
                                       IHostClipboardHelper, IClassMessageHandlerFactory,
                                       ICommandFactory> {
 public:
  HRESULT GetTypeId(uint32_t* out) override {
    *out = 0;
    return S_OK;
  }
  HRESULT GetCategory(const GUID** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetName(BSTR* out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }
  HRESULT CreateMessage(uint32_t id, uint32_t flags, uint64_t target, uint32_t,
                        const void* value, IMessage** out) override {
    *out = nullptr;
    if (!createMessage) return E_NOTIMPL;
    return createMessage(id, flags, target, static_cast<const MsgValue*>(value), out);
  }
  HRESULT CreateQueryMessage(uint32_t id, uint32_t flags, IMessage** out) override {
    *out = nullptr;
    if (!createMessage) return E_NOTIMPL;
    return createMessage(id, flags, 0, nullptr, out);
  }
  HRESULT PrepareClipboard(uint32_t argument) override {
    ++clipboardCalls;
    clipboardArgument = argument;
    return clipboardAnswer;
  }
  HRESULT CreateClassMessageHandler(const GUID* guid, IZEBCommandHandler* handler,
                                    IUnknown* classObject, IClassMessageHandler** out) override {
    *out = nullptr;
    if (!createClassHandler) return E_NOTIMPL;
    return createClassHandler(guid, handler, classObject, out);
  }
  HRESULT CreateCommand(uint32_t id, IQMKString* text, IQMKString* secondText, uint32_t v4,
                        uint32_t v5, uint32_t v6, IQMKString* key, uint32_t v8, uint32_t v9,
                        uint32_t flags, uint32_t v11, uint32_t v12, uint32_t v13,
                        IZEBCommand** out) override {
    *out = nullptr;
    if (!createCommand) return E_NOTIMPL;
    return createCommand(id, text, secondText, v4, v5, v6, key, v8, v9, flags, v11, v12, v13,
                         out);
  }
  HRESULT CreateCommandEx(uint32_t id, HINSTANCE module, uint32_t resourceId, IQMKString* path,
                          uint32_t icon, IQMKString* toolBarName, IQMKString* furtherText,
                          uint32_t flags, uint32_t zero9, uint32_t zero10,
                          IZEBCommand** out) override {
    *out = nullptr;
    if (!createCommandEx) return E_NOTIMPL;
    return createCommandEx(id, module, resourceId, path, icon, toolBarName, furtherText, flags,
                           zero9, zero10, out);
  }

  void ResetHooks() {
    createMessage = nullptr;
    createClassHandler = nullptr;
    createCommand = nullptr;
    createCommandEx = nullptr;
  }

  std::function<HRESULT(uint32_t id, uint32_t flags, uint64_t target, const MsgValue* value,
                        IMessage** out)>
      createMessage;
  std::function<HRESULT(const GUID*, IZEBCommandHandler*, IUnknown*, IClassMessageHandler**)>
      createClassHandler;
  std::function<HRESULT(uint32_t, IQMKString*, IQMKString*, uint32_t, uint32_t, uint32_t,
                        IQMKString*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                        IZEBCommand**)>
      createCommand;
  std::function<HRESULT(uint32_t, HINSTANCE, uint32_t, IQMKString*, uint32_t, IQMKString*,
                        IQMKString*, uint32_t, uint32_t, uint32_t, IZEBCommand**)>
      createCommandEx;

  std::atomic<int> clipboardCalls{0};
  uint32_t clipboardArgument = 0xFFFFFFFF;
  HRESULT clipboardAnswer = S_OK;
};

// FakeFramework: stands for the framework's class object. It counts the QueryInterface calls
// per IID, the slot-5 calls per type id and the class-number requests per GUID; refused
// IIDs and type ids are answered with failures. The router runs the route hook (unset:
// S_FALSE); ids are named from idNames; removed observers and registered message classes are
// recorded.
class FakeFramework final
    : public test_support::FakeUnknown<IZEBObjectFactory, IMessageRouter, IObserverRegistry,
                                       IMsgIdService, IMessageFactory> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    {
      std::lock_guard lock(mutex);
      ++queries[iid];
      if (refusedIids.count(iid)) {
        *out = nullptr;
        return E_NOINTERFACE;
      }
    }
    return QueryListedInterface(iid, out);
  }

  HRESULT CreateObject(IUnknown*, uint32_t, REFIID, void** out) override {
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  HRESULT GetClassObject(uint32_t typeId, REFIID iid, void** out) override {
    std::lock_guard lock(mutex);
    ++classObjectRequests[typeId];
    *out = nullptr;
    if (refusedTypes.count(typeId)) return CLASS_E_CLASSNOTAVAILABLE;
    return classObjects.QueryInterface(iid, out);
  }
  HRESULT RegisterClassObject(IZEBClassObject*) override { return S_OK; }
  HRESULT RouteMessage(IMessage* message, IMessageHandler* origin) override {
    return route ? route(message, origin) : S_FALSE;
  }
  HRESULT AddObservation(IUnknown*, IObserver*) override { return S_OK; }
  HRESULT RemoveObservation(IUnknown*, IObserver*) override { return S_OK; }
  HRESULT RemoveObserver(IObserver* observer) override {
    std::lock_guard lock(mutex);
    removedObservers.push_back(observer);
    return S_OK;
  }
  HRESULT GetClassNumber(const GUID* guid, uint32_t* out) override {
    std::lock_guard lock(mutex);
    ++classNumberRequests[*guid];
    if (failClassNumbers) return E_FAIL;
    auto [it, added] = numbers.emplace(*guid, nextNumber);
    if (added) ++nextNumber;
    // The high half is not part of the answer: only the low 16 bits count.
    *out = 0xABCD0000u | it->second;
    return S_OK;
  }
  HRESULT GetClassGuid(uint32_t, const GUID** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetIdName(uint32_t, uint32_t, IQMKString*) override { return E_NOTIMPL; }
  HRESULT GetIdName(uint32_t, uint32_t id, IQMKString** out) override;
  HRESULT GetIdOfName(uint32_t, IQMKString* name, uint32_t* out) override;
  HRESULT RegisterMessageClass(uint32_t, IMsgIdMessageClassObject* messageClass) override {
    std::lock_guard lock(mutex);
    registeredMessageClasses.push_back(messageClass);
    return S_OK;
  }

  int Queries(const IID& iid) {
    std::lock_guard lock(mutex);
    return queries[iid];
  }
  int ClassObjectRequests(uint32_t typeId) {
    std::lock_guard lock(mutex);
    return classObjectRequests[typeId];
  }
  int ClassNumberRequests(const GUID& guid) {
    std::lock_guard lock(mutex);
    return classNumberRequests[guid];
  }
  void Refuse(const IID& iid, bool refuse) {
    std::lock_guard lock(mutex);
    if (refuse) refusedIids.insert(iid);
    else refusedIids.erase(iid);
  }
  void RefuseType(uint32_t typeId, bool refuse) {
    std::lock_guard lock(mutex);
    if (refuse) refusedTypes.insert(typeId);
    else refusedTypes.erase(typeId);
  }

  struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
      return std::memcmp(&a, &b, sizeof(GUID)) < 0;
    }
  };

  std::mutex mutex;
  std::map<GUID, int, GuidLess> queries;
  std::map<uint32_t, int> classObjectRequests;
  std::map<GUID, int, GuidLess> classNumberRequests;
  std::map<GUID, uint16_t, GuidLess> numbers;
  uint16_t nextNumber = 0x0123;
  bool failClassNumbers = false;
  std::set<GUID, GuidLess> refusedIids;
  std::set<uint32_t> refusedTypes;
  FakeClassObjects classObjects;

  void ResetHooks() {
    std::lock_guard lock(mutex);
    route = nullptr;
    idNames.clear();
    removedObservers.clear();
    registeredMessageClasses.clear();
    classObjects.ResetHooks();
  }

  std::function<HRESULT(IMessage*, IMessageHandler*)> route;
  std::map<uint32_t, std::u16string> idNames;
  std::vector<IObserver*> removedObservers;
  std::vector<IMsgIdMessageClassObject*> registeredMessageClasses;
};

// SharedFramework(): one FakeFramework registered as the framework for the rest of the
// process (the accessors keep what they fetch), its hooks reset on every call.
FakeFramework& SharedFramework();

}  // namespace framework_test

// Out of line, so that the names' string objects come from the module's string library.
#include "foundation/qmk_string.h"

namespace framework_test {

inline HRESULT FakeFramework::GetIdName(uint32_t, uint32_t id, IQMKString** out) {
  *out = nullptr;
  std::lock_guard lock(mutex);
  const auto it = idNames.find(id);
  if (it == idNames.end()) return E_INVALIDARG;
  *out = QMK::String(it->second.c_str()).AddRefRep();
  return S_OK;
}

inline HRESULT FakeFramework::GetIdOfName(uint32_t, IQMKString* name, uint32_t* out) {
  const QMK::String text(name);
  std::lock_guard lock(mutex);
  for (const auto& [id, idName] : idNames) {
    if (text.View() == idName) {
      *out = id;
      return S_OK;
    }
  }
  return S_FALSE;
}

inline FakeFramework& SharedFramework() {
  static FakeFramework* fake = [] {
    auto* made = new FakeFramework;
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(made),
                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    return made;
  }();
  fake->ResetHooks();
  return *fake;
}

}  // namespace framework_test
