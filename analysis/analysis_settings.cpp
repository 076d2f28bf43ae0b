/*
 * Keeps one detection record per channel and turns a record into the text of a detector
 * calculation. Records come into being on demand: RecordFor files a new one and SetAnalyzedRange
 * goes through it, while the const queries only look. The range and analysed flag stored there
 * later decide whether BuildDetectorExpression writes limits or an open end.
 */
#include "analysis/analysis_settings.h"

#include <locale>

#include "foundation/text_stream.h"

namespace Neuvane {

QMK::String DetectionSettingsRecord::BuildDetectorExpression(bool openEnded,
                                                             TickPosition dataEnd) {
  QMK::OStringStream out;
  // The detector reads its parameters in the classic locale: '.' and no grouping.
  out.imbue(std::locale::classic());
  out << L"SpikeDet(";
  // Negative spikes put a minus before the channel: channel 2 with polarity 1 starts
  // "SpikeDet(-ch3".
  if (polarity == 1) out << L'-';
  // The host counts channels from 1; 64 bits, so that no index overflows.
  out << L"ch" << int64_t{channel} + 1;
  out << L", " << threshold << L", " << pretriggerTime << L", " << totalTime;
  out << L", " << channel << L", " << measurementMode << L", " << polarity;
  const bool wholeChannel = !dataSourceIsSelection && analysed;
  // This changes the record itself, even when the text below is written without limits.
  if (wholeChannel) {
    rangeStart = TickPosition{0, 0};
    rangeEnd = dataEnd;
  }
  // A selection, or a channel not yet analysed, keeps its stored limits even when openEnded is
  // set.
  if (openEnded && wholeChannel) {
    out << L", -1, -1, -1, -1";
  } else {
    out << L", " << rangeStart.record << L", " << rangeStart.tick << L", " << rangeEnd.record
        << L", " << rangeEnd.tick;
  }
  out << L')';
  return out.str();
}

DetectionSettingsRecord& AnalysisSettings::RecordFor(int32_t channel) {
  auto [it, inserted] = channelSettings.try_emplace(channel);
  // A record is filed under its own channel from the start.
  if (inserted) it->second.channel = channel;
  return it->second;
}

void AnalysisSettings::SetAnalyzedRange(int32_t channel, TickPosition start, TickPosition end,
                                        bool isAnalysed) {
  DetectionSettingsRecord& record = RecordFor(channel);
  record.rangeStart = start;
  record.rangeEnd = end;
  record.analysed = isAnalysed;
}

bool AnalysisSettings::IsAnalyzedOnline(int32_t channel) const {
  if (!analyzeWhileSampling) return false;
  const auto found = channelSettings.find(channel);
  return found != channelSettings.end() && found->second.analysed;
}

void AnalysisSettings::GetChannels(std::vector<int32_t>& out) const {
  out.clear();
  for (const auto& [key, record] : channelSettings) out.push_back(record.channel);
}

}  // namespace Neuvane
