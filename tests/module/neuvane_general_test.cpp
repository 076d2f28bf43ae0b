// The module's unit test (module/neuvane_general.h): its one sample test as the host's
// registry lists and runs it, registered through the host's unit-test registry.
#include "module/neuvane_general.h"

#include <gtest/gtest.h>

#include "host/framework/unit_test_registry.h"
#include "framework/framework_access.h"
#include "platform/com/class_registry.h"

namespace {

std::u16string Take(IQMKString* text) {
  QMK::String held;
  held.Attach(text);
  return std::u16string(held.View());
}

TEST(NeuvaneGeneral, ListsItsSampleOnceAndPassesIt) {
  const ComPtr<IUnitTest> test = ComPtr<IUnitTest>::Adopt(Neuvane_General::Create());
  uint32_t count = 7;
  ASSERT_EQ(test->GetTestCount(&count), S_OK);
  EXPECT_EQ(count, 0u) << "nothing before the tests are prepared";
  // Prepared twice, as runners may: the test is listed once.
  for (int call = 0; call < 2; ++call) {
    ASSERT_EQ(test->Initialise(), S_OK);
    ASSERT_EQ(test->GetTestCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
  }
  IQMKString* text = nullptr;
  ASSERT_EQ(test->GetTestName(0, &text), S_OK);
  EXPECT_EQ(Take(text), u"Neuvane_General::Sample");
  double limit = 0;
  ASSERT_EQ(test->GetTimeLimit(0, &limit), S_OK);
  EXPECT_EQ(limit, 60.0);
  ASSERT_EQ(test->GetAuthor(&text), S_OK);
  EXPECT_EQ(Take(text), u"The Neuvane developers");

  ASSERT_EQ(test->RunTest(0), S_OK);
  VARIANT_BOOL passed = 0;
  ASSERT_EQ(test->GetResult(&passed, &text), S_OK);
  EXPECT_EQ(passed, VARIANT_TRUE);
  EXPECT_EQ(Take(text), u"");

  ComPtr<IUnknown> same;
  ASSERT_EQ(test->QueryInterface(IUnknown::kIid, same.OutVoid()), S_OK);
  EXPECT_EQ(same.Get(), static_cast<IUnknown*>(test.Get()));
  void* none = &same;
  EXPECT_EQ(test->QueryInterface(IUnitTestRegistry::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST(NeuvaneGeneral, IsRegisteredWithTheHostsRegistry) {
  // Found under the registry's own class, as the host registers it beside the framework.
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_UnitTestRegistry, zeb::UnitTestRegistryObject(),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  IUnitTestRegistry* registry = UnitTestRegistry();
  CoRevokeClassObject(cookie);
  ASSERT_EQ(registry, zeb::UnitTestRegistryObject());
  EXPECT_EQ(RegisterUnitTests(nullptr), E_POINTER);

  zeb::DropUnitTests();
  ASSERT_EQ(RegisterUnitTests(registry), S_OK);
  const std::vector<zeb::UnitTestOutcome> outcomes = zeb::RunUnitTests();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].name, u"Neuvane_General::Sample");
  EXPECT_TRUE(outcomes[0].passed);
  EXPECT_EQ(outcomes[0].timeLimit, 60.0);
  EXPECT_EQ(zeb::DropUnitTests(), 1u);
}

}  // namespace
