// A module with one unit-test object and no class objects: a test that passes, one that fails
// with a message and one that runs longer than its limit, for `kymora selftest`
// (tests/host/kymora_main_test.cpp) to report.
#include <chrono>
#include <thread>

#include "framework/framework_access.h"
#include "framework/unit_test_base.h"

namespace {

class FailingUnitTest final : public UnitTestBase {
 public:
  static IUnitTest* Create() {
    auto* test = new FailingUnitTest;
    test->AddRef();
    return test;
  }

 protected:
  void RegisterTests() override {
    AddTest([] {}, QMK::String(u"Failing::Passes"), 60.0);
    AddTest([] { throw UnitTestException(QMK::String(u"the answer was 41")); },
            QMK::String(u"Failing::Fails"), 60.0);
    AddTest([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
            QMK::String(u"Failing::Overruns"), 0.001);
  }
  void FillAuthor() override { author_ = u"The selftest's module"; }

 private:
  FailingUnitTest() = default;
  ~FailingUnitTest() override = default;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD, void*) { return TRUE; }

__attribute__((visibility("default"))) HRESULT DllRegisterClassObjects(IUnknown*) {
  IUnitTestRegistry* registry = UnitTestRegistry();
  if (!registry) return E_FAIL;
  const ComPtr<IUnitTest> test = ComPtr<IUnitTest>::Adopt(FailingUnitTest::Create());
  return registry->RegisterUnitTest(test.Get());
}

}  // extern "C"
