// ZEBDocumentClassBase: the document class object a module registers with the framework; it
// aggregates nothing but asks the framework's document class first for every command, and
// keeps the class's registered commands and class message handler.
#pragma once

#include <cstdint>

#include "foundation/pointer_array.h"
#include "foundation/qmk_string.h"
#include "framework/document_base.h"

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
