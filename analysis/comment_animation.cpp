// The comment's highlight: a zoom animation of an outline drawn with R2_NOT on the frame
// window around the view, in ten frames, each one taken off again so that the screen is left
// as it was.
#include <algorithm>

#include "analysis/spike_comment.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

namespace Neuvane {
namespace {

constexpr uint32_t kModeRectangle = 0;
constexpr uint32_t kModeEllipse = 1;
constexpr int kFrames = 10;
constexpr DWORD kSettleMs = 50;  // before the first frame: let the last drawing reach the screen
constexpr int kHighlightMargin = 50;
constexpr int kPenWidth = 2;

// A frame's rectangle with what the pen draws outside it.
RECT Widened(const RECT& r) {
  return RECT{r.left - kPenWidth, r.top - kPenWidth, r.right + kPenWidth, r.bottom + kPenWidth};
}

bool ShowsItself(HWND window) { return IsWindowVisible(window) && !IsIconic(window); }

// The first of window and its ancestors that has a sizing frame, or null.
HWND FrameWindowOf(HWND window) {
  for (HWND at = window; at; at = GetParent(at)) {
    if (GetWindowLongPtrW(at, GWL_STYLE) & WS_THICKFRAME) return at;
  }
  return nullptr;
}

// Far beyond any screen, and far from overflowing when windows' offsets are added.
constexpr int kCoordinateLimit = 1 << 24;

RECT Clamped(const RECT& r) {
  auto clamp = [](int v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); };
  return RECT{clamp(r.left), clamp(r.top), clamp(r.right), clamp(r.bottom)};
}

RECT Intersection(const RECT& a, const RECT& b) {
  const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return r.left < r.right && r.top < r.bottom ? r : RECT{0, 0, 0, 0};
}

// One frame's rectangle: each edge moved from `from` towards `to` by frame / kFrames.
RECT Between(const RECT& from, const RECT& to, int frame) {
  const double t = frame / static_cast<double>(kFrames);
  auto edge = [t](int a, int b) { return a + static_cast<int>((static_cast<double>(b) - a) * t); };
  return RECT{edge(from.left, to.left), edge(from.top, to.top), edge(from.right, to.right),
              edge(from.bottom, to.bottom)};
}

void Outline(HDC dc, const RECT& r) {
  const POINT points[5] = {
      {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  Polyline(dc, points, 5);
}

}  // namespace

HRESULT KymoCommentBase::Highlight(HWND, const CommentDrawInfo*, uint32_t) { return E_NOTIMPL; }

HRESULT KymoCommentBase::AnimateRectangle(HWND window, const RECT* from, const RECT* to,
                                          uint32_t duration) {
  return Animate(window, kModeRectangle, from, to, duration);
}

HRESULT KymoCommentBase::AnimateEllipse(HWND window, const RECT* from, const RECT* to,
                                        uint32_t duration) {
  return Animate(window, kModeEllipse, from, to, duration);
}

HRESULT KymoCommentBase::Animate(HWND window, uint32_t mode, const RECT* from, const RECT* to,
                                 uint32_t duration) {
  if (!from || !to) return E_POINTER;
  if (!ShowsItself(window)) return S_OK;
  const DWORD frameDelay = duration / kFrames;
  GdiFlush();
  Sleep(kSettleMs);

  const HWND frame = FrameWindowOf(window);
  if (!frame || !ShowsItself(frame)) return S_OK;
  HDC dc = GetWindowDC(frame);
  if (!dc) return S_OK;
  // The whole-window DC counts from the window rectangle's corner; the rectangles are in
  // client coordinates.
  RECT windowRect{};
  POINT clientOrigin{0, 0};
  GetWindowRect(frame, &windowRect);
  ClientToScreen(frame, &clientOrigin);
  const POINT offset{clientOrigin.x - windowRect.left, clientOrigin.y - windowRect.top};

  const int oldMode = SetROP2(dc, R2_NOT);
  HPEN pen = CreatePen(PS_SOLID, kPenWidth, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));

  // Where the frames go, in the DC's coordinates.
  auto place = [&](RECT r) {
    MapWindowPoints(window, frame, reinterpret_cast<POINT*>(&r), 2);
    return RECT{r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
  };
  // What the ellipses cover is kept from before the first frame and copied back after each.
  // Every frame lies between `from` and `to`, and the pen reaches past the frame's edges: the
  // area kept holds both, widened by the pen (the frame of `from` alone would leave inverted
  // pixels behind a growing or moving ellipse and along the pen's outer half), as far as it
  // lies on the window.
  const RECT first = place(Clamped(*from));
  const RECT last = place(Clamped(*to));
  const RECT kept = Intersection(
      Widened(RECT{std::min(first.left, last.left), std::min(first.top, last.top),
                   std::max(first.right, last.right), std::max(first.bottom, last.bottom)}),
      RECT{0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top});
  const int keptWidth = kept.right - kept.left;
  const int keptHeight = kept.bottom - kept.top;
  HBITMAP saved = keptWidth > 0 ? CreateCompatibleBitmap(dc, keptWidth, keptHeight) : nullptr;
  HDC savedDC = CreateCompatibleDC(dc);
  HGDIOBJ oldBitmap = saved ? SelectObject(savedDC, saved) : nullptr;
  // Without the pixels kept, an ellipse could not be taken off again.
  const bool draw = mode != kModeEllipse || oldBitmap;

  for (int i = 0; draw && i < kFrames; ++i) {
    const RECT r = place(Between(Clamped(*from), Clamped(*to), i));
    if (i == 0) BitBlt(savedDC, 0, 0, keptWidth, keptHeight, dc, kept.left, kept.top, SRCCOPY);
    if (mode == kModeEllipse) {
      Ellipse(dc, r.left + 1, r.top, r.right, r.bottom);
    } else {
      Outline(dc, r);
    }
    GdiFlush();
    Sleep(frameDelay);
    if (mode == kModeEllipse) {
      const RECT back = Intersection(Widened(r), kept);
      BitBlt(dc, back.left, back.top, back.right - back.left, back.bottom - back.top, savedDC,
             back.left - kept.left, back.top - kept.top, SRCCOPY);
    } else {
      Outline(dc, r);  // R2_NOT twice: the pixels as before
    }
    GdiFlush();
  }

  SetROP2(dc, oldMode);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  ReleaseDC(frame, dc);
  if (oldBitmap) SelectObject(savedDC, oldBitmap);
  DeleteDC(savedDC);
  if (saved) DeleteObject(saved);
  DeleteObject(pen);
  return S_OK;
}

HRESULT EventCommentBase::Highlight(HWND window, const CommentDrawInfo* info, uint32_t duration) {
  if (!info) return E_POINTER;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement) ||
      (placement.showCmd != SW_SHOWNORMAL && placement.showCmd != SW_SHOWMAXIMIZED))
    return S_OK;
  RECT marker{};
  HDC dc = GetDC(window);
  GetBounds(dc, dc, info, &marker);
  if (dc) ReleaseDC(window, dc);
  const RECT big{marker.left - kHighlightMargin, marker.top - kHighlightMargin,
                 marker.right + kHighlightMargin, marker.bottom + kHighlightMargin};
  // Only where the marker can be seen: not under another window.
  POINT point{info->x, info->y};
  ClientToScreen(window, &point);
  if (WindowFromPoint(point) != window) return S_OK;
  return AnimateEllipse(window, &big, &marker, duration);
}

}  // namespace Neuvane
