// ChildDataContainer: the channel container of a host recording: it keeps the data that
// module documents attach to the recording, one object per type id (the analysis document
// attaches its spike store here; the detector and the spike drawing find it again), hands out
// the recording's channel objects, evaluates calculated channels again, and keeps the channel
// calculations that compute recorded channels (each held through the link it was given) with
// the output sources they read in.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/child_data.h"
#include "sdk/recording_services.h"

namespace Kymora {

class RecordingData;

class ChildDataContainer : public platform::ComObject<ChildDataContainer, IChannelContainer> {
 public:
  static ComPtr<ChildDataContainer> Make();

  // CreateOutputSource(): a new output source of the format and units.
  HRESULT CreateOutputSource(const CalcOutputFormat* format, IQMKString* units, int32_t reserved1,
                             int32_t reserved2, IUnknown** out) override;
  // ReevaluateChannel(): for a recorded channel and a calculation's IHostCalculationLink, the
  // channel is computed by that calculation from now on, in place of any other (E_INVALIDARG
  // for a channel the recording does not have). Otherwise what was computed for the
  // calculation is computed again on the next read; E_INVALIDARG for a reference to no
  // calculation, E_NOTIMPL without channels.
  HRESULT ReevaluateChannel(ChannelRef ref, uint32_t flags, IUnknown* channel) override;
  // GetChannel(): the channel object, as the recording's channel source hands it out; for a
  // computed channel, its calculation (which answers IChannelCalc and IHostCalculation).
  HRESULT GetChannel(ChannelRef ref, IUnknown** out) override;
  // GetHostSource(): the recording data; S_FALSE and null without channels.
  HRESULT GetHostSource(IUnknown** out) override;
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
  void Clear() {
    StopComputingAll();
    children_.clear();
  }

  // The calculation computing a recorded channel, as the link it was given; null for none.
  ComPtr<IUnknown> ComputingCalculation(int channel) const;
  // The recorded channels that are computed, in order.
  std::vector<int> ComputedChannels() const;
  // StopComputing(): the channel is no longer computed by the calculation of that link; false
  // when it was not.
  bool StopComputing(int channel, IUnknown* link);
  // StopComputingAll(): every calculation is let go (module code: before the modules unload).
  void StopComputingAll();

 private:
  friend class platform::ComObject<ChildDataContainer, IChannelContainer>;
  ChildDataContainer() = default;
  ~ChildDataContainer() override;

  std::map<uint32_t, ComPtr<IKymoDataChildData>> children_;
  std::map<int, ComPtr<IUnknown>> computing_;  // by recorded channel
  RecordingData* channels_ = nullptr;  // held (one reference) when not null
};

}  // namespace Kymora
