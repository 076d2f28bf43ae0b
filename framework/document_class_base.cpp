/*
 * Implements the class object behind a kind of client document: it describes the documents by
 * name, ids and flags, and routes commands. The constructor asks the framework for a companion
 * class object, which then answers the interfaces this one lacks and gets the first chance at each
 * command. ConnectCommandHandler must run before the derived class can register its commands,
 * because it is what passes the command handler on to OnCommandHandler. Without a framework
 * factory the object still works, from its own event table alone.
 */
#include "framework/document_class_base.h"

#include <cstring>

#include "framework/framework_access.h"

ZEBDocumentClassBase::ZEBDocumentClassBase(const char16_t* name, const GUID* persistClassId,
                                           const GUID* category, uint32_t typeId,
                                           uint32_t flags, uint32_t helperFlag)
    : name_(name),
      persistClassId_(persistClassId),
      category_(category),
      typeId_(typeId),
      flags_(flags) {
  // Holds a count while this is handed to the framework below: a passing AddRef and Release on the
  // count of 0 would otherwise delete the half-built object. The call at the end of the
  // constructor takes it back.
  InternalAddRef();
  if (IZEBObjectFactory* factory = FrameworkFactory()) {
    ComPtr<IDocumentClassHelper> helper;
    if (SUCCEEDED(factory->GetClassObject(IDocumentClassHelper::kTypeId,
                                          IDocumentClassHelper::kIid, helper.OutVoid())) &&
        helper)
      helper->CreateFrameworkClass(frameworkClass_.Out(), static_cast<ICustomDocClass*>(this),
                                   helperFlag);
  }
  if (frameworkClass_) {
    IHostDocumentClass* host = nullptr;
    if (SUCCEEDED(frameworkClass_->QueryInterface(IHostDocumentClass::kIid,
                                                  reinterpret_cast<void**>(&host))) &&
        host) {
      host->Release();  // kept as part of the framework class, which is held
      documentClassHost_ = host;
    }
  }
  InternalReleaseStatic();
}

ZEBDocumentClassBase::~ZEBDocumentClassBase() {
  // Runs before the members' own destruction to fix the order: commands and handler go first, and
  // the borrowed host pointer is cleared before the framework class that keeps it valid is
  // released.
  commands_.RemoveRange(0, commands_.Count());
  classHandler_.handler.Reset();
  documentClassHost_ = nullptr;
  frameworkClass_.Reset();
}

HRESULT ZEBDocumentClassBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is answered with the ICustomDocClass pointer, because several bases carry an IUnknown
  // and COM identity needs the same one each time.
  if (iid == IUnknown::kIid || iid == IZEBClassObject::kIid || iid == ICustomDocClass::kIid)
    *out = static_cast<ICustomDocClass*>(this);
  else if (iid == IZEBCommandHandler::kIid)
    *out = static_cast<IZEBCommandHandler*>(this);
  else if (iid == IMessageHandler::kIid)
    *out = static_cast<IMessageHandler*>(this);
  else if (iid == IObserver::kIid)
    *out = static_cast<IObserver*>(this);
  else if (frameworkClass_)
    return frameworkClass_->QueryInterface(iid, out);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT ZEBDocumentClassBase::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = typeId_;
  return S_OK;
}

HRESULT ZEBDocumentClassBase::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = category_;
  return S_OK;
}

HRESULT ZEBDocumentClassBase::IsCategory(const GUID* category) {
  // Equal pointers settle it without reading the GUID, so null matches a class without a category.
  // Otherwise the contents are compared, since a caller may hold its own copy of the GUID.
  if (category == category_) return S_OK;
  if (category && category_ && std::memcmp(category, category_, sizeof(GUID)) == 0) return S_OK;
  return S_FALSE;
}

HRESULT ZEBDocumentClassBase::GetDocumentTypeName(BSTR* inOut) {
  // A string already in *inOut is freed and replaced, so callers must pass null or a valid BSTR,
  // not an uninitialized variable. An empty name yields null.
  if (!inOut) return S_OK;
  if (*inOut) SysFreeString(*inOut);
  *inOut = name_.IsEmpty() ? nullptr : SysAllocString(name_.CStr());
  return S_OK;
}

HRESULT ZEBDocumentClassBase::GetFlags(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = flags_;
  return S_OK;
}

HRESULT ZEBDocumentClassBase::ConnectCommandHandler(void* hostArgument) {
  // The reference lasts only for this call, so OnCommandHandler must take its own to keep the
  // handler. Its result is not passed on.
  ComPtr<IZEBCommandHandler> handler;
  if (SUCCEEDED(QueryInterface(IZEBCommandHandler::kIid, handler.OutVoid())) && handler)
    OnCommandHandler(handler.Get(), hostArgument);
  return S_OK;
}

HRESULT ZEBDocumentClassBase::GetPersistClassId(const GUID** out) {
  if (!out) return E_POINTER;
  *out = persistClassId_;
  return S_OK;
}

ComPtr<IZEBCommandHandler> ZEBDocumentClassBase::FrameworkCommands() const {
  ComPtr<IZEBCommandHandler> handler;
  if (documentClassHost_ &&
      (FAILED(documentClassHost_->QueryInterface(IZEBCommandHandler::kIid, handler.OutVoid()))))
    handler.Reset();
  return handler;
}

HRESULT ZEBDocumentClassBase::ExecuteCommand(uint32_t id) {
  if (ComPtr<IZEBCommandHandler> framework = FrameworkCommands())
    if (framework->ExecuteCommand(id) == S_OK) return S_OK;
  return ZEBEventHandlerBase::ExecuteCommand(id);
}

HRESULT ZEBDocumentClassBase::UpdateCommandUI(uint32_t id, ICommandUI* ui) {
  if (ComPtr<IZEBCommandHandler> framework = FrameworkCommands())
    if (framework->UpdateCommandUI(id, ui) == S_OK) return S_OK;
  return ZEBEventHandlerBase::UpdateCommandUI(id, ui);
}

HRESULT ZEBDocumentClassBase::HandleCommand(uint32_t id, uint32_t kind, void* object,
                                            uint64_t value) {
  if (ComPtr<IZEBCommandHandler> framework = FrameworkCommands())
    if (framework->HandleCommand(id, kind, object, value) == S_OK) return S_OK;
  return ZEBEventHandlerBase::HandleCommand(id, kind, object, value);
}

uint32_t DocumentClassTypeId(const GUID& guid) {
  uint32_t number = 0;
  if (IMsgIdService* ids = MsgIdService())
    if (FAILED(ids->GetClassNumber(&guid, &number))) number = 0;
  // Only the low 16 bits of the class number survive, moved to the upper half: 0x0012 becomes
  // 0x00120000, leaving the low half free.
  return (number & 0xFFFF) << 16;
}
