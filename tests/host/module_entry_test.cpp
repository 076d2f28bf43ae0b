// The module's two entry points (libneuvane.so) as the real host meets them: the load
// notification alone, and the registration export called by the loader and once more.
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

constexpr GUID kDataPadCategory = MakeGuid("{08CDA760-E581-11D3-80EC-00A0C9E26433}");
constexpr GUID kDocumentCategory = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");
constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");

// The reasons Windows passes to DllMain: 1 is process attach and 0 is process detach. The test
// also sends 2, thread attach, as a reason that changes nothing.
constexpr DWORD kAttach = 1;
constexpr DWORD kDetach = 0;

using DllMainFunction = BOOL (*)(HINSTANCE, DWORD, void*);
using RegisterFunction = HRESULT (*)(IUnknown*);

// The names the module registers, in order: its class objects, message classes, unit tests.
std::vector<std::u16string> ModuleClassNames() {
  // There are 80 equal data-pad names followed by 13 others, 93 in all. The fixture uses this size
  // as the number of registrations per call, so a class added to the module must be added here in
  // its place. Equal names cannot show the order of the data-pad classes; the type ids are checked
  // for that.
  std::vector<std::u16string> names(80, u"Data Pad Name");
  for (const char16_t* name :
       {u"NeuvaneSettings", u"Neuvane", u"Unit Selector", u"SpikeDet", u"Neuvane View Document",
        u"Autocorrelation Histogram View", u"Cross-correlation Histogram View",
        u"Neuvanee Discriminator View", u"Interspike Interval Histogram View",
        u"Amplitude Histogram View", u"Rate Meter View", u"Peristimulus Time Histogram View",
        u"TqStimEventDrawClass"})
    names.push_back(name);
  return names;
}

std::vector<std::u16string> MessageClassNames() {
  std::vector<std::u16string> names;
  // Nothing is filtered out, so the comparisons below also show that the host registers no message
  // class of its own.
  for (const zeb::MessageClassInfo& info : zeb::RegisteredMessageClasses())
    names.push_back(info.name);
  return names;
}

std::vector<std::u16string> UnitTestNames() {
  std::vector<std::u16string> names;
  for (const zeb::UnitTestInfo& info : zeb::ListUnitTests()) names.push_back(info.name);
  return names;
}

TEST(ModuleEntry, LoadAndUnloadAloneMakeAndDeleteTheModuleObjectAndReportTheVersion) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora_cli::ApplicationRegistration application;
  kymora::ModuleLoader framework;  // registered, with the unit-test registry; nothing loaded
  // Drops any version an earlier load in this process reported, so that the one read after the
  // attach can only come from that attach.
  zeb::ForgetModuleVersion();

  // The test plays the system's part: it maps the library, then calls DllMain by hand. Up to that
  // call no module object may exist for the instance.
  HMODULE library = LoadLibraryW(platform::Utf8ToUtf16(*path).c_str());
  ASSERT_NE(library, nullptr);
  const auto dllMain = reinterpret_cast<DllMainFunction>(GetProcAddress(library, "DllMain"));
  ASSERT_NE(dllMain, nullptr);
  // A library's module handle and its instance handle are the same value, so the cast gives the
  // key under which the module object is looked up.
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
  // Forgotten again so that the check after the detach can tell a second report from the first
  // one.
  zeb::ForgetModuleVersion();
  EXPECT_TRUE(zeb::RegisteredClassObjects().empty());
  EXPECT_TRUE(zeb::RegisteredMessageClasses().empty());
  EXPECT_TRUE(zeb::ListUnitTests().empty());

  // The detach has to run before FreeLibrary, as the function pointer leads into the library's own
  // code.
  EXPECT_EQ(dllMain(instance, kDetach, nullptr), TRUE);
  EXPECT_EQ(platform::GetModuleForInstance(instance), nullptr);
  EXPECT_FALSE(zeb::ReportedModuleVersion()) << "reported at load only";
  EXPECT_EQ(dllMain(instance, 2, nullptr), TRUE) << "any other reason";
  FreeLibrary(library);
  EXPECT_EQ(GetModuleHandleW(u"libneuvane.so"), nullptr);
  EXPECT_TRUE(zeb::RegisteredClassObjects().empty());
}

class ModuleRegistration : public ::testing::Test {
 protected:
  // The host's own class objects come first in the list, so their number is what remains after
  // taking off the module's 93. If 95 were registered, hostClasses would be 2 and the module's
  // entries would start at index 2.
  void SetUp() override {
    ASSERT_TRUE(session.Load(kymora_cli::kDefaultModule));
    const std::vector<zeb::ClassObjectInfo> all = zeb::RegisteredClassObjects();
    ASSERT_GE(all.size(), ModuleClassNames().size());
    hostClasses = all.size() - ModuleClassNames().size();
  }
  void TearDown() override { session.Shutdown(); }

  // The module's registrations of one call: its class objects' names, in order.
  std::vector<std::u16string> ModuleNames(size_t call) {
    // Call 0 covers the 93 entries after the host's and call 1 the 93 after those. The loop stops
    // at the end of the list, so a missing registration shows as a shorter vector and not as a
    // read out of range.
    const std::vector<zeb::ClassObjectInfo> all = zeb::RegisteredClassObjects();
    const size_t count = ModuleClassNames().size();
    std::vector<std::u16string> names;
    for (size_t i = hostClasses + call * count; i < all.size() && names.size() < count; ++i)
      names.push_back(all[i].name);
    return names;
  }

  kymora_cli::ModuleSession session;
  size_t hostClasses = 0;
};

TEST_F(ModuleRegistration, ReachesTheFrameworkTheMessageFactoryAndTheRegistryInOrder) {
  EXPECT_EQ(ModuleNames(0), ModuleClassNames());
  // Function 79 first: the data-pad type ids count down two per function.
  const std::vector<zeb::ClassObjectInfo> all = zeb::RegisteredClassObjects();
  // Function 79 stands first with low word 158 and function 0 stands last of the 80 with low word
  // 0. The high word is masked off because it holds the family's number.
  for (uint32_t function = 0; function < 80; ++function) {
    const zeb::ClassObjectInfo& info = all[hostClasses + 79 - function];
    EXPECT_EQ(info.typeId & 0xFFFF, 2 * function);
    EXPECT_EQ(info.category, kDataPadCategory);
  }
  EXPECT_EQ(MessageClassNames(), (std::vector<std::u16string>{u"NV_Analyze", u"NV_ClearAnalysis"}));
  EXPECT_EQ(UnitTestNames(), std::vector<std::u16string>{u"Neuvane_General::Sample"});
}

TEST_F(ModuleRegistration, ASecondCallWithNoArgumentAddsNewObjectsAndTheSameDataPadClasses) {
  // The export is fetched by name from the first loaded module, as a loader would do it, and
  // called a second time on a module that is already registered.
  const auto registerAgain = reinterpret_cast<RegisterFunction>(
      GetProcAddress(session.Loader().Handle(0), "DllRegisterClassObjects"));
  ASSERT_NE(registerAgain, nullptr);
  // The draw class is the last name the module registers, so the last entry gives its type id. It
  // must be read before the second call appends more.
  const uint32_t drawTypeId = zeb::RegisteredClassObjects().back().typeId;
  {
    // These lists are taken before the second registration for comparison by address. Holding
    // references keeps the old objects alive, so a new object cannot turn up at an old address.
    // The enclosing block releases them all before the session shuts down and the module's code
    // goes.
    const std::vector<ComPtr<IZEBClassObject>> dataPad = zeb::ClassObjectsOfCategory(kDataPadCategory);
    const std::vector<ComPtr<IZEBClassObject>> views = zeb::ClassObjectsOfCategory(kViewCategory);
    const std::vector<ComPtr<IZEBClassObject>> document =
        zeb::ClassObjectsOfCategory(kDocumentCategory);
    const ComPtr<IZEBClassObject> draw = zeb::FindClassObject(drawTypeId);

    ASSERT_EQ(registerAgain(nullptr), S_OK);
    EXPECT_EQ(ModuleNames(1), ModuleClassNames());
    const std::vector<ComPtr<IZEBClassObject>> dataPadNow =
        zeb::ClassObjectsOfCategory(kDataPadCategory);
    ASSERT_EQ(dataPad.size(), 80u);
    ASSERT_EQ(dataPadNow.size(), 160u);
    for (size_t i = 0; i < 80; ++i) {
      EXPECT_EQ(dataPadNow[i].Get(), dataPad[i].Get());
      EXPECT_EQ(dataPadNow[80 + i].Get(), dataPad[i].Get()) << "the same object again";
    }
    const std::vector<ComPtr<IZEBClassObject>> viewsNow = zeb::ClassObjectsOfCategory(kViewCategory);
    ASSERT_EQ(views.size(), 7u);
    ASSERT_EQ(viewsNow.size(), 14u);
    // The first seven entries are the views of the first call and the next seven those of the
    // second, so entry 7 + i is compared with its counterpart i.
    for (size_t i = 0; i < 7; ++i) EXPECT_NE(viewsNow[7 + i].Get(), views[i].Get());
    const std::vector<ComPtr<IZEBClassObject>> documents =
        zeb::ClassObjectsOfCategory(kDocumentCategory);
    ASSERT_EQ(document.size(), 1u);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].Get(), document[0].Get());
    EXPECT_NE(documents[1].Get(), document[0].Get());
    // Both draw objects carry the same type id, and the lookup must now answer with a different
    // object from the one it gave before.
    const ComPtr<IZEBClassObject> drawNow = zeb::FindClassObject(drawTypeId);
    ASSERT_TRUE(drawNow);
    EXPECT_NE(drawNow.Get(), draw.Get());
  }
  EXPECT_EQ(MessageClassNames(), (std::vector<std::u16string>{u"NV_Analyze", u"NV_ClearAnalysis",
                                                              u"NV_Analyze", u"NV_ClearAnalysis"}));
  // The registry keeps an object once: two entries are two test objects.
  EXPECT_EQ(UnitTestNames(), (std::vector<std::u16string>{u"Neuvane_General::Sample",
                                                          u"Neuvane_General::Sample"}));
  // Every object goes with the registrations, while the module's code is still loaded.
  session.Shutdown();
  EXPECT_EQ(GetModuleHandleW(u"libneuvane.so"), nullptr);
}

}  // namespace
