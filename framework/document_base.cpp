/*
 * Implements the base classes that stand between the module's documents and the framework.
 * ZEBEventHandlerT<1> runs messages and notifications through its table; ZEBDocument adds a
 * framework document made in the constructor and forwards to it what it does not answer itself.
 * KymoChildDocument further collects services from the host's data document. Most interface
 * pointers cached here carry no reference, so they are good only as long as the counted framework
 * document, data document or host object behind them lives.
 */
#include "framework/document_base.h"

#include "framework/framework_access.h"

// ---- ZEBEventHandlerT<1> ----

ZEBEventHandlerT<1>::ZEBEventHandlerT() { ObserverRegistry(); }

// Takes the observer out of the registry while the object is still whole, so the registry keeps no
// pointer to a destroyed one. Without a registry there is nothing to undo.
ZEBEventHandlerT<1>::~ZEBEventHandlerT() {
  if (IObserverRegistry* registry = ObserverRegistry())
    registry->RemoveObserver(static_cast<IObserver*>(this));
  // The handler part leaves its tree in its own destructor.
}

HRESULT ZEBEventHandlerT<1>::ObserveSubject(ISubject* subject) {
  // A null subject is no error: S_FALSE says that nothing was registered.
  if (!subject) return S_FALSE;
  RegisterAction action(subject, static_cast<IObserver*>(this));
  ForEachTableEntry(action);
  return S_OK;
}

HRESULT ZEBEventHandlerT<1>::Notify(ISubject* /*subject*/, uint32_t id, uint32_t dataSize,
                                    const void* data) {
  // A handler's failure is the answer (a data change the user refused); the rest is S_OK.
  const HRESULT hr = NotifyTable(id, data, dataSize);
  // Success codes are flattened: an S_FALSE from the table goes out as S_OK, while a failure
  // passes unchanged.
  return FAILED(hr) ? hr : S_OK;
}

// The result is a handled flag rather than a usual status: 1 means handled, 0 means that the
// caller may try elsewhere. The own table comes before the children, so a message it handles does
// not reach them.
HRESULT ZEBEventHandlerT<1>::HandleOwnMessage(IMessage* message) {
  if (!message || !ShouldHandle(message)) return 0;
  if (DispatchToTable(message) == 1) return 1;
  return OfferToChildren(message) == 1 ? 1 : 0;
}

HRESULT ZEBEventHandlerT<1>::HandleMessage(IMessage* message) { return HandleOwnMessage(message); }

// ---- ZEBDocument ----

namespace {

// Stores a new BSTR of text in *inOut, freeing the one there; an empty text leaves null.
HRESULT StoreName(BSTR* inOut, const QMK::String& text) {
  if (!inOut) return S_OK;
  // The old value is freed, so the caller must pass in null or a valid BSTR, not an uninitialised
  // pointer.
  if (*inOut) SysFreeString(*inOut);
  *inOut = text.IsEmpty() ? nullptr : SysAllocString(text.CStr());
  return S_OK;
}

// The interface I of object, without a reference: its owner keeps it alive.
template <class I>
I* QueryUncounted(IUnknown* object) {
  if (!object) return nullptr;
  I* found = nullptr;
  if (FAILED(object->QueryInterface(I::kIid, reinterpret_cast<void**>(&found))) || !found)
    return nullptr;
  // Gives back the reference QueryInterface added. Callers must not release the result, and must
  // drop it before the object goes away.
  found->Release();
  return found;
}

constexpr IID kRefusedDocumentIid = MakeGuid("{C60D5F9C-196E-4750-9450-251C268422D2}");

}  // namespace

// Makes the framework document as the counterpart of this one. When the factory or the helper
// cannot be had, frameworkDocument_ stays null and the other methods work without it.
ZEBDocument::ZEBDocument(void* /*reserved*/, IUnknown* hostObject, ICustomDocClass* documentClass,
                         uint32_t flags)
    : flags_(flags), documentClass_(documentClass) {
  hostObjectDocument_ = QueryUncounted<IHostDocument>(hostObject);
  if (documentClass_) documentClassHost_ = documentClass_.As<IHostDocumentClass>();

  // Held while the framework document, which may call back into us, is made.
  InternalAddRef();
  if (IZEBObjectFactory* factory = FrameworkFactory()) {
    ComPtr<IDocumentHelper> helper;
    if (SUCCEEDED(factory->GetClassObject(IDocumentHelper::kTypeId, IDocumentHelper::kIid,
                                          helper.OutVoid())) &&
        helper) {
      // Bit 30 of the flags, 0x40000000, decides the option handed to the framework.
      const VARIANT_BOOL option = (flags & (1u << 30)) ? VARIANT_TRUE : VARIANT_FALSE;
      helper->CreateFrameworkDocument(documentClass_.Get(), hostObject,
                                      static_cast<ICustomDocument*>(this), option,
                                      frameworkDocument_.Out());
    }
  }
  // Undoes the count taken above without deleting. With no other holder the count goes from 1 to
  // 0, and InternalRelease() would then delete the object inside its own constructor.
  InternalReleaseStatic();
}

ZEBDocument::~ZEBDocument() {
  documentClassHost_.Reset();
  documentClass_.Reset();
  name_.ReleaseRep();
  label_.ReleaseRep();
  // From here on the uncounted interfaces cached by FromFramework() may point to a dead object, so
  // nothing may use them after this.
  frameworkDocument_.Reset();
}

// Answers the document's own interfaces first and leaves the others to the framework document, so
// the two look like one object to the asker. IUnknown and both document interfaces give the same
// pointer.
HRESULT ZEBDocument::QueryDocumentInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IUnknown::kIid || iid == ICustomDocument::kIid || iid == ICustomDocument2::kIid) {
    *out = static_cast<ICustomDocument2*>(this);
  } else if (iid == IMessageHandler::kIid) {
    *out = static_cast<IMessageHandler*>(this);
  } else if (iid == IZEBCommandHandler::kIid) {
    *out = static_cast<IZEBCommandHandler*>(this);
  } else if (iid == IObserver::kIid) {
    *out = static_cast<IObserver*>(this);
  } else if (iid == kRefusedDocumentIid || !frameworkDocument_) {
    // This one interface is refused even when the framework document would offer it. Without a
    // framework document, as while the constructor is still making it, other foreign interfaces
    // are refused too.
    return E_NOINTERFACE;
  } else {
    // Returns directly because the framework document's QueryInterface counts its own reference;
    // the AddRef() below is for the interfaces of this object.
    return frameworkDocument_->QueryInterface(iid, out);
  }
  AddRef();
  return S_OK;
}

template <class I>
I* ZEBDocument::FromFramework(I*& cache) {
  // A failed lookup leaves the cache null, so the next call asks again; a found interface is kept
  // without a reference.
  if (!cache) cache = QueryUncounted<I>(frameworkDocument_.Get());
  return cache;
}

HRESULT ZEBDocument::GetName(BSTR* inOut) { return StoreName(inOut, name_); }

HRESULT ZEBDocument::IsEnabled(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_TRUE;
  return S_OK;
}

HRESULT ZEBDocument::Close() {
  ReleaseCountedOrigin();
  SetOrigin(nullptr, false);
  return S_OK;
}

HRESULT ZEBDocument::GetExtension(IUnknown** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT ZEBDocument::GetFlags(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = flags_;
  return S_OK;
}

HRESULT ZEBDocument::GetHostInterface(IUnknown** out) {
  if (!out) return E_POINTER;
  // Looked up on first use from the host document. A missing interface still answers S_OK with a
  // null pointer, so callers must check *out.
  if (!hostInterface_) hostInterface_ = QueryUncounted<IKymoHostInterface>(hostObjectDocument_);
  *out = hostInterface_;
  // The cached pointer is uncounted, but the caller will release what it receives, so it gets a
  // reference of its own.
  if (*out) (*out)->AddRef();
  return S_OK;
}

HRESULT ZEBDocument::GetPersistObject(uint32_t, uint32_t, int32_t* outValue, void** out) {
  if (outValue) *outValue = 0;
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT ZEBDocument::SetLabel(uint32_t, IQMKString* label) {
  // Exceptions must not cross the interface boundary; a throw while taking the label becomes an
  // HRESULT.
  try {
    label_ = label;
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT ZEBDocument::GetLabel(uint32_t, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = label_.AddRefRep();
  return S_OK;
}

HRESULT ZEBDocument::GetTag(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = tag_;
  return S_OK;
}

HRESULT ZEBDocument::SetTag(uint32_t tag) {
  tag_ = tag;
  return S_OK;
}

HRESULT ZEBDocument::HandleMessage(IMessage* message) {
  if (!message) return 0;
  // The document's own handlers come first; the framework sees just what they left unhandled, and
  // its answer is then the result.
  if (HandleOwnMessage(message) == 1) return 1;
  if (IMessageHandler* framework = FromFramework(frameworkHandler_))
    return framework->HandleMessage(message);
  return 0;
}

HRESULT ZEBDocument::ObserveSubject(ISubject* subject) {
  // The framework registers first, and its result is dropped; the answer tells only about this
  // object's own registration.
  if (IObserver* framework = FromFramework(frameworkObserver_)) framework->ObserveSubject(subject);
  return ZEBEventHandlerT<1>::ObserveSubject(subject);
}

HRESULT ZEBDocument::Notify(ISubject* subject, uint32_t id, uint32_t dataSize, const void* data) {
  // The framework hears of the change before the own table does, even of one the table goes on to
  // refuse. Its result is ignored, so a refusal can come only from the table.
  if (IObserver* framework = FromFramework(frameworkObserver_))
    framework->Notify(subject, id, dataSize, data);
  return ZEBEventHandlerT<1>::Notify(subject, id, dataSize, data);
}

IHostDocument* ZEBDocument::GetHostDocument() { return FromFramework(hostDocument_); }

IUnknown* ZEBDocument::GetDocumentSite() {
  // Cached after the first success. On failure the pointer is put back to null, whatever the call
  // stored, so a later call tries again.
  if (!documentSite_)
    if (IHostDocument* host = GetHostDocument())
      if (FAILED(host->GetDocumentSite(&documentSite_))) documentSite_ = nullptr;
  return documentSite_;
}

void ZEBDocument::FireNotification(const NotificationRecord& record) {
  // Without a framework subject the notification is silently dropped.
  if (ISubject* subject = FromFramework(frameworkSubject_))
    subject->FireNotification(record.id, record.data);
}

// ---- KymoChildDocument ----

KymoChildDocument::KymoChildDocument(void* reserved, IUnknown* hostObject,
                                     ICustomDocClass* documentClass, uint32_t flags)
    : ZEBDocument(reserved, hostObject, documentClass, flags) {
  if (hostObject) {
    // Unlike the services taken from it, the data document is held with a reference until Close()
    // or destruction.
    dataDocument_ = ComPtr<IUnknown>(hostObject).As<IKymoDataDocument>();
    // A host object that is no data document gives a document without services.
    if (dataDocument_) ObtainServices();
  }
}

// Needs dataDocument_ to be set. A service whose getter fails keeps its earlier value, and the
// rest are still fetched.
void KymoChildDocument::ObtainServices() {
  IKymoDataDocument* data = dataDocument_.Get();
  // Each service lives as long as the data document: kept without a reference.
  auto uncounted = [](auto* object) {
    // The getter's reference is given back at once; a null object passes through as null.
    if (object) object->Release();
    return object;
  };
  IRecordingObject* recording = nullptr;
  if (SUCCEEDED(data->GetRecordingObject(&recording))) recordingObject_ = uncounted(recording);
  IUnknown* object = nullptr;
  if (SUCCEEDED(data->GetService21(&object)) && object) {
    service21_ = QueryUncounted<IDocumentService21>(object);
    // Two references are involved: QueryUncounted() returned the one on the specific interface,
    // and this returns the getter's.
    object->Release();
  }
  // Cleared before each getter, so that one which succeeds without storing anything yields null
  // and not the previous service.
  object = nullptr;
  if (SUCCEEDED(data->GetService52(&object))) service52_ = uncounted(object);
  object = nullptr;
  if (SUCCEEDED(data->GetService50(&object))) service50_ = uncounted(object);
  object = nullptr;
  if (SUCCEEDED(data->GetService51(&object))) service51_ = uncounted(object);
  object = nullptr;
  if (SUCCEEDED(data->GetService8(&object))) service8_ = uncounted(object);
  object = nullptr;
  if (SUCCEEDED(data->GetService65(0, &object))) service65_ = uncounted(object);
  // These two are further interfaces of services fetched above, so they must come last; a missing
  // service gives null here.
  service8Channels_ = QueryUncounted<ISelectionChannels>(service8_);
  recordingData_ = QueryUncounted<IRecordingData>(recordingObject_);
}

// Clears without releasing, since no references are held; a Release() here would take away one
// that belongs to somebody else.
void KymoChildDocument::ForgetServices() {
  recordingObject_ = nullptr;
  service21_ = nullptr;
  service52_ = nullptr;
  service50_ = nullptr;
  service51_ = nullptr;
  service8_ = nullptr;
  service65_ = nullptr;
  service8Channels_ = nullptr;
  recordingData_ = nullptr;
}

HRESULT KymoChildDocument::Close() {
  // The services are only valid while the data document lives.
  ForgetServices();
  dataDocument_.Reset();
  return ZEBDocument::Close();
}
