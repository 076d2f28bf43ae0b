// UnitTestBase: the module's side of the host's unit-test interface. A derived test class
// registers named test functions with time limits; the host's test runner runs them by index.
//
//   class GeneralTest final : public UnitTestBase { void RegisterTests() override {...} };
#pragma once

#include <atomic>
#include <exception>
#include <vector>

#include <boost/function.hpp>

#include "foundation/qmk_string.h"
#include "sdk/unit_test_interface.h"

// UnitTestException: how a test body reports a failure, with its message.
class UnitTestException : public std::exception {
 public:
  explicit UnitTestException(const QMK::String& message) : message_(message) {}
  const QMK::String& Message() const { return message_; }
  const char* what() const noexcept override { return "unit test failed"; }

 private:
  QMK::String message_;
};

class UnitTestBase : public IUnitTest {
 public:
  using TestFunction = boost::function<void()>;

  UnitTestBase() = default;
  UnitTestBase(const UnitTestBase&) = delete;
  UnitTestBase& operator=(const UnitTestBase&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTestCount(uint32_t* out) override;
  // Out-of-range indexes answer E_INVALIDARG. Whatever a test, its set-up or its tear-down
  // throws becomes a failed outcome; tear-down runs also after a failed test body.
  HRESULT RunTest(uint32_t index) override;
  HRESULT GetTestName(uint32_t index, IQMKString** out) override;
  HRESULT GetResult(VARIANT_BOOL* passed, IQMKString** message) override;
  // Registers the tests on the first call only, so a runner that initialises twice does not
  // see every test twice.
  HRESULT Initialise() override;
  HRESULT GetAuthor(IQMKString** out) override;
  HRESULT GetTimeLimit(uint32_t index, double* out) override;

  uint32_t RefCount() const { return refCount_.load(); }

 protected:
  virtual ~UnitTestBase() = default;

  // RegisterTests(): appends the tests with AddTest.
  virtual void RegisterTests() = 0;
  // FillAuthor(): sets author_.
  virtual void FillAuthor() = 0;
  virtual void SetUp() {}
  virtual void TearDown() {}

  void AddTest(TestFunction test, const QMK::String& name, double timeLimit);

  QMK::String author_;

 private:
  void Fail(const QMK::String& message);

  std::atomic<uint32_t> refCount_{0};
  std::vector<TestFunction> tests_;
  std::vector<QMK::String> names_;
  std::vector<double> timeLimits_;
  bool registered_ = false;
  bool passed_ = true;
  QMK::String message_;
};
