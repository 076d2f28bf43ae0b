#include "host/child_data_container.h"

#include "host/recording_data.h"

namespace Kymora {

ComPtr<ChildDataContainer> ChildDataContainer::Make() {
  return ComPtr<ChildDataContainer>::Adopt(static_cast<ChildDataContainer*>(Create()));
}

ChildDataContainer::~ChildDataContainer() {
  if (channels_) static_cast<IRecordingData*>(channels_)->Release();
}

void ChildDataContainer::UseChannels(RecordingData* data) {
  if (data) static_cast<IRecordingData*>(data)->AddRef();
  if (channels_) static_cast<IRecordingData*>(channels_)->Release();
  channels_ = data;
}

HRESULT ChildDataContainer::ReevaluateChannel(ChannelRef ref, uint32_t, IUnknown*) {
  if (!channels_) return E_NOTIMPL;
  return channels_->Reevaluate(ref);
}

HRESULT ChildDataContainer::GetChannel(ChannelRef ref, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!channels_) return E_NOTIMPL;
  return channels_->GetChannelObject(ref, out);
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
