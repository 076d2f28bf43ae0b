/*
 * Checks the module wrapper: loading by name, finding exports, reading strings, looking a module
 * up by its instance, and procs that bind when first used. A small real library serves where code
 * has to run, and invented instance handles serve where a key is enough. The module list and the
 * string tables outlive a single object, so the tests remove what they register and count on
 * destructors to take modules off the list.
 */
#include "platform/owl/module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char16_t kTestLib[] = u"PlatformTestLib.dll";

TEST(OwlModule, LoadsALibraryAndAnswersItsExports) {
  TModule module(kTestLib);
  ASSERT_TRUE(module.IsLoaded());
  EXPECT_EQ(std::u16string(module.GetName()), kTestLib);
  EXPECT_EQ(module.GetInstance(), module.GetHandle());
  EXPECT_NE(module.GetProcAddress("PlatformTestLibAnswer"), nullptr);
  EXPECT_EQ(module.GetProcAddress("NoSuchExport"), nullptr);
  EXPECT_NE(module.GetModuleFileName().find(u"libPlatformTestLib.so"), std::u16string::npos);
  // module converts to its instance here, and the list has to lead back to the same object.
  EXPECT_EQ(platform::GetModuleForInstance(module), &module);
}

TEST(OwlModule, LoadFailureThrowsOnlyWhenTheModuleMustLoad) {
  // Caught by hand because the message is examined: it must name the library, in both its narrow
  // and wide form.
  try {
    TModule module(u"NoSuchLibrary.dll");
    ADD_FAILURE() << "no exception";
  } catch (const TXInvalidModule& error) {
    EXPECT_NE(std::string(error.what()).find("NoSuchLibrary.dll"), std::string::npos);
    EXPECT_NE(error.GetMessage().find(u"NoSuchLibrary.dll"), std::u16string::npos);
  }
  EXPECT_THROW(TModule(nullptr), TXOwl);

  // With the last argument false a failed load leaves an unloaded module, whose lookups answer
  // null or empty instead of throwing.
  TModule optional(u"NoSuchLibrary.dll", true, false);
  EXPECT_FALSE(optional.IsLoaded());
  EXPECT_EQ(optional.GetProcAddress("PlatformTestLibAnswer"), nullptr);
  EXPECT_EQ(optional.LoadString(1), u"");
  EXPECT_EQ(optional.GetModuleFileName(), u"");
  // Here the second argument is false, so nothing is loaded although the library exists; the name
  // is still kept.
  TModule nameOnly(kTestLib, false);
  EXPECT_FALSE(nameOnly.IsLoaded());
  EXPECT_EQ(std::u16string(nameOnly.GetName()), kTestLib);
}

TEST(OwlModule, TheListAnswersTheNewestModuleOfAnInstance) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(uintptr_t{0x5150});
  EXPECT_EQ(platform::GetModuleForInstance(instance), nullptr);
  // Held by pointer so that the test can destroy it at a chosen moment, after newer has gone.
  auto older = std::make_unique<TModule>(u"older", instance);
  {
    TModule newer(u"newer", instance);
    // The latest of the three, but its false keeps it off the list, so newer remains the answer.
    TModule unlisted(u"unlisted", instance, false);
    EXPECT_EQ(platform::GetModuleForInstance(instance), &newer);
  }
  EXPECT_EQ(platform::GetModuleForInstance(instance), older.get());
  older.reset();
  EXPECT_EQ(platform::GetModuleForInstance(instance), nullptr);
  EXPECT_EQ(platform::GetModuleForInstance(nullptr), nullptr);
}

TEST(OwlModule, LoadsStringsOfItsInstance) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(uintptr_t{0x5160});
  // String resources are stored in blocks of 16, so 7 and 300 fall in different blocks (7 / 16 =
  // 0, 300 / 16 = 18).
  platform::RegisterStringTable(instance, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                {{7, u"Seven"}, {300, u"Three hundred"}});
  TModule module(u"strings", instance);
  EXPECT_EQ(module.LoadString(7), u"Seven");
  EXPECT_EQ(module.LoadString(300), u"Three hundred");
  EXPECT_EQ(module.LoadString(8), u"");
  char16_t buffer[4];
  // Four units hold three characters and the terminator; the result counts the characters alone.
  EXPECT_EQ(module.LoadString(300, buffer, 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"Thr");
  platform::UnregisterModuleResources(instance);
}

TEST(OwlModule, AProcBindsOnFirstUseAndThrowsWhenMissing) {
  TModule module(kTestLib);
  TModuleProc<int32_t()> answer(module, "PlatformTestLibAnswer");
  // Constructing a proc for an absent export does not throw; TryBind then answers null, and
  // calling it throws.
  TModuleProc<int32_t()> missing(module, "NoSuchExport");
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(answer.TryBind(), answer.Bind());
  EXPECT_EQ(missing.TryBind(), nullptr);
  try {
    missing();
    ADD_FAILURE() << "no exception";
  } catch (const TXOwl& error) {
    EXPECT_NE(std::string(error.what()).find("NoSuchExport"), std::string::npos);
  }
  // A module that did not load has no exports either.
  TModule absent(u"NoSuchLibrary.dll", true, false);
  TModuleProc<int32_t()> fromAbsent(absent, "PlatformTestLibAnswer");
  EXPECT_THROW(fromAbsent(), TXOwl);
}

TEST(OwlModule, AProcBindsOnceFromManyThreads) {
  TModule module(kTestLib);
  TModuleProc<int32_t()> answer(module, "PlatformTestLibAnswer");
  std::atomic<int> sum{0};
  std::vector<std::thread> threads;
  // Eight threads may race for the first call, and whichever binds the proc, each must get 42,
  // giving 336.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { sum += answer(); });
  // Joined before sum is read and before answer and module, which the threads use by reference,
  // are destroyed.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(sum.load(), 8 * 42);
}

}  // namespace
