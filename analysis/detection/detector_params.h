// The spike detector's parameters: the parameter table the host lists, the detector class's
// identity values, the text the host hands over and reads back, and the set-up that turns the
// times into sample counts and opens the source reader. Embedded in the detector enumerator.
#pragma once

#include <climits>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "analysis/detection/source_reader.h"
#include "analysis/detection/spike_sorter.h"
#include "foundation/pointer_array.h"
#include "foundation/qmk_string.h"
#include "platform/com/guid.h"
#include "sdk/recording_services.h"

namespace EEH2 {

// Parameter objects of calculated event enumerators: copied by value as a whole.
class ParamsBaseAutoCopy {
 protected:
  ~ParamsBaseAutoCopy() = default;
};

class ParamsBase : public ParamsBaseAutoCopy {
 public:
  virtual void Read(std::wistream& in) = 0;                                     // 0
  virtual void Write(std::wostream& out) const = 0;                             // 1
  virtual void SetupSources(uint32_t sourceCount, IUnknown* const* sources) = 0;  // 2

 protected:
  ~ParamsBase() = default;
};

}  // namespace EEH2

namespace Neuvane {

// One row of the parameter table: the host lists them by index through the class object.
struct DetectorParamInfo {
  std::u16string_view name;
  double lower;
  double upper;
};

inline constexpr double kDoubleMax = 1.7976931348623157e308;
inline constexpr int kDetectorParamCount = 11;
// Every parameter's flags word.
inline constexpr uint32_t kDetectorParamFlags = 0x80000000;
// The table in text order, closed by "PNEND", which no operation hands out.
inline constexpr DetectorParamInfo kDetectorParams[kDetectorParamCount + 1] = {
    {u"Tick Source", 0, 0},
    {u"Height", -kDoubleMax, kDoubleMax},
    {u"Pretrigger time [s]", 0, kDoubleMax},
    {u"Total trigger time [s]", 0, kDoubleMax},
    {u"Source channel index", 0, 2147483647},
    {u"Discrimination mode", 0, 1},
    {u"Signal mode", 0, 1},
    {u"LimitStart Record", -1, kDoubleMax},
    {u"LimitStart Tick", -1, kDoubleMax},
    {u"LimitEnd Record", -1, kDoubleMax},
    {u"LimitEnd Tick", -1, kDoubleMax},
    {u"PNEND", -1, -1},
};
inline constexpr int kDetectorAliasCount = 1;
inline constexpr std::u16string_view kDetectorAliases[kDetectorAliasCount + 1] = {
    u"SpikeDetector", u"ALEND"};

// Identity of the detector class and the constant answers of its operations.
inline constexpr std::u16string_view kSpikeDetFunctionName = u"SpikeDet";
inline constexpr std::u16string_view kSpikeDetDescription =
    u"Detect spikes using a simple threshold.";
inline constexpr CLSID kSpikeDetClassGuid = MakeGuid("{04A6A30E-0F55-45DB-BEA0-69609DD4BB65}");
inline constexpr uint16_t kSpikeDetClassIndex = 0;
inline constexpr GUID kSpikeDetCategory = MakeGuid("{8FC37F03-9357-11D4-8112-00A0C9E26433}");
inline constexpr int32_t kSpikeDetClassFlags = 0;
// The three values the function info reports after the parameter count.
inline constexpr int32_t kSpikeDetFunctionInfoValues[3] = {
    1, static_cast<int32_t>(0xA0000000u), 0x40000000};
inline constexpr int32_t kSpikeDetFlagsAfterSetParameters = 0x40000000;
// GetFlags answers this for a non-zero which, else 0.
inline constexpr int32_t kSpikeDetFlags = 0x40000000;
inline constexpr int32_t kSpikeDetOutputFlags = 0x10000000;
inline constexpr int32_t kSpikeDetOutputTypeId = static_cast<int32_t>(0x801B0002u);
inline constexpr std::u16string_view kSpikeDetUnitsText = u"?";
inline constexpr int32_t kSpikeDetUnitsPrefixCode = 1;
inline constexpr int32_t kSpikeDetEventSize = 48;

// SpikeDetAcceptsSource(): the source check; a source whose flags have bit 31 set is refused.
constexpr bool SpikeDetAcceptsSource(uint32_t sourceFlags) { return (sourceFlags >> 31) == 0; }

// Range limits: none, and the value a new enumerator holds until its first parameter text
// (such a range reports nothing).
inline constexpr TickPosition kNoLimitStart{0, 0};
inline constexpr TickPosition kNoLimitEnd{INT32_MAX, INT32_MAX};
inline constexpr TickPosition kUnsetLimit{-1, -1};

// The longest window, in samples: about 5.6 minutes at 50 kHz, far beyond any spike, and small
// enough that a window never holds more than 64 MiB.
inline constexpr int32_t kMaxWindowTicks = 1 << 24;

// UsableSecondsPerTick(): the interval when it is finite and positive, else 0 (no time scale).
double UsableSecondsPerTick(double secondsPerTick);
// TimeToTicks(): seconds as a sample count, rounded half up: 0 for a negative or NaN time or an
// unusable interval, at most kMaxWindowTicks.
int32_t TimeToTicks(double seconds, double secondsPerTick);
// RoundLimit(): a limit read as a number, rounded to the nearest integer with halves away from
// zero and clamped to int32.
int32_t RoundLimit(double x);

class DetEx_EventDetectorParams : public EEH2::ParamsBase {
 public:
  using SourceArray = CIArray<EEH::eeh_SourceEnum>;

  DetEx_EventDetectorParams() = default;
  // Copies every value; the source readers belong to the original's set-up and stay there.
  DetEx_EventDetectorParams(const DetEx_EventDetectorParams& other);
  DetEx_EventDetectorParams& operator=(const DetEx_EventDetectorParams& other);
  ~DetEx_EventDetectorParams() = default;

  // Read(): the parameter text after the host composed it: a word (skipped), the tick source,
  // Height, the two times, channel index, the two modes and the four limits.
  void Read(std::wistream& in) override;
  // Write(): the ten values after the tick source, separated by single blanks: doubles in
  // their shortest exact form, the rest (the limits included) as integers.
  void Write(std::wostream& out) const override;
  // SetupSources(): opens a reader over the first source, computes the sample counts with
  // secondsPerTick and finds the spike store.
  void SetupSources(uint32_t sourceCount, IUnknown* const* sources) override;

  // ReadText(): SetParameters' reading: the range first reset to no limits, then the text (a
  // null or empty text reads as empty) in the classic locale. Never fails.
  void ReadText(const QMK::String& text);
  // WriteText(): Write() in the classic locale, as GetParameters hands it out.
  QMK::String WriteText() const;

  // ComputeTickCounts(): pretrigger and total ticks from the times and secondsPerTick.
  void ComputeTickCounts();
  // FirstSource(): the reader the detection step reads, or null.
  EEH::eeh_SourceEnum* FirstSource() const { return sources.Get(0); }
  // ReleaseSources(): deletes every reader.
  void ReleaseSources() { sources.RemoveRange(0, sources.Count()); }

  TickPosition rangeStart = kUnsetLimit;  // first position that may carry an event
  TickPosition rangeEnd = kUnsetLimit;    // where reporting stops (exclusive)
  int32_t tickSource = 0;                 // kept and copied; detection does not use it
  int32_t sourceCount = 0;
  double secondsPerTick = 0.0;
  int32_t record = 0;
  IUnknown* hostContext = nullptr;        // not owned: the host object the enumerator serves
  SourceArray sources;
  double height = 0.0;                    // threshold
  double pretriggerTime = 0.0;            // seconds
  double totalTriggerTime = 0.0;          // seconds
  int32_t pretriggerTicks = 0;
  int32_t totalTicks = 0;
  int32_t sourceChannelIndex = 0;
  int32_t discriminationMode = 0;         // 0 monophasic, any other biphasic
  int32_t signalMode = 0;                 // 0 positive, 1 negative (the source is negated)
  SpikeStoreRef spikeStore;               // held with a reference while the detector uses it

 private:
  void CopyValues(const DetEx_EventDetectorParams& other);
};

}  // namespace Neuvane
