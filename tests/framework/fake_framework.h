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
#include <map>
#include <mutex>
#include <set>

#include "sdk/zeb_framework.h"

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
// factory-based accessors ask for; counts the clipboard helper's calls.
class FakeClassObjects final : public IMessageCreator,
                               public IQueryMessageFactory,
                               public IHostClipboardHelper,
                               public IClassMessageHandlerFactory,
                               public ICommandFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IMessageCreator::kIid) *out = static_cast<IMessageCreator*>(this);
    else if (iid == IQueryMessageFactory::kIid) *out = static_cast<IQueryMessageFactory*>(this);
    else if (iid == IHostClipboardHelper::kIid) *out = static_cast<IHostClipboardHelper*>(this);
    else if (iid == IClassMessageHandlerFactory::kIid)
      *out = static_cast<IClassMessageHandlerFactory*>(this);
    else if (iid == ICommandFactory::kIid) *out = static_cast<ICommandFactory*>(this);
    else if (iid == IUnknown::kIid || iid == IZEBClassObject::kIid)
      *out = static_cast<IZEBClassObject*>(static_cast<IMessageCreator*>(this));
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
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
  HRESULT CreateMessage(uint32_t, uint32_t, uint64_t, uint32_t, const void*,
                        IMessage** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CreateQueryMessage(uint32_t, uint32_t, IMessage** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT PrepareClipboard(uint32_t argument) override {
    ++clipboardCalls;
    clipboardArgument = argument;
    return clipboardAnswer;
  }
  HRESULT CreateClassMessageHandler(const GUID*, IZEBCommandHandler*, IUnknown*,
                                    IMessageHandler** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CreateCommand(uint32_t, IQMKString*, IQMKString*, uint32_t, uint32_t, uint32_t,
                        IQMKString*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                        IZEBCommand** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CreateCommandEx(uint32_t, HINSTANCE, uint32_t, IQMKString*, uint32_t, IQMKString*,
                          IQMKString*, uint32_t, uint32_t, uint32_t, IZEBCommand** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

  std::atomic<ULONG> refs{0};
  std::atomic<int> clipboardCalls{0};
  uint32_t clipboardArgument = 0xFFFFFFFF;
  HRESULT clipboardAnswer = S_OK;
};

// FakeFramework: stands for the framework's class object. It counts the QueryInterface calls
// per IID, the slot-5 calls per type id and the class-number requests per GUID; refused
// IIDs and type ids are answered with failures.
class FakeFramework final : public IZEBObjectFactory,
                            public IMessageRouter,
                            public IObserverRegistry,
                            public IMsgIdService,
                            public IMessageFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    std::lock_guard lock(mutex);
    ++queries[iid];
    if (refusedIids.count(iid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    if (iid == IUnknown::kIid || iid == IZEBObjectFactory::kIid)
      *out = static_cast<IZEBObjectFactory*>(this);
    else if (iid == IMessageRouter::kIid) *out = static_cast<IMessageRouter*>(this);
    else if (iid == IObserverRegistry::kIid) *out = static_cast<IObserverRegistry*>(this);
    else if (iid == IMsgIdService::kIid) *out = static_cast<IMsgIdService*>(this);
    else if (iid == IMessageFactory::kIid) *out = static_cast<IMessageFactory*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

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
  HRESULT RouteMessage(IMessage*, IMessageHandler*) override { return S_FALSE; }
  HRESULT AddObservation(IUnknown*, IObserver*) override { return S_OK; }
  HRESULT RemoveObservation(IUnknown*, IObserver*) override { return S_OK; }
  HRESULT RemoveObserver(IObserver*) override { return S_OK; }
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
  HRESULT GetIdName(uint32_t, uint32_t, IQMKString** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIdOfName(uint32_t, IQMKString*, uint32_t*) override { return S_FALSE; }
  HRESULT RegisterMessageClass(uint32_t, IMsgIdMessageClassObject*) override { return S_OK; }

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
  std::atomic<ULONG> refs{0};
  std::map<GUID, int, GuidLess> queries;
  std::map<uint32_t, int> classObjectRequests;
  std::map<GUID, int, GuidLess> classNumberRequests;
  std::map<GUID, uint16_t, GuidLess> numbers;
  uint16_t nextNumber = 0x0123;
  bool failClassNumbers = false;
  std::set<GUID, GuidLess> refusedIids;
  std::set<uint32_t> refusedTypes;
  FakeClassObjects classObjects;
};

}  // namespace framework_test
