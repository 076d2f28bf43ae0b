// The analysis driver of the analysis document: the Analyze and Clear Analysis commands and
// messages, the analysis of a channel block by block (spikes from the detector calculation,
// then the stimulus and reference events) into the spike store and the views, the clears,
// re-detection and the threshold the Discriminator drags.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/document_texts.h"
#include "analysis/progress_indicator.h"
#include "analysis/spike_doc.h"
#include "framework/framework_access.h"
#include "platform/owl/window.h"
#include "platform/win32/message_box.h"
#include "resources/module_strings.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"

namespace Neuvane {
namespace {

// Conversions of positions for a channel, and the recording's end.
constexpr uint32_t kChannelPositionFlags = 0x40000000;
constexpr uint32_t kRecordingEndFlags = 0x80000000;
// Event readers are asked for with bit 31 on the source's kind.
constexpr uint32_t kEventReaderKindBit = 0x80000000;
constexpr uint32_t kEventReaderFlags = 0x40000000;
constexpr int32_t kEventReaderEnd = 0x7FFFFFFF;

// The range a failed conversion falls back to.
constexpr TickPosition kFallbackStart{0, 0};
constexpr TickPosition kFallbackEnd{1, 0};

QMK::String Decimal(int64_t value) {
  QMK::String text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

// Percent(): how far tick lies from the block's start, against the end tick; 0 for an end
// tick of 0, and always within 0 .. 100.
int32_t Percent(int32_t tick, int32_t startTick, int32_t endTick) {
  if (endTick == 0) return 0;
  const double percent = (static_cast<double>(tick) - startTick) * 100.0 / endTick;
  if (!(percent > 0.0)) return 0;
  if (percent >= 100.0) return 100;
  return static_cast<int32_t>(percent);
}

// CurrentTick(): the tick of the event under the reader's cursor, else its position.
int32_t CurrentTick(const EventReader& reader) {
  return reader.AtBatchEnd() ? reader.position : QMKEventBase::TickOf(reader.Cursor());
}

// PositionReader(): moves a reader that has an enumerator to the block's start and limits it
// to the block's end.
void PositionReader(EventReader& reader, TickPosition start, int32_t endTick) {
  if (reader.Idle()) return;
  if (CurrentTick(reader) > start.tick)
    reader.Seek(1, start.tick, 0, INT32_MAX);
  else
    reader.Seek(0, start.tick, -1, endTick);
  reader.limit = endTick == INT32_MAX ? INT32_MAX : endTick + 1;
}

// SpikeAt(): the event under the cursor as a spike event; a smaller event than a spike's is
// read as far as it goes.
SpikeEvent SpikeAt(const EventReader& reader) {
  SpikeEvent::Bytes bytes{};
  const size_t size = std::min(static_cast<size_t>(reader.eventSize), bytes.size());
  std::memcpy(bytes.data(), reader.Cursor(), size);
  return SpikeEvent::FromBytes(bytes);
}

}  // namespace

void SpikeDoc::OnAnalyzeCommand() { SendValueMessage(MsgValueRecord::None(AnalyzeMsgId::Id()), 0); }

HRESULT SpikeDoc::OnAnalyzeMessage() {
  if (!sampling) AnalyzeCurrentChannel();
  return S_OK;
}

void SpikeDoc::OnClearAnalysisCommand() {
  SendValueMessage(MsgValueRecord::None(ClearAnalysisMsgId::Id()), 0);
}

HRESULT SpikeDoc::OnClearAnalysisMessage() {
  if (!spikeData->Units().empty()) {
    const QMK::String question = DocumentText(StringId::kClearUnitsQuestion);
    const QMK::String caption = DocumentText(StringId::kModuleName);
    if (ShowMessageBox(ApplicationWindow(), question.CStr(), caption.CStr(),
                       MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
      return S_OK;
  }
  ClearAllAnalyses();
  ClearCurrentAndNotify();
  return S_OK;
}

void SpikeDoc::UpdateAnalyzeCommand(ICommandUI* ui) {
  if (!ui) return;
  static const QMK::String analyzeChannel = DocumentText(StringId::kAnalyzeChannel);
  static const QMK::String analyzeSelection = DocumentText(StringId::kAnalyzeSelection);
  ui->Enable(sampling ? VARIANT_FALSE : VARIANT_TRUE);
  const auto found = settings->channelSettings.find(CurrentChannel());
  const bool selection =
      found != settings->channelSettings.end() && found->second.dataSourceIsSelection;
  ui->SetText((selection ? analyzeSelection : analyzeChannel).Rep());
}

void SpikeDoc::AnalyzeCurrentChannel() {
  const int32_t channel = CurrentChannel();
  const DetectionSettingsRecord record = RecordOf(channel);
  SelectChannel(channel);
  spikeData->RefreshTemplates(channel);

  IRecordingData* data = RecordingData();
  auto convert = [&](TickPosition raw, TickPosition& out) {
    return data && data->ConvertRawPosition(kChannelPositionFlags, channel, raw, &out) == S_OK;
  };
  TickPosition start{0, 0};
  TickPosition rawEnd{0, 0};
  bool converted = true;
  if (record.dataSourceIsSelection) {
    TickPosition rawStart{0, 0};
    if (ISelectionChannels* selection = Service8Channels())
      selection->GetSelection(0, &rawStart, &rawEnd);
    converted = convert(rawStart, start);
  } else if (data) {
    data->GetRecordingEnd(kRecordingEndFlags, &rawEnd);
  }
  const bool empty = start == rawEnd;
  TickPosition end{0, 0};
  converted = convert(rawEnd, end) && converted;
  if (!converted) {
    start = kFallbackStart;
    end = kFallbackEnd;
  }
  if (start.record == INT32_MAX || end.record == INT32_MAX) return;
  if (!empty) {
    settings->SetAnalyzedRange(channel, start, end, true);
    RebuildDetector(channel, true);
  }
  SetModified(true);
}

void SpikeDoc::SelectChannel(int32_t channel) {
  settings->currentChannel = channel;
  for (const ViewSlot& slot : views)
    if (slot.view) slot.view->ClearAnalysis(true);
  SendUnitsToViews();
  AnalyzeChannel(channel);
}

void SpikeDoc::AnalyzeChannel(int32_t channel) {
  spikeData->ClearSpikes();
  const auto calc = spikeData->DetectorCalcs().find(channel);
  const bool found = calc != spikeData->DetectorCalcs().end();
  const ChannelRef detector = found ? calc->second : kNoChannel;

  IRecordingData* data = RecordingData();
  TickPosition dataEnd{0, INT32_MAX};
  const bool haveEnd = data && data->GetRecordingEnd(kRecordingEndFlags, &dataEnd) == S_OK;

  TickPosition rangeStart{0, 0};
  TickPosition rangeEnd{0, 0};
  bool analysed = false;
  if (const auto kept = settings->channelSettings.find(channel);
      kept != settings->channelSettings.end()) {
    rangeStart = kept->second.rangeStart;
    rangeEnd = kept->second.rangeEnd;
    analysed = kept->second.analysed;
  }
  TickPosition from{0, 0};
  TickPosition to{0, 0};
  if (!data ||
      data->ConvertStoredPosition(kChannelPositionFlags, channel, rangeStart, &from) != S_OK ||
      data->ConvertStoredPosition(kChannelPositionFlags, channel, rangeEnd, &to) != S_OK) {
    from = kFallbackStart;
    to = kFallbackEnd;
  }
  const ChannelRef stimulus = ResolveStimulusSource(channel);
  const ChannelRef reference = ResolveReferenceSource(channel);
  if (!found || !analysed) {
    UpdateAllViews();
    return;
  }

  // The stored range may reach past the data (a settings stream names any record): the
  // analysis ends with the recording's last record, or, when the host does not tell its end,
  // at the first record after the start that it does not know.
  const int64_t lastRecord = haveEnd ? std::min(to.record, dataEnd.record) : to.record;
  bool ok = true;
  for (int64_t r = from.record; r <= lastRecord && ok; ++r) {
    const int32_t record = static_cast<int32_t>(r);
    int32_t length = 0;
    if (data->GetRecordLength(0, record, &length) != S_OK) {
      length = 0;
      if (!haveEnd && record > from.record) break;
    }
    const int32_t first = record == from.record ? from.tick : 0;
    const int32_t last = record == to.record ? to.tick : length;
    // A block the host gives no reader for was never announced: no end is sent for it.
    const bool opened = spikeData->BeginBlock(detector, record, first);
    int32_t count = 0;
    ok = ProcessBlock(detector, stimulus, reference, {first, record}, last, count);
    if (ok && opened) spikeData->EndBlock(last);
  }
  // A block's stimuli and reference events reached the views after all its spikes: the two
  // views that bin spikes against them are fed again in time order.
  if (SpikeViewBase* psth = views[kPsthKind].view) RefreshView(psth, false);
  if (SpikeViewBase* cross = views[kCrossCorrelationKind].view) RefreshView(cross, false);
  if (!ok) {
    ClearChannelSpikes(channel);
    SetModified(true);
  }
  UpdateAllViews();
}

void SpikeDoc::ReleaseReaders() {
  spikeReader.ReleaseEnumerator();
  stimulusReader.ReleaseEnumerator();
  referenceReader.ReleaseEnumerator();
}

bool SpikeDoc::ProcessBlock(ChannelRef detector, ChannelRef stimulus, ChannelRef reference,
                            TickPosition start, int32_t endTick, int32_t& count) {
  const BlockStreamTicks from{start.tick, start.tick, start.tick};
  return ReadBlock(detector, stimulus, reference, start.record, from, endTick, count, nullptr);
}

bool SpikeDoc::ReadBlock(ChannelRef detector, ChannelRef stimulus, ChannelRef reference,
                         int32_t record, const BlockStreamTicks& from, int32_t endTick,
                         int32_t& count, BlockStreamTicks* lastAdded) {
  ComPtr<IProgressIndicator> progress = OpenProgressIndicator(u"Processing", u"", u"");
  if (progress) {
    QMK::String text(u"Channel ");
    text += Decimal(int64_t{CurrentChannel()} + 1);
    text += u", Block ";
    text += Decimal(int64_t{record} + 1);
    progress->SetText(text.Rep());
  }
  count = 0;
  // A block that ends early lets every reader's enumerator go: the next block may be of
  // another channel, record or source, and a reader moves only by tick.
  auto cancelled = [&] {
    ReleaseReaders();
    return false;
  };
  IRecordingData* data = RecordingData();
  auto open = [&](EventReader& reader, ChannelRef source, TickPosition start) {
    if (reader.Idle() && data)
      data->CreateEventEnumerator(source.kind | kEventReaderKindBit,
                                  static_cast<int32_t>(source.index), kEventReaderFlags, start,
                                  kEventReaderEnd, 0, reader.AttachEnumerator());
  };

  const TickPosition spikesFrom{from.spikes, record};
  open(spikeReader, detector, spikesFrom);
  PositionReader(spikeReader, spikesFrom, endTick);
  while (true) {
    if (spikeReader.AtBatchEnd() && !spikeReader.FillBuffer()) {
      spikeReader.ReleaseEnumerator();
      break;
    }
    const int32_t tick = QMKEventBase::TickOf(spikeReader.Cursor());
    if (!progress || progress->Update(Percent(tick, spikesFrom.tick, endTick)) != 0)
      return cancelled();
    // NaN and infinite values mark no spike.
    if (std::isfinite(QMKEventBase::ValueOf(spikeReader.Cursor()))) {
      spikeData->AddSpike(record, SpikeAt(spikeReader));
      ++count;
      if (lastAdded) lastAdded->spikes = tick;
    }
    spikeReader.Advance();
  }

  // The stimulus and reference events, after all spikes of the block.
  const struct {
    EventReader* reader;
    ChannelRef source;
    int32_t kind;
    int32_t from;
    int32_t* last;
  } streams[] = {{&stimulusReader, stimulus, kAnalysisStimulus, from.stimulus,
                  lastAdded ? &lastAdded->stimulus : nullptr},
                 {&referenceReader, reference, kAnalysisReference, from.reference,
                  lastAdded ? &lastAdded->reference : nullptr}};
  for (const auto& stream : streams) {
    if (stream.source.index == kNoChannel.index) continue;
    EventReader& reader = *stream.reader;
    const TickPosition start{stream.from, record};
    open(reader, stream.source, start);
    if (reader.Idle()) continue;
    if (!progress || progress->Update(Percent(CurrentTick(reader), spikesFrom.tick, endTick)) != 0)
      return cancelled();
    PositionReader(reader, start, endTick);
    while (true) {
      if (reader.AtBatchEnd() && !reader.FillBuffer()) {
        reader.ReleaseEnumerator();
        break;
      }
      const int32_t tick = QMKEventBase::TickOf(reader.Cursor());
      if (std::isfinite(QMKEventBase::ValueOf(reader.Cursor()))) {
        const TickPosition position{tick, spikeData->CurrentRecord()};
        AnalysisEvent event;
        event.kind = stream.kind;
        event.block = position.record;
        event.time = tick * spikeData->SecondsPerTick();
        BroadcastAnalysisEvent(event);
        if (stream.kind == kAnalysisStimulus)
          spikeData->AddStimulusPosition(position);
        else
          spikeData->AddReferencePosition(position);
        if (stream.last) *stream.last = tick;
      }
      reader.Advance();
    }
  }
  return true;
}

void SpikeDoc::UpdateAllViews() {
  for (const ViewSlot& slot : views) {
    if (!slot.registered || !slot.view) continue;
    slot.view->UpdateDisplay();
    // A view that is a window is repainted whole.
    if (auto* window = dynamic_cast<TWindow*>(slot.view)) window->Invalidate(true);
  }
}

bool SpikeDoc::SetThreshold(double threshold) {
  const int32_t channel = CurrentChannel();
  DetectionSettingsRecord& record = RecordOf(channel);
  const bool changed =
      threshold != record.threshold || std::isnan(threshold) || std::isnan(record.threshold);
  if (!changed) return false;
  record.threshold = threshold;
  if (record.analysed && !sampling) RebuildDetector(channel, true);
  // The re-analysis may have been cancelled, which leaves the channel unanalysed.
  return RecordOf(channel).analysed;
}

void SpikeDoc::RedetectChannel(int32_t channel) {
  if (RecordOf(channel).analysed) RebuildDetector(channel, channel == CurrentChannel());
}

void SpikeDoc::RedetectAllChannels() {
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  for (int32_t channel : channels) RedetectChannel(channel);
}

void SpikeDoc::ClearAllAnalyses() {
  std::vector<int32_t> channels;
  settings->GetChannels(channels);
  for (int32_t channel : channels) ClearChannelAnalysis(channel);
}

void SpikeDoc::ClearCurrentAndNotify() {
  ClearChannelAnalysis(CurrentChannel());
  SetModified(true);
}

void SpikeDoc::ClearChannelAnalysis(int32_t channel) {
  RemoveDetectorCalc(channel);
  settings->SetAnalyzedRange(channel, kFallbackStart, kFallbackEnd, false);
  spikeData->ClearSpikes();
  spikeData->RemoveUnitsOfChannel(channel);
  spikeData->RemoveManualAssignments(channel);
  ClearSelectionAndViews(true);
}

void SpikeDoc::ClearChannelSpikes(int32_t channel) {
  RemoveDetectorCalc(channel);
  settings->SetAnalyzedRange(channel, kFallbackStart, kFallbackEnd, false);
  spikeData->ClearSpikes();
  // The units stay, and so do the views' panes for them.
  ClearSelectionAndViews(false);
}

void SpikeDoc::ClearSelectionAndViews(bool removePanes) {
  for (const ViewSlot& slot : views)
    if (slot.view) slot.view->ClearAnalysis(removePanes);
  selectedSpikeChannel = INT32_MIN;
  selectedSpikePos = TickPosition{0, 0};
  selectedSpike = -1;
  selectedUnit = -1;
  if (auto* discriminator = dynamic_cast<DiscriminatorViewEx*>(views[kDiscriminatorKind].view)) {
    discriminator->UpdateDisplay();
    discriminator->UpdateUnitButtons();
  }
  UpdateAllViews();
  if (IKymoDataDocument* document = DataDocument()) document->RecalculateAndRedraw(0);
}

}  // namespace Neuvane
