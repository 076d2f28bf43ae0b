// ZEBDocumentClassBase: the document class object a module registers with the framework; it
// aggregates nothing but asks the framework's document class first for every command, and
// keeps the class's registered commands and class message handler. ZEBDocumentClass<D> is the
// class object that makes documents of type D.
#pragma once

#include <cstdint>

#include "foundation/pointer_array.h"
#include "foundation/qmk_string.h"
#include "framework/document_base.h"
#include "framework/message_handler.h"

class ZEBDocumentClassBase : public ICustomDocClass,
                             public ZEBEventHandlerT<1>,
                             public QMK::CComObjectRoot {
 public:
  // persistClassId and category point to static GUIDs (either may be null).
  ZEBDocumentClassBase(const char16_t* name, const GUID* persistClassId, const GUID* category,
                       uint32_t typeId, uint32_t flags, uint32_t helperFlag);
  ~ZEBDocumentClassBase() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetCategory(const GUID** out) override;
  HRESULT GetName(BSTR* out) override { return GetDocumentTypeName(out); }
  HRESULT IsCategory(const GUID* category) override;
  HRESULT GetDocumentTypeName(BSTR* inOut) override;
  HRESULT GetFlags(uint32_t* out) override;
  HRESULT ConnectCommandHandler(void* hostArgument) override;
  HRESULT Reserved12() override { return S_OK; }
  HRESULT GetPersistClassId(const GUID** out) override;

  // The framework class's command handler first; anything but S_OK from it (or none) goes
  // to the own table.
  HRESULT ExecuteCommand(uint32_t id) override;
  HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui) override;
  HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object, uint64_t value) override;

  IUnknown* FrameworkClass() const { return frameworkClass_.Get(); }
  InterfaceArray<IZEBCommand>& Commands() { return commands_; }
  ClassMessageHandlerRecord& ClassHandler() { return classHandler_; }

 private:
  // The framework class's command handler with a reference, or null.
  ComPtr<IZEBCommandHandler> FrameworkCommands() const;

  IHostDocumentClass* documentClassHost_ = nullptr;  // part of frameworkClass_
  ComPtr<IUnknown> frameworkClass_;
  ClassMessageHandlerRecord classHandler_;
  InterfaceArray<IZEBCommand> commands_;
  QMK::String name_;
  const GUID* persistClassId_;
  const GUID* category_;
  uint32_t typeId_;
  uint32_t flags_;
};

// DocumentClassTypeId(): (class number of guid) << 16, asked of the message-id service; 0
// while the service cannot answer.
uint32_t DocumentClassTypeId(const GUID& guid);

// ZEBDocumentClass<D>: the class object of documents of type D. D supplies
//   static constexpr GUID kClassGuid;                  its persist class id and message family
//   D(IUnknown* hostObject, ICustomDocClass* documentClass, uint32_t flags);
//   static void RegisterCommands(ClassMessageHandlerRecord& record);
// and is a ZEBDocument whose count starts at 0.
template <class D>
class ZEBDocumentClass : public ZEBDocumentClassBase {
 public:
  // The class number of D's GUID is asked for before the base is built, so the type id is
  // known to the framework's document class from the start.
  ZEBDocumentClass(const char16_t* name, const GUID* category, uint32_t flags, uint32_t helperFlag)
      : ZEBDocumentClassBase(name, &D::kClassGuid, category, DocumentClassTypeId(D::kClassGuid),
                             flags, helperFlag) {}

  // A new D over hostObject, handed out as its ICustomDocument with one reference.
  HRESULT CreateDocument(void* /*reserved*/, IUnknown* hostObject, uint32_t flags,
                         ICustomDocument** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    try {
      D* document = new D(hostObject, static_cast<ICustomDocClass*>(this), flags);
      // Held across the query, so that a refused query frees the new document.
      document->AddRef();
      const HRESULT hr =
          document->QueryInterface(ICustomDocument::kIid, reinterpret_cast<void**>(out));
      document->Release();
      if (FAILED(hr)) *out = nullptr;
      return hr;
    } catch (...) {
      return QMK::HResultFromException();
    }
  }
  HRESULT Reserved10() override { return E_NOTIMPL; }

  // Makes the class message handler of D's GUID with handler (the previous one goes), then
  // lets D register its commands with it. The host argument is the class object the
  // framework's handler is told of (null for none).
  HRESULT OnCommandHandler(IZEBCommandHandler* handler, void* hostArgument) override {
    try {
      CreateClassMessageHandler(ClassHandler(), D::kClassGuid, handler,
                                static_cast<IUnknown*>(hostArgument));
      D::RegisterCommands(ClassHandler());
      return S_OK;
    } catch (...) {
      return QMK::HResultFromException();
    }
  }
};
