/*
 * Checks that ExitProcess hands its code to an installed handler first, and that the process still
 * ends with that code when there is no handler or the handler returns.
 */
#include "platform/win32/process.h"

#include <gtest/gtest.h>

namespace {

struct ProcessEnded {
  UINT code;
};

// Throwing leaves ExitProcess without ending the test program, and carries the code to the catch
// below.
void ThrowingHandler(UINT code) { throw ProcessEnded{code}; }

UINT seenCode = 0;
void ReturningHandler(UINT code) { seenCode = code; }

TEST(Process, ExitGoesThroughTheInstalledHandler) {
  platform::ProcessExitHandler previous = platform::SetProcessExitHandler(&ThrowingHandler);
  EXPECT_EQ(previous, nullptr);
  try {
    ExitProcess(static_cast<UINT>(-1));
    ADD_FAILURE() << "ExitProcess returned";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.code, 0xFFFFFFFFu);
  }
  EXPECT_EQ(platform::SetProcessExitHandler(nullptr), &ThrowingHandler);
}

TEST(ProcessDeathTest, EndsWithTheCodeByDefault) {
  // An exit status keeps only the low 8 bits, so 0xFFFFFFFF arrives as 255.
  EXPECT_EXIT(ExitProcess(static_cast<UINT>(-1)), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(ExitProcess(3), ::testing::ExitedWithCode(3), "");
}

TEST(ProcessDeathTest, EndsEvenWhenAHandlerReturns) {
  EXPECT_EXIT(
      {
        platform::SetProcessExitHandler(&ReturningHandler);
        ExitProcess(5);
      },
      ::testing::ExitedWithCode(5), "");
}

}  // namespace
