/*
 * Resolves the spike event type id from the event-drawing GUID.
 */
#include "analysis/detection/spike_event.h"
#include "framework/msg_id.h"

namespace Neuvane {

uint32_t GetSpikeEventTypeId() { return MsgIdClass<kSpikeEventDrawGuid, 0>::Id(); }

}  // namespace Neuvane
