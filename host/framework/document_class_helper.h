// The framework's side of a module's document class: the framework document class that the
// document-class helper (type 0x80000012) makes for every ZEBDocumentClassBase. It knows the
// class's open framework documents and routes the class's commands to the active one first.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/framework/own_class_object.h"
#include "platform/com/com_object.h"
#include "sdk/zeb_document.h"

namespace zeb {

class FrameworkDocument;

class FrameworkDocumentClass final
    : public platform::ComObject<FrameworkDocumentClass, IHostDocumentClass, IZEBCommandHandler> {
 public:
  explicit FrameworkDocumentClass(uint32_t helperFlag);
  ~FrameworkDocumentClass() override;

  // The active document's command handler answers first; S_FALSE without an active document,
  // so that the module's class answers from its own table.
  HRESULT ExecuteCommand(uint32_t id) override;
  HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui) override;
  HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object, uint64_t value) override;

  // Find(): the framework class behind a module's document class (asked for its
  // IHostDocumentClass), or null.
  static FrameworkDocumentClass* Find(IUnknown* documentClass);

  // Documents register themselves while they live (not held); the newest is active until
  // another is activated. Removing the active one makes the newest remaining one active.
  void AddDocument(FrameworkDocument* document);
  void RemoveDocument(FrameworkDocument* document);
  void Activate(FrameworkDocument* document);
  FrameworkDocument* ActiveDocument() const;
  size_t DocumentCount() const;
  uint32_t HelperFlag() const { return helperFlag_; }

 private:
  // The active document's command handler with a reference, or null.
  ComPtr<IZEBCommandHandler> ActiveHandler() const;

  const uint32_t helperFlag_;
  mutable std::mutex mutex_;
  std::vector<FrameworkDocument*> documents_;  // oldest first
  FrameworkDocument* active_ = nullptr;
};

class DocumentClassHelperObject final : public OwnClassObject<IDocumentClassHelper> {
 public:
  DocumentClassHelperObject()
      : OwnClassObject(FrameworkTypeId::kDocumentClassHelper, u"Document Class Helper") {}
  // *out: a new framework document class with one reference. documentClass is not kept: the
  // module's class holds the framework class, never the other way round.
  HRESULT CreateFrameworkClass(IUnknown** out, IUnknown* documentClass,
                               uint32_t helperFlag) override;
};

}  // namespace zeb
