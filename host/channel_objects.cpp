#include "host/channel_objects.h"

#include <algorithm>
#include <climits>

namespace Kymora {

ComPtr<ChannelObject> ChannelObject::Make(int64_t eventCount) {
  return ComPtr<ChannelObject>::Adopt(static_cast<ChannelObject*>(Create(eventCount)));
}

HRESULT ChannelObject::GetEventCount(uint32_t, int32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int32_t>(std::clamp<int64_t>(eventCount_, 0, INT32_MAX));
  return S_OK;
}

}  // namespace Kymora
