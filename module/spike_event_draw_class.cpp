#include "module/spike_event_draw_class.h"

#include <span>

#include "analysis/detection/spike_store_id.h"
#include "analysis/spike_data.h"
#include "foundation/text_stream.h"
#include "sdk/child_data.h"

namespace Neuvane {

namespace {

SpikeEvent EventOf(const void* event) {
  return SpikeEvent::FromBytes(
      std::span<const uint8_t, SpikeEvent::kSize>(static_cast<const uint8_t*>(event),
                                                  SpikeEvent::kSize));
}

// UnitsOf(): the units text the source gives the event's channel; empty without one.
QMK::String UnitsOf(IRecordingData* source, int32_t record, const SpikeEvent& event) {
  QMK::String units;
  if (!source) return units;
  IQMKString* text = nullptr;
  if (SUCCEEDED(source->GetChannelText(kChannelUnitsTextProperty, record,
                                       event.sourceChannelIndex, &text)))
    units.Attach(text);
  else if (text)
    text->Release();
  return units;
}

}  // namespace

uint32_t SpikeEventDrawPolicy<SpikeEvent>::EventColour(const void* event) {
  return EventOf(event).colour;
}

int32_t SpikeEventDrawPolicy<SpikeEvent>::SpikeOrdinal(IRecordingData* source, int32_t record,
                                                       const SpikeEvent& event) {
  const uint32_t typeId = GetSpikeDataTypeId();
  if (!source || typeId == 0) return -1;
  ComPtr<IRecordingObject> recording;
  if (FAILED(source->QueryInterface(IRecordingObject::kIid, recording.OutVoid())) || !recording)
    return -1;
  ComPtr<IChannelContainer> container;
  if (FAILED(recording->GetChannelContainer(container.Out())) || !container) return -1;
  ComPtr<IUnknown> found;
  if (FAILED(container->GetChildData(0, typeId, found.Out())) || !found) return -1;
  const ComPtr<IKymoDataChildData> child = found.As<IKymoDataChildData>();
  // Only the module's own store knows spike positions; other data of that type id does not.
  const auto* store = dynamic_cast<const SpikeData*>(child.Get());
  if (!store) return -1;
  const TickPosition position{event.tick, record};
  const int32_t index = store->FindSpike(position);
  if (index < 0 || store->Positions()[static_cast<size_t>(index)] != position) return -1;
  return index;
}

QMK::String SpikeEventDrawPolicy<SpikeEvent>::EventText(IRecordingData* source, int32_t record,
                                                        const void* eventBytes) {
  const SpikeEvent event = EventOf(eventBytes);
  const int32_t ordinal = SpikeOrdinal(source, record, event);
  // Made now, so that it writes numbers under the process's locale as it stands.
  QMK::OStringStream out;
  out << L"Spike: height = " << event.height << L' ' << UnitsOf(source, record, event)
      << L", width = " << event.width * 1000.0 << L" ms";
  // Counted from 1 for a person; 64 bits, as the unit comes from outside.
  if (ordinal >= 0) out << L", Spike " << int64_t{ordinal} + 1;
  if (event.unit != kUnassignedUnit) out << L", Unit " << int64_t{event.unit} + 1;
  return out.str();
}

ComPtr<SpikeEventDrawClass> CreateSpikeEventDrawClass() {
  return ComPtr<SpikeEventDrawClass>(new SpikeEventDrawClass);
}

}  // namespace Neuvane
