/*
 * Turns an axis control made by the host into an OWL window and passes on what the control reports
 * as messages. Creation runs from the derived Create to the base one, which adopts the control's
 * window, and only then does the object join the control's observers. Callbacks come back through
 * the observer interface, and those that carry news leave through Send as a message built on the
 * stack. Teardown goes the other way: observer, window, control.
 */
#include "graph/drag_scale.h"

#include <cfloat>
#include <cmath>

#include "foundation/qmk_string.h"
#include "graph/axis_factory.h"
#include "graph/graph_messages.h"
#include "platform/com/ole_window.h"

namespace MGraph1 {

CDragScale::CDragScale(TWindow* parent, int style_, int a_, int b_, int id_)
    : TWindow(parent), style(style_), a(a_), b(b_), id(id_) {
  Attr.Id = id_;
}

bool CDragScale::Create() {
  // A repeated call lets go of the earlier control first, so every early return below leaves
  // control null, the state the other methods test for.
  control.Reset();
  IAxisFactory* factory = AxisFactory();
  const HWND parent = Parent ? Parent->GetHandle() : nullptr;
  ComPtr<IAxis> made;
  if (!factory || FAILED(factory->CreateAxisControl(parent, a, b, style, id, made.Out())) || !made)
    return true;
  ComPtr<IOleWindow> window = made.As<IOleWindow>();
  HWND handle = nullptr;
  if (!window || FAILED(window->GetWindow(&handle)) || !handle) return true;
  // The member takes the control only once its window handle is known; a failure before this point
  // releases the control with the local pointer.
  control = std::move(made);
  // The styles asked for before the window existed join those the host gave it.
  const DWORD clipping = Attr.Style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  SetHandle(handle);
  SubclassWindowFunction();
  GetWindowTextTitle();
  // Reads the adopted window's state back into Attr, so the clipping bits had to be saved in a
  // local before this call.
  GetHWndState(true);
  SetFlag(wfAlias | wfFullyCreated);
  if (clipping) ModifyStyle(0, clipping);
  return true;
}

void CDragScale::SetUnitsText(const std::u16string& text) {
  if (control)
    control->SetUnits(nullptr, QMK::String(text.c_str(), static_cast<unsigned>(text.size())).Rep());
}

HRESULT GraphDragScale::OnBeginDrag(int32_t id) {
  const MsgBeginDrag message(id);
  Send(&message);
  return S_OK;
}

HRESULT GraphDragScale::OnEndDrag(int32_t id) {
  const MsgEndDrag message(id);
  Send(&message);
  return S_OK;
}

HRESULT GraphDragScale::OnAutoScale(int32_t) { return S_OK; }

void GraphDragScale::GetInterval(double out[2]) {
  out[0] = 0.0;
  out[1] = 1.0;
}

GraphDragScaleWindow::GraphDragScaleWindow(TWindow* parent, int style_, int id_, int a_, int b_)
    : CDragScale(parent, style_, a_, b_, id_) {}

GraphDragScaleWindow::~GraphDragScaleWindow() {
  // AddRef and Release on this object keep nothing alive, so the control must forget the pointer
  // before the object goes.
  if (observerRegistered && control) control->RemoveObserver(this);
  observerRegistered = false;
  Destroy();
  // The window may go with the control; this object still answers its last messages.
  control.Reset();
}

bool GraphDragScaleWindow::Create() {
  CDragScale::Create();
  if (control && SUCCEEDED(control->AddObserver(this))) observerRegistered = true;
  return true;
}

// The qualified call picks the sender's version; an unqualified one would come straight back here.
HRESULT GraphDragScaleWindow::OnBeginDrag(int32_t id_) { return GraphDragScale::OnBeginDrag(id_); }

HRESULT GraphDragScaleWindow::OnEndDrag(int32_t id_) { return GraphDragScale::OnEndDrag(id_); }

HRESULT GraphDragScaleWindow::OnScalingChanged(int32_t id_, const void*,
                                               const AxisTransform* pixelTransform) {
  // Receivers get factor 1 and offset 0 when there is no control to ask.
  AxisTransform unit{1.0, 0.0};
  if (control) control->GetUnits(&unit, nullptr);
  const MsgScalingChanged message(pixelTransform, &unit, id_);
  Send(&message);
  return S_OK;
}

HRESULT GraphDragScaleWindow::OnAutoScale(int32_t id_) {
  const MsgAutoScale message(id_);
  Send(&message);
  return S_OK;
}

void GraphDragScaleWindow::GetInterval(double out[2]) {
  // The control answers (max, min), callers want (min, max): {5, −2} goes out as {−2, 5}.
  double maxMin[2] = {DBL_MAX, -DBL_MAX};
  if (control) control->GetInterval(maxMin);
  out[0] = maxMin[1];
  out[1] = maxMin[0];
}

// Writes min and max only on success. {3, −1} passes with width 4; {2, 2} fails, and so does a NaN
// end, because the comparison is negated.
bool GraphDragScaleWindow::ReadInterval(double& min, double& max) {
  double maxMin[2] = {DBL_MAX, -DBL_MAX};
  if (!control || FAILED(control->GetInterval(maxMin))) return false;
  // The untouched pair, (DBL_MAX, −DBL_MAX), fails the width test too.
  if (!(maxMin[1] < maxMin[0]) || !std::isfinite(maxMin[0] - maxMin[1])) return false;
  min = maxMin[1];
  max = maxMin[0];
  return true;
}

GraphDragScaleWindow* MakeDragScaleWindow(TWindow* parent, int style, int id, int a, int b) {
  auto* window = new GraphDragScaleWindow(parent, style, id, a, b);
  window->EnableAutoCreate();
  // Set before the window exists; CDragScale::Create puts these bits on the adopted window.
  window->Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return window;
}

}  // namespace MGraph1
