// ComputedChannel: a recorded channel that a module's channel calculation computes, read as
// the host shows it: record by record on the record's tick grid, the raw values the
// calculation's inverse transform gives and the values scale * (raw + offset) of the output
// format its output source was made with. The kymora program exports it (CSV, EDF); the tests
// read it.
//
//   Kymora::ComputedChannel unit = Kymora::ComputedChannel::Of(*document, channel);
//   unit.Read(record, from, count, raw.data(), values.data());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/calc_framework.h"
#include "host/recording_document.h"

namespace Kymora {

// The raw values whose values are a computed channel's display range, lowest first.
inline constexpr double kComputedRawLowest = -32000.0;
inline constexpr double kComputedRawHighest = 32000.0;

class ComputedChannel {
 public:
  // Of(): the computed channel (0-based); throws CalcError when no calculation computes it,
  // its calculation gives no output source of this host for every record, or its expression
  // cannot be computed.
  static ComputedChannel Of(RecordingDocument& document, int channel);

  int Channel() const { return channel_; }
  const Recording& TheRecording() const { return values_.TheRecording(); }
  int RecordCount() const { return values_.RecordCount(); }
  int32_t Ticks(int record) const { return values_.Ticks(record); }
  const CalcOutputFormat& Format() const { return format_; }
  // The units of the output ("V", "Hz"), UTF-8.
  const std::string& Units() const { return units_; }
  // The expression the calculation gave the host, UTF-8.
  const std::string& Expression() const { return expression_; }
  // ValueOf(): the value a raw value stands for.
  double ValueOf(double raw) const { return format_.scale * (raw + format_.offset); }
  // The display range: the values of the lowest and highest raw value.
  double Minimum() const { return ValueOf(kComputedRawLowest); }
  double Maximum() const { return ValueOf(kComputedRawHighest); }

  // Read(): the raw values and their values of ticks from .. from + count - 1 of a record
  // (either output may be null); throws CalcError for ticks outside the record or a source
  // that cannot be read.
  void Read(int record, int32_t from, size_t count, double* raw, double* values);

 private:
  ComputedChannel(int channel, ComputedValues values, const CalcOutputFormat& format,
                  std::string units, std::string expression)
      : channel_(channel),
        values_(std::move(values)),
        format_(format),
        units_(std::move(units)),
        expression_(std::move(expression)) {}

  int channel_;
  ComputedValues values_;
  CalcOutputFormat format_;
  std::string units_;
  std::string expression_;
  std::vector<double> scratch_;
};

}  // namespace Kymora
