/*
 * Gives a view class object a helper that remembers the last activated view and passes commands on
 * to that view's command handler. The constructors and the destructor keep a mutex-guarded set of
 * the helpers now alive, and Find() checks that set before it treats an interface pointer as one
 * of them. Commands look the handler up anew each time, so they follow the latest activation.
 */
#include "host/framework/view_class_helper.h"

#include <mutex>
#include <new>
#include <set>

#include "host/framework/document_helper.h"

namespace zeb {
namespace {

std::mutex liveMutex;

std::set<const IHostViewClass*>& LiveHelpers() {
  static std::set<const IHostViewClass*> live;
  return live;
}

}  // namespace

FrameworkViewClass::FrameworkViewClass(IUnknown* outer) : ComObject(outer) {
  std::lock_guard lock(liveMutex);
  LiveHelpers().insert(this);
}

FrameworkViewClass::FrameworkViewClass() {
  std::lock_guard lock(liveMutex);
  LiveHelpers().insert(this);
}

FrameworkViewClass::~FrameworkViewClass() {
  std::lock_guard lock(liveMutex);
  LiveHelpers().erase(this);
}

HRESULT FrameworkViewClass::OnViewActivated(IDocView2* view) {
  if (!view) return E_POINTER;
  active_ = view;
  ++activations_;
  return S_OK;
}

// active_ carries no reference and may name a view that has closed, so it is only handed to the
// lookup here. A null result becomes S_FALSE in the three command methods.
ComPtr<IZEBCommandHandler> FrameworkViewClass::ActiveHandler() const {
  return OpenViewCommandHandler(active_.load());
}

HRESULT FrameworkViewClass::ExecuteCommand(uint32_t id) {
  ComPtr<IZEBCommandHandler> handler = ActiveHandler();
  return handler ? handler->ExecuteCommand(id) : S_FALSE;
}

HRESULT FrameworkViewClass::UpdateCommandUI(uint32_t id, ICommandUI* ui) {
  ComPtr<IZEBCommandHandler> handler = ActiveHandler();
  return handler ? handler->UpdateCommandUI(id, ui) : S_FALSE;
}

HRESULT FrameworkViewClass::HandleCommand(uint32_t id, uint32_t kind, void* object,
                                          uint64_t value) {
  ComPtr<IZEBCommandHandler> handler = ActiveHandler();
  return handler ? handler->HandleCommand(id, kind, object, value) : S_FALSE;
}

HRESULT FrameworkViewClass::OnClassConnected() {
  connected_ = true;
  return S_OK;
}

FrameworkViewClass* FrameworkViewClass::Find(IUnknown* viewClass) {
  if (!viewClass) return nullptr;
  IHostViewClass* host = nullptr;
  if (FAILED(viewClass->QueryInterface(IHostViewClass::kIid, reinterpret_cast<void**>(&host))) ||
      !host)
    return nullptr;
  FrameworkViewClass* found = nullptr;
  {
    std::lock_guard lock(liveMutex);
    // Another implementation of IHostViewClass may have answered; only an address found in the set
    // makes the downcast valid.
    if (LiveHelpers().count(host)) found = static_cast<FrameworkViewClass*>(host);
  }
  host->Release();  // the view class holds its helper
  return found;
}

HRESULT ViewClassHelperObject::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer && iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
  try {
    if (outer) {
      *out = FrameworkViewClass::CreateAggregated(outer);
      return S_OK;
    }
    ComPtr<IHostViewClass> helper = ComPtr<IHostViewClass>::Adopt(FrameworkViewClass::Create());
    // QueryInterface takes the caller's own reference and helper gives up the creation reference,
    // so an unsupported iid leaves no object behind.
    return helper->QueryInterface(iid, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zeb
