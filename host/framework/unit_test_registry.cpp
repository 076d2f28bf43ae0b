/*
 * Keeps references to the test objects modules register, then lists or runs their tests. Listing
 * and running both copy the registry under its lock and work on the copy, so test code runs
 * without the lock and may itself register objects. Collect flattens the objects into one entry
 * per test, in registration order, and the runner turns each entry that passes the filter into an
 * outcome.
 */
#include "host/framework/unit_test_registry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "host/strings/host_string.h"

namespace zeb {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<ComPtr<IUnitTest>> tests;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::vector<ComPtr<IUnitTest>> Snapshot() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.tests;
}

using Kymora::TakeText;

std::u16string FailureText(const char* call, HRESULT hr) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s failed with 0x%08X", call, static_cast<unsigned>(hr));
  // Widens the text character by character, which is enough for its plain ASCII. RunTest with
  // 0x80004005 gives "RunTest failed with 0x80004005".
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

struct Entry {
  // Held without a reference: the vector given to Collect must outlive the entries, which is why
  // both callers keep their snapshot in a local variable.
  IUnitTest* object;
  uint32_t index;
  UnitTestInfo info;
};

std::vector<Entry> Collect(const std::vector<ComPtr<IUnitTest>>& objects) {
  std::vector<Entry> entries;
  for (const ComPtr<IUnitTest>& object : objects) {
    // Runs again at every listing and every run, so a test object has to accept repeated calls. A
    // failure here or in GetTestCount leaves out all of the object's tests.
    if (FAILED(object->Initialise())) continue;
    uint32_t count = 0;
    if (FAILED(object->GetTestCount(&count))) continue;
    IQMKString* author = nullptr;
    // Whatever a failed call left in the pointer is not used: TakeText gets null instead. The
    // object's tests are still listed.
    if (FAILED(object->GetAuthor(&author))) author = nullptr;
    const std::u16string authorText = TakeText(author);
    for (uint32_t index = 0; index < count; ++index) {
      Entry entry{object.Get(), index, {authorText, {}, 0}};
      IQMKString* name = nullptr;
      if (FAILED(object->GetTestName(index, &name))) name = nullptr;
      entry.info.name = TakeText(name);
      // The result is ignored; the limit stays 0 if the object does not write one.
      object->GetTimeLimit(index, &entry.info.timeLimit);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

// The registry's class object: one per process, never deleted (modules keep it without a
// reference).
class RegistryObject final : public IUnitTestRegistry {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IUnknown::kIid && iid != IUnitTestRegistry::kIid) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IUnitTestRegistry*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT RegisterUnitTest(IUnitTest* test) override { return zeb::RegisterUnitTest(test); }

 private:
  std::atomic<ULONG> refs_{0};
};

}  // namespace

IUnitTestRegistry* UnitTestRegistryObject() {
  static RegistryObject object;
  return &object;
}

HRESULT RegisterUnitTest(IUnitTest* test) {
  if (!test) return E_POINTER;
  try {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Duplicates are found by comparing interface pointers, under the same lock as the insertion,
    // so two threads registering one object cannot both add it.
    for (const ComPtr<IUnitTest>& held : registry.tests) {
      if (held.Get() == test) return S_FALSE;
    }
    registry.tests.emplace_back(test);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

std::vector<UnitTestInfo> ListUnitTests() {
  const std::vector<ComPtr<IUnitTest>> objects = Snapshot();
  std::vector<UnitTestInfo> result;
  for (Entry& entry : Collect(objects)) result.push_back(std::move(entry.info));
  return result;
}

std::vector<UnitTestOutcome> RunUnitTests(const std::u16string& filter) {
  const std::vector<ComPtr<IUnitTest>> objects = Snapshot();
  std::vector<UnitTestOutcome> outcomes;
  for (const Entry& entry : Collect(objects)) {
    // Case-sensitive substring match: "Axis" selects "LogAxisTicks" but not "axis".
    if (!filter.empty() && entry.info.name.find(filter) == std::u16string::npos) continue;
    UnitTestOutcome outcome{entry.info.name, false, {}, 0, entry.info.timeLimit};
    const auto start = std::chrono::steady_clock::now();
    // Only this call is timed. The limit is copied into the outcome for the caller to compare; a
    // run that exceeds it is not stopped here.
    const HRESULT hr = entry.object->RunTest(entry.index);
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (FAILED(hr)) {
      outcome.message = FailureText("RunTest", hr);
    } else {
      VARIANT_BOOL passed = 0;
      IQMKString* message = nullptr;
      const HRESULT result = entry.object->GetResult(&passed, &message);
      // Done before the result is checked, so a message handed out by a failing GetResult is taken
      // too; the failure text then replaces it.
      outcome.message = TakeText(message);
      if (FAILED(result)) {
        outcome.message = FailureText("GetResult", result);
      } else {
        // VARIANT_TRUE is -1, so the test is for non-zero rather than for 1.
        outcome.passed = passed != 0;
      }
    }
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

size_t DropUnitTests() {
  std::vector<ComPtr<IUnitTest>> released;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Swapped out so that the objects are released after the lock ends: a last Release runs the
    // object's own code, and calling the registry from there would deadlock on the non-recursive
    // mutex. A run in progress keeps its objects through its snapshot.
    released.swap(registry.tests);
  }
  return released.size();  // released here, outside the lock
}

}  // namespace zeb
