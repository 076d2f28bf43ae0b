/*
 * Reads EDF and BDF recordings and delivers their samples as physical float values. Open() checks
 * the sizes and the header, lets EDFlib judge the file as well, and works out where each signal
 * lies in a data record and how it is scaled. Positions are then counted in ticks, the samples of
 * the fastest signal. EdfSignalStore serves one signal over a run of records: Read() walks blocks,
 * LoadBlock() takes them from the cache or has Decode() fill them, and DecodeRun() converts the
 * bytes. Problems in Open() surface as ImportError, later read failures as SampleReadError.
 */
#include "host/recording/edf_file.h"

#include <edflib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "host/recording/recording_import.h"

namespace Kymora {

namespace {

constexpr std::string_view kEdfVersion("0       ", 8);
// The literal is split after \xFF because the B that follows is a hex digit and would be read as
// part of the escape.
constexpr std::string_view kBdfVersion("\xFF"
                                       "BIOSEMI",
                                       8);
// The largest data record either reader takes (EDFlib's bound for BDF).
constexpr int64_t kMaxRecordBytes = 15 * 1024 * 1024;
// Whole data records are read at once up to this many bytes; a signal with more bytes per
// data record than kSignalReadBytes, or data records larger than kSpanBytes, is read by
// itself.
constexpr int64_t kSpanBytes = 1 << 20;
constexpr int64_t kSignalReadBytes = 4096;
// 524,288 floats are 2 MiB, exactly one huge page of a SampleBlock.
constexpr int64_t kTargetBlockTicks = int64_t{1} << 19;

std::string TrimText(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

std::optional<int64_t> ParseInteger(std::string_view field) {
  const std::string text = TrimText(field);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed field must be one number: "12  " gives 12, while "12x" and a blank field
  // give nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(std::string_view field) {
  std::string text = TrimText(field);
  // from_chars takes no leading plus sign, so it is dropped first. It does accept "inf" and "nan",
  // which the finite test below refuses.
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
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

// A signal as the header lists it, annotation signals included.
struct HeaderSignal {
  std::string label;
  std::string units;
  int64_t samplesPerRecord = 0;
  std::string physMin, physMax, digMin, digMax;
  bool annotation = false;
};

// The time-keeping annotation that opens a data record's annotation signal: "+12.5" 0x14 0x14.
std::optional<double> Onset(std::string_view bytes) {
  // In "+12.5" followed by the mark, the mark lies at 5 and the four characters after the sign are
  // the number. A sign with no digits puts the mark at 1 and is refused.
  const size_t end = bytes.find('\x14');
  if (end == std::string_view::npos || end < 2 || (bytes[0] != '+' && bytes[0] != '-'))
    return std::nullopt;
  double value = 0.0;
  const std::string_view digits = bytes.substr(1, end - 1);
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || stop != digits.data() + digits.size() || !std::isfinite(value))
    return std::nullopt;
  return bytes[0] == '-' ? -value : value;
}

// The scratch bytes of a decode: one span of data records or one signal's part of a record.
std::vector<unsigned char>& Scratch(size_t bytes) {
  // One buffer per thread, so parallel decodes do not share it. It grows and is not shrunk, and
  // the next call on the same thread may move or overwrite its contents.
  thread_local std::vector<unsigned char> scratch;
  if (scratch.size() < bytes) scratch.resize(bytes);
  return scratch;
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw ImportError(path + ": " + what);
}

// What EDFlib finds wrong with a file whose header cannot be read here.
[[noreturn]] void EdflibVerdict(const std::string& path) {
  auto header = std::make_unique<edf_hdr_struct>();
  // Even when EDFlib accepts the file the import fails, because the caller could not read the
  // header fields it needs.
  if (edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) == 0) {
    edfclose_file(header->handle);
    Fail(path, "is not a valid EDF or BDF file (format errors)");
  }
  Fail(path, EdflibError(header->filetype));
}

}  // namespace

std::string GroupedNumber(int64_t value) {
  // Built forward from the unsigned magnitude: INT64_MIN has none as a signed number, and
  // inserting into the string trips GCC 12's -Wrestrict at -O3.
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string grouped;
  if (value < 0) grouped.push_back('-');
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits is left: 1234567 gets one before index 1 and
    // one before index 4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

// Builds the file description in stages: start bytes, sizes, the signal list, calibration, then
// the common tick rate. Each stage relies on the ones before it, so the order matters; a failed
// check throws and no partly filled object gets out.
std::shared_ptr<const EdfFile> EdfFile::Open(const std::string& path) {
  // Owned from the start, so that a throw from any check below runs the destructor, which closes
  // the descriptor.
  std::shared_ptr<EdfFile> file(new EdfFile);
  file->path_ = path;
  file->fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file->fd_ < 0) Fail(path, "cannot be opened");
  struct stat info {};
  if (fstat(file->fd_, &info) != 0) Fail(path, std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) Fail(path, "is a folder");
  const int64_t size = info.st_size;

  // ReadBytes() throws SampleReadError; it is turned into ImportError here, the type Open()
  // reports its other problems with.
  const auto read = [&](int64_t at, size_t count) {
    std::string bytes(count, '\0');
    try {
      file->ReadBytes(at, count, reinterpret_cast<unsigned char*>(bytes.data()));
    } catch (const SampleReadError& error) {
      throw ImportError(error.what());
    }
    return bytes;
  };
  if (size == 0) Fail(path, "is empty");
  // A file shorter than 8 bytes is compared by the bytes it has, so one cut inside its version
  // field is reported as truncated and not as a foreign file.
  const std::string start = read(0, static_cast<size_t>(std::min<int64_t>(size, 8)));
  file->bdf_ = start[0] == '\xFF';
  const std::string_view version = file->bdf_ ? kBdfVersion : kEdfVersion;
  if (version.substr(0, start.size()) != start)
    Fail(path, "is not an EDF or BDF file (it does not start as one)");
  if (size < 256)
    Fail(path, "truncated in its header (" + GroupedNumber(size) + " of at least 256 bytes)");
  const std::string main = read(0, 256);
  file->bytesPerSample_ = file->bdf_ ? 3 : 2;

  // What EDFlib finds wrong, it says; the sizes are checked here first, so that a cut file is
  // reported as one.
  const std::optional<int64_t> signalCount = ParseInteger(std::string_view(main).substr(252, 4));
  if (!signalCount || *signalCount < 1 || *signalCount > EDFLIB_MAXSIGNALS) EdflibVerdict(path);
  const int ns = static_cast<int>(*signalCount);
  // 256 bytes for the file and 256 for each signal: two signals make 768.
  file->headerBytes_ = 256 * (int64_t{ns} + 1);
  if (size < file->headerBytes_)
    Fail(path, "truncated in its header (" + GroupedNumber(size) + " of " +
         GroupedNumber(file->headerBytes_) + " bytes)");
  const std::string signalsText = read(256, 256 * static_cast<size_t>(ns));
  // The signal header is stored by field, not by signal: all labels, then the next field for all
  // signals. With 3 signals, the units of the last one (offset 96, width 8, i = 2) start at 3 * 96
  // + 2 * 8 = 304.
  const auto field = [&](int offset, int width, int i) {
    return std::string_view(signalsText)
        .substr(static_cast<size_t>(ns) * offset + static_cast<size_t>(i) * width, width);
  };
  const std::string reserved(main.substr(192, 5));
  const bool plus = reserved.starts_with(file->bdf_ ? "BDF+" : "EDF+");
  const std::string annotationLabel = file->bdf_ ? "BDF Annotations" : "EDF Annotations";
  std::vector<HeaderSignal> listed;
  int64_t recordBytes = 0;
  for (int i = 0; i < ns; ++i) {
    HeaderSignal signal;
    signal.label = TrimText(field(0, 16, i));
    signal.units = TrimText(field(96, 8, i));
    signal.physMin = field(104, 8, i);
    signal.physMax = field(112, 8, i);
    signal.digMin = field(120, 8, i);
    signal.digMax = field(128, 8, i);
    const std::optional<int64_t> count = ParseInteger(field(216, 8, i));
    // The lower bound keeps recordBytes above zero, as it is a divisor below; the upper bound
    // keeps the sum far from overflowing.
    if (!count || *count < 1 || *count > kMaxRecordBytes) EdflibVerdict(path);
    signal.samplesPerRecord = *count;
    // In a file without the plus marking, a signal with this label counts as ordinary data.
    signal.annotation = plus && signal.label == annotationLabel;
    recordBytes += *count * file->bytesPerSample_;
    listed.push_back(std::move(signal));
  }
  const std::optional<int64_t> recordCount = ParseInteger(std::string_view(main).substr(236, 8));
  if (!recordCount || recordBytes > kMaxRecordBytes) EdflibVerdict(path);
  file->recordBytes_ = recordBytes;
  // The division rounds down, so a partial record counts as missing: 4,500 bytes of data in
  // records of 1,000 are "4 of 5" when 5 are declared. A declared count of zero or less has
  // nothing to compare with and is left to the later checks.
  if (*recordCount > 0 && (size - file->headerBytes_) / recordBytes < *recordCount) {
    Fail(path, "truncated: " + GroupedNumber((size - file->headerBytes_) / recordBytes) + " of " +
         GroupedNumber(*recordCount) + " data records");
  }

  struct Calibration {
    double physMin, physMax;
    int64_t digMin, digMax;
  };
  std::vector<Calibration> calibrations;
  std::vector<std::pair<std::string, std::string>> names;
  // The header holds room for 640 signals: too large for the stack.
  auto header = std::make_unique<edf_hdr_struct>();
  // EDFlib is opened just to check the file and fill the header, then closed at once; samples are
  // read through fd_.
  if (edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) == 0) {
    edfclose_file(header->handle);
    file->recordCount_ = header->datarecords_in_file;
    // EDFlib counts durations in units of 100 ns, so one second arrives as 10,000,000.
    file->recordSeconds_ =
        static_cast<double>(header->datarecord_duration) / EDFLIB_TIME_DIMENSION;
    // EDFlib leaves annotation signals out of this count, so calibrations and names hold the data
    // signals alone, in file order.
    for (int i = 0; i < header->edfsignals; ++i) {
      const edf_param_struct& signal = header->signalparam[i];
      calibrations.push_back({signal.phys_min, signal.phys_max, signal.dig_min, signal.dig_max});
      names.emplace_back(TrimText(signal.label), TrimText(signal.physdimension));
    }
  } else if (header->filetype == EDFLIB_FILE_IS_DISCONTINUOUS) {
    // EDFlib has checked the header and refuses the rest: the fields are read here.
    file->discontinuous_ = true;
    file->recordCount_ = *recordCount;
    const std::optional<double> seconds = ParseNumber(std::string_view(main).substr(244, 8));
    if (!seconds) Fail(path, "has an invalid data record duration");
    file->recordSeconds_ = *seconds;
    for (const HeaderSignal& signal : listed) {
      // Skipped so that the lists match those of the EDFlib branch, one entry per data signal.
      if (signal.annotation) continue;
      const std::optional<double> physMin = ParseNumber(signal.physMin);
      const std::optional<double> physMax = ParseNumber(signal.physMax);
      const std::optional<int64_t> digMin = ParseInteger(signal.digMin);
      const std::optional<int64_t> digMax = ParseInteger(signal.digMax);
      if (!physMin || !physMax || !digMin || !digMax) Fail(path, "has an invalid signal calibration");
      calibrations.push_back({*physMin, *physMax, *digMin, *digMax});
      names.emplace_back(signal.label, signal.units);
    }
  } else {
    Fail(path, EdflibError(header->filetype));
  }

  // offset advances over every listed signal, annotations included, because all of them take up
  // bytes in a record. data advances over data signals alone and indexes calibrations and names.
  int64_t offset = 0;
  size_t data = 0;
  for (const HeaderSignal& signal : listed) {
    if (signal.annotation) {
      // The first annotation signal is the one kept, as it carries the start time of each record;
      // a negative offset means none was found yet.
      if (file->annotationOffset_ < 0) {
        file->annotationOffset_ = offset;
        file->annotationBytes_ = static_cast<int>(signal.samplesPerRecord * file->bytesPerSample_);
      }
    } else {
      // The list parsed here and the one from EDFlib must agree in length: this catches too few
      // calibrations, the test after the loop too many.
      if (data >= calibrations.size()) Fail(path, "is not a valid EDF or BDF file (format errors)");
      const Calibration& c = calibrations[data];
      // Equal limits would mean a division by zero or a scale of zero. A physical maximum below
      // the minimum is allowed and gives an inverted signal.
      if (c.digMax <= c.digMin || c.physMax == c.physMin)
        Fail(path, "has an invalid signal calibration");
      EdfSignal out;
      out.label = names[data].first;
      out.units = names[data].second;
      out.samplesPerRecord = static_cast<int>(signal.samplesPerRecord);
      out.offset = offset;
      // EDFlib's own arithmetic, so that every value is the one it reads.
      out.bitValue = (c.physMax - c.physMin) / static_cast<double>(c.digMax - c.digMin);
      // A value is bitValue * (physOffset + digital). For 0 to 200 physical over -1000 to 1000
      // digital, bitValue is 0.1 and physOffset 2000 - 1000 = 1000, so digital 0 gives 100.
      out.physOffset = c.physMax / out.bitValue - static_cast<double>(c.digMax);
      // Samples are floats: every digital value a sample can hold must give a finite one
      // (the range is a line, so its ends tell).
      const double widest = file->bdf_ ? 8388607.0 : 32767.0;
      for (const double digital : {-widest - 1.0, widest}) {
        if (!std::isfinite(static_cast<float>(out.bitValue * (out.physOffset + digital)))) {
          Fail(path, "the calibration of signal " + std::to_string(file->signals_.size() + 1) +
               " gives values too large for a sample");
        }
      }
      file->signals_.push_back(std::move(out));
      ++data;
    }
    offset += signal.samplesPerRecord * file->bytesPerSample_;
  }
  if (data != calibrations.size()) Fail(path, "is not a valid EDF or BDF file (format errors)");
  if (file->signals_.empty()) Fail(path, "holds no signals");
  // Written as a negated comparison so that NaN is refused too.
  if (!(file->recordSeconds_ > 0.0) || !std::isfinite(file->recordSeconds_))
    Fail(path, "the data record duration is not positive");
  if (file->recordCount_ <= 0) Fail(path, "holds no data records");
  if (file->discontinuous_ && file->annotationOffset_ < 0)
    Fail(path, "is discontinuous but has no annotation signal");
  // All signals share the tick grid of the fastest one, and a slower signal repeats each sample
  // hold times. With 256 and 32 samples per record the second has hold 8; 100 beside 256 is
  // refused, as no whole number of ticks fits.
  int fastest = 0;
  for (const EdfSignal& signal : file->signals_) fastest = std::max(fastest, signal.samplesPerRecord);
  for (size_t i = 0; i < file->signals_.size(); ++i) {
    EdfSignal& signal = file->signals_[i];
    if (fastest % signal.samplesPerRecord != 0) {
      Fail(path, "the rate of signal " + std::to_string(i + 1) +
           " does not divide the fastest signal's rate");
    }
    signal.hold = fastest / signal.samplesPerRecord;
  }
  file->ticksPerRecord_ = fastest;
  return file;
}

EdfFile::~EdfFile() {
  if (fd_ >= 0) close(fd_);
}

std::string EdfFile::Failure() const {
  std::lock_guard lock(failureMutex_);
  return failure_;
}

// Fills out completely or throws. pread() takes its own position and leaves the descriptor's
// alone, so several threads can read through one fd_; the loop continues after short reads.
void EdfFile::ReadBytes(int64_t at, size_t count, unsigned char* out) const {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd_, out + done, count - done, static_cast<off_t>(at + done));
    // Interrupted by a signal before any byte arrived: the same read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    std::string why;
    if (n < 0) why = std::string("cannot be read: ") + std::strerror(errno);
    // Zero bytes means the end of the file, though Open() found it long enough.
    if (n == 0) why = "ends before its last data record (was it cut while open?)";
    if (!why.empty()) {
      std::lock_guard lock(failureMutex_);
      // The first failure is kept for Failure(); later ones are thrown but do not replace it.
      if (failure_.empty()) failure_ = path_ + ": " + why;
      throw SampleReadError(path_ + ": " + why);
    }
    done += static_cast<size_t>(n);
  }
}

// Reads the start time of each data record, in seconds, from the head of its annotation signal.
// Call it on a file that has one: Open() insists on that for discontinuous files but not for
// others.
std::vector<double> EdfFile::Onsets() const {
  std::vector<double> onsets;
  onsets.reserve(static_cast<size_t>(recordCount_));
  std::vector<unsigned char> bytes(static_cast<size_t>(annotationBytes_));
  for (int64_t r = 0; r < recordCount_; ++r) {
    try {
      ReadBytes(headerBytes_ + r * recordBytes_ + annotationOffset_, bytes.size(), bytes.data());
    } catch (const SampleReadError& error) {
      throw ImportError(error.what());
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The search for the mark comes first and fails on empty text, so text[0] is not reached
    // without a character there.
    if (text.find('\x14') == std::string_view::npos || (text[0] != '+' && text[0] != '-'))
      throw ImportError(path_ + ": has a data record without its start time");
    const std::optional<double> onset = Onset(text);
    if (!onset) throw ImportError(path_ + ": has a data record with an invalid start time");
    onsets.push_back(*onset);
  }
  return onsets;
}

// One data record's samples of a signal for the record's ticks [from, to); bytes hold the
// signal's samples from firstSample on.
void EdfFile::DecodeRun(const EdfSignal& signal, const unsigned char* bytes, int firstSample,
                        int from, int to, float* out) const {
  const double bitValue = signal.bitValue;
  const double physOffset = signal.physOffset;
  const auto physical = [&](const unsigned char* b) {
    int32_t digital;
    if (bdf_) {
      // Three bytes, lowest first, make a 24-bit number whose top bit is the sign: FF FF FF is
      // 0xFFFFFF, less 0x1000000 gives -1.
      digital = b[0] | (b[1] << 8) | (b[2] << 16);
      if (digital & 0x800000) digital -= 0x1000000;
    } else {
      digital = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    }
    return static_cast<float>(bitValue * (physOffset + static_cast<double>(digital)));
  };
  const int bps = bytesPerSample_;
  if (signal.hold == 1) {
    // With hold 1 a tick and a sample have the same number, so the tick can be set against
    // firstSample directly.
    const unsigned char* b = bytes + static_cast<size_t>(from - firstSample) * bps;
    if (bdf_) {
      for (int t = from; t < to; ++t, b += 3) *out++ = physical(b);
    } else {
      for (int t = from; t < to; ++t, b += 2) {
        const auto digital = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
        *out++ = static_cast<float>(bitValue * (physOffset + static_cast<double>(digital)));
      }
    }
    return;
  }
  // Each turn fills the ticks of one sample, cut at both ends of the range. With hold 8 and ticks
  // 5 to 19, sample 0 fills 5 to 7, sample 1 fills 8 to 15 and sample 2 fills 16 to 19.
  for (int t = from; t < to;) {
    const int sample = t / signal.hold;
    const int end = std::min(to, (sample + 1) * signal.hold);
    const float value = physical(bytes + static_cast<size_t>(sample - firstSample) * bps);
    out = std::fill_n(out, end - t, value);
    t = end;
  }
}

// Writes count ticks of a signal, with tick 0 at the start of firstRecord. The range must lie
// inside the file's records, as it is not checked here. If a read throws, the front of out may
// already be filled.
void EdfFile::Decode(int signalIndex, int64_t firstRecord, int64_t from, size_t count,
                     float* out) const {
  const EdfSignal& signal = signals_.at(static_cast<size_t>(signalIndex));
  const int64_t tpr = ticksPerRecord_;
  const int64_t signalBytes = int64_t{signal.samplesPerRecord} * bytesPerSample_;
  // An EDF signal of 2,048 samples has 4,096 bytes per record and is still read with whole
  // records; one sample more and it is read alone.
  const bool bySignal = signalBytes > kSignalReadBytes || recordBytes_ > kSpanBytes;
  const int64_t end = from + static_cast<int64_t>(count);
  for (int64_t tick = from; tick < end;) {
    const int64_t record = tick / tpr;
    const int64_t recordAt = headerBytes_ + (firstRecord + record) * recordBytes_;
    if (bySignal) {
      const int within = static_cast<int>(tick - record * tpr);
      const int upTo = static_cast<int>(std::min(tpr, within + (end - tick)));
      const int first = within / signal.hold;
      // One past the last sample needed. With hold 8 and ticks 5 to 19, first is 0 and last is 19
      // / 8 + 1 = 3, so three samples are read.
      const int last = (upTo - 1) / signal.hold + 1;
      const size_t bytes = static_cast<size_t>(last - first) * bytesPerSample_;
      std::vector<unsigned char>& scratch = Scratch(bytes);
      ReadBytes(recordAt + signal.offset + int64_t{first} * bytesPerSample_, bytes, scratch.data());
      DecodeRun(signal, scratch.data(), first, within, upTo, out);
      out += upTo - within;
      tick += upTo - within;
      continue;
    }
    // Whole data records, as many as the span holds, each decoded where the signal lies.
    const int64_t lastRecord = (end - 1) / tpr;
    // With records of 10,000 bytes a span holds 104 of them; near the end of the range fewer are
    // read, so nothing past the last record asked for is touched.
    const int64_t records =
        std::min(lastRecord - record + 1, std::max<int64_t>(1, kSpanBytes / recordBytes_));
    std::vector<unsigned char>& scratch = Scratch(static_cast<size_t>(records * recordBytes_));
    ReadBytes(recordAt, static_cast<size_t>(records * recordBytes_), scratch.data());
    for (int64_t r = 0; r < records && tick < end; ++r) {
      // Non-zero for the first record at most; after it, tick stands at the start of a record.
      const int within = static_cast<int>(tick - (record + r) * tpr);
      const int upTo = static_cast<int>(std::min(tpr, within + (end - tick)));
      DecodeRun(signal, scratch.data() + r * recordBytes_ + signal.offset, 0, within, upTo, out);
      out += upTo - within;
      tick += upTo - within;
    }
  }
}

// length_ uses file_ and storeId_ uses cache_, after both parameters have been moved from. Members
// are initialised in the order the class declares them, so file_ and cache_ must be declared ahead
// of the members that use them.
EdfSignalStore::EdfSignalStore(std::shared_ptr<const EdfFile> file, int signal,
                               int64_t firstRecord, int64_t recordCount,
                               std::shared_ptr<BlockCache> cache)
    : file_(std::move(file)),
      signal_(signal),
      firstRecord_(firstRecord),
      length_(recordCount * file_->TicksPerRecord()),
      cache_(std::move(cache)),
      storeId_(cache_->NewStoreId()) {
  const int64_t tpr = file_->TicksPerRecord();
  // Blocks hold whole data records where possible, so no record is read for two blocks: 500 ticks
  // per record give 1,048 records, or 524,000 ticks. Longer records are cut into blocks of the
  // target size.
  blockTicks_ = tpr <= kTargetBlockTicks ? tpr * (kTargetBlockTicks / tpr) : kTargetBlockTicks;
}

// The store id is not given out again, so blocks left behind would just take up room until they
// were evicted.
EdfSignalStore::~EdfSignalStore() { cache_->Forget(storeId_); }

BlockCache::Block EdfSignalStore::LoadBlock(int64_t index) const {
  if (BlockCache::Block block = cache_->Find(storeId_, static_cast<uint64_t>(index))) return block;
  const int64_t from = index * blockTicks_;
  // The last block is shorter when the length is no multiple of blockTicks_.
  std::shared_ptr<SampleBlock> samples =
      cache_->NewBlock(static_cast<size_t>(std::min(blockTicks_, length_ - from)));
  // Decoding runs without the cache's lock, so other threads keep reading. If it throws, nothing
  // has been inserted and a later read tries again.
  file_->Decode(signal_, firstRecord_, from, samples->size(), samples->data());
  BlockCache::Block block = std::move(samples);
  cache_->Insert(storeId_, static_cast<uint64_t>(index), block);
  return block;
}

void EdfSignalStore::Read(int64_t from, size_t count, float* out) const {
  const int64_t end = from + static_cast<int64_t>(count);
  while (from < end) {
    const int64_t index = from / blockTicks_;
    // Holding the pointer keeps the block's memory from being freed or reused while it is copied,
    // even if another thread evicts it.
    const BlockCache::Block block = LoadBlock(index);
    const int64_t within = from - index * blockTicks_;
    // Stops at the end of the request or of the block, whichever comes first; the next turn then
    // starts at the beginning of the next block.
    const int64_t n = std::min<int64_t>(end - from, static_cast<int64_t>(block->size()) - within);
    std::copy_n(block->data() + within, n, out);
    out += n;
    from += n;
  }
}

}  // namespace Kymora
