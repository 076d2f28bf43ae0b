// The files an analysis leaves in its folder: spikes.csv, a row per spike
// (record,tick,time,height,width,unit,colour,description) written as the spikes are read, and
// summary.txt, the spikes of each record by unit under a heading that names the channel and
// the detector. Both go through the atomic writer: a failed or cancelled run leaves the
// earlier files.
//
//   kymora_cli::ResultFiles files(folder);
//   session.ReadSpikes(channel, [&](const Kymora::DetectedSpike& spike) { files.Add(spike); });
//   std::string summary = files.Finish(heading, recordCount);
#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/spike_detect.h"
#include "platform/win32/atomic_file.h"

namespace kymora_cli {

class ResultFiles {
 public:
  // Makes the folder when missing; throws std::runtime_error naming --out when it cannot.
  explicit ResultFiles(const std::string& folder);

  // Add(): one spike's row.
  void Add(const Kymora::DetectedSpike& spike);
  // Finish(): spikes.csv put in place and summary.txt written: the heading's lines, then a
  // table of the spikes of records 1 to recordCount by unit (a column per unit id, then the
  // unassigned ones) with their total. Returns the summary. Throws naming the file that cannot
  // be written.
  std::string Finish(const std::string& heading, int recordCount);

  std::string SpikesPath() const;
  std::string SummaryPath() const;

 private:
  std::string folder_;
  std::unique_ptr<platform::AtomicFile> spikes_;
  // Spikes by record and unit (-1: unassigned).
  std::map<int, std::map<int, long long>> counts_;
};

// SummaryTable(): the table part of summary.txt for the counts by record and unit.
std::string SummaryTable(const std::map<int, std::map<int, long long>>& counts, int recordCount);

}  // namespace kymora_cli
