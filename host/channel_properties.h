// The properties of a recorded channel as modules ask the recording object for them: the
// channel's units with their SI prefix. RecordingObject hands them out.
#pragma once

#include "host/recording/recording.h"
#include "platform/com/unknown.h"
#include "sdk/recording_services.h"

namespace Kymora {

// MakeChannelProperties(): the properties of a channel, with one reference.
ComPtr<IChannelProperties> MakeChannelProperties(const ChannelInfo& channel);

}  // namespace Kymora
