/*
 * Answers queries about the system: processor and memory figures from sysconf and the build
 * target, a fixed Windows version, and a profile of sections and keys. The profile is held in
 * memory only, and its reads and writes take one mutex. Its maps order names without regard to
 * case, which serves both lookup and listing. Text goes into callers' buffers through two helpers,
 * one for a single value and one for a list of names.
 */
#include "platform/win32/system_info.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/com/codepage.h"
#include "platform/com/sync.h"

namespace {

constexpr char16_t kServicePack[] = u"Service Pack 1";

WORD BuiltArchitecture() {
#if defined(__x86_64__)
  return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
  return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
  return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__arm__)
  return PROCESSOR_ARCHITECTURE_ARM;
#else
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

// Folded to lower case: the order names are listed in follows it ('_' before letters).
struct NoCaseLess {
  // Folding down matters for the order: '_' is 0x5F, below 'a' (0x61) but above 'A' (0x41), so
  // folding up would list it after the letters. Names differing only in case are one key to the
  // map.
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) {
                                          return platform::AsciiLower(x) < platform::AsciiLower(y);
                                        });
  }
};

using Section = std::map<std::u16string, std::u16string, NoCaseLess>;

struct Profile {
  std::mutex mutex;
  std::map<std::u16string, Section, NoCaseLess> sections;
};

// Never destroyed: the profile may be read while the process winds down.
Profile& TheProfile() {
  static auto* profile = new Profile;
  return *profile;
}

// Copies text, cut to fit with its terminator; the units copied.
DWORD CopyValue(std::u16string_view text, LPWSTR buffer, DWORD size) {
  // A size of 0 must leave here, as size - 1 would wrap round below. With size 4, "hello" is
  // stored as "hel" and the answer is 3.
  if (!buffer || size == 0) return 0;
  const DWORD count = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::copy_n(text.data(), count, buffer);
  buffer[count] = u'\0';
  return count;
}

// Copies names, each terminated, then one more terminator; names that do not fit whole are
// left out. Answers the units copied without the final terminator.
template <class Map>
DWORD CopyNames(const Map& map, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = u'\0';
    return 0;
  }
  DWORD used = 0;
  for (const auto& [name, unused] : map) {
    // The 2 covers this name's terminator and the final one. For "abc" and "de", size 8 takes both
    // and answers 7; size 7 stops after "abc" and answers 4. The first name that does not fit ends
    // the list, even if a later one is shorter.
    if (used + name.size() + 2 > size) break;
    std::copy(name.begin(), name.end(), buffer + used);
    used += static_cast<DWORD>(name.size());
    buffer[used++] = u'\0';
  }
  buffer[used] = u'\0';
  // An empty list still ends in two terminators; size is at least 2 here.
  if (used == 0) buffer[1] = u'\0';
  return used;
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  const long page = sysconf(_SC_PAGESIZE);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // Kept between 1 and 64, also when sysconf fails, so the mask below has at least one bit set.
  const DWORD count = processors > 0 ? static_cast<DWORD>(std::min(processors, 64L)) : 1;
  info->wProcessorArchitecture = BuiltArchitecture();
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<void*>(uintptr_t{0x10000});
  info->lpMaximumApplicationAddress = reinterpret_cast<void*>(
      sizeof(void*) == 8 ? uintptr_t{0x7FFFFFFEFFFF} : uintptr_t{0x7FFEFFFF});
  // One bit for each processor: 4 processors give 0xF. Shifting by the full width of the type is
  // undefined, so that case takes all ones directly.
  info->dwActiveProcessorMask =
      count >= sizeof(uintptr_t) * 8 ? ~uintptr_t{0} : (uintptr_t{1} << count) - 1;
  info->dwNumberOfProcessors = count;
  info->dwProcessorType = info->wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64
                              ? PROCESSOR_AMD_X8664
                              : PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = 6;
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // The array's end includes its terminator, so that is copied too.
  std::copy(std::begin(kServicePack), std::end(kServicePack), info->szCSDVersion);
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    // The cast relies on the caller's size field: only a caller that gave the larger size has
    // these fields.
    auto* extended = static_cast<OSVERSIONINFOEXW*>(info);
    extended->wServicePackMajor = 1;
    extended->wServicePackMinor = 0;
    extended->wSuiteMask = 0;
    extended->wProductType = VER_NT_WORKSTATION;
    extended->wReserved = 0;
  }
  return TRUE;
}

DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                        DWORD size) {
  Profile& profile = TheProfile();
  std::lock_guard lock(profile.mutex);
  // A null section is tested first, so key is then ignored. Copying happens under the lock, as the
  // names and values belong to the maps.
  if (!section) return CopyNames(profile.sections, buffer, size);
  const auto found = profile.sections.find(section);
  // An unknown section lists as an empty one, not as an error.
  if (!key) return found == profile.sections.end() ? CopyNames(Section(), buffer, size)
                                                  : CopyNames(found->second, buffer, size);
  if (found != profile.sections.end()) {
    const auto entry = found->second.find(key);
    // An entry set to an empty text counts as set and does not give the default.
    if (entry != found->second.end()) return CopyValue(entry->second, buffer, size);
  }
  return CopyValue(defaultValue ? std::u16string_view(defaultValue) : std::u16string_view(),
                   buffer, size);
}

BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Profile& profile = TheProfile();
  std::lock_guard lock(profile.mutex);
  if (!key) {
    profile.sections.erase(section);
    return TRUE;
  }
  if (!value) {
    const auto found = profile.sections.find(section);
    // The section stays even when its last key goes, so it is still listed. Removing something
    // that is not there also succeeds.
    if (found != profile.sections.end()) found->second.erase(key);
    return TRUE;
  }
  // Creates the section and key as needed. Existing ones keep the spelling they were first written
  // with; only the value changes.
  profile.sections[section][key] = value;
  return TRUE;
}

namespace platform {

void ResetProfileForTesting() {
  Profile& profile = TheProfile();
  std::lock_guard lock(profile.mutex);
  profile.sections.clear();
}

}  // namespace platform
