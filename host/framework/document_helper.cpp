#include "host/framework/document_helper.h"

#include <cstring>
#include <new>
#include <set>
#include <utility>

#include "host/framework/framework_object.h"
#include "host/framework/host_subject.h"

namespace zeb {
namespace {

std::mutex liveMutex;

std::set<const IHostDocument*>& LiveDocuments() {
  static std::set<const IHostDocument*> live;
  return live;
}

// The views framework documents keep open, each held by its document (under liveMutex).
std::set<const IDocView2*>& OpenViews() {
  static std::set<const IDocView2*> open;
  return open;
}

// The view type id a request carries: a 32-bit value of any integer type.
bool ReadViewTypeId(IMessage* message, uint32_t& out) {
  const MsgValue* value = nullptr;
  if (FAILED(message->GetValue(&value)) || !value) return false;
  if (value->valueType != MsgValueType::kId && value->valueType != MsgValueType::kInt32 &&
      value->valueType != MsgValueType::kInt32Alt)
    return false;
  std::memcpy(&out, value->value, sizeof out);
  return true;
}

std::u16string ClassTitle(IZEBClassObject* viewClass) {
  BSTR name = nullptr;
  std::u16string title;
  if (SUCCEEDED(viewClass->GetName(&name)) && name) title.assign(name, SysStringLen(name));
  SysFreeString(name);
  return title;
}

// Whether object answers every interface the view class asks of its documents. A class
// that lists none asks nothing.
HRESULT CheckRequiredInterfaces(IDocViewClass* viewClass, IUnknown* object) {
  ComPtr<IEnumInterface> required;
  if (FAILED(viewClass->GetRequiredInterfaces(required.Out())) || !required) return S_OK;
  const GUID* iid = nullptr;
  // Bounded: an enumerator that never ends must not hang the host.
  for (int i = 0; i < 1024 && required->Next(1, &iid, nullptr) == S_OK; ++i) {
    if (!iid) continue;
    ComPtr<IUnknown> found;
    if (FAILED(object->QueryInterface(*iid, found.OutVoid())) || !found) return E_NOINTERFACE;
  }
  return S_OK;
}

}  // namespace

ComPtr<IZEBCommandHandler> OpenViewCommandHandler(IDocView2* view) {
  if (!view) return nullptr;
  ComPtr<IDocView2> held;
  {
    std::lock_guard lock(liveMutex);
    if (!OpenViews().count(view)) return nullptr;
    held = ComPtr<IDocView2>(view);
  }
  return held.As<IZEBCommandHandler>();
}

// ---- print service and site ----

HRESULT HostPrintService::Print(IZEBPrintout* printout, uint32_t /*flag*/) {
  if (!printout) return E_POINTER;
  CountPrintRequest();
  return E_NOTIMPL;
}

HRESULT HostPrintService::Preview(IZEBPrintout* printout) {
  if (!printout) return E_POINTER;
  CountPrintRequest();
  return E_NOTIMPL;
}

HRESULT HostPrintService::CanPrint(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_FALSE;
  return S_OK;
}

HRESULT HostPrintService::Invoke() { return E_NOTIMPL; }

HRESULT DocumentSite::GetPrintService(IHostPrintService** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = HostPrintService::Create();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DocumentSite::OpenHelpFile(IQMKString* fileName) {
  if (!fileName || !fileName->Chars()) return E_POINTER;
  try {
    RecordHelpRequest(std::u16string(fileName->Chars()));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---- framework document ----

FrameworkDocument::FrameworkDocument(IUnknown* outer, FrameworkDocumentClass* documentClass,
                                     bool option)
    : ComObject(outer),
      class_(documentClass),
      site_(ComPtr<DocumentSite>::Adopt(static_cast<DocumentSite*>(DocumentSite::Create()))),
      option_(option) {
  {
    std::lock_guard lock(liveMutex);
    LiveDocuments().insert(this);
  }
  if (class_) class_->AddDocument(this);
}

FrameworkDocument::~FrameworkDocument() {
  if (class_) class_->RemoveDocument(this);
  Framework::Instance().ForgetSubject(SubjectKey());
  std::lock_guard lock(liveMutex);
  LiveDocuments().erase(this);
}

FrameworkDocument* FrameworkDocument::Find(IUnknown* object) {
  if (!object) return nullptr;
  IHostDocument* host = nullptr;
  if (FAILED(object->QueryInterface(IHostDocument::kIid, reinterpret_cast<void**>(&host))) || !host)
    return nullptr;
  FrameworkDocument* found = nullptr;
  {
    std::lock_guard lock(liveMutex);
    if (LiveDocuments().count(host)) found = static_cast<FrameworkDocument*>(host);
  }
  host->Release();  // the caller holds the object, which holds its framework document
  return found;
}

ComPtr<IZEBCommandHandler> FrameworkDocument::CommandHandler() {
  ComPtr<IZEBCommandHandler> handler;
  if (IUnknown* outer = Outer())
    if (FAILED(outer->QueryInterface(IZEBCommandHandler::kIid, handler.OutVoid()))) handler.Reset();
  return handler;
}

HRESULT FrameworkDocument::GetDocumentSite(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IDocumentSite*>(site_.Get());
  return S_OK;
}

HRESULT FrameworkDocument::QueryCloseView(IDocView2* view, VARIANT_BOOL* out) {
  if (!view || !out) return E_POINTER;
  // The host keeps no view open against its document's will: the answer stays as it is.
  return S_OK;
}

HRESULT FrameworkDocument::CloseView(IDocView2* view) {
  if (!view) return E_POINTER;
  OpenViewEntry closed;
  {
    std::lock_guard lock(mutex_);
    for (auto it = views_.begin(); it != views_.end(); ++it) {
      if (it->view.Get() != view) continue;
      closed = std::move(*it);
      views_.erase(it);
      break;
    }
  }
  if (closed.view) {
    std::lock_guard lock(liveMutex);
    OpenViews().erase(view);
  }
  // Released here, outside the lock: the view's caller still holds it, and its window has
  // gone, so the frame may go.
  return closed.view ? S_OK : S_FALSE;
}

HRESULT FrameworkDocument::ActivateView(IDocView2* view) {
  if (!view) return E_POINTER;
  if (class_) class_->Activate(this);
  return S_OK;
}

HRESULT FrameworkDocument::FireNotification(uint32_t id, const void* data) {
  return FireEightByteNotification(this, id, data);
}

HRESULT FrameworkDocument::AttachObserver(IObserver* observer) {
  if (!observer) return E_POINTER;
  const HRESULT hr = Framework::Instance().AddObservation(SubjectKey(), observer);
  if (FAILED(hr)) return hr;
  observer->ObserveSubject(this);
  return S_OK;
}

HRESULT FrameworkDocument::DetachObserver(IObserver* observer) {
  if (!observer) return E_POINTER;
  return Framework::Instance().RemoveObservation(SubjectKey(), observer);
}

HRESULT FrameworkDocument::Subscribe(IObserver* observer, uint32_t id, uint32_t /*reserved*/) {
  if (!observer) return E_POINTER;
  return Framework::Instance().Subscribe(SubjectKey(), observer, id);
}

HRESULT FrameworkDocument::HandleMessage(IMessage* message) {
  if (!message) return 0;
  uint32_t id = 0;
  if (FAILED(message->GetId(&id)) || id != FixedMessageId::kOpenViewRequest) return 0;
  uint32_t viewTypeId = 0;
  if (!ReadViewTypeId(message, viewTypeId)) return E_INVALIDARG;
  const HRESULT hr = OpenView(viewTypeId);
  return FAILED(hr) ? hr : 1;
}

HRESULT FrameworkDocument::AddChild(IMessageHandler*) { return E_NOTIMPL; }
HRESULT FrameworkDocument::RemoveChild(IMessageHandler*) { return E_NOTIMPL; }
HRESULT FrameworkDocument::SetParent(IMessageHandler*) { return S_OK; }

HRESULT FrameworkDocument::GetOrigin(IMessageHandler** out) {
  if (!out) return S_OK;
  *out = static_cast<IMessageHandler*>(this);
  AddRef();
  return S_OK;
}

bool FrameworkDocument::ShouldHandle(IMessage* message) { return message != nullptr; }

HRESULT FrameworkDocument::ObserveSubject(ISubject*) { return S_OK; }

HRESULT FrameworkDocument::Notify(ISubject*, uint32_t, uint32_t, const void*) {
  ++notifications_;
  return S_OK;
}

HRESULT FrameworkDocument::OpenView(uint32_t viewTypeId) {
  try {
    ComPtr<IZEBClassObject> classObject = Framework::Instance().FindClassObject(viewTypeId);
    if (!classObject) return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<IDocViewClass> viewClass = classObject.As<IDocViewClass>();
    if (!viewClass) return CLASS_E_CLASSNOTAVAILABLE;
    if (IUnknown* outer = Outer()) {
      const HRESULT hr = CheckRequiredInterfaces(viewClass.Get(), outer);
      if (FAILED(hr)) return hr;
    }

    OpenViewEntry entry;
    HRESULT hr =
        viewClass->CreateView(nullptr, static_cast<IHostDocument*>(this), entry.view.Out());
    if (FAILED(hr)) return hr;
    if (!entry.view) return E_FAIL;
    ComPtr<IClientWindow> client = entry.view.As<IClientWindow>();
    if (!client) return E_NOINTERFACE;

    entry.frame = ComPtr<HostFrameSite>::Adopt(
        static_cast<HostFrameSite*>(HostFrameSite::Create(ClassTitle(classObject.Get()))));
    if (!entry.frame->Window()) return E_FAIL;
    {
      std::lock_guard lock(mutex_);
      entry.view->SetIdLow(nextViewId_++);
    }
    HWND window = nullptr;
    hr = client->Create(entry.frame.Get(), &window);
    // A view without a window is let go at once; it never reached the open views.
    if (FAILED(hr)) return hr;
    if (!window) {
      client->Destroy();
      return E_FAIL;
    }
    {
      std::lock_guard live(liveMutex);
      OpenViews().insert(entry.view.Get());
    }
    std::lock_guard lock(mutex_);
    views_.push_back(std::move(entry));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

size_t FrameworkDocument::CloseViews() {
  std::vector<ComPtr<IDocView2>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) open.push_back(it->view);
  }
  size_t closed = 0;
  for (const ComPtr<IDocView2>& view : open) {
    // The view tells this document (CloseView), which forgets it; a view that does not is
    // forgotten here, so that no reference outlives the close.
    if (SUCCEEDED(view->Close(0))) ++closed;
    CloseView(view.Get());
  }
  return closed;
}

HRESULT FrameworkDocument::ActivateOpenView(size_t index) {
  ComPtr<IDocView2> view;
  {
    std::lock_guard lock(mutex_);
    if (index >= views_.size()) return E_INVALIDARG;
    view = views_[index].view;
  }
  return view->Activate();
}

size_t FrameworkDocument::ViewCount() const {
  std::lock_guard lock(mutex_);
  return views_.size();
}

std::vector<HWND> FrameworkDocument::ViewFrames() const {
  std::lock_guard lock(mutex_);
  std::vector<HWND> frames;
  for (const OpenViewEntry& entry : views_) frames.push_back(entry.frame->Window());
  return frames;
}

HRESULT DocumentHelperObject::CreateFrameworkDocument(IUnknown* documentClass,
                                                      IUnknown* /*hostObject*/, IUnknown* outer,
                                                      VARIANT_BOOL option, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!outer) return E_INVALIDARG;
  try {
    *out = FrameworkDocument::CreateAggregated(outer, FrameworkDocumentClass::Find(documentClass),
                                               option != VARIANT_FALSE);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zeb
