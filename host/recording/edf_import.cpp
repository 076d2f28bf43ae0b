// EDF, EDF+ and BDF(+) files as recordings: a record per continuous stretch (one for a
// continuous file), each channel reading its signal from the file through the block cache.
// A stretch longer than a record can hold is split at data-record boundaries.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

#include "host/recording/edf_file.h"
#include "host/recording/recording_import.h"

namespace Kymora {

namespace {

struct Stretch {
  int64_t firstRecord;
  int64_t recordCount;
  double start;  // s
};

// Data records count as one stretch while each starts where the last one ended (within a
// microsecond: onsets are written with limited digits).
std::vector<Stretch> StretchesOf(const EdfFile& file) {
  if (!file.Discontinuous()) return {Stretch{0, file.RecordCount(), 0.0}};
  const std::vector<double> onsets = file.Onsets();
  const double tolerance = std::min(1e-6, 0.5 * file.SecondsPerTick());
  std::vector<Stretch> stretches;
  double expected = 0.0;
  for (int64_t r = 0; r < file.RecordCount(); ++r) {
    if (stretches.empty() || std::abs(onsets[r] - expected) > tolerance)
      stretches.push_back(Stretch{r, 0, onsets[r]});
    ++stretches.back().recordCount;
    expected = onsets[r] + file.RecordSeconds();
  }
  return stretches;
}

std::string RateText(double hz) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", hz);
  return buffer;
}

}  // namespace

void CheckGivenRate(const std::string& where, const ImportOptions& options, double secondsPerTick,
                    double tolerance) {
  if (!(options.rateHz > 0.0)) return;
  const double rate = 1.0 / secondsPerTick;
  if (std::abs(rate - options.rateHz) > tolerance * rate) {
    throw ImportError(where + ": --rate " + RateText(options.rateHz) +
                      " does not agree with the file's own rate of " + RateText(rate) + " Hz");
  }
}

Recording ImportEdf(const std::string& path, const ImportOptions& options) {
  const std::shared_ptr<const EdfFile> file = EdfFile::Open(path);
  // The rate is exact in the header: only rounding may part the two.
  CheckGivenRate(path, options, file->SecondsPerTick(), 1e-9);
  std::vector<ChannelInfo> channels;
  for (const EdfSignal& signal : file->Signals())
    channels.push_back(ChannelInfo{signal.label, signal.units});
  Recording recording(std::move(channels));
  const std::shared_ptr<BlockCache> cache = options.cache ? options.cache : SharedBlockCache();

  // A record is counted in 32-bit ticks: longer stretches end at the last data record
  // boundary that fits.
  const int64_t perRecord = INT32_MAX / file->TicksPerRecord();
  int splits = 0;
  for (const Stretch& stretch : StretchesOf(*file)) {
    for (int64_t done = 0; done < stretch.recordCount; done += perRecord) {
      const int64_t count = std::min(perRecord, stretch.recordCount - done);
      std::vector<std::shared_ptr<const SampleStore>> stores;
      for (size_t s = 0; s < file->Signals().size(); ++s) {
        stores.push_back(std::make_shared<EdfSignalStore>(file, static_cast<int>(s),
                                                          stretch.firstRecord + done, count, cache));
      }
      const double start = stretch.start + static_cast<double>(done) * file->RecordSeconds();
      recording.AddStoredRecord(RecordInfo{file->SecondsPerTick(), start}, std::move(stores));
      if (done > 0) ++splits;
    }
  }
  if (splits > 0) {
    const std::string note =
        path + ": a record holds at most " + GroupedNumber(INT32_MAX) + " ticks (" +
        GroupedNumber(perRecord) + " data records): split into " +
        GroupedNumber(recording.RecordCount()) + " records at data record boundaries";
    if (options.note)
      options.note(note);
    else
      std::cerr << note << '\n';
  }
  return recording;
}

}  // namespace Kymora
