#include "framework/unit_test_base.h"

#include <new>
#include <utility>

#include "foundation/xqmk.h"
#include "platform/com/codepage.h"

HRESULT UnitTestBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IUnitTest::kIid) {
    *out = static_cast<IUnitTest*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG UnitTestBase::AddRef() { return ++refCount_; }

ULONG UnitTestBase::Release() {
  const ULONG count = --refCount_;
  if (count == 0) delete this;
  return count;
}

HRESULT UnitTestBase::GetTestCount(uint32_t* out) {
  if (!out) return E_FAIL;
  *out = static_cast<uint32_t>(tests_.size());
  return S_OK;
}

void UnitTestBase::Fail(const QMK::String& message) {
  // The first failure is the one reported: a tear-down failing after a failed body must
  // not hide why the body failed.
  if (!passed_) return;
  passed_ = false;
  message_ = message;
}

namespace {

QMK::String MessageOfCurrentException() {
  try {
    throw;
  } catch (const UnitTestException& failure) {
    return failure.Message();
  } catch (const XQMK& failure) {
    return failure.GetMessage();
  } catch (const std::exception& failure) {
    return QMK::String(failure.what(), 0);
  } catch (...) {
    return QMK::String(u"unknown exception");
  }
}

}  // namespace

HRESULT UnitTestBase::RunTest(uint32_t index) {
  try {
    if (index >= tests_.size()) return E_INVALIDARG;
    passed_ = true;
    message_ = QMK::String();
    bool setUpDone = false;
    try {
      SetUp();
      setUpDone = true;
      const TestFunction& test = tests_[index];
      if (test.empty()) throw UnitTestException(QMK::String(u"the test has no body"));
      test();
    } catch (...) {
      Fail(MessageOfCurrentException());
    }
    // A set-up that failed may have left nothing to tear down; a test body that failed may
    // have left plenty.
    if (setUpDone) {
      try {
        TearDown();
      } catch (...) {
        Fail(MessageOfCurrentException());
      }
    }
    return S_OK;
  } catch (...) {
    // Only allocation of the message can end up here.
    passed_ = false;
    return E_OUTOFMEMORY;
  }
}

HRESULT UnitTestBase::GetTestName(uint32_t index, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index >= names_.size()) return E_INVALIDARG;
  *out = names_[index].AddRefRep();
  return S_OK;
}

HRESULT UnitTestBase::GetResult(VARIANT_BOOL* passed, IQMKString** message) {
  if (passed) *passed = passed_ ? VARIANT_TRUE : VARIANT_FALSE;
  if (message) {
    try {
      QMK::String copy(message_.CStr(), message_.Length());
      *message = copy.AddRefRep();
    } catch (...) {
      *message = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

HRESULT UnitTestBase::Initialise() {
  if (registered_) return S_OK;
  try {
    RegisterTests();
    registered_ = true;
    return S_OK;
  } catch (...) {
    // A half-done registration is dropped, so the next call starts afresh.
    tests_.clear();
    names_.clear();
    timeLimits_.clear();
    return E_FAIL;
  }
}

HRESULT UnitTestBase::GetAuthor(IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    FillAuthor();
    *out = author_.AddRefRep();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UnitTestBase::GetTimeLimit(uint32_t index, double* out) {
  if (!out) return E_POINTER;
  if (index >= timeLimits_.size()) return E_INVALIDARG;
  *out = timeLimits_[index];
  return S_OK;
}

void UnitTestBase::AddTest(TestFunction test, const QMK::String& name, double timeLimit) {
  tests_.reserve(tests_.size() + 1);
  names_.reserve(names_.size() + 1);
  timeLimits_.reserve(timeLimits_.size() + 1);
  // The three lists stay parallel: nothing below can throw once room is made.
  tests_.push_back(std::move(test));
  names_.push_back(name);
  timeLimits_.push_back(timeLimit);
}
