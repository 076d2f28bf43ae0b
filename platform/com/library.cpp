/*
 * Puts two kinds of library behind one handle type: shared objects opened through dlopen, and
 * in-process libraries kept in a table under one mutex. LoadLibraryW and GetModuleHandleW try the
 * table first, then the program's folder, then the system's search; the calls that take a handle
 * tell the two kinds apart by its lowest bit. An in-process library must be registered before the
 * load that should find it. The Windows-style calls report failure through SetLastError, and
 * LoadLibraryW also keeps a text per thread for LastLoadError.
 */
#include "platform/com/library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <stdexcept>
#include <system_error>

#include "platform/com/codepage.h"
#include "platform/com/sync.h"

namespace {

thread_local std::string lastLoadError;

void* ToHandle(HMODULE module) { return reinterpret_cast<void*>(module); }
HMODULE ToModule(void* handle) { return reinterpret_cast<HMODULE>(handle); }

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                    [](char a, char b) { return platform::AsciiLower(a) == platform::AsciiLower(b); });
}

std::string ProgramPath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

// The handle of the program itself; it cannot be unloaded, so the count dlopen adds is dropped.
void* ProgramHandle() {
  void* handle = dlopen(nullptr, RTLD_NOW);
  if (handle) dlclose(handle);
  return handle;
}

// A library already loaded under name, without keeping the count a lookup adds.
void* LoadedHandle(const std::string& name) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

std::string ToUtf8(LPCWSTR text) { return platform::Utf16ToUtf8(std::u16string_view(text)); }

// In-process libraries. Their handles are odd numbers, which no library that dlopen loaded can
// have (its handle is an aligned address), so a stale one is told apart without touching dlopen.
struct InProcessLibrary {
  // The name as it was registered, not the lower-case key; GetModuleFileNameW returns it.
  std::u16string name;
  std::map<std::string, void*, std::less<>> exports;
  // Loads not yet matched by FreeLibrary. At zero the library stays registered and can be loaded
  // again, but GetModuleHandleW reports it as not loaded.
  int loadCount = 0;
};

struct InProcessRegistry {
  std::mutex mutex;
  std::map<uintptr_t, InProcessLibrary> byHandle;
  std::map<std::u16string, uintptr_t> byName;
  // Odd at the start and raised by 2 for each registration, so every handle is odd and none is
  // given out twice. A stale handle therefore finds no entry instead of a newer library.
  uintptr_t next = 0x4E5601;
};

InProcessRegistry& InProcess() {
  // Allocated and not deleted, so the table can still be used while static objects are destroyed
  // at exit.
  static InProcessRegistry* registry = new InProcessRegistry;
  return *registry;
}

bool IsInProcessHandle(HMODULE module) { return (reinterpret_cast<uintptr_t>(module) & 1) != 0; }

// The key a name is registered and looked up under: the file name without folders, in lower
// case, with ".dll" added when it has no extension.
std::u16string InProcessKey(std::u16string_view name) {
  // Both kinds of slash end a folder: "C:\App\Zeb" and "zeb.DLL" both give the key "zeb.dll".
  const size_t slash = name.find_last_of(u"/\\");
  std::u16string file(slash == std::u16string_view::npos ? name : name.substr(slash + 1));
  for (char16_t& c : file) c = platform::AsciiLower(c);
  if (!file.empty() && file.find(u'.') == std::u16string::npos) file += u".dll";
  return file;
}

// The caller holds the registry's mutex and uses the pointer only while it does, since registering
// the name again or unregistering it erases the entry.
InProcessLibrary* FindInProcessLocked(HMODULE module) {
  auto it = InProcess().byHandle.find(reinterpret_cast<uintptr_t>(module));
  return it == InProcess().byHandle.end() ? nullptr : &it->second;
}

// The handle of the registered library of that name, or null.
HMODULE InProcessHandleLocked(LPCWSTR name) {
  auto it = InProcess().byName.find(InProcessKey(name));
  return it == InProcess().byName.end() ? nullptr : reinterpret_cast<HMODULE>(it->second);
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name || !*name) {
    lastLoadError = "no library name";
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    {
      std::lock_guard lock(InProcess().mutex);
      if (HMODULE module = InProcessHandleLocked(name)) {
        ++FindInProcessLocked(module)->loadCount;
        lastLoadError.clear();
        return module;
      }
    }
    const std::string mapped = platform::MapLibraryName(ToUtf8(name));
    void* handle = nullptr;
    std::string error;
    // Only a bare name is tried beside the program. With the program in /opt/app, "Zeb.dll" is
    // tried as /opt/app/libZeb.so and then as libZeb.so through the system's search; a name with a
    // folder goes straight to the second step.
    if (mapped.find('/') == std::string::npos) {
      const std::string folder = platform::ProgramFolder();
      if (!folder.empty()) {
        const std::string beside = folder + "/" + mapped;
        handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A library that is there but cannot load says more than "not found" elsewhere.
        if (!handle && access(beside.c_str(), F_OK) == 0) {
          // Must be read here, because the next dlopen replaces the text.
          const char* text = dlerror();
          error = text ? text : "cannot load " + beside;
        }
      }
    }
    if (!handle) handle = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* text = dlerror();
      // The reason a file beside the program failed to load comes first, then the system's text
      // for the last attempt, then a plain message.
      lastLoadError = !error.empty() ? error : text ? text : "cannot load " + mapped;
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    lastLoadError.clear();
    return ToModule(handle);
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (IsInProcessHandle(module)) {
    std::lock_guard lock(InProcess().mutex);
    InProcessLibrary* library = FindInProcessLocked(module);
    // A zero count means more frees than loads, which is refused so that the unsigned-looking
    // balance of loads and frees does not go below zero.
    if (!library || library->loadCount == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    --library->loadCount;
    return TRUE;
  }
  if (dlclose(ToHandle(module)) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // Small values stand for ordinals on Windows; libraries here export names only.
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
    // Null gives ERROR_INVALID_PARAMETER and 1 to 65535 gives ERROR_PROC_NOT_FOUND; in neither
    // case is the value read as a pointer to text.
    SetLastError(name ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (module && IsInProcessHandle(module)) {
    std::lock_guard lock(InProcess().mutex);
    InProcessLibrary* library = FindInProcessLocked(module);
    if (!library) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    auto it = library->exports.find(std::string_view(name));
    // An export registered with a null address counts as missing, so a successful answer is not
    // null.
    if (it == library->exports.end() || !it->second) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<FARPROC>(it->second);
  }
  // A null module searches the program and what is globally visible to it. LoadLibraryW opens
  // files with RTLD_LOCAL, so loading a library that way does not add its symbols to this search.
  void* handle = module ? ToHandle(module) : ProgramHandle();
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size) {
  if (!path && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string full;
  try {
    std::string name;
    if (module && IsInProcessHandle(module)) {
      std::lock_guard lock(InProcess().mutex);
      InProcessLibrary* library = FindInProcessLocked(module);
      if (!library) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      // There is no file behind the handle, so the registered name is the answer and skips the
      // path handling below.
      full = library->name;
    } else if (module) {
      link_map* map = nullptr;
      if (dlinfo(ToHandle(module), RTLD_DI_LINKMAP, &map) != 0 || !map) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      if (map->l_name && *map->l_name) name = map->l_name;
    }
    if (full.empty()) {
      // The program's own entry has an empty name.
      if (name.empty()) name = ProgramPath();
      std::error_code error;
      const std::filesystem::path absolute = std::filesystem::absolute(name, error);
      // Removes "." and ".." from the text alone, without resolving symbolic links.
      if (!error) name = absolute.lexically_normal().string();
      if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
      }
      full = platform::Utf8ToUtf16(name);
    }
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // As Windows does: a path that does not fit is cut to size - 1 units and terminated, and the
  // answer is size with ERROR_INSUFFICIENT_BUFFER.
  if (full.size() >= size) {
    // A path of 10 units needs size 11. With size 10, 9 units and the terminator are written and
    // 10 is returned; with size 0 nothing is written, which is why a null path is accepted then.
    if (size) {
      std::copy_n(full.begin(), size - 1, path);
      path[size - 1] = 0;
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(full.begin(), full.end(), path);
  path[full.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(full.size());
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return ToModule(ProgramHandle());
  try {
    {
      std::lock_guard lock(InProcess().mutex);
      if (HMODULE module = InProcessHandleLocked(name)) {
        // A name that is registered but not loaded ends the search here; no file of the same name
        // is looked for. The handle returned adds nothing to the load count.
        if (FindInProcessLocked(module)->loadCount > 0) return module;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
    }
    const std::string mapped = platform::MapLibraryName(ToUtf8(name));
    void* handle = nullptr;
    if (mapped.find('/') == std::string::npos) {
      const std::string folder = platform::ProgramFolder();
      if (!folder.empty()) handle = LoadedHandle(folder + "/" + mapped);
    }
    if (!handle && !mapped.empty()) handle = LoadedHandle(mapped);
    if (!handle) SetLastError(ERROR_MOD_NOT_FOUND);
    return ToModule(handle);
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

namespace platform {

// Only the part after the last '/' changes: "plugins/Zeb.DLL" becomes "plugins/libZeb.so". A bare
// ".dll" has no name to map and is kept, as is a name with any other ending.
std::string MapLibraryName(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view file = std::string_view(name).substr(start);
  if (!EndsWithNoCase(file, ".dll") || file.size() == 4) return name;
  return name.substr(0, start) + "lib" + std::string(file.substr(0, file.size() - 4)) + ".so";
}

HMODULE ModuleHandleFromAddress(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      !map)
    return nullptr;
  // The program's own entry has an empty name and is reached with a null file name.
  if (!map->l_name || !*map->l_name) return ToModule(ProgramHandle());
  // dladdr1 gives a link map, so the library is looked up again by its path to get the dlopen
  // handle. That handle carries no count of its own; passing it to FreeLibrary would drop a count
  // that belongs to another holder.
  return ToModule(LoadedHandle(map->l_name));
}

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // A program directly in the root is the one case where the answer ends in a slash.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastLoadError() { return lastLoadError; }

void RegisterInProcessLibrary(std::u16string_view name, std::vector<InProcessExport> exports) {
  const std::u16string key = InProcessKey(name);
  if (key.empty()) throw std::invalid_argument("an in-process library needs a name");
  InProcessLibrary library;
  library.name = std::u16string(name);
  // When a name appears twice in the list, the later address wins.
  for (InProcessExport& entry : exports) library.exports[std::move(entry.name)] = entry.address;
  std::lock_guard lock(InProcess().mutex);
  auto& registry = InProcess();
  // The old handle leaves the table before the new one enters, and the new entry starts with a
  // load count of zero, whatever the old one had.
  if (auto old = registry.byName.find(key); old != registry.byName.end()) registry.byHandle.erase(old->second);
  const uintptr_t handle = registry.next;
  registry.next += 2;
  registry.byHandle[handle] = std::move(library);
  registry.byName[key] = handle;
}

void RegisterInProcessLibrary(std::u16string_view name, std::initializer_list<InProcessExport> exports) {
  RegisterInProcessLibrary(name, std::vector<InProcessExport>(exports));
}

bool UnregisterInProcessLibrary(std::u16string_view name) {
  std::lock_guard lock(InProcess().mutex);
  auto& registry = InProcess();
  auto it = registry.byName.find(InProcessKey(name));
  if (it == registry.byName.end()) return false;
  // The load count is not consulted: handles still held go stale, and later calls with them fail
  // with ERROR_INVALID_HANDLE.
  registry.byHandle.erase(it->second);
  registry.byName.erase(it);
  return true;
}

}  // namespace platform
