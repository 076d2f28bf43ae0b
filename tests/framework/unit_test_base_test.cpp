/*
 * Runs a UnitTestBase subclass through the calls a test runner would make, and checks how bodies
 * and hooks turn into a stored outcome. The probe registers five bodies in a fixed order, and the
 * cases address them by index 0 to 4. RunTest answers S_OK even when a body fails; the verdict and
 * its message are read back afterwards through GetResult, which ResultOf wraps. The fixture calls
 * Initialise before each case, since that is where registration happens.
 */
#include "framework/unit_test_base.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A test class whose bodies and hooks do what each case asks and count their calls.
class ProbeTests final : public UnitTestBase {
 public:
  int registrations = 0;
  int setUps = 0;
  int tearDowns = 0;
  bool failSetUp = false;
  bool failTearDown = false;
  bool* destroyed = nullptr;

 protected:
  // The fixture cannot look into the object after its last Release, so the destructor reports
  // through a flag that lives outside it.
  ~ProbeTests() override {
    if (destroyed) *destroyed = true;
  }
  void RegisterTests() override {
    ++registrations;
    // The order of these calls gives the indexes used below, so a new entry belongs at the end,
    // and the expected count of 5 changes with it.
    AddTest([] {}, QMK::String("Probe::Passes", 0), 60.0);
    AddTest([] { throw UnitTestException(QMK::String(u"m")); }, QMK::String(u"Probe::Fails"), 5.0);
    AddTest([] { throw std::runtime_error("boom"); }, QMK::String(u"Probe::Throws"), 1.0);
    AddTest([] { throw 42; }, QMK::String(u"Probe::ThrowsInt"), 1.0);
    // A default-made TestFunction has nothing to call; running index 4 must end in a failed
    // outcome with a message.
    AddTest(TestFunction(), QMK::String(u"Probe::Empty"), 2.5);
  }
  void FillAuthor() override { author_ = u"Neuvane developers"; }
  void SetUp() override {
    ++setUps;
    if (failSetUp) throw UnitTestException(QMK::String(u"set-up"));
  }
  void TearDown() override {
    ++tearDowns;
    if (failTearDown) throw std::runtime_error("tear-down");
  }
};

struct Outcome {
  bool passed;
  std::u16string message;
};

Outcome ResultOf(IUnitTest* test) {
  // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a GetResult that writes nothing reads as not
  // passed.
  VARIANT_BOOL passed = 7;
  IQMKString* message = nullptr;
  EXPECT_EQ(test->GetResult(&passed, &message), S_OK);
  QMK::String text;
  text.Attach(message);
  return {passed == VARIANT_TRUE, std::u16string(text.View())};
}

class UnitTestBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = new ProbeTests;
    // TearDown gives back this one reference and expects the object to die, so a case must release
    // whatever it acquires itself.
    probe_->AddRef();
    probe_->destroyed = &destroyed_;
    ASSERT_EQ(probe_->Initialise(), S_OK);
  }
  void TearDown() override {
    probe_->Release();
    EXPECT_TRUE(destroyed_);
  }
  ProbeTests* probe_ = nullptr;
  bool destroyed_ = false;
};

TEST_F(UnitTestBaseTest, RegistersOnceAndListsNamesAndLimits) {
  ASSERT_EQ(probe_->Initialise(), S_OK);
  EXPECT_EQ(probe_->registrations, 1);
  uint32_t count = 0;
  ASSERT_EQ(probe_->GetTestCount(&count), S_OK);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(probe_->GetTestCount(nullptr), E_FAIL);

  IQMKString* name = nullptr;
  ASSERT_EQ(probe_->GetTestName(0, &name), S_OK);
  QMK::String text;
  text.Attach(name);
  EXPECT_EQ(text, u"Probe::Passes");
  double limit = 0;
  ASSERT_EQ(probe_->GetTimeLimit(4, &limit), S_OK);
  EXPECT_EQ(limit, 2.5);

  IQMKString* author = nullptr;
  ASSERT_EQ(probe_->GetAuthor(&author), S_OK);
  text.Attach(author);
  EXPECT_EQ(text, u"Neuvane developers");
}

TEST_F(UnitTestBaseTest, IndexesAtOrBeyondTheCountAreRefused) {
  // A bogus non-null value shows that a refused GetTestName still clears its out pointer, whereas
  // GetTimeLimit leaves its number alone.
  IQMKString* name = reinterpret_cast<IQMKString*>(1);
  double limit = -1;
  EXPECT_EQ(probe_->RunTest(5), E_INVALIDARG);
  EXPECT_EQ(probe_->GetTestName(5, &name), E_INVALIDARG);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(probe_->GetTimeLimit(0xFFFFFFFFu, &limit), E_INVALIDARG);
  EXPECT_EQ(limit, -1);
  EXPECT_EQ(probe_->setUps, 0);
}

TEST_F(UnitTestBaseTest, OutcomeOfEachKindOfTest) {
  // Before a first run the stored outcome is a pass with an empty message.
  const Outcome before = ResultOf(probe_);
  EXPECT_TRUE(before.passed);
  EXPECT_EQ(before.message, u"");

  struct Case {
    uint32_t index;
    bool passed;
    std::u16string message;
  } cases[] = {
      {1, false, u"m"},
      {0, true, u""},  // a passing run resets the previous failure
      {2, false, u"boom"},
      {3, false, u"unknown exception"},
      {4, false, u"the test has no body"},
  };
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(probe_->RunTest(c.index), S_OK);
    ++runs;
    const Outcome outcome = ResultOf(probe_);
    EXPECT_EQ(outcome.passed, c.passed);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(probe_->tearDowns, runs);  // also after a failed body
  }
}

TEST_F(UnitTestBaseTest, FailingHooks) {
  probe_->failTearDown = true;
  ASSERT_EQ(probe_->RunTest(0), S_OK);
  EXPECT_EQ(ResultOf(probe_).message, u"tear-down");
  // The body's failure is the one reported when both fail.
  ASSERT_EQ(probe_->RunTest(1), S_OK);
  EXPECT_EQ(ResultOf(probe_).message, u"m");

  probe_->failTearDown = false;
  probe_->failSetUp = true;
  // A run whose set-up throws must leave this count as it is: TearDown follows only a SetUp that
  // finished.
  const int tearDowns = probe_->tearDowns;
  ASSERT_EQ(probe_->RunTest(0), S_OK);
  const Outcome outcome = ResultOf(probe_);
  EXPECT_FALSE(outcome.passed);
  EXPECT_EQ(outcome.message, u"set-up");
  EXPECT_EQ(probe_->tearDowns, tearDowns);
}

TEST_F(UnitTestBaseTest, QueryInterfaceAnswersTheTestAndUnknownOnly) {
  void* out = nullptr;
  ASSERT_EQ(probe_->QueryInterface(IUnitTest::kIid, &out), S_OK);
  EXPECT_EQ(out, static_cast<IUnitTest*>(probe_));
  // One reference from the fixture and one from QueryInterface; the Release below balances the
  // second.
  EXPECT_EQ(probe_->RefCount(), 2u);
  probe_->Release();
  out = &out;
  EXPECT_EQ(probe_->QueryInterface(IQMKString::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
