// The two measurements of a spike window that the detector makes before it sorts a spike:
// monophasic (peak and half-height width) and biphasic (peak to following trough). The window
// is the spike's samples oldest first; heights are in its units, widths in seconds.
#pragma once

#include <span>

namespace Neuvane {

// MeasureMonophasic(): height = the window's peak, searched from 0.0 up (so a window at or below
// zero has height 0); width = the time between the interpolated half-height crossings around
// the peak. A window without a positive peak, a flat window, or one whose crossings cannot be
// interpolated (NaN or infinite samples) gets width 0.
void MeasureMonophasic(std::span<const float> window, double secondsPerTick, double& height,
                       double& width);

// MeasureBiphasic(): height = peak minus the lowest sample at or after it; width = the time from
// the peak to that trough (the first of equal minima).
void MeasureBiphasic(std::span<const float> window, double secondsPerTick, double& height,
                     double& width);

}  // namespace Neuvane
