// Loading shared libraries as Windows loads DLLs: a name "X.dll" stands for "libX.so" in the
// same folder; paths are UTF-16 and converted to UTF-8 for the system.
#pragma once

#include <string>

#include "platform/win_types.h"

using FARPROC = void (*)();

// Loads a library (a relative name is looked up beside the program first); null on failure
// with GetLastError set to ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryW(LPCWSTR name);
BOOL FreeLibrary(HMODULE module);
// Null with ERROR_PROC_NOT_FOUND when the library lacks the symbol.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// The full path of a loaded library, or of the program for a null handle; returns the units
// written without the terminator, or 0.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);
// The handle of a library already loaded (by file name), or the program's for null.
HMODULE GetModuleHandleW(LPCWSTR name);

namespace platform {

// MapLibraryName(): "Zeb.dll" -> "libZeb.so"; a name ending in ".so" is kept.
std::string MapLibraryName(const std::string& name);
// The handle of the library that contains the given address (for a module to find itself).
HMODULE ModuleHandleFromAddress(const void* address);
// The folder of the running program, with no trailing slash.
std::string ProgramFolder();
// The system's reason for this thread's last failed LoadLibraryW, for messages; empty if none.
std::string LastLoadError();

}  // namespace platform
