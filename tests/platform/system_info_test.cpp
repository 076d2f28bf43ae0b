/*
 * Checks three groups of Win32 calls: the machine description, the Windows version record and the
 * profile strings. The version must come out as 6.1 build 7601 with Service Pack 1, whatever
 * machine runs the test. Profile entries live outside any one test, so the fixture resets them
 * afterwards, and its reading helper returns the exact characters reported as copied.
 */
#include "platform/win32/system_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/sync.h"

namespace {

TEST(SystemInfo, DescribesThisMachine) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GE(info.dwPageSize, 4096u);
  EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
  EXPECT_NE(info.dwActiveProcessorMask, 0u);
  EXPECT_LT(info.lpMinimumApplicationAddress, info.lpMaximumApplicationAddress);
}

TEST(SystemInfo, VersionNeedsTheRecordSize) {
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(plain.dwMajorVersion, 6u);
  EXPECT_EQ(plain.dwMinorVersion, 1u);
  EXPECT_EQ(plain.dwBuildNumber, 7601u);
  EXPECT_EQ(std::u16string(plain.szCSDVersion), u"Service Pack 1");

  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  ASSERT_TRUE(GetVersionExW(&extended));
  EXPECT_EQ(extended.wServicePackMajor, 1);
  EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);

  OSVERSIONINFOW unsized{};
  // The 99 is a marker: a call refused for its missing size must leave the record untouched.
  unsized.dwMajorVersion = 99;
  EXPECT_FALSE(GetVersionExW(&unsized));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(unsized.dwMajorVersion, 99u);
  EXPECT_FALSE(GetVersionExW(nullptr));
}

class ProfileStrings : public ::testing::Test {
 protected:
  void TearDown() override { platform::ResetProfileForTesting(); }

  static std::u16string Read(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue = u"-",
                             DWORD size = 64, DWORD* count = nullptr) {
    WCHAR buffer[64] = {};
    // A size above 64 would overrun the buffer. Building the result from the returned count, not
    // up to the first null, keeps the nulls inside key and section lists.
    const DWORD copied = GetProfileStringW(section, key, defaultValue, buffer, size);
    if (count) *count = copied;
    return std::u16string(buffer, copied);
  }
};

TEST_F(ProfileStrings, StartsWithoutADefaultPrinter) {
  EXPECT_EQ(Read(u"windows", u"device", u""), u"");
  EXPECT_EQ(Read(u"windows", u"device"), u"-");
  EXPECT_EQ(Read(u"windows", u"device", nullptr), u"");
}

TEST_F(ProfileStrings, WrittenEntriesAreReadIgnoringCaseAndCutToTheBuffer) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"Office Printer,winspool,Ne00"));
  EXPECT_EQ(Read(u"Windows", u"DEVICE"), u"Office Printer,winspool,Ne00");
  DWORD count = 0;
  // The size includes the terminator, so 7 leaves room for the six characters of "Office", and the
  // count leaves the terminator out.
  EXPECT_EQ(Read(u"windows", u"device", u"", 7, &count), u"Office");
  EXPECT_EQ(count, 6u);

  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", nullptr));
  EXPECT_EQ(Read(u"windows", u"device"), u"-");
  EXPECT_FALSE(WriteProfileStringW(nullptr, u"device", u"x"));
}

TEST_F(ProfileStrings, NullKeyListsTheKeysAndNullSectionTheSections) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"P,winspool,LPT1:"));
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"beep", u"yes"));
  ASSERT_TRUE(WriteProfileStringW(u"devices", u"P", u"winspool,LPT1:"));
  // Names come back sorted, not in writing order, each followed by a null: 5 + 7 = 12 characters.
  // The explicit length stops the literal from ending at its first null.
  EXPECT_EQ(Read(u"windows", nullptr), std::u16string(u"beep\0device\0", 12));
  EXPECT_EQ(Read(nullptr, nullptr), std::u16string(u"devices\0windows\0", 16));
  // A null key removes the whole section, here both of its entries.
  ASSERT_TRUE(WriteProfileStringW(u"windows", nullptr, nullptr));
  EXPECT_EQ(Read(u"windows", nullptr), u"");
}

}  // namespace
