// GraphCore: the window base of the Discriminator's two graph panes (the scatter plot and the
// spike plot): a 20-pixel title strip with the plot's hover text above a graph window whose
// drawer plots the analysis document's spikes. It holds the document, applies the host's
// display preferences to the drawer, and carries what both panes do alike: the strip, the
// hover text, the sizing, the intervals kept in the document's settings, following the data's
// extent and drawing the graph alone into a device context for print and copy.
//
//   auto* pane = new Neuvane::ScatterPlot;   // no parent yet: the view places it
//   pane->SetParent(splitter);
//   pane->document = doc;
//   pane->OnDocumentAttached();
#pragma once

#include <functional>
#include <list>
#include <string>

#include "analysis/analysis_settings.h"
#include "graph/graph2d_drawer.h"
#include "graph/graph_records.h"
#include "platform/owl/gadget.h"
#include "platform/owl/window.h"

namespace MessSys {
class Message;
}

namespace Neuvane {

class SpikeDoc;

class GraphCore : public TWindow {
 public:
  // The title strip's height, in pixels.
  static constexpr int kStripHeight = 20;

  // Without parent or module: the view's splitter becomes the parent.
  explicit GraphCore(LPCWSTR title);

  // Refresh(): reads the document again, recomputes the axes, marks the plot data changed and
  // repaints.
  virtual void Refresh() = 0;  // 29
  // GetDrawer(): the drawer of the pane's graph window, null without one.
  virtual MGraph1::Graph2DDrawer* GetDrawer() = 0;  // 30
  // OnDocumentAttached(): the view has just given the pane its document.
  virtual void OnDocumentAttached() {}  // 31

  // ApplyDisplayPreferences(): the host's graticule preferences for the drawer, then Refresh;
  // nothing without a drawer or a document.
  void ApplyDisplayPreferences();

  // Not owned; null until the view sets it.
  SpikeDoc* document = nullptr;

 protected:
  // A minimum and maximum of one axis.
  struct Extent {
    double min;
    double max;
  };
  // The four settings fields that keep a pane's intervals: x as shown, y in the channel's base
  // unit.
  struct IntervalFields {
    double AnalysisSettings::*xMin;
    double AnalysisSettings::*xMax;
    double AnalysisSettings::*yMin;
    double AnalysisSettings::*yMax;
  };
  // Two interval ends are the same when |a − b| ≤ relative × max(|a|, |b|), or when both lie
  // below absolute in magnitude.
  struct Tolerance {
    double relative;
    double absolute;
  };
  enum class Axis { kDomain, kRange };

  // LayoutGraphWindow(): the graph window below the strip, never of negative height.
  void LayoutGraphWindow(TWindow* graphWindow, int cx, int cy);
  // PaintTitleStrip(): the strip drawn off-screen by the pane's Paint and copied in one blit;
  // the graph window paints everything below it.
  void PaintTitleStrip();
  // DrawTitleStrip(): white, then text at (2, 2) in the 9-point gadget-window font.
  void DrawTitleStrip(HDC dc, const TRect& client, const std::u16string& text);
  // ShowHoverText(): the hints' texts joined with ", "; a changed text is kept and repainted.
  void ShowHoverText(const std::list<MGraph1::HintInfo>& hints, std::u16string& text);
  // PersistInterval(): for the drawer's interval messages, the interval written to the
  // settings when persist is set (y divided by rangeUnitScale); whether it was one of them.
  bool PersistInterval(const MessSys::Message* message, MGraph1::Graph2DDrawer& drawer,
                       bool persist, const IntervalFields& fields);
  // RestoreIntervals(): unbounded axes, the pane's default extents and the stored intervals,
  // y of both in the base unit and shown in the current channel's unit; the defaults without
  // a document.
  void RestoreIntervals(MGraph1::Graph2DDrawer& drawer, const IntervalFields& fields,
                        Extent defaultX, Extent defaultY);
  // FollowExtent(): a new auto-scale extent of one axis when it differs from the drawer's (or
  // when forced); the interval follows when it showed the old extent (or when forced), the
  // settings hold no stored ranges and own allows.
  void FollowExtent(MGraph1::Graph2DDrawer& drawer, Axis axis, Extent next, Tolerance tolerance,
                    bool own, bool force = false);
  static bool SameEnd(double a, double b, Tolerance tolerance);
  // RenderGraph(): the source's graph alone drawn into dc inside r by a free-standing drawer
  // with the source's scales, intervals, texts and look, and the plotters addPlotters gives it.
  void RenderGraph(const MGraph1::Graph2DDrawer& source, HDC dc, HDC attributeDc, const TRect& r,
                   bool copyDomainScale,
                   const std::function<void(MGraph1::Graph2DDrawer&)>& addPlotters);
  // UnitFactor(): the current channel's shown unit per base unit (1000 for millivolts); 1
  // without a document or prefix.
  double UnitFactor();
  // ShowChannelUnits(): the current channel's unit on the drawer's y axis, with the factor
  // from base to shown unit as its rangeUnitScale; the factor.
  double ShowChannelUnits(MGraph1::Graph2DDrawer& drawer);

 private:
  TGadgetWindowFont stripFont_{9};
};

}  // namespace Neuvane
