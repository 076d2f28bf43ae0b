/*
 * Answers the host's questions about calculation classes and their settings classes: which
 * interfaces they have, their type ids, categories and names. Both kinds keep a pointer to one
 * shared descriptor, so an id worked out through either object stays there for the next question.
 * The ids need the message-id service, so they are fetched when first asked for and not while the
 * class objects are constructed. The two kinds differ in lifetime, which shows in their
 * QueryInterface.
 */
#include "module/calc_class.h"

#include "framework/framework_access.h"

namespace Neuvane {
namespace {

int32_t TypeIdOf(const GUID* guid, int32_t index, std::atomic<int32_t>& cell) {
  // No lock is taken: two threads that both find 0 each ask the service and store what they worked
  // out.
  if (const int32_t known = cell.load(std::memory_order_acquire)) return known;
  IMsgIdService* ids = MsgIdService();
  uint32_t number = 0;
  if (!ids || !guid || FAILED(ids->GetClassNumber(guid, &number))) return 0;
  // Class number 0x0123 with index 1 gives 0x01230001; masking the index keeps a negative one from
  // spilling into the class number.
  const auto id = static_cast<int32_t>((number & 0xFFFF) << 16 | (static_cast<uint32_t>(index) & 0xFFFF));
  cell.store(id, std::memory_order_release);
  return id;
}

HRESULT AnswerName(BSTR* out, const QMK::String& name) {
  if (!out) return S_OK;
  // The caller's old string is freed here, so *out must be null or a valid BSTR on entry, not
  // uninitialised.
  SysFreeString(*out);
  *out = nullptr;
  if (name.IsEmpty()) return S_OK;
  *out = SysAllocString(name.CStr());
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool IsSameGuid(const GUID* given, const GUID& category) {
  // The address is compared first, which spares comparing the contents when the caller passes back
  // the pointer GetCategory gave.
  return given && (given == &category || *given == category);
}

}  // namespace

int32_t CalculationTypeIdOf(CalcClassDescriptor& descriptor) {
  return TypeIdOf(descriptor.classGuid, descriptor.calculationIndex, descriptor.calculationTypeId);
}

int32_t SettingsTypeIdOf(CalcClassDescriptor& descriptor) {
  return TypeIdOf(descriptor.classGuid, descriptor.settingsIndex, descriptor.settingsTypeId);
}

// ---- calculation classes ----

CalcClassBase::CalcClassBase(CalcClassDescriptor* descriptor)
    : descriptor_(descriptor), name_(descriptor->name), description_(descriptor->description) {}

HRESULT CalcClassBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IZEBClassObject::kIid || iid == ICalculationClass::kIid) {
    *out = static_cast<ICalculationClass*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CalcClassBase::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<uint32_t>(CalculationTypeIdOf(*descriptor_));
  return S_OK;
}

HRESULT CalcClassBase::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = &kCalculationClassCategory;
  return S_OK;
}

HRESULT CalcClassBase::GetName(BSTR* out) { return AnswerName(out, name_); }

HRESULT CalcClassBase::IsCategory(const GUID* category) {
  return IsSameGuid(category, kCalculationClassCategory) ? S_OK : S_FALSE;
}

HRESULT CalcClassBase::GetNameString(IQMKString** out) {
  if (!out) return E_POINTER;
  *out = name_.AddRefRep();
  return S_OK;
}

HRESULT CalcClassBase::GetDescription(IQMKString** out) {
  if (!out) return E_POINTER;
  *out = description_.AddRefRep();
  return S_OK;
}

// ---- settings classes ----

CalcSettingClassBase::CalcSettingClassBase(CalcClassDescriptor* descriptor)
    : descriptor_(descriptor), name_(descriptor->name) {
  name_ += u"Settings";
}

HRESULT CalcSettingClassBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IPersistClassObject::kIid ||
      iid == IGenericClassObject::kIid) {
    *out = static_cast<IPersistClassObject*>(this);
    // Needed here, unlike in CalcClassBase: the caller's Release would otherwise take away a
    // reference that somebody else holds and could delete the object.
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CalcSettingClassBase::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<uint32_t>(SettingsTypeIdOf(*descriptor_));
  return S_OK;
}

HRESULT CalcSettingClassBase::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = &kCalculationSettingsCategory;
  return S_OK;
}

HRESULT CalcSettingClassBase::GetName(BSTR* out) { return AnswerName(out, name_); }

HRESULT CalcSettingClassBase::IsCategory(const GUID* category) {
  return IsSameGuid(category, kCalculationSettingsCategory) ? S_OK : S_FALSE;
}

}  // namespace Neuvane
