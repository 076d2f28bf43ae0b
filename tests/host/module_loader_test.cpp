/*
 * Checks how the host finds modules, loads them and lets them go. Constructing a ModuleLoader
 * registers the framework and the unit-test registry, Load brings in a library that then registers
 * its class objects, and Shutdown takes all of this back. The tests read the outcome from
 * registries shared by the whole process, so anything one test left behind would show in the next.
 * A small test module gives exact names, ids and order, while the real module and two unsuitable
 * files cover the ordinary and the refused load. The last fixture works on the search path and
 * restores the environment variable it changes.
 */
#include "host/module_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/framework/unit_test_registry.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/class_registry.h"
#include "platform/com/library.h"
#include "platform/win32/message_box.h"
#include "sdk/calc_enum_class.h"

namespace {

// The test module's families and category (tests/host/testmodule/test_module.cpp).
inline constexpr GUID kFamilyOne = MakeGuid("{5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A11}");
// Differs from the first family in its last digit alone. Class B is the one made in it, so a
// mixed-up family would show in B's type id.
inline constexpr GUID kFamilyTwo = MakeGuid("{5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A12}");
inline constexpr GUID kTestCategory = MakeGuid("{5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A13}");

constexpr char kTestModule[] = "libneuvane_test_module.so";

// Asks the class registry and not the loader, so it can still tell after the loader is gone
// whether a registration was left behind.
bool FrameworkIsRegistered() {
  ComPtr<IUnknown> object;
  return SUCCEEDED(CoGetClassObject(CLSID_ZEBFrameWork, CLSCTX_ALL, nullptr, IUnknown::kIid,
                                    object.OutVoid()));
}

// The unit-test registry registered under its class, or null.
ComPtr<IUnitTestRegistry> RegisteredUnitTestRegistry() {
  ComPtr<IUnitTestRegistry> registry;
  // The result code is not needed: when the class is not registered the pointer stays null, and
  // callers test that.
  CoGetClassObject(CLSID_UnitTestRegistry, CLSCTX_ALL, nullptr, IUnitTestRegistry::kIid,
                   registry.OutVoid());
  return registry;
}

TEST(ModuleLoader, RegistersTheModulesClassObjectsNewestFirstAndUnloadsCleanly) {
  const std::optional<std::string> path = kymora::FindModule(kTestModule);
  ASSERT_TRUE(path) << kTestModule << " should lie beside the test program";
  {
    // The block ends the loader's life before the last check, so the framework is looked for both
    // after Shutdown and after the destructor.
    kymora::ModuleLoader loader;
    ASSERT_TRUE(loader.FrameworkRegistered());
    std::string error;
    ASSERT_TRUE(loader.Load(*path, error)) << error;
    EXPECT_EQ(loader.ModuleCount(), 1u);
    ASSERT_NE(GetModuleHandleW(u"libneuvane_test_module.so"), nullptr);

    // Constructed A, B, C: each linked itself at the head, so C comes first.
    const uint32_t one = zeb::ClassNumberOf(kFamilyOne);
    const uint32_t two = zeb::ClassNumberOf(kFamilyTwo);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].name, u"Test class C");
    // The family's number fills the high word and the class's own index the low one; the shift
    // binds tighter than the bitwise or. With number 5 for the first family, class C would be
    // 0x50003.
    EXPECT_EQ(classes[0].typeId, one << 16 | 3);
    EXPECT_EQ(classes[0].category, kTestCategory);
    EXPECT_EQ(classes[1].name, u"Test class B");
    EXPECT_EQ(classes[1].typeId, two << 16 | 2);
    EXPECT_EQ(classes[1].category, std::nullopt);
    EXPECT_EQ(classes[2].name, u"Test class A");
    EXPECT_EQ(classes[2].typeId, one << 16 | 1);

    // The module found the host's framework: no OLE start, no registration of its own, no
    // message box.
    EXPECT_EQ(platform::OleInitializeDepth(), 0);
    ComPtr<IUnknown> registered;
    ASSERT_EQ(CoGetClassObject(CLSID_ZEBFrameWork, CLSCTX_ALL, nullptr, IUnknown::kIid,
                               registered.OutVoid()),
              S_OK);
    EXPECT_EQ(registered.Get(), zeb::FrameworkClassObject());
    // Lets go of the framework before Shutdown, so that the test holds no reference to it while it
    // is withdrawn.
    registered.Reset();
    EXPECT_EQ(RegisteredUnitTestRegistry().Get(), zeb::UnitTestRegistryObject());
    EXPECT_TRUE(platform::MessageBoxRecords().empty());

    loader.Shutdown();
    EXPECT_EQ(loader.ModuleCount(), 0u);
    EXPECT_TRUE(zeb::RegisteredClassObjects().empty());
    EXPECT_EQ(GetModuleHandleW(u"libneuvane_test_module.so"), nullptr);
    EXPECT_FALSE(FrameworkIsRegistered());
    EXPECT_FALSE(RegisteredUnitTestRegistry());
  }
  EXPECT_FALSE(FrameworkIsRegistered());
}

TEST(ModuleLoader, LoadsTheNeuvaneModule) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  // Among the module's class objects: its two calculated event channels.
  int calculations = 0;
  for (const zeb::ClassObjectInfo& c : zeb::RegisteredClassObjects()) {
    // The checks inside the loop say nothing about a channel that is missing; the count after it
    // does.
    if (c.name != u"SpikeDet" && c.name != u"Unit Selector") continue;
    ++calculations;
    EXPECT_EQ(c.category, kCalcEnumCategory);
    EXPECT_NE(c.typeId, 0u);
  }
  EXPECT_EQ(calculations, 2);
  loader.Shutdown();
  EXPECT_EQ(GetModuleHandleW(u"libneuvane.so"), nullptr);
}

TEST(ModuleLoader, RefusesWhatIsNoModule) {
  kymora::ModuleLoader loader;
  std::string error;
  EXPECT_FALSE(loader.Load("/nonexistent/libnothing.so", error));
  // Only the start of the message is compared, which leaves room after the path for a reason that
  // may differ between systems.
  EXPECT_EQ(error.rfind("cannot load /nonexistent/libnothing.so", 0), 0u) << error;
  // This library exists, so it gets past the step that stopped the first path and is refused for
  // the export it lacks. The count of zero then shows that neither attempt was kept.
  const std::optional<std::string> zeb = kymora::FindModule("libZeb.so");
  ASSERT_TRUE(zeb);
  EXPECT_FALSE(loader.Load(*zeb, error));
  EXPECT_NE(error.find("has no DllRegisterClassObjects"), std::string::npos) << error;
  EXPECT_EQ(loader.ModuleCount(), 0u);
}

class ModulePath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because setenv may invalidate the pointer getenv returned. An empty
    // optional means the variable was not set, which TearDown must tell apart from set but empty.
    if (const char* old = std::getenv("KYMORA_MODULE_PATH")) saved_ = old;
    folder_ = std::filesystem::temp_directory_path() /
              ("kymora-modules-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    // An empty file is enough, since FindModule looks for the name and does not load what it
    // finds.
    std::ofstream(folder_ / "libneuvane.so") << "";
  }
  void TearDown() override {
    if (saved_) setenv("KYMORA_MODULE_PATH", saved_->c_str(), 1);
    else unsetenv("KYMORA_MODULE_PATH");
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::optional<std::string> saved_;
};

TEST_F(ModulePath, TheVariablesFoldersComeBeforeTheProgramsOwn) {
  const std::string own = platform::ProgramFolder();
  unsetenv("KYMORA_MODULE_PATH");
  EXPECT_EQ(kymora::ModuleSearchFolders(), std::vector<std::string>{own});
  EXPECT_EQ(kymora::FindModule("libneuvane.so"), own + "/libneuvane.so");

  // The empty entry between the two colons is dropped, while /nowhere stays in the list although
  // it does not exist. The search passes over it and finds the module in the fixture's folder
  // before the program's own.
  setenv("KYMORA_MODULE_PATH", ("/nowhere::" + folder_.string()).c_str(), 1);
  EXPECT_EQ(kymora::ModuleSearchFolders(),
            (std::vector<std::string>{"/nowhere", folder_.string(), own}));
  EXPECT_EQ(kymora::FindModule("libneuvane.so"), (folder_ / "libneuvane.so").string());
  // Found in the program's folder when the variable's folders lack it.
  EXPECT_EQ(kymora::FindModule(kTestModule), own + "/" + kTestModule);
  EXPECT_EQ(kymora::FindModule("libnosuchmodule.so"), std::nullopt);
  EXPECT_EQ(kymora::FindModule(""), std::nullopt);
  // A path is taken as it is.
  EXPECT_EQ(kymora::FindModule((folder_ / "libneuvane.so").string()),
            (folder_ / "libneuvane.so").string());
  // The program's folder does hold a libneuvane.so, as shown above, but a name with a folder in it
  // is not searched for elsewhere.
  EXPECT_EQ(kymora::FindModule("/nowhere/libneuvane.so"), std::nullopt);
}

}  // namespace
