/*
 * Exercises the Windows library calls as they work on Linux: mapping a DLL name to a shared object
 * name, loading, counted handles, symbol lookup and module file names. The first tests load a real
 * shared object from the program's folder or ask about the running program. The last two register
 * tables of functions under a DLL name and load those without a file. Loaded modules and
 * registrations belong to the process, so the tests balance loads with frees or unregister the
 * names, and no test inherits a module from another.
 */
#include "platform/com/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/com/codepage.h"
#include "platform/com/sync.h"

namespace {

using platform::Utf8ToUtf16;

// Written the Windows way; on disk the loader has to find libPlatformTestLib.so in the program's
// folder.
constexpr char16_t kTestLib[] = u"PlatformTestLib.dll";

// Asks the kernel rather than the code under test, so the expected path is independent.
// read_symlink throws if the link cannot be read.
std::u16string ProgramPath() {
  return Utf8ToUtf16(std::filesystem::read_symlink("/proc/self/exe").string());
}

// The string is built from the returned length, so a failed call gives an empty string. A null
// module means the program itself.
std::u16string FileNameOf(HMODULE module) {
  char16_t buffer[4096];
  const DWORD n = GetModuleFileNameW(module, buffer, 4096);
  return std::u16string(buffer, n);
}

// Only its address matters: it lies inside the program's own image.
void SomeFunctionOfTheProgram() {}

TEST(Library, MapLibraryName) {
  struct Case {
    const char* name;
    const char* mapped;
  };
  // The ending matches in either case, and only the last path component changes: "dir.dll/Zeb.dll"
  // keeps its folder. A bare ".dll" has no stem to put "lib" before, so it stays as it is.
  const Case kCases[] = {
      {"Zeb.dll", "libZeb.so"},
      {"ZEB.DLL", "libZEB.so"},
      {"/opt/kymora/Zeb.dll", "/opt/kymora/libZeb.so"},
      {"dir.dll/Zeb.dll", "dir.dll/libZeb.so"},
      {"libz.so", "libz.so"},
      {"libz.so.1", "libz.so.1"},
      {"/opt/dll", "/opt/dll"},
      {".dll", ".dll"},
  };
  for (const Case& c : kCases) EXPECT_EQ(platform::MapLibraryName(c.name), c.mapped) << c.name;
}

TEST(Library, LoadsByWindowsNameFromTheProgramFolder) {
  // The final check expects the count to fall to zero, which holds only if nothing has loaded the
  // library before.
  ASSERT_EQ(GetModuleHandleW(kTestLib), nullptr);
  HMODULE lib = LoadLibraryW(kTestLib);
  ASSERT_NE(lib, nullptr) << platform::LastLoadError();

  auto answer = reinterpret_cast<int32_t (*)()>(GetProcAddress(lib, "PlatformTestLibAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // Cleared first, so the error read below must come from the failed lookup.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetProcAddress(lib, "NoSuchSymbol"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  const std::u16string expected =
      Utf8ToUtf16(platform::ProgramFolder() + "/libPlatformTestLib.so");
  EXPECT_EQ(FileNameOf(lib), expected);
  EXPECT_EQ(GetModuleHandleW(kTestLib), lib);
  // The exported function returns an address inside the library, which must lead back to the same
  // handle.
  auto address = reinterpret_cast<const void* (*)()>(GetProcAddress(lib, "PlatformTestLibAddress"));
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(platform::ModuleHandleFromAddress(address()), lib);

  // The same library by its full path is the same module, counted twice.
  HMODULE again = LoadLibraryW((Utf8ToUtf16(platform::ProgramFolder()) + u"/" + kTestLib).c_str());
  EXPECT_EQ(again, lib);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_EQ(GetModuleHandleW(kTestLib), nullptr);
}

TEST(Library, MissingLibraryAndBadArguments) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadLibraryW(u"NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(platform::LastLoadError().empty());
  EXPECT_EQ(LoadLibraryW(u"/no/such/folder/Zeb.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A null name is a bad argument, not a library that could not be found.
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetModuleHandleW(u"NoSuchLibrary.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(GetModuleHandleW(nullptr), nullptr), nullptr);
}

TEST(Library, TheProgramItself) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(
                &SomeFunctionOfTheProgram)),
            program);
  const std::u16string path = ProgramPath();
  EXPECT_EQ(FileNameOf(nullptr), path);
  EXPECT_EQ(FileNameOf(program), path);
  EXPECT_EQ(Utf8ToUtf16(platform::ProgramFolder()),
            path.substr(0, path.rfind(u'/')));
}

TEST(Library, ModuleFileNameIsCutAsWindowsCutsIt) {
  const std::u16string path = ProgramPath();
  const auto length = static_cast<DWORD>(path.size());
  // One unit longer than the path. The '#' filling shows which units a call left alone.
  std::u16string buffer(length + 1, u'#');

  // Exactly room for the terminator: the whole path.
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), length + 1), length);
  // An error was planted before the call, so this proves that success resets it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(buffer, path + u'\0');

  // One unit short: cut, terminated, the size answered.
  buffer.assign(length + 1, u'#');
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), length), length);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // For a path of 10 units and a size of 10, units 0 to 8 hold text, unit 9 the terminator, and
  // unit 10 keeps its '#'.
  EXPECT_EQ(buffer.substr(0, length - 1), path.substr(0, length - 1));
  EXPECT_EQ(buffer[length - 1], u'\0');
  EXPECT_EQ(buffer[length], u'#');

  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// The two functions return different values, so a call shows which registration supplied the
// symbol.
int Answer() { return 42; }
int Other() { return 7; }

TEST(InProcessLibrary, FoundByFileNameBeforeAnyFileAndCounted) {
  platform::RegisterInProcessLibrary(u"Stand.dll", {{"Answer", reinterpret_cast<void*>(Answer)}});
  EXPECT_EQ(GetModuleHandleW(u"stand.dll"), nullptr) << "not loaded yet";
  HMODULE first = LoadLibraryW(u"STAND.DLL");
  ASSERT_TRUE(first);
  EXPECT_EQ(LoadLibraryW(u"/some/folder/stand"), first) << "folders ignored, .dll assumed";
  EXPECT_EQ(GetModuleHandleW(u"Stand.dll"), first);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(first, "Answer"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(first, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(FileNameOf(first), u"Stand.dll");

  // Two loads under different spellings share one count, so two frees succeed and the third fails.
  // The name stays registered until it is removed below.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_FALSE(FreeLibrary(first)) << "freed more often than loaded";
  EXPECT_EQ(GetModuleHandleW(u"Stand.dll"), nullptr);
  EXPECT_TRUE(platform::UnregisterInProcessLibrary(u"stand.dll"));
  EXPECT_FALSE(platform::UnregisterInProcessLibrary(u"stand.dll"));
}

TEST(InProcessLibrary, HandlesGoStaleWhenTheNameIsRegisteredAgainOrRemoved) {
  platform::RegisterInProcessLibrary(u"stand.dll", {{"Answer", reinterpret_cast<void*>(Answer)}});
  HMODULE old = LoadLibraryW(u"stand.dll");
  ASSERT_TRUE(old);
  platform::RegisterInProcessLibrary(u"stand.dll", {{"Answer", reinterpret_cast<void*>(Other)}});
  EXPECT_EQ(GetProcAddress(old, "Answer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(old));
  EXPECT_EQ(GetModuleFileNameW(old, nullptr, 0), 0u);
  HMODULE fresh = LoadLibraryW(u"stand.dll");
  ASSERT_TRUE(fresh);
  // The new registration gets a new handle value, so a stale handle cannot reach the new functions
  // by accident.
  EXPECT_NE(fresh, old);
  EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(fresh, "Answer"))(), 7);
  // Removed while still loaded: the handle goes stale at once, without a FreeLibrary.
  platform::UnregisterInProcessLibrary(u"stand.dll");
  EXPECT_EQ(GetProcAddress(fresh, "Answer"), nullptr);
  EXPECT_EQ(LoadLibraryW(u"stand.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_THROW(platform::RegisterInProcessLibrary(u"", {}), std::invalid_argument);
}

}  // namespace
