#include "host/data_pad_service.h"

#include <new>

namespace Kymora {

ComPtr<DataPadService> DataPadService::Make() {
  return ComPtr<DataPadService>::Adopt(static_cast<DataPadService*>(Create()));
}

HRESULT DataPadService::ValuesChanged(uint32_t messageClassId, int32_t flags) {
  try {
    changes_.push_back({messageClassId, flags});
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace Kymora
