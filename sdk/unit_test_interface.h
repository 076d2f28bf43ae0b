// IUnitTest: a module's test object as the host's unit-test registry keeps it; the host's
// test runner lists, runs and reads back the tests through it.
#pragma once

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"

struct IUnitTest : IUnknown {
  static constexpr IID kIid = MakeGuid("{E2EE6DD6-5D96-4BF4-B34B-08B817C9998B}");
  using Base = IUnknown;
  virtual HRESULT GetTestCount(uint32_t* out) = 0;                         // 3
  // Runs one test; the outcome is read with GetResult.
  virtual HRESULT RunTest(uint32_t index) = 0;                             // 4
  virtual HRESULT GetTestName(uint32_t index, IQMKString** out) = 0;       // 5
  // Outcome of the last run: passed (-1) or failed (0), and its message.
  virtual HRESULT GetResult(VARIANT_BOOL* passed, IQMKString** message) = 0;  // 6
  // Registers the tests; the runner calls it before asking for them.
  virtual HRESULT Initialise() = 0;                                        // 7
  virtual HRESULT GetAuthor(IQMKString** out) = 0;                         // 8
  // The time limit of a test in seconds.
  virtual HRESULT GetTimeLimit(uint32_t index, double* out) = 0;           // 9
};

// The class id under which the host registers its unit-test registry, beside the framework.
inline constexpr CLSID CLSID_UnitTestRegistry = MakeGuid("{E116149C-B118-4599-B6B2-C66DD6BEA7E5}");

// IUnitTestRegistry: the host's registry of test objects, the class object of
// CLSID_UnitTestRegistry. A module registers its test objects while it registers its class
// objects.
struct IUnitTestRegistry : IUnknown {
  static constexpr IID kIid = MakeGuid("{500FCAA6-ED64-454F-A41B-6AA43047823B}");
  using Base = IUnknown;
  // Keeps one reference to the test object; S_FALSE when it is registered already.
  virtual HRESULT RegisterUnitTest(IUnitTest* test) = 0;                   // 3
};
