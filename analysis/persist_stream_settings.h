// PersistStreamSettings<D>: the analysis document's IPersistStreamInit, through which the host
// stores the document's settings in the recording document. It lives inside its document,
// which owns it: AddRef and Release count nothing and never delete.
#pragma once

#include <cstdint>

#include "platform/com/persist.h"

template <class D>
class PersistStreamSettings final : public IPersistStreamInit {
 public:
  explicit PersistStreamSettings(D* document) : owner(document) {}
  PersistStreamSettings(const PersistStreamSettings&) = delete;
  PersistStreamSettings& operator=(const PersistStreamSettings&) = delete;

  // Only IUnknown and IPersistStreamInit: a host that asks for IPersist is refused.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IUnknown::kIid && iid != IPersistStreamInit::kIid) return E_NOINTERFACE;
    *out = static_cast<IPersistStreamInit*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT GetClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = D::kClassGuid;
    return S_OK;
  }
  HRESULT IsDirty() override { return owner->modified ? S_OK : S_FALSE; }
  // The settings stream is not written or read yet: nothing is claimed to be loaded.
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT InitNew() override { return E_NOTIMPL; }

  // The base's count: starts at 1 and is not used.
  int32_t refCount = 1;
  D* owner;
  // The host loaded settings into the document.
  bool loaded = false;
};
