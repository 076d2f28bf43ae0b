#include "platform/win32/process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<platform::ProcessExitHandler> exitHandler{nullptr};

}  // namespace

void ExitProcess(UINT exitCode) {
  if (platform::ProcessExitHandler handler = exitHandler.load()) handler(exitCode);
  platform::DefaultProcessExit(exitCode);
}

BOOL DisableThreadLibraryCalls(HMODULE /*module*/) { return TRUE; }

namespace platform {

ProcessExitHandler SetProcessExitHandler(ProcessExitHandler handler) {
  return exitHandler.exchange(handler);
}

void DefaultProcessExit(UINT exitCode) {
  std::fflush(nullptr);
  // The status keeps the low 8 bits, so ExitProcess(-1) is seen as 255.
  std::_Exit(static_cast<int>(exitCode));
}

}  // namespace platform
