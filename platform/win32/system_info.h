// What the system tells about itself: the processor and memory layout (GetSystemInfo), the
// Windows version it stands in for (GetVersionExW) and the win.ini profile entries such as the
// default printer (GetProfileStringW). The controls' OS information and printer DC read these.
#pragma once

#include "platform/com/win_types.h"

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
constexpr DWORD PROCESSOR_AMD_X8664 = 8664;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  void* lpMinimumApplicationAddress;
  void* lpMaximumApplicationAddress;
  uintptr_t dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};

// GetSystemInfo(): this machine's page size and processor count, the architecture it was built
// for, and Windows' 64 KiB allocation granularity.
void GetSystemInfo(SYSTEM_INFO* info);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];  // the service pack, "" without one
};

struct OSVERSIONINFOEXW : OSVERSIONINFOW {
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};

constexpr BYTE VER_NT_WORKSTATION = 1;

static_assert(sizeof(OSVERSIONINFOW) == 276, "the size callers put in dwOSVersionInfoSize");
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "the size callers put in dwOSVersionInfoSize");

// GetVersionExW(): the system stood in for is Windows 7 SP1 (NT 6.1, build 7601), whose look
// the system colours and metrics copy. dwOSVersionInfoSize must be the size of OSVERSIONINFOW
// or OSVERSIONINFOEXW (then the extended fields are filled too); otherwise FALSE with
// ERROR_INSUFFICIENT_BUFFER and nothing written.
BOOL GetVersionExW(OSVERSIONINFOW* info);

// GetProfileStringW(): an entry of the process's win.ini profile, which starts empty (no
// default printer: section "windows", key "device" is not set). Copies the value, or
// defaultValue when the entry is not set, into buffer and answers the units copied without
// the terminator; a value too long is cut at size - 1 units. With a null key the section's
// key names, with a null section the section names, are copied one after the other, each
// terminated, with one more terminator at the end. Sections and keys ignore ASCII case.
DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                        DWORD size);

// WriteProfileStringW(): sets an entry; a null value removes the key, a null key the whole
// section. FALSE for a null section.
BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value);

namespace platform {

// ResetProfileForTesting(): the profile as it starts, empty.
void ResetProfileForTesting();

}  // namespace platform
