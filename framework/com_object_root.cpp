#include "framework/com_object_root.h"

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
