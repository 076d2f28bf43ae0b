/*
 * Turns window events into drawing and axis control messages into drawer intervals. A paint goes
 * through a back buffer that is kept between paints and filled by the virtual DrawGraph, and a
 * size event leads through LayoutWindow to the drawer's layout. The two-axis template registers
 * itself with both controls at construction, hands their axes to the drawer in SetupWindow, and
 * applies drags, rescalings and auto-scaling in OnMessage. Drags begun but not ended are counted
 * per axis, so that the destructor can end them.
 */
#include "graph/graph_window.h"

#include "graph/graph_messages.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/window.h"

namespace MGraph1 {

DEFINE_RESPONSE_TABLE1(GraphWindowBase, TWindow)
EV_WM_MOUSEMOVE, EV_WM_MOUSELEAVE, EV_WM_RBUTTONDOWN, EV_WM_PAINT, EV_WM_SIZE, EV_WM_ERASEBKGND,
    END_RESPONSE_TABLE;

GraphWindowBase::GraphWindowBase(TWindow* parent, LPCWSTR title, TModule* module, int tag)
    : TWindow(parent, title, module), tag_(tag) {
  // Keeps child windows out of the painted area, so the blit of the whole client rectangle does
  // not cover them.
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

GraphWindowBase::~GraphWindowBase() {
  if (buffer_) DeleteObject(buffer_);
}

void GraphWindowBase::LayoutWindow(const TRect&, bool repaint) {
  if (repaint && GetHandle()) Invalidate(true);
}

void GraphWindowBase::DrawGraph(HDC dc, bool, const TRect& rect) {
  const RECT all = rect;
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

void GraphWindowBase::EvMouseMove(uint, const TPoint&) {
  // TrackMouseEvent reports one leave and then stops, so the request is made once per stay; after
  // a failure the flag stays false and the next move tries again.
  if (trackingArmed_) return;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), HOVER_DEFAULT};
  trackingArmed_ = TrackMouseEvent(&track) != FALSE;
}

void GraphWindowBase::EvMouseLeave() {
  trackingArmed_ = false;
  OnMouseLeave();
}

void GraphWindowBase::EvRButtonDown(uint, const TPoint& point) {
  if (!menuEnabled) return;
  // Mouse points arrive in client coordinates, while the popup is placed in screen coordinates.
  TPoint screen = point;
  ClientToScreen(screen);
  menu.Show(GetHandle(), screen.x, screen.y);
}

void GraphWindowBase::EvPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(GetHandle(), &paint);
  const TRect client = GetClientRect();
  const int width = client.Width();
  const int height = client.Height();
  // A bitmap of the right size is reused, one of another size is dropped here. When no new one can
  // be made or the client area is empty, nothing is drawn, yet EndPaint still runs and validates
  // the region.
  if (buffer_ && (bufferWidth_ != width || bufferHeight_ != height)) {
    DeleteObject(buffer_);
    buffer_ = nullptr;
    bufferWidth_ = bufferHeight_ = -1;
  }
  if (dc && !buffer_ && width > 0 && height > 0) {
    // Takes the window DC's own format, since a colour bitmap can be selected only into a DC of
    // matching format.
    buffer_ = CreateBitmap(width, height, static_cast<UINT>(GetDeviceCaps(dc, PLANES)),
                           static_cast<UINT>(GetDeviceCaps(dc, BITSPIXEL)), nullptr);
    if (buffer_) {
      bufferWidth_ = width;
      bufferHeight_ = height;
    }
  }
  if (dc && buffer_) {
    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
      HGDIOBJ previous = SelectObject(memory, buffer_);
      const RECT all = client;
      // White stays visible in the 5-pixel border that GraphWindow's DrawGraph leaves out.
      FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      DrawGraph(memory, true, client);
      BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
      // The bitmap outlives this DC and is selected again by the next paint, so it has to be
      // released first.
      if (previous) SelectObject(memory, previous);
      DeleteDC(memory);
    }
  }
  EndPaint(GetHandle(), &paint);
}

void GraphWindowBase::EvSize(uint, const TSize& size) {
  // Minimising reports 0 by 0, which keeps the last layout. A size of 300 by 200 gives a
  // GraphWindow's drawer (5, 5, 295, 195).
  if (size.cx != 0 && size.cy != 0) LayoutWindow(TRect(0, 0, size.cx, size.cy), true);
}

// The paint covers the whole client area: nothing to erase, so nothing flickers.
bool GraphWindowBase::EvEraseBkgnd(HDC) { return true; }

// The mouse-move entry here is found before the base table's, so this class's EvMouseMove calls
// GraphWindowBase's itself to keep the leave tracking armed.
template <class T>
DEFINE_RESPONSE_TABLE1(Graph2DWindowBase<T>, GraphWindowBase)
EV_WM_LBUTTONDOWN, EV_WM_LBUTTONUP, EV_WM_MOUSEMOVE, END_RESPONSE_TABLE;

template <class T>
Graph2DWindowBase<T>::Graph2DWindowBase(TWindow* parent, LPCWSTR title, TModule* module, int tag)
    : GraphWindow<T>(parent, title, module, tag) {
  xControl_.reset(MakeDragScaleWindow(this, kDomainAxisControlStyle, DomainAxisId, 0, -1));
  yControl_.reset(MakeDragScaleWindow(this, kRangeAxisControlStyle, RangeAxisId, 0, -1));
  MessSys::MessageReceiver* receiver = this;
  xControl_->AddReceiver(receiver);
  yControl_->AddReceiver(receiver);
  this->SetGraticule(std::make_unique<GraphGraticule>(this->GetDisplayInfo(), xControl_->GetAxis(),
                                                      yControl_->GetAxis()));
}

template <class T>
Graph2DWindowBase<T>::~Graph2DWindowBase() {
  // Leaving the senders first keeps anything the controls still send out of OnMessage during the
  // teardown.
  MessSys::MessageReceiver* receiver = this;
  xControl_->RemoveReceiver(receiver);
  yControl_->RemoveReceiver(receiver);
  for (; pendingDomainEnds_ > 0; --pendingDomainEnds_) this->EndDomainDrag();
  for (; pendingRangeEnds_ > 0; --pendingRangeEnds_) this->EndRangeDrag();
  xControl_.reset();
  yControl_.reset();
}

template <class T>
void Graph2DWindowBase<T>::SetupWindow() {
  // The base call already does a layout, but the axes reach the drawer only after it, so the
  // layout is repeated below.
  GraphWindow<T>::SetupWindow();
  this->SetAxes(xControl_->GetAxis(), yControl_->GetAxis(), xControl_->HasScaleControl(),
                yControl_->HasScaleControl());
  this->LayoutWindow(this->GetClientRect(), false);
  if (!this->HasBeenShown()) {
    this->firstShowDone = true;
    this->OnFirstShow();
  }
}

template <class T>
GraphDragScaleWindow* Graph2DWindowBase<T>::Control(int axisId) const {
  if (axisId == DomainAxisId) return xControl_.get();
  if (axisId == RangeAxisId) return yControl_.get();
  return nullptr;
}

// axisId must name one of the two controls, because the result of Control is used unchecked;
// OnMessage returns earlier for any other id.
template <class T>
void Graph2DWindowBase<T>::ApplyControlInterval(int axisId) {
  double min = 0.0;
  double max = 0.0;
  // A read the control did not answer would store (−DBL_MAX, DBL_MAX) as the interval.
  if (!Control(axisId)->ReadInterval(min, max)) return;
  if (axisId == DomainAxisId) {
    this->ApplyDomain(min, max);
  } else {
    this->ApplyRange(min, max);
  }
}

// The drawer's own handler goes first, and what it takes is not looked at again. An unknown axis
// id or message type gives false.
template <class T>
bool Graph2DWindowBase<T>::OnMessage(const MessSys::Message* message) {
  if (T::OnMessage(message)) return true;
  if (const auto* begin = dynamic_cast<const MsgBeginDrag*>(message)) {
    if (begin->axisId == DomainAxisId) {
      this->BeginDomainDrag();
      ++pendingDomainEnds_;
      return true;
    }
    if (begin->axisId == RangeAxisId) {
      this->BeginRangeDrag();
      ++pendingRangeEnds_;
      return true;
    }
    return false;
  }
  if (const auto* end = dynamic_cast<const MsgEndDrag*>(message)) {
    GraphDragScaleWindow* control = Control(end->axisId);
    if (!control) return false;
    // Without an axis the message counts as handled but changes nothing; a drag still open stays
    // counted.
    if (!control->GetAxis()) return true;
    // An end without a counted begin must not lower the drag count, but its interval is still
    // applied. After two begins and one end, one drag stays pending for the destructor.
    if (end->axisId == DomainAxisId && pendingDomainEnds_ > 0) {
      --pendingDomainEnds_;
      this->EndDomainDrag();
    } else if (end->axisId == RangeAxisId && pendingRangeEnds_ > 0) {
      --pendingRangeEnds_;
      this->EndRangeDrag();
    }
    ApplyControlInterval(end->axisId);
    return true;
  }
  if (const auto* scaling = dynamic_cast<const MsgScalingChanged*>(message)) {
    GraphDragScaleWindow* control = Control(scaling->axisId);
    if (!control) return false;
    if (!control->GetAxis()) return true;
    const bool domain = scaling->axisId == DomainAxisId;
    // Either transform may be null, and the drawer is then not given one. Both go in before the
    // interval is read from the control.
    if (scaling->pixelTransform) {
      if (domain) {
        this->SetDomainPixelTransform(*scaling->pixelTransform);
      } else {
        this->SetRangePixelTransform(*scaling->pixelTransform);
      }
    }
    if (scaling->unitTransform) {
      if (domain) {
        this->SetDomainUnitTransform(*scaling->unitTransform);
      } else {
        this->SetRangeUnitTransform(*scaling->unitTransform);
      }
    }
    ApplyControlInterval(scaling->axisId);
    return true;
  }
  if (const auto* autoScale = dynamic_cast<const MsgAutoScale*>(message)) {
    GraphDragScaleWindow* control = Control(autoScale->axisId);
    if (!control) return false;
    if (!control->GetAxis()) return true;
    double min = 0.0;
    double max = 0.0;
    // The interval comes from the drawer's own extents here; the control is not read, unlike after
    // a drag or a rescaling.
    if (autoScale->axisId == DomainAxisId) {
      this->GetDomainAutoScaleExtent(min, max);
      this->SetDomain(min, max);
    } else {
      this->GetRangeAutoScaleExtent(min, max);
      this->SetRange(min, max);
    }
    return true;
  }
  return false;
}

// The member templates are defined in this file and the header declares these two instantiations
// extern, so a further drawer type needs its own line here.
template class Graph2DWindowBase<HistogramDrawer>;
template class Graph2DWindowBase<Graph2DDrawer>;

HistogramWindow::HistogramWindow(TWindow* parent, TModule* module, int tag)
    : Graph2DWindowBase<HistogramDrawer>(parent, u"histogram", module, tag) {}

Graph2DWindow::Graph2DWindow(TWindow* parent, TModule* module, int tag)
    : Graph2DWindowBase<Graph2DDrawer>(parent, u"XYC Spike Scatter Plot", module, tag) {}

}  // namespace MGraph1
