/*
 * Does the work that two spike graph panes share, moving axis intervals between the document's
 * settings and a drawer and painting the text strip. Settings keep y in the channel's base unit
 * while the drawer works in the shown unit, so RestoreIntervals multiplies by the unit factor and
 * PersistInterval divides by the drawer's rangeUnitScale, which ShowChannelUnits sets. On each
 * refresh a pane passes its new data extent to FollowExtent, which decides whether the visible
 * interval moves along. RenderGraph copies a drawer's state into a temporary one, so print and
 * copy leave the screen's drawer unmodified.
 */
#include "views/discriminator/graph_core.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/spike_doc.h"
#include "foundation/numeric_text.h"
#include "framework/host_data_helpers.h"
#include "graph/graph_messages.h"
#include "platform/gdi/gdi.h"
#include "platform/owl/dc.h"
#include "platform/owl/gadget.h"
#include "sdk/host_colours.h"
#include "views/display_preferences.h"

namespace Neuvane {

// Clipping the children keeps painting of the strip from drawing over the graph window, which lies
// in the same client area.
GraphCore::GraphCore(LPCWSTR title) : TWindow(nullptr, title, nullptr) {
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

// Ends in Refresh(), so a pane's Refresh() must not call this method, or the two would recurse.
void GraphCore::ApplyDisplayPreferences() {
  MGraph1::Graph2DDrawer* drawer = GetDrawer();
  if (!drawer || !document) return;
  // The colour service is the application's; without one the palette gives the colour.
  ComPtr<IHostColourService> colours;
  if (IHostApplication* application = HostApplication())
    application->QueryInterface(IHostColourService::kIid, colours.OutVoid());
  DisplayPreferences preferences(document->Service21(), colours.Get());
  preferences.Read();
  drawer->SetDisplayInfo(preferences.GraphInfo());
  Refresh();
}

// A size message can come before the graph window has a handle, hence the test. A pane 300 high
// gives the graph 280; one 12 high gives 0 rather than -8.
void GraphCore::LayoutGraphWindow(TWindow* graphWindow, int cx, int cy) {
  if (!graphWindow || !graphWindow->GetHandle()) return;
  graphWindow->MoveWindow(0, kStripHeight, cx, std::max(cy - kStripHeight, 0), true);
}

void GraphCore::DrawTitleStrip(HDC dc, const TRect& client, const std::u16string& text) {
  const RECT all{0, 0, client.right, client.bottom};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The device context is the caller's, so its previous font goes back in before returning.
  HGDIOBJ previous = SelectObject(dc, stripFont_.GetHandle());
  TextOutW(dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
  if (previous) SelectObject(dc, previous);
}

// EndPaint runs even when no bitmap could be made: without the BeginPaint and EndPaint pair the
// update region would stay invalid and WM_PAINT would keep coming.
void GraphCore::PaintTitleStrip() {
  PAINTSTRUCT paint{};
  HDC screen = BeginPaint(GetHandle(), &paint);
  const TRect client = GetClientRect();
  const int width = client.Width();
  if (screen && width > 0) {
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, width, kStripHeight) : nullptr;
    if (bitmap) {
      HGDIOBJ previous = SelectObject(memory, bitmap);
      TDC memoryDc(memory);
      TRect rect = client;
      Paint(memoryDc, true, rect);
      BitBlt(screen, 0, 0, width, kStripHeight, memory, 0, 0, SRCCOPY);
      // GDI does not delete a bitmap that is still selected into a device context, so the old one
      // is selected back first.
      if (previous) SelectObject(memory, previous);
      DeleteObject(bitmap);
    }
    if (memory) DeleteDC(memory);
  }
  EndPaint(GetHandle(), &paint);
}

void GraphCore::ShowHoverText(const std::list<MGraph1::HintInfo>& hints, std::u16string& text) {
  std::u16string joined;
  for (const MGraph1::HintInfo& hint : hints) {
    // Compares addresses, not texts, so two hints with equal texts still get a separator between
    // them.
    if (&hint != &hints.front()) joined += u", ";
    joined += hint.text;
  }
  // An unchanged text returns here, which spares the strip a repaint for each repeated hint.
  if (joined == text) return;
  text = std::move(joined);
  if (GetHandle()) Invalidate(true);
}

// Returns true for both interval messages even when nothing is stored, so the caller can tell a
// recognised message from a foreign one. With a rangeUnitScale of 1000, a shown range of -50 to
// 100 is stored as -0.05 to 0.1.
bool GraphCore::PersistInterval(const MessSys::Message* message, MGraph1::Graph2DDrawer& drawer,
                                bool persist, const IntervalFields& fields) {
  AnalysisSettings* settings = document ? document->settings.get() : nullptr;
  double lo = 0.0;
  double hi = 0.0;
  if (dynamic_cast<const MGraph1::MsgGraph2DDrawerOnDomainChanged*>(message)) {
    drawer.GetDomain(lo, hi);
    if (persist && settings) {
      settings->*fields.xMin = lo;
      settings->*fields.xMax = hi;
    }
    return true;
  }
  if (dynamic_cast<const MGraph1::MsgGraph2DDrawerOnRangeChanged*>(message)) {
    drawer.GetRange(lo, hi);
    if (persist && settings) {
      settings->*fields.yMin = lo / drawer.rangeUnitScale;
      settings->*fields.yMax = hi / drawer.rangeUnitScale;
    }
    return true;
  }
  return false;
}

namespace {

// For milli the exponent is -3, so the factor is 1 / 10^-3 = 1000.
double FactorOf(const QMK::UnitsAndPrefix& units) {
  if (units.prefix == 0) return 1.0;
  return 1.0 / std::pow(10.0, QMK::SIPrefixExponent(units.prefix));
}

}  // namespace

double GraphCore::UnitFactor() {
  QMK::UnitsAndPrefix units;
  if (document) document->GetCurrentChannelUnits(units);
  return FactorOf(units);
}

// Factor and label come from one reading of the units, so they cannot disagree. A zero prefix is
// left out of the label, where it would put a null character before the unit.
double GraphCore::ShowChannelUnits(MGraph1::Graph2DDrawer& drawer) {
  QMK::UnitsAndPrefix units;
  if (document) document->GetCurrentChannelUnits(units);
  const double s = FactorOf(units);
  drawer.SetRangeUnitScale(s);
  drawer.SetRangeUnits(units.prefix ? std::u16string(1, units.prefix) + units.units : units.units);
  return s;
}

void GraphCore::RestoreIntervals(MGraph1::Graph2DDrawer& drawer, const IntervalFields& fields,
                                 Extent defaultX, Extent defaultY) {
  const AnalysisSettings* settings = document ? document->settings.get() : nullptr;
  Extent x = defaultX;
  Extent y = defaultY;
  if (settings) {
    x = {settings->*fields.xMin, settings->*fields.xMax};
    y = {settings->*fields.yMin, settings->*fields.yMax};
  }
  drawer.SetDomainBounds(-DBL_MAX, DBL_MAX);
  drawer.SetDomainAutoScaleExtent(defaultX.min, defaultX.max);
  drawer.SetDomain(x.min, x.max);
  // The inverse of what PersistInterval writes: a re-opened document shows the same interval.
  // The default extent is in the base unit as the stored defaults are, so that a new document's
  // interval starts on its extent and follows the data.
  const double f = settings ? UnitFactor() : 1.0;
  // Only y is scaled; x is stored as shown. With f = 1000 a stored range of -0.0001 to 0.0001
  // appears as -0.1 to 0.1.
  drawer.SetRangeBounds(-DBL_MAX, DBL_MAX);
  drawer.SetRangeAutoScaleExtent(defaultY.min * f, defaultY.max * f);
  drawer.SetRange(y.min * f, y.max * f);
}

// The relative test fails near zero: 0 and 1e-13 differ by far more than 1e-6 of the larger, yet
// both lie below an absolute limit of 1e-12 and count as the same. A NaN end equals nothing.
bool GraphCore::SameEnd(double a, double b, Tolerance tolerance) {
  if (std::fabs(a - b) <= tolerance.relative * std::max(std::fabs(a), std::fabs(b))) return true;
  return std::fabs(a) < tolerance.absolute && std::fabs(b) < tolerance.absolute;
}

void GraphCore::FollowExtent(MGraph1::Graph2DDrawer& drawer, Axis axis, Extent next,
                             Tolerance tolerance, bool own, bool force) {
  // An extent from damaged data (NaN heights) is no extent: the axis keeps its own.
  if (!std::isfinite(next.min) || !std::isfinite(next.max)) return;
  const bool domain = axis == Axis::kDomain;
  Extent e{};
  Extent v{};
  if (domain) {
    drawer.GetDomainAutoScaleExtent(e.min, e.max);
    drawer.GetDomain(v.min, v.max);
  } else {
    drawer.GetRangeAutoScaleExtent(e.min, e.max);
    drawer.GetRange(v.min, v.max);
  }
  // Must be judged against the old extent, before it is replaced below. If extent and interval
  // were both 0 to 10 and the new extent is 0 to 12, the interval becomes 0 to 12; an interval
  // zoomed to 2 to 5 stays.
  const bool follow = SameEnd(v.min, e.min, tolerance) && SameEnd(v.max, e.max, tolerance);
  const bool changed = !(next.min == e.min) || !(next.max == e.max);
  if (!changed && !force) return;
  if (domain) {
    drawer.SetDomainAutoScaleExtent(next.min, next.max);
  } else {
    drawer.SetRangeAutoScaleExtent(next.min, next.max);
  }
  const bool stored = document && document->settings && document->settings->displayRangesStored;
  // By now the extent is already updated, so auto-scaling uses the current data even when the
  // visible interval is left alone.
  if (!(follow || force) || stored || !own) return;
  if (domain) {
    drawer.SetDomain(next.min, next.max);
  } else {
    drawer.SetRange(next.min, next.max);
  }
}

void GraphCore::RenderGraph(const MGraph1::Graph2DDrawer& source, HDC dc, HDC attributeDc,
                            const TRect& r, bool copyDomainScale,
                            const std::function<void(MGraph1::Graph2DDrawer&)>& addPlotters) {
  // Text is measured on the attribute context when there is one, since a metafile context may not
  // describe the target device.
  HDC measure = attributeDc ? attributeDc : dc;
  MGraph1::Graph2DDrawer drawer;
  drawer.SetRangeUnitScale(source.rangeUnitScale);
  if (copyDomainScale) drawer.SetDomainUnitScale(source.domainUnitScale);
  double lo = 0.0;
  double hi = 0.0;
  source.GetDomain(lo, hi);
  drawer.SetDomain(lo, hi);
  source.GetRange(lo, hi);
  drawer.SetRange(lo, hi);
  const bool laidOut = r.Width() >= 0 && r.Height() >= 0;
  if (laidOut) {
    drawer.clientRect = r;
    drawer.Layout(r, true);
  }
  drawer.UpdateAxisMargins(measure, 5, 5, false);
  drawer.SetDomainTitle(source.GetDomainTitle());
  drawer.SetDomainAxisOption(source.domainAxisOption);
  drawer.SetDomainUnits(source.GetDomainUnits());
  drawer.SetRangeTitle(source.GetRangeTitle());
  drawer.SetRangeAxisOption(source.rangeAxisOption);
  drawer.SetRangeUnits(source.GetRangeUnits());
  drawer.SetDisplayInfo(source.GetDisplayInfo());
  addPlotters(drawer);
  drawer.UpdateQueenFonts(measure);
  // The first layout ran before the titles, units, options, plotters and fonts were set, so the
  // layout is repeated with them in place. A rectangle of negative size skips both.
  if (laidOut) {
    drawer.clientRect = r;
    drawer.Layout(r, true);
  }
  drawer.PaintDirect(dc, attributeDc, r);
}

}  // namespace Neuvane
