// The framework's command side (host/framework/host_commands.h, inside the library): the
// command factory's records, the class message handlers and the command-state objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "host/framework/zeb_registry.h"
#include "platform/win32/resources.h"
#include "tests/support/fake_unknown.h"

// The library's standard COM entry point, declared here so the tests can call it directly without
// registering the class.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

namespace {

inline constexpr GUID kDocClass = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");

// Gets a framework object in two steps: the library's class object serves as a factory, and that
// factory hands out the object for a numeric type id. The checks are EXPECT because ASSERT cannot
// be used in a function that returns a value.
template <class I>
ComPtr<I> FrameworkObject(uint32_t typeId) {
  ComPtr<IZEBObjectFactory> factory;
  EXPECT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IZEBObjectFactory::kIid, factory.OutVoid()),
            S_OK);
  ComPtr<I> object;
  EXPECT_EQ(factory->GetClassObject(typeId, I::kIid, object.OutVoid()), S_OK);
  return object;
}

// A document class's command handler: logs what it is asked.
class FakeCommandHandler final : public test_support::FakeUnknown<IZEBCommandHandler> {
 public:
  HRESULT ExecuteCommand(uint32_t id) override {
    executed.push_back(id);
    return S_OK;
  }
  // Sets text, enabling and check for command 13 alone. Any other id gets S_FALSE with the UI
  // object untouched, so the test can tell "set" from "left alone".
  HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui) override {
    if (id == 13) {
      ui->SetText(QMK::String(u"A&nalyze").Rep());
      ui->Enable(VARIANT_FALSE);
      ui->SetCheck(1, 3);
      return S_OK;
    }
    return S_FALSE;
  }
  // The answer depends on kind, so the test can see that the handler's own result comes back to
  // the caller.
  HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object, uint64_t value) override {
    handled.push_back({id, kind, object, value});
    return kind == 7 ? S_OK : S_FALSE;
  }
  struct Handled {
    uint32_t id;
    uint32_t kind;
    void* object;
    uint64_t value;
  };
  std::vector<uint32_t> executed;
  std::vector<Handled> handled;
};

// The registrations are shared by the process, so they are dropped on both sides of each test.
// factory_ is created before SetUp() runs and has to stay usable after that first drop.
class HostCommands : public ::testing::Test {
 protected:
  void SetUp() override { zeb::DropRegistrations(); }
  void TearDown() override { zeb::DropRegistrations(); }
  ComPtr<ICommandFactory> factory_ =
      FrameworkObject<ICommandFactory>(FrameworkTypeId::kCommandFactory);
};

TEST_F(HostCommands, EveryCommandIsRecordedWithWhatItWasMadeAndToldWith) {
  // Not a loaded module: the value serves as the key under which the string table is registered.
  HINSTANCE module = reinterpret_cast<HINSTANCE>(0x7100);
  // Three consecutive ids belong to one command. From resource id 2192 the record takes its menu
  // text, from 2193 the short name and from 2194 the description, as checked below.
  platform::RegisterStringTable(module, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                {{2192, u"A&nalyze"}, {2193, u"Analyze"}, {2194, u"Analyze now"}});
  ComPtr<IZEBCommand> toolBar;
  ASSERT_EQ(
      factory_->CreateCommand(0, nullptr, QMK::String(u"Neuvane").Rep(), 0, 0, 0,
                              QMK::String(u"NEUVANE").Rep(), 0, 0, 56, 0, 0, 10000, toolBar.Out()),
      S_OK);
  ComPtr<IZEBCommand> button;
  ASSERT_EQ(factory_->CreateCommandEx(
                0x0130000D, module, 2192, QMK::String(u"Neuvane|A&nalyze").Rep(), 123,
                QMK::String(u"NEUVANE").Rep(), QMK::String().Rep(), 10, 0, 0, button.Out()),
            S_OK);
  // The id is already known from creation, before SetId() is called.
  uint32_t id = 0;
  EXPECT_EQ(button->GetId(&id), S_OK);
  EXPECT_EQ(id, 0x0130000Du);
  button->SetId(0x0130000D);
  // The binding and the tool bar key are set through further interfaces of the same command
  // object, and all of it ends up in one record.
  button.As<IZEBCommandBinding>()->BindId(0, 0x0130000D);
  button.As<IZEBCommandToolBarKey>()->SetToolBarKey(QMK::String(u"analyse").Rep());

  // The records come in order of creation, so the tool bar is first and the button second.
  const std::vector<zeb::CommandInfo> commands = zeb::Commands();
  ASSERT_EQ(commands.size(), 2u);
  const zeb::CommandInfo& bar = commands[0];
  EXPECT_EQ(bar.slot, zeb::CommandSlot::kSimple);
  EXPECT_EQ(bar.text, u"");
  EXPECT_EQ(bar.secondText, u"Neuvane");
  EXPECT_EQ(bar.key, u"NEUVANE");
  EXPECT_EQ(bar.flags, 56u);
  // 10000 is the thirteenth argument of CreateCommand(), so values is indexed by position counted
  // from one.
  EXPECT_EQ(bar.values[13], 10000u);
  // SetId() was not called on the tool bar, so its id stays empty; the button's is filled.
  EXPECT_FALSE(bar.id);

  const zeb::CommandInfo& analyze = commands[1];
  EXPECT_EQ(analyze.slot, zeb::CommandSlot::kFull);
  EXPECT_EQ(analyze.commandId, 0x0130000Du);
  EXPECT_EQ(analyze.module, module);
  EXPECT_EQ(analyze.resourceId, 2192u);
  EXPECT_EQ(analyze.menuPath, u"Neuvane|A&nalyze");
  EXPECT_EQ(analyze.iconId, 123u);
  EXPECT_EQ(analyze.toolBarName, u"NEUVANE");
  EXPECT_EQ(analyze.flags, 10u);
  EXPECT_EQ(analyze.menuText, u"A&nalyze");
  EXPECT_EQ(analyze.shortName, u"Analyze");
  EXPECT_EQ(analyze.description, u"Analyze now");
  EXPECT_EQ(analyze.id, 0x0130000Du);
  EXPECT_EQ(analyze.boundId, 0x0130000Du);
  EXPECT_EQ(analyze.toolBarKey, u"analyse");
  // Removes the strings again, so the made-up handle leaves nothing behind for other tests.
  platform::UnregisterModuleResources(module);

  EXPECT_EQ(
      factory_->CreateCommand(0, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 2, 0, 0, 0, nullptr),
      E_POINTER);
}

TEST_F(HostCommands, AClassHandlerSendsItsCommandsToTheClassesCommandHandler) {
  ComPtr<IClassMessageHandlerFactory> handlers =
      FrameworkObject<IClassMessageHandlerFactory>(FrameworkTypeId::kClassMessageHandlerFactory);
  FakeCommandHandler commandHandler;
  ComPtr<IClassMessageHandler> handler;
  ASSERT_EQ(
      handlers->CreateClassMessageHandler(&kDocClass, &commandHandler, nullptr, handler.Out()),
      S_OK);
  // The class handler holds one reference to the command handler; the check after the drop relies
  // on this count.
  EXPECT_EQ(commandHandler.refs, 1u);
  // Each command's local reference ends with its pass through the loop, yet both ids are still
  // listed and dispatched below.
  for (uint32_t commandId : {12u, 13u}) {
    ComPtr<IZEBCommand> command;
    factory_->CreateCommandEx(commandId, nullptr, 0, nullptr, 0, nullptr, nullptr, 2, 0, 0,
                              command.Out());
    command->SetId(commandId);
    EXPECT_EQ(handler->AddCommand(command.Get()), S_OK);
  }
  EXPECT_EQ(handler->AddCommand(nullptr), E_POINTER);

  const std::vector<zeb::ClassHandlerInfo> listed = zeb::ClassMessageHandlers();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].classGuid, kDocClass);
  EXPECT_TRUE(listed[0].hasCommandHandler);
  EXPECT_EQ(listed[0].commandIds, (std::vector<uint32_t>{12, 13}));

  EXPECT_EQ(zeb::ExecuteCommand(13), S_OK);
  // No class handler has command 14, so the call is refused without reaching the command handler;
  // executed holds 13 alone.
  EXPECT_EQ(zeb::ExecuteCommand(14), E_INVALIDARG);
  EXPECT_EQ(commandHandler.executed, std::vector<uint32_t>{13});
  // A drop-down's requests go the same way, with their arguments and the handler's answer.
  int menu = 0;
  EXPECT_EQ(zeb::HandleCommand(12, 6, &menu, 0), S_FALSE);
  EXPECT_EQ(zeb::HandleCommand(12, 7, nullptr, 4), S_OK);
  EXPECT_EQ(zeb::HandleCommand(14, 7, nullptr, 4), E_INVALIDARG);
  // Two entries for three calls: the request for 14 was turned away before the handler.
  ASSERT_EQ(commandHandler.handled.size(), 2u);
  EXPECT_EQ(commandHandler.handled[0].kind, 6u);
  EXPECT_EQ(commandHandler.handled[0].object, &menu);
  EXPECT_EQ(commandHandler.handled[1].id, 12u);
  EXPECT_EQ(commandHandler.handled[1].value, 4u);

  // UpdateCommand() gathers what the handler sets on the UI object. The check value 1 and its mask
  // 3 are the two arguments of SetCheck().
  const zeb::CommandState state = zeb::UpdateCommand(13);
  EXPECT_EQ(state.result, S_OK);
  EXPECT_EQ(state.text, u"A&nalyze");
  EXPECT_EQ(state.enabled, false);
  EXPECT_EQ(state.check, 1);
  EXPECT_EQ(state.checkMask, 3);
  const zeb::CommandState untouched = zeb::UpdateCommand(12);
  EXPECT_EQ(untouched.result, S_FALSE);
  // Fields the handler did not set stay empty, which is different from an empty text or a false.
  EXPECT_FALSE(untouched.text || untouched.enabled || untouched.check);

  // Dropped with the registrations: the command handler is let go at once.
  zeb::DropRegistrations();
  // The local pointer still holds the class handler here, so that object must have released the
  // command handler itself and not by being destroyed.
  EXPECT_EQ(commandHandler.refs, 0u);
  EXPECT_TRUE(zeb::ClassMessageHandlers().empty());
  EXPECT_TRUE(zeb::Commands().empty());
  EXPECT_EQ(zeb::ExecuteCommand(13), E_INVALIDARG);
  // A class handler needs a class id; a null one is refused even with a valid command handler.
  EXPECT_EQ(handlers->CreateClassMessageHandler(nullptr, &commandHandler, nullptr, handler.Out()),
            E_INVALIDARG);
}

}  // namespace
