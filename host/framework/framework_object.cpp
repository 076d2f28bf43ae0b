#include "host/framework/framework_object.h"

#include <algorithm>
#include <new>
#include <utility>

#include "host/framework/host_settings.h"
#include "host/framework/unit_test_registry.h"
#include "host/strings/host_string.h"
#include "sdk/zeb_ids.h"

namespace zeb {

namespace {

// The name a class object reports, or empty.
std::u16string ClassName(IZEBClassObject* object) {
  BSTR name = nullptr;
  std::u16string text;
  if (SUCCEEDED(object->GetName(&name)) && name) text.assign(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

std::u16string MessageClassName(IMsgIdMessageClassObject* object) {
  BSTR name = nullptr;
  std::u16string text;
  if (SUCCEEDED(object->GetName(0, &name)) && name) text.assign(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

}  // namespace

Framework& Framework::Instance() {
  static Framework framework;
  return framework;
}

HRESULT Framework::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IZEBObjectFactory::kIid) {
    *out = static_cast<IZEBObjectFactory*>(this);
  } else if (iid == IMessageRouter::kIid) {
    *out = static_cast<IMessageRouter*>(this);
  } else if (iid == IObserverRegistry::kIid) {
    *out = static_cast<IObserverRegistry*>(this);
  } else if (iid == IMsgIdService::kIid) {
    *out = static_cast<IMsgIdService*>(this);
  } else if (iid == IMessageFactory::kIid) {
    *out = static_cast<IMessageFactory*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG Framework::AddRef() { return ++refs_; }

ULONG Framework::Release() { return --refs_; }

HRESULT Framework::CreateObject(IUnknown* outer, uint32_t typeId, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Objects are made by the class object registered under their type id, when it is also a
  // class factory (the host's calculation objects are).
  ComPtr<IZEBClassObject> found = FindClassObject(typeId);
  ComPtr<IClassFactory> factory;
  if (found) found->QueryInterface(IClassFactory::kIid, factory.OutVoid());
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  const HRESULT hr = factory->CreateInstance(outer, iid, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT Framework::GetClassObject(uint32_t typeId, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* own = nullptr;
  switch (typeId) {
    case FrameworkTypeId::kMessageCreator:
      own = static_cast<IMessageCreator*>(&messageCreator_);
      break;
    case FrameworkTypeId::kQueryMessageFactory:
      own = static_cast<IQueryMessageFactory*>(&queryMessageFactory_);
      break;
    case FrameworkTypeId::kCommandFactory:
      own = static_cast<ICommandFactory*>(&commandFactory_);
      break;
    case FrameworkTypeId::kClassMessageHandlerFactory:
      own = static_cast<IClassMessageHandlerFactory*>(&classHandlerFactory_);
      break;
    case FrameworkTypeId::kDocumentHelper:
      own = static_cast<IDocumentHelper*>(&documentHelper_);
      break;
    case FrameworkTypeId::kDocumentClassHelper:
      own = static_cast<IDocumentClassHelper*>(&documentClassHelper_);
      break;
    case FrameworkTypeId::kViewClassHelper:
      own = static_cast<IViewClassHelper*>(&viewClassHelper_);
      break;
    case FrameworkTypeId::kClipboardHelper:
      own = static_cast<IHostClipboardHelper*>(&clipboardHelper_);
      break;
    default:
      break;
  }
  if (own) {
    const HRESULT hr = own->QueryInterface(iid, out);
    if (FAILED(hr)) *out = nullptr;
    return hr;
  }
  ComPtr<IZEBClassObject> found = FindClassObject(typeId);
  if (!found) return CLASS_E_CLASSNOTAVAILABLE;
  const HRESULT hr = found->QueryInterface(iid, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT Framework::RegisterClassObject(IZEBClassObject* classObject) {
  if (!classObject) return E_POINTER;
  try {
    // Asked before the lock: a class object may call the framework while it answers.
    ClassEntry entry{{0, std::nullopt, {}}, classObject};
    const HRESULT hr = classObject->GetTypeId(&entry.info.typeId);
    if (FAILED(hr)) return hr;
    const GUID* category = nullptr;
    if (SUCCEEDED(classObject->GetCategory(&category)) && category)
      entry.info.category = *category;
    entry.info.name = ClassName(classObject);
    std::lock_guard lock(mutex_);
    classes_.push_back(std::move(entry));
    classObject->AddRef();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

std::vector<ComPtr<IZEBClassObject>> Framework::TakeUnconnectedClasses() {
  std::lock_guard lock(mutex_);
  std::vector<ComPtr<IZEBClassObject>> result;
  for (ClassEntry& entry : classes_) {
    if (entry.connected) continue;
    entry.connected = true;
    result.emplace_back(entry.object);
  }
  return result;
}

HRESULT Framework::RouteMessage(IMessage* message, IMessageHandler* origin) {
  if (!message) return E_POINTER;
  ComPtr<IMessage> heldMessage(message);
  RoutedMessage record;
  record.hadOrigin = origin != nullptr;
  if (std::optional<MessageInfo> info = ReadMessage(message)) {
    record.message = *info;
    // A view's setting is kept before anyone sees it, so that a handler that asks the host
    // for the setting meanwhile already gets the new value.
    if (info->flags & kMsgFlagKeepSetting) KeepSetting(info->id, info->value);
  }
  ShownComment shown;
  if (record.message.id == FixedMessageId::kShowComment) {
    ComPtr<IShowComment2Message> show;
    message->QueryInterface(IShowComment2Message::kIid, show.OutVoid());
    if (show) {
      show->GetComment(shown.comment.Out());
      show->GetShowFlags(&shown.flags);
    }
  }

  // Held for the walk: a handler may take itself or others out of the routing meanwhile.
  std::vector<std::pair<ComPtr<IMessageHandler>, RouteStop>> stops;
  try {
    if (origin) stops.emplace_back(ComPtr<IMessageHandler>(origin), RouteStop::kOrigin);
    std::lock_guard lock(mutex_);
    for (IMessageHandler* root : handlerTrees_)
      if (root != origin)
        stops.emplace_back(ComPtr<IMessageHandler>(root), RouteStop::kHandlerTree);
    if (frameworkDocument_ && frameworkDocument_ != origin)
      stops.emplace_back(ComPtr<IMessageHandler>(frameworkDocument_),
                         RouteStop::kFrameworkDocument);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  HRESULT result = S_FALSE;
  for (const auto& [handler, stop] : stops) {
    HRESULT handled = 0;
    try {
      handled = handler->HandleMessage(message);
    } catch (...) {
      handled = E_FAIL;
    }
    if (FAILED(handled)) {
      result = handled;
      record.handledBy = stop;
      break;
    }
    if (handled != 0) {
      result = S_OK;
      record.handledBy = stop;
      break;
    }
  }
  record.result = result;
  try {
    std::lock_guard lock(mutex_);
    routed_.push_back(record);
    if (shown.comment) {
      // The old comment leaves with `shown`, outside the lock.
      IKymoCommentEx* old = std::exchange(shownComment_, shown.comment.Detach());
      shown.comment = ComPtr<IKymoCommentEx>::Adopt(old);
      shownFlags_ = shown.flags;
    }
  } catch (const std::bad_alloc&) {
    // The message went its way; only its record is missing.
  }
  return result;
}

void Framework::AddHandlerTree(IMessageHandler* root) {
  if (!root) return;
  std::lock_guard lock(mutex_);
  handlerTrees_.push_back(root);
  root->AddRef();
}

bool Framework::RemoveHandlerTree(IMessageHandler* root) {
  IMessageHandler* removed = nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find(handlerTrees_.begin(), handlerTrees_.end(), root);
    if (it == handlerTrees_.end()) return false;
    removed = *it;
    handlerTrees_.erase(it);
  }
  removed->Release();
  return true;
}

void Framework::SetFrameworkDocument(IMessageHandler* document) {
  if (document) document->AddRef();
  IMessageHandler* old = nullptr;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(frameworkDocument_, document);
  }
  if (old) old->Release();
}

std::vector<RoutedMessage> Framework::RoutedMessages() {
  std::lock_guard lock(mutex_);
  return routed_;
}

void Framework::ClearRoutedMessages() {
  ComPtr<IKymoCommentEx> shown;  // released outside the lock
  std::lock_guard lock(mutex_);
  routed_.clear();
  shown = ComPtr<IKymoCommentEx>::Adopt(std::exchange(shownComment_, nullptr));
}

ShownComment Framework::LastShownComment() {
  std::lock_guard lock(mutex_);
  return ShownComment{ComPtr<IKymoCommentEx>(shownComment_), shownFlags_};
}

HRESULT Framework::AddObservation(IUnknown* subject, IObserver* observer) {
  if (!subject || !observer) return E_POINTER;
  try {
    std::lock_guard lock(mutex_);
    const auto pair = std::make_pair(subject, observer);
    if (std::find(observations_.begin(), observations_.end(), pair) != observations_.end())
      return S_FALSE;
    observations_.push_back(pair);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Framework::RemoveObservation(IUnknown* subject, IObserver* observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(subscriptions_, [&](const SubscriptionInfo& s) {
    return s.subject == subject && s.observer == observer;
  });
  const auto it =
      std::find(observations_.begin(), observations_.end(), std::make_pair(subject, observer));
  if (it == observations_.end()) return S_FALSE;
  observations_.erase(it);
  return S_OK;
}

HRESULT Framework::RemoveObserver(IObserver* observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(subscriptions_,
                [observer](const SubscriptionInfo& s) { return s.observer == observer; });
  const size_t removed = std::erase_if(
      observations_, [observer](const auto& pair) { return pair.second == observer; });
  return removed ? S_OK : S_FALSE;
}

HRESULT Framework::Subscribe(IUnknown* subject, IObserver* observer, uint32_t id) {
  if (!subject || !observer) return E_POINTER;
  try {
    std::lock_guard lock(mutex_);
    const auto pair = std::make_pair(subject, observer);
    if (std::find(observations_.begin(), observations_.end(), pair) == observations_.end())
      observations_.push_back(pair);
    for (const SubscriptionInfo& s : subscriptions_)
      if (s.subject == subject && s.observer == observer && s.id == id) return S_FALSE;
    subscriptions_.push_back(SubscriptionInfo{subject, observer, id});
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

std::vector<ComPtr<IObserver>> Framework::SubscribersOf(IUnknown* subject, uint32_t id) {
  std::lock_guard lock(mutex_);
  std::vector<ComPtr<IObserver>> result;
  for (const SubscriptionInfo& s : subscriptions_)
    if (s.subject == subject && s.id == id) result.emplace_back(s.observer);
  return result;
}

bool Framework::IsSubscribed(IUnknown* subject, IObserver* observer, uint32_t id) {
  std::lock_guard lock(mutex_);
  for (const SubscriptionInfo& s : subscriptions_)
    if (s.subject == subject && s.observer == observer && s.id == id) return true;
  return false;
}

void Framework::ForgetSubject(IUnknown* subject) {
  std::lock_guard lock(mutex_);
  std::erase_if(subscriptions_,
                [subject](const SubscriptionInfo& s) { return s.subject == subject; });
  std::erase_if(observations_, [subject](const auto& pair) { return pair.first == subject; });
}

std::vector<SubscriptionInfo> Framework::Subscriptions() {
  std::lock_guard lock(mutex_);
  return subscriptions_;
}

ComPtr<IMsgIdMessageClassObject> Framework::FindMessageClass(const std::u16string& name) {
  std::lock_guard lock(mutex_);
  for (auto it = messageClasses_.rbegin(); it != messageClasses_.rend(); ++it)
    if (it->info.name == name) return ComPtr<IMsgIdMessageClassObject>(it->object);
  return nullptr;
}

HRESULT Framework::GetClassNumber(const GUID* guid, uint32_t* out) {
  if (!guid || !out) return E_POINTER;
  try {
    std::lock_guard lock(mutex_);
    if (auto it = classNumbers_.find(*guid); it != classNumbers_.end()) {
      *out = it->second;
      return S_OK;
    }
    const uint32_t number = kFirstClassNumber + static_cast<uint32_t>(classGuids_.size());
    if (number > kLastClassNumber) {
      *out = 0;
      return E_OUTOFMEMORY;
    }
    classGuids_.push_back(*guid);
    classNumbers_.emplace(*guid, static_cast<uint16_t>(number));
    *out = number;
    return S_OK;
  } catch (const std::bad_alloc&) {
    *out = 0;
    return E_OUTOFMEMORY;
  }
}

HRESULT Framework::GetClassGuid(uint32_t classNumber, const GUID** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::lock_guard lock(mutex_);
  if (classNumber < kFirstClassNumber || classNumber - kFirstClassNumber >= classGuids_.size())
    return E_INVALIDARG;
  *out = &classGuids_[classNumber - kFirstClassNumber];
  return S_OK;
}

HRESULT Framework::SetIdName(uint32_t /*reserved*/, uint32_t id, IQMKString* name) {
  try {
    const std::u16string text = Kymora::TextOf(name);
    if (text.empty()) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    NameId(id, text);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Framework::GetIdName(uint32_t /*reserved*/, uint32_t id, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    std::u16string name;
    {
      std::lock_guard lock(mutex_);
      if (auto it = idNames_.find(id); it != idNames_.end()) {
        name = it->second;
      } else {
        // Not a named message id: the name of the newest class of that type, if any.
        for (auto c = classes_.rbegin(); c != classes_.rend() && name.empty(); ++c)
          if (c->info.typeId == id) name = c->info.name;
      }
    }
    if (name.empty()) return E_INVALIDARG;
    *out = Kymora::MakeString(name);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Framework::GetIdOfName(uint32_t /*reserved*/, IQMKString* name, uint32_t* out) {
  if (!out) return E_POINTER;
  try {
    const std::u16string text = Kymora::TextOf(name);
    if (text.empty()) return S_FALSE;
    std::lock_guard lock(mutex_);
    if (auto it = namedIds_.find(text); it != namedIds_.end()) {
      *out = it->second;
      return S_OK;
    }
    for (auto c = classes_.rbegin(); c != classes_.rend(); ++c) {
      if (c->info.name == text) {
        *out = c->info.typeId;
        return S_OK;
      }
    }
    return S_FALSE;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Framework::RegisterMessageClass(uint32_t /*reserved*/,
                                        IMsgIdMessageClassObject* messageClass) {
  if (!messageClass) return E_POINTER;
  try {
    MessageClassEntry entry{{0, {}}, messageClass};
    const HRESULT hr = messageClass->GetId(0, &entry.info.id);
    if (FAILED(hr)) return hr;
    entry.info.name = MessageClassName(messageClass);
    std::lock_guard lock(mutex_);
    if (!entry.info.name.empty()) NameId(entry.info.id, entry.info.name);
    messageClasses_.push_back(std::move(entry));
    messageClass->AddRef();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void Framework::NameId(uint32_t id, const std::u16string& name) {
  if (auto old = idNames_.find(id); old != idNames_.end()) {
    if (auto back = namedIds_.find(old->second); back != namedIds_.end() && back->second == id)
      namedIds_.erase(back);
  }
  idNames_[id] = name;
  namedIds_[name] = id;
}

std::vector<ClassObjectInfo> Framework::ClassObjects() {
  std::lock_guard lock(mutex_);
  std::vector<ClassObjectInfo> result;
  result.reserve(classes_.size());
  for (const ClassEntry& entry : classes_) result.push_back(entry.info);
  return result;
}

ComPtr<IZEBClassObject> Framework::FindClassObject(uint32_t typeId) {
  std::lock_guard lock(mutex_);
  for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
    if (it->info.typeId == typeId) return ComPtr<IZEBClassObject>(it->object);
  return nullptr;
}

std::vector<ComPtr<IZEBClassObject>> Framework::ClassObjectsOfCategory(const GUID& category) {
  std::lock_guard lock(mutex_);
  std::vector<ComPtr<IZEBClassObject>> result;
  for (const ClassEntry& entry : classes_)
    if (entry.info.category == category) result.emplace_back(entry.object);
  return result;
}

std::vector<MessageClassInfo> Framework::MessageClasses() {
  std::lock_guard lock(mutex_);
  std::vector<MessageClassInfo> result;
  result.reserve(messageClasses_.size());
  for (const MessageClassEntry& entry : messageClasses_) result.push_back(entry.info);
  return result;
}

uint16_t Framework::ClassNumberOf(const GUID& guid) {
  std::lock_guard lock(mutex_);
  const auto it = classNumbers_.find(guid);
  return it == classNumbers_.end() ? 0 : it->second;
}

size_t Framework::ObservationCount() {
  std::lock_guard lock(mutex_);
  return observations_.size();
}

size_t Framework::DropRegistrations() {
  std::vector<ClassEntry> classes;
  std::vector<MessageClassEntry> messageClasses;
  std::vector<IMessageHandler*> trees;
  IMessageHandler* document = nullptr;
  ComPtr<IKymoCommentEx> shown;  // the module's object: released before the module goes
  {
    std::lock_guard lock(mutex_);
    classes.swap(classes_);
    messageClasses.swap(messageClasses_);
    trees.swap(handlerTrees_);
    document = std::exchange(frameworkDocument_, nullptr);
    observations_.clear();
    subscriptions_.clear();
    routed_.clear();
    shown = ComPtr<IKymoCommentEx>::Adopt(std::exchange(shownComment_, nullptr));
  }
  // Outside the lock: a last release may call back into the framework. Newest first, the
  // reverse of registration.
  CommandRegistry::Instance().Drop();
  DropUnitTests();
  if (document) document->Release();
  for (auto it = trees.rbegin(); it != trees.rend(); ++it) (*it)->Release();
  for (auto it = messageClasses.rbegin(); it != messageClasses.rend(); ++it) it->object->Release();
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) it->object->Release();
  return classes.size() + messageClasses.size();
}

}  // namespace zeb
