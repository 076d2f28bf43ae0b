// The process and its libraries: ending the process as ExitProcess does, through one handler
// that tests can replace to watch a fatal path without dying (the framework loader ends the
// host this way), and the thread notifications a library can turn off.
#pragma once

#include "platform/com/win_types.h"

// ExitProcess(): hands the code to the process-exit handler. It never returns: when a
// replaced handler returns, the process ends with the code all the same (a handler that
// must get control back throws instead).
[[noreturn]] void ExitProcess(UINT exitCode);

// DisableThreadLibraryCalls(): TRUE. The host gives libraries no thread notifications, so
// there is nothing to turn off.
BOOL DisableThreadLibraryCalls(HMODULE module);

namespace platform {

using ProcessExitHandler = void (*)(UINT exitCode);

// SetProcessExitHandler(): installs a handler (null restores the default) and returns the
// one it replaces.
ProcessExitHandler SetProcessExitHandler(ProcessExitHandler handler);

// DefaultProcessExit(): flushes the C streams and ends the process at once. No destructors
// run: the caller may hold locks or be inside a library's initialisation.
[[noreturn]] void DefaultProcessExit(UINT exitCode);

}  // namespace platform
