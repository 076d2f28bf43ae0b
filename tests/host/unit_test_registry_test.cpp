/*
 * Checks that the unit test registry lists, runs and drops the tests of a registered object. A
 * fake object with two tests is registered by each test case, and the registry calls it back for
 * names, limits, runs and results. The registry outlives a single test case, so the fixture
 * empties it before and after each one and then checks that no reference to the fake is left.
 */
#include "host/framework/unit_test_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "platform/com/com_object.h"

namespace {

// A test object with two tests: "Fake::Passes" and "Fake::Fails" (message "why"); it counts
// its initialisations and can refuse to run.
class FakeUnitTest final : public platform::ComObject<FakeUnitTest, IUnitTest> {
 public:
  int initialisations = 0;
  HRESULT runAnswer = S_OK;
  bool lastPassed = true;

  HRESULT GetTestCount(uint32_t* out) override {
    *out = 2;
    return S_OK;
  }
  HRESULT RunTest(uint32_t index) override {
    // A refused run leaves lastPassed as it was, so GetResult would still describe the run before
    // it.
    if (FAILED(runAnswer)) return runAnswer;
    // GetResult takes no index and reads this flag, so it must be called after RunTest and before
    // the next run.
    lastPassed = index == 0;
    return S_OK;
  }
  HRESULT GetTestName(uint32_t index, IQMKString** out) override {
    *out = QMK::String(index == 0 ? u"Fake::Passes" : u"Fake::Fails").AddRefRep();
    return S_OK;
  }
  HRESULT GetResult(VARIANT_BOOL* passed, IQMKString** message) override {
    *passed = lastPassed ? VARIANT_TRUE : VARIANT_FALSE;
    *message = QMK::String(lastPassed ? u"" : u"why").AddRefRep();
    return S_OK;
  }
  HRESULT Initialise() override {
    ++initialisations;
    return S_OK;
  }
  HRESULT GetAuthor(IQMKString** out) override {
    *out = QMK::String(u"someone").AddRefRep();
    return S_OK;
  }
  HRESULT GetTimeLimit(uint32_t index, double* out) override {
    *out = index == 0 ? 60.0 : 5.0;
    return S_OK;
  }
};

class UnitTestRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zeb::DropUnitTests();
    test_ = ComPtr<IUnitTest>::Adopt(FakeUnitTest::Create());
  }
  void TearDown() override {
    zeb::DropUnitTests();
    // Checked after the drop: only test_ may still hold the object, hence exactly one reference.
    EXPECT_EQ(Fake()->RefCount(), 1u);
  }
  FakeUnitTest* Fake() { return static_cast<FakeUnitTest*>(test_.Get()); }
  ComPtr<IUnitTest> test_;
};

TEST_F(UnitTestRegistryTest, ListsATestObjectRegisteredOnce) {
  EXPECT_EQ(zeb::RegisterUnitTest(nullptr), E_POINTER);
  EXPECT_EQ(zeb::RegisterUnitTest(test_.Get()), S_OK);
  // Registering the same object again adds nothing: the list below still has two tests and
  // Initialise ran once.
  EXPECT_EQ(zeb::RegisterUnitTest(test_.Get()), S_FALSE);
  const std::vector<zeb::UnitTestInfo> tests = zeb::ListUnitTests();
  ASSERT_EQ(tests.size(), 2u);
  EXPECT_EQ(tests[0].name, u"Fake::Passes");
  EXPECT_EQ(tests[0].author, u"someone");
  EXPECT_EQ(tests[0].timeLimit, 60.0);
  EXPECT_EQ(tests[1].name, u"Fake::Fails");
  EXPECT_EQ(Fake()->initialisations, 1);
  // Counts objects, not tests: one object with two tests gives 1.
  EXPECT_EQ(zeb::DropUnitTests(), 1u);
  EXPECT_TRUE(zeb::ListUnitTests().empty());
}

TEST_F(UnitTestRegistryTest, RunsTestsAndCollectsOutcomes) {
  ASSERT_EQ(zeb::RegisterUnitTest(test_.Get()), S_OK);
  std::vector<zeb::UnitTestOutcome> outcomes = zeb::RunUnitTests();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].passed);
  EXPECT_EQ(outcomes[0].message, u"");
  EXPECT_FALSE(outcomes[1].passed);
  EXPECT_EQ(outcomes[1].message, u"why");
  // Each outcome carries its test's limit and the time its run took.
  EXPECT_EQ(outcomes[0].timeLimit, 60.0);
  EXPECT_EQ(outcomes[1].timeLimit, 5.0);
  EXPECT_GE(outcomes[1].seconds, 0.0);

  // The filter matches part of a name: "Fails" picks "Fake::Fails" and leaves out "Fake::Passes".
  outcomes = zeb::RunUnitTests(u"Fails");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].name, u"Fake::Fails");

  // When RunTest itself fails, the outcome is a failed test whose message carries the HRESULT in
  // hexadecimal; E_UNEXPECTED is 0x8000FFFF.
  Fake()->runAnswer = E_UNEXPECTED;
  outcomes = zeb::RunUnitTests(u"Passes");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].passed);
  EXPECT_EQ(outcomes[0].message, u"RunTest failed with 0x8000FFFF");
}

}  // namespace
