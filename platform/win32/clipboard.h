// Global memory blocks and the clipboard: a process-wide store of formats (enhanced metafile,
// metafile picture, UTF-16 text, registered formats) that the views put their copies on and
// that tests and the host read back.
#pragma once

#include <optional>
#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/win32/resources.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// GlobalAlloc(): a fixed block's handle is its address; a movable block is reached through
// GlobalLock. Null with ERROR_NOT_ENOUGH_MEMORY when the memory cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// GlobalLock(): the block's address (counting locks of a movable block); null for a bad handle.
void* GlobalLock(HGLOBAL memory);
// GlobalUnlock(): TRUE while the block stays locked, FALSE when unlocked (or for a bad handle,
// with ERROR_INVALID_HANDLE; with ERROR_SUCCESS otherwise).
BOOL GlobalUnlock(HGLOBAL memory);
// GlobalFree(): null when freed; the handle itself for a bad one.
HGLOBAL GlobalFree(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);

// Clipboard formats.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;

// OpenClipboard(): fails while the clipboard is open (one opening at a time) or is held
// elsewhere (platform::SetClipboardBusy).
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// EmptyClipboard(): frees every format's data; the opener becomes the owner.
BOOL EmptyClipboard();
// SetClipboardData(): the clipboard takes the data (replacing that format's): CF_ENHMETAFILE
// an HENHMETAFILE, CF_BITMAP an HBITMAP, CF_METAFILEPICT a global block holding a METAFILEPICT
// (its metafile is freed with it), any other format a global block. Null, the data still the
// caller's, when the clipboard is not open or the handle is not of that kind (delayed
// rendering with null data is not offered).
HANDLE SetClipboardData(UINT format, HANDLE data);
// GetClipboardData(): the clipboard's handle (still its own); null when not open or absent.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// EnumClipboardFormats(): the formats in the order they were set (0 starts); 0 at the end.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// RegisterClipboardFormatW(): the same number (from 0xC000) for names equal without case.
UINT RegisterClipboardFormatW(LPCWSTR name);
int GetClipboardFormatNameW(UINT format, LPWSTR name, int size);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

namespace platform {

// FailGlobalAllocAfter(): after `successes` more blocks, GlobalAlloc fails until called with
// -1 again: lets tests reach the paths that run out of memory.
void FailGlobalAllocAfter(int successes);
// SetClipboardBusy(): while set, OpenClipboard fails as when another program holds it.
void SetClipboardBusy(bool busy);
// ClipboardText(): the CF_UNICODETEXT text up to its terminator, read without opening.
std::optional<std::u16string> ClipboardText();
// ResetClipboard(): closes and empties it and forgets its owner (between tests).
void ResetClipboard();

}  // namespace platform
