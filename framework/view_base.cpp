#include "framework/view_base.h"

#include <cstring>
#include <utility>

#include "platform/com/com_object.h"

namespace {

// InterfaceEnumerator: walks [first, last) of a list that outlives it. Clones share the list
// and keep the object that made the first one (owner_) alive; every one counts in the module.
class InterfaceEnumerator final : public platform::ComObject<InterfaceEnumerator, IEnumInterface> {
 public:
  InterfaceEnumerator(const GUID* const* first, const GUID* const* last,
                      const GUID* const* cursor, IUnknown* owner)
      : first_(first), last_(last), cursor_(cursor), owner_(owner) {}

  HRESULT Next(uint32_t count, const GUID** out, uint32_t* fetched) override {
    if (!out || (count != 1 && !fetched)) return E_POINTER;
    const uint32_t copied = Advance(count);
    for (uint32_t i = 0; i < copied; ++i) out[i] = cursor_[i];
    cursor_ += copied;
    if (fetched) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
  }

  HRESULT Skip(uint32_t count) override {
    const uint32_t skipped = Advance(count);
    cursor_ += skipped;
    return skipped == count ? S_OK : S_FALSE;
  }

  HRESULT Reset() override {
    cursor_ = first_;
    return S_OK;
  }

  HRESULT Clone(IEnumInterface** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    try {
      IUnknown* owner = owner_ ? owner_.Get() : static_cast<IEnumInterface*>(this);
      *out = Create(first_, last_, cursor_, owner);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  // The number of positions that count can move the cursor, the end not passed.
  uint32_t Advance(uint32_t count) const {
    const auto left = static_cast<uint64_t>(last_ - cursor_);
    return count < left ? count : static_cast<uint32_t>(left);
  }

  const GUID* const* first_;
  const GUID* const* last_;
  const GUID* const* cursor_;
  ComPtr<IUnknown> owner_;
};

}  // namespace

HRESULT CreateInterfaceEnumerator(const GUID* const* first, uint32_t count, IEnumInterface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!first && count) return E_POINTER;
  try {
    *out = InterfaceEnumerator::Create(first, first + count, first, nullptr);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// ---- OwlExtClientWindowBase ----

OwlExtClientWindowBase::~OwlExtClientWindowBase() {
  // Neither Destroy nor Close came: the alias wrapper is still ours, and a view window left
  // inside it goes with it, as child objects do.
  delete frameAlias_;
}

TWindow* OwlExtClientWindowBase::ViewWindow() const {
  if (!viewWindow_) return nullptr;
  // A window object deleted by its parent takes its handle with it.
  return GetWindowPtr(viewHandle_) == viewWindow_ ? viewWindow_ : nullptr;
}

HRESULT OwlExtClientWindowBase::Create(IFrameSite* frameSite, HWND* out) {
  if (out) *out = nullptr;
  if (!frameSite || !out) return E_POINTER;
  if (ViewWindow()) return E_FAIL;

  TWindow* alias = nullptr;
  TWindow* window = nullptr;
  try {
    HWND frame = nullptr;
    if (FAILED(frameSite->GetFrameWindow(&frame)) || !frame || !IsWindow(frame)) return E_FAIL;
    // A window destroyed under its object, without Destroy or Close, leaves the object and
    // its alias wrapper behind (the wrapper may still stand on this frame): freed first.
    DeleteViewWindow();
    TWindow* parent = GetWindowPtr(frame);
    if (!parent) parent = alias = new TWindow(frame, module_);

    window = CreateWindow(parent, module_);
    if (!window || !window->Create() || !window->GetHandle()) {
      delete window;
      delete alias;
      return E_FAIL;
    }
    viewWindow_ = window;
    viewHandle_ = window->GetHandle();
    frameAlias_ = alias;
    frameSite_ = frameSite;
    *out = viewHandle_;
    return S_OK;
  } catch (...) {
    const HRESULT hr = QMK::HResultFromException();
    delete window;
    delete alias;
    return hr;
  }
}

void OwlExtClientWindowBase::DeleteViewWindow() {
  if (TWindow* window = ViewWindow()) delete window;
  viewWindow_ = nullptr;
  viewHandle_ = nullptr;
  delete std::exchange(frameAlias_, nullptr);
}

HRESULT OwlExtClientWindowBase::Destroy() {
  // A view window inside a window of the host's own is that window's child object, and goes
  // with it; one inside our alias wrapper is ours.
  if (frameAlias_) {
    DeleteViewWindow();
  } else {
    viewWindow_ = nullptr;
    viewHandle_ = nullptr;
  }
  frameSite_ = nullptr;
  return S_OK;
}

HRESULT OwlExtClientWindowBase::GetFrameSite(IFrameSite** out) {
  if (!out) return E_POINTER;
  *out = frameSite_;
  if (frameSite_) frameSite_->AddRef();
  return S_OK;
}

// ---- DocViewBase ----

DocViewBase::DocViewBase(IDocViewClass* viewClass, IHostDocument* document)
    : viewClass_(viewClass), document_(document) {
  if (viewClass_) viewClass_->ViewOpened(static_cast<IDocView2*>(this));
}

DocViewBase::~DocViewBase() {
  if (viewClass_) viewClass_->ViewClosed(static_cast<IDocView2*>(this));
  document_.Reset();
  viewClass_.Reset();
}

HRESULT DocViewBase::QueryViewInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IView::kIid || iid == IDocView::kIid ||
      iid == IDocView2::kIid) {
    *out = static_cast<IDocView2*>(this);
  } else if (iid == IObserver::kIid) {
    *out = static_cast<IObserver*>(this);
  } else if (iid == IZEBCommandHandler::kIid) {
    *out = static_cast<IZEBCommandHandler*>(this);
  } else if (iid == IMessageHandler::kIid) {
    *out = static_cast<IMessageHandler*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  InternalAddRef();
  return S_OK;
}

HRESULT DocViewBase::GetTitle(BSTR* /*inOut*/) { return S_FALSE; }

HRESULT DocViewBase::QueryClose(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_TRUE;
  if (document_) document_->QueryCloseView(static_cast<IDocView2*>(this), out);
  return S_OK;
}

void DocViewBase::ReleaseDocument() {
  // Taken out first: the document's answer may reach this view again.
  ComPtr<IHostDocument> document = std::move(document_);
  if (document) document->CloseView(static_cast<IDocView2*>(this));
}

HRESULT DocViewBase::Close(uint32_t /*flags*/) {
  ReleaseDocument();
  return S_OK;
}

HRESULT DocViewBase::SetIdLow(uint32_t id) {
  idLow_ = id;
  return S_OK;
}

HRESULT DocViewBase::GetIdLow(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = idLow_;
  return S_OK;
}

HRESULT DocViewBase::GetViewId(ZEBViewId* out) {
  if (!out) return E_POINTER;
  out->typeId = 0;
  out->instance = idHigh_ << 16 | (idLow_ & 0xFFFFu);
  if (!viewClass_) return E_UNEXPECTED;
  return viewClass_->GetTypeId(&out->typeId);
}

HRESULT DocViewBase::Activate() {
  if (ComPtr<IHostViewClass> host = viewClass_.As<IHostViewClass>())
    host->OnViewActivated(static_cast<IDocView2*>(this));
  if (document_) document_->ActivateView(static_cast<IDocView2*>(this));
  return S_OK;
}

HRESULT DocViewBase::GetViewClass(IDocViewClass** out) {
  if (!out) return S_OK;
  *out = viewClass_.Get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

HRESULT DocViewBase::GetDocument(IHostDocument** out) {
  if (!out) return S_OK;
  *out = document_.Get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

HRESULT DocViewBase::GetIdHigh(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = idHigh_;
  return S_OK;
}

HRESULT DocViewBase::SetIdHigh(uint32_t id) {
  idHigh_ = id;
  return S_OK;
}

// ---- DocWindowViewBase ----

DocWindowViewBase::DocWindowViewBase(IDocViewClass* viewClass, IHostDocument* document,
                                     TModule* module)
    : OwlExtClientWindowBase(module), DocViewBase(viewClass, document) {}

HRESULT DocWindowViewBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IClientWindow::kIid) {
    *out = static_cast<IClientWindow*>(this);
    InternalAddRef();
    return S_OK;
  }
  return QueryViewInterface(iid, out);
}

HRESULT DocWindowViewBase::QueryClose(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  try {
    TWindow* window = ViewWindow();
    const bool canClose = !window || window->CanClose();
    *out = canClose ? VARIANT_TRUE : VARIANT_FALSE;
    if (!canClose) return S_FALSE;
    if (IHostDocument* document = Document())
      document->QueryCloseView(static_cast<IDocView2*>(this), out);
    return *out ? S_OK : S_FALSE;
  } catch (...) {
    *out = VARIANT_FALSE;
    return QMK::HResultFromException();
  }
}

HRESULT DocWindowViewBase::Close(uint32_t flags) {
  if (Closing()) return S_OK;
  // The frame or the document may let go of this object while it closes.
  ComPtr<IDocView2> self(static_cast<IDocView2*>(this));
  // Set while the frame site is asked, so that a frame that closes its view from inside
  // RequestClose is answered at once instead of being asked again.
  SetClosing();
  if (IFrameSite* site = FrameSite()) {
    const HRESULT hr = site->RequestClose(flags);
    if (hr != S_OK) {
      ClearClosing();
      return hr;
    }
  }
  ForgetFrameSite();
  DeleteViewWindow();
  ReleaseDocument();
  return S_OK;
}

// ---- OwlDocViewClassBase ----

OwlDocViewClassBase::OwlDocViewClassBase(const QMK::String& name, const GUID* category,
                                         uint32_t value, const char16_t* description)
    : name_(name),
      description_(description && *description ? QMK::String(description) : name),
      category_(category),
      value_(value) {
  // Held while the helper, which may call back into its outer object, is made.
  InternalAddRef();
  if (IZEBObjectFactory* factory = FrameworkFactory()) {
    ComPtr<IViewClassHelper> helper;
    if (SUCCEEDED(factory->GetClassObject(IViewClassHelper::kTypeId, IViewClassHelper::kIid,
                                          helper.OutVoid())) &&
        helper) {
      IUnknown* inner = nullptr;
      if (SUCCEEDED(helper->CreateInstance(static_cast<IDocViewClass*>(this),
                                                  IID_IUnknown,
                                                  reinterpret_cast<void**>(&inner))))
        viewClassHelper_ = ComPtr<IUnknown>::Adopt(inner);
      else if (inner)
        inner->Release();
    }
  }
  InternalReleaseStatic();
}

OwlDocViewClassBase::~OwlDocViewClassBase() {
  viewClassHelper_.Reset();
  description_.ReleaseRep();
  name_.ReleaseRep();
  classHandler_.handler.Reset();
}

HRESULT OwlDocViewClassBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IUnknown::kIid || iid == IZEBClassObject::kIid || iid == IViewClass::kIid ||
      iid == IDocViewClass::kIid) {
    *out = static_cast<IDocViewClass*>(this);
    InternalAddRef();
    return S_OK;
  }
  if (!viewClassHelper_) return E_NOINTERFACE;
  return viewClassHelper_->QueryInterface(iid, out);
}

HRESULT OwlDocViewClassBase::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = category_;
  return S_OK;
}

HRESULT OwlDocViewClassBase::GetName(BSTR* inOut) {
  if (!inOut) return E_POINTER;
  return (description_.IsEmpty() ? name_ : description_).Rep()->GetBstr(inOut);
}

HRESULT OwlDocViewClassBase::IsCategory(const GUID* category) {
  if (!category || !category_) return S_FALSE;
  if (category == category_ || std::memcmp(category, category_, sizeof(GUID)) == 0) return S_OK;
  return S_FALSE;
}

HRESULT OwlDocViewClassBase::GetClassName(BSTR* inOut) {
  if (!inOut) return E_POINTER;
  return name_.Rep()->GetBstr(inOut);
}

HRESULT OwlDocViewClassBase::GetModuleInstance(HINSTANCE* out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT OwlDocViewClassBase::GetValue(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = value_;
  return S_OK;
}

HRESULT OwlDocViewClassBase::Connect() {
  HRESULT result = S_OK;
  {
    ComPtr<IHostViewClass> host;
    if (SUCCEEDED(QueryInterface(IHostViewClass::kIid, host.OutVoid())) && host)
      host->OnClassConnected();
    else
      result = E_NOINTERFACE;
  }
  ComPtr<IZEBCommandHandler> handler;
  if (SUCCEEDED(QueryInterface(IZEBCommandHandler::kIid, handler.OutVoid())) && handler)
    ConnectMessages(handler.Get());
  return result;
}

HRESULT OwlDocViewClassBase::ViewOpened(IDocView2* /*view*/) {
  ++openViews_;
  return S_OK;
}

HRESULT OwlDocViewClassBase::ViewClosed(IDocView2* /*view*/) {
  // A view class is never told of more closes than opens; a stray call does not wrap.
  if (openViews_) --openViews_;
  return S_OK;
}

HRESULT OwlDocViewClassBase::GetOpenViewCount(uint32_t /*reserved*/, uint32_t* out) {
  if (!out) return E_POINTER;
  *out = openViews_;
  return S_OK;
}

HRESULT OwlDocViewClassBase::ConnectMessages(IZEBCommandHandler* /*handler*/) { return S_OK; }
