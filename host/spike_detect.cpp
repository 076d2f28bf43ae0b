#include "host/spike_detect.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <locale>

#include "host/event_drawing.h"
#include "host/recording_data.h"

namespace Kymora {

namespace {

constexpr char kDetectorCalculation[] = "Spikes";
// Events are read this many ticks at a time: a multiple of the detector's checkpoint spacing
// (100,000 ticks), so that each window starts where the detector keeps its state.
constexpr int64_t kEventWindowTicks = 4'000'000;

std::string Limit(const std::optional<TickPosition>& position) {
  if (!position) return "-1, -1";
  return std::to_string(position->record) + ", " + std::to_string(position->tick);
}

// Writes a number with the fewest digits that read back exactly.
std::string Number(double value) { return FormatNumber(value); }

// Times to 12 significant digits: a tick of a long recording stays apart from the next one,
// and 0.1 + 0.2 prints as 0.3.
std::string Time(double seconds) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::general, 12);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// QuotedCsvField(): the text in double quotes, its own quotes doubled: a description holds
// commas, also as the decimal separator of some users.
std::string QuotedCsvField(const std::string& text) {
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

}  // namespace

std::string BuildSpikeDetExpression(const DetectSettings& settings) {
  std::string text = "SpikeDet(";
  if (settings.negative) text += '-';
  text += "ch" + std::to_string(settings.channel);
  text += ", " + Number(settings.threshold) + ", " + Number(settings.pretrigger) + ", " +
          Number(settings.total);
  text += ", " + std::to_string(settings.channel - 1) + ", " + (settings.biphasic ? "1" : "0") +
          ", " + (settings.negative ? "1" : "0");
  text += ", " + Limit(settings.start) + ", " + Limit(settings.end) + ")";
  return text;
}

size_t DetectSpikes(Recording& recording, const DetectSettings& settings,
                    const std::function<void(const DetectedSpike&)>& found) {
  CalcEngine engine(recording);
  // The events' descriptions name the channel's units; no document attaches a spike store.
  const ComPtr<RecordingData> data = RecordingData::Make(recording, &engine);
  engine.UseDataSource(data.Get());
  const int calc = engine.AddCalculation(kDetectorCalculation, BuildSpikeDetExpression(settings));
  // The detector reads four zero limits as "no limits": an empty range, such as one that ends
  // at {record 0, tick 0}, is answered here rather than read.
  const TickPosition start = settings.start.value_or(TickPosition{0, 0});
  if (settings.end && *settings.end <= start) return 0;
  // Records outside the range give no events: they are not read at all.
  const int first = settings.start ? std::max(settings.start->record, 0) : 0;
  const int last = settings.end ? std::min(settings.end->record, recording.RecordCount() - 1)
                                : recording.RecordCount() - 1;
  size_t count = 0;
  for (int record = first; record <= last; ++record) {
    const int32_t ticks = recording.Ticks(record);
    for (int64_t from = 0; from == 0 || from < ticks; from += kEventWindowTicks) {
      const auto to = static_cast<int32_t>(
          from + kEventWindowTicks < ticks ? from + kEventWindowTicks : INT32_MAX);
      for (const CalcEvent& event : engine.ReadEvents(calc, record, static_cast<int32_t>(from), to)) {
        found({record, recording.TimeOf(record, event.tick + static_cast<double>(event.fraction)),
               event});
        ++count;
      }
    }
  }
  // A file that failed under the detector ends its record early: no result is better.
  if (const std::string error = recording.ReadError(); !error.empty()) throw CalcError(error);
  return count;
}

std::vector<DetectedSpike> DetectSpikes(Recording& recording, const DetectSettings& settings) {
  std::vector<DetectedSpike> spikes;
  DetectSpikes(recording, settings, [&](const DetectedSpike& spike) { spikes.push_back(spike); });
  return spikes;
}

void WriteSpikeCsvHeader(std::ostream& out) {
  // The module installs a global locale with the user's decimal separator; CSV keeps '.'.
  out.imbue(std::locale::classic());
  out << "record,tick,time,height,width,unit,colour,description\n";
}

void WriteSpikeCsvRow(std::ostream& out, const DetectedSpike& spike) {
  const auto optional = [](const std::optional<double>& value) {
    return value ? FormatNumber(*value) : std::string();
  };
  out << spike.record + 1 << ',' << spike.event.tick << ',' << Time(spike.time) << ','
      << optional(spike.event.height) << ',' << optional(spike.event.width) << ','
      << (spike.event.unit ? std::to_string(*spike.event.unit) : std::string()) << ','
      << (spike.event.colour ? ColourText(*spike.event.colour) : std::string()) << ','
      << (spike.event.description ? QuotedCsvField(*spike.event.description) : std::string())
      << '\n';
}

void WriteSpikeCsv(std::ostream& out, const std::vector<DetectedSpike>& spikes) {
  WriteSpikeCsvHeader(out);
  for (const DetectedSpike& spike : spikes) WriteSpikeCsvRow(out, spike);
}

}  // namespace Kymora
