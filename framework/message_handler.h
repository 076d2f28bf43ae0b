// The sending side and the handler tree: ZEBMessageSender sends messages through the
// framework's router in the name of an origin handler; ZEBMessageHandler is a node of a
// handler tree that hands a message to its children. Documents, views and their proxies
// build on both; document and view classes keep their class message handler here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/pointer_array.h"
#include "sdk/zeb_framework.h"

// MsgValueRecord: what callers of ZEBMessageSender::SendValueMessage fill: the message id,
// its flags and its value.
struct MsgValueRecord {
  uint32_t id;
  uint32_t flags;
  MsgValue value;

  static MsgValueRecord None(uint32_t id, uint32_t flags = 0);
  static MsgValueRecord Int32(uint32_t id, uint32_t flags, int32_t value);
  static MsgValueRecord Double(uint32_t id, uint32_t flags, double value);
  static MsgValueRecord Id(uint32_t id, uint32_t flags, uint32_t value);
};
static_assert(offsetof(MsgValueRecord, value) == 8 && sizeof(MsgValueRecord) == 20,
              "the value type and value follow id and flags without padding");

// ZEBMessageSender: sends messages through the router in the name of its origin. The origin
// is not held unless SetOrigin was asked to keep a reference.
class ZEBMessageSender {
 public:
  explicit ZEBMessageSender(IMessageHandler* origin = nullptr) : origin_(origin) {}
  virtual ~ZEBMessageSender();  // 0
  ZEBMessageSender(const ZEBMessageSender&) = delete;
  ZEBMessageSender& operator=(const ZEBMessageSender&) = delete;

  // SendMessage(): the router's answer; E_FAIL without a message, without a router, while
  // the sender is not attached or has no origin (after Detach).
  virtual HRESULT SendMessage(IMessageHandler* origin, IMessage* message);  // 1
  // Detach(): lets go of the origin; nothing can be sent until an origin is set again.
  virtual void Detach();  // 2

  // Send(): SendMessage with a reference on the message for the duration.
  HRESULT Send(IMessageHandler* origin, IMessage* message);
  // SendValueMessage(): makes the record's message (flags OR extraFlags) with the message
  // creator and sends it in the name of the origin. E_FAIL when no message could be made.
  HRESULT SendValueMessage(const MsgValueRecord& record, uint32_t extraFlags);

  // SetOrigin(): the origin becomes origin; with keepReference it is held.
  void SetOrigin(IMessageHandler* origin, bool keepReference);
  IMessageHandler* Origin() const { return origin_; }
  bool HoldsOrigin() const { return countedOrigin_ != nullptr; }

  bool Attached() const { return attached_ != 0; }
  void SetAttached(bool attached) { attached_ = attached ? 1 : 0; }

  // SenderKey(): the address a message is told while this sender sends it.
  const void* SenderKey() const { return this; }

 protected:
  void ReleaseCountedOrigin();

 private:
  IMessageHandler* origin_;
  IMessageHandler* countedOrigin_ = nullptr;  // one reference when set
  uint8_t attached_ = 1;
};

// UnimplementedIMessageHandler: the empty step between the interface and its implementation.
class UnimplementedIMessageHandler : public IMessageHandler {};

// ZEBMessageHandler: a node of a handler tree: ordered children, each held with a reference,
// and a parent that is not held. The node's messages go out in the name of the tree's root.
// The COM object that derives from it supplies IUnknown.
class ZEBMessageHandler : public UnimplementedIMessageHandler, public ZEBMessageSender {
 public:
  ZEBMessageHandler();
  ~ZEBMessageHandler() override;

  // Offers the message to the children in order, from a snapshot that holds each one, so
  // that a child may take itself or others out of the tree meanwhile: 1 at the first that
  // handles it, 0 when none does.
  HRESULT HandleMessage(IMessage* message) override;
  // A child added twice is held twice. E_POINTER for none.
  HRESULT AddChild(IMessageHandler* child) override;
  // S_FALSE for none; E_FAIL, with the child left alone, when it is not a child.
  HRESULT RemoveChild(IMessageHandler* child) override;
  HRESULT SetParent(IMessageHandler* parent) override;
  HRESULT GetOrigin(IMessageHandler** out) override;
  bool ShouldHandle(IMessage* message) override;

  // The sender's Detach: DetachFromTree.
  void Detach() override { DetachFromTree(); }
  // DetachFromTree(): leaves the parent, lets every child go and lets go of the origin.
  void DetachFromTree();

  IMessageHandler* Parent() const { return parent_; }
  unsigned ChildCount() const { return children_.Count(); }
  IMessageHandler* Child(unsigned index) const { return children_.Get(index); }

 protected:
  // Offers the message to the children only (the table-owning handlers consult their table
  // first).
  HRESULT OfferToChildren(IMessage* message);

 private:
  void LeaveTree(bool holdSelf);

  InterfaceArray<IMessageHandler> children_;
  IMessageHandler* parent_ = nullptr;
};

// ClassMessageHandlerRecord: a document or view class's handler from the framework and a
// value its owner may set.
struct ClassMessageHandlerRecord {
  uint32_t value = 0;
  ComPtr<IClassMessageHandler> handler;
};

// CreateClassMessageHandler(): the framework's message handler of a class, made with the
// class's command handler; the record is emptied first and stays empty without a factory.
ClassMessageHandlerRecord& CreateClassMessageHandler(ClassMessageHandlerRecord& record,
                                                     const GUID& classGuid,
                                                     IZEBCommandHandler* commandHandler,
                                                     IUnknown* classObject);
