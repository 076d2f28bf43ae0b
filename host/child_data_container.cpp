#include "host/child_data_container.h"

namespace Kymora {

ComPtr<ChildDataContainer> ChildDataContainer::Make() {
  return ComPtr<ChildDataContainer>::Adopt(static_cast<ChildDataContainer*>(Create()));
}

HRESULT ChildDataContainer::ReevaluateChannel(ChannelRef, uint32_t, IUnknown*) {
  return E_NOTIMPL;
}

HRESULT ChildDataContainer::GetChannel(ChannelRef, IUnknown** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT ChildDataContainer::AttachChildData(uint32_t, IUnknown* childData) {
  if (!childData) return E_INVALIDARG;
  ComPtr<IKymoDataChildData> child;
  childData->QueryInterface(IKymoDataChildData::kIid, child.OutVoid());
  uint32_t typeId = 0;
  if (!child || FAILED(child->GetTypeId(&typeId))) return E_INVALIDARG;
  try {
    children_[typeId] = std::move(child);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ChildDataContainer::GetChildData(uint32_t, uint32_t typeId, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const auto found = children_.find(typeId);
  if (found == children_.end()) return S_FALSE;
  *out = found->second.Get();
  (*out)->AddRef();
  return S_OK;
}

bool ChildDataContainer::DetachChildData(uint32_t typeId) { return children_.erase(typeId) > 0; }

}  // namespace Kymora
