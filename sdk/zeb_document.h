// The framework's document interfaces: the client document and its class object as the host
// sees them, the host's side of a document (IHostDocument, IHostDocumentClass) and the document
// helper that makes the framework document a client document aggregates. framework/ implements
// the client side (document_base.h); the host implements the rest.
#pragma once

#include "platform/com/oleauto.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_framework.h"

struct IDocView2;

// ICustomDocument: the client document the host keeps beside a recording document.
struct ICustomDocument : IUnknown {
  static constexpr IID kIid = MakeGuid("{6786FCE0-0F95-11D1-8CC5-00C0D1570D74}");
  using Base = IUnknown;
  // A BSTR already in *inOut is freed; an empty name leaves it null.
  virtual HRESULT GetName(BSTR* inOut) = 0;                                       // 3
  virtual HRESULT IsEnabled(VARIANT_BOOL* out) = 0;                               // 4
  virtual HRESULT Close() = 0;                                                    // 5
  virtual HRESULT GetExtension(IUnknown** out) = 0;                               // 6
  virtual HRESULT GetFlags(uint32_t* out) = 0;                                    // 7
  // The host object's host interface with one reference; null when it has none.
  virtual HRESULT GetHostInterface(IUnknown** out) = 0;                           // 8
  virtual HRESULT GetPersistObject(uint32_t flag, uint32_t kind, int32_t* outValue,
                                   void** out) = 0;                               // 9
  virtual HRESULT SetLabel(uint32_t reserved, IQMKString* label) = 0;             // 10
  virtual HRESULT GetLabel(uint32_t reserved, IQMKString** out) = 0;              // 11
  virtual HRESULT GetTag(uint32_t* out) = 0;                                      // 12
  virtual HRESULT SetTag(uint32_t tag) = 0;                                       // 13
  virtual HRESULT OnDocumentLoaded() = 0;                                         // 14
};

// ICustomDocument2: the same vtable with three more notification hooks.
struct ICustomDocument2 : ICustomDocument {
  static constexpr IID kIid = MakeGuid("{3B1F470C-1731-4761-916A-B75F07F9E7F8}");
  using Base = ICustomDocument;
  virtual HRESULT Hook15() = 0;                                                   // 15
  virtual HRESULT Hook16() = 0;                                                   // 16
  virtual HRESULT Hook17() = 0;                                                   // 17
};

// ICustomDocClass: the document class object a module registers.
struct ICustomDocClass : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{7B542011-6854-11D1-B2A7-00600894D72A}");
  using Base = IZEBClassObject;
  virtual HRESULT GetDocumentTypeName(BSTR* inOut) = 0;                           // 7
  virtual HRESULT GetFlags(uint32_t* out) = 0;                                    // 8
  virtual HRESULT CreateDocument(void* reserved, IUnknown* hostObject, uint32_t flags,
                                 ICustomDocument** out) = 0;                      // 9
  virtual HRESULT Reserved10() = 0;                                               // 10
  virtual HRESULT ConnectCommandHandler(void* hostArgument) = 0;                  // 11
  virtual HRESULT Reserved12() = 0;                                               // 12
  virtual HRESULT GetPersistClassId(const GUID** out) = 0;                        // 13
  virtual HRESULT OnCommandHandler(IZEBCommandHandler* handler, void* hostArgument) = 0;  // 14
};

// IEnumUnknown: COM's enumerator of objects; only Next is called.
struct IEnumUnknown : IUnknown {
  static constexpr IID kIid = MakeGuid("{00000100-0000-0000-C000-000000000046}");
  using Base = IUnknown;
  // Up to count objects, each with a reference; S_OK when all count came, else S_FALSE.
  virtual HRESULT Next(uint32_t count, IUnknown** out, uint32_t* fetched) = 0;    // 3
};

// IHostDocument: the host's side of a document (framework document object or host object).
struct IHostDocument : IUnknown {
  static constexpr IID kIid = MakeGuid("{CD8A64F4-48D2-11D1-8D03-00C0D1570D74}");
  using Base = IUnknown;
  // The document site, without a reference: it lives as long as the document.
  virtual HRESULT GetDocumentSite(IUnknown** out) = 0;                            // 5
  // GetServiceProvider(): the object that hands out the services a recording's documents
  // share (its IHostDocument's GetHostService gives the analysis manager), with one
  // reference. Not pure: a document without shared services answers E_NOTIMPL.
  virtual HRESULT GetServiceProvider(IUnknown** out) {                            // 7
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // What the document's views tell it (IDocView2, sdk/zeb_view.h). Not pure: a host object
  // that shows no views need not implement them, and answers E_NOTIMPL.
  // QueryCloseView(): lowers *out to VARIANT_FALSE when the document keeps the view open.
  virtual HRESULT QueryCloseView(IDocView2* /*view*/, VARIANT_BOOL* /*out*/) {    // 13
    return E_NOTIMPL;
  }
  // CloseView(): the view closes; the document forgets it.
  virtual HRESULT CloseView(IDocView2* /*view*/) { return E_NOTIMPL; }            // 15
  // A host document is also a container of the host's own views and of child containers
  // (IHostDocument each); not pure either: a container without them answers E_NOTIMPL.
  // GetChildContainers(): an enumerator of the child containers, with one reference.
  virtual HRESULT GetChildContainers(IEnumUnknown** out) {                        // 16
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // GetViews(): an enumerator of the container's views, with one reference.
  virtual HRESULT GetViews(IEnumUnknown** out) {                                  // 17
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // ActivateView(): the view became the active one.
  virtual HRESULT ActivateView(IDocView2* /*view*/) { return E_NOTIMPL; }         // 21
  // GetHostService(): the host service of a family's type id ((class number << 16), reserved
  // 0) with one reference, such as the data pad (sdk/data_pad.h); not pure: a document
  // without services answers E_NOTIMPL.
  virtual HRESULT GetHostService(uint32_t /*typeId*/, uint32_t /*reserved*/,     // 25
                                 IUnknown** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

struct IPersistStreamInit;

// IHostPersistRegistry: the host document's keeper of its module documents' persist objects,
// whose streams it saves and loads with the recording document.
struct IHostPersistRegistry : IUnknown {
  static constexpr IID kIid = MakeGuid("{CD8A64F0-48D2-11D1-8D03-00C0D1570D74}");
  using Base = IUnknown;
  // Keeps the persist object of the module document whose framework document is document
  // (reserved values 0); *streamName: the name of its stream, for the caller to free.
  virtual HRESULT RegisterPersistObject(IHostDocument* document, uint32_t reserved1,
                                        IPersistStreamInit* object, uint32_t reserved2,
                                        uint32_t reserved3, BSTR* streamName) = 0;  // 7
};

// IHostDocumentClass: the host's side of a document class; only asked for here.
struct IHostDocumentClass : IUnknown {
  static constexpr IID kIid = MakeGuid("{CD8A64F3-48D2-11D1-8D03-00C0D1570D74}");
  using Base = IUnknown;
};

// IKymoHostInterface: what a host object offers its documents; only asked for here.
struct IKymoHostInterface : IUnknown {
  static constexpr IID kIid = MakeGuid("{376B4751-F226-11D2-B84E-008048C36FE8}");
  using Base = IUnknown;
};

// IDocumentHelper (framework type id 0x80000011): makes the framework document object.
struct IDocumentHelper : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{D6F52E82-B34D-11D3-80C7-005004AD3C53}");
  using Base = IZEBClassObject;
  static constexpr uint32_t kTypeId = 0x80000011u;
  // *out: the framework document aggregated in outer, with one reference.
  virtual HRESULT CreateFrameworkDocument(IUnknown* documentClass, IUnknown* hostObject,
                                          IUnknown* outer, VARIANT_BOOL option,
                                          IUnknown** out) = 0;                    // 7
};

// IDocumentClassHelper (framework type id 0x80000012): makes the framework document class.
struct IDocumentClassHelper : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{7B542012-6854-11D1-B2A7-00600894D72A}");
  using Base = IZEBClassObject;
  static constexpr uint32_t kTypeId = 0x80000012u;
  // *out: the framework document class of documentClass, with one reference.
  virtual HRESULT CreateFrameworkClass(IUnknown** out, IUnknown* documentClass,
                                       uint32_t helperFlag) = 0;                  // 7
};

// IDocumentService21: the data document's settings reader (its slot 21). A view asks it for
// the host's current value of a setting by handing it an empty message of the setting's id;
// the object also answers the views' pulls of their own settings (IMessageValueSource,
// sdk/zeb_messages.h). Each read leaves *out alone and answers S_FALSE when the host holds no
// value for the id; E_POINTER for a null message or out place.
struct IDocumentService21 : IUnknown {
  static constexpr IID kIid = MakeGuid("{8C9C3423-CD9C-11D1-B2EA-00600894D72A}");
  using Base = IUnknown;
  // ReadInteger(): the value as a 32-bit integer; E_INVALIDARG (out untouched) for a value
  // that is not a whole number in range.
  virtual HRESULT ReadInteger(IMessage* message, int32_t* out) = 0;               // 12
  // ReadSwitch(): 1 for a value other than 0, else 0.
  virtual HRESULT ReadSwitch(IMessage* message, int32_t* out) = 0;                // 18
  // ReadWord(): the value's 32 bits as they are kept.
  virtual HRESULT ReadWord(IMessage* message, uint32_t* out) = 0;                 // 20
};
// ISelectionChannels: the host's current selection in the recording (reserved 0). With no
// selection both positions are {0, 0} (an empty selection) and the answer is S_FALSE.
struct ISelectionChannels : IUnknown {
  static constexpr IID kIid = MakeGuid("{30720619-2F9C-4A61-AB1F-EBE679C9321F}");
  using Base = IUnknown;
  virtual HRESULT GetSelection(uint32_t reserved, TickPosition* start, TickPosition* end) = 0;  // 3
};

// SelectionTypeRecord: what a selection selects: a type id and 8 bytes of payload. A range of
// the recording is kRangeSelectionType with a zero payload.
struct SelectionTypeRecord {
  uint32_t typeId;
  uint8_t payload[8];
};
static_assert(sizeof(SelectionTypeRecord) == 12, "a type id and its payload, end to end");
inline constexpr uint32_t kRangeSelectionType = 0x801E0000;

// ISelectionDisplay: the host's selection as its views show it, which the selection service
// (ISelectionChannels) then answers. The data document's slot 65 (argument 0) hands out this
// interface's pointer as IUnknown.
struct ISelectionDisplay : IUnknown {
  static constexpr IID kIid = MakeGuid("{14A3DC7D-41E2-4A0A-B0E6-9500A2C71D72}");
  using Base = IUnknown;
  // Nothing selected any more.
  virtual HRESULT ClearSelection() = 0;                                               // 17
  // The channel the selection is shown on, with the value range its display spans (high
  // first); E_INVALIDARG for a channel the recording does not have.
  virtual HRESULT SetSelectionChannel(int32_t channel, double high, double low) = 0;  // 20
  // Selects start .. end (positions as stored, reserved 0) as the type the record names;
  // E_INVALIDARG, the selection unchanged, for another type or positions outside the
  // recording or out of order.
  virtual HRESULT SelectRange(uint32_t reserved, const SelectionTypeRecord* type,
                              TickPosition start, TickPosition end) = 0;              // 29
};
