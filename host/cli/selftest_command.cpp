/*
 * Lists the module's unit tests whose names contain a filter, runs them and turns the outcomes
 * into a report and an exit code. RunSelftest() loads the module, prints the listing, runs the
 * tests and unloads the module before it prints the report. The text functions take plain data and
 * need no module, and Passed() is the one rule behind both the report's verdicts and its counts.
 */
#include "host/cli/selftest_command.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "host/cli/command_line.h"
#include "host/cli/module_session.h"
#include "platform/com/codepage.h"

namespace kymora_cli {
namespace {

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// HasLimit(): whether the test object gave a usable limit; a test without one has none.
bool HasLimit(double limit) { return std::isfinite(limit) && limit > 0; }

// The format must take exactly one double; the text is cut at 63 characters.
std::string Seconds(double seconds, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, seconds);
  return text;
}

// A test that takes exactly its limit has not overrun it: with a limit of 2 s, 2.0 passes and
// 2.001 does not.
bool Overran(const zeb::UnitTestOutcome& outcome) {
  return HasLimit(outcome.timeLimit) && outcome.seconds > outcome.timeLimit;
}

std::string LimitText(double limit) {
  return HasLimit(limit) ? "limit " + Seconds(limit, "%g s") : std::string("no limit");
}

}  // namespace

std::string SelftestListing(const std::vector<zeb::UnitTestInfo>& listed) {
  std::string text = "Unit tests, in registration order: " + std::to_string(listed.size()) + "\n";
  for (const zeb::UnitTestInfo& test : listed) {
    text += "  " + Utf8(test.name) + "  by " +
            (test.author.empty() ? std::string("no author") : Utf8(test.author)) + "  " +
            LimitText(test.timeLimit) + "\n";
  }
  return text;
}

bool Passed(const zeb::UnitTestOutcome& outcome) { return outcome.passed && !Overran(outcome); }

std::string SelftestOutcomes(const std::vector<zeb::UnitTestOutcome>& outcomes, bool* failed) {
  std::string text;
  size_t passed = 0;
  for (const zeb::UnitTestOutcome& outcome : outcomes) {
    const bool overran = Overran(outcome);
    const bool ok = Passed(outcome);
    passed += ok ? 1 : 0;
    // A test that ran 2.5 s against a limit of 2 reads "FAILED  2.500 s, over its limit of 2 s".
    text += Utf8(outcome.name) + "  " + (ok ? "passed" : "FAILED") + "  " +
            Seconds(outcome.seconds, "%.3f s") +
            (HasLimit(outcome.timeLimit)
                 ? (overran ? ", over its limit of " : " of ") + Seconds(outcome.timeLimit, "%g s")
                 : std::string(" (no limit)"));
    // The message is given only when the test itself failed; for one that merely overran, the
    // times already say why.
    if (!outcome.passed && !outcome.message.empty()) text += ": " + Utf8(outcome.message);
    text += "\n";
  }
  const size_t failures = outcomes.size() - passed;
  text += std::to_string(passed) + " passed, " + std::to_string(failures) + " failed\n";
  *failed = failures > 0;
  return text;
}

int RunSelftest(const std::string& filter, const std::string& moduleName) {
  try {
    ModuleSession session;
    if (!session.Load(moduleName)) return kExitFailed;
    const std::u16string wanted = platform::Utf8ToUtf16(filter);
    std::vector<zeb::UnitTestInfo> listed;
    // An empty filter is found at position 0 of any name, so it keeps every test.
    for (zeb::UnitTestInfo& test : zeb::ListUnitTests())
      if (test.name.find(wanted) != std::u16string::npos) listed.push_back(std::move(test));
    if (listed.empty()) {
      // Format and argument are chosen by the same condition, so the one %s gets the module's path
      // or the filter to match its sentence.
      std::fprintf(stderr, filter.empty() ? "kymora: %s registered no unit test\n"
                                          : "kymora: no unit test's name contains \"%s\"\n",
                   filter.empty() ? session.Path().c_str() : filter.c_str());
      return kExitFailed;
    }
    // Listed before any runs, so that a test that hangs shows what was to run.
    if (!WriteStandardOutput(SelftestListing(listed))) return kExitFailed;
    bool failed = false;
    const std::string outcomes = SelftestOutcomes(zeb::RunUnitTests(wanted), &failed);
    // The outcomes are plain text by now, so the module can go before they are printed. On the
    // earlier returns the session's destructor unloads it.
    session.Shutdown();
    if (!WriteStandardOutput(outcomes)) return kExitFailed;
    return failed ? kExitFailed : kExitDone;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitFailed;
  }
}

}  // namespace kymora_cli
