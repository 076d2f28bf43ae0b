// The spike store's identity as host child data: the type id under which the analysis
// document attaches its store to the recording, and by which the detector and the
// spike-event drawing find it again.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"

namespace Neuvane {

inline constexpr GUID kSpikeDataGuid = MakeGuid("{93390DF8-20C6-43EB-AC0A-9802770D7A78}");

// GetSpikeDataTypeId(): (class number of kSpikeDataGuid) << 16, asked of the host's
// message-id service once per process; 0 while the service cannot be reached.
uint32_t GetSpikeDataTypeId();

}  // namespace Neuvane
