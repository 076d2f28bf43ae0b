// EDF, EDF+ and BDF(+) files. EDFlib reads continuous files; it refuses discontinuous EDF+ and
// BDF+ files (EDF+D), whose data records carry their own start times, so those are read here:
// the header, the time-keeping annotation of every data record and the samples.
#include <edflib.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "host/recording/recording_import.h"

namespace Kymora {

namespace {

// A recording of more samples than this (all channels together, 4 GiB of floats) is refused
// rather than attempted.
constexpr int64_t kMaxTotalSamples = int64_t{1} << 30;

std::string TrimText(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

// The signals as channels: each signal's samples per data record and how often each sample is
// held to reach the fastest signal's rate.
struct SignalPlan {
  std::vector<ChannelInfo> channels;
  std::vector<int> samplesPerRecord;
  std::vector<int> hold;
  int ticksPerRecord = 0;
  double secondsPerTick = 0.0;
};

SignalPlan PlanSignals(const std::string& path, std::vector<ChannelInfo> channels,
                       std::vector<int> samplesPerRecord, double recordSeconds,
                       int64_t recordCount) {
  SignalPlan plan;
  if (channels.empty()) throw ImportError(path + ": holds no signals");
  if (!(recordSeconds > 0.0) || !std::isfinite(recordSeconds))
    throw ImportError(path + ": the data record duration is not positive");
  if (recordCount <= 0) throw ImportError(path + ": holds no data records");
  const int fastest = *std::max_element(samplesPerRecord.begin(), samplesPerRecord.end());
  for (size_t i = 0; i < channels.size(); ++i) {
    const int count = samplesPerRecord[i];
    if (count <= 0)
      throw ImportError(path + ": signal " + std::to_string(i + 1) + " has no samples");
    if (fastest % count != 0) {
      throw ImportError(path + ": the rate of signal " + std::to_string(i + 1) +
                        " does not divide the fastest signal's rate");
    }
    plan.hold.push_back(fastest / count);
  }
  const int64_t ticks = recordCount * int64_t{fastest};
  if (ticks > INT32_MAX) throw ImportError(path + ": too many samples per signal");
  if (ticks * static_cast<int64_t>(channels.size()) > kMaxTotalSamples)
    throw ImportError(path + ": too large to load");
  plan.channels = std::move(channels);
  plan.samplesPerRecord = std::move(samplesPerRecord);
  plan.ticksPerRecord = fastest;
  plan.secondsPerTick = recordSeconds / fastest;
  return plan;
}

void AppendHeld(std::vector<float>& to, const double* samples, int count, int hold) {
  for (int i = 0; i < count; ++i)
    to.insert(to.end(), static_cast<size_t>(hold), static_cast<float>(samples[i]));
}

std::string EdflibError(int code) {
  switch (code) {
    case EDFLIB_MALLOC_ERROR:
      return "not enough memory";
    case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY:
      return "cannot be opened";
    case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
      return "is not a valid EDF or BDF file (format errors)";
    case EDFLIB_MAXFILES_REACHED:
      return "cannot be opened (too many open files)";
    case EDFLIB_FILE_READ_ERROR:
      return "cannot be read (truncated or damaged)";
    case EDFLIB_FILE_ALREADY_OPENED:
      return "is already open";
    case EDFLIB_FILETYPE_ERROR:
      return "is not an EDF or BDF file";
    case EDFLIB_NUMBER_OF_SIGNALS_INVALID:
      return "has an invalid number of signals";
    default:
      return "cannot be read (EDFlib error " + std::to_string(code) + ")";
  }
}

class EdfHandle {
 public:
  explicit EdfHandle(int handle) : handle_(handle) {}
  ~EdfHandle() { edfclose_file(handle_); }
  EdfHandle(const EdfHandle&) = delete;
  EdfHandle& operator=(const EdfHandle&) = delete;
  int Get() const { return handle_; }

 private:
  int handle_;
};

Recording ReadThroughEdflib(const std::string& path, const edf_hdr_struct& header) {
  EdfHandle file(header.handle);
  std::vector<ChannelInfo> channels;
  std::vector<int> samplesPerRecord;
  for (int i = 0; i < header.edfsignals; ++i) {
    const edf_param_struct& signal = header.signalparam[i];
    channels.push_back(SplitUnits(TrimText(signal.label), TrimText(signal.physdimension)));
    samplesPerRecord.push_back(signal.smp_in_datarecord);
  }
  const SignalPlan plan =
      PlanSignals(path, std::move(channels), std::move(samplesPerRecord),
                  static_cast<double>(header.datarecord_duration) / EDFLIB_TIME_DIMENSION,
                  header.datarecords_in_file);
  Recording recording(plan.channels);
  std::vector<std::vector<float>> samples(plan.channels.size());
  std::vector<double> buffer(65536);
  for (size_t i = 0; i < plan.channels.size(); ++i) {
    const int64_t total = header.datarecords_in_file * int64_t{plan.samplesPerRecord[i]};
    samples[i].reserve(static_cast<size_t>(header.datarecords_in_file) * plan.ticksPerRecord);
    for (int64_t done = 0; done < total;) {
      const int want =
          static_cast<int>(std::min<int64_t>(total - done, static_cast<int64_t>(buffer.size())));
      const int got =
          edfread_physical_samples(file.Get(), static_cast<int>(i), want, buffer.data());
      if (got <= 0)
        throw ImportError(path + ": the samples of signal " + std::to_string(i + 1) +
                          " cannot be read");
      AppendHeld(samples[i], buffer.data(), got, plan.hold[i]);
      done += got;
    }
  }
  recording.AddRecord(RecordInfo{plan.secondsPerTick, 0.0}, std::move(samples));
  return recording;
}

// The discontinuous form, read field by field from the fixed-width ASCII header.
class DiscontinuousReader {
 public:
  explicit DiscontinuousReader(const std::string& path) : path_(path) {}

  Recording Read() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) Fail("cannot be opened");
    std::string main = ReadBytes(in, 256);
    const bool bdf =
        static_cast<unsigned char>(main[0]) == 0xFF && main.compare(1, 7, "BIOSEMI") == 0;
    if (!bdf && main.compare(0, 8, "0       ") != 0) Fail("is not an EDF or BDF file");
    const int64_t headerBytes = Integer(main.substr(184, 8), "header size");
    const int64_t recordCount = Integer(main.substr(236, 8), "number of data records");
    const double recordSeconds = Number(main.substr(244, 8), "data record duration");
    const int64_t signalCount = Integer(main.substr(252, 4), "number of signals");
    if (signalCount < 1 || signalCount > EDFLIB_MAXSIGNALS)
      Fail("has an invalid number of signals");
    if (headerBytes != 256 * (signalCount + 1)) Fail("has a wrong header size");
    const int ns = static_cast<int>(signalCount);
    const std::string signals = ReadBytes(in, 256 * static_cast<size_t>(ns));
    const auto field = [&](int offset, int width, int i) {
      return signals.substr(static_cast<size_t>(ns) * offset + static_cast<size_t>(i) * width,
                            width);
    };
    const int bytesPerSample = bdf ? 3 : 2;
    const std::string annotationLabel = bdf ? "BDF Annotations" : "EDF Annotations";
    std::vector<ChannelInfo> channels;
    std::vector<int> samplesPerRecord;
    int64_t recordBytes = 0;
    int annotationSignal = -1;
    for (int i = 0; i < ns; ++i) {
      const int64_t count = Integer(field(216, 8, i), "number of samples");
      if (count < 1 || count > 15 * 1024 * 1024)
        Fail("has an invalid number of samples per data record");
      Signal signal;
      signal.offset = recordBytes;
      signal.count = static_cast<int>(count);
      recordBytes += count * bytesPerSample;
      const std::string label = TrimText(field(0, 16, i));
      if (label == annotationLabel) {
        if (annotationSignal < 0) annotationSignal = i;
        signal.annotation = true;
      } else {
        const double physMin = Number(field(104, 8, i), "physical minimum");
        const double physMax = Number(field(112, 8, i), "physical maximum");
        const int64_t digMin = Integer(field(120, 8, i), "digital minimum");
        const int64_t digMax = Integer(field(128, 8, i), "digital maximum");
        if (digMax <= digMin || physMax == physMin) Fail("has an invalid signal calibration");
        signal.scale = (physMax - physMin) / static_cast<double>(digMax - digMin);
        signal.physMin = physMin;
        signal.digMin = static_cast<double>(digMin);
        channels.push_back(SplitUnits(label, TrimText(field(96, 8, i))));
        samplesPerRecord.push_back(signal.count);
      }
      signals_.push_back(signal);
    }
    if (annotationSignal < 0) Fail("is discontinuous but has no annotation signal");
    if (recordBytes > 15 * 1024 * 1024) Fail("has too large data records");
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) Fail("cannot be read");
    if (recordCount > 0 && headerBytes + recordCount * recordBytes > info.st_size)
      Fail("is truncated");
    const SignalPlan plan =
        PlanSignals(path_, channels, samplesPerRecord, recordSeconds, recordCount);

    Recording recording(plan.channels);
    std::vector<std::vector<float>> stretch;
    double stretchStart = 0.0;
    double expected = 0.0;
    // Data records count as one stretch while each starts where the last one ended (within a
    // microsecond: onsets are written with limited digits).
    const double tolerance = std::min(1e-6, 0.5 * plan.secondsPerTick);
    std::string record(static_cast<size_t>(recordBytes), '\0');
    std::vector<double> values;
    for (int64_t r = 0; r < recordCount; ++r) {
      if (!in.read(record.data(), static_cast<std::streamsize>(record.size())))
        Fail("is truncated");
      const Signal& annotations = signals_[annotationSignal];
      const double onset = Onset(
          std::string_view(record).substr(static_cast<size_t>(annotations.offset),
                                          static_cast<size_t>(annotations.count) * bytesPerSample));
      if (stretch.empty() || std::abs(onset - expected) > tolerance) {
        if (!stretch.empty())
          recording.AddRecord(RecordInfo{plan.secondsPerTick, stretchStart}, std::move(stretch));
        stretch.assign(plan.channels.size(), {});
        stretchStart = onset;
      }
      expected = onset + recordSeconds;
      size_t channel = 0;
      for (const Signal& signal : signals_) {
        if (signal.annotation) continue;
        values.resize(static_cast<size_t>(signal.count));
        const unsigned char* bytes =
            reinterpret_cast<const unsigned char*>(record.data()) + signal.offset;
        for (int k = 0; k < signal.count; ++k) {
          const unsigned char* b = bytes + static_cast<size_t>(k) * bytesPerSample;
          int32_t digital = bdf ? (b[0] | (b[1] << 8) | (b[2] << 16)) : (b[0] | (b[1] << 8));
          if (bdf && (digital & 0x800000)) digital -= 0x1000000;
          if (!bdf && (digital & 0x8000)) digital -= 0x10000;
          values[k] = signal.physMin + (digital - signal.digMin) * signal.scale;
        }
        AppendHeld(stretch[channel], values.data(), signal.count, plan.hold[channel]);
        ++channel;
      }
    }
    if (!stretch.empty())
      recording.AddRecord(RecordInfo{plan.secondsPerTick, stretchStart}, std::move(stretch));
    return recording;
  }

 private:
  struct Signal {
    int64_t offset = 0;  // bytes into the data record
    int count = 0;
    bool annotation = false;
    double scale = 1.0;
    double physMin = 0.0;
    double digMin = 0.0;
  };

  [[noreturn]] void Fail(const std::string& what) const { throw ImportError(path_ + ": " + what); }

  std::string ReadBytes(std::istream& in, size_t count) {
    std::string bytes(count, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(count))) Fail("is truncated");
    return bytes;
  }

  int64_t Integer(const std::string& text, const char* what) const {
    const std::string trimmed = TrimText(text);
    int64_t value = 0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size())
      Fail(std::string("has an invalid ") + what);
    return value;
  }

  double Number(const std::string& text, const char* what) const {
    std::string trimmed = TrimText(text);
    if (!trimmed.empty() && trimmed.front() == '+') trimmed.erase(0, 1);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size() ||
        !std::isfinite(value))
      Fail(std::string("has an invalid ") + what);
    return value;
  }

  // The time-keeping annotation that opens a data record's annotation signal: "+12.5" 0x14 0x14.
  double Onset(std::string_view bytes) const {
    const size_t end = bytes.find('\x14');
    if (end == std::string_view::npos || end < 2 || (bytes[0] != '+' && bytes[0] != '-'))
      Fail("has a data record without its start time");
    double value = 0.0;
    const std::string_view digits = bytes.substr(1, end - 1);
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || stop != digits.data() + digits.size() || !std::isfinite(value))
      Fail("has a data record with an invalid start time");
    return bytes[0] == '-' ? -value : value;
  }

  std::string path_;
  std::vector<Signal> signals_;
};

}  // namespace

Recording ImportEdf(const std::string& path) {
  // The header holds room for 640 signals: too large for the stack.
  auto header = std::make_unique<edf_hdr_struct>();
  if (edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) == 0)
    return ReadThroughEdflib(path, *header);
  if (header->filetype == EDFLIB_FILE_IS_DISCONTINUOUS) return DiscontinuousReader(path).Read();
  throw ImportError(path + ": " + EdflibError(header->filetype));
}

}  // namespace Kymora
