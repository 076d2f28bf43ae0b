/*
 * Builds a complete .nex image in memory from spike positions and unit ids, then hands the bytes
 * to the platform to replace the file on disk. BuildNexFile first sorts spike times into one list
 * per unit and notes a start time per record, next adds up the size, and only then allocates and
 * writes headers and data. Problems are thrown as XQMK through Fail, so a failed build yields no
 * bytes to write. Timestamps are whole ticks from the start of the recording, not from the start
 * of a record.
 */
#include "analysis/nex_export.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "foundation/bin_stream.h"
#include "foundation/xqmk.h"
#include "platform/com/codepage.h"
#include "platform/win32/atomic_file.h"

namespace Neuvane {
namespace {

[[noreturn]] void Fail(const std::string& text) {
  throw XQMK(QMK::String(text.c_str(), CP_UTF8));
}

// The vector must already reach past offset plus the value's size; nothing here grows it or
// checks.
template <class T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  QMK::BinStreamBytes::Encode(value, bytes.data() + offset);
}

// Writes no padding: text shorter than room is followed by the zeros the buffer was created with.
void PutText(std::vector<uint8_t>& bytes, size_t offset, std::string_view text, size_t room) {
  std::memcpy(bytes.data() + offset, text.data(), std::min(text.size(), room));
}

void PutVariableHeader(std::vector<uint8_t>& bytes, size_t offset, int32_t type,
                       std::string_view name, size_t dataOffset, size_t count) {
  Put(bytes, offset + NexOffset::kType, type);
  Put(bytes, offset + NexOffset::kVariableVersion, kNexVersion);
  // At most 64 bytes, without a terminator when the name fills them.
  PutText(bytes, offset + NexOffset::kName, name, kNexNameSize);
  // Neither cast can lose bits, because BuildNexFile refuses sizes above INT32_MAX before it
  // writes any header.
  Put(bytes, offset + NexOffset::kDataOffset, static_cast<int32_t>(dataOffset));
  Put(bytes, offset + NexOffset::kCount, static_cast<int32_t>(count));
}

class Timestamps {
 public:
  Timestamps(double secondsPerTick, const RecordStartTime& recordStart)
      : secondsPerTick_(secondsPerTick), recordStart_(recordStart) {}

  double RecordStart(int32_t record) {
    double seconds = 0.0;
    // Messages number records from one; the sum is taken in 64 bits so that the largest record
    // number does not overflow.
    if (!recordStart_ || !recordStart_(record, seconds) || !std::isfinite(seconds))
      Fail("The start time of record " + std::to_string(int64_t{record} + 1) +
           " is not known; nothing was exported.");
    return seconds;
  }

  int32_t Of(double seconds, const TickPosition& where) const {
    const std::optional<int32_t> ticks = NexTimestamp(seconds, secondsPerTick_);
    if (!ticks)
      Fail("The time of the spike at tick " + std::to_string(where.tick) + " of record " +
           std::to_string(int64_t{where.record} + 1) +
           " does not fit in a NeuroExplorer file; nothing was exported.");
    return *ticks;
  }

 private:
  double secondsPerTick_;
  // Held by reference, so the caller's function must outlive this object.
  const RecordStartTime& recordStart_;
};

}  // namespace

std::optional<int32_t> NexTimestamp(double seconds, double secondsPerTick) {
  const double ticks = std::round(seconds / secondsPerTick);
  // The range is tested while the value is still a double, since converting one that does not fit
  // to int32_t is undefined.
  if (!std::isfinite(ticks) || ticks < INT32_MIN || ticks > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(ticks);
}

std::vector<uint8_t> BuildNexFile(std::span<const NexUnit> units,
                                  std::span<const TickPosition> positions,
                                  std::span<const int32_t> unitIds, double secondsPerTick,
                                  const RecordStartTime& recordStart) {
  // Written as a negated conjunction so that NaN is refused along with zero, negative and infinite
  // intervals.
  if (!(std::isfinite(secondsPerTick) && secondsPerTick > 0.0))
    Fail("The recording has no usable sample interval; nothing was exported.");
  const size_t spikes = std::min(positions.size(), unitIds.size());
  Timestamps timestamps(secondsPerTick, recordStart);

  // One pass over the spikes: each goes to the units listed with its id (the first, and any
  // other with the same id), and each record that holds spikes gives a block start.
  std::unordered_map<int32_t, size_t> firstUnit;
  std::vector<size_t> nextUnit(units.size(), SIZE_MAX);
  // Going backwards leaves each chain in list order. With ids 5, 7, 5, unit 2 is entered first,
  // then unit 0 takes its place and points to it: id 5 starts at 0, nextUnit[0] is 2, and SIZE_MAX
  // ends the chain.
  for (size_t u = units.size(); u-- > 0;) {
    const auto [at, added] = firstUnit.try_emplace(units[u].id, u);
    if (!added) {
      nextUnit[u] = at->second;
      at->second = u;
    }
  }
  std::vector<std::vector<int32_t>> unitTimes(units.size());
  std::vector<int32_t> blockTimes;
  int32_t first = INT32_MAX;
  int32_t last = 0;
  int32_t record = INT32_MAX;
  double start = 0.0;
  for (size_t i = 0; i < spikes; ++i) {
    // Compares only with the previous spike, so a record gets a single block start only if its
    // spikes are adjacent. This comes before the unit lookup, so a record whose spikes belong to
    // no listed unit still gets one.
    if (positions[i].record != record) {
      record = positions[i].record;
      start = timestamps.RecordStart(record);
      blockTimes.push_back(timestamps.Of(start, {0, record}));
    }
    const auto unit = firstUnit.find(unitIds[i]);
    if (unit == firstUnit.end()) continue;
    // Tick 500 at 0.0001 s per tick in a record starting at 2.0 s is 2.05 s, which becomes
    // timestamp 20500.
    const int32_t t = timestamps.Of(positions[i].tick * secondsPerTick + start, positions[i]);
    for (size_t u = unit->second; u != SIZE_MAX; u = nextUnit[u]) unitTimes[u].push_back(t);
    first = std::min(first, t);
    last = std::max(last, t);
  }
  // Without a single spike the file spans nothing; readers refuse a last before the first.
  if (first > last) first = last = 0;

  // Every offset the file holds is 32 bits.
  uint64_t size = kNexFileHeaderSize + (units.size() + 1) * kNexVariableHeaderSize;
  // One unit with three spikes in one record takes 544 + 2 * 208 = 960 bytes of headers, then 12
  // and 4 bytes of times: 976 in all.
  for (const std::vector<int32_t>& times : unitTimes) size += 4 * uint64_t{times.size()};
  size += 4 * uint64_t{blockTimes.size()};
  if (size > INT32_MAX)
    Fail("The spikes are too many for a NeuroExplorer file; nothing was exported.");

  std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
  PutText(bytes, NexOffset::kMagic, "NEX1", 4);
  Put(bytes, NexOffset::kVersion, kNexVersion);
  PutText(bytes, NexOffset::kComment, kNexComment, 256);
  Put(bytes, NexOffset::kFrequency, 1.0 / secondsPerTick);
  Put(bytes, NexOffset::kFirstTimestamp, first);
  Put(bytes, NexOffset::kLastTimestamp, last);
  Put(bytes, NexOffset::kVariableCount, static_cast<int32_t>(units.size() + 1));
  Put(bytes, NexOffset::kNextHeader, int32_t{0});

  size_t header = kNexFileHeaderSize;
  // Data begins after the last variable header, the event variable's included.
  size_t data = kNexFileHeaderSize + (units.size() + 1) * kNexVariableHeaderSize;
  // Each call moves both cursors, the header by a fixed size and the data by four bytes per time,
  // so the order of calls is the order of variables in the file.
  auto putVariable = [&](int32_t type, std::string_view name, const std::vector<int32_t>& times) {
    PutVariableHeader(bytes, header, type, name, data, times.size());
    for (int32_t t : times) {
      Put(bytes, data, t);
      data += 4;
    }
    header += kNexVariableHeaderSize;
  };
  // These calls and the one for the block starts must add up to the variable count written above.
  for (size_t u = 0; u < units.size(); ++u)
    putVariable(kNexNeuronType, platform::Utf16ToAnsi(units[u].name.View()), unitTimes[u]);
  putVariable(kNexEventType, kNexBlockStartName, blockTimes);
  return bytes;
}

void ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes) {
  std::string message;
  if (!platform::WriteFileAtomically(path, bytes, &message)) {
    // The writer's message becomes the start of a sentence, hence the capital.
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    Fail(message + "; nothing was exported.");
  }
}

}  // namespace Neuvane
