/*
 * Checks that repeated calls return the same filled-in record, whose size field, 276, is five
 * DWORDs plus 128 WCHARs.
 */
#include "foundation/controls/os_info.h"

#include <gtest/gtest.h>

namespace {

TEST(OSInfo, IsReadOnceWithTheVersionRecordSized) {
  const OSInfo& info = GetOSInfo();
  EXPECT_EQ(&GetOSInfo(), &info);
  EXPECT_EQ(info.versionInfo.dwOSVersionInfoSize, 276u);
  EXPECT_EQ(info.versionInfo.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GE(info.versionInfo.dwMajorVersion, 6u);
  EXPECT_GE(info.systemInfo.dwNumberOfProcessors, 1u);
  EXPECT_GT(info.systemInfo.dwPageSize, 0u);
}

}  // namespace
