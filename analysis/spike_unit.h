// Units: one neuron's class of spikes on one channel. A contour unit takes the spikes inside a
// polygon of the width-height plane, a template unit those close to a reference waveform. The
// spike store holds them, classifies spikes with them and keeps them in the settings stream.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/bin_stream.h"
#include "foundation/qmk_string.h"
#include "platform/gdi/gdi_types.h"
#include "sdk/recording_services.h"

namespace Neuvane {

enum SpikeUnitType : int32_t {
  kPlainUnit = 0,     // never matches; what a loaded record is until it is re-created
  kTemplateUnit = 1,
  kContourUnit = 2,
};

// The version our writer puts before every unit record.
inline constexpr int32_t kUnitStreamVersion = 2;
inline constexpr TickPosition kNoReferencePosition{INT32_MAX, INT32_MAX};

// ToSingle(): a double rounded to single precision; beyond float's range it becomes an
// infinity, as the hardware would give it.
float ToSingle(double value);

// UnitColour(): the colour a new unit with that id takes from the palette.
COLORREF UnitColour(int32_t unitId);

// NumberedUnitName(): "Unit " followed by n in decimal.
QMK::String NumberedUnitName(int64_t n);

class SpikeUnit {
 public:
  SpikeUnit() = default;
  SpikeUnit(const SpikeUnit&) = default;
  SpikeUnit& operator=(const SpikeUnit&) = default;
  virtual ~SpikeUnit() = default;                                                  // 0

  // Match(): whether the unit accepts the spike; distance, when written, says how well.
  // Width in milliseconds; the window holds the negated channel in signal mode 1.
  virtual bool Match(std::span<const float> window, double height, double width,
                     int32_t signalMode, double& distance) const;                  // 1
  virtual double GetTolerance() const { return tolerance; }                        // 2
  virtual void SetTolerance(double value) { tolerance = value; }                   // 3
  // Save(): the unit's stream record at the newest version.
  virtual void Save(QMK::BinOStream& out) const;                                   // 4
  // Load(): the fields of one stream record, any version. False when the stream failed or
  // a point count cannot be right (negative, or more than the stream holds); a damaged
  // name throws XQMK from the string reader. Either way the stream is left in error.
  virtual bool Load(QMK::BinIStream& in);                                          // 5
  virtual int32_t GetType() const { return type; }                                 // 6

  void SetName(const QMK::String& text) { name = text; }
  // GetDisplayName(): the title of the unit's calculation in the host.
  QMK::String GetDisplayName() const;

  int32_t type = kPlainUnit;
  std::vector<double> contourX;  // vertices' spike widths, ms
  std::vector<double> contourY;  // vertices' spike heights, channel units
  QMK::String name;
  int32_t id = 0;
  COLORREF colour = 0;
  int32_t channel = 0;
  TickPosition referencePosition = kNoReferencePosition;  // spike a template was taken from
  double tolerance = 0.0;  // template units: the largest RMS difference that matches
  ChannelRef unitSelectorCalc = kNoChannel;
};

class ContourUnit : public SpikeUnit {
 public:
  ContourUnit() { type = kContourUnit; }

  // Match(): whether (width, height) lies inside the contour (even-odd rule); the distance
  // is left as the caller set it. Fewer than three vertices never match.
  bool Match(std::span<const float> window, double height, double width, int32_t signalMode,
             double& distance) const override;
};

class TemplateUnit : public SpikeUnit {
 public:
  TemplateUnit() { type = kTemplateUnit; }

  // Match(): distance = RMS difference between window and template, walked at their length
  // ratio; accepted when strictly below the tolerance. An empty template or window never
  // matches, and nothing is divided for it.
  bool Match(std::span<const float> window, double height, double width, int32_t signalMode,
             double& distance) const override;

  // The trigger window of the reference spike, read from the recording (never stored).
  std::vector<float> templateSamples;
};

}  // namespace Neuvane
