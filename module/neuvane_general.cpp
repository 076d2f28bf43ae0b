#include "module/neuvane_general.h"


namespace {

// The sample test: it only shows that the host reaches the module's tests.
void Sample() {}

}  // namespace

IUnitTest* Neuvane_General::Create() {
  auto* test = new Neuvane_General;
  test->AddRef();
  return test;
}

void Neuvane_General::RegisterTests() {
  AddTest(&Sample, QMK::String("Neuvane_General::Sample", 0), 60.0);
}

void Neuvane_General::FillAuthor() { author_ = u"The Neuvane developers"; }

HRESULT RegisterUnitTests(IUnitTestRegistry* registry) {
  if (!registry) return E_POINTER;
  const ComPtr<IUnitTest> test = ComPtr<IUnitTest>::Adopt(Neuvane_General::Create());
  return registry->RegisterUnitTest(test.Get());
}
