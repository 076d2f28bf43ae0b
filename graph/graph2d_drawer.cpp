#include "graph/graph2d_drawer.h"

#include "graph/axis_factory.h"
#include "platform/owl/window.h"

namespace MGraph1 {

Graph2DDrawer::Graph2DDrawer() { Construct(kFreeStandingAxis); }

Graph2DDrawer::Graph2DDrawer(TWindow* owner) {
  ownerWindow = owner;
  Construct(kWindowAxis);
}

void Graph2DDrawer::Construct(int creationArgument) {
  // Auto-scaling of y starts symmetric about 0, of x at [0, 1].
  range_.extentMin = -1.0;
  domainPixelTransform_ = std::make_unique<AxisTransform>();
  rangePixelTransform_ = std::make_unique<AxisTransform>();
  domainUnitTransform = std::make_unique<AxisTransform>();
  rangeUnitTransform = std::make_unique<AxisTransform>();
  ComPtr<IAxis> x;
  ComPtr<IAxis> y;
  if (IAxisFactory* factory = AxisFactory()) {
    if (FAILED(factory->CreateAxis(0, creationArgument, kDomainAxisStyle, x.Out()))) x.Reset();
    if (FAILED(factory->CreateAxis(0, creationArgument, kRangeAxisStyle, y.Out()))) y.Reset();
  }
  SetAxes(x.Get(), y.Get(), false, false);
}

Graph2DDrawer::~Graph2DDrawer() = default;

void Graph2DDrawer::Invalidate() {
  if (ownerWindow && ownerWindow->GetHandle()) ownerWindow->Invalidate(true);
}

int Graph2DDrawer::WindowId() const { return ownerWindow ? ownerWindow->Attr.Id : 0; }

void Graph2DDrawer::GetPlotRect(TRect& out, const TRect& client) const {
  using platform::owl::AddSaturated;
  out = TRect(AddSaturated(client.left, leftMargin_), client.top, client.right,
              AddSaturated(client.bottom, -int64_t{bottomMargin_}));
  if (out.right < AddSaturated(out.left, 1)) out.right = AddSaturated(out.left, 1);
  if (out.top > AddSaturated(out.bottom, -1)) out.top = AddSaturated(out.bottom, -1);
}

void Graph2DDrawer::GetClipRect(TRect& out, const TRect& client) const { out = client; }

void Graph2DDrawer::AddMouseReceiver(MessSys::MessageReceiver* receiver) {
  mouseSender_.AddReceiver(receiver);
}
void Graph2DDrawer::RemoveMouseReceiver(MessSys::MessageReceiver* receiver) {
  mouseSender_.RemoveReceiver(receiver);
}
void Graph2DDrawer::AddRedrawReceiver(MessSys::MessageReceiver* receiver) {
  redrawSender_.AddReceiver(receiver);
}
void Graph2DDrawer::RemoveRedrawReceiver(MessSys::MessageReceiver* receiver) {
  redrawSender_.RemoveReceiver(receiver);
}
void Graph2DDrawer::AddScaleReceiver(MessSys::MessageReceiver* receiver) {
  scaleSender_.AddReceiver(receiver);
}
void Graph2DDrawer::RemoveScaleReceiver(MessSys::MessageReceiver* receiver) {
  scaleSender_.RemoveReceiver(receiver);
}

// No drawers are placed inside yet: plotters, annotations and queens come with the
// two-dimensional drawer.
void Graph2DDrawer::SetInnerDomain(double, double) {}
void Graph2DDrawer::SetInnerRange(double, double) {}
void Graph2DDrawer::MarkPlottersDirty() {}
void Graph2DDrawer::SetInnerPixelSize(int, int) {}

}  // namespace MGraph1
