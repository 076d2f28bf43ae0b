/*
 * Stores the intervals, sizes and data that drawers work from and passes drawing along a chain
 * linked by next. The interval, size and data setters store first and then call a hook, so an
 * overriding hook reads the new values. Plotter adds a data source, which it deletes only when
 * told that it owns it.
 */
#include "graph/graph_drawer.h"

#include <cstdint>
#include <iterator>

#include "graph/plot_data.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {

GraphDrawer::~GraphDrawer() {
  // Only transforms marked as owned are deleted; the others belong to someone else.
  if (ownsDomainPixelTransform) delete domainPixelTransform;
  if (ownsAuxPixelTransform) delete auxPixelTransform;
  if (ownsRangePixelTransform) delete rangePixelTransform;
  domainPixelTransform = nullptr;
  auxPixelTransform = nullptr;
  rangePixelTransform = nullptr;
}

void GraphDrawer::SetDomain(double min, double max) {
  domainMin = min;
  domainMax = max;
  OnDomainChanged();
}

void GraphDrawer::SetAuxInterval(double min, double max) {
  auxMin = min;
  auxMax = max;
  OnAuxIntervalChanged();
}

void GraphDrawer::SetRange(double min, double max) {
  rangeMin = min;
  rangeMax = max;
  OnRangeChanged();
}

void GraphDrawer::Draw(HDC dc, HDC, TRect& plotRect, TRect&) {
  static constexpr char16_t kText[] = u"You forgot the OnDraw handler";
  // Halved in 64 bits: the sum of two edges near the int range would overflow.
  const int x = static_cast<int>((int64_t{plotRect.left} + plotRect.right) / 2);
  const int y = static_cast<int>((int64_t{plotRect.top} + plotRect.bottom) / 2);
  const UINT previous = SetTextAlign(dc, TA_CENTER | TA_TOP);
  // One less than the array size, to leave out the terminating null.
  TextOutW(dc, x, y, kText, static_cast<int>(std::size(kText) - 1));
  SetTextAlign(dc, previous);
}

// Overlays come out in reverse: a chain A, B, C draws A, B, C and then the overlays of C, B, A.
void GraphDrawer::ChainedDraw(HDC dc, HDC attributeDc, const TRect& plotRect, const TRect& extra) {
  TRect a = plotRect;
  TRect b = plotRect;
  Draw(dc, attributeDc, a, b);
  if (next) next->ChainedDraw(dc, attributeDc, plotRect, extra);
  DrawOverlay(dc, attributeDc, plotRect, b);
}

void GraphDrawer::SetPixelSize(int width, int height) {
  pixelWidth = width;
  pixelHeight = height;
  OnPixelSizeChanged();
}

Plotter::~Plotter() {
  if (ownsData) delete data;
  data = nullptr;
}

int Plotter::SetPenStyle(int style) {
  const int previous = penStyle;
  penStyle = style;
  return previous;
}

void Plotter::SetData(PlotData* source, int seriesIndex, bool owned) {
  // Passing the current source again deletes nothing, so a call can change just its series or
  // ownership.
  if (ownsData && data && data != source) delete data;
  ownsData = owned;
  series = seriesIndex;
  data = source;
  OnDataChanged();
}

bool Plotter::GetHint(HintInfo* hint) {
  if (!hint) return false;
  hint->text = u"Dummy hint";
  return true;
}

}  // namespace MGraph1
