// OwnClassObject<I>: the IUnknown and IZEBClassObject part of the framework's own class
// objects (message creator, query-message factory, command factory, class message-handler
// factory), which live as long as the library and are found by their fixed type ids.
#pragma once

#include <atomic>

#include "sdk/zeb_framework.h"

namespace zeb {

template <class I>
class OwnClassObject : public I {
 public:
  OwnClassObject(uint32_t typeId, const char16_t* name) : typeId_(typeId), name_(name) {}
  OwnClassObject(const OwnClassObject&) = delete;
  OwnClassObject& operator=(const OwnClassObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IUnknown::kIid || iid == IZEBClassObject::kIid || iid == I::kIid) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count tells who holds it; nothing is deleted.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }

  HRESULT GetTypeId(uint32_t* out) override {
    if (!out) return E_POINTER;
    *out = typeId_;
    return S_OK;
  }
  HRESULT GetCategory(const GUID** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetName(BSTR* out) override {
    if (!out) return E_POINTER;
    SysFreeString(*out);
    *out = SysAllocString(name_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }

 protected:
  ~OwnClassObject() = default;

 private:
  const uint32_t typeId_;
  const char16_t* name_;
  std::atomic<ULONG> refs_{0};
};

}  // namespace zeb
