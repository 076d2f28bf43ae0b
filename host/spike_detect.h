// Spike detection as the kymora program runs it: the "SpikeDet(" expression built from a
// person's settings, evaluated through the calculation engine over every record, and the
// events written as CSV rows. `kymora detect` and `kymora demo` use it.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/calc_engine.h"
#include "sdk/recording_services.h"

namespace Kymora {

// DetectSettings: the detector's settings, defaults as the module's. Channels count from 1;
// range positions are 0-based record indices with ticks inside the record, the end exclusive.
struct DetectSettings {
  int channel = 1;
  double threshold = 0.2;
  double pretrigger = 0.001;  // s
  double total = 0.004;       // s
  bool negative = false;      // the detector reads the negated channel
  bool biphasic = true;       // measurement mode
  std::optional<TickPosition> start;
  std::optional<TickPosition> end;
};

// BuildSpikeDetExpression(): "SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, -1, -1, -1, -1)":
// source, threshold, times, source channel index (0-based), measurement mode, polarity and
// the range (start record and tick, end record and tick; -1 for none).
std::string BuildSpikeDetExpression(const DetectSettings& settings);

struct DetectedSpike {
  int record;   // 0-based
  double time;  // seconds from the start of the recording
  CalcEvent event;
};

// DetectSpikes(): the spikes of every record in the range; throws CalcError (or
// CalcExpressionError) with one line when the detector is missing or refuses the settings, or
// when the recording's file could not be read.
std::vector<DetectedSpike> DetectSpikes(Recording& recording, const DetectSettings& settings);
// DetectSpikes(): the same, each spike handed to found as soon as it is read: the events are
// read a window of ticks at a time, so that a long recording holds no list of them. Returns
// how many spikes there were.
size_t DetectSpikes(Recording& recording, const DetectSettings& settings,
                    const std::function<void(const DetectedSpike&)>& found);

// WriteSpikeCsv(): the header "record,tick,time,height,width,unit,colour,description" and a
// row per spike (records counted from 1), numbers in the classic form whatever the stream's
// locale was; colour as #RRGGBB and the description in double quotes, both empty when the
// events' draw class gave none.
void WriteSpikeCsv(std::ostream& out, const std::vector<DetectedSpike>& spikes);
// WriteSpikeCsvHeader(), WriteSpikeCsvRow(): the same a line at a time (the header sets the
// stream's locale).
void WriteSpikeCsvHeader(std::ostream& out);
void WriteSpikeCsvRow(std::ostream& out, const DetectedSpike& spike);

}  // namespace Kymora
