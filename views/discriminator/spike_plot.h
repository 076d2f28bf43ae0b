// SpikePlot: the Discriminator's right pane, the waveform of every stored spike of the current
// channel overlaid in its spike's colour (time in ms from the trigger), the selected spike on
// top in black with a thicker pen. Series 0 of its waveform source is the selected spike and
// series k the stored spike k − 1; every redraw asks the document for every waveform, so
// nothing is cached in the pane. Clicks do nothing.
//
//   auto* spikes = new Neuvane::SpikePlot;
//   spikes->SetParent(view); spikes->document = doc; spikes->Create();
//   spikes->EnsurePlotters(nullptr, count);     // when the spike count changed
//   spikes->Refresh();
#pragma once

#include <string>

#include "graph/annotation.h"
#include "graph/graph_window.h"
#include "graph/message_system.h"
#include "graph/plot_data.h"
#include "views/discriminator/graph_core.h"

namespace Neuvane {

class SpikePlot : public GraphCore,
                  public MGraph1::YCPlotDataEx,
                  public MGraph1::ClickAnnotation,
                  public MessSys::MessageReceiver {
 public:
  // The pane's default extents: time in ms and amplitude.
  static constexpr Extent kDefaultX{-1.0, 1.0};
  static constexpr Extent kDefaultY{-1.0, 1.0};

  SpikePlot();
  ~SpikePlot() override;

  // ---- GraphCore ----
  void Refresh() override;
  MGraph1::Graph2DDrawer* GetDrawer() override { return graphWindow_; }

  // ---- the waveform source ----
  // GetTraceEx(): the waveform of series k from the document, in the document's buffer, which
  // the next request reuses; an empty trace for a spike that is not there.
  bool GetTraceEx(int series, int* count, double* firstX, double* stepX, const float** values,
                  const COLORREF** colours, COLORREF* colour, unsigned* flags) override;

  // ---- the click annotation: clicks do nothing, and it draws nothing ----
  void Draw(HDC, HDC, TRect&, TRect&) override {}
  bool OnClick(int, const TRect&, unsigned, const TPoint&, const TPoint&) override { return false; }

  // ---- the receiver ----
  bool OnMessage(const MessSys::Message* message) override;

  // ---- the window ----
  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // RenderToDC(): every waveform and the selected one on top, as on screen, into r; no strip.
  void RenderToDC(HDC dc, HDC attributeDc, const TRect& r);

  // EnsurePlotters(): n + 1 trace plotters in the drawer (the graph window's when null), one
  // per stored spike and the selected spike's last, so that it is drawn on top. A drawer that
  // holds n + 1 already keeps them; out of memory leaves none.
  void EnsurePlotters(MGraph1::Graph2DDrawer* drawer, int n);
  // UpdateAxes(): the channel's title and unit on the y axis, the window's time extent on x
  // and ±1.1 times the largest height on y; forced, y is set whatever the user did.
  void UpdateAxes(bool force);

  MGraph1::Graph2DWindow* GraphWindow() const { return graphWindow_; }
  const std::u16string& HintText() const { return hintText_; }
  bool FirstPaintPending() const { return firstPaintPending_; }
  bool PersistsIntervals() const { return persistIntervals_; }

 protected:
  void EvSize(uint type, const TSize& size);
  void EvPaint();
  bool EvEraseBkgnd(HDC) { return true; }

 private:
  static const IntervalFields kIntervalFields;

  // The document's stored spike count, 0 without one.
  int SpikeCount() const;

  MGraph1::Graph2DWindow* graphWindow_ = nullptr;  // a child; deleted first, by the pane
  std::u16string hintText_;
  bool firstPaintPending_ = true;
  bool persistIntervals_ = false;

  DECLARE_RESPONSE_TABLE(SpikePlot);
};

}  // namespace Neuvane
