/*
 * Exercises the handler tree: how a message passes from a handler to its children, which handler
 * stands as the origin of a message, and who holds a reference to whom. Nodes log their name when
 * a message reaches them, so the log is the path taken. Sending runs from a node through the fake
 * framework's route function, which RouteToOrigin points back at the origin's HandleMessage. A
 * node starts with one reference, owned by the test, and the tree adds its own. The test must give
 * back the first, and TearDown compares the live counts.
 */
#include "framework/message_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"
#include "tests/support/fake_unknown.h"

namespace {

using framework_test::FakeMessage;

// A tree node as the COM objects built on ZEBMessageHandler are: it writes its name into the
// log, may act while it handles a message, answers its own answer when non-zero and otherwise
// offers the message to its children. Deletes itself at count 0.
class Node final : public test_support::HeapFakeUnknown<Node, ZEBMessageHandler> {
 public:
  static Node* Make(std::string name, std::vector<std::string>* log, HRESULT answer = 0) {
    return new Node(std::move(name), log, answer);
  }

  // The name is logged before the action runs, and a non-zero answer ends the call here, so the
  // children are asked only when answer is 0.
  HRESULT HandleMessage(IMessage* message) override {
    if (log) log->push_back(name);
    if (action) action();
    if (answer != 0) return answer;
    return ZEBMessageHandler::HandleMessage(message);
  }

  std::string name;
  std::vector<std::string>* log;
  HRESULT answer;
  std::function<void()> action;

 private:
  // Private because a node deletes itself at count 0 and therefore has to be made with new, which
  // Make does.
  Node(std::string n, std::vector<std::string>* l, HRESULT a)
      : name(std::move(n)), log(l), answer(a) {}
};

class MessageHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &framework_test::SharedFramework();
    // TearDown compares with this start value and not with 0, so nodes left over from an earlier
    // test don't fail the next one.
    livesBefore_ = Node::Live();
  }
  void TearDown() override {
    EXPECT_EQ(Node::Live(), livesBefore_) << "every node was let go";
    EXPECT_EQ(FakeMessage::Live(), 0) << "every message was let go";
  }

  // The router calls the origin's HandleMessage, as the framework does first.
  void RouteToOrigin() {
    fake_->route = [this](IMessage* message, IMessageHandler* origin) {
      routedOrigins_.push_back(origin);
      return origin->HandleMessage(message) ? S_OK : S_FALSE;
    };
  }

  framework_test::FakeFramework* fake_ = nullptr;
  std::vector<IMessageHandler*> routedOrigins_;
  int livesBefore_ = 0;
};

TEST_F(MessageHandler, ChildrenAreOfferedAMessageInOrderUntilOneHandlesIt) {
  struct Case {
    const char* name;
    // One child is made per answer, so an empty list is a root without children. With {0, 1, 1}, a
    // passes the message on, b takes it and c is not asked.
    std::vector<HRESULT> answers;
    HRESULT handled;
    std::vector<std::string> asked;
  };
  const Case kCases[] = {
      {"the first takes it", {1, 1, 1}, 1, {"root", "a"}},
      {"the second takes it", {0, 1, 1}, 1, {"root", "a", "b"}},
      {"nobody takes it", {0, 0, 0}, 0, {"root", "a", "b", "c"}},
      {"no children", {}, 0, {"root"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    Node* root = Node::Make("root", &log);
    const char* names[] = {"a", "b", "c"};
    for (size_t i = 0; i < c.answers.size(); ++i) {
      Node* child = Node::Make(names[i], &log, c.answers[i]);
      EXPECT_EQ(root->AddChild(child), S_OK);
      EXPECT_EQ(child->Parent(), root);
      child->Release();  // the tree holds it
    }
    FakeMessage* message = FakeMessage::Make(1, 0);
    EXPECT_EQ(root->HandleMessage(message), c.handled);
    EXPECT_EQ(log, c.asked);
    message->Release();
    root->Release();
  }
}

// The tree may change while the root is still walking it. The snapshot has to hold references as
// well as pointers: after the Release loop the tree is the sole holder of the three children, yet
// a must go on running once it has detached itself, and c is called after its removal.
TEST_F(MessageHandler, AHandlerMayLeaveTheTreeOrTakeOthersOutWhileItHandles) {
  std::vector<std::string> log;
  Node* root = Node::Make("root", &log);
  Node* a = Node::Make("a", &log);
  Node* b = Node::Make("b", &log);
  Node* c = Node::Make("c", &log, 1);
  for (Node* child : {a, b, c}) root->AddChild(child);
  // a leaves the tree; b takes c out (c still sees this message: it was offered from the
  // snapshot taken before).
  a->action = [a] { a->DetachFromTree(); };
  b->action = [root, c] { root->RemoveChild(c); };
  for (Node* child : {a, b, c}) child->Release();

  FakeMessage* message = FakeMessage::Make(1, 0);
  // b has already taken c out, yet c is asked and its answer of 1 decides the result. With a and c
  // gone, b is the sole child left.
  EXPECT_EQ(root->HandleMessage(message), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "b", "c"}));
  EXPECT_EQ(root->ChildCount(), 1u);
  EXPECT_EQ(root->Child(0), b);

  log.clear();
  EXPECT_EQ(root->HandleMessage(message), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"root", "b"}));
  message->Release();
  root->Release();
}

TEST_F(MessageHandler, RemoveChildChecksMembershipFirstAndKeepsTheOrder) {
  Node* root = Node::Make("root", nullptr);
  Node* stranger = Node::Make("stranger", nullptr);
  Node* strangersParent = Node::Make("other root", nullptr);
  strangersParent->AddChild(stranger);
  std::vector<Node*> children;
  for (const char* name : {"a", "b", "c", "d"}) {
    children.push_back(Node::Make(name, nullptr));
    root->AddChild(children.back());
  }
  EXPECT_EQ(children[1]->refs, 2u);

  EXPECT_EQ(root->RemoveChild(stranger), E_FAIL);
  EXPECT_EQ(stranger->Parent(), strangersParent) << "a stranger keeps its own parent";
  EXPECT_EQ(root->RemoveChild(nullptr), S_FALSE);

  EXPECT_EQ(root->RemoveChild(children[1]), S_OK);
  EXPECT_EQ(children[1]->Parent(), nullptr);
  EXPECT_EQ(children[1]->refs, 1u);
  EXPECT_EQ(children[1]->Origin(), children[1]) << "out of the tree it is its own origin";
  // Taking b out of a, b, c, d closes the row up to a, c, d. The order matters because messages
  // are offered in it.
  ASSERT_EQ(root->ChildCount(), 3u);
  EXPECT_EQ(root->Child(0), children[0]);
  EXPECT_EQ(root->Child(1), children[2]);
  EXPECT_EQ(root->Child(2), children[3]);

  // Added twice, held twice.
  EXPECT_EQ(root->AddChild(children[0]), S_OK);
  // One reference is the test's, and the two entries in the list hold one each.
  EXPECT_EQ(children[0]->refs, 3u);
  EXPECT_EQ(root->AddChild(nullptr), E_POINTER);

  for (Node* child : children) child->Release();
  stranger->Release();
  strangersParent->Release();
  root->Release();
}

// The origin is the root of a handler's tree. A direct child of the root takes no reference to it,
// while a deeper handler keeps a counted one, which it has to give up when it is taken out.
TEST_F(MessageHandler, AHandlerSendsInTheNameOfItsTreesRootAndHoldsItOnlyBelowTheRoot) {
  Node* root = Node::Make("root", nullptr);
  Node* child = Node::Make("child", nullptr);
  Node* grandchild = Node::Make("grandchild", nullptr);
  EXPECT_EQ(root->Origin(), root);
  root->AddChild(child);
  child->AddChild(grandchild);

  EXPECT_EQ(child->Origin(), root);
  EXPECT_FALSE(child->HoldsOrigin()) << "its parent is the root: no reference";
  EXPECT_EQ(grandchild->Origin(), root);
  EXPECT_TRUE(grandchild->HoldsOrigin());
  // One reference is the test's and one the grandchild's; the child adds none.
  EXPECT_EQ(root->refs, 2u);
  IMessageHandler* origin = nullptr;
  EXPECT_EQ(grandchild->GetOrigin(&origin), S_OK);
  EXPECT_EQ(origin, root);
  origin->Release();
  EXPECT_EQ(grandchild->GetOrigin(nullptr), S_OK);

  RouteToOrigin();
  FakeMessage* message = FakeMessage::Make(5, 0);
  EXPECT_EQ(grandchild->Send(grandchild->Origin(), message), S_FALSE);
  ASSERT_EQ(routedOrigins_.size(), 1u);
  EXPECT_EQ(routedOrigins_[0], root);
  // The sender was told for the route and cleared after.
  EXPECT_EQ(message->senders, (std::vector<const void*>{grandchild->SenderKey(), nullptr}));

  child->RemoveChild(grandchild);
  EXPECT_EQ(root->refs, 1u);
  EXPECT_EQ(grandchild->Origin(), grandchild);
  message->Release();
  grandchild->Release();
  child->Release();
  root->Release();
}

// Each refusal has to come before the message is routed, so routedOrigins_ is still empty at the
// end, and the message keeps just the test's reference.
TEST_F(MessageHandler, SendingWithoutAnOriginOrDetachedIsRefused) {
  RouteToOrigin();
  // A working creator is installed, so the E_FAIL from SendValueMessage can't stem from the
  // factory.
  fake_->classObjects.createMessage = [](uint32_t id, uint32_t flags, uint64_t target,
                                         const MsgValue* value, IMessage** out) {
    *out = FakeMessage::Make(id, flags, target, value);
    return S_OK;
  };
  struct Case {
    const char* name;
    std::function<void(Node*)> prepare;
    bool withMessage;
  };
  const Case kCases[] = {
      {"no message", [](Node*) {}, false},
      {"not attached", [](Node* node) { node->SetAttached(false); }, true},
      {"after Detach", [](Node* node) { node->Detach(); }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node* node = Node::Make("node", nullptr);
    FakeMessage* message = FakeMessage::Make(5, 0);
    c.prepare(node);
    EXPECT_EQ(node->Send(node->Origin(), c.withMessage ? message : nullptr), E_FAIL);
    if (c.withMessage) {
      EXPECT_EQ(node->SendValueMessage(MsgValueRecord::None(5), 0), E_FAIL);
    }
    EXPECT_EQ(message->refs, 1u);
    message->Release();
    node->Release();
  }
  EXPECT_TRUE(routedOrigins_.empty());
}

// SendValueMessage turns a value record into a message through the factory, sends it with the
// node's origin and then releases it. That release shows in the live count which TearDown checks.
TEST_F(MessageHandler, SendValueMessageMakesTheRecordsMessageAndReleasesIt) {
  struct Made {
    uint32_t id, flags;
    uint64_t target;
    MsgValue value;
  };
  std::vector<Made> made;
  HRESULT creatorAnswer = S_OK;
  fake_->classObjects.createMessage = [&](uint32_t id, uint32_t flags, uint64_t target,
                                          const MsgValue* value, IMessage** out) {
    made.push_back({id, flags, target, *value});
    if (FAILED(creatorAnswer)) return creatorAnswer;
    *out = FakeMessage::Make(id, flags, target, value);
    return S_OK;
  };
  std::vector<uint32_t> routedIds;
  fake_->route = [&](IMessage* message, IMessageHandler* origin) {
    uint32_t id = 0;
    message->GetId(&id);
    routedIds.push_back(id);
    routedOrigins_.push_back(origin);
    return S_OK;
  };
  Node* node = Node::Make("node", nullptr);

  EXPECT_EQ(node->SendValueMessage(MsgValueRecord::Id(0x80010000, 0, 0x01240001), 0x20), S_OK);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].id, 0x80010000u);
  EXPECT_EQ(made[0].flags, 0x20u);
  EXPECT_EQ(made[0].target, 0u);
  EXPECT_EQ(made[0].value.valueType, MsgValueType::kId);
  // The id is stored with its low byte first: 0x01240001 gives 01 00 24 01, and the other four of
  // the eight bytes are 0.
  const uint8_t idBytes[8] = {0x01, 0x00, 0x24, 0x01, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(made[0].value.value, idBytes, 8), 0);
  EXPECT_EQ(routedIds, (std::vector<uint32_t>{0x80010000}));
  EXPECT_EQ(routedOrigins_, (std::vector<IMessageHandler*>{node}));

  // The creator's failure is the answer; nothing is sent.
  creatorAnswer = E_OUTOFMEMORY;
  EXPECT_EQ(node->SendValueMessage(MsgValueRecord::Double(7, 1, 2.5), 0), E_OUTOFMEMORY);
  EXPECT_EQ(made.back().value.valueType, MsgValueType::kDouble);
  EXPECT_EQ(routedIds.size(), 1u);
  node->Release();
}

// Refusal needs both the flag and a matching sender key. The flagged message is refused by node,
// its sender, and accepted by other; the plain one is accepted by node although the sender
// matches. A null message is refused.
TEST_F(MessageHandler, AMessageFlaggedSkipSenderIsNotForTheHandlerThatSendsIt) {
  Node* node = Node::Make("node", nullptr);
  Node* other = Node::Make("other", nullptr);
  FakeMessage* plain = FakeMessage::Make(5, 0);
  FakeMessage* skipping = FakeMessage::Make(5, kMsgFlagSkipSender);
  skipping->sender = node->SenderKey();
  plain->sender = node->SenderKey();
  EXPECT_TRUE(node->ShouldHandle(plain));
  EXPECT_FALSE(node->ShouldHandle(skipping));
  EXPECT_TRUE(other->ShouldHandle(skipping));
  EXPECT_FALSE(node->ShouldHandle(nullptr));
  plain->Release();
  skipping->Release();
  other->Release();
  node->Release();
}

// DetachFromTree cuts a handler loose from its parent and its children. A child taken out with
// RemoveChild becomes its own origin, but a detached one is left without an origin, so its Send
// fails.
TEST_F(MessageHandler, LeavingTheTreeLetsGoOfParentChildrenAndOrigin) {
  Node* root = Node::Make("root", nullptr);
  Node* middle = Node::Make("middle", nullptr);
  Node* leaf = Node::Make("leaf", nullptr);
  root->AddChild(middle);
  middle->AddChild(leaf);
  leaf->Release();

  middle->DetachFromTree();
  EXPECT_EQ(root->ChildCount(), 0u);
  EXPECT_EQ(middle->Parent(), nullptr);
  EXPECT_EQ(middle->ChildCount(), 0u);
  EXPECT_EQ(middle->Origin(), nullptr);
  EXPECT_EQ(middle->refs, 1u);
  RouteToOrigin();
  FakeMessage* message = FakeMessage::Make(5, 0);
  EXPECT_EQ(middle->Send(middle->Origin(), message), E_FAIL);
  message->Release();

  // A handler whose only holder is its parent lives to the end of its own DetachFromTree.
  Node* lone = Node::Make("lone", nullptr);
  root->AddChild(lone);
  lone->Release();
  // The root holds the last reference and drops it during this call, so lone must not be touched
  // afterwards.
  lone->DetachFromTree();
  EXPECT_EQ(root->ChildCount(), 0u);

  // The destructor lets the children go.
  Node* held = Node::Make("held", nullptr);
  middle->AddChild(held);
  // This gives back the last reference to middle and so runs its destructor. held survives on the
  // test's reference, and its parent has to be cleared, or it would point at a destroyed handler.
  middle->Release();
  EXPECT_EQ(held->refs, 1u);
  EXPECT_EQ(held->Parent(), nullptr);
  held->Release();
  root->Release();
}

TEST_F(MessageHandler, AClassMessageHandlerComesFromTheFrameworksFactory) {
  static constexpr GUID kClass = MakeGuid("{6A1D2C40-0E5B-4F9A-9C3D-2B7E8F104A11}");
  framework_test::FakeClassHandler handler;
  const GUID* askedGuid = nullptr;
  IZEBCommandHandler* askedHandler = nullptr;
  IUnknown* askedClass = nullptr;
  fake_->classObjects.createClassHandler = [&](const GUID* guid, IZEBCommandHandler* commands,
                                               IUnknown* classObject, IClassMessageHandler** out) {
    askedGuid = guid;
    askedHandler = commands;
    askedClass = classObject;
    // The out parameter carries a reference to the caller. The count of 1 checked below shows that
    // the record keeps exactly this one and adds none.
    handler.AddRef();
    *out = &handler;
    return S_OK;
  };
  auto* commands = reinterpret_cast<IZEBCommandHandler*>(0x2000);  // handed on, never called
  auto* classObject = reinterpret_cast<IUnknown*>(0x3000);
  ClassMessageHandlerRecord record;
  record.value = 9;
  CreateClassMessageHandler(record, kClass, commands, classObject);
  EXPECT_EQ(record.value, 0u);
  EXPECT_EQ(record.handler.Get(), &handler);
  EXPECT_EQ(*askedGuid, kClass);
  EXPECT_EQ(askedHandler, commands);
  EXPECT_EQ(askedClass, classObject);
  EXPECT_EQ(handler.refs, 1u);

  // Made again: the old handler is let go first; a factory that makes none leaves it empty.
  fake_->classObjects.createClassHandler = nullptr;
  // The record still holds the handler here. The call releases it, which takes the count from 1 to
  // 0, and without a creator nothing takes its place.
  CreateClassMessageHandler(record, kClass, commands, classObject);
  EXPECT_FALSE(record.handler);
  EXPECT_EQ(handler.refs, 0u);
}

}  // namespace
