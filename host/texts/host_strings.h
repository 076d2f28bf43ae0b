// The host program's string table (en-US): the texts of the maker's error codes, the edit
// fields' range message and the locale warnings. The host registers them under the null
// module handle at start; module code reaches them with LoadResourceString(nullptr, id).
#pragma once

#include <span>

#include "platform/win32/resources.h"

namespace kymora {

namespace HostStringId {

// Texts of the maker's error codes 0xA0048200 + n (57345 to 57361).
inline constexpr unsigned kFirstErrorText = 57345;
inline constexpr unsigned kDamagedText = 57348;
inline constexpr unsigned kNewerVersion = 57349;
inline constexpr unsigned kLastErrorText = 57361;
// Edit fields: %1 = lower bound, %2 = upper bound.
inline constexpr unsigned kValueOutOfRange = 20001;
// Locale set-up: caption, unreadable settings, separator conflicts, run-time failures.
inline constexpr unsigned kRegionalSettingsCaption = 20007;
inline constexpr unsigned kRegionalSettingsUnreadable = 20008;
inline constexpr unsigned kDateSeparatorIsDecimal = 20009;
inline constexpr unsigned kListSeparatorIsDecimal = 20010;
// %1 = the decimal separator, %2 = its units in hexadecimal, each after a blank.
inline constexpr unsigned kUnsupportedDecimalSeparator = 20011;
// 20012 to 20017: the six run-time locale failures 0x20000101 to 0x20000106, in order.
inline constexpr unsigned kFirstLocaleFailure = 20012;
// %1 = the system's text for any other failure.
inline constexpr unsigned kOtherLocaleFailure = 20018;

}  // namespace HostStringId

inline constexpr LANGID kHostStringsLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// HostStringTable(): every entry of the host's string table, by ascending id.
std::span<const platform::StringTableEntry> HostStringTable();

// RegisterHostStrings(): registers the table under the null handle (the host program).
void RegisterHostStrings();

}  // namespace kymora
