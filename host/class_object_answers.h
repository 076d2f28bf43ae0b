// What the host's own class objects answer through their interfaces: a name as a BSTR, a text
// as an IQMKString, and the IZEBClassObject part of a class that has no category.
#pragma once

#include <cstdint>
#include <new>

#include "host/strings/host_string.h"
#include "platform/com/oleauto.h"
#include "sdk/zeb_framework.h"

namespace Kymora {

// AnswerName(): *out freed and given a copy of name.
inline HRESULT AnswerName(BSTR* out, const char16_t* name) {
  if (!out) return E_POINTER;
  SysFreeString(*out);
  *out = SysAllocString(name);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// AnswerString(): a new string of text with its reference in *out (null when none is made).
inline HRESULT AnswerString(IQMKString** out, const char16_t* text) {
  if (!out) return E_POINTER;
  try {
    *out = MakeString(text);
    return S_OK;
  } catch (const std::bad_alloc&) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
}

// UncategorisedClass<Base>: Base (a ComObject over IZEBClassObject or an interface derived from
// it) with the type id and name it is made with, no category, and no category it belongs to.
template <class Base>
class UncategorisedClass : public Base {
 public:
  UncategorisedClass(uint32_t typeId, const char16_t* name) : typeId_(typeId), name_(name) {}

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
  HRESULT GetName(BSTR* out) override { return AnswerName(out, name_); }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }

 protected:
  uint32_t TypeId() const { return typeId_; }

 private:
  const uint32_t typeId_;
  const char16_t* const name_;
};

}  // namespace Kymora
