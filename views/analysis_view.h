// The seven analysis views as the analysis document tells them apart: AnalysisView, the base
// of the six histogram views, with the page it shows; the six histogram views; and
// DiscriminatorViewEx, the height-width view that derives from SpikeViewBase only. The
// document classifies a view by its dynamic type; the views' own work lives in their classes.
#pragma once

#include <cstdint>

#include "views/spike_view_base.h"

namespace Neuvane {

class AnalysisView : public SpikeViewBase {
 public:
  // CurrentPage(): the page shown (0-based).
  virtual int32_t CurrentPage() const { return currentPage_; }
  // GoToPage(): shows page n, clamped to the last page, when the view has pages; nothing
  // otherwise.
  virtual void GoToPage(int32_t page);

 protected:
  int32_t currentPage_ = 0;
  int32_t pageCount_ = 0;
};

class AmplitudeHistogramView : public AnalysisView {};
class InterSpikeIntervalView : public AnalysisView {};
class RateMeterView : public AnalysisView {};
class PSTHView : public AnalysisView {};
class AutoCorrelationView : public AnalysisView {};
class CrossCorrelationView : public AnalysisView {};

class DiscriminatorViewEx : public SpikeViewBase {
 public:
  // UpdateUnitButtons(): enables the unit buttons from the document's selection and units.
  virtual void UpdateUnitButtons();
};

}  // namespace Neuvane
