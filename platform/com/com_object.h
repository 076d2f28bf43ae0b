// Our stand-in for the compiler's COM class library: templates that implement IUnknown for an
// object with several interfaces, with COM's aggregation rules, and the module's lock count.
//
//   class Sink : public ComObject<Sink, IStream> { ... };
//   IStream* s = ComObject<Sink, IStream>::Create<Sink>();   // one reference
//   IUnknown* inner = Member::CreateAggregated<Member>(outer);   // held by the outer object
//
// An interface lists its parent as `using Base = IParent;` so that QueryInterface answers the
// whole chain; interfaces deriving straight from IUnknown may leave it out.
#pragma once

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/unknown.h"

namespace platform {

// InterfaceChainHas(): whether iid names I or one of the interfaces I derives from.
template <class I>
constexpr bool InterfaceChainHas(REFIID iid) {
  if (iid == I::kIid) return true;
  if constexpr (requires { typename I::Base; }) {
    return InterfaceChainHas<typename I::Base>(iid);
  } else {
    return false;
  }
}

// The process-wide count of live objects and locks, as the module object keeps it.
class ComModule {
 public:
  static ULONG Lock() { return ++count_; }
  static ULONG Unlock() { return --count_; }
  static ULONG LockCount() { return count_.load(); }

 private:
  static inline std::atomic<ULONG> count_{0};
};

// ComObject: implements IUnknown for every listed interface. The object starts with no
// reference; Create() hands out the first. When made with an outer unknown (aggregation),
// the listed interfaces delegate to it and Inner() is the non-delegating IUnknown that the
// outer object holds.
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "a COM object has at least one interface");
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // Create(): a new object holding one reference, returned as its first interface.
  template <class T = Derived, class... Args>
  static First* Create(Args&&... args) {
    auto* object = new T(std::forward<Args>(args)...);
    object->InternalAddRef();
    return static_cast<First*>(object);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (outer_) return outer_->QueryInterface(iid, out);
    return InternalQueryInterface(iid, out);
  }
  ULONG AddRef() override { return outer_ ? outer_->AddRef() : InternalAddRef(); }
  ULONG Release() override { return outer_ ? outer_->Release() : InternalRelease(); }

  // CreateAggregated(): a new object inside outer, returned as its non-delegating IUnknown
  // holding one reference, which the outer object keeps and releases when it goes away.
  template <class T = Derived, class... Args>
  static IUnknown* CreateAggregated(IUnknown* outer, Args&&... args) {
    auto* object = new T(outer, std::forward<Args>(args)...);
    object->InternalAddRef();
    return object->Inner();
  }

  // The non-delegating IUnknown of an aggregated object.
  IUnknown* Inner() { return &inner_; }

  HRESULT InternalQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::kIid && outer_) {
      *out = Inner();
      InternalAddRef();
      return S_OK;
    }
    if (iid == IUnknown::kIid) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!(FindInterface<Interfaces>(iid, out) || ...)) {
      // Interfaces answered by QueryExtraInterface add their own reference.
      if (!static_cast<Derived*>(this)->QueryExtraInterface(iid, out) || !*out) {
        *out = nullptr;
        return E_NOINTERFACE;
      }
      return S_OK;
    }
    // Through the delegating AddRef: the caller releases through the interface handed out,
    // which for an aggregated object counts on the outer one.
    AddRef();
    return S_OK;
  }
  ULONG InternalAddRef() { return ++refs_; }
  ULONG InternalRelease() {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }
  ULONG RefCount() const { return refs_.load(); }

 protected:
  ComObject() : inner_(this) { ComModule::Lock(); }
  explicit ComObject(IUnknown* outer) : outer_(outer), inner_(this) { ComModule::Lock(); }
  virtual ~ComObject() { ComModule::Unlock(); }

  // Derived classes may answer further IIDs (for example of an aggregated inner object);
  // they store an interface holding its own reference and return true.
  bool QueryExtraInterface(REFIID, void**) { return false; }

  IUnknown* Outer() const { return outer_; }

 private:
  template <class I>
  bool FindInterface(REFIID iid, void** out) {
    if (!InterfaceChainHas<I>(iid)) return false;
    *out = static_cast<I*>(this);
    return true;
  }
  struct InnerUnknown final : IUnknown {
    explicit InnerUnknown(ComObject* o) : object(o) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      if (iid == IUnknown::kIid) {
        *out = static_cast<IUnknown*>(this);
        object->InternalAddRef();
        return S_OK;
      }
      return object->InternalQueryInterface(iid, out);
    }
    ULONG AddRef() override { return object->InternalAddRef(); }
    ULONG Release() override { return object->InternalRelease(); }
    ComObject* object;
  };

  std::atomic<ULONG> refs_{0};
  IUnknown* outer_ = nullptr;
  InnerUnknown inner_;
};

}  // namespace platform
