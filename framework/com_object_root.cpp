#include "framework/com_object_root.h"

#include <new>

#include "foundation/xqmk.h"
#include "platform/com/error_info.h"

namespace QMK {

CComObjectRoot::~CComObjectRoot() {
  if (lockInitialised_) DeleteCriticalSection(&lock_);
}

void CComObjectRoot::InitializeLock() {
  if (lockInitialised_) return;
  InitializeCriticalSectionEx(&lock_, 0, 0);
  lockInitialised_ = 1;
}

void CComObjectRoot::Lock() {
  if (lockInitialised_) EnterCriticalSection(&lock_);
}

void CComObjectRoot::Unlock() {
  if (lockInitialised_) LeaveCriticalSection(&lock_);
}

}  // namespace QMK

namespace QMK {

HRESULT HResultFromException() noexcept {
  try {
    throw;
  } catch (const XQMK& e) {
    // The caller may ask why: the error's text is left as the thread's error object.
    try {
      ComPtr<ICreateErrorInfo> made;
      if (SUCCEEDED(CreateErrorInfo(made.Out())) && made) {
        made->SetDescription(e.GetMessage().CStr());
        SetErrorInfo(0, made.As<IErrorInfo>().Get());
      }
    } catch (...) {
      // Without the text the code still tells the failure.
    }
    return FAILED(e.Code()) ? e.Code() : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace QMK
