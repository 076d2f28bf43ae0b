/*
 * Keeps a growable array of untyped pointers and, on top of it, one that owns a COM reference for
 * each non-null entry. Access past the end grows the block through SetCapacity, then ExtendCount
 * nulls the new slots before the count covers them. Shrinking and removal pass doomed slots to
 * DeleteItems first, where the COM array releases them.
 */
#include "foundation/pointer_array.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint64_t kMaxCapacity = UINT_MAX;

unsigned CapAtMax(uint64_t capacity) {
  return static_cast<unsigned>(std::min(capacity, kMaxCapacity));
}

// One and a half times the capacity, rounded up (5 gives 8), in 64 bits so that tripling cannot
// wrap.
uint64_t HalfGrowth(unsigned capacity) { return (3 * uint64_t{capacity} + 1) / 2; }

}  // namespace

CArrayVoidP::CArrayVoidP(unsigned capacity, int growStep, bool releaseOnRemoval, bool growByHalf)
    : Array<void*>(capacity),
      growStep_(growStep < 1 ? 1 : growStep),
      releaseOnRemoval_(releaseOnRemoval),
      growByHalf_(growByHalf) {}

// With step 8 and growth by half, capacity 8 and n 9 give max(16, 12) = 16; capacity 32 and n 33
// give max(40, 48) = 48.
unsigned CArrayVoidP::CapacityForSize(unsigned capacity, unsigned n, int growStep,
                                      bool growByHalf) {
  const uint64_t step = growStep < 1 ? 1 : static_cast<uint64_t>(growStep);
  // The next multiple of the step above n.
  const uint64_t candidate = n - n % step + step;
  const uint64_t half = HalfGrowth(capacity);
  return CapAtMax(growByHalf && half >= candidate ? half : candidate);
}

unsigned CArrayVoidP::CapacityForIndex(unsigned capacity, unsigned index, int growStep,
                                       bool growByHalf) {
  // The count would be index + 1, which an unsigned count cannot hold.
  if (index == UINT_MAX) throw std::length_error("pointer array: index beyond the largest count");
  const uint64_t step = growStep < 1 ? 1 : static_cast<uint64_t>(growStep);
  // The step is at least 1, so the result always has room for index + 1 entries.
  const uint64_t candidate = uint64_t{index} + step;
  const uint64_t half = HalfGrowth(capacity);
  return CapAtMax(growByHalf && half >= candidate ? half : candidate);
}

void CArrayVoidP::SetCapacity(unsigned n) {
  // Allocate first: a failed allocation leaves the array as it was.
  void** block = n ? new void*[n]() : nullptr;
  if (n < count_) {
    // Must precede the new count: IUnknownArray::DeleteItems clamps its range to count_ and would
    // otherwise release nothing.
    if (releaseOnRemoval_) DeleteItems(n, count_);
    count_ = n;
  }
  if (count_) std::memcpy(block, items_, count_ * sizeof(void*));
  delete[] items_;
  items_ = block;
  capacity_ = n;
}

// Needs count_ <= n <= capacity_; callers grow the block first.
void CArrayVoidP::ExtendCount(unsigned n) {
  std::fill(items_ + count_, items_ + n, nullptr);
  count_ = n;
}

void CArrayVoidP::EnsureSize(unsigned n) {
  if (count_ >= n) return;
  if (capacity_ < n) SetCapacity(CapacityForSize(capacity_, n, growStep_, growByHalf_));
  ExtendCount(n);
}

void** CArrayVoidP::ElementAt(unsigned index) {
  if (index >= count_) {
    if (index >= capacity_) SetCapacity(CapacityForIndex(capacity_, index, growStep_, growByHalf_));
    ExtendCount(index + 1);
  }
  // The address holds only until the next reallocation.
  return &items_[index];
}

bool CArrayVoidP::RemoveRange(unsigned first, unsigned last) {
  last = std::min(last, count_);
  if (first >= last) return false;
  if (releaseOnRemoval_) DeleteItems(first, last);
  std::memmove(items_ + first, items_ + last, (count_ - last) * sizeof(void*));
  const unsigned removed = last - first;
  std::fill(items_ + count_ - removed, items_ + count_, nullptr);
  count_ -= removed;
  return true;
}

IUnknownArray::IUnknownArray() : CArrayVoidP(8, 8, true, true) {}

// Released here because a base destructor could no longer reach this class's DeleteItems.
IUnknownArray::~IUnknownArray() { IUnknownArray::DeleteItems(0, count_); }

void IUnknownArray::DeleteItems(unsigned first, unsigned last) {
  last = std::min(last, count_);
  for (unsigned i = last; i > first; --i) {
    // Null the slot before Release, which may run code that looks at the array.
    auto* item = static_cast<IUnknown*>(items_[i - 1]);
    items_[i - 1] = nullptr;
    if (item) item->Release();
  }
}

unsigned IUnknownArray::Add(IUnknown* p) {
  const unsigned index = count_;
  // Growth comes before AddRef, so a failed allocation leaks no reference.
  void** slot = ElementAt(index);
  if (p) p->AddRef();
  *slot = p;
  return index;
}
