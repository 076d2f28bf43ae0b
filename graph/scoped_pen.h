// ScopedPen: the pen a plotter draws with, selected into the DC for one drawing pass and
// replaced whenever the colour changes; the DC's own pen comes back when the pass ends.
//
//   ScopedPen pen(dc, penStyle, penWidth, RGB(0, 0, 0));
//   pen.Switch(colour);   // a new pen only when the colour differs
#pragma once

#include "graph/axis_transform.h"
#include "platform/gdi/gdi.h"

namespace MGraph1 {

class ScopedPen {
 public:
  // width in device units, truncated toward zero.
  ScopedPen(HDC dc, int style, double width, COLORREF colour)
      : dc_(dc), style_(style), width_(PixelFromPosition(width)), colour_(colour) {
    pen_ = CreatePen(style_, width_, colour_);
    if (pen_) old_ = SelectObject(dc_, pen_);
  }
  ~ScopedPen() {
    if (old_) SelectObject(dc_, old_);
    if (pen_) DeleteObject(pen_);
  }
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;

  COLORREF Colour() const { return colour_; }
  // Switch(): a pen of the colour replaces the current one, which is deleted; nothing when the
  // colour is the current one.
  void Switch(COLORREF colour) {
    if (colour == colour_) return;
    colour_ = colour;
    HPEN pen = CreatePen(style_, width_, colour_);
    if (!pen) return;
    HGDIOBJ previous = SelectObject(dc_, pen);
    if (!old_) old_ = previous;
    if (pen_) DeleteObject(pen_);
    pen_ = pen;
  }

 private:
  HDC dc_;
  int style_;
  int width_;
  COLORREF colour_;
  HPEN pen_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace MGraph1
