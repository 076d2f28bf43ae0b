// Global memory blocks and the clipboard store.
#include "platform/win32/clipboard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_device.h"
#include "platform/gdi/metafile.h"
#include "platform/com/sync.h"

namespace {

// Keeps two process-wide stores: a table of heap blocks looked up by handle, and a list of
// clipboard entries that pair a format with a handle. Data goes from GlobalAlloc through
// SetClipboardData, which takes the handle over, and GetClipboardData hands the same handle back
// without copying. Setting, reading, listing and emptying need OpenClipboard first, while the
// availability, count and name functions do not. Each store has its own mutex; clipboard functions
// take the clipboard's first and the memory's inside it, and the block functions never take the
// clipboard's, so the order stays fixed.
struct Block {
  void* data = nullptr;
  // The size asked for, which may be 0 although one byte was allocated.
  SIZE_T size = 0;
  bool movable = false;
  // Counted for movable blocks only; a fixed block stays at 0.
  int locks = 0;
};

struct Memory {
  std::mutex mutex;
  std::map<uintptr_t, Block> blocks;  // by handle
  // -1 sets no limit, 0 fails the next allocation, and a positive number counts down with each
  // success.
  int failAfter = -1;
};

Memory& TheMemory() {
  static Memory* memory = new Memory;  // never destroyed: blocks may be freed at exit
  return *memory;
}

struct Entry {
  UINT format;
  HANDLE data;
};

struct Clipboard {
  std::recursive_mutex mutex;
  // Kept apart from opener, because the clipboard may be opened with a null window.
  bool open = false;
  bool busy = false;
  HWND opener = nullptr;
  // Set by EmptyClipboard and kept after closing.
  HWND owner = nullptr;
  std::vector<Entry> entries;         // in the order they were set
  // The index plus 0xC000 is the format's number, so names are only appended.
  std::vector<std::u16string> names;  // registered formats, from 0xC000
};

Clipboard& TheClipboard() {
  static Clipboard* clipboard = new Clipboard;
  return *clipboard;
}

constexpr UINT kFirstRegistered = 0xC000;
// The last number given out is 0xC000 + 0x3FFE = 0xFFFE.
constexpr UINT kMaxRegistered = 0x3FFF;

// Takes the memory mutex, which is not recursive, so it must not be called with that mutex held.
bool IsBlock(HANDLE data) {
  Memory& m = TheMemory();
  std::lock_guard lock(m.mutex);
  return m.blocks.count(reinterpret_cast<uintptr_t>(data)) != 0;
}

// Tells whether the handle is of the kind the format calls for. Its cases must match those of
// Free(), which later releases the handle by format alone.
bool Valid(UINT format, HANDLE data) {
  switch (format) {
    case CF_ENHMETAFILE:
      return GetEnhMetaFileHeader(static_cast<HENHMETAFILE>(data), 0, nullptr) != 0;
    case CF_BITMAP: return GetObjectType(static_cast<HGDIOBJ>(data)) == OBJ_BITMAP;
    case CF_METAFILEPICT: return IsBlock(data) && GlobalSize(data) >= sizeof(METAFILEPICT);
    default: return IsBlock(data);
  }
}

void Free(const Entry& entry) {
  switch (entry.format) {
    case CF_ENHMETAFILE: DeleteEnhMetaFile(static_cast<HENHMETAFILE>(entry.data)); break;
    case CF_BITMAP: DeleteObject(static_cast<HGDIOBJ>(entry.data)); break;
    case CF_METAFILEPICT: platform::DeleteMetaFilePict(entry.data); break;
    default: GlobalFree(entry.data); break;
  }
}

std::u16string Upper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = platform::AsciiUpper(c);
  return out;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  Memory& m = TheMemory();
  std::lock_guard lock(m.mutex);
  // Tested before the heap is touched; a request of exactly 2^40 bytes still goes on to it.
  if (m.failAfter == 0 || bytes > (SIZE_T{1} << 40)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A request for 0 bytes gets one, so a null pointer means failure and even an empty fixed block
  // has an address to serve as its handle.
  void* data = (flags & GMEM_ZEROINIT) ? std::calloc(std::max<SIZE_T>(bytes, 1), 1)
                                       : std::malloc(std::max<SIZE_T>(bytes, 1));
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Only successes count: after FailGlobalAllocAfter(2) the counter goes 2, 1, 0 and the third
  // call fails.
  if (m.failAfter > 0) --m.failAfter;
  Block block{data, bytes, (flags & GMEM_MOVEABLE) != 0, 0};
  // A fixed block is its own handle; a movable one gets a number.
  const uintptr_t handle =
      block.movable ? platform::gdi::NewHandleValue() : reinterpret_cast<uintptr_t>(data);
  m.blocks.emplace(handle, block);
  return reinterpret_cast<HGLOBAL>(handle);
}

void* GlobalLock(HGLOBAL memory) {
  Memory& m = TheMemory();
  std::lock_guard lock(m.mutex);
  auto it = m.blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == m.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second.movable) ++it->second.locks;
  // The address holds until GlobalFree, since blocks are not moved or resized here.
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  Memory& m = TheMemory();
  std::lock_guard lock(m.mutex);
  auto it = m.blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == m.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Two locks drop to one and answer TRUE; the next call drops to zero and falls through. At zero
  // nothing is subtracted, so an extra unlock cannot make the count negative.
  if (it->second.locks > 0 && --it->second.locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  Memory& m = TheMemory();
  std::lock_guard lock(m.mutex);
  auto it = m.blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == m.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  std::free(it->second.data);
  m.blocks.erase(it);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  Memory& m = TheMemory();
  std::lock_guard lock(m.mutex);
  auto it = m.blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == m.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // An empty block answers 0 too, but leaves the last error alone, unlike a bad handle.
  return it->second.size;
}

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  if (c.open || c.busy) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.opener = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  if (!c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = false;
  c.opener = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  if (!c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The entries hold the store's handles, so the data is freed before the list is cleared.
  for (const Entry& entry : c.entries) Free(entry);
  c.entries.clear();
  c.owner = c.opener;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  if (!c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Checked before anything changes, so a refused handle does not disturb the format's present
  // data.
  if (format == 0 || !data || !Valid(format, data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = std::find_if(c.entries.begin(), c.entries.end(),
                         [format](const Entry& e) { return e.format == format; });
  if (it != c.entries.end()) {
    // Setting the same handle again must not free it, or the entry would point at released data.
    if (it->data != data) Free(*it);
    // Replacing in place keeps the format's position in the enumeration.
    it->data = data;
  } else {
    c.entries.push_back({format, data});
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  if (!c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  for (const Entry& entry : c.entries)
    if (entry.format == format) return entry.data;
  // Lets a caller tell an absent format from a closed clipboard.
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  for (const Entry& entry : c.entries)
    if (entry.format == format) return TRUE;
  return FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  if (!c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return c.entries.empty() ? 0 : c.entries.front().format;
  // With formats 14, 3, 13 the calls go 0 to 14, 14 to 3, 3 to 13 and 13 to 0. Writing i + 1 on
  // the left keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < c.entries.size(); ++i)
    if (c.entries[i].format == format) return c.entries[i + 1].format;
  return 0;
}

int CountClipboardFormats() {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  return static_cast<int>(c.entries.size());
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  const std::u16string key = Upper(name);
  // Known names are looked up before the limit is tested, so they still resolve when the table is
  // full. The first spelling is the one kept.
  for (size_t i = 0; i < c.names.size(); ++i)
    if (Upper(c.names[i]) == key) return kFirstRegistered + static_cast<UINT>(i);
  if (c.names.size() >= kMaxRegistered) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  c.names.emplace_back(name);
  return kFirstRegistered + static_cast<UINT>(c.names.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR name, int size) {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  // The lower bound comes first because the unsigned subtraction would wrap for predefined
  // formats, which have no name here.
  if (format < kFirstRegistered || format - kFirstRegistered >= c.names.size() || !name ||
      size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string& text = c.names[format - kFirstRegistered];
  // Leaves room for the terminator: with size 4, "Rich" is cut to "Ric" and 3 is returned.
  const int n = std::min(static_cast<int>(text.size()), size - 1);
  std::copy_n(text.begin(), n, name);
  name[n] = 0;
  return n;
}

HWND GetClipboardOwner() {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  return c.owner;
}

HWND GetOpenClipboardWindow() {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  // Null means either closed or opened without a window.
  return c.open ? c.opener : nullptr;
}

namespace platform {

void FailGlobalAllocAfter(int successes) {
  Memory& m = TheMemory();
  std::lock_guard lock(m.mutex);
  m.failAfter = successes < 0 ? -1 : successes;
}

void SetClipboardBusy(bool busy) {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  // Affects the next OpenClipboard only; an opening already made goes on.
  c.busy = busy;
}

std::optional<std::u16string> ClipboardText() {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  for (const Entry& entry : c.entries) {
    if (entry.format != CF_UNICODETEXT) continue;
    // Rounds down to whole units, so 7 bytes give 3, and bounds the search below when the text has
    // no terminator.
    const SIZE_T units = GlobalSize(entry.data) / sizeof(char16_t);
    const auto* text = static_cast<const char16_t*>(GlobalLock(entry.data));
    if (!text) return std::nullopt;
    std::u16string out(text, std::find(text, text + units, u'\0'));
    GlobalUnlock(entry.data);
    return out;
  }
  return std::nullopt;
}

// Registered names stay, so format numbers handed out earlier remain valid.
void ResetClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard lock(c.mutex);
  for (const Entry& entry : c.entries) Free(entry);
  c.entries.clear();
  c.open = false;
  c.busy = false;
  c.opener = c.owner = nullptr;
}

}  // namespace platform
