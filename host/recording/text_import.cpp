// Text files of columns: one line per sample, a blank line between records.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <optional>

#include "host/recording/recording_import.h"

namespace Kymora {

namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> SplitFields(std::string_view line, char delimiter) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t end = line.find(delimiter, start);
    fields.push_back(Trim(line.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

// ParseNumber(): a whole field as a number in the classic form ("1.5", "-2e-3"); from_chars
// never looks at the global locale.
std::optional<double> ParseNumber(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size())
    return std::nullopt;
  return value;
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

struct PendingRecord {
  std::vector<std::vector<float>> columns;  // channels only
  std::vector<double> times;
  size_t firstLine = 0;
};

class TextReader {
 public:
  TextReader(const ImportOptions& options, std::string where)
      : options_(options), where_(std::move(where)) {}

  Recording Read(std::istream& in) {
    std::string line;
    size_t lineNumber = 0;
    while (std::getline(in, line)) {
      ++lineNumber;
      if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      const std::string_view text = Trim(line);
      if (text.empty()) {
        FinishRecord();
        continue;
      }
      if (columnCount_ == 0) {
        StartColumns(text, lineNumber);
        if (named_) continue;
      }
      AddRow(text, lineNumber);
    }
    if (in.bad()) Fail("cannot be read");
    FinishRecord();
    if (recording_.RecordCount() == 0) Fail("holds no samples");
    return std::move(recording_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what, size_t line = 0) const {
    std::string message = where_;
    if (line) message += ":" + std::to_string(line);
    throw ImportError(message + ": " + what);
  }

  // The first line decides the delimiter, the number of columns and whether they are named.
  void StartColumns(std::string_view text, size_t lineNumber) {
    delimiter_ = text.find('\t') != std::string_view::npos ? '\t' : ',';
    const std::vector<std::string_view> fields = SplitFields(text, delimiter_);
    columnCount_ = fields.size();
    named_ = std::any_of(fields.begin(), fields.end(),
                         [](std::string_view field) { return !ParseNumber(field); });
    std::vector<std::pair<std::string, std::string>> names;
    for (size_t i = 0; i < fields.size(); ++i) {
      names.push_back(named_ ? NameAndUnit(fields[i]) : std::pair<std::string, std::string>{});
    }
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
      recording_.AddChannel(SplitUnits(std::move(name), names[i].second));
    }
  }

  void AddRow(std::string_view text, size_t lineNumber) {
    const std::vector<std::string_view> fields = SplitFields(text, delimiter_);
    if (fields.size() != columnCount_) {
      Fail(std::to_string(fields.size()) + " values where the first line has " +
               std::to_string(columnCount_),
           lineNumber);
    }
    if (pending_.columns.empty()) {
      pending_.columns.resize(recording_.ChannelCount());
      pending_.firstLine = lineNumber;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::optional<double> value = ParseNumber(fields[i]);
      if (!value || !std::isfinite(*value)) {
        Fail("column " + std::to_string(i + 1) + ": \"" + std::string(fields[i].substr(0, 40)) +
                 "\" is not a finite number",
             lineNumber);
      }
      if (hasTime_ && i == 0) {
        const double time = *value * timeScale_;
        if (!pending_.times.empty() && !(time > pending_.times.back()))
          Fail("times must increase", lineNumber);
        pending_.times.push_back(time);
        continue;
      }
      std::vector<float>& column = pending_.columns[i - (hasTime_ ? 1 : 0)];
      if (column.size() >= static_cast<size_t>(INT32_MAX)) Fail("record too long", lineNumber);
      column.push_back(static_cast<float>(*value));
    }
  }

  void FinishRecord() {
    if (pending_.columns.empty()) return;
    RecordInfo info;
    if (hasTime_) {
      const std::vector<double>& times = pending_.times;
      if (times.size() >= 2) {
        info.secondsPerTick =
            (times.back() - times.front()) / static_cast<double>(times.size() - 1);
        // Sample times a person wrote with few digits may wobble a little; more is a gap.
        for (size_t i = 1; i < times.size(); ++i) {
          const double step = times[i] - times[i - 1];
          if (std::abs(step - info.secondsPerTick) > 0.01 * info.secondsPerTick)
            Fail("sample times are not evenly spaced", pending_.firstLine + i);
        }
      } else if (lastSecondsPerTick_ > 0.0) {
        info.secondsPerTick = lastSecondsPerTick_;
      } else if (options_.rateHz > 0.0) {
        info.secondsPerTick = 1.0 / options_.rateHz;
      } else {
        Fail("a record of one sample gives no sample interval", pending_.firstLine);
      }
      info.startTime = times.front();
    } else {
      info.secondsPerTick = 1.0 / options_.rateHz;
      info.startTime = nextStart_;
    }
    if (!(info.secondsPerTick > 0.0) || !std::isfinite(info.secondsPerTick))
      Fail("the sample interval is not positive", pending_.firstLine);
    const size_t ticks = pending_.columns.front().size();
    const int record = recording_.AddRecord(info, std::move(pending_.columns));
    lastSecondsPerTick_ = info.secondsPerTick;
    nextStart_ = recording_.TimeOf(record, static_cast<double>(ticks));
    pending_ = PendingRecord{};
  }

  const ImportOptions& options_;
  std::string where_;
  Recording recording_;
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
  return TextReader(options, where).Read(in);
}

Recording ImportText(const std::string& path, const ImportOptions& options) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError(path + ": cannot be opened");
  return ParseTextRecording(in, options, path);
}

}  // namespace Kymora
