// The module's unit test (module/neuvane_general.h): its one sample test as the host's
// registry lists and runs it, registered through the framework's unit-test registry.
#include "module/neuvane_general.h"

#include <gtest/gtest.h>

#include "host/framework/unit_test_registry.h"
#include "tests/analysis/spike_doc_fixture.h"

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

TEST(NeuvaneGeneral, IsRegisteredWithTheFrameworksRegistry) {
  neuvane_test::RegisterModuleClasses();
  zeb::DropUnitTests();
  ASSERT_EQ(RegisterUnitTests(), S_OK);
  const std::vector<zeb::UnitTestOutcome> outcomes = zeb::RunUnitTests();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].name, u"Neuvane_General::Sample");
  EXPECT_TRUE(outcomes[0].passed);
  EXPECT_EQ(outcomes[0].timeLimit, 60.0);
  EXPECT_EQ(zeb::DropUnitTests(), 1u);
}

}  // namespace
