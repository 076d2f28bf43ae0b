// The host's axis control: a plain axis (axis.h) that lives in a child window beside a graph,
// paints itself there and lets the user drag it. The axis factory makes one for each axis of a
// graph window; the graph library adopts its window (IOleWindow) and observes it
// (IDragScaleObserver).
//
// Our choices where the graph library leaves them to the host:
// - The window is a child of the given parent; SetRect moves it onto the rectangle (in the
//   parent's client coordinates) and it paints the axis there on white.
// - SetInterval, and a change of the unit transform, report the new scaling at once:
//   OnScalingChanged (id, 0, the pixel transform).
// - A left drag scrolls: the value under the mouse follows it (OnBeginDrag, OnScalingChanged on
//   each move, OnEndDrag). A right drag stretches about the press point: moving right (x) or up
//   (y) by 100 pixels halves the span, the other way doubles it, and the value under the press
//   point stays there. A double click asks for auto-scaling (OnAutoScale). A drag holds the
//   mouse capture; losing it ends the drag. Dragged intervals stay inside the bounds and no
//   narrower than the minimum span.
// - Observers are called from a copy of the list, and never once they are removed.
// - The window goes with the last reference or with its parent, in either order; without a
//   window GetWindow answers E_FAIL.
// - The creation values are kept and not read; the style's low two bits give the orientation,
//   as for a plain axis.
#pragma once

#include <cstdint>
#include <vector>

#include "host/axis.h"
#include "platform/com/com_object.h"
#include "platform/com/ole_window.h"
#include "sdk/axis.h"

namespace Kymora {

class HostAxisControl : public platform::ComObject<HostAxisControl, IAxis, IAxisTicks, IOleWindow> {
 public:
  // Make(): a control with its window, one reference; null with the reason for a missing or
  // bad parent or a window that cannot be made.
  static HRESULT Make(HWND parent, int32_t a, int32_t b, int32_t style, int32_t id, IAxis** out);

  // IAxis, passed to the plain axis inside except as above.
  HRESULT SetUnits(const AxisTransform* transform, IQMKString* text) override;
  HRESULT GetUnits(AxisTransform* transform, IQMKString** text) override;
  HRESULT SetInterval(const double maxMin[2]) override;
  HRESULT GetInterval(double maxMin[2]) override;
  HRESULT SetRect(const RECT* rect) override;
  HRESULT GetPixelTransform(void* reserved, AxisTransform* inOut) override;
  HRESULT MeasureMargin(int32_t mode, HDC dc, int32_t reserved, int32_t* out) override;
  HRESULT GetGridSpacing(void* reserved, double* first, double* step) override;
  HRESULT SetTitle(IQMKString* title) override;
  HRESULT SetOption(VARIANT_BOOL option) override;
  HRESULT Draw(HDC dc, HDC attributeDc, int32_t parts) override;
  HRESULT SetAutoScaleExtent(const double maxMin[2]) override;
  HRESULT AddObserver(IDragScaleObserver* observer) override;
  HRESULT RemoveObserver(IDragScaleObserver* observer) override;
  HRESULT SetBounds(double max, double min) override;
  HRESULT SetMinSpan(double span, double second) override;
  HRESULT SetFlags1(int32_t flags) override;
  HRESULT GetFlags1(int32_t* out) override;
  HRESULT GetFlags2(int32_t* out) override;
  HRESULT SetFlags2(int32_t flags) override;
  // Clone(): a plain axis with the settings, without the window or the observers.
  HRESULT Clone(int32_t reserved, IAxis** out) override;

  // IAxisTicks
  HRESULT GetTickCount(int32_t* out) override;
  HRESULT GetTicks(int32_t capacity, AxisTickEntry* entries, int32_t* count) override;
  HRESULT GetRect(RECT* out) override;

  // IOleWindow
  HRESULT GetWindow(HWND* out) override;
  HRESULT ContextSensitiveHelp(BOOL enterMode) override;

  // Dispatch(): the window procedure of the control's class.
  static LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // FromWindow(): the control whose window that is; null for any other window.
  static HostAxisControl* FromWindow(HWND hwnd);

  HWND Window() const { return window_; }
  int32_t Id() const { return id_; }
  size_t ObserverCount() const { return observers_.size(); }
  bool Dragging() const { return drag_ != Drag::kNone; }
  HostAxis& Axis() const { return *plain_; }

 private:
  friend class platform::ComObject<HostAxisControl, IAxis, IAxisTicks, IOleWindow>;
  enum class Drag { kNone, kScroll, kStretch };

  HostAxisControl(int32_t a, int32_t b, int32_t id) : a_(a), b_(b), id_(id) {}
  ~HostAxisControl() override;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void BeginDrag(Drag kind, POINT at);
  void DragTo(POINT at);
  void EndDrag();
  // SetDragged(): a dragged interval, kept inside the bounds and no narrower than the minimum
  // span, then reported.
  void SetDragged(double min, double max);
  void ReportScaling();
  // Tell(): calls every observer on the list when the call began and still on it.
  template <class Call>
  void Tell(const Call& call);
  void Repaint();

  int32_t a_;
  int32_t b_;
  int32_t id_;
  ComPtr<IAxis> axis_;
  HostAxis* plain_ = nullptr;  // axis_ as the host's plain axis
  HWND window_ = nullptr;
  std::vector<IDragScaleObserver*> observers_;  // each holds a reference
  Drag drag_ = Drag::kNone;
  POINT press_{0, 0};
  double pressMin_ = 0.0;
  double pressMax_ = 1.0;
};

}  // namespace Kymora
