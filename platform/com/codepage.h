// 8-bit text conversions: the ANSI code page (Windows-1252, our own table) and UTF-8 (our own
// codec; invalid sequences become U+FFFD), and ASCII case folding. Lengths are in units; -1 means
// "up to and with the terminator", as in the Windows functions.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/win_types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT kAnsiCodePage = 1252;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
// To UTF-8: a lone surrogate fails with ERROR_NO_UNICODE_TRANSLATION instead of becoming U+FFFD.
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Returns the units written (or needed, when wideLength is 0); 0 on failure with
// GetLastError set (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
// ERROR_NO_UNICODE_TRANSLATION with MB_ERR_INVALID_CHARS).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* wide,
                        int wideLength);
// Unmappable characters become defaultChar (or '?') and set *usedDefault. For CP_UTF8 both
// must be null (ERROR_INVALID_PARAMETER otherwise), as in Windows.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int wideLength, char* text,
                        int length, const char* defaultChar, BOOL* usedDefault);

UINT GetACP();

namespace platform {

// Convenience forms for our own code.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// AsciiUpper(), AsciiLower(): one char or char16_t unit with only 'a'-'z' / 'A'-'Z' changed. Names
// the system matches without case (classes, formats, resources, profile keys, file names) fold
// this way, the same whatever the locale.
template <typename Char>
constexpr Char AsciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}
template <typename Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

}  // namespace platform
