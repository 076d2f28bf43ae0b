#include "platform/com/error_info.h"

#include <new>
#include <string>

#include "platform/com/com_object.h"

namespace {

class ErrorObject final : public platform::ComObject<ErrorObject, ICreateErrorInfo, IErrorInfo> {
 public:
  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(const OLECHAR* text) override { return Keep(source_, text); }
  HRESULT SetDescription(const OLECHAR* text) override { return Keep(description_, text); }
  HRESULT SetHelpFile(const OLECHAR* text) override { return Keep(helpFile_, text); }
  HRESULT SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

  HRESULT GetGUID(GUID* out) override {
    if (!out) return E_POINTER;
    *out = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return Give(source_, out); }
  HRESULT GetDescription(BSTR* out) override { return Give(description_, out); }
  HRESULT GetHelpFile(BSTR* out) override { return Give(helpFile_, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = helpContext_;
    return S_OK;
  }

 private:
  static HRESULT Keep(std::u16string& into, const OLECHAR* text) {
    try {
      into = text ? std::u16string(text) : std::u16string();
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  static HRESULT Give(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = text.empty() ? nullptr
                        : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return text.empty() || *out ? S_OK : E_OUTOFMEMORY;
  }

  GUID guid_{};
  std::u16string source_;
  std::u16string description_;
  std::u16string helpFile_;
  DWORD helpContext_ = 0;
};

// One per thread, as COM keeps it; the holder lets it go when the thread ends.
thread_local ComPtr<IErrorInfo> threadError;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = ErrorObject::Create();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
  threadError = ComPtr<IErrorInfo>(info);
  return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** out) {
  if (!out) return E_POINTER;
  ComPtr<IErrorInfo> taken = std::move(threadError);
  threadError.Reset();
  *out = taken.Detach();
  return *out ? S_OK : S_FALSE;
}
