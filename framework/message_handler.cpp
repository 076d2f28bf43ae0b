/*
 * Makes small typed message values, sends messages through the router in the name of an origin,
 * and passes messages down a tree of handlers. A send stamps the message with the sender's key for
 * as long as routing lasts, which is what lets ShouldHandle recognise its own message. Parents
 * hold their children with references and children point back without one, so each change to the
 * tree has to keep both sides in step. Child calls can re-enter this code, so pointers are cleared
 * and references taken before calling out.
 */
#include "framework/message_handler.h"

#include <cstring>
#include <vector>

#include "framework/com_object_root.h"
#include "framework/framework_access.h"

namespace {

// Copies size bytes to the front of the zero-filled value: an int32_t sets the first 4 bytes and
// leaves the rest zero. The size must not exceed the value's storage, since nothing checks it
// here.
MsgValueRecord MakeRecord(uint32_t id, uint32_t flags, uint32_t type, const void* bytes,
                          size_t size) {
  MsgValueRecord record{id, flags, {type, {}}};
  std::memcpy(record.value.value, bytes, size);
  return record;
}

}  // namespace

MsgValueRecord MsgValueRecord::None(uint32_t id, uint32_t flags) {
  return MsgValueRecord{id, flags, {MsgValueType::kNone, {}}};
}

MsgValueRecord MsgValueRecord::Int32(uint32_t id, uint32_t flags, int32_t value) {
  return MakeRecord(id, flags, MsgValueType::kInt32, &value, sizeof value);
}

MsgValueRecord MsgValueRecord::Double(uint32_t id, uint32_t flags, double value) {
  return MakeRecord(id, flags, MsgValueType::kDouble, &value, sizeof value);
}

MsgValueRecord MsgValueRecord::Id(uint32_t id, uint32_t flags, uint32_t value) {
  return MakeRecord(id, flags, MsgValueType::kId, &value, sizeof value);
}

// ---- ZEBMessageSender ----

ZEBMessageSender::~ZEBMessageSender() { ReleaseCountedOrigin(); }

void ZEBMessageSender::ReleaseCountedOrigin() {
  if (IMessageHandler* counted = countedOrigin_) {
    // Cleared before Release, which may run foreign code: a re-entrant call then finds nothing
    // left to release.
    countedOrigin_ = nullptr;
    counted->Release();
  }
}

HRESULT ZEBMessageSender::SendMessage(IMessageHandler* origin, IMessage* message) {
  // A sender without an origin (detached, or its document closed) has no name to send in.
  if (!attached_ || !message || !origin) return E_FAIL;
  // Routing may drop other references to the message, and SetSender is still called on it
  // afterwards.
  ComPtr<IMessage> held(message);
  IMessageRouter* router = MessageRouter();
  if (!router) return E_FAIL;
  message->SetSender(SenderKey());
  HRESULT result = E_FAIL;
  try {
    result = router->RouteMessage(message, origin);
  } catch (...) {
    result = QMK::HResultFromException();
  }
  // Reached after an exception too, so a message that outlives the send does not keep the address
  // of this sender.
  message->SetSender(nullptr);
  return result;
}

void ZEBMessageSender::Detach() {
  ReleaseCountedOrigin();
  origin_ = nullptr;
}

HRESULT ZEBMessageSender::Send(IMessageHandler* origin, IMessage* message) {
  // SendMessage is virtual; the reference taken here also covers an override that takes none.
  ComPtr<IMessage> held(message);
  return SendMessage(origin, message);
}

HRESULT ZEBMessageSender::SendValueMessage(const MsgValueRecord& record, uint32_t extraFlags) {
  IMessageCreator* creator = MessageCreator();
  if (!creator) return E_FAIL;
  IMessage* made = nullptr;
  const HRESULT created =
      creator->CreateMessage(record.id, record.flags | extraFlags, 0, 0, &record.value, &made);
  // Adopt takes over the reference the creator handed out, so no further AddRef is needed. A
  // success code without a message still ends as E_FAIL below.
  ComPtr<IMessage> message = ComPtr<IMessage>::Adopt(made);
  if (!message) return FAILED(created) ? created : E_FAIL;
  return Send(origin_, message.Get());
}

void ZEBMessageSender::SetOrigin(IMessageHandler* origin, bool keepReference) {
  // Taken before the old one goes: the two may be the same handler.
  if (keepReference && origin) origin->AddRef();
  ReleaseCountedOrigin();
  origin_ = origin;
  if (keepReference && origin) countedOrigin_ = origin;
}

// ---- ZEBMessageHandler ----

ZEBMessageHandler::ZEBMessageHandler() { SetOrigin(this, false); }

// The count is already used up here, so a temporary reference would start a second destruction
// when released.
ZEBMessageHandler::~ZEBMessageHandler() { LeaveTree(/*holdSelf=*/false); }

HRESULT ZEBMessageHandler::HandleMessage(IMessage* message) { return OfferToChildren(message); }

HRESULT ZEBMessageHandler::OfferToChildren(IMessage* message) {
  if (children_.IsEmpty()) return 0;
  std::vector<ComPtr<IMessageHandler>> snapshot;
  snapshot.reserve(children_.Count());
  for (unsigned i = 0; i < children_.Count(); ++i)
    if (IMessageHandler* child = children_.Get(i)) snapshot.emplace_back(child);
  // Any non-zero answer ends the round, a failure code included: if the second of three children
  // returns E_FAIL, the third is not asked and the result is 1.
  for (const ComPtr<IMessageHandler>& child : snapshot)
    if (child->HandleMessage(message) != 0) return 1;
  return 0;
}

HRESULT ZEBMessageHandler::AddChild(IMessageHandler* child) {
  if (!child) return E_POINTER;
  try {
    // Added before the child is told, because Add may throw; the child then never learns of a
    // parent that does not list it.
    children_.Add(child);
  } catch (...) {
    return QMK::HResultFromException();
  }
  child->SetParent(this);
  return S_OK;
}

HRESULT ZEBMessageHandler::RemoveChild(IMessageHandler* child) {
  if (!child) return S_FALSE;
  unsigned index = 0;
  while (index < children_.Count() && children_.Get(index) != child) ++index;
  if (index == children_.Count()) return E_FAIL;
  // The array's reference keeps the child alive while it is told.
  child->SetParent(nullptr);
  // The child may have changed the list meanwhile: find it again.
  for (index = 0; index < children_.Count(); ++index) {
    if (children_.Get(index) == child) {
      children_.RemoveRange(index, index + 1);
      break;
    }
  }
  return S_OK;
}

HRESULT ZEBMessageHandler::SetParent(IMessageHandler* parent) {
  parent_ = parent;
  if (parent) {
    IMessageHandler* origin = nullptr;
    parent->GetOrigin(&origin);
    // A parent that is itself the origin is not counted, as it already holds this child and the
    // two would keep each other alive. With root R, child A and grandchild B attached in that
    // order, A gets R uncounted and B gets R counted.
    SetOrigin(origin, /*keepReference=*/origin != parent);
    // Gives back the reference GetOrigin added; SetOrigin has taken its own where one is wanted.
    if (origin) origin->Release();
  } else {
    SetOrigin(this, false);
  }
  return S_OK;
}

HRESULT ZEBMessageHandler::GetOrigin(IMessageHandler** out) {
  if (!out) return S_OK;
  *out = Origin();
  if (*out) (*out)->AddRef();
  return S_OK;
}

bool ZEBMessageHandler::ShouldHandle(IMessage* message) {
  if (!message) return false;
  uint32_t flags = 0;
  // Failed queries lean towards handling: unreadable flags count as no flags, and an unanswered
  // IsSender as not the sender.
  if (FAILED(message->GetFlags(&flags))) flags = 0;
  if (!(flags & kMsgFlagSkipSender)) return true;
  VARIANT_BOOL sent = VARIANT_FALSE;
  if (FAILED(message->IsSender(SenderKey(), &sent))) sent = VARIANT_FALSE;
  return sent == VARIANT_FALSE;
}

void ZEBMessageHandler::DetachFromTree() { LeaveTree(/*holdSelf=*/true); }

void ZEBMessageHandler::LeaveTree(bool holdSelf) {
  // The parent's reference may be the last one: this handler lives until the end of the call.
  // In the destructor nothing holds it any more.
  ComPtr<IMessageHandler> self;
  if (holdSelf && parent_) self = ComPtr<IMessageHandler>(this);
  if (IMessageHandler* parent = parent_) {
    // Cleared first, because RemoveChild calls back into SetParent; that call also makes this
    // handler its own origin until Detach below clears it.
    parent_ = nullptr;
    parent->RemoveChild(this);
  }
  // Children are told first, then let go, last first.
  for (unsigned i = 0; i < children_.Count(); ++i)
    if (IMessageHandler* child = children_.Get(i)) child->SetParent(nullptr);
  children_.RemoveRange(0, children_.Count());
  // Qualified on purpose: the virtual Detach leads back to LeaveTree and would recurse.
  ZEBMessageSender::Detach();
}

ClassMessageHandlerRecord& CreateClassMessageHandler(ClassMessageHandlerRecord& record,
                                                     const GUID& classGuid,
                                                     IZEBCommandHandler* commandHandler,
                                                     IUnknown* classObject) {
  record.value = 0;
  record.handler.Reset();
  if (IClassMessageHandlerFactory* factory = ClassMessageHandlerFactory()) {
    try {
      factory->CreateClassMessageHandler(&classGuid, commandHandler, classObject,
                                         record.handler.Out());
    } catch (...) {
      // The factory may have filled the handler before it threw. Callers see failure only as an
      // empty handler.
      record.handler.Reset();
    }
  }
  return record;
}
