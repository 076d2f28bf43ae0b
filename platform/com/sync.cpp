/*
 * Implements critical sections, Interlocked operations and the last error value on the C++
 * standard library. A critical section owns a heap-allocated recursive mutex through its impl
 * pointer, so it must be initialized before it is entered and deleted after the last leave. The
 * Interlocked functions work on the caller's own variable through an atomic_ref, in the default
 * sequentially consistent order. The last error and the thread id are kept per thread.
 */
#include "platform/com/sync.h"

#include <cassert>
#include <mutex>
#include <new>

namespace {

std::recursive_mutex& MutexOf(CRITICAL_SECTION* section) {
  assert(section != nullptr && section->impl != nullptr &&
         "critical section used before InitializeCriticalSection");
  return *static_cast<std::recursive_mutex*>(section->impl);
}

// The Interlocked functions take volatile pointers, as on Windows; the value itself is a plain
// aligned LONG, so an atomic_ref over it gives the same guarantees.
std::atomic_ref<LONG> AtomicOf(volatile LONG* value) {
  return std::atomic_ref<LONG>(*const_cast<LONG*>(value));
}

thread_local DWORD lastError = ERROR_SUCCESS;
std::atomic<DWORD> nextThreadId{1};

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->impl = new std::recursive_mutex;
  section->spinCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount) {
  if (section == nullptr) return FALSE;
  // The nothrow form turns a failed allocation into FALSE with a last error instead of an
  // exception.
  section->impl = new (std::nothrow) std::recursive_mutex;
  if (section->impl == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  section->spinCount = spinCount;
  return TRUE;
}

BOOL InitializeCriticalSectionEx(CRITICAL_SECTION* section, DWORD spinCount, DWORD /*flags*/) {
  return InitializeCriticalSectionAndSpinCount(section, spinCount);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  if (section == nullptr) return;
  delete static_cast<std::recursive_mutex*>(section->impl);
  // With impl null, a second delete does nothing and a later enter trips the assert in MutexOf.
  section->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).unlock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  return MutexOf(section).try_lock() ? TRUE : FALSE;
}

// Results are computed in unsigned arithmetic: a count at the limit wraps as on Windows.
LONG InterlockedIncrement(volatile LONG* value) {
  // fetch_add gives the old value, so one is added again for the new one: 0x7FFFFFFF yields
  // -2147483648.
  return static_cast<LONG>(static_cast<ULONG>(AtomicOf(value).fetch_add(1)) + 1u);
}

LONG InterlockedDecrement(volatile LONG* value) {
  return static_cast<LONG>(static_cast<ULONG>(AtomicOf(value).fetch_sub(1)) - 1u);
}

LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return AtomicOf(target).exchange(value);
}

LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  // On a mismatch this overwrites comparand with the current value; on a match the two are already
  // equal.
  AtomicOf(target).compare_exchange_strong(comparand, exchange);
  return comparand;  // the value found, whether or not it was replaced
}

LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return AtomicOf(target).fetch_add(value);
}

void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
  std::atomic_ref<void*>(*const_cast<void**>(target)).compare_exchange_strong(comparand, exchange);
  return comparand;
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

DWORD GetCurrentThreadId() {
  // Assigned on a thread's first call; relaxed order is enough because the ids need only be
  // distinct.
  thread_local const DWORD id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
  return id;
}
