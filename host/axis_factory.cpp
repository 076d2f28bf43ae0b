/*
 * Registers a class object with the framework's object factory, through which callers get plain
 * axes or axes with a child window of their own. The type id is derived first, because the object
 * carries it from construction and registration stops when there is none. Allocation failures in
 * CreateAxis and in registration come back as E_OUTOFMEMORY, so that exceptions do not cross the
 * interface.
 */
#include "host/axis_factory.h"

#include <new>

#include "host/axis.h"
#include "host/axis_control.h"

namespace Kymora {

uint32_t AxisFactoryTypeId(IMsgIdService* ids) {
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&kAxisFactoryClassFamily, &number))) return 0;
  // The class number fills the high 16 bits and the index the low ones: number 0x12 with index 9
  // gives 0x00120009.
  return (number & 0xFFFF) << 16 | kAxisFactoryClassIndex;
}

ComPtr<AxisFactoryClass> AxisFactoryClass::Make(uint32_t typeId) {
  return ComPtr<AxisFactoryClass>::Adopt(static_cast<AxisFactoryClass*>(Create(typeId)));
}

HRESULT AxisFactoryClass::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = typeId_;
  return S_OK;
}

HRESULT AxisFactoryClass::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

HRESULT AxisFactoryClass::GetName(BSTR* out) {
  if (!out) return E_POINTER;
  // The old value is freed, so the caller must pass in null or a valid BSTR, not an uninitialised
  // pointer.
  if (*out) SysFreeString(*out);
  *out = SysAllocString(kAxisFactoryName);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT AxisFactoryClass::IsCategory(const GUID*) { return S_FALSE; }

HRESULT AxisFactoryClass::CreateAxisControl(HWND parent, int32_t a, int32_t b, int32_t style,
                                            int32_t id, IAxis** out) {
  return HostAxisControl::Make(parent, a, b, style, id, out);
}

HRESULT AxisFactoryClass::CreateAxis(int32_t, int32_t creationArgument, int32_t style,
                                     IAxis** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = HostAxis::Make(creationArgument, style);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RegisterAxisFactory(IZEBObjectFactory* factory, IMsgIdService* ids) {
  if (!factory) return E_POINTER;
  const uint32_t typeId = AxisFactoryTypeId(ids);
  if (typeId == 0) return E_FAIL;
  try {
    ComPtr<AxisFactoryClass> axisFactory = AxisFactoryClass::Make(typeId);
    return factory->RegisterClassObject(axisFactory.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace Kymora
