// FakeMessageClass: a message class object with an id and a name and counted references, whose
// other slots answer nothing; the host's registry and script recorder tests use it, and derive
// from it to write text.
#pragma once

#include "sdk/zeb_framework.h"
#include "tests/support/fake_unknown.h"

namespace host_test {

class FakeMessageClass : public test_support::FakeUnknown<IMsgIdMessageClassObject> {
 public:
  FakeMessageClass(uint32_t id, const char16_t* name) : id_(id), name_(name) {}
  HRESULT GetId(uint32_t, uint32_t* out) override {
    *out = id_;
    return S_OK;
  }
  HRESULT GetName(uint32_t, BSTR* inOut) override {
    SysFreeString(*inOut);
    *inOut = *name_ ? SysAllocString(name_) : nullptr;
    return S_OK;
  }
  HRESULT GetGroup(uint32_t, BSTR* inOut) override {
    SysFreeString(*inOut);
    *inOut = nullptr;
    return S_OK;
  }
  HRESULT GetDescription(uint32_t, IQMKString** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT QueryOption7(uint32_t, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT QueryOption8(uint32_t, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CreateMessage(uint32_t, DISPPARAMS*, IMessage** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT WriteText(uint32_t, IScriptTarget*, IMessageScriptWriter*, uint32_t) override {
    return E_NOTIMPL;
  }
  HRESULT WriteDefaultText(uint32_t, IMessageScriptWriter*, uint32_t) override {
    return E_NOTIMPL;
  }
  HRESULT WriteDescription(uint32_t, IMessageDescriptionSink*, uint32_t) override {
    return E_NOTIMPL;
  }

 private:
  uint32_t id_;
  const char16_t* name_;
};

}  // namespace host_test
