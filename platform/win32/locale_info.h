// The user's regional settings behind GetLocaleInfoW and GetLocaleInfoA: a small built-in table
// of common locales, a user default taken from the environment (LC_ALL, LC_NUMERIC, LANG), and
// values that tests set. The module's locale set-up and its number input and output read them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/oleauto.h"
#include "platform/win32/resources.h"
#include "platform/com/win_types.h"

using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_NEUTRAL = 0x0000;

// Flags combined with an LCTYPE. User overrides are the values tests set, so
// LOCALE_NOUSEROVERRIDE is accepted and changes nothing.
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_IDATE = 0x0021;
constexpr LCTYPE LOCALE_ITIME = 0x0023;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
constexpr LCTYPE LOCALE_SNAME = 0x005C;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x1005;

constexpr DWORD ERROR_INVALID_FLAGS = 1004;

// GetLocaleInfoW(): the value of type for locale (LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT
// and LOCALE_NEUTRAL name the user default; LOCALE_INVARIANT; or a language id of the table).
// Answers the units written, terminator included; with size 0 the units needed. 0 on failure
// with GetLastError: ERROR_INSUFFICIENT_BUFFER (too small; nothing written),
// ERROR_INVALID_PARAMETER (unknown locale, null buffer with a size, negative size),
// ERROR_INVALID_FLAGS (unknown type, or LOCALE_RETURN_NUMBER for a text value). With
// LOCALE_RETURN_NUMBER a numeric value is written as a DWORD (2 units).
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
// GetLocaleInfoA(): the same value in the ANSI code page; sizes in bytes (a DWORD takes 4).
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();

namespace platform {

// One locale's regional settings, as GetLocaleInfoW answers them.
struct LocaleValues {
  std::u16string name;  // "de-DE"
  LANGID language = 0;
  std::u16string decimalSeparator;
  std::u16string thousandsSeparator;
  std::u16string listSeparator;
  std::u16string timeSeparator;
  std::u16string dateSeparator;
  std::u16string amDesignator;
  std::u16string pmDesignator;
  std::u16string timeFormat;       // "HH:mm:ss"
  std::u16string shortDateFormat;  // "dd.MM.yyyy"
  std::u16string longDateFormat;
  int timeFormat24 = 0;        // LOCALE_ITIME: 1 for a 24-hour clock
  int timeMarkerPosition = 0;  // LOCALE_ITIMEMARKPOSN: 1 when AM/PM comes first
  unsigned ansiCodePage = 1252;
};

// DateOrderOf(): the order in which a short date format ("dd.MM.yyyy") names the day, month
// and year, quoted literal text skipped: 0 month-day-year, 1 day-month-year, 2 year-month-day
// (LOCALE_IDATE's values), 3 year-day-month; -1 for any other order or a missing field.
int DateOrderOf(std::u16string_view format);

// FindLocaleValues(): the table's values for a locale name: "de-DE", a POSIX name such as
// "de_DE.UTF-8@euro", a language alone ("de", or its English name "German"), or "C"/"POSIX"
// (the en-US values). An unknown region falls back to the language's first entry; an unknown
// language gives nothing.
std::optional<LocaleValues> FindLocaleValues(std::string_view name);

// LocaleNameFromEnvironment(): the first non-empty of LC_ALL, LC_NUMERIC and LANG ("" if none).
std::string LocaleNameFromEnvironment();

// UserDefaultLocaleValues(): the values for LOCALE_USER_DEFAULT: those set for testing, else
// the table's entry for the environment's locale name (read on first use), else en-US.
LocaleValues UserDefaultLocaleValues();

// SetLocaleValuesForTesting(): the user default answers values from now on.
void SetLocaleValuesForTesting(const LocaleValues& values);
// ResetLocaleValuesForTesting(): forgets test values and reads the environment again.
void ResetLocaleValuesForTesting();

}  // namespace platform
