// The module's side of calculated event channels: the class-object templates that describe an
// enumerator function to the host (names, parameters, type id) and create its enumerators,
// plain or aggregated, and the enumerator base with its ICalcEnum and IEnumEventEx parts. The
// detector (detector_enumerator.h) and the unit selector (unit_selector.h) build on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>

#include "framework/com_object_root.h"
#include "sdk/calc_enum_class.h"

namespace CalcEnums {

// CalcEnumDescriptor: the static record of one enumerator class.
struct CalcEnumDescriptor {
  std::u16string_view functionName;
  std::u16string_view description;
  int32_t classFlags;
  const GUID* classGuid;
  uint16_t index;
  // 0 until first computed: (class number of classGuid) << 16 | index.
  std::atomic<int32_t> typeId;
};

// One parameter as GetParamInfo lists it.
struct ParamInfo {
  std::u16string_view name;
  double lower;
  double upper;
  int32_t flags;
};

// NumericParamsTable: the class constants ICalcNumericParamsFuncClass answers.
struct NumericParamsTable {
  std::span<const std::u16string_view> aliases;
  std::span<const ParamInfo> params;
  int32_t functionInfo[3];
  // A source whose flags have any of these bits is refused.
  uint32_t refusedSourceFlags;
};

// GuardCall(): the body's answer; an exception becomes E_OUTOFMEMORY or E_FAIL, since none
// may cross an interface.
template <class Body>
HRESULT GuardCall(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

class CalcEnumClassBase2;

// CalcEnumEventBase: what every enumerator shares: the reference count, the host context
// and the class object (neither owned: the host keeps the context alive while it uses the
// enumerator, class objects live for the process), aggregation, and the constant answers.
class CalcEnumEventBase : public ICalcEnum, public IEnumEventEx {
 public:
  CalcEnumEventBase(const CalcEnumEventBase&) = delete;
  CalcEnumEventBase& operator=(const CalcEnumEventBase&) = delete;

  // IUnknown of both interfaces: the outer object's when aggregated.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The object's own IUnknown: ICalcEnum and IEnumEventEx; the reference goes through
  // AddRef, so that it counts on the outer object when aggregated.
  HRESULT InternalQueryInterface(REFIID iid, void** out);
  ULONG InternalAddRef() { return static_cast<ULONG>(++refs_); }
  ULONG InternalRelease();

  // ICalcEnum
  HRESULT GetTypeId(int32_t* out) override;
  HRESULT GetClass(ICalcEnumClass2** out) override;
  HRESULT GetFlags(void* reserved, int32_t which, int32_t* out) override;
  HRESULT GetOutputFlags(int32_t* out) override;
  HRESULT GetOutputTypeId(int32_t* out) override;
  HRESULT Clone(IUnknown* outer, ICalcEnum** out) override;

  // IEnumEventEx
  HRESULT QueryValue6(int32_t argument, int32_t* out) override;
  HRESULT Clone(IEnumEventEx** out) override;
  HRESULT QueryValue10(int32_t* out) override;

  IUnknown* Context() const { return context_; }
  CalcEnumClassBase2* ClassObject() const { return class_; }

  // How a copy is made: a plain copy, or the copy inside an aggregatable form.
  enum class CopyKind { kPlain, kAggregated };
  // NewPlainCopy(): a plain copy with one reference.
  virtual CalcEnumEventBase* NewPlainCopy() const = 0;

 protected:
  CalcEnumEventBase(IUnknown* context, CalcEnumClassBase2* classObject)
      : context_(context), class_(classObject) {}
  // A copy with the same context and class object and one reference.
  CalcEnumEventBase(const CalcEnumEventBase& other, CopyKind)
      : CalcEnumEventBase(other.context_, other.class_) {}
  virtual ~CalcEnumEventBase() = default;

  // CloneFor(): ICalcEnum's Clone: the plain form ignores outer and answers a plain copy;
  // the aggregatable form (CalcEnumAgg) answers its copy's non-delegating unknown when outer
  // is given.
  virtual IUnknown* CloneFor(IUnknown* outer) const;

  // Set by the aggregatable form: every IUnknown call of the interfaces goes there.
  IUnknown* outer_ = nullptr;

 private:
  IUnknown* context_;
  CalcEnumClassBase2* class_;
  std::atomic<int32_t> refs_{1};
};

// NonDelegatingUnknown: the inner IUnknown of an aggregated enumerator, which the outer object
// holds: IUnknown answers itself, every other interface comes from the object, and the count
// is the object's.
class NonDelegatingUnknown final : public IUnknown {
 public:
  explicit NonDelegatingUnknown(CalcEnumEventBase* object) : object_(object) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return object_->InternalAddRef(); }
  ULONG Release() override { return object_->InternalRelease(); }

 private:
  CalcEnumEventBase* object_;
};

// CalcEnumAgg: the aggregatable form of an enumerator type T; the outer unknown is the given
// one, or the non-delegating unknown itself when there is none.
template <class T>
class CalcEnumAgg final : public T {
 public:
  template <class... Args>
  explicit CalcEnumAgg(IUnknown* outer, Args&&... args)
      : T(std::forward<Args>(args)...), inner_(this) {
    this->outer_ = outer ? outer : &inner_;
  }
  CalcEnumAgg(IUnknown* outer, const T& other)
      : T(other, CalcEnumEventBase::CopyKind::kAggregated), inner_(this) {
    this->outer_ = outer ? outer : &inner_;
  }

  IUnknown* NonDelegating() { return &inner_; }

 protected:
  IUnknown* CloneFor(IUnknown* outer) const override {
    auto* copy = new CalcEnumAgg(outer, static_cast<const T&>(*this));
    if (outer) return copy->NonDelegating();
    return static_cast<ICalcEnum*>(copy);
  }

 private:
  NonDelegatingUnknown inner_;
};

// CalcEnumClassBase2: a calculated event-channel class object that lives for the process
// (AddRef and Release answer 1). The module's class-object list registers it.
class CalcEnumClassBase2 : public ICalcEnumClass2, public QMK::CComObjectRoot {
 public:
  explicit CalcEnumClassBase2(CalcEnumDescriptor* descriptor) : descriptor_(descriptor) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  // IZEBClassObject
  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetCategory(const GUID** out) override;
  HRESULT GetName(BSTR* out) override;
  HRESULT IsCategory(const GUID* category) override;
  // ICalcEnumClass2
  HRESULT GetFunctionName(IQMKString** out) override;
  HRESULT GetDescription(IQMKString** out) override;
  HRESULT GetClassFlags(int32_t* out) override;
  HRESULT Unused10(void*, void*, void*, void*, void*, void*, int32_t* out) override;

  // TypeId(): the class's type id, asked of the message-id service once; 0 while the
  // service cannot give it (the next call asks again).
  int32_t TypeId();
  const CalcEnumDescriptor& Descriptor() const { return *descriptor_; }

 protected:
  // The class's ICalcNumericParamsFuncClass part, or null.
  virtual ICalcNumericParamsFuncClass* NumericParams() { return nullptr; }

 private:
  CalcEnumDescriptor* descriptor_;
};

// CalcEnumClass2: the class object of enumerators of type T, built as T(context, class).
template <class T>
class CalcEnumClass2 : public CalcEnumClassBase2 {
 public:
  using CalcEnumClassBase2::CalcEnumClassBase2;

  HRESULT CreateInstance(IUnknown* context, ICalcEnum** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return GuardCall([&] {
      T* object = new T(context, this);
      const HRESULT hr = object->QueryInterface(ICalcEnum::kIid, reinterpret_cast<void**>(out));
      object->Release();
      return hr;
    });
  }

  HRESULT CreateAggregated(IUnknown* outer, IUnknown* context, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return GuardCall([&] {
      if (outer) {
        // The construction reference goes to the outer object with the inner unknown.
        *out = (new CalcEnumAgg<T>(outer, context, static_cast<CalcEnumClassBase2*>(this)))
                   ->NonDelegating();
        return S_OK;
      }
      T* object = new T(context, this);
      const HRESULT hr = object->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(out));
      object->Release();
      return hr;
    });
  }
};

// CalcEnumNumericParamsClass: adds ICalcNumericParamsFuncClass, answered from T's
// NumericParamsTable (T::NumericParams()); its IUnknown part is the class object's.
template <class T>
class CalcEnumNumericParamsClass : public CalcEnumClass2<T>, public ICalcNumericParamsFuncClass {
 public:
  using CalcEnumClass2<T>::CalcEnumClass2;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return CalcEnumClassBase2::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT GetAliasCount(int32_t* out) override;
  HRESULT GetAlias(int32_t index, IQMKString** out) override;
  HRESULT GetFunctionInfo(IQMKString** name, int32_t* typeId, int32_t* paramCount, int32_t* value1,
                          int32_t* value2, int32_t* value3) override;
  HRESULT GetParamInfo(int32_t index, double* upper, double* lower, int32_t* flags,
                       IQMKString** name) override;
  HRESULT CheckSourceFlags(int32_t which, int32_t flags) override;

 protected:
  ICalcNumericParamsFuncClass* NumericParams() override { return this; }
};

// The shared answers of ICalcNumericParamsFuncClass for a table.
HRESULT TableAliasCount(const NumericParamsTable& table, int32_t* out);
HRESULT TableAlias(const NumericParamsTable& table, int32_t index, IQMKString** out);
HRESULT TableFunctionInfo(const NumericParamsTable& table, CalcEnumClassBase2& cls,
                          IQMKString** name, int32_t* typeId, int32_t* paramCount, int32_t* value1,
                          int32_t* value2, int32_t* value3);
HRESULT TableParamInfo(const NumericParamsTable& table, int32_t index, double* upper, double* lower,
                       int32_t* flags, IQMKString** name);
HRESULT TableSourceCheck(const NumericParamsTable& table, int32_t which, int32_t flags);

template <class T>
HRESULT CalcEnumNumericParamsClass<T>::GetAliasCount(int32_t* out) {
  return TableAliasCount(T::NumericParams(), out);
}
template <class T>
HRESULT CalcEnumNumericParamsClass<T>::GetAlias(int32_t index, IQMKString** out) {
  return TableAlias(T::NumericParams(), index, out);
}
template <class T>
HRESULT CalcEnumNumericParamsClass<T>::GetFunctionInfo(IQMKString** name, int32_t* typeId,
                                                       int32_t* paramCount, int32_t* value1,
                                                       int32_t* value2, int32_t* value3) {
  return TableFunctionInfo(T::NumericParams(), *this, name, typeId, paramCount, value1, value2,
                           value3);
}
template <class T>
HRESULT CalcEnumNumericParamsClass<T>::GetParamInfo(int32_t index, double* upper, double* lower,
                                                    int32_t* flags, IQMKString** name) {
  return TableParamInfo(T::NumericParams(), index, upper, lower, flags, name);
}
template <class T>
HRESULT CalcEnumNumericParamsClass<T>::CheckSourceFlags(int32_t which, int32_t flags) {
  return TableSourceCheck(T::NumericParams(), which, flags);
}

// CalcFunctionClassObject(): the host's calculation-function class object, fetched through
// the framework factory once and kept for the process without a reference; null while the
// framework does not provide it (the next call tries again).
ICalcFunctionClass* CalcFunctionClassObject();

// UnitsOfUnknownQuantity(): the units object the host makes for the units text "?" without
// prefix, with one reference; null without a calculation-function class object.
IUnknown* UnitsOfUnknownQuantity();

}  // namespace CalcEnums
