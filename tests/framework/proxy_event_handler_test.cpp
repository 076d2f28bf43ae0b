/*
 * Exercises the proxy that gives a non-COM view its COM face. Commands, notifications and messages
 * arrive at the proxy, which has them matched against the view's event table and the method named
 * there called; with no view attached, messages still go to the proxy's children. In the other
 * direction, the view sends in the name of the root of the proxy's tree. Reference counts matter
 * throughout, because the view holds the proxy as its face and the root as its origin, and these
 * may be the same object.
 */
#include "framework/proxy_event_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/msg_id.h"
#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"

namespace {

using framework_test::FakeCommandUI;
using framework_test::FakeMessage;
using framework_test::FakeSubject;

inline constexpr GUID kViewFamily = MakeGuid("{6A1D2C40-0E5B-4F9A-9C3D-2B7E8F104A21}");
template <unsigned Index>
using ViewId = MsgIdClass<kViewFamily, Index>;

// A view window: not a COM object, its face is the proxy.
class View final : public ZEBCppEventHandler {
 public:
  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  void OnCopy() { log.push_back("copy"); }
  void UpdateCopy(ICommandUI* ui) { ui->Enable(VARIANT_FALSE); }
  void OnChannel(int32_t channel) { log.push_back("channel " + std::to_string(channel)); }
  HRESULT OnBinWidth(double width) {
    log.push_back("bin width " + std::to_string(width));
    return S_OK;
  }
  std::vector<std::string> log;
};

// One command id appears twice because its execute and update entries serve different calls. The
// two observer ids share a method, and their order here is the order in which they are subscribed.
const EventTableEntry View::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&View::OnCopy>(FixedMsgIdClass<0x80170004>::GetId),
    UpdateEntry<&View::UpdateCopy>(FixedMsgIdClass<0x80170004>::GetId),
    ObserverEntry<&View::OnChannel>(ViewId<19>::GetId),
    ObserverEntry<&View::OnChannel>(ViewId<21>::GetId),
    MessageEntry<&View::OnBinWidth>(ViewId<3>::GetId),
    EventTableEnd(),
};

using Leaf = framework_test::LeafHandler;

class ProxyEventHandler : public ::testing::Test {
 protected:
  void SetUp() override { fake_ = &framework_test::SharedFramework(); }
  // A message that a test forgets to release shows up here as a live count above zero.
  void TearDown() override { EXPECT_EQ(FakeMessage::Live(), 0); }
  framework_test::FakeFramework* fake_ = nullptr;
};

TEST_F(ProxyEventHandler, AnAttachedProxyForwardsToItsOwnersTable) {
  View view;
  ZEBProxyEventHandler* proxy = ZEBProxyEventHandler::Create();
  // Create gives an object with no references; the proxy lives on those its holders take.
  EXPECT_EQ(proxy->RefCount(), 0);
  view.AttachProxy(proxy);
  // Held as its face and, being the root of its tree, as the origin the view sends as.
  EXPECT_EQ(proxy->RefCount(), 2);
  EXPECT_EQ(proxy->Owner(), &view);
  EXPECT_EQ(view.Origin(), static_cast<IMessageHandler*>(proxy));

  IZEBCommandHandler* commands = proxy;
  FakeCommandUI ui;
  EXPECT_EQ(commands->ExecuteCommand(0x80170004), S_OK);
  EXPECT_EQ(commands->ExecuteCommand(0x80170005), S_FALSE);
  EXPECT_EQ(commands->UpdateCommandUI(0x80170004, &ui), S_OK);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"disable"}));
  EXPECT_EQ(commands->HandleCommand(0x80170004, 7, nullptr, 0), S_FALSE);
  EXPECT_EQ(commands->HandleCommand(0x80170004, 2, nullptr, 0), E_INVALIDARG);

  IObserver* observer = proxy;
  const std::vector<uint8_t> channel = PackPayload(int32_t{3});
  // These three calls answer S_OK, yet only the first runs OnChannel: 22 has no entry, and two
  // bytes are too few for the int32_t that the entry for 19 needs.
  EXPECT_EQ(observer->Notify(nullptr, ViewId<21>::Id(), 4, channel.data()), S_OK);
  EXPECT_EQ(observer->Notify(nullptr, ViewId<22>::Id(), 4, channel.data()), S_OK);
  EXPECT_EQ(observer->Notify(nullptr, ViewId<19>::Id(), 2, channel.data()), S_OK);
  EXPECT_EQ(view.log, (std::vector<std::string>{"copy", "channel 3"}));

  // QueryInterface answers the three faces of one object.
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(proxy->QueryInterface(IUnknown::kIid, unknown.OutVoid()), S_OK);
  // Each interface base has its own IUnknown, so the cast goes by way of IZEBCommandHandler to
  // name the one that stands for the object's identity.
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(static_cast<IZEBCommandHandler*>(proxy)));
  ComPtr<IMessageHandler> handler;
  EXPECT_EQ(proxy->QueryInterface(IMessageHandler::kIid, handler.OutVoid()), S_OK);
  void* none = &none;
  EXPECT_EQ(proxy->QueryInterface(ISubject::kIid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // These references must go before the count of 1 is checked below.
  unknown.Reset();
  handler.Reset();

  // Detached, the proxy forwards nothing; the view still sends in its name.
  view.DetachProxy();
  EXPECT_EQ(view.Proxy(), nullptr);
  EXPECT_EQ(proxy->Owner(), nullptr);
  // The face reference is gone; what remains is the view's hold on the proxy as its origin.
  EXPECT_EQ(proxy->RefCount(), 1);
  EXPECT_EQ(commands->ExecuteCommand(0x80170004), S_OK);
  EXPECT_EQ(view.log.size(), 2u);
}

TEST_F(ProxyEventHandler, AProxyWithoutOwnerAnswersWithoutCallingAnyHandler) {
  ZEBProxyEventHandler* proxy = ZEBProxyEventHandler::Create();
  // Keeps the proxy alive past the view, whose two references bring the count to 3 inside the
  // block and end with it.
  ComPtr<IZEBCommandHandler> held(proxy);
  {
    View view;
    view.AttachProxy(proxy);
    EXPECT_EQ(proxy->RefCount(), 3);
  }
  EXPECT_EQ(proxy->Owner(), nullptr) << "the view's end detached it";
  EXPECT_EQ(proxy->RefCount(), 1);
  FakeCommandUI ui;
  EXPECT_EQ(proxy->ExecuteCommand(0x80170004), S_OK);
  EXPECT_EQ(proxy->UpdateCommandUI(0x80170004, &ui), S_OK);
  EXPECT_EQ(proxy->HandleCommand(0x80170004, 6, nullptr, 0), S_OK);
  EXPECT_TRUE(ui.calls.empty());
  FakeSubject subject;
  EXPECT_EQ(proxy->ObserveSubject(&subject), S_FALSE);
  EXPECT_EQ(proxy->Notify(&subject, ViewId<21>::Id(), 0, nullptr), S_OK);
  EXPECT_TRUE(subject.subscribed.empty());

  // Messages go to its children only.
  Leaf leaf;
  proxy->AddChild(&leaf);
  FakeMessage* message = FakeMessage::Make(ViewId<3>::Id(), 0);
  EXPECT_EQ(proxy->HandleMessage(message), 1);
  EXPECT_EQ(leaf.messages, 1);
  message->Release();
  // The leaf is a local, so it leaves the tree before its own end.
  proxy->RemoveChild(&leaf);
}

TEST_F(ProxyEventHandler, AttachingTheProxyAlreadyHeldKeepsItAlive) {
  View view;
  ZEBProxyEventHandler* proxy = ZEBProxyEventHandler::Create();
  view.AttachProxy(proxy);
  // The new reference has to be taken before the old ones are released; otherwise the count could
  // reach zero and the proxy end while it is being attached.
  view.AttachProxy(proxy);
  EXPECT_EQ(proxy->RefCount(), 2);
  EXPECT_EQ(proxy->Owner(), &view);
  EXPECT_EQ(proxy->ExecuteCommand(0x80170004), S_OK);
  EXPECT_EQ(view.log, (std::vector<std::string>{"copy"}));

  // Another proxy replaces it: the first is let go (and ends), the second serves.
  ZEBProxyEventHandler* second = ZEBProxyEventHandler::Create();
  // The list belongs to the shared fake and may already hold entries from other tests, so only its
  // growth is compared.
  const size_t removedBefore = fake_->removedObservers.size();
  view.AttachProxy(second);
  ASSERT_EQ(fake_->removedObservers.size(), removedBefore + 1);
  EXPECT_EQ(fake_->removedObservers.back(), static_cast<IObserver*>(proxy))
      << "an ending proxy leaves every subject";
  EXPECT_EQ(view.Proxy(), second);
  EXPECT_EQ(second->RefCount(), 2);
}

TEST_F(ProxyEventHandler, SubjectsQueuedBeforeAProxyAreHeldAndAttachedToIt) {
  View view;
  FakeSubject early;
  FakeSubject later;
  early.askToObserve = later.askToObserve = true;
  view.ObserveSubject(&early);
  EXPECT_EQ(view.PendingSubjectCount(), 1u);
  EXPECT_EQ(early.refs, 1u) << "a queued subject is held";
  EXPECT_TRUE(early.attached.empty());

  ZEBProxyEventHandler* proxy = ZEBProxyEventHandler::Create();
  view.AttachProxy(proxy);
  EXPECT_EQ(view.PendingSubjectCount(), 0u);
  EXPECT_EQ(early.refs, 0u);
  ASSERT_EQ(early.attached.size(), 1u);
  EXPECT_EQ(early.attached[0], static_cast<IObserver*>(proxy));
  // Asked to observe, the proxy subscribed the ids of the view's observer entries.
  EXPECT_EQ(early.subscribed, (std::vector<uint32_t>{ViewId<19>::Id(), ViewId<21>::Id()}));
  EXPECT_EQ(early.subscriber, static_cast<IObserver*>(proxy));

  // With a proxy in place nothing is queued: the subject is attached at once.
  view.ObserveSubject(&later);
  EXPECT_EQ(view.PendingSubjectCount(), 0u);
  EXPECT_EQ(later.attached.size(), 1u);
  EXPECT_EQ(later.subscribed.size(), 2u);
}

TEST_F(ProxyEventHandler, AViewsOwnMessageFlaggedSkipSenderDoesNotReachItsTable) {
  View view;
  ZEBProxyEventHandler* proxy = ZEBProxyEventHandler::Create();
  view.AttachProxy(proxy);
  Leaf leaf;
  proxy->AddChild(&leaf);
  const MsgValue width = framework_test::DoubleValue(0.5);
  struct Case {
    const char* name;
    uint32_t flags;
    const void* sender;
    HRESULT handled;
    size_t tableCalls;
    int leafMessages;
  };
  // Skipping needs both the flag and a matching sender key. The flag with another sender, or the
  // view's key without the flag, lets the table take the message: 1 is returned and the leaf sees
  // nothing. With both, the answer is 0 and neither the table nor the leaf is called. The proxy's
  // key counts as the view's own.
  const Case kCases[] = {
      {"another's message", kMsgFlagSkipSender, nullptr, 1, 1, 0},
      {"its own message, not flagged", 0, view.SenderKey(), 1, 1, 0},
      // Not for its table, nor for the proxy's children.
      {"its own message, flagged", kMsgFlagSkipSender, view.SenderKey(), 0, 0, 0},
      {"sent by the proxy itself, flagged", kMsgFlagSkipSender, proxy->SenderKey(), 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    view.log.clear();
    leaf.messages = 0;
    FakeMessage* message = FakeMessage::Make(ViewId<3>::Id(), c.flags, 0, &width);
    message->sender = c.sender;
    EXPECT_EQ(proxy->HandleMessage(message), c.handled);
    EXPECT_EQ(view.log.size(), c.tableCalls);
    EXPECT_EQ(leaf.messages, c.leafMessages);
    message->Release();
  }
  proxy->RemoveChild(&leaf);
}

TEST_F(ProxyEventHandler, AViewSendsInTheNameOfTheRootOfItsProxysTree) {
  std::vector<IMessageHandler*> origins;
  // Records the origin instead of delivering, so the send below shows in whose name the view
  // speaks.
  fake_->route = [&](IMessage*, IMessageHandler* origin) {
    origins.push_back(origin);
    return S_OK;
  };
  fake_->classObjects.createMessage = [](uint32_t id, uint32_t flags, uint64_t target,
                                         const MsgValue* value, IMessage** out) {
    *out = FakeMessage::Make(id, flags, target, value);
    return S_OK;
  };
  // The host's view object is the root; the view's proxy is its child.
  ZEBProxyEventHandler* hostView = ZEBProxyEventHandler::Create();
  // Create starts the count at zero, so this reference keeps the root alive for the whole test.
  ComPtr<IMessageHandler> root(hostView);
  ZEBProxyEventHandler* proxy = ZEBProxyEventHandler::Create();
  // Done before AttachProxy, so the proxy is no longer the root of its tree when the view takes
  // its origin; a proxy without a parent would be the origin itself.
  hostView->AddChild(proxy);
  View view;
  view.AttachProxy(proxy);
  EXPECT_EQ(view.Origin(), root.Get());
  EXPECT_TRUE(view.HoldsOrigin());

  EXPECT_EQ(view.SendValueMessage(MsgValueRecord::Double(ViewId<3>::Id(), 0, 2.0), 0x20), S_OK);
  EXPECT_EQ(origins, (std::vector<IMessageHandler*>{root.Get()}));

  view.DetachProxy();
  EXPECT_EQ(proxy->Owner(), nullptr);
  hostView->DetachFromTree();
}

}  // namespace
