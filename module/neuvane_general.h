// Neuvane_General: the module's unit-test object, which the registration entry point hands
// to the host's unit-test registry. Its one test is a sample the host's runner can list and
// run.
#pragma once

#include "framework/unit_test_base.h"

class Neuvane_General final : public UnitTestBase {
 public:
  // A new test object with one reference.
  static IUnitTest* Create();

 protected:
  void RegisterTests() override;
  void FillAuthor() override;

 private:
  Neuvane_General() = default;
  ~Neuvane_General() override = default;
};

// RegisterUnitTests(): registers a new Neuvane_General with the host's unit-test registry,
// which keeps the only reference. The registry's answer; E_POINTER without a registry.
HRESULT RegisterUnitTests(IUnitTestRegistry* registry);
