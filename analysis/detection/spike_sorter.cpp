#include "analysis/detection/spike_sorter.h"

#include "analysis/detection/spike_store_id.h"
#include "sdk/child_data.h"
#include "sdk/recording_services.h"

namespace Neuvane {

SpikeStoreRef FindSpikeStore(IUnknown* hostContext) {
  const uint32_t typeId = GetSpikeDataTypeId();
  if (!hostContext || typeId == 0) return {};
  // The host hands its recording object as the context; its slot 72 is the channel
  // container, whose slot 15 answers the child data of a type.
  auto* recording = static_cast<IRecordingObject*>(hostContext);
  ComPtr<IChannelContainer> container;
  if (FAILED(recording->GetChannelContainer(container.Out())) || !container) return {};
  ComPtr<IUnknown> found;
  if (FAILED(container->GetChildData(0, typeId, found.Out())) || !found) return {};
  ComPtr<IKymoDataChildData> child = found.As<IKymoDataChildData>();
  // Only the module's own store sorts spikes; other child data of that type id is not one.
  auto* sorter = dynamic_cast<SpikeSorter*>(child.Get());
  if (!sorter) return {};
  return SpikeStoreRef(ComPtr<IUnknown>(child.Get()), sorter);
}

}  // namespace Neuvane
