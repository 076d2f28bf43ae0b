// Running a test's statements in a child process of their own (a death test that must exit
// with 0): for what sets process-wide state once, such as the locale set-up or the theme
// binding. The child's failed expectations are shown by the parent.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace child_process {

// Ends a child process: its failed expectations go to standard error, where the parent shows
// them, and decide the exit code.
[[noreturn]] inline void End() {
  const testing::TestResult* result =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                   part.line_number(), part.message());
    }
  }
  std::fflush(stderr);
  std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

template <class Body>
[[noreturn]] void Run(Body body) {
  body();
  End();
}

}  // namespace child_process

// The statements run in a fresh child process (the test program started again for this test
// alone); a lambda keeps their commas out of the macros.
#define EXPECT_IN_CHILD_PROCESS(...)                             \
  do {                                                           \
    GTEST_FLAG_SET(death_test_style, "threadsafe");              \
    EXPECT_EXIT(::child_process::Run([&] { __VA_ARGS__; }),      \
                ::testing::ExitedWithCode(0), "");               \
  } while (false)
