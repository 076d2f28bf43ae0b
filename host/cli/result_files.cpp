/*
 * Writes spikes out row by row while counting them, then turns the counts into a text table. The
 * constructor starts the CSV with its header, Add() appends a row and raises the count for its
 * record and unit, and Finish() commits the rows and builds the summary from those counts.
 * Finish() therefore comes last, after every spike has been added.
 */
#include "host/cli/result_files.h"

#include <filesystem>
#include <iomanip>
#include <locale>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kymora_cli {
namespace {

namespace fs = std::filesystem;

constexpr char kSpikesFile[] = "spikes.csv";
constexpr char kSummaryFile[] = "summary.txt";

}  // namespace

ResultFiles::ResultFiles(const std::string& folder) : folder_(folder) {
  std::error_code error;
  // A folder that already exists is no error here; the error_code form lets the message name the
  // option.
  fs::create_directories(folder_, error);
  if (error) throw std::runtime_error("--out: " + folder_ + " cannot be made: " + error.message());
  spikes_ = std::make_unique<platform::AtomicFile>(SpikesPath());
  std::ostringstream header;
  Kymora::WriteSpikeCsvHeader(header);
  spikes_->Write(header.str());
}

std::string ResultFiles::SpikesPath() const { return (fs::path(folder_) / kSpikesFile).string(); }

std::string ResultFiles::SummaryPath() const { return (fs::path(folder_) / kSummaryFile).string(); }

void ResultFiles::Add(const Kymora::DetectedSpike& spike) {
  std::ostringstream row;
  // The classic locale keeps digit grouping and decimal commas out of the row, where they would
  // break its columns.
  row.imbue(std::locale::classic());
  Kymora::WriteSpikeCsvRow(row, spike);
  spikes_->Write(row.str());
  // A first spike creates its entry at zero. Records count from 0 here and are printed from 1.
  ++counts_[spike.record][spike.event.unit.value_or(-1)];
}

std::string ResultFiles::Finish(const std::string& heading, int recordCount) {
  // The rows go in place first, so a failure here leaves the summary file untouched.
  if (!spikes_->Commit()) throw std::runtime_error("--out: " + spikes_->Message());
  const std::string summary = heading + SummaryTable(counts_, recordCount);
  std::string message;
  if (!platform::WriteFileAtomically(SummaryPath(), summary, &message))
    throw std::runtime_error("--out: " + message);
  return summary;
}

std::string SummaryTable(const std::map<int, std::map<int, long long>>& counts, int recordCount) {
  std::set<int> units;
  for (const auto& [record, byUnit] : counts)
    for (const auto& [unit, count] : byUnit) units.insert(unit);
  // Units by id, the unassigned ones last; a table without spikes still has that column.
  std::vector<int> columns;
  // The set sorts -1 to the front, so it is held back and appended afterwards: units -1, 2 and 5
  // give the columns 2, 5, -1.
  for (int unit : units)
    if (unit >= 0) columns.push_back(unit);
  if (units.count(-1) || columns.empty()) columns.push_back(-1);
  std::vector<std::string> headers;
  for (int unit : columns)
    headers.push_back(unit >= 0 ? "unit " + std::to_string(unit) : std::string("unassigned"));

  std::ostringstream table;
  table.imbue(std::locale::classic());
  const auto row = [&](const std::string& label, long long total,
                       const std::map<int, long long>* byUnit) {
    // Widths 6 and 8 add up to the 14 characters of "record  spikes", so the numbers end under
    // their headings.
    table << std::setw(6) << label << std::setw(8) << total;
    for (size_t i = 0; i < columns.size(); ++i) {
      long long count = 0;
      if (byUnit)
        if (const auto found = byUnit->find(columns[i]); found != byUnit->end())
          count = found->second;
      // The 2 stands for the spaces before each heading: "unit 2" has 6 characters, so its column
      // is 8 wide.
      table << std::setw(static_cast<int>(headers[i].size()) + 2) << count;
    }
    table << '\n';
  };
  table << "record  spikes";
  for (const std::string& header : headers) table << "  " << header;
  table << '\n';
  std::map<int, long long> totals;
  long long all = 0;
  // Runs over record numbers, not over the map, so a record without spikes still gets its row of
  // zeros.
  for (int record = 0; record < recordCount; ++record) {
    const auto found = counts.find(record);
    const std::map<int, long long>* byUnit = found == counts.end() ? nullptr : &found->second;
    long long total = 0;
    if (byUnit)
      for (const auto& [unit, count] : *byUnit) {
        total += count;
        totals[unit] += count;
      }
    all += total;
    row(std::to_string(record + 1), total, byUnit);
  }
  row("total", all, &totals);
  return table.str();
}

}  // namespace kymora_cli
