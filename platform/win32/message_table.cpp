/*
 * Turns a failure code into its fixed English text and supplies the heap calls that carry such a
 * text to the caller. A request passes a check of its flags, then of its language, then a search
 * of a constant table, and the first step to fail sets the last error and answers 0. The text
 * found is copied whole, either into the caller's buffer or into a fresh block that the caller
 * must release with LocalFree. The table is never written and no other state is kept here, apart
 * from the last error.
 */
#include "platform/win32/message_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/win32/resources.h"
#include "platform/com/sync.h"

namespace {

// One table row. The text views a string literal, so it lives as long as the program and its size
// leaves out the terminator, which must be written separately after a copy.
struct SystemMessage {
  DWORD id;
  std::u16string_view text;
};

// Win32 codes by number, HRESULTs by full code. Texts hold no inserts.
constexpr SystemMessage kSystemMessages[] = {
    // Win32 error codes.
    {0, u"The operation completed successfully.\r\n"},
    {1, u"Incorrect function.\r\n"},
    {2, u"The system cannot find the file specified.\r\n"},
    {3, u"The system cannot find the path specified.\r\n"},
    {4, u"The system cannot open the file because too many files are open.\r\n"},
    {5, u"Access is denied.\r\n"},
    {6, u"The handle is invalid.\r\n"},
    {8, u"Not enough memory is available to process this command.\r\n"},
    {13, u"The data is invalid.\r\n"},
    {14, u"Not enough memory is available to complete this operation.\r\n"},
    {18, u"There are no more files.\r\n"},
    {32, u"The process cannot access the file because another process is using it.\r\n"},
    {33,
     u"The process cannot access the file because another process has locked a part of it.\r\n"},
    {38, u"The end of the file has been reached.\r\n"},
    {39, u"The disk is full.\r\n"},
    {50, u"The request is not supported.\r\n"},
    {80, u"The file exists.\r\n"},
    {87, u"The parameter is incorrect.\r\n"},
    {110, u"The system cannot open the device or file specified.\r\n"},
    {112, u"There is not enough space on the disk.\r\n"},
    {120, u"This function is not supported on this system.\r\n"},
    {122, u"The data area passed to a system call is too small.\r\n"},
    {123, u"The file name, folder name or volume label syntax is incorrect.\r\n"},
    {126, u"The specified module could not be found.\r\n"},
    {127, u"The specified procedure could not be found.\r\n"},
    {183, u"Cannot create a file when that file already exists.\r\n"},
    {234, u"More data is available.\r\n"},
    {259, u"No more data is available.\r\n"},
    {995, u"The input or output operation has been aborted.\r\n"},
    {1004, u"Invalid flags.\r\n"},
    {1113, u"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1223, u"The operation was canceled by the user.\r\n"},
    {1400, u"Invalid window handle.\r\n"},
    {1460, u"This operation returned because the timeout period expired.\r\n"},
    {1812, u"The specified image file does not contain a resource section.\r\n"},
    {1813, u"The specified resource type cannot be found in the image file.\r\n"},
    {1814, u"The specified resource name cannot be found in the image file.\r\n"},
    {1815, u"The specified resource language cannot be found in the image file.\r\n"},

    // Generic COM codes. E_ACCESSDENIED, E_HANDLE, E_OUTOFMEMORY and E_INVALIDARG are Win32
    // codes in FACILITY_WIN32 and take those texts.
    {0x80004001, u"Not implemented\r\n"},
    {0x80004002, u"No such interface supported\r\n"},
    {0x80004003, u"Invalid pointer\r\n"},
    {0x80004004, u"Operation aborted\r\n"},
    {0x80004005, u"Unspecified error\r\n"},
    {0x8000FFFF, u"Catastrophic failure\r\n"},

    // Automation (DISP_E_*).
    {0x80020001, u"Unknown interface.\r\n"},
    {0x80020003, u"Member not found.\r\n"},
    {0x80020004, u"Parameter not found.\r\n"},
    {0x80020005, u"Type mismatch.\r\n"},
    {0x80020006, u"Unknown name.\r\n"},
    {0x80020007, u"No named arguments.\r\n"},
    {0x80020008, u"Bad variable type.\r\n"},
    {0x80020009, u"Exception occurred.\r\n"},
    {0x8002000A, u"Out of present range.\r\n"},
    {0x8002000B, u"Invalid index.\r\n"},
    {0x8002000E, u"Invalid number of parameters.\r\n"},
    {0x80020012, u"Division by zero.\r\n"},

    // Storage (STG_E_*).
    {0x80030001, u"Unable to perform the requested operation.\r\n"},
    {0x80030002, u"The file could not be found.\r\n"},
    {0x80030005, u"Access denied.\r\n"},
    {0x80030008, u"There is not enough memory available to complete the operation.\r\n"},
    {0x80030009, u"Invalid pointer error.\r\n"},
    {0x80030019, u"An error occurred during a seek operation.\r\n"},
    {0x8003001D, u"A disk error occurred during a write operation.\r\n"},
    {0x8003001E, u"A disk error occurred during a read operation.\r\n"},
    {0x80030070, u"There is not enough disk space to complete the operation.\r\n"},
    {0x800300FF, u"Invalid flag error.\r\n"},
    {0x80030103, u"Unable to save the file.\r\n"},
    {0x80030104, u"The compound file was produced with an incompatible version of storage.\r\n"},
    {0x80030105, u"The compound file was produced with a newer version of storage.\r\n"},

    // Class objects and the registry.
    {0x80040110, u"Class does not support aggregation (or class object is remote)\r\n"},
    {0x80040111, u"ClassFactory cannot supply requested class\r\n"},
    {0x80040154, u"Class not registered\r\n"},
    {0x800401F0, u"CoInitialize has not been called.\r\n"},
    {0x800401FB, u"Object is not registered\r\n"},
};

// Searches in table order, so rows need no sorting and the first of two equal ids would win. The
// exact match comes first; only then is a wrapped code reduced to its low 16 bits. For example
// 0x80070057 has no row, its low half is 0x57 = 87, and the second search finds "The parameter is
// incorrect." The recursion goes one level at most, because the reduced id has a zero upper half.
const SystemMessage* FindMessage(DWORD id) {
  auto it = std::find_if(std::begin(kSystemMessages), std::end(kSystemMessages),
                         [id](const SystemMessage& m) { return m.id == id; });
  if (it != std::end(kSystemMessages)) return it;
  // A Win32 failure carried in an HRESULT reads as the Win32 code.
  if ((id & 0xFFFF0000u) == 0x80070000u) return FindMessage(id & 0xFFFF);
  return nullptr;
}

bool HasLanguage(DWORD languageId) {
  // Must come before the cast: 0x10409 would otherwise be cut to 0x0409 and pass as US English.
  if (languageId > 0xFFFF) return false;
  const LANGID language = static_cast<LANGID>(languageId);
  return language == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) ||
         language == MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) ||
         language == MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT) ||
         PRIMARYLANGID(language) == LANG_ENGLISH;
}

}  // namespace

DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, va_list*) {
  // FORMAT_MESSAGE_FROM_STRING is refused even together with FORMAT_MESSAGE_FROM_SYSTEM, since the
  // source argument is never read.
  if (!buffer || !(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_FROM_STRING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Checked ahead of the id, so an unknown code in an unsupported language reports the language
  // error.
  if (!HasLanguage(languageId)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  const SystemMessage* message = FindMessage(messageId);
  if (!message) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::u16string_view text = message->text;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // size is the least number of units to allocate.
    const size_t units = std::max<size_t>(text.size() + 1, size);
    auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::copy(text.begin(), text.end(), block);
    block[text.size()] = 0;
    // In this mode buffer is really the address of the caller's LPWSTR, so the block's address is
    // copied there as bytes. It is stored last, which leaves the caller's pointer untouched on
    // every failure.
    std::memcpy(buffer, &block, sizeof block);
  } else {
    // Equality fails too, as the terminator needs a unit: a 19-unit text needs size 20. Nothing is
    // cut short or partly written, and size 0 always fails.
    if (text.size() >= size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
  }
  // No text in the table is empty, so 0 always means failure. Success leaves the last error as it
  // was.
  return static_cast<DWORD>(text.size());
}

// The handle is the plain heap pointer, and flags other than LMEM_ZEROINIT have no effect. A
// request for 0 bytes takes 1, because malloc(0) may answer null, which would look like a failed
// allocation.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  void* block =
      (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

// Takes only blocks from LocalAlloc, each once; null does nothing.
HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}
