// The host's unit-test registry and runner: modules register their test objects at load,
// through the registry's class object (CLSID_UnitTestRegistry); the runner lists their tests
// and runs them one by one, collecting each outcome.
#pragma once

#include <string>
#include <vector>

#include "host/framework/zeb_registry.h"
#include "sdk/unit_test_interface.h"

namespace zeb {

// UnitTestRegistryObject(): the registry's class object, whose slot 3 is RegisterUnitTest;
// without a reference, it lives as long as the library. The host registers it under
// CLSID_UnitTestRegistry beside the framework's class object.
ZEB_API IUnitTestRegistry* UnitTestRegistryObject();

// RegisterUnitTest(): keeps one reference to the test object. S_FALSE when that object is
// registered already (it is kept once), E_POINTER for null.
ZEB_API HRESULT RegisterUnitTest(IUnitTest* test);

struct UnitTestInfo {
  std::u16string author;
  std::u16string name;
  double timeLimit = 0;
};

struct UnitTestOutcome {
  std::u16string name;
  bool passed = false;
  std::u16string message;
  double seconds = 0;    // how long the run took
  double timeLimit = 0;  // what the test object gives as its limit, in seconds
};

// ListUnitTests(): every test of every registered object, in registration order. Objects
// are initialised before their tests are read; an object that refuses is left out.
ZEB_API std::vector<UnitTestInfo> ListUnitTests();

// RunUnitTests(): runs every listed test whose name contains filter (all for an empty
// filter) and gives the outcomes in order, each with the time its run took. A test object
// that fails a call is reported as a failed test with the call's HRESULT in the message.
ZEB_API std::vector<UnitTestOutcome> RunUnitTests(const std::u16string& filter = {});

// DropUnitTests(): releases every registered test object; returns how many there were.
ZEB_API size_t DropUnitTests();

}  // namespace zeb
