/*
 * Ties an object without COM identity to a counted proxy that receives the host's calls for it.
 * The two point at each other: the object holds the proxy through its observer reference, while
 * the proxy's owner pointer is uncounted, so whichever side goes first must clear the other's
 * link. Subjects observed before a proxy exists wait in a queue that attaching empties. Commands,
 * notifications and messages then run from the proxy into the owner's table, and messages the
 * table leaves go on to the proxy's children.
 */
#include "framework/proxy_event_handler.h"

#include <utility>
#include <vector>

#include "framework/framework_access.h"

// ---- ZEBCppEventHandler ----

ZEBCppEventHandler::~ZEBCppEventHandler() {
  // Clears the proxy's owner pointer first, since a proxy that others still hold would otherwise
  // forward into a destroyed object.
  DetachProxy();
  pendingSubjects_.RemoveRange(0, pendingSubjects_.Count());
  ReleaseCountedOrigin();
}

void ZEBCppEventHandler::AttachProxy(ZEBProxyEventHandlerBase* proxy) {
  // The new proxy is held before the old one is let go: they may be the same.
  ComPtr<IObserver> observer(proxy ? static_cast<IObserver*>(proxy) : nullptr);
  DetachProxy();
  if (!proxy) return;
  proxy_ = proxy;
  proxyObserver_ = std::move(observer);
  proxy->owner = this;

  IMessageHandler* origin = nullptr;
  static_cast<IMessageHandler*>(proxy)->GetOrigin(&origin);
  SetOrigin(origin, /*keepReference=*/true);
  // SetOrigin was told to keep its own reference, so the one GetOrigin handed out is given back
  // here.
  if (origin) origin->Release();

  // Taken out of the queue first: attaching may call back into this object.
  std::vector<ComPtr<ISubject>> queued;
  for (unsigned i = 0; i < pendingSubjects_.Count(); ++i)
    if (ISubject* subject = pendingSubjects_.Get(i)) queued.emplace_back(subject);
  pendingSubjects_.RemoveRange(0, pendingSubjects_.Count());
  for (const ComPtr<ISubject>& subject : queued)
    if (proxyObserver_) subject->AttachObserver(proxyObserver_.Get());
}

void ZEBCppEventHandler::DetachProxy() {
  // Both raw links are cut before the reference is dropped: if that release deletes the proxy, its
  // destructor finds no owner and does not call back into ForgetProxy.
  if (ZEBProxyEventHandlerBase* proxy = proxy_) {
    proxy_ = nullptr;
    if (proxy->owner == this) proxy->owner = nullptr;
  }
  proxyObserver_.Reset();
}

void ZEBCppEventHandler::ForgetProxy(ZEBProxyEventHandlerBase* proxy) {
  if (proxy_ != proxy) return;
  proxy_ = nullptr;
  // The reference this object held is the one whose release ended the proxy.
  proxyObserver_.Detach();
}

void ZEBCppEventHandler::ObserveSubject(ISubject* subject) {
  if (!subject) return;
  if (proxyObserver_) {
    subject->AttachObserver(proxyObserver_.Get());
    return;
  }
  pendingSubjects_.Add(subject);
}

// ---- ZEBProxyEventHandlerBase ----

ZEBProxyEventHandlerBase::~ZEBProxyEventHandlerBase() {
  if (ZEBCppEventHandler* served = owner) {
    owner = nullptr;
    served->ForgetProxy(this);
  }
  if (IObserverRegistry* registry = ObserverRegistry())
    registry->RemoveObserver(static_cast<IObserver*>(this));
  // The handler part leaves its tree in its own destructor.
}

HRESULT ZEBProxyEventHandlerBase::ExecuteCommand(uint32_t id) {
  return owner ? owner->ExecuteCommand(id) : S_OK;
}

HRESULT ZEBProxyEventHandlerBase::UpdateCommandUI(uint32_t id, ICommandUI* ui) {
  return owner ? owner->UpdateCommandUI(id, ui) : S_OK;
}

HRESULT ZEBProxyEventHandlerBase::HandleCommand(uint32_t id, uint32_t kind, void* object,
                                                uint64_t value) {
  return owner ? owner->HandleCommand(id, kind, object, value) : S_OK;
}

HRESULT ZEBProxyEventHandlerBase::ObserveSubject(ISubject* subject) {
  if (!owner || !subject) return S_FALSE;
  RegisterAction action(subject, static_cast<IObserver*>(this));
  owner->ForEachTableEntry(action);
  return S_OK;
}

HRESULT ZEBProxyEventHandlerBase::Notify(ISubject* /*subject*/, uint32_t id, uint32_t dataSize,
                                         const void* data) {
  if (owner) owner->NotifyTable(id, data, dataSize);
  return S_OK;
}

HRESULT ZEBProxyEventHandlerBase::HandleMessage(IMessage* message) {
  if (!message || !ShouldHandle(message)) return 0;
  if (ZEBCppEventHandler* served = owner) {
    uint32_t flags = 0;
    if (FAILED(message->GetFlags(&flags))) flags = 0;
    VARIANT_BOOL sentByOwner = VARIANT_FALSE;
    // The sender is asked about only when the flag is set, and a failed IsSender counts as not the
    // sender. A message skipped here does not reach the children either.
    if ((flags & kMsgFlagSkipSender) &&
        SUCCEEDED(message->IsSender(served->SenderKey(), &sentByOwner)) &&
        sentByOwner != VARIANT_FALSE)
      return 0;
    // Only the answer 1 stops the message; any other result, an error included, lets the children
    // have it.
    if (served->DispatchToTable(message) == 1) return 1;
  }
  return OfferToChildren(message);
}

// ---- ZEBProxyEventHandler ----

HRESULT ZEBProxyEventHandler::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is always answered through the same base, because COM compares that pointer to tell
  // objects apart.
  if (iid == IUnknown::kIid || iid == IZEBCommandHandler::kIid) {
    *out = static_cast<IZEBCommandHandler*>(this);
  } else if (iid == IObserver::kIid) {
    *out = static_cast<IObserver*>(this);
  } else if (iid == IMessageHandler::kIid) {
    *out = static_cast<IMessageHandler*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}
