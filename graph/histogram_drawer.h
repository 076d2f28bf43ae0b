// HistogramDrawer: the two-dimensional drawer of the histogram views. It keeps the bin size of
// its bin plotters in step with the narrowest x interval, offers the six bin styles as graph
// menu items and switches the style when one is chosen.
//
//   MGraph1::HistogramDrawer drawer;       // bin size 5.5 until the view sets its own
//   drawer.AddPlotter(&binPlotter, false);
//   drawer.SetBinSize(0.005);
//   drawer.AddStyleMenuItems(window.menu);
#pragma once

#include "graph/graph2d_drawer.h"

namespace MGraph1 {

class BinPlotter;
class GraphMenu;

class HistogramDrawer : public Graph2DDrawer {
 public:
  // Free-standing (print and copy renderers) or in a histogram window; both end with the bin
  // size 5.5.
  HistogramDrawer();
  explicit HistogramDrawer(TWindow* owner);
  ~HistogramDrawer() override;

  // OnFirstShow(): the y axis ticks whole numbers (flags 1, bit 1): the bins count spikes.
  void OnFirstShow() override;
  // AddPlotter(): a bin plotter first gets the bin size (the narrowest x interval).
  bool AddPlotter(Plotter* plotter, bool owned) override;
  // OnMessage(): the style items of the graph menu: their check marks before it opens, the
  // new style when one is chosen. Not handled without a bin plotter.
  bool OnMessage(const MessSys::Message* message) override;
  // SetBinSize(): the narrowest x interval and every bin plotter's bin size. A size that is
  // not a positive number (it comes from a host message) changes nothing.
  virtual void SetBinSize(double size);  // 67

  // AddStyleMenuItems(): the six styles, with the drawer as their receiver, when it holds a
  // bin plotter.
  void AddStyleMenuItems(GraphMenu& menu);

 private:
  // The first bin plotter of the list, or null.
  BinPlotter* FirstBinPlotter();
};

}  // namespace MGraph1
