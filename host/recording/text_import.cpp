// Text files of columns: one line per sample, a blank line between records. The text is read
// in large pieces and parsed where it lies, with no allocation per line; a stream that can be
// read twice is counted first (its lines per record), so that each column is allocated once,
// at its size.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>

#include "host/recording/recording_import.h"

namespace Kymora {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 20;
constexpr std::string_view kByteOrderMark("\xEF\xBB\xBF");

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// LineReader: the lines of a stream, each a view into the reader's buffer that holds until the
// next line is asked for. The buffer grows only for a line longer than it.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in), buffer_(kPieceBytes) {}

  bool Next(std::string_view& line) {
    for (;;) {
      const char* begin = buffer_.data() + begin_;
      if (const void* newline = std::memchr(begin, '\n', end_ - begin_)) {
        const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
        line = std::string_view(begin, length);
        begin_ += length + 1;
        return true;
      }
      if (eof_) {
        if (begin_ == end_) return false;
        line = std::string_view(begin, end_ - begin_);
        begin_ = end_;
        return true;
      }
      std::memmove(buffer_.data(), begin, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
      in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
      const auto got = in_.gcount();
      end_ += static_cast<size_t>(got);
      if (got == 0 || !in_) eof_ = true;
    }
  }

 private:
  std::istream& in_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
};

// The number of lines in each run of lines that are not blank, as the parser meets them.
std::vector<size_t> CountLineGroups(std::istream& in) {
  LineReader lines(in);
  std::vector<size_t> groups;
  bool inGroup = false;
  bool first = true;
  std::string_view line;
  while (lines.Next(line)) {
    if (first && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    first = false;
    if (Trim(line).empty()) {
      inGroup = false;
      continue;
    }
    if (!inGroup) groups.push_back(0);
    inGroup = true;
    ++groups.back();
  }
  return groups;
}

void SplitFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  while (true) {
    const size_t end = line.find(delimiter, start);
    fields.push_back(Trim(line.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

enum class FieldKind { kNumber, kNotFinite, kText };

// ReadNumber(): a whole field in the classic form ("1.5", "-2e-3"); from_chars never looks at
// the global locale. A field written as a number that is out of range or not finite ("1e400",
// "nan") is kNotFinite, not text.
FieldKind ReadNumber(std::string_view field, double& value) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || end != field.data() + field.size()) return FieldKind::kText;
  if (error == std::errc::result_out_of_range) return FieldKind::kNotFinite;
  if (error != std::errc()) return FieldKind::kText;
  return std::isfinite(value) ? FieldKind::kNumber : FieldKind::kNotFinite;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A column name "name (unit)" split in two.
std::pair<std::string, std::string> NameAndUnit(std::string_view field) {
  if (field.size() >= 2 && field.back() == ')') {
    const size_t open = field.rfind('(');
    if (open != std::string_view::npos) {
      return {std::string(Trim(field.substr(0, open))),
              std::string(Trim(field.substr(open + 1, field.size() - open - 2)))};
    }
  }
  return {std::string(field), ""};
}

size_t HalfTheMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
  return static_cast<size_t>(pages) / 2 * static_cast<size_t>(pageSize);
}

std::string Megabytes(double bytes) {
  char text[32];
  if (bytes < (1 << 20))
    std::snprintf(text, sizeof text, "%.0f bytes", bytes);
  else
    std::snprintf(text, sizeof text, "%.0f MB", std::ceil(bytes / (1 << 20)));
  return text;
}

struct PendingRecord {
  std::vector<std::vector<float>> columns;  // channels only
  size_t rows = 0;
  size_t firstLine = 0;
  double firstTime = 0.0;
  double lastTime = 0.0;
  // The shortest and the longest step between sample times, with the line that ends them.
  double minStep = 0.0, maxStep = 0.0;
  size_t minStepLine = 0, maxStepLine = 0;
};

class TextReader {
 public:
  TextReader(const ImportOptions& options, std::string where)
      : options_(options),
        where_(std::move(where)),
        memoryLimit_(options.textMemoryBytes ? options.textMemoryBytes : HalfTheMemory()) {}

  Recording Read(std::istream& in) {
    // Counted first where the stream can go back.
    const std::streampos start = in.tellg();
    if (start != std::streampos(-1)) {
      groups_ = CountLineGroups(in);
      if (in.bad()) Fail("cannot be read");
      in.clear();
      in.seekg(start);
      counted_ = static_cast<bool>(in);
      if (!counted_) Fail("cannot be read");
    }
    LineReader lines(in);
    std::string_view line;
    size_t lineNumber = 0;
    bool inGroup = false;
    while (lines.Next(line)) {
      ++lineNumber;
      if (lineNumber == 1 && line.starts_with(kByteOrderMark))
        line.remove_prefix(kByteOrderMark.size());
      const std::string_view text = Trim(line);
      if (text.empty()) {
        inGroup = false;
        FinishRecord();
        continue;
      }
      if (!inGroup) ++group_;
      inGroup = true;
      if (columnCount_ == 0) {
        StartColumns(text, lineNumber);
        if (named_) continue;
      }
      AddRow(line, text, lineNumber);
    }
    if (in.bad()) Fail("cannot be read");
    FinishRecord();
    if (recording_.RecordCount() == 0) Fail("holds no samples");
    return std::move(recording_);
  }

  // TooLarge(): how names the sizes, empty when the memory ran out before the limit.
  [[noreturn]] void TooLarge(const std::string& how) const {
    Fail("too large to hold in memory" + (how.empty() ? std::string() : " (" + how + ")") +
         ": convert it to EDF, which is read from the file as needed");
  }

 private:
  [[noreturn]] void Fail(const std::string& what, size_t line = 0, size_t column = 0) const {
    std::string message = where_;
    if (line) message += ":" + std::to_string(line);
    if (column) message += ":" + std::to_string(column);
    throw ImportError(message + ": " + what);
  }

  // The column, in characters, where a field of the line starts.
  static size_t ColumnOf(std::string_view line, std::string_view field) {
    size_t column = 1;
    for (const char* c = line.data(); c < field.data(); ++c)
      if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++column;
    return column;
  }

  [[noreturn]] void FailValue(std::string_view line, std::string_view field, size_t lineNumber,
                              const char* why = "is not a finite number") {
    Fail("\"" + std::string(field.substr(0, 40)) + "\" " + why, lineNumber,
         ColumnOf(line, field));
  }

  // The first line decides the delimiter, the number of columns and whether they are named:
  // a line with a field that is not written as a number is the names.
  void StartColumns(std::string_view text, size_t lineNumber) {
    delimiter_ = text.find('\t') != std::string_view::npos ? '\t' : ',';
    SplitFields(text, delimiter_, fields_);
    columnCount_ = fields_.size();
    named_ = std::any_of(fields_.begin(), fields_.end(), [](std::string_view field) {
      double ignored = 0.0;
      return ReadNumber(field, ignored) == FieldKind::kText;
    });
    std::vector<std::pair<std::string, std::string>> names;
    for (std::string_view field : fields_)
      names.push_back(named_ ? NameAndUnit(field) : std::pair<std::string, std::string>{});
    if (named_ && EqualsNoCase(names[0].first, "time")) {
      hasTime_ = true;
      const std::string& unit = names[0].second;
      if (unit.empty() || unit == "s")
        timeScale_ = 1.0;
      else if (unit == "ms")
        timeScale_ = 1e-3;
      else if (unit == "us" || unit == "\xC2\xB5s")
        timeScale_ = 1e-6;
      else
        Fail("unknown time unit \"" + unit + "\"", lineNumber);
      names.erase(names.begin());
    }
    if (names.empty()) Fail("has a time column but no channels", lineNumber);
    if (!hasTime_ && !(options_.rateHz > 0.0 && std::isfinite(options_.rateHz)))
      Fail("has no time column: give the sample rate with --rate HZ");
    for (size_t i = 0; i < names.size(); ++i) {
      std::string name =
          names[i].first.empty() ? "channel " + std::to_string(i + 1) : names[i].first;
      recording_.AddChannel(ChannelInfo{std::move(name), names[i].second});
    }
    if (counted_) {
      double lines = 0.0;
      for (size_t count : groups_) lines += static_cast<double>(count);
      const double bytes = lines * static_cast<double>(names.size()) * sizeof(float);
      if (bytes > static_cast<double>(memoryLimit_))
        TooLarge(Megabytes(bytes) + " of samples, at most " +
                 Megabytes(static_cast<double>(memoryLimit_)));
    }
  }

  void AddRow(std::string_view line, std::string_view text, size_t lineNumber) {
    SplitFields(text, delimiter_, fields_);
    if (fields_.size() != columnCount_) {
      Fail(std::to_string(fields_.size()) + " values where the first line has " +
               std::to_string(columnCount_),
           lineNumber);
    }
    if (pending_.columns.empty()) {
      pending_.columns.resize(static_cast<size_t>(recording_.ChannelCount()));
      pending_.firstLine = lineNumber;
      if (counted_ && group_ < groups_.size()) {
        for (std::vector<float>& column : pending_.columns) column.reserve(groups_[group_]);
      }
    }
    if (pending_.rows >= static_cast<size_t>(INT32_MAX)) Fail("record too long", lineNumber);
    if (!counted_) {
      held_ += pending_.columns.size() * sizeof(float);
      if (held_ > memoryLimit_)
        TooLarge("more than " + Megabytes(static_cast<double>(memoryLimit_)) + " of samples");
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
      double value = 0.0;
      if (ReadNumber(fields_[i], value) != FieldKind::kNumber)
        FailValue(line, fields_[i], lineNumber);
      if (hasTime_ && i == 0) {
        AddTime(value * timeScale_, lineNumber);
        continue;
      }
      // Samples are floats: a value past their range would become infinite.
      const auto sample = static_cast<float>(value);
      if (!std::isfinite(sample))
        FailValue(line, fields_[i], lineNumber, "is too large for a sample");
      pending_.columns[i - (hasTime_ ? 1 : 0)].push_back(sample);
    }
    ++pending_.rows;
  }

  void AddTime(double time, size_t lineNumber) {
    PendingRecord& p = pending_;
    if (p.rows == 0) {
      p.firstTime = p.lastTime = time;
      return;
    }
    if (!(time > p.lastTime)) Fail("times must increase", lineNumber);
    const double step = time - p.lastTime;
    if (p.rows == 1 || step < p.minStep) {
      p.minStep = step;
      p.minStepLine = lineNumber;
    }
    if (p.rows == 1 || step > p.maxStep) {
      p.maxStep = step;
      p.maxStepLine = lineNumber;
    }
    p.lastTime = time;
  }

  void FinishRecord() {
    if (pending_.columns.empty()) return;
    const PendingRecord& p = pending_;
    RecordInfo info;
    if (hasTime_) {
      if (p.rows >= 2) {
        info.secondsPerTick = (p.lastTime - p.firstTime) / static_cast<double>(p.rows - 1);
        // Sample times a person wrote with few digits may wobble a little; more is a gap.
        const double allowed = 0.01 * info.secondsPerTick;
        size_t bad = 0;
        if (p.maxStep - info.secondsPerTick > allowed) bad = p.maxStepLine;
        if (info.secondsPerTick - p.minStep > allowed && (!bad || p.minStepLine < bad))
          bad = p.minStepLine;
        if (bad) Fail("sample times are not evenly spaced", bad);
        CheckGivenRate(where_, options_, info.secondsPerTick, 0.01);
      } else if (lastSecondsPerTick_ > 0.0) {
        info.secondsPerTick = lastSecondsPerTick_;
      } else if (options_.rateHz > 0.0) {
        info.secondsPerTick = 1.0 / options_.rateHz;
      } else {
        Fail("a record of one sample gives no sample interval", p.firstLine);
      }
      info.startTime = p.firstTime;
    } else {
      info.secondsPerTick = 1.0 / options_.rateHz;
      info.startTime = nextStart_;
    }
    if (!(info.secondsPerTick > 0.0) || !std::isfinite(info.secondsPerTick))
      Fail("the sample interval is not positive", p.firstLine);
    const size_t ticks = p.rows;
    const int record = recording_.AddRecord(info, std::move(pending_.columns));
    lastSecondsPerTick_ = info.secondsPerTick;
    nextStart_ = recording_.TimeOf(record, static_cast<double>(ticks));
    pending_ = PendingRecord{};
  }

  const ImportOptions& options_;
  std::string where_;
  size_t memoryLimit_;
  Recording recording_;
  std::vector<size_t> groups_;
  bool counted_ = false;
  size_t group_ = SIZE_MAX;  // the run of lines being read; the first one is 0
  size_t held_ = 0;
  std::vector<std::string_view> fields_;
  char delimiter_ = ',';
  size_t columnCount_ = 0;
  bool named_ = false;
  bool hasTime_ = false;
  double timeScale_ = 1.0;
  double lastSecondsPerTick_ = 0.0;
  double nextStart_ = 0.0;
  PendingRecord pending_;
};

}  // namespace

Recording ParseTextRecording(std::istream& in, const ImportOptions& options,
                             const std::string& where) {
  TextReader reader(options, where);
  try {
    return reader.Read(in);
  } catch (const std::bad_alloc&) {
    reader.TooLarge("");
  }
}

Recording ImportText(const std::string& path, const ImportOptions& options) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError(path + ": cannot be opened");
  return ParseTextRecording(in, options, path);
}

}  // namespace Kymora
