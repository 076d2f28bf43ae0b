// The COM face of an object that is not itself a COM object (every view window): the
// object derives from ZEBCppEventHandler (its table and its sender), and a reference-counted
// ZEBProxyEventHandler receives commands, notifications and messages from the host and
// forwards them to it while attached.
//
//   auto* proxy = ZEBProxyEventHandler::Create();   // count 0
//   view.AttachProxy(proxy);                        // the view now holds it
#pragma once

#include "foundation/pointer_array.h"
#include "framework/com_object_root.h"
#include "framework/event_table.h"
#include "framework/message_handler.h"

class ZEBProxyEventHandlerBase;

// ZEBCppEventHandler: the table core and the sender of an object whose COM face is a proxy.
class ZEBCppEventHandler : public ZEBEventHandlerBase, public ZEBMessageSender {
 public:
  ZEBCppEventHandler() = default;
  ~ZEBCppEventHandler() override;

  // AttachProxy(): the proxy becomes this object's face (held through its IObserver); the
  // object's messages go out in the name of the root of the proxy's tree, and subjects queued
  // meanwhile are attached to the proxy. Attaching the proxy already held keeps it.
  void AttachProxy(ZEBProxyEventHandlerBase* proxy);
  // DetachProxy(): the proxy forwards nothing more and is let go.
  void DetachProxy();
  ZEBProxyEventHandlerBase* Proxy() const { return proxy_; }

  // ObserveSubject(): attaches the proxy to the subject, or queues the subject (held) until a
  // proxy is attached.
  void ObserveSubject(ISubject* subject);
  unsigned PendingSubjectCount() const { return pendingSubjects_.Count(); }

 private:
  friend class ZEBProxyEventHandlerBase;
  // The proxy is going away: forget it without releasing (its count is spent).
  void ForgetProxy(ZEBProxyEventHandlerBase* proxy);

  ZEBProxyEventHandlerBase* proxy_ = nullptr;
  ComPtr<IObserver> proxyObserver_;
  InterfaceArray<ISubject> pendingSubjects_;
};

// ZEBProxyEventHandlerBase: forwards the host's calls to its owner while one is set; without
// an owner it swallows commands (S_OK), refuses subjects, ignores notifications and hands
// messages to its children only.
class ZEBProxyEventHandlerBase : public IZEBCommandHandler,
                                 public IObserver,
                                 public ZEBMessageHandler {
 public:
  HRESULT ExecuteCommand(uint32_t id) override;
  HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui) override;
  HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object, uint64_t value) override;

  HRESULT ObserveSubject(ISubject* subject) override;
  HRESULT Notify(ISubject* subject, uint32_t id, uint32_t dataSize, const void* data) override;

  HRESULT HandleMessage(IMessage* message) override;

  ZEBCppEventHandler* Owner() const { return owner; }

  // The object served, null when detached.
  ZEBCppEventHandler* owner = nullptr;

 protected:
  ZEBProxyEventHandlerBase() = default;
  ~ZEBProxyEventHandlerBase() override;
};

// ZEBProxyEventHandler: the proxy as a COM object. It starts with count 0; at 0 after a
// release the count is stamped and the object deletes itself.
class ZEBProxyEventHandler final : public ZEBProxyEventHandlerBase, public QMK::CComObjectRoot {
 public:
  static ZEBProxyEventHandler* Create() { return new ZEBProxyEventHandler; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

 private:
  ZEBProxyEventHandler() = default;
  ~ZEBProxyEventHandler() override = default;
};
