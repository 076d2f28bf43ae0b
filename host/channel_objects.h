// The channel objects the recording hands out through IHostChannelSource: what a module may
// learn of one channel or calculation, for now how many events it carries.
#pragma once

#include <cstdint>

#include "platform/com/com_object.h"
#include "sdk/recording_services.h"

namespace Kymora {

class ChannelObject final : public platform::ComObject<ChannelObject, IEventChannel> {
 public:
  // A channel object of a channel with that many events (0 for recorded channels).
  static ComPtr<ChannelObject> Make(int64_t eventCount);

  // GetEventCount(): the count, INT32_MAX at most.
  HRESULT GetEventCount(uint32_t reserved, int32_t* out) override;

 private:
  friend class platform::ComObject<ChannelObject, IEventChannel>;
  explicit ChannelObject(int64_t eventCount) : eventCount_(eventCount) {}

  int64_t eventCount_;
};

}  // namespace Kymora
