// The IUnknown of every test fake: QueryInterface over the interfaces a fake lists (with the
// interfaces they derive from, IUnknown among them) and a reference count the test reads.
//
//   class FakeSink final : public test_support::FakeUnknown<ISink> { ... };   // sink.refs
//   class FakeMessage final : public test_support::HeapFakeUnknown<FakeMessage, IMessage> {};
//
// A fake that answers some IIDs otherwise (refuses one, counts queries, forwards to an inner
// object) overrides QueryInterface and hands the other IIDs to QueryListedInterface().
#pragma once

#include <atomic>
#include <tuple>

#include "platform/com/com_object.h"
#include "platform/com/unknown.h"

namespace test_support {

// FakeUnknown<Interfaces...>: derives from every listed type and answers its IID chain. A
// listed type is an interface, or a module class built over a single interface. The count
// starts at zero and the last Release leaves the object be: the fake lives on the stack or
// in static storage, and the test asserts on refs.
template <class... Interfaces>
class FakeUnknown : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "a fake implements at least one interface");
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

 public:
  FakeUnknown() = default;
  // A fake that starts out held (by the test itself) says so with its first count.
  explicit FakeUnknown(ULONG startRefs) : refs(startRefs) {}
  // A copy starts with the count of the fake it copies, as a fake assigned in place expects.
  FakeUnknown(const FakeUnknown& other) : Interfaces(other)..., refs(other.refs.load()) {}
  FakeUnknown& operator=(const FakeUnknown& other) {
    refs.store(other.refs.load());
    return *this;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryListedInterface(iid, out);
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

  // QueryListedInterface(): the answer over the listed interfaces alone, with a reference
  // taken through AddRef; E_NOINTERFACE and a null out for any other IID.
  HRESULT QueryListedInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::kIid) {
      *out = Unknown();
    } else if (!(FindInterface<Interfaces>(iid, out) || ...)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // Unknown(): the object's identity, the IUnknown of its first interface.
  IUnknown* Unknown() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

  std::atomic<ULONG> refs{0};

 private:
  template <class I>
  bool FindInterface(REFIID iid, void** out) {
    if (!platform::InterfaceChainHas<I>(iid)) return false;
    // Through IUnknown: a module class over one interface hands out that interface's pointer.
    *out = static_cast<IUnknown*>(static_cast<I*>(this));
    return true;
  }
};

// HeapFakeUnknown<Self, Interfaces...>: a FakeUnknown made with new, holding the maker's one
// reference; its last Release deletes it. Self::Live() counts the living fakes of Self, so a
// test can say that every one was let go.
template <class Self, class... Interfaces>
class HeapFakeUnknown : public FakeUnknown<Interfaces...> {
 public:
  static int& Live() {
    static int live = 0;
    return live;
  }

  ULONG Release() override {
    const ULONG left = --this->refs;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 protected:
  HeapFakeUnknown() : FakeUnknown<Interfaces...>(1) { ++Live(); }
  ~HeapFakeUnknown() { --Live(); }
};

}  // namespace test_support
