// Graph2DDrawer's painting: through the back buffer on screen, directly for printing and
// copies, and the content both share.
#include "graph/annotation.h"
#include "graph/graph2d_drawer.h"
#include "graph/graph_messages.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {
namespace {

// DrawWithChain(): Draw with fresh copies of the plot rectangle, the drawer's chain with the
// clip rectangle, then its overlay.
void DrawWithChain(GraphDrawer& drawer, HDC dc, HDC attributeDc, const TRect& plotRect,
                   const TRect& clipRect) {
  // Draw takes its rectangles by reference and may change them; the copies keep plotRect intact
  // for the chain and the overlay.
  TRect a = plotRect;
  TRect b = plotRect;
  drawer.Draw(dc, attributeDc, a, b);
  if (drawer.next) drawer.next->ChainedDraw(dc, attributeDc, plotRect, clipRect);
  TRect c = plotRect;
  drawer.DrawOverlay(dc, attributeDc, plotRect, c);
}

// The viewport origin moved so that client coordinates land in a buffer of the client
// rectangle, for a scope.
class ClientOrigin {
 public:
  ClientOrigin(HDC dc, const TRect& client) : dc_(dc) {
    // With a client rectangle starting at 20, 10, the client point 20, 10 lands on 0, 0 of the
    // buffer. The old origin is saved here and put back by the destructor, so drawing after the
    // scope is not shifted.
    SetViewportOrgEx(dc_, -client.left, -client.top, &previous_);
  }
  ~ClientOrigin() { SetViewportOrgEx(dc_, previous_.x, previous_.y, nullptr); }
  ClientOrigin(const ClientOrigin&) = delete;
  ClientOrigin& operator=(const ClientOrigin&) = delete;

 private:
  HDC dc_;
  POINT previous_{0, 0};
};

// False when the axis does not offer IAxisTicks or cannot give its rectangle; the callers then
// draw neither axis.
bool AxisRect(const ComPtr<IAxis>& axis, RECT& out) {
  ComPtr<IAxisTicks> ticks = axis.As<IAxisTicks>();
  return ticks && SUCCEEDED(ticks->GetRect(&out));
}

}  // namespace

// Both axes must carry the flag. If one is missing, or its flags cannot be read, the answer is
// false for the pair.
bool Graph2DDrawer::DrawsAxesItself() const {
  ComPtr<IAxis> x = domainAxis.As<IAxis>();
  ComPtr<IAxis> y = rangeAxis.As<IAxis>();
  int32_t xFlags = 0;
  int32_t yFlags = 0;
  return x && y && SUCCEEDED(x->GetFlags2(&xFlags)) && SUCCEEDED(y->GetFlags2(&yFlags)) &&
         (xFlags & kAxisFlags2DrawnByDrawer) && (yFlags & kAxisFlags2DrawnByDrawer);
}

// The bitmap must not be selected into a DC at this point, since GDI does not delete a selected
// one; Paint deselects it before it returns.
void Graph2DDrawer::DeleteBackBuffer() {
  if (backBuffer_) DeleteObject(backBuffer_);
  backBuffer_ = nullptr;
  backBufferWidth_ = backBufferHeight_ = 0;
}

void Graph2DDrawer::DrawQueens(HDC dc, HDC attributeDc, const TRect& plotRect,
                               const TRect& clipRect) {
  if (queenController) DrawWithChain(*queenController, dc, attributeDc, plotRect, clipRect);
}

void Graph2DDrawer::DrawPlotters(HDC dc, HDC attributeDc, const TRect& plotRect,
                                 const TRect& clipRect) {
  for (size_t i = 0; i < plotters.size(); ++i) {
    GraphDrawer& plotter = *plotters[i].drawer;
    if (plotter.visible) DrawWithChain(plotter, dc, attributeDc, plotRect, clipRect);
  }
}

// Annotations are drawn without a test of visible, which DrawPlotters does make.
void Graph2DDrawer::DrawAnnotations(HDC dc, HDC attributeDc, const TRect& plotRect,
                                    const TRect& clipRect) {
  for (size_t i = 0; i < annotations_.size(); ++i)
    DrawWithChain(*annotations_[i].drawer, dc, attributeDc, plotRect, clipRect);
}

// The part shared by screen and print: background, axes, grid, frame and plotters. Queens and
// annotations are left to the callers, so on screen they can move without the buffer being
// redrawn.
void Graph2DDrawer::DrawContent(HDC dc, HDC attributeDc, bool erase, const TRect& rect) {
  if (!firstShowDone) {
    // Set before the call, so a nested draw would not start the first show again, and a SetMinSpan
    // made from OnFirstShow already reaches the axis.
    firstShowDone = true;
    OnFirstShow();
  }
  if (erase) {
    const RECT all = rect;
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  TRect plot;
  TRect clip;
  GetPlotRect(plot, rect);
  GetClipRect(clip, rect);
  RECT xRect{};
  RECT yRect{};
  if (DrawsAxesItself() && AxisRect(domainAxis, xRect) && AxisRect(rangeAxis, yRect)) {
    // The axes draw at the client positions given to them in Layout, while the plot here is
    // computed from rect; the shifted origin brings the two together.
    const ClientOrigin origin(dc, clientRect);
    domainAxis->Draw(dc, nullptr, kAxisDrawAll);
    rangeAxis->Draw(dc, nullptr, kAxisDrawAll);
  }
  if (displayInfo_.showGraticule) {
    graticule_->displayInfo = displayInfo_;
    // While an axis is dragged its grid stays where the drag began.
    IAxis* x =
        domain_.dragCount > 0 && domain_.snapshot ? domain_.snapshot.Get() : domainAxis.Get();
    IAxis* y = range_.dragCount > 0 && range_.snapshot ? range_.snapshot.Get() : rangeAxis.Get();
    graticule_->SetAxes(x, y);
    graticule_->rectangle = plot;
    graticule_->Draw(dc, attributeDc, nullptr);
  }
  // The frame with the DC's current pen: the left edge down, then the bottom to the right.
  MoveToEx(dc, plot.left, plot.top, nullptr);
  // LineTo leaves out its end point. For a plot 50, 0, 400, 270 the left edge covers rows 0 to
  // 268, and the second line starts in row 269 and ends at column 399, the last one inside.
  LineTo(dc, plot.left, plot.bottom - 1);
  LineTo(dc, plot.right, plot.bottom - 1);
  DrawPlotters(dc, attributeDc, plot, clip);
}

// Brings the back buffer up to date if needed, copies it, then draws queens and annotations on
// top. An empty rectangle returns before the begin message, so begin and end messages stay paired.
void Graph2DDrawer::Paint(HDC dc, bool erase, const TRect& rect) {
  const int width = rect.Width();
  const int height = rect.Height();
  if (width < 1 || height < 1) return;
  const bool drawsAxes = DrawsAxesItself();
  HDC memory = CreateCompatibleDC(dc);
  TRect plot;
  TRect clip;
  GetPlotRect(plot, rect);
  GetClipRect(clip, rect);
  RedrawInfo info;
  info.width = width;
  info.height = height;
  info.plotRect = plot;
  GetDomain(info.domainMin, info.domainMax);
  GetRange(info.rangeMin, info.rangeMax);
  // Sent before the dirty checks, so changes that a receiver makes to the plotters now are seen by
  // this same paint. The info is a local, valid only while Send runs.
  const MsgGraph2DDrawerNotifyBeginRedraw begin(WindowId(), &info);
  redrawSender_.Send(&begin);

  // The copy below paints over any markers left on the window, so the annotations have to forget
  // them before they are drawn again.
  for (const DrawerEntry& entry : annotations_)
    if (auto* annotation = dynamic_cast<Annotation*>(entry.drawer)) annotation->ResetMarker();

  if (backBuffer_ && (backBufferWidth_ != width || backBufferHeight_ != height)) DeleteBackBuffer();
  if (!backBuffer_) {
    // Planes and colour depth come from the target DC, so that the bitmap fits the memory DC made
    // from it.
    backBuffer_ = CreateBitmap(width, height, static_cast<UINT>(GetDeviceCaps(dc, PLANES)),
                               static_cast<UINT>(GetDeviceCaps(dc, BITSPIXEL)), nullptr);
    if (backBuffer_) {
      backBufferWidth_ = width;
      backBufferHeight_ = height;
    }
    // A new bitmap has no defined content and must be drawn before it is copied.
    backBufferDirty_ = true;
  }
  bool redraw = backBufferDirty_;
  if (!redraw) {
    for (int i = 0; i < GetPlotterCount(); ++i) {
      Plotter* plotter = GetPlotter(i);
      if (!plotter || !plotter->visible) continue;
      // IsDirty also sets the member, which stays set for the next paint if there is no memory DC
      // or buffer to draw into; redraw is lost on return.
      if (plotter->IsDirty()) redraw = backBufferDirty_ = true;
      if (plotter->HasDataChanged()) redraw = true;
    }
  }
  // Selected whether or not it is redrawn: a reused buffer is what gets copied.
  HGDIOBJ previous = backBuffer_ && memory ? SelectObject(memory, backBuffer_) : nullptr;
  if (memory && backBuffer_) {
    if (redraw) {
      // The buffer has its own origin: a rect of 20, 10, 420, 310 is drawn as 0, 0, 400, 300, and
      // BitBlt puts it back at 20, 10.
      DrawContent(memory, memory, erase, TRect(0, 0, width, height));
      backBufferDirty_ = false;
    } else if (drawsAxes && (domain_.dragCount > 0 || range_.dragCount > 0)) {
      // The dragged axis follows the mouse while the rest of the buffer stays.
      RECT xRect{};
      RECT yRect{};
      if (AxisRect(domainAxis, xRect) && AxisRect(rangeAxis, yRect)) {
        const ClientOrigin origin(memory, clientRect);
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        if (domain_.dragCount > 0) {
          // The strip is whitened first, or the labels of the previous position would remain under
          // the new ones.
          FillRect(memory, &xRect, white);
          domainAxis->Draw(memory, nullptr, kAxisDrawAll);
        }
        if (range_.dragCount > 0) {
          FillRect(memory, &yRect, white);
          rangeAxis->Draw(memory, nullptr, kAxisDrawAll);
        }
      }
    }
    BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
  }
  // Takes the bitmap out before the DC goes, so that the next paint can select or delete it.
  if (previous) SelectObject(memory, previous);
  if (memory) DeleteDC(memory);

  // Drawn straight on the target after the copy, so they never become part of the buffer. This and
  // the end message also happen when no buffer could be made.
  DrawQueens(dc, dc, plot, clip);
  DrawAnnotations(dc, dc, plot, clip);
  const MsgGraph2DDrawerNotifyEndRedraw end(WindowId());
  redrawSender_.Send(&end);
}

// Draws without the back buffer and without the redraw messages. Layout leaves the axes and pixel
// transforms set for rect when this returns, so drawing in another rectangle needs a new Layout.
void Graph2DDrawer::PaintDirect(HDC dc, HDC attributeDc, const TRect& rect) {
  Layout(rect, false);
  const bool axes = domainAxis && rangeAxis;
  if (axes) {
    domainAxis->Draw(dc, attributeDc, 0);
    rangeAxis->Draw(dc, attributeDc, 0);
  }
  DrawContent(dc, attributeDc, true, rect);
  TRect plot;
  TRect clip;
  GetPlotRect(plot, rect);
  GetClipRect(clip, rect);
  DrawQueens(dc, attributeDc, plot, clip);
  DrawAnnotations(dc, attributeDc, plot, clip);
  // Drawn after DrawContent, whose erase whitens the whole rectangle and covers what was drawn
  // there before.
  if (axes) {
    domainAxis->Draw(dc, attributeDc, 0);
    rangeAxis->Draw(dc, attributeDc, 0);
  }
}

}  // namespace MGraph1
