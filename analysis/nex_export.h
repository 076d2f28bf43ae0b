// The NeuroExplorer (.nex) writer: one neuron variable with the spike times of each unit and
// one event variable with the start times of the records that hold spikes. The spike store's
// export builds the file from its columns; the file replaces the old one only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "sdk/recording_services.h"

namespace Neuvane {

inline constexpr size_t kNexFileHeaderSize = 544;
inline constexpr size_t kNexVariableHeaderSize = 208;
inline constexpr size_t kNexNameSize = 64;
inline constexpr int32_t kNexVersion = 100;
inline constexpr int32_t kNexNeuronType = 0;
inline constexpr int32_t kNexEventType = 1;
inline constexpr char kNexComment[] = "Exported from Kymora";
inline constexpr char kNexBlockStartName[] = "Block start times";

// Field offsets of the two headers.
namespace NexOffset {
inline constexpr size_t kMagic = 0, kVersion = 4, kComment = 8, kFrequency = 264,
                        kFirstTimestamp = 272, kLastTimestamp = 276, kVariableCount = 280,
                        kNextHeader = 284;
inline constexpr size_t kType = 0, kVariableVersion = 4, kName = 8, kDataOffset = 72,
                        kCount = 76;
}  // namespace NexOffset

struct NexUnit {
  QMK::String name;
  int32_t id = 0;
};

// RecordStartTime: seconds from the start of the recording to a record's first tick; false
// when the host cannot tell.
using RecordStartTime = std::function<bool(int32_t record, double& seconds)>;

// NexTimestamp(): a time in seconds as the nearest whole tick (the exact value is a whole
// tick; truncating a double that lands just below it would give the tick before); none when
// it is not finite or does not fit in 32 bits.
std::optional<int32_t> NexTimestamp(double seconds, double secondsPerTick);

// BuildNexFile(): the bytes of the file for the units (in variable order) over the spikes'
// positions and unit ids (store order, ascending). Throws XQMK when the tick interval is not
// positive and finite, a record's start time is unknown, or a timestamp or the file's size
// does not fit in 32 bits.
std::vector<uint8_t> BuildNexFile(std::span<const NexUnit> units,
                                  std::span<const TickPosition> positions,
                                  std::span<const int32_t> unitIds, double secondsPerTick,
                                  const RecordStartTime& recordStart);

// ReplaceFileContents(): writes bytes through the platform's atomic file writer, so that path
// holds either its previous content or all of bytes. Throws XQMK, with the path and the
// system's reason, when the file cannot be written or replaced; no temporary file is left.
void ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace Neuvane
