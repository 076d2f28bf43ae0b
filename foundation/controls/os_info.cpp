/*
 * Reads the system's facts into a function-local static that later callers share by reference.
 */
#include "foundation/controls/os_info.h"

const OSInfo& GetOSInfo() {
  static const OSInfo info = [] {
    OSInfo read{};
    GetSystemInfo(&read.systemInfo);
    read.versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(&read.versionInfo);
    return read;
  }();
  return info;
}
