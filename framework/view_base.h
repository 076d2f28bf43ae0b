// The module's side of the host's views: the view object that puts an OWL window into a host
// frame (OwlExtClientWindowBase, DocViewBase, DocWindowViewBase), the view class object that
// makes view objects (OwlDocViewClassBase), their templates per view (ZEBOwlDocView<X>,
// ZEBOwlDocViewClass<V>) and an interface-id enumerator. The seven analysis views build on it.
//
//   auto* psthClass = new ZEBOwlDocViewClass<ZEBOwlDocView<PSTHView>>(module, &kCategory, 1,
//                                                                      nullptr);
//   FrameworkFactory()->RegisterClassObject(psthClass);   // the framework holds it
#pragma once

#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "framework/framework_access.h"
#include "framework/message_handler.h"
#include "framework/msg_id.h"
#include "framework/proxy_event_handler.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_view.h"

// CreateInterfaceEnumerator(): *out a new enumerator over the count interface ids from first
// (an array that outlives every enumerator over it), with one reference. E_POINTER for a null
// out place, or a null array with ids to walk; E_OUTOFMEMORY when none can be made.
HRESULT CreateInterfaceEnumerator(const GUID* const* first, uint32_t count, IEnumInterface** out);

// OwlExtClientWindowBase: IClientWindow over one OWL window of the module, a child of the
// host's frame. The window object is owned here from Create until Destroy or Close; the frame
// site is kept without a reference (the host keeps it while the window lives). The final
// class supplies IUnknown.
class OwlExtClientWindowBase : public IClientWindow {
 public:
  HRESULT Create(IFrameSite* frameSite, HWND* out) override;
  HRESULT Destroy() override;
  HRESULT GetFrameSite(IFrameSite** out) override;

  // CreateWindow(): the concrete view object's OWL window, a child of parent, not yet
  // created; null when it cannot make one. Ownership passes to this object.
  virtual TWindow* CreateWindow(TWindow* parent, TModule* module) = 0;

  // ViewWindow(): the OWL view window, null before Create and after Destroy or Close, and
  // once its window is gone: destroyed by the host, or deleted with an OWL parent.
  TWindow* ViewWindow() const;
  TModule* Module() const { return module_; }
  bool Closing() const { return closing_ != 0; }

 protected:
  explicit OwlExtClientWindowBase(TModule* module) : module_(module) {}
  virtual ~OwlExtClientWindowBase();

  // Deletes the view window object (when this object still owns it) and the frame's alias
  // wrapper made for it, and forgets both.
  void DeleteViewWindow();
  void ForgetFrameSite() { frameSite_ = nullptr; }
  IFrameSite* FrameSite() const { return frameSite_; }
  void SetClosing() { closing_ = 1; }
  void ClearClosing() { closing_ = 0; }

 private:
  TModule* module_;
  IFrameSite* frameSite_ = nullptr;
  // The view window is found again through its handle, so that a window object that its
  // parent deleted is never touched; viewWindow_ is only compared, never used unchecked.
  TWindow* viewWindow_ = nullptr;
  HWND viewHandle_ = nullptr;
  // The wrapper over the frame's handle made by Create when OWL had no window for it; owned.
  TWindow* frameAlias_ = nullptr;
  uint8_t closing_ = 0;
};

// DocViewBase: the host's view object: the view class and the document it belongs to (both
// held) and the two-part view id. The class counts it open from construction to destruction.
class DocViewBase : public IDocView2,
                    public ZEBProxyEventHandlerBase,
                    public QMK::CComObjectRoot {
 public:
  // The view's part of an interface map: the three view IIDs (one pointer), IObserver,
  // IZEBCommandHandler and IMessageHandler; E_NOINTERFACE for others (*out null).
  HRESULT QueryViewInterface(REFIID iid, void** out);

  HRESULT GetTitle(BSTR* inOut) override;
  HRESULT QueryClose(VARIANT_BOOL* out) override;
  HRESULT Close(uint32_t flags) override;
  HRESULT SetIdLow(uint32_t id) override;
  HRESULT GetIdLow(uint32_t* out) override;
  HRESULT GetViewId(ZEBViewId* out) override;
  HRESULT Activate() override;
  HRESULT GetViewClass(IDocViewClass** out) override;
  HRESULT GetDocument(IHostDocument** out) override;
  HRESULT GetIdHigh(uint32_t* out) override;
  HRESULT SetIdHigh(uint32_t id) override;

  IDocViewClass* ViewClass() const { return viewClass_.Get(); }
  IHostDocument* Document() const { return document_.Get(); }

 protected:
  // Holds both and tells the view class that a view opened.
  DocViewBase(IDocViewClass* viewClass, IHostDocument* document);
  // Tells the view class that the view went, then lets go of document and view class.
  ~DocViewBase() override;

  // Tells the document the view closes (document slot 15), then lets it go.
  void ReleaseDocument();

 private:
  ComPtr<IDocViewClass> viewClass_;
  ComPtr<IHostDocument> document_;
  uint32_t idLow_ = 0;
  uint32_t idHigh_ = 0;
};

// DocWindowViewBase: the view object with its window: the base of every ZEBOwlDocView<X>.
// IUnknown: IClientWindow at the object, then DocViewBase's map; the count starts at 0.
class DocWindowViewBase : public OwlExtClientWindowBase, public DocViewBase {
 public:
  DocWindowViewBase(IDocViewClass* viewClass, IHostDocument* document, TModule* module);
  ~DocWindowViewBase() override = default;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  // The window's CanClose first, then the document's say.
  HRESULT QueryClose(VARIANT_BOOL* out) override;
  // Asks the frame site first; then the window goes and the document is told and let go.
  HRESULT Close(uint32_t flags) override;
};

// OwlDocViewClassBase: the view class object, aggregating the framework's view-class helper,
// which answers every IID the class does not. The derived class supplies the type id, the
// module instance, the views and the required interfaces. The count starts at 0.
class OwlDocViewClassBase : public IDocViewClass, public QMK::CComObjectRoot {
 public:
  // category points to a static GUID; description null or empty: the display name is name.
  OwlDocViewClassBase(const QMK::String& name, const GUID* category, uint32_t value,
                      const char16_t* description);
  ~OwlDocViewClassBase() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  HRESULT GetCategory(const GUID** out) override;
  // The display name.
  HRESULT GetName(BSTR* inOut) override;
  HRESULT IsCategory(const GUID* category) override;
  HRESULT GetClassName(BSTR* inOut) override;
  // Base: null and E_NOTIMPL.
  HRESULT GetModuleInstance(HINSTANCE* out) override;
  HRESULT GetValue(uint32_t* out) override;
  // The helper's OnClassConnected, then ConnectMessages with the class's command handler.
  // E_NOINTERFACE when the helper is missing (the messages are still connected).
  HRESULT Connect() override;
  HRESULT ViewOpened(IDocView2* view) override;
  HRESULT ViewClosed(IDocView2* view) override;
  HRESULT GetOpenViewCount(uint32_t reserved, uint32_t* out) override;
  // Base: nothing.
  HRESULT ConnectMessages(IZEBCommandHandler* handler) override;

  const QMK::String& Name() const { return name_; }
  const QMK::String& Description() const { return description_; }
  IUnknown* ViewClassHelper() const { return viewClassHelper_.Get(); }
  ClassMessageHandlerRecord& ClassHandler() { return classHandler_; }
  uint32_t OpenViews() const { return openViews_; }

 private:
  ClassMessageHandlerRecord classHandler_;
  QMK::String name_;
  QMK::String description_;
  ComPtr<IUnknown> viewClassHelper_;  // the inner object's non-delegating IUnknown
  const GUID* category_;
  uint32_t value_;
  uint32_t openViews_ = 0;
};

// ZEBOwlDocView<X>: the view object of view window X. X is a TWindow and a
// ZEBCppEventHandler, built with (parent, view class, IDocView2 of this object, document,
// module), and has a static GetViewName(). The window is reached through the base only, so
// nothing here outlives its deletion.
template <class X>
class ZEBOwlDocView : public DocWindowViewBase {
 public:
  ZEBOwlDocView(IDocViewClass* viewClass, IHostDocument* document, TModule* module)
      : DocWindowViewBase(viewClass, document, module) {}

  // The view window, null while there is none.
  X* View() const { return dynamic_cast<X*>(ViewWindow()); }

  TWindow* CreateWindow(TWindow* parent, TModule* module) override {
    X* view = new X(parent, ViewClass(), static_cast<IDocView2*>(this), Document(), module);
    // The view's name, as its class names it: the title while the window lives.
    BSTR name = nullptr;
    if (ViewClass() && SUCCEEDED(ViewClass()->GetClassName(&name)) && name)
      viewName_ = QMK::String(name, SysStringLen(name));
    else
      viewName_ = QMK::String();
    SysFreeString(name);
    OnWindowCreated(view);
    // Host commands, notifications and messages sent to this object now reach the view's
    // table; the view holds this object through the proxy until its window object goes.
    view->AttachProxy(this);
    return view;
  }

  // A hook for the concrete view object; nothing here.
  virtual void OnWindowCreated(X* /*view*/) {}

  // While the window exists, the name the view took from its class's class name when it was
  // made (not the window's caption: the histogram views share one); else the static name.
  HRESULT GetTitle(BSTR* inOut) override {
    if (!inOut) return E_POINTER;
    try {
      // The text's own BSTR copy frees the one in *inOut and leaves null for an empty text.
      return (View() ? viewName_ : QMK::String(X::GetViewName())).Rep()->GetBstr(inOut);
    } catch (...) {
      return QMK::HResultFromException();
    }
  }

 private:
  QMK::String viewName_;
};

// ZEBOwlDocViewClass<V>: the view class of view object V = ZEBOwlDocView<X>. X supplies
// GetViewName(), its GUID as kViewGuid and the interfaces it needs of a document as
// kRequiredInterfaces (an array of GUID pointers).
template <class V>
class ZEBOwlDocViewClass : public OwlDocViewClassBase {
 public:
  using X = std::remove_pointer_t<decltype(std::declval<V&>().View())>;

  ZEBOwlDocViewClass(TModule* module, const GUID* category, uint32_t value,
                     const char16_t* description)
      : OwlDocViewClassBase(QMK::String(X::GetViewName()), category, value, description),
        module_(module) {}

  // (class number of the view's GUID) << 16 | 1, asked once it can be had; E_FAIL (and 0)
  // while the message-id service cannot give it.
  HRESULT GetTypeId(uint32_t* out) override {
    if (!out) return E_POINTER;
    *out = MsgIdClass<X::kViewGuid, 1>::Id();
    return *out ? S_OK : E_FAIL;
  }

  HRESULT GetModuleInstance(HINSTANCE* out) override {
    if (!out) return E_POINTER;
    *out = module_ ? module_->GetHandle() : nullptr;
    return S_OK;
  }

  HRESULT CreateView(void* /*reserved*/, IHostDocument* document, IDocView2** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    try {
      V* view = new V(this, document, module_);
      *out = static_cast<IDocView2*>(view);
      (*out)->AddRef();
      return S_OK;
    } catch (...) {
      return QMK::HResultFromException();
    }
  }

  HRESULT GetRequiredInterfaces(IEnumInterface** out) override {
    return CreateInterfaceEnumerator(X::kRequiredInterfaces,
                                     static_cast<uint32_t>(std::size(X::kRequiredInterfaces)),
                                     out);
  }

  // The class message handler of the view's GUID, replacing the one held.
  HRESULT ConnectMessages(IZEBCommandHandler* handler) override {
    CreateClassMessageHandler(ClassHandler(), X::kViewGuid, handler,
                              static_cast<IDocViewClass*>(this));
    return S_OK;
  }

  TModule* Module() const { return module_; }

 private:
  TModule* module_;
};
