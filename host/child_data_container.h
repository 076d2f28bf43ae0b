// ChildDataContainer: the channel container of a host recording: it keeps the data that
// module documents attach to the recording, one object per type id (the analysis document
// attaches its spike store here; the detector and the spike drawing find it again), and
// hands out the recording's channel objects and evaluates calculated channels again.
#pragma once

#include <cstdint>
#include <map>

#include "platform/com/com_object.h"
#include "sdk/child_data.h"
#include "sdk/recording_services.h"

namespace Kymora {

class RecordingData;

class ChildDataContainer : public platform::ComObject<ChildDataContainer, IChannelContainer> {
 public:
  static ComPtr<ChildDataContainer> Make();

  // ReevaluateChannel(): what was computed for the calculation is computed again on the next
  // read; E_INVALIDARG for a reference to no calculation, E_NOTIMPL without channels.
  HRESULT ReevaluateChannel(ChannelRef ref, uint32_t flags, IUnknown* channel) override;
  // GetChannel(): the channel object, as the recording's channel source hands it out.
  HRESULT GetChannel(ChannelRef ref, IUnknown** out) override;
  // AttachChildData(): keeps the object under the type id it reports, in place of what was
  // attached under that id before. E_INVALIDARG for an object that is no child data.
  HRESULT AttachChildData(uint32_t reserved, IUnknown* childData) override;
  // GetChildData(): S_FALSE with null when nothing is attached under the type id.
  HRESULT GetChildData(uint32_t reserved, uint32_t typeId, IUnknown** out) override;

  // UseChannels(): the recording data whose channels the container hands out; held.
  void UseChannels(RecordingData* data);

  bool HasChildData() const { return !children_.empty(); }
  // DetachChildData(): lets go of what is attached under the type id; false when nothing was.
  bool DetachChildData(uint32_t typeId);
  // Clear(): lets go of everything, as the host does when it closes the recording.
  void Clear() { children_.clear(); }

 private:
  friend class platform::ComObject<ChildDataContainer, IChannelContainer>;
  ChildDataContainer() = default;
  ~ChildDataContainer() override;

  std::map<uint32_t, ComPtr<IKymoDataChildData>> children_;
  RecordingData* channels_ = nullptr;  // held (one reference) when not null
};

}  // namespace Kymora
