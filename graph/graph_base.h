// GraphBase: the root of the graph library's drawers: whether the drawer has been shown, the
// window that shows it and the client rectangle it was last laid out in.
#pragma once

#include "platform/owl/geometry.h"

class TWindow;

namespace MGraph1 {

class GraphBase {
 public:
  GraphBase() = default;
  virtual ~GraphBase();
  GraphBase(const GraphBase&) = delete;
  GraphBase& operator=(const GraphBase&) = delete;

  // Layout(): places the drawer's parts inside the client rectangle.
  virtual void Layout(const TRect& client, bool repaint) = 0;
  // OnFirstShow(): called once, before the drawer is first drawn.
  virtual void OnFirstShow() {}

  bool HasBeenShown() const { return firstShowDone; }

 protected:
  // Set once OnFirstShow has been called (by the first paint or the graph window's set-up).
  bool firstShowDone = false;

 public:
  // The window that shows the drawer; null for free-standing drawers (print and copy).
  TWindow* ownerWindow = nullptr;
  // The rectangle last given to Layout; print renderers write it directly.
  TRect clientRect{0, 0, 100, 100};
};

}  // namespace MGraph1
