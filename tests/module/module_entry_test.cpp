// The registration export (module/module_entry.h) over a framework that lacks a service: the
// step that needs it is skipped with one line on the standard error, and the class objects are
// still registered. Each case in a fresh process, where the accessors have cached nothing.
#include "module/module_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/message_class.h"
#include "module/class_object_list.h"
#include "tests/framework/fake_framework.h"

namespace {

using framework_test::FakeFramework;

// A class object in the list for the rest of the process, counting the walks that reach it.
class ListedObject final : public ZEBClassObject {
 public:
  IZEBClassObject* GetClassObject() override {
    ++walks;
    return nullptr;
  }
  int walks = 0;
};

constexpr char kNoMessageFactory[] =
    "Neuvane: the host's framework has no message factory; the module's message classes are "
    "not registered\n";
constexpr char kNoRegistry[] =
    "Neuvane: the host has no unit-test registry; the module's unit test is not registered\n";

struct Case {
  const char* name;
  bool messageFactory;
  std::string err;
};

TEST(ModuleEntry, AMissingServiceSkipsItsStepWithALineAndTheRestRegisters) {
  const Case kCases[] = {
      {"neither message factory nor registry", false,
       std::string(kNoMessageFactory) + kNoRegistry},
      {"no registry", true, kNoRegistry},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    framework_test::RunInFreshProcess([&c] {
      static FakeFramework fake;
      fake.Refuse(IMessageFactory::kIid, !c.messageFactory);
      DWORD cookie = 0;
      ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(&fake),
                                      CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                S_OK);
      static ListedObject node;
      ASSERT_NE(QMK::MessageClassListHead(), nullptr) << "the module's message classes";

      ::testing::internal::CaptureStderr();
      const HRESULT hr = DllRegisterClassObjects(nullptr);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
      EXPECT_EQ(node.walks, 1);
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(fake.registeredMessageClasses.size(), c.messageFactory ? 2u : 0u);
    });
  }
}

}  // namespace
