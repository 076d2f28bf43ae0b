// The graph library's view of the axis transforms: MGraph1::AxisTransform is the one type the
// host's axes speak (sdk/axis.h), and every pixel position is made by its helpers, so that
// NaN samples and far zooms land outside every rectangle instead of in undefined casts.
//
//   int x = MGraph1::AxisPixel(*domainPixelTransform, value, plot.left);
#pragma once

#include "sdk/axis.h"

namespace MGraph1 {

using ::AxisPixel;
using ::AxisTransform;
using ::AxisValue;
using ::kPixelLimit;
using ::PixelFromPosition;

// The axis ids of the axis controls and of their drag messages.
enum AxisId : int {
  DomainAxisId = 100,
  RangeAxisId = 101,
};

}  // namespace MGraph1
