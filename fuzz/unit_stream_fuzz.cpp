// libFuzzer target for the readers of units and manual assignments in the document settings
// stream: a unit list read as the spike store reads it, then a manual-assignment list. Both
// must stop cleanly on any input, and what they read cleanly must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/manual_assignment.h"
#include "analysis/spike_unit.h"
#include "foundation/bin_stream.h"
#include "foundation/log_sink.h"
#include "foundation/storage_stream.h"
#include "foundation/xqmk.h"
#include "platform/com/stream.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool SameRecord(const Neuvane::SpikeUnit& a, const Neuvane::SpikeUnit& b) {
  auto sameDoubles = [](const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (std::memcmp(&x[i], &y[i], sizeof(double)) != 0) return false;
    return true;
  };
  return a.type == b.type && a.id == b.id && a.name == b.name && a.channel == b.channel &&
         a.colour == b.colour && a.referencePosition == b.referencePosition &&
         std::memcmp(&a.tolerance, &b.tolerance, sizeof(double)) == 0 &&
         sameDoubles(a.contourX, b.contourX) && sameDoubles(a.contourY, b.contourY);
}

// The unit list as the store reads it: a count, then records until the first failure.
std::vector<Neuvane::SpikeUnit> ReadUnits(QMK::BinIStream& in) {
  std::vector<Neuvane::SpikeUnit> units;
  int32_t count = 0;
  in >> count;
  for (int32_t i = 0; i < count && in.Good(); ++i) {
    Neuvane::SpikeUnit unit;
    bool read = false;
    try {
      read = unit.Load(in);
    } catch (const XQMK& error) {
      Check(error.Code() == QMK::kXQMKDamagedString && !in.Good());
    }
    Check(read == in.Good());
    if (!read) break;
    units.push_back(unit);
  }
  return units;
}

void ReadAll(QMK::BinIStream& in) {
  const std::vector<Neuvane::SpikeUnit> units = ReadUnits(in);
  Neuvane::ManualAssignments assignments;
  const bool assignmentsRead = in.Good() && assignments.Load(in);
  Check(assignmentsRead || !in.Good());

  // Write what was read and read it again.
  std::stringbuf buffer;
  {
    QMK::BinOStream out(&buffer);
    out << static_cast<int32_t>(units.size());
    for (const Neuvane::SpikeUnit& unit : units) unit.Save(out);
    assignments.Save(out);
    Check(out.Good());
  }
  QMK::BinIStream again(&buffer);
  again.SetVersion(QMK::BinStreamHeader::kCurrentVersion);
  const std::vector<Neuvane::SpikeUnit> reread = ReadUnits(again);
  Check(reread.size() == units.size());
  for (size_t i = 0; i < units.size(); ++i) Check(SameRecord(reread[i], units[i]));
  Neuvane::ManualAssignments assignmentsAgain;
  Check(assignmentsAgain.Load(again));
  Check(assignmentsAgain.List() == assignments.List());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QMK::SetLogSinkForTesting([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  try {
    if (mode & 1) {
      // A storage stream knows its size: counts beyond it are refused before anything is read.
      ComPtr<IStream> stream = ComPtr<IStream>::Adopt(
          platform::CreateMemoryStream(std::vector<uint8_t>(body, body + bodySize)));
      StorageBinIStreamLite in(stream.Get());
      ReadAll(in);
    } else {
      std::stringbuf buffer(std::string(reinterpret_cast<const char*>(body), bodySize),
                            std::ios_base::in);
      QMK::BinIStream in(&buffer);
      in.SetVersion(mode >> 1);
      ReadAll(in);
    }
  } catch (const std::bad_alloc&) {
    // Only from text that is really there; not a fault of the readers.
  }
  return 0;
}
