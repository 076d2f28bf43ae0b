// ChildDataContainer: the channel container of a host recording as far as it keeps the data
// that module documents attach to the recording, one object per type id. The analysis
// document attaches its spike store here; the detector and the spike drawing find it again.
#pragma once

#include <cstdint>
#include <map>

#include "platform/com/com_object.h"
#include "sdk/child_data.h"
#include "sdk/recording_services.h"

namespace Kymora {

class ChildDataContainer : public platform::ComObject<ChildDataContainer, IChannelContainer> {
 public:
  static ComPtr<ChildDataContainer> Make();

  HRESULT ReevaluateChannel(ChannelRef ref, uint32_t flags, IUnknown* channel) override;
  HRESULT GetChannel(ChannelRef ref, IUnknown** out) override;
  // AttachChildData(): keeps the object under the type id it reports, in place of what was
  // attached under that id before. E_INVALIDARG for an object that is no child data.
  HRESULT AttachChildData(uint32_t reserved, IUnknown* childData) override;
  // GetChildData(): S_FALSE with null when nothing is attached under the type id.
  HRESULT GetChildData(uint32_t reserved, uint32_t typeId, IUnknown** out) override;

  bool HasChildData() const { return !children_.empty(); }
  // DetachChildData(): lets go of what is attached under the type id; false when nothing was.
  bool DetachChildData(uint32_t typeId);
  // Clear(): lets go of everything, as the host does when it closes the recording.
  void Clear() { children_.clear(); }

 private:
  friend class platform::ComObject<ChildDataContainer, IChannelContainer>;
  ChildDataContainer() = default;

  std::map<uint32_t, ComPtr<IKymoDataChildData>> children_;
};

}  // namespace Kymora
