/*
 * Writes a ComputedChannel as CSV or as EDF+. Both writers go through an AtomicFile and call
 * Commit() last, once the content is complete. The CSV path reads scaled values block by block and
 * gathers text before writing. The EDF path reads raw values, because the file stores them as
 * rounded integers with a range that gives the scale; EdfDataRecordTicks first picks a data record
 * length that fits every record. EDFlib writes the temporary file by its path, and
 * MakeDiscontinuous then patches the real start times into it where there are gaps.
 */
#include "host/computed_channel_export.h"

#include <edflib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>

#include "platform/win32/atomic_file.h"

namespace Kymora {
namespace {

// Ticks read per block, and CSV text gathered before each write.
constexpr size_t kBlockTicks = 65536;
constexpr size_t kCsvChunk = size_t{1} << 20;

// These are the same numbers as kComputedRawLowest and kComputedRawHighest, from which Minimum()
// and Maximum() are made. The pairs must stay equal, or the EDF header would give the samples a
// wrong scale.
constexpr int kDigitalLowest = -32000;
constexpr int kDigitalHighest = 32000;
// An EDF data record lasts a whole number of 10 microseconds, from 1 ms to 60 s.
constexpr double kEdfDurationUnit = 1e-5;
constexpr int64_t kEdfShortestUnits = 100;
constexpr int64_t kEdfLongestUnits = 6'000'000;
// The header fields EDF gives a signal's label and units.
constexpr size_t kEdfLabelLength = 16;
constexpr size_t kEdfUnitsLength = 8;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Times to 12 significant digits, as the spike table writes them.
std::string TimeText(double seconds) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::general, 12);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The digits after the point that resolve a hundredth of a raw step.
int DecimalsFor(double scale) {
  // Zero, NaN and infinite scales have no usable logarithm, so they get a fixed number of digits.
  if (!(std::abs(scale) > 0.0) || !std::isfinite(scale)) return 6;
  // A scale of 0.005 has a logarithm of about -2.3, floored to -3, which gives 2 + 3 = 5 decimals.
  // A scale of 250 gives 2 - 2 = 0.
  return std::clamp(2 - static_cast<int>(std::floor(std::log10(std::abs(scale)))), 0, 15);
}

// Zeros are cut only behind a point, so "14.2500000" becomes "14.25" and "6.000" becomes "6",
// while "100" stays whole. A small negative value rounded to "-0.00" ends as "0".
std::string TrimZeros(std::string text) {
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string FormatFixed(double value, int decimals) {
  // Room for the longest double: 309 digits before the point, a sign, the point and at most 15
  // decimals.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return TrimZeros(buffer);
}

// An empty function means the export cannot be cancelled.
void CheckGoing(const std::function<bool()>& keepGoing, const std::string& path) {
  if (keepGoing && !keepGoing()) throw ExportError(Quoted(path) + ": cancelled");
}

// EdfText(): header text as EDF holds it: printable ASCII, cut to the field.
std::string EdfText(const std::string& text, size_t length) {
  // Works on bytes, so a character that takes two bytes in UTF-8 becomes two underscores.
  std::string result;
  for (const char c : text) {
    if (result.size() == length) break;
    result += (c >= 32 && c < 127) ? c : '_';
  }
  return result;
}

// OnsetText(): a time-keeping onset, "+6" or "+14.25", to 100 ns.
std::string OnsetText(double seconds) {
  const std::string text = FormatFixed(seconds, 7);
  return text[0] == '-' ? text : "+" + text;
}

// Reads a number from a space-padded header field, giving -1 when the field is blank or does not
// start with a number. Leading spaces are skipped by hand because from_chars does not accept them;
// it stops by itself at the trailing ones.
int ParseField(const std::string& bytes, size_t at, size_t length) {
  int value = -1;
  const std::string field = bytes.substr(at, length);
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return -1;
  const auto [end, error] =
      std::from_chars(field.data() + first, field.data() + field.size(), value);
  return error == std::errc() ? value : -1;
}

// MakeDiscontinuous(): EDFlib writes continuous files only: the header is marked EDF+D and
// each data record's time-keeping annotation gets its own onset. The file (the atomic file's
// temporary one) is patched where it lies, not read whole: an hour's channel is large.
void MakeDiscontinuous(const std::string& file, const std::string& path,
                       const std::vector<double>& onsets) {
  const auto damaged = [&] {
    throw ExportError("cannot write " + Quoted(path) + ": EDFlib wrote an unexpected file");
  };
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  constexpr size_t kHeaderBytes = 256 * 3;  // the file's header and its two signals'
  std::string header(kHeaderBytes, '\0');
  if (!io.read(header.data(), static_cast<std::streamsize>(header.size()))) damaged();
  // The layout is checked before anything is overwritten, since every later offset depends on it.
  if (header.compare(192, 5, "EDF+C") != 0) damaged();
  const int headerBytes = ParseField(header, 184, 8);
  const int records = ParseField(header, 236, 8);
  const int signals = ParseField(header, 252, 4);
  if (signals != 2 || headerBytes != static_cast<int>(kHeaderBytes) ||
      records != static_cast<int>(onsets.size()))
    damaged();
  // EDF stores each header field for all signals in turn, and the fields before the sample count
  // take 216 bytes per signal. With two signals the counts start at 256 + 432 = 688, the channel's
  // first and the annotations' 8 bytes later.
  const size_t samplesAt = 256 + static_cast<size_t>(signals) * 216;
  const int dataSamples = ParseField(header, samplesAt, 8);
  const int annotationSamples = ParseField(header, samplesAt + 8, 8);
  if (dataSamples <= 0 || annotationSamples <= 0) damaged();
  // Samples take two bytes each, and in every data record the annotation bytes follow the
  // channel's samples.
  const size_t recordBytes = 2 * static_cast<size_t>(dataSamples + annotationSamples);
  const size_t annotationBytes = 2 * static_cast<size_t>(annotationSamples);
  io.seekg(0, std::ios::end);
  if (static_cast<size_t>(io.tellg()) != kHeaderBytes + recordBytes * onsets.size()) damaged();
  const auto put = [&](size_t at, const std::string& bytes) {
    io.seekp(static_cast<std::streamoff>(at));
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put(192, "EDF+D");
  for (size_t r = 0; r < onsets.size(); ++r) {
    std::string tal = OnsetText(onsets[r]) + "\x14\x14";
    // Appended as a char, because appending a string literal would stop at the zero byte and add
    // nothing.
    tal += '\0';
    if (tal.size() > annotationBytes) damaged();
    // The zero padding covers the whole annotation area, so nothing of the onset EDFlib wrote
    // there remains.
    tal.resize(annotationBytes, '\0');
    put(kHeaderBytes + r * recordBytes + 2 * static_cast<size_t>(dataSamples), tal);
  }
  // Closing flushes the buffered bytes, so testing the stream afterwards catches a failed put() as
  // well as a failed flush.
  io.close();
  if (!io) throw ExportError("cannot write " + Quoted(path) + ": the file could not be finished");
}

}  // namespace

std::string FormatComputedValue(double value, double scale) {
  if (!std::isfinite(value)) return value != value ? "nan" : value > 0 ? "inf" : "-inf";
  return FormatFixed(value, DecimalsFor(scale));
}

void WriteComputedCsv(ComputedChannel& channel, const std::string& path,
                      const std::function<bool()>& keepGoing) {
  platform::AtomicFile file(path);
  if (file.Failed()) throw ExportError(file.Message());
  std::string text = "record,tick,time,value\n";
  std::vector<double> values(kBlockTicks);
  const Recording& recording = channel.TheRecording();
  const int decimals = DecimalsFor(channel.Format().scale);
  for (int record = 0; record < channel.RecordCount(); ++record) {
    // Cancelling is looked at once per record, before the record's first block.
    CheckGoing(keepGoing, path);
    const int32_t ticks = channel.Ticks(record);
    const std::string prefix = std::to_string(record + 1) + ",";
    for (int32_t from = 0; from < ticks;) {
      const size_t count = std::min(kBlockTicks, static_cast<size_t>(ticks - from));
      channel.Read(record, from, count, nullptr, values.data());
      for (size_t i = 0; i < count; ++i) {
        const int32_t tick = from + static_cast<int32_t>(i);
        text += prefix;
        text += std::to_string(tick);
        text += ',';
        text += TimeText(recording.TimeOf(record, tick));
        text += ',';
        // FormatComputedValue() sees only NaN and infinities here and returns before it uses the
        // scale, so the 1.0 has no effect.
        text += std::isfinite(values[i]) ? FormatFixed(values[i], decimals)
                                         : FormatComputedValue(values[i], 1.0);
        text += '\n';
      }
      // Tested once per block, so the text can grow past the chunk size by up to one block's rows.
      if (text.size() >= kCsvChunk) {
        file.Write(text);
        text.clear();
      }
      from += static_cast<int32_t>(count);
    }
  }
  file.Write(text);
  if (!file.Commit()) throw ExportError(file.Message());
}

// Chooses how many ticks one EDF data record holds, or 0 when nothing fits. The length must divide
// every record, so that no data record spans two of them; the candidates are therefore the
// divisors of the lengths' greatest common divisor. The longest one up to a second wins, else the
// shortest above it. Records of 50000 and 75000 ticks at 0.0001 s share 25000; 12500 ticks last
// 1.25 s, so 6250 (0.625 s) is chosen.
int64_t EdfDataRecordTicks(const std::vector<int32_t>& recordTicks, double secondsPerTick) {
  int64_t common = 0;
  for (const int32_t ticks : recordTicks) {
    if (ticks <= 0) return 0;
    common = std::gcd(common, int64_t{ticks});
  }
  if (common == 0 || !(secondsPerTick > 0.0)) return 0;
  int64_t best = 0;
  const auto consider = [&](int64_t n) {
    const double units = static_cast<double>(n) * secondsPerTick / kEdfDurationUnit;
    // The tolerance absorbs rounding in secondsPerTick. At 30000 ticks a second, one tick is 3.33
    // units and is refused; 3 ticks make 10 whole units but are too short; 30 ticks make 100 and
    // pass.
    if (std::abs(units - std::round(units)) > 1e-6 * std::max(1.0, units)) return;
    const int64_t whole = std::llround(units);
    if (whole < kEdfShortestUnits || whole > kEdfLongestUnits) return;
    const auto seconds = [&](int64_t ticks) { return static_cast<double>(ticks) * secondsPerTick; };
    const bool withinSecond = seconds(n) <= 1.0 + 1e-9;
    if (best == 0) {
      best = n;
    } else if (withinSecond) {
      // Divisors arrive in pairs, small and large mixed, so the choice must not depend on their
      // order: a length within a second replaces any longer than that.
      if (seconds(best) > 1.0 + 1e-9 || n > best) best = n;
    } else if (seconds(best) > 1.0 + 1e-9 && n < best) {
      best = n;
    }
  };
  for (int64_t d = 1; d * d <= common; ++d) {
    if (common % d != 0) continue;
    consider(d);
    if (d != common / d) consider(common / d);
  }
  return best;
}

void WriteComputedEdf(ComputedChannel& channel, const std::string& path, const std::string& label,
                      const std::function<bool()>& keepGoing) {
  const Recording& recording = channel.TheRecording();
  const int records = channel.RecordCount();
  std::vector<int32_t> lengths;
  // Record 0 exists, because ComputedChannel::Of() refuses a recording without records.
  const double secondsPerTick = recording.Record(0).secondsPerTick;
  for (int record = 0; record < records; ++record) {
    if (channel.Ticks(record) <= 0) {
      throw ExportError("cannot write " + Quoted(path) + ": record " +
                        std::to_string(record + 1) + " holds no samples, which EDF cannot keep");
    }
    const double other = recording.Record(record).secondsPerTick;
    if (std::abs(other - secondsPerTick) > 1e-12 * secondsPerTick) {
      throw ExportError("cannot write " + Quoted(path) + ": EDF holds one sample rate, and records 1 and " +
                        std::to_string(record + 1) + " differ");
    }
    lengths.push_back(channel.Ticks(record));
  }
  // Everything that can rule out EDF for these records is settled before the output file is
  // opened.
  const int64_t perRecord = EdfDataRecordTicks(lengths, secondsPerTick);
  if (perRecord == 0) {
    throw ExportError("cannot write " + Quoted(path) +
                      ": no EDF data record (a whole number of 10 us from 1 ms to 60 s) divides "
                      "every record, so the records cannot be kept apart");
  }
  platform::AtomicFile file(path);
  if (file.Failed()) throw ExportError(file.Message());
  if (file.TemporaryPath().empty())
    throw ExportError("cannot write " + Quoted(path) + ": an EDF file needs a regular file");

  const auto refused = [&](const char* what) {
    return ExportError("cannot write " + Quoted(path) + ": EDFlib refused " + what);
  };
  // EDFlib opens its file by name, hence the temporary path; the 1 is the number of signals, to
  // which it adds the annotation signal.
  const int handle = edfopen_file_writeonly(file.TemporaryPath().c_str(), EDFLIB_FILETYPE_EDFPLUS, 1);
  if (handle < 0) throw refused("to open the file");
  std::vector<double> onsets;
  try {
    const int64_t units = std::llround(static_cast<double>(perRecord) * secondsPerTick / kEdfDurationUnit);
    // EDFlib takes this "frequency" as samples per data record, not Hz: 6250 samples in 62500
    // units of 10 us amount to 10000 Hz.
    if (edf_set_samplefrequency(handle, 0, static_cast<int>(perRecord)) != 0 ||
        edf_set_datarecord_duration(handle, static_cast<int>(units)) != 0)
      throw refused("the data record length");
    // Giving the values of raw -32000 and 32000 as the physical range lets a reader's linear
    // mapping turn each stored integer back into scale * (raw + offset).
    if (edf_set_physical_maximum(handle, 0, channel.Maximum()) != 0 ||
        edf_set_physical_minimum(handle, 0, channel.Minimum()) != 0 ||
        edf_set_digital_maximum(handle, 0, kDigitalHighest) != 0 ||
        edf_set_digital_minimum(handle, 0, kDigitalLowest) != 0)
      throw refused("the display range");
    if (edf_set_label(handle, 0, EdfText(label, kEdfLabelLength).c_str()) != 0 ||
        edf_set_physical_dimension(handle, 0, EdfText(channel.Units(), kEdfUnitsLength).c_str()) != 0)
      throw refused("the label or the units");
    std::vector<double> raw(static_cast<size_t>(perRecord));
    std::vector<int> digital(static_cast<size_t>(perRecord));
    for (int record = 0; record < records; ++record) {
      CheckGoing(keepGoing, path);
      const double start = recording.Record(record).startTime;
      // perRecord divides the record's ticks, so the last block is always full and no padding is
      // needed.
      for (int32_t from = 0; from < channel.Ticks(record); from += static_cast<int32_t>(perRecord)) {
        channel.Read(record, from, raw.size(), raw.data(), nullptr);
        for (size_t i = 0; i < raw.size(); ++i) {
          // Raw values past the display range stay at its ends; EDF holds no more.
          const double value = std::isnan(raw[i]) ? 0.0 : raw[i];
          // The clamp comes before the cast, as converting a double outside int's range is
          // undefined; NaN was replaced by 0 for the same reason. A raw 32500.4 is stored as
          // 32000.
          digital[i] = static_cast<int>(
              std::clamp(std::round(value), double{kDigitalLowest}, double{kDigitalHighest}));
        }
        if (edfwrite_digital_samples(handle, digital.data()) != 0) throw refused("the samples");
        // One onset per data record written, the count MakeDiscontinuous() compares with the
        // header. A record starting at 14 s has its second block of 6250 ticks of 0.0001 s at
        // 14.625.
        onsets.push_back(start + static_cast<double>(from) * secondsPerTick);
      }
    }
  } catch (...) {
    // Nothing else owns the EDFlib handle, so each failure after opening, cancelling included, has
    // to close it here.
    edfclose_file(handle);
    throw;
  }
  // Closing completes the file, so it must come before the patching below. It stands outside the
  // try so that a failed close is not followed by a second one.
  if (edfclose_file(handle) != 0) throw refused("to finish the file");
  // One record from the recording's start is continuous as EDFlib wrote it.
  if (records > 1 || recording.Record(0).startTime != 0.0)
    MakeDiscontinuous(file.TemporaryPath(), path, onsets);
  if (!file.Commit()) throw ExportError(file.Message());
}

}  // namespace Kymora
