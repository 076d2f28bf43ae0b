// Recording files the host tests write for themselves: EDF, EDF+ and BDF files through
// EDFlib's writer, and the byte patches that turn an EDF+ file into a discontinuous one.
#pragma once

#include <edflib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace host_test {

struct EdfSignal {
  std::string label;
  std::string units;
  int samplesPerRecord;
  std::vector<double> samples;  // physical values, a whole number of data records
};

// WriteEdf(): a file of the EDFlib file type with data records of one second; false when
// EDFlib refuses.
inline bool WriteEdf(const std::string& path, int fileType, const std::vector<EdfSignal>& signals) {
  const int handle =
      edfopen_file_writeonly(path.c_str(), fileType, static_cast<int>(signals.size()));
  if (handle < 0) return false;
  const bool bdf = fileType == EDFLIB_FILETYPE_BDF || fileType == EDFLIB_FILETYPE_BDFPLUS;
  for (int i = 0; i < static_cast<int>(signals.size()); ++i) {
    edf_set_samplefrequency(handle, i, signals[i].samplesPerRecord);
    edf_set_physical_maximum(handle, i, 10.0);
    edf_set_physical_minimum(handle, i, -10.0);
    edf_set_digital_maximum(handle, i, bdf ? 8388607 : 32767);
    edf_set_digital_minimum(handle, i, bdf ? -8388608 : -32768);
    edf_set_label(handle, i, signals[i].label.c_str());
    edf_set_physical_dimension(handle, i, signals[i].units.c_str());
  }
  const size_t records =
      signals[0].samples.size() / static_cast<size_t>(signals[0].samplesPerRecord);
  bool ok = true;
  for (size_t r = 0; r < records && ok; ++r) {
    for (const EdfSignal& signal : signals) {
      std::vector<double> block(
          signal.samples.begin() + static_cast<long>(r * signal.samplesPerRecord),
          signal.samples.begin() + static_cast<long>((r + 1) * signal.samplesPerRecord));
      ok = ok && edfwrite_physical_samples(handle, block.data()) == 0;
    }
  }
  return edfclose_file(handle) == 0 && ok;
}

// WritePlainEdf(): plain EDF or BDF (EDFlib writes only the "+" forms), written field by
// field: physical range -10 .. 10 over the full digital range, data records of one second.
inline void WritePlainEdf(const std::string& path, bool bdf,
                          const std::vector<EdfSignal>& signals) {
  const auto field = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const size_t ns = signals.size();
  const size_t records =
      signals[0].samples.size() / static_cast<size_t>(signals[0].samplesPerRecord);
  std::string header = bdf ? std::string(
                                 "\xFF"
                                 "BIOSEMI")
                           : field("0", 8);
  header += field("X X X X", 80) + field("Startdate X X X X", 80) + "01.01.85" + "00.00.00";
  header += field(std::to_string(256 * (ns + 1)), 8) + field(bdf ? "24BIT" : "", 44);
  header += field(std::to_string(records), 8) + field("1", 8) + field(std::to_string(ns), 4);
  const long digMax = bdf ? 8388607 : 32767;
  const auto each = [&](auto text, size_t width) {
    for (const EdfSignal& signal : signals) header += field(text(signal), width);
  };
  each([](const EdfSignal& s) { return s.label; }, 16);
  each([](const EdfSignal&) { return std::string(); }, 80);
  each([](const EdfSignal& s) { return s.units; }, 8);
  each([](const EdfSignal&) { return std::string("-10"); }, 8);
  each([](const EdfSignal&) { return std::string("10"); }, 8);
  each([&](const EdfSignal&) { return std::to_string(-digMax - 1); }, 8);
  each([&](const EdfSignal&) { return std::to_string(digMax); }, 8);
  each([](const EdfSignal&) { return std::string(); }, 80);
  each([](const EdfSignal& s) { return std::to_string(s.samplesPerRecord); }, 8);
  each([](const EdfSignal&) { return std::string(); }, 32);
  std::string data;
  for (size_t r = 0; r < records; ++r) {
    for (const EdfSignal& signal : signals) {
      for (int i = 0; i < signal.samplesPerRecord; ++i) {
        const double x = signal.samples[r * signal.samplesPerRecord + i];
        const long digital = std::lround((x + 10.0) / 20.0 * (2.0 * digMax + 1.0)) - digMax - 1;
        for (int b = 0; b < (bdf ? 3 : 2); ++b)
          data += static_cast<char>((digital >> (8 * b)) & 0xFF);
      }
    }
  }
  std::ofstream(path, std::ios::binary) << header << data;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// MakeDiscontinuous(): an EDF+ file of one-second data records, one signal, rewritten as
// EDF+D with the data records starting at the given whole seconds (one digit each).
inline void MakeDiscontinuous(const std::string& path, const std::vector<int>& onsets) {
  std::string bytes = ReadBytes(path);
  ASSERT_EQ(bytes.compare(192, 5, "EDF+C"), 0);
  bytes.replace(192, 5, "EDF+D");
  const int headerBytes = std::stoi(bytes.substr(184, 8));
  const int records = std::stoi(bytes.substr(236, 8));
  ASSERT_EQ(records, static_cast<int>(onsets.size()));
  const size_t recordBytes =
      (bytes.size() - static_cast<size_t>(headerBytes)) / static_cast<size_t>(records);
  const int signals = std::stoi(bytes.substr(252, 4));
  const int samples =
      std::stoi(bytes.substr(256 + static_cast<size_t>(signals) * 216, 8));  // the data signal
  for (int r = 0; r < records; ++r) {
    // The annotation signal follows the data signal; its first bytes hold the onset "+N".
    const size_t at =
        static_cast<size_t>(headerBytes) + r * recordBytes + static_cast<size_t>(samples) * 2;
    ASSERT_EQ(bytes[at], '+');
    ASSERT_EQ(bytes[at + 2], '\x14');
    bytes[at + 1] = static_cast<char>('0' + onsets[r]);
  }
  WriteBytes(path, bytes);
}

// TempFolder: a folder of the test's own, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("kymora-host-test-" + std::to_string(getpid()) + "-" + std::to_string(next_++))) {
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int next_ = 0;
  std::filesystem::path path_;
};

// DetectTable(): kymora detect's table of spikes that no spike store measured, a row
// "record,tick,time" each, on a channel in those units: height, width and unit empty, the
// unassigned grey and a description of height and width 0 without an ordinal.
inline std::string DetectTable(const std::string& units, const std::vector<std::string>& rows) {
  std::string table = "record,tick,time,height,width,unit,colour,description\n";
  for (const std::string& row : rows)
    table += row + ",,,,#808080,\"Spike: height = 0 " + units + ", width = 0 ms\"\n";
  return table;
}

}  // namespace host_test
