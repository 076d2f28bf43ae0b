// The module's entry points (libneuvane.so) as the real host meets them: the load
// notification alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/module_session.h"
#include "host/framework/host_application.h"
#include "host/framework/unit_test_registry.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "platform/com/codepage.h"
#include "platform/com/library.h"
#include "platform/owl/module.h"
#include "platform/win32/version_resource.h"

namespace {

constexpr DWORD kAttach = 1;
constexpr DWORD kDetach = 0;

using DllMainFunction = BOOL (*)(HINSTANCE, DWORD, void*);

TEST(ModuleEntry, LoadAndUnloadAloneMakeAndDeleteTheModuleObjectAndReportTheVersion) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora_cli::ApplicationRegistration application;
  kymora::ModuleLoader framework;  // registered, with the unit-test registry; nothing loaded
  zeb::ForgetModuleVersion();

  HMODULE library = LoadLibraryW(platform::Utf8ToUtf16(*path).c_str());
  ASSERT_NE(library, nullptr);
  const auto dllMain = reinterpret_cast<DllMainFunction>(GetProcAddress(library, "DllMain"));
  ASSERT_NE(dllMain, nullptr);
  const auto instance = reinterpret_cast<HINSTANCE>(library);
  EXPECT_EQ(platform::GetModuleForInstance(instance), nullptr);

  EXPECT_EQ(dllMain(instance, kAttach, nullptr), TRUE);
  const TModule* module = platform::GetModuleForInstance(instance);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetHandle(), instance);
  // The project's version at its release stage, with the description of its resource.
  const std::optional<platform::ModuleVersion> resource = platform::FindVersionResource(library);
  ASSERT_TRUE(resource);
  EXPECT_EQ(zeb::ReportedModuleVersion(),
            resource->description + u" " + resource->fileVersion + u" Final");
  zeb::ForgetModuleVersion();
  EXPECT_TRUE(zeb::RegisteredClassObjects().empty());
  EXPECT_TRUE(zeb::RegisteredMessageClasses().empty());
  EXPECT_TRUE(zeb::ListUnitTests().empty());

  EXPECT_EQ(dllMain(instance, kDetach, nullptr), TRUE);
  EXPECT_EQ(platform::GetModuleForInstance(instance), nullptr);
  EXPECT_FALSE(zeb::ReportedModuleVersion()) << "reported at load only";
  EXPECT_EQ(dllMain(instance, 2, nullptr), TRUE) << "any other reason";
  FreeLibrary(library);
  EXPECT_EQ(GetModuleHandleW(u"libneuvane.so"), nullptr);
  EXPECT_TRUE(zeb::RegisteredClassObjects().empty());
}

}  // namespace
