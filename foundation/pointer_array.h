// Growable arrays of untyped pointers with a configurable growth rule, and the typed arrays on
// them: COM references (IUnknownArray, InterfaceArray<T>) and owned objects (CIArray with an
// element policy). Used by handler trees, document and view bases, printouts and event readers.
#pragma once

#include <climits>
#include <cstdint>

#include "platform/com/unknown.h"

// Array: a block of elements and its capacity; the block is owned, the elements are not.
template <class T>
class Array {
 public:
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  unsigned Capacity() const { return capacity_; }

 protected:
  Array() = default;
  explicit Array(unsigned capacity)
      : capacity_(capacity), items_(capacity ? new T[capacity]() : nullptr) {}
  ~Array() { delete[] items_; }

  unsigned capacity_ = 0;
  T* items_ = nullptr;
};

// CArrayVoidP: an array of untyped pointers with a count, a grow step and two flags: whether
// removal hands the removed elements to DeleteItems, and whether growth may take half the
// capacity again. The element policy lives in the subclass's DeleteItems.
class CArrayVoidP : public Array<void*> {
 public:
  // Frees the element block; subclass destructors deal with the elements.
  virtual ~CArrayVoidP() = default;  // 0

  // SetCapacity(): reallocates the block to n elements. Below the count, the count is clipped
  // and the dropped elements go to DeleteItems when the release flag is set.
  virtual void SetCapacity(unsigned n);  // 1
  // DeleteItems(): applies the element policy to [first, last) and leaves those slots null.
  virtual void DeleteItems(unsigned first, unsigned last) = 0;  // 2

  unsigned Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  // Get(): element index, or null when index is not below the count.
  void* Get(unsigned index) const { return index < count_ ? items_[index] : nullptr; }

  // EnsureSize(): makes the count at least n (never shrinks); new elements are null.
  void EnsureSize(unsigned n);
  // ElementAt(): the address of element index, growing the array (new elements null, count
  // index + 1) when index is not below the count. Index UINT_MAX cannot be reached: throws
  // std::length_error.
  void** ElementAt(unsigned index);
  // RemoveRange(): removes [first, last) after clipping last to the count; false when that
  // range is empty. The later elements move down.
  bool RemoveRange(unsigned first, unsigned last);

  // The capacity growth takes for at least n elements, and for an element at index; computed
  // without wrapping and capped at UINT_MAX.
  static unsigned CapacityForSize(unsigned capacity, unsigned n, int growStep, bool growByHalf);
  static unsigned CapacityForIndex(unsigned capacity, unsigned index, int growStep,
                                   bool growByHalf);

 protected:
  // A grow step below 1 counts as 1.
  CArrayVoidP(unsigned capacity, int growStep, bool releaseOnRemoval, bool growByHalf);

  unsigned count_ = 0;
  int growStep_;
  bool releaseOnRemoval_;
  bool growByHalf_;

 private:
  // Nulls [count_, n) and makes n the count; n is within the capacity.
  void ExtendCount(unsigned n);
};

// IUnknownArray: COM interface pointers, each holding one reference. Removal and destruction
// Release the elements, last first.
class IUnknownArray : public CArrayVoidP {
 public:
  // Capacity 8 allocated at once, grow step 8, both flags set.
  IUnknownArray();
  ~IUnknownArray() override;

  // Releases the non-null elements from last - 1 down to first and nulls them.
  void DeleteItems(unsigned first, unsigned last) override;

  // Add(): appends p with a reference of its own (AddRef); returns its index.
  unsigned Add(IUnknown* p);
  // Get(): element index without a new reference, or null beyond the count.
  IUnknown* Get(unsigned index) const { return static_cast<IUnknown*>(CArrayVoidP::Get(index)); }
};

// InterfaceArray: an IUnknownArray of one interface type.
template <class T>
class InterfaceArray : public IUnknownArray {
 public:
  unsigned Add(T* p) { return IUnknownArray::Add(static_cast<IUnknown*>(p)); }
  T* Get(unsigned index) const { return static_cast<T*>(IUnknownArray::Get(index)); }
  T* operator[](unsigned index) const { return Get(index); }
};

// Element policies of CIArray: what happens to an element that leaves the array.
struct CIArray_CallDelete {
  template <class T>
  static void DeleteItem(T* item) {
    delete item;
  }
};
struct CIArray_NeverCallDeleteAtRuntime {
  template <class T>
  static void DeleteItem(T*) {}
};

// CIArray: typed pointers whose policy decides whether removed elements are deleted. Both flags
// are set; the destructor hands the remaining elements to the policy.
template <class T, class Policy = CIArray_CallDelete>
class CIArray : public CArrayVoidP {
 public:
  explicit CIArray(unsigned capacity = 0, int growStep = 8)
      : CArrayVoidP(capacity, growStep, true, true) {}
  ~CIArray() override { ApplyPolicy(0, count_); }

  void DeleteItems(unsigned first, unsigned last) override { ApplyPolicy(first, last); }

  // Find(): the index of the first element equal to p, or -1.
  virtual int Find(const void* p) const {  // 3
    for (unsigned i = 0; i < count_ && i <= static_cast<unsigned>(INT_MAX); ++i)
      if (items_[i] == p) return static_cast<int>(i);
    return -1;
  }

  // Add(): appends item, which the array now holds under its policy; returns its index.
  unsigned Add(T* item) {
    const unsigned index = count_;
    *ElementAt(index) = const_cast<void*>(static_cast<const void*>(item));
    return index;
  }
  T* Get(unsigned index) const { return static_cast<T*>(CArrayVoidP::Get(index)); }
  T* operator[](unsigned index) const { return Get(index); }

 private:
  // Last first, each slot nulled before its element goes, as IUnknownArray does.
  void ApplyPolicy(unsigned first, unsigned last) {
    if (last > count_) last = count_;
    for (unsigned i = last; i > first; --i) {
      T* item = static_cast<T*>(items_[i - 1]);
      items_[i - 1] = nullptr;
      if (item) Policy::DeleteItem(item);
    }
  }
};
