// The analysis document's answers about the current channel and the recording: units, a
// spike's waveform, the event sources by display name and the stored source names and range.
#include <algorithm>

#include "analysis/detection/detector_params.h"
#include "analysis/interface_batch_reader.h"
#include "analysis/kymo_buffer.h"
#include "analysis/spike_doc.h"
#include "framework/host_data_helpers.h"

namespace Neuvane {
namespace {

// Callers do the arithmetic in 64 bits and saturate here, so a start before INT32_MIN stays at
// INT32_MIN instead of wrapping to a large positive tick.
int32_t ClampedTick(int64_t tick) {
  return static_cast<int32_t>(std::clamp<int64_t>(tick, INT32_MIN, INT32_MAX));
}

// TakeText(): a string the host handed out with a reference, or nothing when the call failed.
bool TakeText(HRESULT hr, IQMKString* text, QMK::String& out) {
  if (FAILED(hr) || !text) {
    // A failed call may still have set the pointer; its reference is dropped here, and out keeps
    // what it held.
    if (text) text->Release();
    return false;
  }
  // Attach takes over the host's reference, so no Release follows on this path.
  out.Attach(text);
  return true;
}

}  // namespace

void SpikeDoc::GetCurrentChannelUnits(QMK::UnitsAndPrefix& out) {
  // Reset first, so that every early return leaves default units rather than the caller's old
  // ones.
  out = QMK::UnitsAndPrefix();
  IKymoDataDocument* data = DataDocument();
  if (!data) return;
  ComPtr<IRecordingObject> recording;
  if (FAILED(data->GetRecordingObject(recording.Out())) || !recording) return;
  GetChannelUnits(recording.Get(), static_cast<uint32_t>(CurrentChannel()), out);
}

QMK::String SpikeDoc::GetChannelTitle(int32_t channel) {
  QMK::String title;
  ISelectionChannels* channels = Service8Channels();
  IQMKString* text = nullptr;
  if (!channels) return title;
  const HRESULT hr = channels->GetChannelTitle(channel, &text);
  // The result can be ignored: on failure the title is still empty, which is the answer for no
  // title.
  TakeText(hr, text, title);
  return title;
}

// Index 0 is the selected spike and 1 upwards the stored ones, so i = 3 reads Positions()[2].
// Negative or too large indexes leave the waveform empty. The samples point into waveformBuffer,
// so they hold only until the next call refills it.
void SpikeDoc::GetSpikeWaveform(int32_t i, SpikeWaveform& w) {
  w.count = 0;
  w.samples = nullptr;
  w.colour = 0;
  TickPosition pos{};
  if (i > 0) {
    const size_t k = static_cast<size_t>(i) - 1;
    if (k >= spikeData->SpikeCount()) return;
    pos = spikeData->Positions()[k];
    // The colour list may be shorter than the positions; such a spike keeps colour 0.
    if (k < spikeData->Colours().size()) w.colour = spikeData->Colours()[k];
  } else if (i == 0) {
    // The selected position belongs to the channel it was picked on. RebuildDetector sets that
    // channel to INT32_MIN, which ends the selection.
    if (CurrentChannel() != selectedSpikeChannel) return;
    pos = selectedSpikePos;
  } else {
    return;
  }
  IRecordingData* data = RecordingData();
  if (!data) return;
  double dt = 0.0;
  // Without a usable time scale there are no window ticks to read.
  if (FAILED(data->GetSecondsPerTick(0, pos.record, &dt)) || UsableSecondsPerTick(dt) == 0.0)
    return;
  const DetectionSettingsRecord& record = RecordOf(CurrentChannel());
  const double pre = record.pretriggerTime;
  // Rounded and bounded as the detector's window is: times from a damaged stream give no
  // undefined conversion and no huge buffer.
  const int32_t preTicks = TimeToTicks(pre, dt);
  // With dt 0.0001 s, a pretrigger of 0.001 s and a total of 0.003 s give 10 and 30 ticks: a spike
  // at tick 500 is read from tick 490 to 519.
  const int32_t totalTicks = TimeToTicks(record.totalTime, dt);
  w.firstTime = -pre;
  w.interval = dt;
  waveformBuffer.resize(static_cast<size_t>(totalTicks));
  KymoBuffer reader(RecordingObject(), CurrentChannel());
  // The start may be negative: a spike at tick 4 with 10 pretrigger ticks asks for tick -6 of its
  // record.
  reader.Read({ClampedTick(int64_t{pos.tick} - preTicks), pos.record}, waveformBuffer);
  w.count = static_cast<int32_t>(waveformBuffer.size());
  if (w.count > 0) w.samples = waveformBuffer.data();
}

void SpikeDoc::MapEventSourcesByName(IUnknown* recordingData, EventChannelMap& map) {
  if (!recordingData) return;
  ComPtr<IChannelCalculationService> service;
  recordingData->QueryInterface(IChannelCalculationService::kIid, service.OutVoid());
  ComPtr<IHostChannelSource> channels;
  recordingData->QueryInterface(IHostChannelSource::kIid, channels.OutVoid());
  if (!service || !channels) return;
  ComPtr<IUnknown> enumerator;
  if (FAILED(service->GetNameEnumerator(kAllChannelNames, enumerator.Out())) || !enumerator)
    return;
  InterfaceBatchReader<IChannelNameEnum, IQMKString> names(enumerator.As<IChannelNameEnum>());
  for (names.Reset(); IQMKString* name = names.Current(); names.Advance()) {
    ChannelRef ref = kNoChannel;
    if (FAILED(service->GetRefOfName(nullptr, name, &ref))) continue;
    ComPtr<IUnknown> channel;
    if (FAILED(channels->GetChannelObject(ref, channel.Out())) || !channel) continue;
    const ComPtr<IEventChannel> events = channel.As<IEventChannel>();
    int32_t count = 0;
    // Channels without events are left out, so a source that has none yet resolves to kNoChannel.
    if (!events || FAILED(events->GetEventCount(0, &count)) || count <= 0) continue;
    IQMKString* text = nullptr;
    const HRESULT hr = service->GetDisplayName(nullptr, name, &text);
    QMK::String displayName;
    if (!TakeText(hr, text, displayName)) continue;
    // When two channels share a display name, the one enumerated last wins.
    map[displayName] = ref;
  }
}

// The map is built anew on each call, so renamed or deleted channels are noticed, at the price of
// a walk over all channel names.
ChannelRef SpikeDoc::ResolveSource(const QMK::String& name) {
  if (name.IsEmpty()) return kNoChannel;
  EventChannelMap map;
  MapEventSourcesByName(RecordingData(), map);
  if (!map.Contains(name)) return kNoChannel;
  return map[name];
}

ChannelRef SpikeDoc::ResolveStimulusSource(int32_t channel) {
  return ResolveSource(RecordOf(channel).stimulusSource);
}

ChannelRef SpikeDoc::ResolveReferenceSource(int32_t channel) {
  return ResolveSource(RecordOf(channel).referenceSource);
}

// Just the name is stored; it is looked up when the source is resolved.
void SpikeDoc::SetStimulusSourceName(const QMK::String& name) {
  RecordOf(CurrentChannel()).stimulusSource = name;
}

void SpikeDoc::SetReferenceSourceName(const QMK::String& name) {
  RecordOf(CurrentChannel()).referenceSource = name;
}

QMK::String SpikeDoc::GetReferenceSourceName(int32_t channel) {
  return RecordOf(channel).referenceSource;
}

// ConfirmDataChange compares both ends, and takes equal ones as nothing analysed.
TickPosition SpikeDoc::GetAnalyzedRangeStart() { return RecordOf(CurrentChannel()).rangeStart; }

TickPosition SpikeDoc::GetAnalyzedRangeEnd() { return RecordOf(CurrentChannel()).rangeEnd; }

}  // namespace Neuvane
