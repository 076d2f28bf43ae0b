// The framework's class object: one object per process that answers every framework
// service (object factory, router, observer registry, message-id service, message factory),
// hands out the framework's own class objects by their fixed type ids, and keeps what
// modules register. zeb_registry.cpp and the library's entry point use it.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/framework/clipboard_helper.h"
#include "host/framework/document_class_helper.h"
#include "host/framework/document_helper.h"
#include "host/framework/host_commands.h"
#include "host/framework/host_message.h"
#include "host/framework/view_class_helper.h"
#include "host/framework/zeb_registry.h"

namespace zeb {

class Framework final : public IZEBObjectFactory,
                        public IMessageRouter,
                        public IObserverRegistry,
                        public IMsgIdService,
                        public IMessageFactory {
 public:
  // Class numbers handed out for GUIDs; the fixed framework families start at 0x8000.
  static constexpr uint32_t kFirstClassNumber = 0x0100;
  static constexpr uint32_t kLastClassNumber = kFirstFixedFamily - 1;

  // Instance(): the process's framework, made on first use and kept while the library is
  // loaded. Module caches hold its services without references, so it is never deleted
  // by Release.
  static Framework& Instance();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IZEBObjectFactory
  HRESULT CreateObject(IUnknown* outer, uint32_t typeId, REFIID iid, void** out) override;
  HRESULT GetClassObject(uint32_t typeId, REFIID iid, void** out) override;
  HRESULT RegisterClassObject(IZEBClassObject* classObject) override;

  // IMessageRouter
  HRESULT RouteMessage(IMessage* message, IMessageHandler* origin) override;

  // IObserverRegistry. Removing an observation also removes its subscriptions.
  HRESULT AddObservation(IUnknown* subject, IObserver* observer) override;
  HRESULT RemoveObservation(IUnknown* subject, IObserver* observer) override;
  HRESULT RemoveObserver(IObserver* observer) override;

  // Subscriptions of observers to one notification id of a subject (the observation is
  // added when missing); S_FALSE when it existed.
  HRESULT Subscribe(IUnknown* subject, IObserver* observer, uint32_t id);
  // The observers subscribed to (subject, id), held for the call.
  std::vector<ComPtr<IObserver>> SubscribersOf(IUnknown* subject, uint32_t id);
  bool IsSubscribed(IUnknown* subject, IObserver* observer, uint32_t id);
  void ForgetSubject(IUnknown* subject);
  std::vector<SubscriptionInfo> Subscriptions();

  // IMsgIdService
  HRESULT GetClassNumber(const GUID* guid, uint32_t* out) override;
  HRESULT GetClassGuid(uint32_t classNumber, const GUID** out) override;
  HRESULT SetIdName(uint32_t reserved, uint32_t id, IQMKString* name) override;
  HRESULT GetIdName(uint32_t reserved, uint32_t id, IQMKString** out) override;
  HRESULT GetIdOfName(uint32_t reserved, IQMKString* name, uint32_t* out) override;

  // IMessageFactory
  HRESULT RegisterMessageClass(uint32_t reserved,
                               IMsgIdMessageClassObject* messageClass) override;

  // TakeUnconnectedClasses(): the class objects not handed out by this call before, in
  // registration order; each is connected to the host once.
  std::vector<ComPtr<IZEBClassObject>> TakeUnconnectedClasses();

  // The query side of zeb_registry.h.
  std::vector<ClassObjectInfo> ClassObjects();
  ComPtr<IZEBClassObject> FindClassObject(uint32_t typeId);
  std::vector<ComPtr<IZEBClassObject>> ClassObjectsOfCategory(const GUID& category);
  std::vector<MessageClassInfo> MessageClasses();
  uint16_t ClassNumberOf(const GUID& guid);
  size_t ObservationCount();
  size_t DropRegistrations();

  // The newest message class of a name, or null.
  ComPtr<IMsgIdMessageClassObject> FindMessageClass(const std::u16string& name);
  void AddHandlerTree(IMessageHandler* root);
  bool RemoveHandlerTree(IMessageHandler* root);
  void SetFrameworkDocument(IMessageHandler* document);
  std::vector<RoutedMessage> RoutedMessages();
  void ClearRoutedMessages();
  ShownComment LastShownComment();

 private:
  Framework() = default;
  // Registrations left at unload are forgotten, not released: the modules that made them
  // may be gone. The host drops them first.
  ~Framework() = default;

  struct ClassEntry {
    ClassObjectInfo info;
    IZEBClassObject* object;  // one reference
    bool connected = false;
  };
  struct MessageClassEntry {
    MessageClassInfo info;
    IMsgIdMessageClassObject* object;  // one reference
  };

  void NameId(uint32_t id, const std::u16string& name);  // under mutex_

  std::mutex mutex_;
  std::atomic<ULONG> refs_{0};
  // Type ids and message ids live apart: a class's type id may equal a message id.
  std::vector<ClassEntry> classes_;                     // registration order
  std::vector<MessageClassEntry> messageClasses_;       // registration order
  std::unordered_map<uint32_t, std::u16string> idNames_;
  std::unordered_map<std::u16string, uint32_t> namedIds_;
  std::unordered_map<GUID, uint16_t> classNumbers_;
  std::deque<GUID> classGuids_;  // by class number - kFirstClassNumber; never shrinks
  std::vector<std::pair<IUnknown*, IObserver*>> observations_;
  std::vector<SubscriptionInfo> subscriptions_;

  // The framework's own class objects.
  MessageCreatorObject messageCreator_;
  QueryMessageFactoryObject queryMessageFactory_;
  CommandFactoryObject commandFactory_;
  ClassHandlerFactoryObject classHandlerFactory_;
  DocumentHelperObject documentHelper_;
  DocumentClassHelperObject documentClassHelper_;
  ViewClassHelperObject viewClassHelper_;
  ClipboardHelperObject clipboardHelper_;

  // Routing: each tree root and the framework document with one reference.
  std::vector<IMessageHandler*> handlerTrees_;
  IMessageHandler* frameworkDocument_ = nullptr;
  std::vector<RoutedMessage> routed_;
  // The last comment asked to be shown (one reference) and its show flags.
  IKymoCommentEx* shownComment_ = nullptr;
  uint32_t shownFlags_ = 0;
};

}  // namespace zeb
