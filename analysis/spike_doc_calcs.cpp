// The analysis document's calculations in the host recording: a detector calculation
// ("SpikeDet(") per analysed channel with its spike-marker link on the source channel, a
// unit-selector calculation ("UnitSelector(") per unit, and the range limits that end a
// detector's parameter text.
#include <cmath>
#include <istream>
#include <string>

#include "analysis/detection/detector_params.h"
#include "analysis/spike_doc.h"
#include "framework/host_data_helpers.h"
#include "sdk/channel_calculation.h"
#include "sdk/zeb_ids.h"

namespace Neuvane {
namespace {

constexpr uint32_t kChannelPositionFlags = 0x40000000;
constexpr uint32_t kRecordingEndFlags = 0x80000000;
// What the host is told when a calculation is to be evaluated again, and the options every
// unit's channel gets.
constexpr uint32_t kReevaluateFlags = 0x40000000;
constexpr uint32_t kUnitChannelOptions = 0xFFFF;
constexpr int32_t kSpikeMarkerLink = static_cast<int32_t>(FixedMessageId::kSpikeMarkerLink);
// More links than any channel carries: a host that reports more is read this far.
constexpr int32_t kMaxDisplayLinks = 1 << 16;

// The type id of the host's channel calculations, which both kinds of calculation are.
uint32_t CalculationTypeId() { return MsgIdClass<kCalculationObjectFamily, 0>::Id(); }

constexpr ChannelRef DocumentChannel(int32_t channel) {
  return ChannelRef{static_cast<uint32_t>(channel), kChannelKindDocument};
}

ComPtr<IChannelCalculationService> ServiceOf(IRecordingData* data) {
  ComPtr<IChannelCalculationService> service;
  if (data) data->QueryInterface(IChannelCalculationService::kIid, service.OutVoid());
  return service;
}

// TakeName(): a name the host handed out with a reference, empty when the call failed. The
// call is made before, never in the argument list: the name must be read after it.
QMK::String TakeName(HRESULT hr, IQMKString* name) {
  QMK::String text;
  if (name) text.Attach(name);
  if (FAILED(hr)) text = QMK::String();
  return text;
}

QMK::String Decimal(int64_t value) {
  QMK::String text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

bool IsNone(ChannelRef ref) { return ref.index == kNoChannel.index; }

}  // namespace

ComPtr<IChannelCalculationService> SpikeDoc::CalculationService() const {
  return ServiceOf(RecordingData());
}

ComPtr<IUnknown> SpikeDoc::ChannelOf(ChannelRef ref) const {
  ComPtr<IUnknown> channel;
  IRecordingObject* recording = RecordingObject();
  ComPtr<IChannelContainer> container;
  if (!recording || FAILED(recording->GetChannelContainer(container.Out())) || !container)
    return channel;
  if (FAILED(container->GetChannel(ref, channel.Out()))) channel.Reset();
  return channel;
}

ChannelRef SpikeDoc::GetDetectorCalc(int32_t channel) {
  ChannelRef ref = kNoChannel;
  std::map<int32_t, ChannelRef>& calcs = spikeData->DetectorCalcs();
  if (const auto found = calcs.find(channel); found != calcs.end()) {
    ref = found->second;
  } else if (ComPtr<IChannelCalculationService> service = CalculationService()) {
    IQMKString* name = nullptr;
    ChannelRef made = kNoChannel;
    const HRESULT hr = service->CreateCalculatedChannel(nullptr, 0, nullptr, &name, &made);
    TakeName(hr, name);
    // Only a channel the host made is the channel's: a failure is asked again next time.
    if (SUCCEEDED(hr) && !IsNone(made)) ref = calcs[channel] = made;
  }
  if (!calcUpdatesAllowed || IsNone(ref)) return ref;

  IRecordingData* data = RecordingData();
  TickPosition end{0, 0};
  TickPosition channelEnd{0, 0};
  if (data) {
    data->GetRecordingEnd(kRecordingEndFlags, &end);
    if (data->ConvertRawPosition(kChannelPositionFlags, channel, end, &channelEnd) != S_OK)
      channelEnd = TickPosition{0, 0};
  }
  DetectionSettingsRecord& record = RecordOf(channel);
  const QMK::String text =
      record.BuildDetectorExpression(settings->analyzeWhileSampling, channelEnd);
  CreateChannelCalculation(RecordingObject(), CalculationTypeId(), text, QMK::String(), ref);
  spikeData->NotifyUnitCalcsOfChannel(channel);
  return ref;
}

void SpikeDoc::RebuildDetector(int32_t channel, bool reanalyse) {
  const ChannelRef detector = GetDetectorCalc(channel);
  ComPtr<IChannelCalculationService> service = CalculationService();
  if (service && !IsNone(detector)) {
    IQMKString* name = nullptr;
    const HRESULT hr = service->GetNameOfRef(nullptr, detector, &name);
    TakeName(hr, name);
    const int32_t index = static_cast<int32_t>(detector.index);
    if (HasSpikeMarkerLink(RecordingData(), index, channel))
      RemoveSpikeMarkerLink(RecordingData(), index, channel);
    if (settings->showSpikeMarkers) {
      const DisplayLinkRecord link{detector, kSpikeMarkerLink, 0};
      service->AddDisplayLink(nullptr, DocumentChannel(channel), &link);
    }
  }
  // The spike selection no longer matches the spikes.
  selectedSpikeChannel = INT32_MIN;
  if (reanalyse) AnalyzeChannel(channel);
}

bool SpikeDoc::HasSpikeMarkerLink(IRecordingData* data, int32_t calcIndex, int32_t channel) {
  ComPtr<IChannelCalculationService> service = ServiceOf(data);
  if (!service) return false;
  // The count is the host's answer to each call; a call that fails ends the search.
  int32_t count = 0;
  for (int32_t i = 0; i < kMaxDisplayLinks; ++i) {
    DisplayLinkRecord link{kNoChannel, 0, 0};
    if (FAILED(service->GetDisplayLink(nullptr, DocumentChannel(channel), i, &link, &count)))
      return false;
    if (link.target.index == static_cast<uint32_t>(calcIndex) && link.linkType == kSpikeMarkerLink)
      return true;
    if (i + 1 >= count) return false;
  }
  return false;
}

void SpikeDoc::RemoveSpikeMarkerLink(IRecordingData* data, int32_t calcIndex, int32_t channel) {
  ComPtr<IChannelCalculationService> service = ServiceOf(data);
  if (!service) return;
  const DisplayLinkRecord link{{static_cast<uint32_t>(calcIndex), kChannelKindCalculated},
                               kSpikeMarkerLink, 0};
  service->RemoveDisplayLink(nullptr, DocumentChannel(channel), &link);
}

void SpikeDoc::UpdateSpikeMarkerLinks() {
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  const std::map<int32_t, ChannelRef>& calcs = spikeData->DetectorCalcs();
  for (int32_t channel : channels) {
    const auto found = calcs.find(channel);
    if (found == calcs.end()) continue;
    const int32_t index = static_cast<int32_t>(found->second.index);
    if (HasSpikeMarkerLink(RecordingData(), index, channel))
      RemoveSpikeMarkerLink(RecordingData(), index, channel);
  }
  if (!settings->showSpikeMarkers) return;
  ComPtr<IChannelCalculationService> service = CalculationService();
  if (!service) return;
  for (int32_t channel : channels) {
    const auto found = calcs.find(channel);
    if (found == calcs.end()) continue;
    const DisplayLinkRecord link{found->second, kSpikeMarkerLink, 0};
    service->AddDisplayLink(nullptr, DocumentChannel(channel), &link);
  }
}

void SpikeDoc::RemoveDetectorCalc(int32_t channel) {
  const std::map<int32_t, ChannelRef>& calcs = spikeData->DetectorCalcs();
  const auto found = calcs.find(channel);
  if (found == calcs.end()) return;
  if (ComPtr<IUnknown> object = ChannelOf(found->second))
    if (ComPtr<IChannelCalculationHolder> holder = object.As<IChannelCalculationHolder>())
      holder->RemoveCalculation();
}

void SpikeDoc::RefreshDetectorCalc(ChannelRef calc) {
  // The block being sampled goes on reading the evaluation it began with.
  if (blockInProgress) return;
  IRecordingObject* recording = RecordingObject();
  ComPtr<IChannelContainer> container;
  if (!recording || FAILED(recording->GetChannelContainer(container.Out())) || !container)
    return;
  ComPtr<IUnknown> object;
  if (FAILED(container->GetChannel(calc, object.Out())) || !object) return;
  container->ReevaluateChannel(calc, kReevaluateFlags, object.Get());
  if (IKymoDataDocument* document = DataDocument()) document->RecalculateAndRedraw(0);
}

ChannelRef SpikeDoc::CreateUnitSelectorCalc(int32_t channel, int32_t unitId,
                                            const QMK::String& displayName) {
  if (!spikeData->DetectorCalcs().count(channel)) GetDetectorCalc(channel);
  ChannelRef ref = kNoChannel;
  ComPtr<IChannelCalculationService> service = CalculationService();
  if (!service) return ref;
  QMK::String requested(u"NeuvaneUnit");
  requested += Decimal(int64_t{unitId} + 1);
  IQMKString* given = nullptr;
  const HRESULT hr = service->CreateCalculatedChannel(nullptr, 0, requested.Rep(), &given, &ref);
  const QMK::String name = TakeName(hr, given);
  // Without a channel there is nothing to name or to calculate.
  if (IsNone(ref)) return kNoChannel;
  service->SetChannelOptions(nullptr, name.Rep(), kUnitChannelOptions);
  service->Rename(nullptr, name.Rep(), displayName.Rep());

  ChannelRef detector = kNoChannel;
  QMK::String detectorName;
  spikeData->GetDetectorCalcForUnit(unitId, detector, detectorName);
  QMK::String expression(u"UnitSelector(");
  expression += CalculationNameArgument(detectorName);
  expression += u", ";
  expression += Decimal(unitId);
  expression += u")";
  CreateChannelCalculation(RecordingObject(), CalculationTypeId(), expression, QMK::String(), ref);
  if (calcUpdatesAllowed)
    FireNotification(MsgIdClass<kHostCalcMessageClass, kUnitCalcNotificationIndex>::Id(), ref);
  return ref;
}

void SpikeDoc::RemoveUnitCalc(ChannelRef calc) {
  if (ComPtr<IUnknown> object = ChannelOf(calc))
    if (ComPtr<IChannelCalculationHolder> holder = object.As<IChannelCalculationHolder>())
      holder->RemoveCalculation();
  ComPtr<IChannelCalculationService> service = CalculationService();
  if (!service) return;
  IQMKString* given = nullptr;
  const HRESULT hr = service->GetNameOfRef(nullptr, calc, &given);
  const QMK::String name = TakeName(hr, given);
  if (!name.IsEmpty()) service->DeleteByName(nullptr, name.Rep());
}

void SpikeDoc::ExtendAnalyzedRanges() {
  IRecordingData* data = RecordingData();
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  for (int32_t channel : channels) {
    DetectionSettingsRecord& record = RecordOf(channel);
    if (!record.analysed) continue;
    TickPosition end{0, 0};
    TickPosition channelEnd{0, 0};
    if (data) {
      data->GetRecordingEnd(kRecordingEndFlags, &end);
      if (data->ConvertRawPosition(kChannelPositionFlags, channel, end, &channelEnd) != S_OK)
        channelEnd = TickPosition{0, 0};
    }
    // Only the builder's range update is wanted; the text is not.
    record.BuildDetectorExpression(settings->analyzeWhileSampling, channelEnd);
  }
}

HRESULT ReadPositionRange(TickPosition& start, TickPosition& end, std::wistream& in) {
  auto next = [&in](int32_t missing) {
    double x = 0.0;
    if (!(in >> x) || std::isnan(x)) return missing;
    return RoundLimit(x);
  };
  start.record = next(0);
  start.tick = next(0);
  end.record = next(INT32_MAX);
  end.tick = next(INT32_MAX);
  if (start.record < 0) start.record = 0;
  if (start.tick < 0) start.tick = 0;
  if (end.record < 0) end.record = INT32_MAX;
  if (end.tick < 0) end.tick = INT32_MAX;
  return S_OK;
}

}  // namespace Neuvane
