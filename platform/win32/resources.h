// The process's resource registry: string tables, dialog templates, menus, bitmaps and icons,
// registered per module handle (null: the host program) and language, and found with the Win32
// resource functions. Modules register their resources when they load and remove them on unload.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/com/win_types.h"

using LANGID = WORD;
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_GERMAN = 0x07;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_SPANISH = 0x0A;
constexpr WORD LANG_FRENCH = 0x0C;
constexpr WORD LANG_ITALIAN = 0x10;
constexpr WORD LANG_JAPANESE = 0x11;

constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
constexpr WORD SUBLANG_ENGLISH_US = 0x01;
constexpr WORD SUBLANG_ENGLISH_UK = 0x02;
constexpr WORD SUBLANG_GERMAN = 0x01;
constexpr WORD SUBLANG_SPANISH = 0x01;
constexpr WORD SUBLANG_SPANISH_MODERN = 0x03;
constexpr WORD SUBLANG_FRENCH = 0x01;

constexpr LANGID MAKELANGID(WORD primary, WORD sub) {
  return static_cast<LANGID>((sub << 10) | primary);
}
constexpr WORD PRIMARYLANGID(LANGID language) { return language & 0x3FF; }
constexpr WORD SUBLANGID(LANGID language) { return language >> 10; }

// A resource name or type is either a 16-bit number in a pointer or a text.
inline LPCWSTR MAKEINTRESOURCEW(uintptr_t id) {
  return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_ACCELERATOR = MAKEINTRESOURCEW(9);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

// FindResourceExW(): the resource of exactly that language. The neutral language
// MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) leaves the choice to the system, as FindResourceW.
// Null with GetLastError set to ERROR_RESOURCE_{DATA,TYPE,NAME,LANG}_NOT_FOUND.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// FindResourceW(): the system's choice of language: neutral, the neutral defaults, en-US, any
// English, then the lowest language registered.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// LoadResource(): the resource's data (LockResource gives it as a pointer); null for a handle
// that is not a registered resource. The data lives until its module's resources are removed.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
// SizeofResource(): the data's size in bytes, 0 for an unknown handle.
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resources need no freeing; answers FALSE as Windows does.
BOOL FreeResource(HGLOBAL data);

// LoadStringW(): copies string id (cut to bufferMax - 1 units) and a terminator, and returns
// the units copied; 0 when there is no such string. With bufferMax 0, buffer receives a
// read-only pointer to the string in the table (not terminated) and the answer is its length.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);

namespace platform {

struct StringTableEntry {
  UINT id;
  std::u16string_view text;
};

// RegisterResource(): keeps a copy of the bytes under (module, type, name, language); a
// registration of the same key is replaced. Throws std::invalid_argument for a null name or type.
void RegisterResource(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language,
                      std::span<const BYTE> data);
// RegisterStringTable(): builds the 16-entry blocks of a string table from the entries and
// merges them into the module's blocks of that language (an entry replaces one of the same id;
// an empty text removes it). Throws std::invalid_argument for an id above 0xFFFF or a text of
// more than 0xFFFF units.
void RegisterStringTable(HMODULE module, LANGID language,
                         std::span<const StringTableEntry> entries);
void RegisterStringTable(HMODULE module, LANGID language,
                         std::initializer_list<StringTableEntry> entries);
// StringInBlock(): entry `index` (0 to 15) of a string-table block of `size` bytes (at an even
// address); empty for a missing entry, an index above 15 or an entry that runs past the block.
std::u16string_view StringInBlock(const void* block, DWORD size, unsigned index);
// UnregisterModuleResources(): removes every resource of the module (on unload); handles and
// data found before become invalid.
void UnregisterModuleResources(HMODULE module);

}  // namespace platform
