/*
 * Pins down what FormatMessageW gives for system codes: the text with its closing line break, the
 * languages it accepts, and how it treats the buffer. SystemText wraps the call for tests that
 * only compare text; the others call the function directly to see the returned length, the
 * terminator or the last error.
 */
#include "platform/win32/message_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/resources.h"
#include "platform/com/sync.h"

namespace {

// The calls pass no insert arguments, so inserts in a text must be left as they are.
constexpr DWORD kFromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// A failed call returns 0, so the result is empty and the last error stays for the caller to read.
std::u16string SystemText(DWORD id, DWORD language = 0) {
  char16_t buffer[512];
  const DWORD n = FormatMessageW(kFromSystem, nullptr, id, language, buffer, 512, nullptr);
  return std::u16string(buffer, n);
}

TEST(MessageTable, CommonCodesHaveTextsEndingInALineBreak) {
  struct Case {
    DWORD id;
    std::u16string text;
  };
  // E_ACCESSDENIED is 0x80070005. Its low 16 bits are 5, ERROR_ACCESS_DENIED, so both rows expect
  // the same text.
  const Case kCases[] = {
      {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
      {static_cast<DWORD>(E_FAIL), u"Unspecified error\r\n"},
      {static_cast<DWORD>(E_NOTIMPL), u"Not implemented\r\n"},
      {static_cast<DWORD>(E_NOINTERFACE), u"No such interface supported\r\n"},
      {static_cast<DWORD>(REGDB_E_CLASSNOTREG), u"Class not registered\r\n"},
      // Win32 codes in FACILITY_WIN32 HRESULTs read as the codes themselves.
      {static_cast<DWORD>(E_ACCESSDENIED), u"Access is denied.\r\n"},
      {static_cast<DWORD>(E_INVALIDARG), u"The parameter is incorrect.\r\n"},
      {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)),
       u"The specified module could not be found.\r\n"},
  };
  for (const Case& c : kCases) EXPECT_EQ(SystemText(c.id), c.text) << std::hex << c.id;

  // Every code the platform sets has a text.
  const DWORD kPlatformCodes[] = {ERROR_PATH_NOT_FOUND,
                                  ERROR_INVALID_HANDLE,
                                  ERROR_NOT_ENOUGH_MEMORY,
                                  ERROR_INVALID_PARAMETER,
                                  ERROR_INSUFFICIENT_BUFFER,
                                  ERROR_PROC_NOT_FOUND,
                                  ERROR_NO_UNICODE_TRANSLATION,
                                  ERROR_RESOURCE_DATA_NOT_FOUND,
                                  ERROR_RESOURCE_LANG_NOT_FOUND,
                                  static_cast<DWORD>(E_POINTER),
                                  static_cast<DWORD>(E_OUTOFMEMORY),
                                  static_cast<DWORD>(E_UNEXPECTED),
                                  static_cast<DWORD>(STG_E_MEDIUMFULL),
                                  static_cast<DWORD>(STG_E_OLDDLL),
                                  static_cast<DWORD>(DISP_E_TYPEMISMATCH),
                                  static_cast<DWORD>(CLASS_E_NOAGGREGATION)};
  for (DWORD id : kPlatformCodes) {
    const std::u16string text = SystemText(id);
    // More than two units rules out a text that is only the line break.
    EXPECT_TRUE(text.size() > 2 && text.ends_with(u"\r\n")) << std::hex << id;
  }
}

TEST(MessageTable, UnknownCodesHaveNoText) {
  // 0x00070005 has the Win32 facility but no failure bit, so it must not be read as code 5.
  // 0x8007FFFF does unwrap, to 0xFFFF, which has no text.
  for (DWORD id : {9999u, 0x80041234u, 0xA0048203u, 0x8007FFFFu, 0x00070005u}) {
    // Cleared first, so the error checked below must come from this call.
    SetLastError(ERROR_SUCCESS);
    char16_t buffer[64] = {};
    EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, id, 0, buffer, 64, nullptr), 0u) << id;
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND) << id;
  }
}

TEST(MessageTable, LanguagesAndBufferSizes) {
  for (DWORD language : {0x000u, 0x400u, 0x800u, 0x409u, 0x809u})
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, language), u"Access is denied.\r\n") << language;
  SetLastError(ERROR_SUCCESS);
  // 0x40C is French; an unavailable language fails instead of falling back to English.
  EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, 0x40C), u"");
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);

  // "Access is denied.\r\n" is 19 units and needs 20 with the terminator.
  char16_t buffer[20];
  EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, 5, 0, buffer, 20, nullptr), 19u);
  EXPECT_EQ(buffer[19], 0);
  SetLastError(ERROR_SUCCESS);
  // Room for the 19 units but not the terminator: the call fails outright and does not return a
  // shortened text.
  EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, 5, 0, buffer, 19, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"x", 5, 0, buffer, 20, nullptr), 0u);
  EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, 5, 0, nullptr, 20, nullptr), 0u);
}

TEST(MessageTable, AllocatesTheBufferOnRequest) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence the
  // cast. The size is then a minimum, so 0 does not limit the text. The caller owns the block and
  // frees it with LocalFree, which returns null on success.
  LPWSTR text = nullptr;
  const DWORD n = FormatMessageW(kFromSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 5, 0,
                                 reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, n), u"Access is denied.\r\n");
  EXPECT_EQ(text[n], 0);
  EXPECT_EQ(LocalFree(text), nullptr);
}

}  // namespace
