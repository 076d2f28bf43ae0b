// AmplitudeHistogram: the Amplitude Histogram view's pane: one unit's spikes counted by height,
// bin k holding heights from k × w up to (k + 1) × w. AmplitudeHistogramView (analysis_view.h)
// makes one per unit; amplitude_histogram.cpp also holds the view's own operations.
#pragma once

#include "views/histogram_pane.h"

namespace Neuvane {

class AmplitudeHistogram final : public HistogramPane {
 public:
  // title: "Amplitude Histogram 0"; the x axis is titled "Amplitude".
  AmplitudeHistogram(AnalysisView* view, TModule* module, int unitKey, const UnitDisplayInfo& unit);

  // AddSpike(): the height into bin floor(v / w) of the newest page; nothing for another
  // unit, before the first page, for a height below 0, NaN or past the bins a page holds.
  void AddSpike(int unitKey, double value) override;
  // SetXUnits(): the x axis's units.
  void SetXUnits(const std::u16string& units) override;
  // SetupXAxis(): the document's amplitude units on the x axis.
  void SetupXAxis() override;
};

}  // namespace Neuvane
