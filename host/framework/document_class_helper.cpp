/*
 * Tracks the open documents of a document class and passes commands to the active one's handler. A
 * process-wide set under liveMutex records the living class objects, which lets Find recognise
 * them; each object's own mutex_ guards its document list and active document.
 */
#include "host/framework/document_class_helper.h"

#include <algorithm>
#include <new>
#include <set>

#include "host/framework/document_helper.h"

namespace zeb {
namespace {

std::mutex liveMutex;

// Callers hold liveMutex while they use the set.
std::set<const IHostDocumentClass*>& LiveClasses() {
  static std::set<const IHostDocumentClass*> live;
  return live;
}

}  // namespace

FrameworkDocumentClass::FrameworkDocumentClass(uint32_t helperFlag) : helperFlag_(helperFlag) {
  std::lock_guard lock(liveMutex);
  LiveClasses().insert(this);
}

// Leaves the set before the memory is freed, so Find cannot match a dead object's address.
FrameworkDocumentClass::~FrameworkDocumentClass() {
  std::lock_guard lock(liveMutex);
  LiveClasses().erase(this);
}

FrameworkDocumentClass* FrameworkDocumentClass::Find(IUnknown* documentClass) {
  if (!documentClass) return nullptr;
  IHostDocumentClass* host = nullptr;
  if (FAILED(documentClass->QueryInterface(IHostDocumentClass::kIid,
                                           reinterpret_cast<void**>(&host))) ||
      !host)
    return nullptr;
  FrameworkDocumentClass* found = nullptr;
  {
    std::lock_guard lock(liveMutex);
    // The cast is valid only because the address is in the set; another implementation of
    // IHostDocumentClass gives null.
    if (LiveClasses().count(host)) found = static_cast<FrameworkDocumentClass*>(host);
  }
  // The module's class holds the framework class, so it outlives this call.
  host->Release();
  return found;
}

void FrameworkDocumentClass::AddDocument(FrameworkDocument* document) {
  std::lock_guard lock(mutex_);
  documents_.push_back(document);
  active_ = document;
}

void FrameworkDocumentClass::RemoveDocument(FrameworkDocument* document) {
  std::lock_guard lock(mutex_);
  std::erase(documents_, document);
  // The successor is the last added of those left, not the last active: with A, B, C open and A
  // active, removing A activates C. Removing an inactive document changes nothing here.
  if (active_ == document) active_ = documents_.empty() ? nullptr : documents_.back();
}

void FrameworkDocumentClass::Activate(FrameworkDocument* document) {
  std::lock_guard lock(mutex_);
  // A document not in the list is ignored, so active_ is either null or a listed document.
  if (std::find(documents_.begin(), documents_.end(), document) != documents_.end())
    active_ = document;
}

FrameworkDocument* FrameworkDocumentClass::ActiveDocument() const {
  std::lock_guard lock(mutex_);
  return active_;
}

size_t FrameworkDocumentClass::DocumentCount() const {
  std::lock_guard lock(mutex_);
  return documents_.size();
}

ComPtr<IZEBCommandHandler> FrameworkDocumentClass::ActiveHandler() const {
  std::lock_guard lock(mutex_);
  // Taken under the lock: a document removes itself here before it is gone.
  return active_ ? active_->CommandHandler() : nullptr;
}

HRESULT FrameworkDocumentClass::ExecuteCommand(uint32_t id) {
  // The handler is called after ActiveHandler has released mutex_, so a command may itself add,
  // remove or activate documents. The ComPtr keeps the handler alive meanwhile. S_FALSE means
  // there was none to ask.
  ComPtr<IZEBCommandHandler> handler = ActiveHandler();
  return handler ? handler->ExecuteCommand(id) : S_FALSE;
}

HRESULT FrameworkDocumentClass::UpdateCommandUI(uint32_t id, ICommandUI* ui) {
  ComPtr<IZEBCommandHandler> handler = ActiveHandler();
  return handler ? handler->UpdateCommandUI(id, ui) : S_FALSE;
}

HRESULT FrameworkDocumentClass::HandleCommand(uint32_t id, uint32_t kind, void* object,
                                              uint64_t value) {
  ComPtr<IZEBCommandHandler> handler = ActiveHandler();
  return handler ? handler->HandleCommand(id, kind, object, value) : S_FALSE;
}

HRESULT DocumentClassHelperObject::CreateFrameworkClass(IUnknown** out, IUnknown* /*documentClass*/,
                                                        uint32_t helperFlag) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Running out of memory becomes a result code, as callers of an interface method expect; *out is
  // then still null.
  try {
    *out = static_cast<IHostDocumentClass*>(FrameworkDocumentClass::Create(helperFlag));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zeb
