/*
 * Implements the shared, type-independent half of calculated event channels: reference counting
 * and aggregation for enumerators, and the answers a class object gives from its descriptor and
 * parameter table. Interface calls on an enumerator go to outer_ when it is set, and
 * NonDelegatingUnknown leads back to the object's own count. Class objects ignore counting and
 * compute their type id on first use, which the enumerators then report as their own. The Table
 * functions serve the class template's numeric-parameter interface. The last two functions fetch a
 * host class object once and make a units object through it.
 */
#include "analysis/detection/calc_enum_framework.h"

#include "analysis/detection/detector_params.h"
#include "foundation/qmk_string.h"
#include "framework/framework_access.h"
#include "framework/msg_id.h"

namespace CalcEnums {
namespace {

// Clears the result before the string is made, so a failed allocation leaves null beside the error
// code. AddRefRep supplies the reference that the caller has to release.
HRESULT HandOutText(std::u16string_view text, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return GuardCall([&] {
    *out = QMK::String(text.data(), static_cast<unsigned>(text.size())).AddRefRep();
    return S_OK;
  });
}

}  // namespace

// ---- enumerator base ----

HRESULT CalcEnumEventBase::QueryInterface(REFIID iid, void** out) {
  // An aggregatable form made without an outer object has its own NonDelegatingUnknown in outer_.
  // That one calls the Internal methods directly, so the delegation ends there instead of looping.
  if (outer_) return outer_->QueryInterface(iid, out);
  return InternalQueryInterface(iid, out);
}

ULONG CalcEnumEventBase::AddRef() { return outer_ ? outer_->AddRef() : InternalAddRef(); }

ULONG CalcEnumEventBase::Release() { return outer_ ? outer_->Release() : InternalRelease(); }

HRESULT CalcEnumEventBase::InternalQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is reachable through both interface bases. Answering it through ICalcEnum every time
  // keeps the pointer the same, as COM identity requires.
  if (iid == IUnknown::kIid || iid == ICalcEnum::kIid)
    *out = static_cast<ICalcEnum*>(this);
  else if (iid == IEnumEventEx::kIid)
    *out = static_cast<IEnumEventEx*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CalcEnumEventBase::InternalRelease() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  const int32_t left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CalcEnumEventBase::GetTypeId(int32_t* out) {
  if (!out) return E_POINTER;
  *out = class_ ? class_->TypeId() : 0;
  return *out ? S_OK : E_FAIL;
}

HRESULT CalcEnumEventBase::GetClass(ICalcEnumClass2** out) {
  // Unlike the other getters, a null out counts as success here. An enumerator without a class
  // object also answers S_OK, with null.
  if (!out) return S_OK;
  *out = class_;
  if (class_) class_->AddRef();
  return S_OK;
}

HRESULT CalcEnumEventBase::GetFlags(void*, int32_t which, int32_t* out) {
  if (!out) return E_POINTER;
  *out = which != 0 ? Neuvane::kSpikeDetFlags : 0;
  return S_OK;
}

HRESULT CalcEnumEventBase::GetOutputFlags(int32_t* out) {
  if (!out) return E_POINTER;
  *out = Neuvane::kSpikeDetOutputFlags;
  return S_OK;
}

HRESULT CalcEnumEventBase::GetOutputTypeId(int32_t* out) {
  if (!out) return E_POINTER;
  *out = Neuvane::kSpikeDetOutputTypeId;
  return S_OK;
}

IUnknown* CalcEnumEventBase::CloneFor(IUnknown*) const {
  // The copy's single reference passes to the caller. The cast picks the ICalcEnum base because
  // Clone reinterprets the returned IUnknown pointer as ICalcEnum.
  return static_cast<ICalcEnum*>(NewPlainCopy());
}

HRESULT CalcEnumEventBase::Clone(IUnknown* outer, ICalcEnum** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // With an outer object the answer is the copy's non-delegating unknown, as aggregation
  // hands it to the outer object.
  return GuardCall([&] {
    *out = reinterpret_cast<ICalcEnum*>(CloneFor(outer));
    return S_OK;
  });
}

HRESULT CalcEnumEventBase::QueryValue6(int32_t, int32_t* out) {
  if (out) *out = 0;
  return E_NOTIMPL;
}

HRESULT CalcEnumEventBase::Clone(IEnumEventEx** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return GuardCall([&] {
    *out = static_cast<IEnumEventEx*>(NewPlainCopy());
    return S_OK;
  });
}

HRESULT CalcEnumEventBase::QueryValue10(int32_t* out) {
  if (out) *out = 0;
  return E_NOTIMPL;
}

HRESULT NonDelegatingUnknown::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Only IUnknown is answered here and counted on the object itself. Other interfaces take their
  // reference through the object's AddRef, which reaches the outer object.
  if (iid == IUnknown::kIid) {
    *out = this;
    AddRef();
    return S_OK;
  }
  return object_->InternalQueryInterface(iid, out);
}

// ---- class objects ----

HRESULT CalcEnumClassBase2::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // No reference is taken for the pointers handed out, since AddRef and Release do nothing on an
  // object that lives for the process.
  if (iid == IUnknown::kIid || iid == IZEBClassObject::kIid || iid == ICalcEnumClass2::kIid) {
    *out = static_cast<ICalcEnumClass2*>(this);
    return S_OK;
  }
  if (iid == ICalcNumericParamsFuncClass::kIid) {
    if (ICalcNumericParamsFuncClass* numeric = NumericParams()) {
      *out = numeric;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

int32_t CalcEnumClassBase2::TypeId() {
  if (const int32_t cached = descriptor_->typeId.load()) return cached;
  IMsgIdService* ids = MsgIdService();
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(descriptor_->classGuid, &number))) return 0;
  // The class number fills the high 16 bits and the index the low 16: number 0x12 with index 3
  // gives 0x00120003.
  const auto id = static_cast<int32_t>(((number & 0xFFFFu) << 16) | descriptor_->index);
  descriptor_->typeId.store(id);
  return id;
}

HRESULT CalcEnumClassBase2::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<uint32_t>(TypeId());
  return *out ? S_OK : E_FAIL;
}

HRESULT CalcEnumClassBase2::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = &kCalcEnumCategory;
  return S_OK;
}

HRESULT CalcEnumClassBase2::GetName(BSTR* out) {
  if (!out) return E_POINTER;
  // The previous string is freed first, so the caller must pass null or a valid BSTR in *out, not
  // an uninitialised variable.
  SysFreeString(*out);
  *out = nullptr;
  const std::u16string_view name = descriptor_->functionName;
  if (name.empty()) return S_OK;
  *out = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CalcEnumClassBase2::IsCategory(const GUID* category) {
  // The pointer comparison is a shortcut before the GUIDs are compared by value. A null category
  // gives S_FALSE.
  if (category == &kCalcEnumCategory || (category && *category == kCalcEnumCategory)) return S_OK;
  return S_FALSE;
}

HRESULT CalcEnumClassBase2::GetFunctionName(IQMKString** out) {
  return HandOutText(descriptor_->functionName, out);
}

HRESULT CalcEnumClassBase2::GetDescription(IQMKString** out) {
  return HandOutText(descriptor_->description, out);
}

HRESULT CalcEnumClassBase2::GetClassFlags(int32_t* out) {
  if (!out) return E_POINTER;
  *out = descriptor_->classFlags;
  return S_OK;
}

HRESULT CalcEnumClassBase2::Unused10(void*, void*, void*, void*, void*, void*, int32_t* out) {
  if (out) *out = 0;
  return E_NOTIMPL;
}

HRESULT TableAliasCount(const NumericParamsTable& table, int32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int32_t>(table.aliases.size());
  return S_OK;
}

HRESULT TableAlias(const NumericParamsTable& table, int32_t index, IQMKString** out) {
  if (out) *out = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= table.aliases.size()) return E_INVALIDARG;
  return HandOutText(table.aliases[static_cast<size_t>(index)], out);
}

HRESULT TableFunctionInfo(const NumericParamsTable& table, CalcEnumClassBase2& cls,
                          IQMKString** name, int32_t* typeId, int32_t* paramCount, int32_t* value1,
                          int32_t* value2, int32_t* value3) {
  // The name comes first because it is the only step that can fail; on failure the numeric outputs
  // stay untouched.
  if (name) {
    if (const HRESULT hr = HandOutText(cls.Descriptor().functionName, name); FAILED(hr)) return hr;
  }
  if (typeId) *typeId = cls.TypeId();
  if (paramCount) *paramCount = static_cast<int32_t>(table.params.size());
  if (value1) *value1 = table.functionInfo[0];
  if (value2) *value2 = table.functionInfo[1];
  if (value3) *value3 = table.functionInfo[2];
  return S_OK;
}

HRESULT TableParamInfo(const NumericParamsTable& table, int32_t index, double* upper, double* lower,
                       int32_t* flags, IQMKString** name) {
  if (name) *name = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= table.params.size()) return E_INVALIDARG;
  const ParamInfo& p = table.params[static_cast<size_t>(index)];
  if (upper) *upper = p.upper;
  if (lower) *lower = p.lower;
  if (flags) *flags = p.flags;
  return name ? HandOutText(p.name, name) : S_OK;
}

HRESULT TableSourceCheck(const NumericParamsTable& table, int32_t which, int32_t flags) {
  // Both verdicts pass SUCCEEDED, so callers must compare the value. With the mask 0x80000000,
  // flags of 5 give 1 and flags of -1 give 0.
  if (which != 0) return E_INVALIDARG;
  // The answer is the verdict itself: 1 accepted, 0 refused.
  return (static_cast<uint32_t>(flags) & table.refusedSourceFlags) == 0 ? 1 : 0;
}

// ---- the host's calculation-function class object ----

ICalcFunctionClass* CalcFunctionClassObject() {
  static constinit std::atomic<ICalcFunctionClass*> cache{nullptr};
  static framework_detail::AccessorLock lock;
  if (ICalcFunctionClass* cached = cache.load(std::memory_order_acquire)) return cached;
  CritSecLock guard(&lock.section);
  // Checked again under the lock, as another thread may have filled the cache meanwhile. Relaxed
  // order is enough because stores happen only under this lock.
  if (!cache.load(std::memory_order_relaxed)) {
    const uint32_t typeId = static_cast<uint32_t>(ClassNumber<kCalcFunctionClassGuid>()) << 16;
    IZEBObjectFactory* factory = typeId ? FrameworkFactory() : nullptr;
    if (factory) {
      ICalcFunctionClass* fetched = nullptr;
      const HRESULT hr = factory->GetClassObject(typeId, ICalcFunctionClass::kIid,
                                                 reinterpret_cast<void**>(&fetched));
      if (fetched) {
        // The framework keeps its class objects for the process.
        fetched->Release();
        // Only a successful fetch is cached, so after a failure the next call tries again.
        if (SUCCEEDED(hr)) cache.store(fetched, std::memory_order_release);
      }
    }
  }
  return cache.load(std::memory_order_acquire);
}

IUnknown* UnitsOfUnknownQuantity() {
  ICalcFunctionClass* functions = CalcFunctionClassObject();
  if (!functions) return nullptr;
  IUnknown* units = nullptr;
  try {
    const QMK::String text(Neuvane::kSpikeDetUnitsText.data(),
                           static_cast<unsigned>(Neuvane::kSpikeDetUnitsText.size()));
    // A failed call may still have set units, so that object is released before null is returned.
    if (FAILED(functions->CreateUnits(Neuvane::kSpikeDetUnitsPrefixCode, text.Rep(), 0, &units))) {
      if (units) units->Release();
      units = nullptr;
    }
  } catch (...) {
    units = nullptr;
  }
  return units;
}

}  // namespace CalcEnums
