/*
 * Provides the error object and the slot on each thread that holds one. A callee gets an object
 * from CreateErrorInfo, fills it through ICreateErrorInfo and puts its IErrorInfo side in the slot
 * with SetErrorInfo; the caller then takes it out with GetErrorInfo, which leaves the slot empty.
 * Both interfaces share one atomic count, so the object lives until the last reference from either
 * side is released.
 */
#include "platform/com/error_info.h"

#include <atomic>
#include <new>
#include <string>

namespace {

// Not a ComObject: the error object belongs to the system, as COM's does, and does not count
// among the live objects of whoever made it (it may outlive them on its thread).
class ErrorObject final : public ICreateErrorInfo, public IErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Both bases derive from IUnknown, so one of them has to answer for it. It is the
    // ICreateErrorInfo part every time, because COM compares IUnknown pointers to tell whether two
    // interfaces belong to one object.
    if (iid == IUnknown::kIid || iid == ICreateErrorInfo::kIid)
      *out = static_cast<ICreateErrorInfo*>(this);
    else if (iid == IErrorInfo::kIid)
      *out = static_cast<IErrorInfo*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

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
      // The new string is built before the assignment, so when memory runs out the old text stays.
      into = text ? std::u16string(text) : std::u16string();
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  static HRESULT Give(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null result is a failure only when there was text to copy.
    return text.empty() || *out ? S_OK : E_OUTOFMEMORY;
  }

  // Starts at one, the reference CreateErrorInfo hands out without an AddRef.
  std::atomic<ULONG> count_{1};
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
    *out = static_cast<ICreateErrorInfo*>(new ErrorObject);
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
  // With the slot emptied, a second call in a row answers S_FALSE and null.
  threadError.Reset();
  *out = taken.Detach();
  return *out ? S_OK : S_FALSE;
}
