// QMK::CComObjectRoot: the root of every COM object the module implements: the atomic
// reference count with its release convention, and an optional lock; and the HRESULT with
// which an interface slot answers an exception.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/sync.h"
#include "platform/com/win_types.h"

namespace QMK {

class CComObjectRoot {
 public:
  // Stored into the count when it reaches zero, just before the object is deleted, so that a
  // late call on a dead object is recognisable.
  static constexpr LONG kDestroyedCount = static_cast<LONG>(0xC0000001u);

  CComObjectRoot(const CComObjectRoot&) = delete;
  CComObjectRoot& operator=(const CComObjectRoot&) = delete;

  // Deletes the lock when it was initialised.
  virtual ~CComObjectRoot();

  // InternalAddRef(): the new count.
  ULONG InternalAddRef() { return static_cast<ULONG>(++count_); }
  // InternalRelease(): the new count; at zero the count is stamped and the object deleted.
  ULONG InternalRelease() {
    const LONG left = --count_;
    if (left == 0) {
      count_.store(kDestroyedCount);
      delete this;
    }
    return static_cast<ULONG>(left);
  }
  // InternalReleaseStatic(): the new count, never deleting (objects in static storage).
  ULONG InternalReleaseStatic() { return static_cast<ULONG>(--count_); }

  LONG RefCount() const { return count_.load(); }

  void InitializeLock();
  void Lock();
  void Unlock();

 protected:
  CComObjectRoot() = default;

 private:
  std::atomic<LONG> count_{0};
  CRITICAL_SECTION lock_{};
  uint8_t lockInitialised_ = 0;
};

}  // namespace QMK

namespace QMK {

// HResultFromException(): called in a catch block, the HRESULT that answers the exception
// being handled at an interface boundary: an XQMK's code, E_OUTOFMEMORY, else E_FAIL. An
// XQMK's message is left as the thread's error object (platform/com/error_info.h).
HRESULT HResultFromException() noexcept;

}  // namespace QMK
