// The host's plain axis object: the IAxis and IAxisTicks that the axis factory (axis_factory.h)
// makes for the module's graphs. It keeps the interval and the other settings the graph library
// hands it, places 1-2-5 ticks whose labels never overlap, answers the pixel transform of its
// rectangle, measures the margin it needs and draws itself.
//
// Our choices where the graph library leaves them to the host:
// - Units. Intervals, bounds, auto-scale extents and minimum spans are in display units. The
//   unit transform {s, o} maps data to display: d = (data + o) × s. GetPixelTransform answers
//   data → pixel from the rectangle's left (x) or top (y) edge, for W × H pixels and the interval
//   [min, max]: x scale s·W / (max − min), offset o − min / s; y scale −s·H / (max − min),
//   offset o − max / s (max at the top).
// - Refusals. An empty, reversed or non-finite interval, extent or pair of bounds, a unit scale
//   of 0 or not finite, a negative or non-finite minimum span and a reversed rectangle answer
//   E_INVALIDARG and change nothing.
// - Style: the low two bits 3 make a horizontal (x) axis drawn below the plot, 0 (or 1, 2) a
//   vertical (y) axis drawn left of it. The creation argument (−1, 0) is kept and not read.
// - Draw parts: not read; 0 (printing) and 0xFFFF (the screen) both draw the whole axis: its
//   line along the plot, the ticks, the labels and the title with the units ("Time (ms)").
//   Draw leaves the DC's state as it found it.
// - Measuring modes: 5 (print) sizes the font and ticks for the DC's resolution; 6 (screen) for
//   the screen's, and the DC may be null then. Other modes answer E_INVALIDARG.
// - Flags 2: bit 0x8000 always stays clear, so the drawer never puts the axes into its back
//   buffer; bit 0x200 keeps every label inside the axis rectangle (a label that would reach past
//   an end is left out, its tick stays), so that the two axes' labels never meet at the corner.
//   Flags 1: bit 1 (0x2) places whole-number ticks only (steps of at least 1, for counts).
// - The option is kept and copied; it changes nothing in how a plain axis draws.
// - Grid spacing: first = the exact offset of the tick farthest from the edge, step = minus
//   the pixels between ticks; first 0, step 0 without ticks (no grid).
// - Clone copies every setting but neither a window nor the observers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/axis_ticks.h"
#include "platform/com/com_object.h"
#include "sdk/axis.h"

namespace Kymora {

// What a font and the ticks measure at one resolution.
struct AxisMetrics {
  int dpi = 96;
  int tickLength = 4;  // pixels a tick reaches out from the axis line
  int gap = 2;         // between tick, label and title
  int labelGap = 6;    // between neighbouring labels
  int textHeight = 0;
};

// AddDragScaleObserver(), RemoveDragScaleObserver(): an axis's list of observers, each held with
// a reference; removal takes the first match and answers S_FALSE when there is none.
HRESULT AddDragScaleObserver(std::vector<IDragScaleObserver*>& observers,
                             IDragScaleObserver* observer);
HRESULT RemoveDragScaleObserver(std::vector<IDragScaleObserver*>& observers,
                                IDragScaleObserver* observer);

class HostAxis : public platform::ComObject<HostAxis, IAxis, IAxisTicks> {
 public:
  // Make(): a new axis with one reference.
  static IAxis* Make(int32_t creationArgument, int32_t style);

  // IAxis
  HRESULT SetUnits(const AxisTransform* transform, IQMKString* text) override;
  HRESULT GetUnits(AxisTransform* transform, IQMKString** text) override;
  HRESULT SetInterval(const double maxMin[2]) override;
  HRESULT GetInterval(double maxMin[2]) override;
  HRESULT SetRect(const RECT* rect) override;
  HRESULT GetPixelTransform(void* reserved, AxisTransform* inOut) override;
  HRESULT MeasureMargin(int32_t mode, HDC dc, int32_t reserved, int32_t* out) override;
  HRESULT GetGridSpacing(void* reserved, double* first, double* step) override;
  HRESULT SetTitle(IQMKString* title) override;
  HRESULT SetOption(VARIANT_BOOL option) override;
  HRESULT Draw(HDC dc, HDC attributeDc, int32_t parts) override;
  HRESULT SetAutoScaleExtent(const double maxMin[2]) override;
  HRESULT AddObserver(IDragScaleObserver* observer) override;
  HRESULT RemoveObserver(IDragScaleObserver* observer) override;
  HRESULT SetBounds(double max, double min) override;
  HRESULT SetMinSpan(double span, double second) override;
  HRESULT SetFlags1(int32_t flags) override;
  HRESULT GetFlags1(int32_t* out) override;
  HRESULT GetFlags2(int32_t* out) override;
  HRESULT SetFlags2(int32_t flags) override;
  HRESULT Clone(int32_t reserved, IAxis** out) override;

  // IAxisTicks
  HRESULT GetTickCount(int32_t* out) override;
  HRESULT GetTicks(int32_t capacity, AxisTickEntry* entries, int32_t* count) override;
  HRESULT GetRect(RECT* out) override;

  // What tests and the host read directly.
  bool IsHorizontal() const { return (style_ & kAxisStyleOrientationMask) == kAxisStyleHorizontal; }
  int32_t Style() const { return style_; }
  int32_t CreationArgument() const { return creationArgument_; }
  double Min() const { return min_; }
  double Max() const { return max_; }
  std::pair<double, double> Bounds() const { return {boundsMin_, boundsMax_}; }
  std::pair<double, double> AutoScaleExtent() const { return {extentMin_, extentMax_}; }
  std::pair<double, double> MinSpan() const { return {minSpan_, minSpanSecond_}; }
  const std::u16string& Title() const { return title_; }
  const std::u16string& UnitsText() const { return units_; }
  AxisTransform UnitTransform() const { return unitTransform_; }
  bool Option() const { return option_; }
  size_t ObserverCount() const { return observers_.size(); }
  // The ticks placed for the screen (or for the DC last drawn on).
  const TickPlan& Ticks();
  // The title as drawn: "title (units)", or either alone.
  std::u16string Caption() const;

 private:
  friend class platform::ComObject<HostAxis, IAxis, IAxisTicks>;
  HostAxis(int32_t creationArgument, int32_t style)
      : creationArgument_(creationArgument), style_(style) {}
  ~HostAxis() override;

  int Length() const;
  AxisTransform PixelTransform() const;
  // The ticks for measuring on dc at dpi; kept until a setting or the resolution changes.
  const TickPlan& TicksFor(HDC dc, const AxisMetrics& metrics);
  // Line, ticks, labels and title into dc, with the font selected into dc and measure.
  void DrawTo(HDC dc, HDC measure, const AxisMetrics& metrics);
  void Invalidate() { plan_.reset(); }

  int32_t creationArgument_;
  int32_t style_;
  double min_ = 0.0;
  double max_ = 1.0;
  double boundsMin_ = -1.7976931348623157e308;
  double boundsMax_ = 1.7976931348623157e308;
  double extentMin_ = 0.0;
  double extentMax_ = 1.0;
  double minSpan_ = 0.0;
  double minSpanSecond_ = 0.0;
  int32_t flags1_ = 0;
  int32_t flags2_ = 0;
  bool option_ = false;
  std::u16string title_;
  std::u16string units_;
  AxisTransform unitTransform_;
  RECT rect_{0, 0, 0, 0};
  std::vector<IDragScaleObserver*> observers_;  // each holds a reference
  std::optional<TickPlan> plan_;
  int planDpi_ = 0;
};

}  // namespace Kymora
