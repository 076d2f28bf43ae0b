// The module's message classes NV_ClearAnalysis and NV_Analyze (module/message_classes.cpp)
// as the host sees them once libneuvane.so is loaded: registered, made from automation
// arguments, recorded as script text and described.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "platform/com/library.h"

// NameId calls this entry point directly to get the framework's id service, without a
// CoGetClassObject lookup.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

namespace {

inline constexpr GUID kSpikeDocGuid = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");

class MessageClasses : public ::testing::Test {
 protected:
  // The class number of the document's GUID goes into the high word of each message id, leaving
  // the low word for the message's index. With class number 5, NV_ClearAnalysis would be 0x50000
  // and NV_Analyze 0x50001. The number is read after the load, and a zero here would mean the
  // module's family was never numbered.
  void SetUp() override {
    const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
    ASSERT_TRUE(path);
    std::string error;
    ASSERT_TRUE(loader_.Load(*path, error)) << error;
    family_ = uint32_t{zeb::ClassNumberOf(kSpikeDocGuid)} << 16;
    ASSERT_NE(family_, 0u);
  }
  void TearDown() override { loader_.Shutdown(); }

  // Names an id as the host names view types.
  void NameId(uint32_t id, const char16_t* name) {
    ComPtr<IMsgIdService> ids;
    ASSERT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IMsgIdService::kIid, ids.OutVoid()), S_OK);
    ASSERT_EQ(ids->SetIdName(0, id, QMK::String(name).Rep()), S_OK);
  }

  kymora::ModuleLoader loader_;
  uint32_t family_ = 0;
};

TEST_F(MessageClasses, BothAreRegisteredNewestFirst) {
  std::vector<zeb::MessageClassInfo> classes;
  // rfind with position 0 matches the prefix alone, so classes registered under other names do not
  // disturb the count of two.
  for (const zeb::MessageClassInfo& info : zeb::RegisteredMessageClasses())
    if (info.name.rfind(u"NV_", 0) == 0) classes.push_back(info);
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].name, u"NV_Analyze");
  EXPECT_EQ(classes[0].id, family_ | 1);
  EXPECT_EQ(classes[1].name, u"NV_ClearAnalysis");
  EXPECT_EQ(classes[1].id, family_ | 0);
  EXPECT_EQ(zeb::DescribeMessageClass(u"NV_ClearAnalysis", 0),
            (std::vector<std::u16string>{u"Name:        NV_ClearAnalysis",
                                         u"Description: Clears analysis of channel or selection"}));
  EXPECT_EQ(zeb::DescribeMessageClass(u"NV_Analyze", 0),
            (std::vector<std::u16string>{u"Name:        NV_Analyze",
                                         u"Description: Analyze channel or selection"}));
}

TEST_F(MessageClasses, TheHostCreatesEachFromAutomationArguments) {
  // The automation argument carries only the view's name, so the name must be bound to an id
  // before a message can be made with a target.
  NameId(0x7F000001, u"Discriminator");
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"Discriminator");
  // Both elements share the one BSTR, as copying a VARIANT struct copies just the pointer. The
  // string is therefore cleared once, through name, at the end.
  VARIANT two[2] = {name, name};
  struct Case {
    const char16_t* name;
    uint32_t index;
    DISPPARAMS args;
    HRESULT answer;
    uint64_t target;
  };
  // A named view gives a target with bit 32 set above the 32-bit id, here 0x17F000001, while no
  // argument gives 0. Two arguments are refused with a count error and must leave the message
  // pointer null.
  const Case kCases[] = {
      {u"NV_Analyze", 1, {nullptr, nullptr, 0, 0}, S_OK, 0},
      {u"NV_ClearAnalysis", 0, {nullptr, nullptr, 0, 0}, S_OK, 0},
      {u"NV_Analyze", 1, {&name, nullptr, 1, 0}, S_OK, 0x100000000ull | 0x7F000001},
      {u"NV_ClearAnalysis", 0, {&name, nullptr, 1, 0}, S_OK, 0x100000000ull | 0x7F000001},
      {u"NV_Analyze", 1, {two, nullptr, 2, 0}, DISP_E_BADPARAMCOUNT, 0},
  };
  for (const Case& c : kCases) {
    // The call takes a pointer to non-const DISPPARAMS, so each const case is copied first.
    DISPPARAMS args = c.args;
    ComPtr<IMessage> message;
    EXPECT_EQ(zeb::CreateMessageOfClass(c.name, &args, message), c.answer);
    if (FAILED(c.answer)) {
      EXPECT_FALSE(message);
      continue;
    }
    ASSERT_TRUE(message);
    const zeb::MessageInfo info = *zeb::ReadMessage(message.Get());
    EXPECT_EQ(info.id, family_ | c.index);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.target, c.target);
    EXPECT_EQ(info.value.valueType, MsgValueType::kNone);
    // Exactly one reference came with it.
    IMessage* raw = message.Detach();
    // Detach hands over the reference without releasing it, so a Release that returns 0 proves
    // nobody else still holds the message.
    EXPECT_EQ(raw->Release(), 0u);
  }
  VariantClear(&name);
}

TEST_F(MessageClasses, EachIsRecordedAsOneStatement) {
  NameId(0x7F000001, u"Rate Meter");
  // The comma checks that a name is written inside quotes as one argument and is not split.
  NameId(0x7F010001, u"Rate, Meter");
  ComPtr<IScriptTarget> view = zeb::CreateViewTarget(0x7F000001);
  ComPtr<IScriptTarget> oddView = zeb::CreateViewTarget(0x7F010001);
  struct Case {
    const char16_t* name;
    IScriptTarget* target;
    uint32_t flags;
    std::u16string text;
  };
  // The targets are borrowed from view and oddView, which outlive the loop. The 0x100 case has no
  // target and checks that the flags reach the write unchanged without altering the text.
  const Case kCases[] = {
      {u"NV_Analyze", nullptr, 0, u"Document.NV_Analyze\n"},
      {u"NV_ClearAnalysis", nullptr, 0x100, u"Document.NV_ClearAnalysis\n"},
      {u"NV_Analyze", view.Get(), 0, u"Document.NV_Analyze ViewType:=\"Rate Meter\"\n"},
      {u"NV_ClearAnalysis", oddView.Get(), 0,
       u"Document.NV_ClearAnalysis ViewType:=\"Rate, Meter\"\n"},
  };
  for (const Case& c : kCases) {
    const zeb::RecordedScript script = zeb::RecordMessageText(c.name, c.target, c.flags);
    EXPECT_EQ(script.result, S_OK);
    ASSERT_EQ(script.writes.size(), 1u);
    EXPECT_EQ(script.writes[0].text, c.text);
    EXPECT_EQ(script.writes[0].flags, c.flags);
  }
  // Without a fixed text, the default text is the text for no target.
  EXPECT_EQ(zeb::RecordDefaultMessageText(u"NV_Analyze", 0).Text(), u"Document.NV_Analyze\n");
  // The fourth argument replaces the word before the dot.
  EXPECT_EQ(zeb::RecordMessageText(u"NV_Analyze", nullptr, 0, u"ActiveDocument").Text(),
            u"ActiveDocument.NV_Analyze\n");
}

TEST_F(MessageClasses, TheClassesAreLetGoBeforeTheModuleUnloads) {
  // TearDown shuts the same loader down again after this, so Shutdown must bear being called
  // twice.
  loader_.Shutdown();
  EXPECT_TRUE(zeb::RegisteredMessageClasses().empty());
  EXPECT_EQ(GetModuleHandleW(u"libneuvane.so"), nullptr);
}

}  // namespace
