#include "module/neuvane_general.h"

#include "framework/framework_access.h"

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

HRESULT RegisterUnitTests() {
  IZEBObjectFactory* factory = FrameworkFactory();
  if (!factory) return E_FAIL;
  ComPtr<IUnitTestRegistry> registry;
  if (FAILED(factory->QueryInterface(IUnitTestRegistry::kIid, registry.OutVoid())) || !registry)
    return E_NOINTERFACE;
  ComPtr<IUnitTest> test = ComPtr<IUnitTest>::Adopt(Neuvane_General::Create());
  return registry->RegisterUnitTest(test.Get());
}
