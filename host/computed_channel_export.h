// A computed channel written as a file: CSV, a row per tick (record,tick,time,value: records
// counted from 1, ticks from 0 inside the record, time in seconds from the start of the
// recording, the value to a hundredth of a raw step), or EDF+ through EDFlib (one signal in the
// output's units, digital range -32000 .. 32000 holding the raw values, physical range the
// display range; the records kept apart as the stretches of a discontinuous file, so that the
// host's import reads them back as records). Both go through the atomic writer.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/computed_channel.h"

namespace Kymora {

// ExportError: why a computed channel could not be written, as one line naming the file.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// FormatComputedValue(): a value to a hundredth of the raw step (scale), in the classic form
// without trailing zeros ("1", "0", "12.34568").
std::string FormatComputedValue(double value, double scale);

// WriteComputedCsv(), WriteComputedEdf(): throw ExportError (path as it was) or CalcError.
// label names the EDF signal. keepGoing, asked between records, stops the export (throwing
// ExportError "cancelled") when it answers false.
void WriteComputedCsv(ComputedChannel& channel, const std::string& path,
                      const std::function<bool()>& keepGoing = {});
void WriteComputedEdf(ComputedChannel& channel, const std::string& path, const std::string& label,
                      const std::function<bool()>& keepGoing = {});

// EdfDataRecordTicks(): the ticks of an EDF data record that keeps records of these lengths
// apart: a divisor of every length whose duration is a whole number of 10 microseconds from 1 ms
// to 60 s, the longest not above 1 s (else the shortest); 0 when there is none.
int64_t EdfDataRecordTicks(const std::vector<int32_t>& recordTicks, double secondsPerTick);

}  // namespace Kymora
