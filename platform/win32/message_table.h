// The system's message texts behind FormatMessageW: the common Win32 error codes and the
// HRESULTs the platform answers, in English, each ending in "\r\n" as Windows stores them.
// XQMK and the locale set-up ask here for the text of a failure code.
#pragma once

#include <cstdarg>

#include "platform/com/win_types.h"

using HLOCAL = HANDLE;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;

// FormatMessageW(): the system's text for messageId in languageId (0, the user or system
// default, or English; another language fails with ERROR_RESOURCE_LANG_NOT_FOUND). A Win32 code
// wrapped in an HRESULT of FACILITY_WIN32 has the code's text. The text and a terminator go
// into buffer (size units), or with FORMAT_MESSAGE_ALLOCATE_BUFFER into a LocalAlloc block whose
// address is stored at buffer (LPWSTR*). Answers the units written without the terminator; 0
// with ERROR_MR_MID_NOT_FOUND for a code without text, ERROR_INSUFFICIENT_BUFFER when the text
// does not fit. Only FORMAT_MESSAGE_FROM_SYSTEM is a source; the texts hold no inserts, so the
// arguments are never read, and the line-width bits are ignored.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     LPWSTR buffer, DWORD size, va_list* arguments);

// Memory for FormatMessageW's allocated texts; LocalFree answers null on success.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);
