/*
 * Puts a plain HostAxis into a child window and lets the mouse change its interval. Settings,
 * measuring and drawing go on to the plain axis, while the window, the drag state and the observer
 * list are kept here. Window messages reach the control through a pointer in the window's extra
 * bytes; a left drag scrolls and a right drag stretches. Each drag step goes through
 * SetInterval(), the same way as an outside call, so the window is repainted and the observers
 * hear the new scaling. The control and its window may end in either order, and each end unlinks
 * the other.
 */
#include "host/axis_control.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/window.h"

namespace Kymora {
namespace {

constexpr char16_t kControlClass[] = u"KymoraAxisControl";
// A right drag of this many pixels halves (or doubles) the span.
constexpr double kStretchPixelsPerHalving = 100.0;

bool RegisterControlClass() {
  WNDCLASSEXW existing{};
  // Registering the same class twice fails, so a class that is already there counts as success.
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(nullptr, kControlClass, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // Without this style Windows sends no WM_LBUTTONDBLCLK, and the double click that asks for auto
  // scaling would arrive as two presses.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return HostAxisControl::Dispatch(hwnd, message, wParam, lParam);
  };
  // Room for one pointer, the control's, at offset 0. It starts as zero, which Dispatch() takes as
  // not linked.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kControlClass;
  return RegisterClassExW(&wc) != 0;
}

// The macros keep the sign: while the mouse is captured, positions left of or above the window are
// negative.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

HRESULT HostAxisControl::Make(HWND parent, int32_t a, int32_t b, int32_t style, int32_t id,
                              IAxis** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!parent || !IsWindow(parent)) return E_INVALIDARG;
  if (!RegisterControlClass()) return E_FAIL;
  try {
    // From here on the smart pointers own both objects, so the early returns and a failed
    // allocation release them.
    ComPtr<IAxis> control = ComPtr<IAxis>::Adopt(Create(a, b, id));
    auto* self = static_cast<HostAxisControl*>(control.Get());
    self->axis_ = ComPtr<IAxis>::Adopt(HostAxis::Make(a, style));
    self->plain_ = static_cast<HostAxis*>(self->axis_.Get());
    // The window has no size until SetRect() moves it. Messages sent during its creation find no
    // control yet and get the default handling.
    const HWND window =
        CreateWindowExW(0, kControlClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (!window) return E_FAIL;
    self->window_ = window;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(self));
    *out = control.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HostAxisControl::~HostAxisControl() {
  if (const HWND window = window_) {
    // Unlinked first: the window's last messages find no control.
    window_ = nullptr;
    SetWindowLongPtrW(window, 0, 0);
    // DestroyWindow() works only on the thread that created the window, so the last reference has
    // to be released there.
    DestroyWindow(window);
  }
  for (IDragScaleObserver* observer : observers_) observer->Release();
}

// The class name is checked before the extra bytes are read, since another class may keep
// something else there or have none. The result is null for a foreign window and for one already
// unlinked, and it carries no reference.
HostAxisControl* HostAxisControl::FromWindow(HWND hwnd) {
  char16_t name[32] = {};
  if (!hwnd || !GetClassNameW(hwnd, name, 32) || std::u16string_view(name) != kControlClass)
    return nullptr;
  return reinterpret_cast<HostAxisControl*>(GetWindowLongPtrW(hwnd, 0));
}

LRESULT HostAxisControl::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<HostAxisControl*>(GetWindowLongPtrW(hwnd, 0));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // This is the last message a window gets. WM_DESTROY came before it and went through Handle(),
  // so a running drag has already been ended and reported.
  if (message == WM_NCDESTROY) {
    // Destroyed with its parent: the control stays, without a window.
    SetWindowLongPtrW(hwnd, 0, 0);
    self->window_ = nullptr;
    self->drag_ = Drag::kNone;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // An observer may drop the last reference while the message is handled.
  const ComPtr<IAxis> keep(static_cast<IAxis*>(self));
  return self->Handle(message, wParam, lParam);
}

LRESULT HostAxisControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole window
    case WM_LBUTTONDOWN:
      BeginDrag(Drag::kScroll, PointOf(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      BeginDrag(Drag::kStretch, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (drag_ != Drag::kNone) DragTo(PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      // Only the button that started the drag ends it; letting go of the left button during a
      // right drag changes nothing.
      if (drag_ == Drag::kScroll) EndDrag();
      return 0;
    case WM_RBUTTONUP:
      if (drag_ == Drag::kStretch) EndDrag();
      return 0;
    case WM_LBUTTONDBLCLK:
      // Ends a right drag that may still be running. The first click's own drag ended with its
      // button release, and the release after the double click finds no drag.
      EndDrag();
      Tell([this](IDragScaleObserver* o) { o->OnAutoScale(id_); });
      return 0;
    case WM_CAPTURECHANGED:
      // The message names the window that now gets the capture. If it is another one, or none, no
      // more moves can be relied on and the drag ends.
      if (reinterpret_cast<HWND>(lParam) != window_) EndDrag();
      return 0;
    case WM_DESTROY:
      EndDrag();
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void HostAxisControl::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (dc) {
    RECT client{};
    GetClientRect(window_, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The axis draws in its rectangle, in the parent's coordinates: the window sits on it.
    RECT rect{};
    plain_->GetRect(&rect);
    POINT previous{0, 0};
    // With the rectangle at (40, 200) the origin becomes (-40, -200), so what the axis draws at
    // (40, 200) appears at the window's corner.
    SetViewportOrgEx(dc, -rect.left, -rect.top, &previous);
    plain_->Draw(dc, nullptr, kAxisDrawAll);
    SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
  }
  EndPaint(window_, &paint);
}

void HostAxisControl::BeginDrag(Drag kind, POINT at) {
  // A second button pressed during a drag is ignored, so the first drag keeps its start values.
  if (drag_ != Drag::kNone || !window_) return;
  drag_ = kind;
  press_ = at;
  // Each move is worked out from the interval at the press, not from the previous move, so
  // rounding does not add up and returning to the press point restores the interval.
  pressMin_ = plain_->Min();
  pressMax_ = plain_->Max();
  // With the capture, moves and the button release arrive even when the mouse has left the window.
  SetCapture(window_);
  Tell([this](IDragScaleObserver* o) { o->OnBeginDrag(id_); });
}

void HostAxisControl::DragTo(POINT at) {
  RECT rect{};
  plain_->GetRect(&rect);
  const bool horizontal = plain_->IsHorizontal();
  const double length = horizontal ? static_cast<double>(rect.right) - rect.left
                                   : static_cast<double>(rect.bottom) - rect.top;
  // An axis without length has no scale to drag by, and the divisions below need one.
  if (!(length > 0.0)) return;
  const double span = pressMax_ - pressMin_;
  if (drag_ == Drag::kScroll) {
    // The value under the mouse follows it; y grows upwards.
    const double pixels =
        horizontal ? -(static_cast<double>(at.x) - press_.x) : static_cast<double>(at.y) - press_.y;
    // With [0, 100] on 200 pixels, a drag 20 to the right gives a shift of -10 and the interval
    // [-10, 90]. The value 25, pressed at pixel 50, is then at pixel 70, still under the mouse.
    const double shift = pixels * span / length;
    SetDragged(pressMin_ + shift, pressMax_ + shift);
    return;
  }
  // Stretched about the press point: right (x) or up (y) narrows the interval.
  const double pixels =
      horizontal ? static_cast<double>(at.x) - press_.x : static_cast<double>(press_.y) - at.y;
  double stretched = span / std::exp2(pixels / kStretchPixelsPerHalving);
  // The minimum span is applied first and the width of the bounds second, so the bounds win if the
  // two conflict. Bounds at their defaults have an infinite width and set no limit.
  stretched = std::max(stretched, plain_->MinSpan().first);
  const auto [boundsMin, boundsMax] = plain_->Bounds();
  if (std::isfinite(boundsMax - boundsMin)) stretched = std::min(stretched, boundsMax - boundsMin);
  if (horizontal) {
    // t is the press point's share of the length, and the value there stays in place. Pressed at
    // pixel 50 of 200 on [0, 100], t is 0.25 and the value 25. A drag of 100 to the right halves
    // the span to 50 and gives [12.5, 62.5], with 25 still at pixel 50.
    const double t = press_.x / length;
    const double anchored = pressMin_ + t * span;
    SetDragged(anchored - t * stretched, anchored - t * stretched + stretched);
  } else {
    // Here t counts from the top, where the maximum is, so the upper end is found first and the
    // lower one follows from the span.
    const double t = press_.y / length;
    const double anchored = pressMax_ - t * span;
    SetDragged(anchored + t * stretched - stretched, anchored + t * stretched);
  }
}

void HostAxisControl::SetDragged(double min, double max) {
  const auto [boundsMin, boundsMax] = plain_->Bounds();
  const double span = max - min;
  if (!std::isfinite(span) || !(span > 0.0)) return;
  // An interval as wide as the bounds or wider becomes the bounds. A narrower one is moved inside
  // with its span kept: [-10, 40] within [0, 100] becomes [0, 50].
  if (std::isfinite(boundsMax - boundsMin) && span >= boundsMax - boundsMin) {
    min = boundsMin;
    max = boundsMax;
  } else if (min < boundsMin) {
    max = boundsMin + span;
    min = boundsMin;
  } else if (max > boundsMax) {
    min = boundsMax - span;
    max = boundsMax;
  }
  const double maxMin[2] = {max, min};
  SetInterval(maxMin);
}

void HostAxisControl::EndDrag() {
  if (drag_ == Drag::kNone) return;
  // Cleared first: releasing the capture comes back here as WM_CAPTURECHANGED.
  drag_ = Drag::kNone;
  if (window_ && GetCapture() == window_) ReleaseCapture();
  Tell([this](IDragScaleObserver* o) { o->OnEndDrag(id_); });
}

void HostAxisControl::ReportScaling() {
  AxisTransform pixel{1.0, 0.0};
  // The observers get a pointer to this local value, which is valid only during the call.
  plain_->GetPixelTransform(nullptr, &pixel);
  Tell([this, &pixel](IDragScaleObserver* o) { o->OnScalingChanged(id_, nullptr, &pixel); });
}

template <class Call>
void HostAxisControl::Tell(const Call& call) {
  // Works on a copy because an observer may add or remove observers while it is called. The extra
  // references keep the copied pointers valid until the loop is over. One added meanwhile is first
  // called the next time.
  const std::vector<IDragScaleObserver*> copy = observers_;
  for (IDragScaleObserver* observer : copy) observer->AddRef();
  for (IDragScaleObserver* observer : copy) {
    // One removed by an earlier call is not called any more.
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
      call(observer);
  }
  for (IDragScaleObserver* observer : copy) observer->Release();
}

void HostAxisControl::Repaint() {
  if (window_) InvalidateRect(window_, nullptr, TRUE);
}

HRESULT HostAxisControl::SetUnits(const AxisTransform* transform, IQMKString* text) {
  AxisTransform before{};
  // Read before the change to tell whether the transform really differs. A new text alone only
  // needs a repaint, since it does not move a value.
  plain_->GetUnits(&before, nullptr);
  const HRESULT result = axis_->SetUnits(transform, text);
  if (FAILED(result)) return result;
  Repaint();
  if (transform && (transform->scale != before.scale || transform->offset != before.offset))
    ReportScaling();
  return result;
}

HRESULT HostAxisControl::GetUnits(AxisTransform* transform, IQMKString** text) {
  return axis_->GetUnits(transform, text);
}

HRESULT HostAxisControl::SetInterval(const double maxMin[2]) {
  const HRESULT result = axis_->SetInterval(maxMin);
  if (FAILED(result)) return result;
  Repaint();
  // Reported for every accepted interval, even one equal to the last; nothing is compared here,
  // unlike in SetUnits().
  ReportScaling();
  return result;
}

HRESULT HostAxisControl::GetInterval(double maxMin[2]) { return axis_->GetInterval(maxMin); }

HRESULT HostAxisControl::SetRect(const RECT* rect) {
  const HRESULT result = axis_->SetRect(rect);
  // Past this check rect is not null, because the plain axis refuses a null one. Without a window
  // the plain axis still takes the new rectangle.
  if (FAILED(result) || !window_) return result;
  MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
             TRUE);
  Repaint();
  return result;
}

HRESULT HostAxisControl::GetPixelTransform(void* reserved, AxisTransform* inOut) {
  return axis_->GetPixelTransform(reserved, inOut);
}

HRESULT HostAxisControl::MeasureMargin(int32_t mode, HDC dc, int32_t reserved, int32_t* out) {
  return axis_->MeasureMargin(mode, dc, reserved, out);
}

HRESULT HostAxisControl::GetGridSpacing(void* reserved, double* first, double* step) {
  return axis_->GetGridSpacing(reserved, first, step);
}

HRESULT HostAxisControl::SetTitle(IQMKString* title) {
  const HRESULT result = axis_->SetTitle(title);
  if (SUCCEEDED(result)) Repaint();
  return result;
}

HRESULT HostAxisControl::SetOption(VARIANT_BOOL option) { return axis_->SetOption(option); }

HRESULT HostAxisControl::Draw(HDC dc, HDC attributeDc, int32_t parts) {
  return axis_->Draw(dc, attributeDc, parts);
}

HRESULT HostAxisControl::SetAutoScaleExtent(const double maxMin[2]) {
  return axis_->SetAutoScaleExtent(maxMin);
}

HRESULT HostAxisControl::AddObserver(IDragScaleObserver* observer) {
  // Kept in the control's own list, not passed to the plain axis, because Tell() reads this one.
  return AddDragScaleObserver(observers_, observer);
}

HRESULT HostAxisControl::RemoveObserver(IDragScaleObserver* observer) {
  return RemoveDragScaleObserver(observers_, observer);
}

// The present interval is not fitted to new bounds; they count from the next drag step, as
// DragTo() and SetDragged() read them each time.
HRESULT HostAxisControl::SetBounds(double max, double min) { return axis_->SetBounds(max, min); }

HRESULT HostAxisControl::SetMinSpan(double span, double second) {
  return axis_->SetMinSpan(span, second);
}

HRESULT HostAxisControl::SetFlags1(int32_t flags) {
  const HRESULT result = axis_->SetFlags1(flags);
  if (SUCCEEDED(result)) Repaint();
  return result;
}

HRESULT HostAxisControl::GetFlags1(int32_t* out) { return axis_->GetFlags1(out); }
HRESULT HostAxisControl::GetFlags2(int32_t* out) { return axis_->GetFlags2(out); }

HRESULT HostAxisControl::SetFlags2(int32_t flags) {
  const HRESULT result = axis_->SetFlags2(flags);
  if (SUCCEEDED(result)) Repaint();
  return result;
}

HRESULT HostAxisControl::Clone(int32_t reserved, IAxis** out) {
  // The copy is a plain HostAxis without a window, not another control.
  return axis_->Clone(reserved, out);
}

// The tick methods belong to IAxisTicks, which axis_ does not offer as an IAxis pointer, so they
// go through plain_.
HRESULT HostAxisControl::GetTickCount(int32_t* out) { return plain_->GetTickCount(out); }

HRESULT HostAxisControl::GetTicks(int32_t capacity, AxisTickEntry* entries, int32_t* count) {
  return plain_->GetTicks(capacity, entries, count);
}

HRESULT HostAxisControl::GetRect(RECT* out) { return plain_->GetRect(out); }

HRESULT HostAxisControl::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = window_;
  // After the window has gone with its parent, the out value is null and the answer E_FAIL, while
  // the rest of the control goes on working.
  return window_ ? S_OK : E_FAIL;
}

HRESULT HostAxisControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

}  // namespace Kymora
