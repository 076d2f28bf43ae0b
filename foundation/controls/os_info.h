// What the operating system reports about itself (processor, memory layout, version), read once
// per process. The buttons ask it whether the system's themes qualify.
#pragma once

#include "platform/win32/system_info.h"

// OSInfo: what the system reports about itself, read once per process.
struct OSInfo {
  SYSTEM_INFO systemInfo;
  OSVERSIONINFOW versionInfo;  // dwOSVersionInfoSize is that of OSVERSIONINFOW
};

// GetOSInfo(): the information, read on the first call (thread-safe).
const OSInfo& GetOSInfo();
