#include "views/rate_meter.h"

namespace Neuvane {

RateMeter::RateMeter(AnalysisView* view, TModule* module, int unitKey, const UnitDisplayInfo& unit)
    : HistogramPane(view, u"Rate Meter", module, unitKey, unit) {}

void RateMeter::AddSpike(int unitKey, double time) {
  if (unitKey != UnitKey() || PageCount() == 0) return;
  const double x = PageTime(time);
  const int bin = BinIndexOf(x);
  if (!AddCount(bin)) return;
  ExtendYExtent(x, Pages().back()[static_cast<size_t>(bin)]);
  ExtendXExtent(x);
  AddXStatistic(x);
}

void RateMeter::ExtendToTime(double time) { ExtendXExtent(PageTime(time)); }

}  // namespace Neuvane
