// The framework's view interfaces: the view object the host shows in one of its frames
// (IClientWindow, IView/IDocView/IDocView2), the view class that makes view objects
// (IViewClass/IDocViewClass), the host's frame site and view-class helper, and IEnumInterface.
// framework/view_base.h implements the module's side; the host implements the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/com/oleauto.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_framework.h"

struct IDocView2;
struct IDocViewClass;

// IFrameSite: the host's frame window around one view, handed to IClientWindow::Create.
struct IFrameSite : IUnknown {
  static constexpr IID kIid = MakeGuid("{D9B3C32A-FB0D-41D1-BA91-8746668F2DD4}");
  using Base = IUnknown;
  // The frame's window handle, the parent of the view's window.
  virtual HRESULT GetFrameWindow(HWND* out) = 0;                                   // 4
  // The view asks its frame to close; flags are those the host passed to IView::Close. S_OK
  // lets the close go on; any other answer stops it and is handed back to the host.
  virtual HRESULT RequestClose(uint32_t flags) = 0;                                // 5
};

// IClientWindow: puts the view object's window into the host's frame.
struct IClientWindow : IUnknown {
  static constexpr IID kIid = MakeGuid("{168D30B1-30B5-11D1-8CEB-00C0D1570D74}");
  using Base = IUnknown;
  // Makes the view's window as a child of the frame's window; *out its handle. E_POINTER
  // without a frame site or out place, E_FAIL when a window exists already or none could be
  // made (nothing is changed then).
  virtual HRESULT Create(IFrameSite* frameSite, HWND* out) = 0;                    // 3
  // Lets the window go and forgets the frame site; S_OK.
  virtual HRESULT Destroy() = 0;                                                   // 4
  // The frame site given to Create with a reference; null before Create and after Destroy.
  virtual HRESULT GetFrameSite(IFrameSite** out) = 0;                              // 6
};

// ZEBViewId: the 8 bytes of IView::GetViewId.
struct ZEBViewId {
  uint32_t typeId;    // the view class's type id
  uint32_t instance;  // idHigh << 16 | low 16 bits of idLow
};
static_assert(sizeof(ZEBViewId) == 8 && offsetof(ZEBViewId, instance) == 4,
              "two words without padding");

// IView, IDocView, IDocView2: one vtable; a view object answers all three IIDs with the same
// pointer.
struct IView : IUnknown {
  static constexpr IID kIid = MakeGuid("{CD8A64F2-48D2-11D1-8D03-00C0D1570D74}");
  using Base = IUnknown;
  // The view's title; a BSTR already in *inOut is freed first. S_FALSE when it has none.
  virtual HRESULT GetTitle(BSTR* inOut) = 0;                                       // 3
  // *out VARIANT_TRUE when the view may close (its window and its document agree); a view
  // with a window answers S_FALSE when it may not.
  virtual HRESULT QueryClose(VARIANT_BOOL* out) = 0;                               // 4
  // Closes the view: its window goes, the document is told and let go. flags are handed to
  // the frame site's RequestClose.
  virtual HRESULT Close(uint32_t flags) = 0;                                       // 5
  virtual HRESULT SetIdLow(uint32_t id) = 0;                                       // 6
  virtual HRESULT GetIdLow(uint32_t* out) = 0;                                     // 7
  virtual HRESULT GetViewId(ZEBViewId* out) = 0;                                   // 8
  // The view became the active one: its view class and its document are told.
  virtual HRESULT Activate() = 0;                                                  // 9
};

struct IDocView : IView {
  static constexpr IID kIid = MakeGuid("{BB2BB384-D4ED-11D1-B2EF-00600894D72A}");
  using Base = IView;
  // The view class, with a reference; a null out place is ignored.
  virtual HRESULT GetViewClass(IDocViewClass** out) = 0;                           // 10
  // The document shown, with a reference (null once closed); a null out place is ignored.
  virtual HRESULT GetDocument(IHostDocument** out) = 0;                            // 11
};

struct IDocView2 : IDocView {
  static constexpr IID kIid = MakeGuid("{51EA15C1-D849-4601-9D9D-3783ABE89035}");
  using Base = IDocView;
  virtual HRESULT GetIdHigh(uint32_t* out) = 0;                                    // 13
  virtual HRESULT SetIdHigh(uint32_t id) = 0;                                      // 14
};

// IEnumInterface: walks a list of interface ids (pointers to GUIDs that outlive it).
struct IEnumInterface : IUnknown {
  static constexpr IID kIid = MakeGuid("{0AE13F60-6A62-11D3-80B3-005004AD3C53}");
  using Base = IUnknown;
  // Up to count ids from the cursor; *fetched the number copied (fetched may be null only
  // when count is 1). S_OK when all count were copied, else S_FALSE; E_POINTER as above.
  virtual HRESULT Next(uint32_t count, const GUID** out, uint32_t* fetched) = 0;  // 3
  // S_OK when count ids were skipped, S_FALSE when the end came first.
  virtual HRESULT Skip(uint32_t count) = 0;                                        // 4
  virtual HRESULT Reset() = 0;                                                     // 5
  // A new enumerator over the same list at the same position, with one reference.
  virtual HRESULT Clone(IEnumInterface** out) = 0;                                 // 6
};

// IViewClass, IDocViewClass: the view class object a module registers; one vtable after
// IZEBClassObject's slots (type id, category, display name, category test).
struct IViewClass : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{CD8A64F1-48D2-11D1-8D03-00C0D1570D74}");
  using Base = IZEBClassObject;
  // The class name (the title of its views); a BSTR already in *inOut is freed first.
  virtual HRESULT GetClassName(BSTR* inOut) = 0;                                   // 7
  // The instance handle of the module the views' resources come from.
  virtual HRESULT GetModuleInstance(HINSTANCE* out) = 0;                           // 8
  virtual HRESULT GetValue(uint32_t* out) = 0;                                     // 9
  // Hooks the class up to the host once registered: its helper, then its messages.
  virtual HRESULT Connect() = 0;                                                   // 10
};

struct IDocViewClass : IViewClass {
  static constexpr IID kIid = MakeGuid("{216EA591-42AF-11D2-B79C-008048C36FE8}");
  using Base = IViewClass;
  // A new view object of document, with one reference.
  virtual HRESULT CreateView(void* reserved, IHostDocument* document, IDocView2** out) = 0;  // 11
  // The interfaces a document must answer to be shown by this class, with one reference.
  virtual HRESULT GetRequiredInterfaces(IEnumInterface** out) = 0;                 // 12
  // Called by every view object when it is made and when it goes.
  virtual HRESULT ViewOpened(IDocView2* view) = 0;                                 // 13
  virtual HRESULT ViewClosed(IDocView2* view) = 0;                                 // 14
  virtual HRESULT GetOpenViewCount(uint32_t reserved, uint32_t* out) = 0;          // 15
  // Makes the class message handler with the class's command handler.
  virtual HRESULT ConnectMessages(IZEBCommandHandler* handler) = 0;                // 16
};

// IHostViewClass: the host's side of a view class, answered by the framework's view-class
// helper aggregated in every view class object. The helper also answers IZEBCommandHandler:
// the handler with which the class makes its class message handler in Connect.
struct IHostViewClass : IUnknown {
  static constexpr IID kIid = MakeGuid("{165E5211-D987-11D1-B2F2-00600894D72A}");
  using Base = IUnknown;
  // One of the class's views became active.
  virtual HRESULT OnViewActivated(IDocView2* view) = 0;                            // 3
  // The view class is hooked up (IViewClass::Connect).
  virtual HRESULT OnClassConnected() = 0;                                          // 5
};

// IViewClassHelper (framework type id 0x8000000F): the generic class object of view-class
// helpers. CreateInstance: a new helper aggregated in outer (the view class), as iid
// (IID_IUnknown: its non-delegating IUnknown), with one reference.
struct IViewClassHelper : IGenericClassObject {
  static constexpr uint32_t kTypeId = FrameworkTypeId::kViewClassHelper;
};
