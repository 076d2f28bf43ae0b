// `kymora selftest`: the unit tests the loaded module registered with the host's unit-test
// registry, listed (name, author, time limit), run one by one and reported with the time each
// took against its limit. Results go to the standard output; the exit code is 0 when every
// test passed within its limit, 1 when one failed or overran it, or when none was there to run.
#pragma once

#include <string>
#include <vector>

#include "host/framework/unit_test_registry.h"

namespace kymora_cli {

int RunSelftest(const std::string& filter, const std::string& moduleName);

// SelftestListing(): the tests as listed before they run: name, author and time limit.
std::string SelftestListing(const std::vector<zeb::UnitTestInfo>& listed);
// Passed(): whether the test passed within its limit; a test that ran longer than it may
// fails, whatever it answered.
bool Passed(const zeb::UnitTestOutcome& outcome);
// SelftestOutcomes(): a line per outcome with its time against its limit, then the counts;
// *failed tells whether a test failed or overran its limit.
std::string SelftestOutcomes(const std::vector<zeb::UnitTestOutcome>& outcomes, bool* failed);

}  // namespace kymora_cli
