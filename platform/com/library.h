// Loading shared libraries as Windows loads DLLs: a name "X.dll" stands for "libX.so" in the
// same folder; paths are UTF-16 and converted to UTF-8 for the system. In-process libraries
// registered by name (stand-ins such as a test's theme library) are found before any file.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/win_types.h"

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

// One function an in-process library exports.
struct InProcessExport {
  std::string name;
  void* address = nullptr;
};

// RegisterInProcessLibrary(): LoadLibraryW of this file name (the part after any folder,
// compared without case; ".dll" assumed when there is no extension) answers a handle to these
// exports instead of loading a file; GetProcAddress, FreeLibrary, GetModuleHandleW and
// GetModuleFileNameW know it too. Registering a name again replaces it: handles to the old
// registration become invalid, as do all handles once the name is unregistered.
void RegisterInProcessLibrary(std::u16string_view name, std::vector<InProcessExport> exports);
void RegisterInProcessLibrary(std::u16string_view name, std::initializer_list<InProcessExport> exports);
// False when the name was not registered.
bool UnregisterInProcessLibrary(std::u16string_view name);

}  // namespace platform
