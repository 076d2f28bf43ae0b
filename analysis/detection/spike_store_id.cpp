/*
 * Resolves the spike store's child-data type id from its GUID.
 */
#include "analysis/detection/spike_store_id.h"

#include "framework/msg_id.h"

namespace Neuvane {

uint32_t GetSpikeDataTypeId() { return MsgIdClass<kSpikeDataGuid, 0>::Id(); }

}  // namespace Neuvane
