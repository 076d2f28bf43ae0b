// ScatterPlot: the Discriminator's left pane, one point per stored spike of the current channel
// at (width in ms, height) in its unit's colour, the selected spike larger and black on top. It
// is where the user sorts: the threshold line is dragged to detect again, a drag elsewhere draws
// the lasso a contour unit is made of, a click selects the nearest spike and a right click
// opens the menu that assigns or excludes it. The pane keeps no spikes: it serves the
// document's columns to the graph library. SelectedSpikeData is the one-point source of the
// selected spike.
//
//   auto* scatter = new Neuvane::ScatterPlot;
//   scatter->SetParent(view); scatter->document = doc; scatter->Create();
//   scatter->Refresh();                         // after every analysis or selection change
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/annotation.h"
#include "graph/graph_window.h"
#include "graph/message_system.h"
#include "graph/xyc_plot_data.h"
#include "views/discriminator/graph_core.h"

namespace MGraph1 {
class QueenFreeHand;
class QueenLineH;
class XYCPlotter;
}  // namespace MGraph1

namespace Neuvane {

class ScatterPlot;

// SelectedSpikeData: series 1 of the scatter plot, served by the pane itself.
class SelectedSpikeData : public MGraph1::XYCPlotData {
 public:
  explicit SelectedSpikeData(ScatterPlot* owner) : owner_(owner) {}
  // GetPoints(): the owner's answer for the series; always true.
  bool GetPoints(int series, int* count, int* firstIndex, const float** x, const float** y,
                 const COLORREF** colours, COLORREF* colour, unsigned* flags) override;
  bool HasSeries(int) override { return true; }

 private:
  ScatterPlot* owner_;  // not owned: the pane owns this source
};

class ScatterPlot : public GraphCore,
                    public MGraph1::XYCPlotData,
                    public MGraph1::ClickAnnotation,
                    public MessSys::MessageReceiver {
 public:
  // The queen ids of the threshold line and the lasso.
  static constexpr int kThresholdQueen = 1;
  static constexpr int kLassoQueen = 2;
  // The pane's default extents: widths in ms and heights.
  static constexpr Extent kDefaultX{0.0, 10.0};
  static constexpr Extent kDefaultY{0.0, 1.0};

  ScatterPlot();
  ~ScatterPlot() override;

  // ---- GraphCore ----
  void Refresh() override;
  MGraph1::Graph2DDrawer* GetDrawer() override { return graphWindow_; }

  // ---- the scatter data ----
  // GetPoints(): series 0 every stored spike (widths, heights, colours); any other series the
  // selected spike alone, when it lies on the current channel and is stored.
  bool GetPoints(int series, int* count, int* firstIndex, const float** x, const float** y,
                 const COLORREF** colours, COLORREF* colour, unsigned* flags) override;
  // GetHint(): over series 0 the text of the spike within 20 pixels of the mouse, which
  // becomes the hover spike; empty over nothing.
  bool GetHint(int series, MGraph1::HintInfo* hint, const TRect& plotRect) override;

  // ---- the click annotation ----
  // Draw(): nothing: the click annotation has no picture (the drawer's default would write a
  // reminder into the plot).
  void Draw(HDC, HDC, TRect&, TRect&) override {}
  // OnClick(): a click selects the spike within 20 pixels, unless a lasso is ready; otherwise
  // the selection is cleared.
  bool OnClick(int id, const TRect& plotRect, unsigned keys, const TPoint& down,
               const TPoint& up) override;

  // ---- the receiver ----
  bool OnMessage(const MessSys::Message* message) override;

  // ---- the window ----
  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // RenderToDC(): every spike in its unit's colour as on screen, into r; no strip, threshold
  // line, lasso, hover marker or selected spike.
  void RenderToDC(HDC dc, HDC attributeDc, const TRect& r);

  // UpdateAxes(): the channel's unit on the y axis and extents of twice the data's spread
  // around it, the threshold inside; the intervals follow unless the user moved them.
  void UpdateAxes();
  // BuildContextMenu(): the spike menu for the current channel's units.
  void BuildContextMenu();
  // ClearSpikeSelection(): no spike selected; the Discriminator shows it.
  void ClearSpikeSelection();

  // What the view reads: the lasso (whose lists it empties) and whether it holds a drawn
  // polygon; ready: a polygon of more than 2 points.
  MGraph1::QueenFreeHand& Lasso() const { return *lasso_; }
  bool LassoValid() const { return lassoValid_; }
  bool LassoReady() const;

  MGraph1::Graph2DWindow* GraphWindow() const { return graphWindow_; }
  MGraph1::QueenLineH& ThresholdLine() const { return *thresholdLine_; }
  MGraph1::XYCPlotter& AllSpikesPlotter() const { return *allSpikes_; }
  MGraph1::XYCPlotter& SelectedSpikePlotter() const { return *selectedSpike_; }
  SelectedSpikeData& SelectedData() const { return *selectedData_; }
  const std::u16string& HintText() const { return hintText_; }
  bool HoverValid() const { return hoverValid_; }
  int32_t HoverIndex() const { return hoverIndex_; }
  bool PersistsIntervals() const { return persistIntervals_; }

 protected:
  void EvSize(uint type, const TSize& size);
  void EvPaint();
  bool EvEraseBkgnd(HDC) { return true; }

 private:
  // Where the intervals are kept.
  static const IntervalFields kIntervalFields;

  // The item of the graph window's menu with the id, or null.
  MGraph1::GraphMenuItem* MenuItem(int id);
  // PrepareMenuItem(): an item's text and state just before the menu shows.
  void PrepareMenuItem(int itemId, MGraph1::GraphMenuItemState* state);
  void OnThresholdDropped(double threshold);
  void OnLassoEnded();
  // The current channel's threshold; 0 without a document.
  double StoredThreshold();

  std::unique_ptr<MGraph1::XYCPlotter> allSpikes_;
  std::unique_ptr<MGraph1::XYCPlotter> selectedSpike_;
  MGraph1::Graph2DWindow* graphWindow_ = nullptr;  // a child; deleted first, by the pane
  std::unique_ptr<SelectedSpikeData> selectedData_;
  std::u16string hintText_;
  std::unique_ptr<MGraph1::QueenLineH> thresholdLine_;
  std::unique_ptr<MGraph1::QueenFreeHand> lasso_;
  bool lassoValid_ = false;
  bool thresholdMoved_ = false;
  bool hoverValid_ = false;
  int32_t hoverIndex_ = -1;
  bool persistIntervals_ = false;
  // The menu's items are being prepared (see BuildContextMenu).
  bool preparingMenu_ = false;

  DECLARE_RESPONSE_TABLE(ScatterPlot);
};

}  // namespace Neuvane
