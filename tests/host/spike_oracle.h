// The brute-force detector the host tests hold `kymora analyze` to: every spike of a channel
// found in one plain pass over each record's samples, with the detector's rules written out
// sample by sample (an upward crossing after a sample below, a window of pretrigger and total
// ticks, no trigger inside a window), measured on its window as the spike store measures, and
// the spikes.csv text it gives. It reads the samples through the host's recording only.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/recording/recording.h"
#include "host/spike_detect.h"
#include "sdk/recording_services.h"

namespace host_test {

struct OracleSettings {
  int channel = 0;  // from 0
  double threshold = 0.2;
  double pretrigger = 0.001;
  double total = 0.004;
  bool negative = false;
  bool biphasic = true;
  // The analysed stretch, the end not included; none: every record whole.
  std::optional<TickPosition> start;
  std::optional<TickPosition> end;
};

struct OracleSpike {
  int record;
  int32_t tick;
  double height;
  double width;  // s
};

// Height and width of a window, peak first (a strictly larger sample moves it, from 0.0).
inline void MeasureWindow(const std::vector<float>& s, double secondsPerTick, bool biphasic,
                          double& height, double& width) {
  const size_t n = s.size();
  size_t p = 0;
  double v = 0.0;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<double>(s[i]) > v) {
      p = i;
      v = s[i];
    }
  if (biphasic) {
    size_t t = p;
    double m = v;
    for (size_t i = p; i < n; ++i)
      if (m > static_cast<double>(s[i])) {
        t = i;
        m = s[i];
      }
    height = v - m;
    width = static_cast<double>(t - p) * secondsPerTick;
    return;
  }
  const double h = v * 0.5;
  double left = 0.0;
  double previous = 0.0;
  for (int64_t j = static_cast<int64_t>(p); j >= 0; --j) {
    const double x = s[static_cast<size_t>(j)];
    if (h > x) {
      left = static_cast<double>(j) + (h - x) / (previous - x);
      break;
    }
    previous = x;
  }
  double right = static_cast<double>(p);
  size_t a = p;
  bool crossed = false;
  for (size_t k = p; k < n && !crossed; ++k) {
    if (h > static_cast<double>(s[k])) {
      crossed = true;
      right = a + 1 < n ? static_cast<double>(a) + (h - s[a]) / (static_cast<double>(s[a + 1]) - s[a])
                        : static_cast<double>(a);
    } else {
      a = k;
    }
  }
  if (!crossed) right = static_cast<double>(a);
  height = v;
  width = (right - left) * secondsPerTick;
}

// BruteForceSpikes(): the spikes of every record in the settings' stretch.
inline std::vector<OracleSpike> BruteForceSpikes(const Kymora::Recording& recording,
                                                 const OracleSettings& settings) {
  std::vector<OracleSpike> spikes;
  const TickPosition start = settings.start.value_or(TickPosition{0, 0});
  const TickPosition end = settings.end.value_or(TickPosition{INT32_MAX, INT32_MAX});
  for (int record = 0; record < recording.RecordCount(); ++record) {
    if (record < start.record || record > end.record) continue;
    const int32_t lo = record == start.record ? start.tick : 0;
    const int32_t hi = record == end.record ? end.tick : INT32_MAX;
    std::vector<float> s = recording.CopySamples(settings.channel, record);
    if (settings.negative)
      for (float& x : s) x = -x;
    const double secondsPerTick = recording.Record(record).secondsPerTick;
    const auto pre = static_cast<size_t>(settings.pretrigger / secondsPerTick + 0.5);
    const auto total = static_cast<size_t>(settings.total / secondsPerTick + 0.5);
    const size_t n = std::min(s.size(), static_cast<size_t>(std::max(hi, 0)));
    std::deque<float> window;
    int level = 0;
    bool triggered = false;
    int32_t trigger = 0;
    for (size_t i = 0; i < n; ++i) {
      const float x = s[i];
      window.push_back(x);
      const bool above = static_cast<double>(x) >= settings.threshold;
      if (above && !triggered && level == 2) {
        triggered = true;
        trigger = static_cast<int32_t>(i);
      }
      if (!triggered && window.size() > pre) window.pop_front();
      level = above ? 1 : 2;
      if (triggered && window.size() >= total) {
        OracleSpike spike{record, trigger, 0.0, 0.0};
        MeasureWindow(std::vector<float>(window.begin(), window.end()), secondsPerTick,
                      settings.biphasic, spike.height, spike.width);
        if (trigger >= lo) spikes.push_back(spike);
        while (window.size() > pre) window.pop_front();
        triggered = false;
      }
    }
  }
  return spikes;
}

// OracleCsv(): spikes.csv as the analysis writes it for the spikes of channel (0-based):
// unassigned, at the times of their ticks, each described by the draw class as the store's
// spike of its row, with six significant digits.
inline std::string OracleCsv(const Kymora::Recording& recording, int channel,
                             const std::vector<OracleSpike>& spikes) {
  std::ostringstream csv;
  Kymora::WriteSpikeCsvHeader(csv);
  const std::string units = recording.Channel(channel).UnitsText();
  for (size_t i = 0; i < spikes.size(); ++i) {
    const OracleSpike& spike = spikes[i];
    Kymora::DetectedSpike row{spike.record, recording.TimeOf(spike.record, spike.tick), {}};
    row.event.tick = spike.tick;
    row.event.height = spike.height;
    row.event.width = spike.width;
    row.event.colour = 0x808080;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "Spike: height = " << spike.height << ' ' << units << ", width = "
         << spike.width * 1000.0 << " ms, Spike " << i + 1;
    row.event.description = text.str();
    Kymora::WriteSpikeCsvRow(csv, row);
  }
  return csv.str();
}

}  // namespace host_test
