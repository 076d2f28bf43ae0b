// The graph windows: OWL child windows that show a drawer on screen. GraphWindowBase paints
// through a window-sized back buffer, tracks when the mouse leaves and opens the graph menu on
// a right click; GraphWindow<T> is also the drawer T (its owner window is itself) and gives it
// the client area less 5 pixels each side; Graph2DWindowBase<T> adds the two axis controls
// (drag_scale.h) whose drags and rescalings become the drawer's intervals. The histogram panes
// show a HistogramWindow, the Discriminator's panes a Graph2DWindow.
//
//   auto* graph = new MGraph1::HistogramWindow(pane, module, 0);
//   graph->menuEnabled = true;
//   graph->Create();             // makes the axis controls and hands their axes to the drawer
#pragma once

#include <memory>

#include "graph/drag_scale.h"
#include "graph/graph2d_drawer.h"
#include "graph/graph_menu.h"
#include "graph/histogram_drawer.h"
#include "platform/owl/window.h"

namespace MGraph1 {

class GraphWindowBase : public TWindow {
 public:
  GraphWindowBase(TWindow* parent, LPCWSTR title, TModule* module, int tag);
  ~GraphWindowBase() override;

  // LayoutWindow(): the window's own layout for a client rectangle (a name apart from the
  // drawer's Layout, whose relayouts must not come through here). Here: a repaint when asked.
  virtual void LayoutWindow(const TRect& client, bool repaint);
  // DrawGraph(): the content of the back buffer; here the light grey stock brush.
  virtual void DrawGraph(HDC dc, bool erase, const TRect& rect);
  // OnMouseLeave(): the mouse left the window; nothing here.
  virtual void OnMouseLeave() {}

  int Tag() const { return tag_; }
  bool MouseTrackingArmed() const { return trackingArmed_; }

  GraphMenu menu;
  // A right click opens the menu only when set.
  bool menuEnabled = false;

 protected:
  void EvMouseMove(uint keys, const TPoint& point);
  void EvMouseLeave();
  void EvRButtonDown(uint keys, const TPoint& point);
  void EvPaint();
  void EvSize(uint type, const TSize& size);
  bool EvEraseBkgnd(HDC dc);

  int insetLeft_ = 5;
  int insetTop_ = 5;
  int insetRight_ = 5;
  int insetBottom_ = 5;

 private:
  bool trackingArmed_ = false;
  int tag_;
  HBITMAP buffer_ = nullptr;
  int bufferWidth_ = -1;
  int bufferHeight_ = -1;

  DECLARE_RESPONSE_TABLE(GraphWindowBase);
};

// GraphWindow<T>: a graph window that is its own drawer.
template <class T>
class GraphWindow : public GraphWindowBase, public T {
 public:
  GraphWindow(TWindow* parent, LPCWSTR title, TModule* module, int tag)
      : GraphWindowBase(parent, title, module, tag), T(static_cast<TWindow*>(this)) {}

  // SetupWindow(): OWL's, then the layout of the client rectangle.
  void SetupWindow() override {
    GraphWindowBase::SetupWindow();
    LayoutWindow(GetClientRect(), false);
  }
  // LayoutWindow(): the drawer gets the client rectangle less the insets, unless that would be
  // negative in width or height.
  void LayoutWindow(const TRect& client, bool repaint) override {
    GraphWindowBase::LayoutWindow(client, repaint);
    const TRect inner(client.left + insetLeft_, client.top + insetTop_, client.right - insetRight_,
                      client.bottom - insetBottom_);
    if (inner.Width() < 0 || inner.Height() < 0) return;
    this->clientRect = inner;
    T::Layout(inner, true);
  }
  // DrawGraph(): the drawer's paint of the rectangle less the insets.
  void DrawGraph(HDC dc, bool erase, const TRect& rect) override {
    const TRect inner(rect.left + insetLeft_, rect.top + insetTop_, rect.right - insetRight_,
                      rect.bottom - insetBottom_);
    T::Paint(dc, erase, inner);
  }
  // OnMouseLeave(): for the window and the drawer alike, MouseLeaveMsg on the mouse sender.
  void OnMouseLeave() override { T::OnMouseLeave(); }
};

// Graph2DWindowBase<T>: a graph window with its two axis controls.
template <class T>
class Graph2DWindowBase : public GraphWindow<T> {
 public:
  Graph2DWindowBase(TWindow* parent, LPCWSTR title, TModule* module, int tag);
  // The drawer leaves the controls' senders, the drags still open are ended, the controls go.
  ~Graph2DWindowBase() override;

  // SetupWindow(): the controls are made with the window, their axes go to the drawer, and the
  // drawer is shown for the first time.
  void SetupWindow() override;
  // OnMessage(): what the axis controls report (and for a histogram, first its style menu).
  bool OnMessage(const MessSys::Message* message) override;

  GraphDragScaleWindow* DomainControl() const { return xControl_.get(); }
  GraphDragScaleWindow* RangeControl() const { return yControl_.get(); }

 protected:
  void EvLButtonDown(uint keys, const TPoint& point) { this->HandleMouseDown(keys, point); }
  void EvLButtonUp(uint keys, const TPoint& point) { this->HandleMouseUp(keys, point); }
  void EvMouseMove(uint keys, const TPoint& point) {
    GraphWindowBase::EvMouseMove(keys, point);
    this->HandleMouseMove(point);
  }

 private:
  // The control of an axis id (100, 101), or null for another id.
  GraphDragScaleWindow* Control(int axisId) const;
  // ApplyControlInterval(): the control's interval as the drawer's, when it answered one.
  void ApplyControlInterval(int axisId);

  std::unique_ptr<GraphDragScaleWindow> xControl_;
  std::unique_ptr<GraphDragScaleWindow> yControl_;
  // One per drag begun and not yet ended: each lowers its axis's drag count when it goes.
  int pendingDomainEnds_ = 0;
  int pendingRangeEnds_ = 0;

  DECLARE_RESPONSE_TABLE(Graph2DWindowBase);
};

extern template class Graph2DWindowBase<HistogramDrawer>;
extern template class Graph2DWindowBase<Graph2DDrawer>;

// The graph window of a histogram pane, titled "histogram".
class HistogramWindow final : public Graph2DWindowBase<HistogramDrawer> {
 public:
  HistogramWindow(TWindow* parent, TModule* module, int tag);
};

// The graph window of the Discriminator's panes, titled "XYC Spike Scatter Plot".
class Graph2DWindow final : public Graph2DWindowBase<Graph2DDrawer> {
 public:
  Graph2DWindow(TWindow* parent, TModule* module, int tag);
};

}  // namespace MGraph1
