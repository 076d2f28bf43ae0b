// The class-object list (module/class_object_list.h): a walk over an empty list asks the
// framework for nothing; once a node is there, the walk fetches the object factory and hands
// it the node's class object. Each in a fresh process, where the accessors have cached nothing.
#include "module/class_object_list.h"

#include <gtest/gtest.h>

#include "tests/framework/fake_framework.h"

namespace {

using framework_test::FakeFramework;

// A class object in the list for the rest of the process, as the module's are.
class ListedObject final : public ZEBClassObject {
 public:
  IZEBClassObject* GetClassObject() override { return object; }
  IZEBClassObject* object = nullptr;
};

TEST(ClassObjectList, AnEmptyWalkFetchesNoFrameworkService) {
  framework_test::RunInFreshProcess([] {
    static FakeFramework fake;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(&fake),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ASSERT_EQ(ClassObjectListHead(), nullptr) << "this program lists no class object";
    EXPECT_EQ(RegisterClassObjects(), S_OK);
    EXPECT_EQ(fake.Queries(IZEBObjectFactory::kIid), 0);
    EXPECT_EQ(fake.refs.load(), 1u) << "only the registry holds the framework";

    // The same walk over one node asks for the factory.
    static ListedObject node;
    EXPECT_EQ(ClassObjectListHead(), &node);
    EXPECT_EQ(RegisterClassObjects(), S_OK);
    EXPECT_EQ(fake.Queries(IZEBObjectFactory::kIid), 1);
  });
}

}  // namespace
