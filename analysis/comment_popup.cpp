// The comment's popup window and the slots that open it.
#include "analysis/comment_popup.h"

#include <algorithm>

#include "analysis/spike_comment.h"
#include "framework/host_data_helpers.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/system_metrics.h"

namespace Neuvane {
namespace {

constexpr int kMargin = 7;        // around the header and the text
constexpr int kRightMargin = 10;  // kept free at the work area's right edge
constexpr int kTopLimit = 10;     // above this the popup goes below the point
constexpr int kHeaderColumns = 8;

// Same face and size as font, differing only in weight.
LOGFONTW BoldOf(const TFont& font) {
  LOGFONTW description{};
  font.GetObject(description);
  description.lfWeight = FW_BOLD;
  return description;
}

// (average character width, height + external leading) of font on the screen; (0, 0)
// without a screen DC.
TSize CharSize(const TFont& font) {
  // The font is taken out of the DC again before either result is returned, so it is not left
  // selected when the DC closes.
  TScreenDC screen;
  if (!screen.GetHDC()) return TSize(0, 0);
  screen.SelectObject(font);
  TEXTMETRICW metrics{};
  const bool measured = screen.GetTextMetrics(metrics);
  screen.RestoreFont();
  if (!measured) return TSize(0, 0);
  return TSize(metrics.tmAveCharWidth, metrics.tmHeight + metrics.tmExternalLeading);
}

}  // namespace

// An estimate from the length, not a measurement: up to kTextColumns - 1 characters give one line,
// exactly kTextColumns give two, and kMaxTextLines caps the result.
int CommentPopup::TextLines(unsigned characters) {
  return static_cast<int>(std::min<unsigned>(characters / kTextColumns + 1, kMaxTextLines));
}

// Lays the popup out from average character sizes and then creates its window. boldFont_ is made
// from font_, so the class must declare font_ first.
CommentPopup::CommentPopup(TWindow* parent, const POINT* point, IKymoCommentEx* comment,
                           IQMKString* timeText, int32_t gapBelow)
    : TWindow(static_cast<TWindow*>(nullptr)),
      timeText_(timeText),
      comment_(comment),
      point_(point ? *point : POINT{0, 0}),
      boldFont_(BoldOf(font_)),
      gapBelow_(gapBelow),
      // Not the parent object's child: a parent deleting its children would delete a popup
      // the host still holds. The parent's window owns the popup's window instead.
      owner_(parent ? parent->GetHandle() : nullptr) {
  // This reference lasts as long as the popup; the destructor gives it back.
  if (comment_) comment_->AddRef();
  Attr.Style = WS_POPUP | WS_DISABLED | WS_BORDER;

  const TSize charSize = CharSize(font_);
  const TSize boldCharSize = CharSize(boldFont_);
  headerRect_ = TRect(0, 0, kHeaderColumns * charSize.cx, charSize.cy);
  QMK::String text;
  if (comment_) {
    IQMKString* rep = nullptr;
    comment_->GetInfo(nullptr, nullptr, nullptr, &rep);
    text.Attach(rep);
  }
  const int lines = TextLines(text.Length());
  // The text starts one margin below the header: with characters 13 high and one line it spans
  // 20..33, and the window becomes 33 + 2 * 7 = 47 high.
  textRect_ = TRect(0, charSize.cy + kMargin, kTextColumns * charSize.cx,
                    charSize.cy + kMargin + lines * charSize.cy);
  // The size is taken while both rectangles still count from 0; the offsets below then move them
  // inside the margin, to where Paint() uses them.
  const TRect window = (headerRect_ | textRect_).InflatedBy(kMargin, kMargin);
  headerRect_.Offset(9, 7);
  textRect_.Offset(7, 7);
  headerTextPos_ = TPoint(headerRect_.right + 2 * boldCharSize.cx, headerRect_.top);

  // A provisional place with the bottom edge at the point; SetupWindow() corrects it for the
  // monitor.
  Attr.X = point_.x;
  Attr.Y = point_.y - window.Height();
  Attr.W = window.Width();
  Attr.H = window.Height();
  // Must stay last: creating and showing the window uses Attr, the rectangles and the fonts set
  // above.
  Create();
}

CommentPopup::~CommentPopup() {
  // The window goes first: its painting uses the fonts and the comment.
  Destroy();
  if (comment_) comment_->Release();
}

HRESULT CommentPopup::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == ICommentPopupWindow::kIid) {
    *out = static_cast<ICommentPopupWindow*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The caller gets its own reference. A popup without a comment answers S_OK with null.
HRESULT CommentPopup::GetComment(IKymoCommentEx** out) {
  if (!out) return E_INVALIDARG;
  *out = comment_;
  if (comment_) comment_->AddRef();
  return S_OK;
}

// UpdateWindow paints at once instead of waiting for the message loop.
HRESULT CommentPopup::Refresh() {
  if (!GetHandle()) return S_OK;  // its owner's window took it along
  Invalidate(true);
  UpdateWindow();
  return S_OK;
}

void CommentPopup::GetWindowClass(WNDCLASSW& windowClass) {
  TWindow::GetWindowClass(windowClass);
  // Windows keeps the pixels the popup covers, so the windows below need not repaint when it
  // closes.
  windowClass.style |= CS_SAVEBITS;
  windowClass.hbrBackground = platform::SysBrush(COLOR_INFOBK);
}

bool CommentPopup::Create() {
  const bool created = TWindow::Create();
  // Shown without activation, so the focus stays where the user is working. While the application
  // is hidden the window is created but not shown.
  if (GetHandle() && IsApplicationVisible()) ShowWindow(SW_SHOWNOACTIVATE);
  return created;
}

void CommentPopup::SetupWindow() {
  TWindow::SetupWindow();
  // The handle was taken in the constructor and is tested again, since the owner needs a live
  // window.
  if (owner_ && ::IsWindow(owner_))
    SetWindowLongPtr(GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_));
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // Without monitor data the provisional place from the constructor stands.
  if (!GetMonitorInfoW(MonitorFromPoint(point_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  // With a work area ending at 1920 and a width of 300, x is at most 1610.
  const int x = std::min<int>(monitor.rcWork.right - kRightMargin - Attr.W, point_.x);
  int y = point_.y - Attr.H;
  // At height 150 a point at y = 200 puts the popup at 50, above it. A point at 100 would give
  // -50, so the popup goes below, at 107 for a gap of 7.
  if (y < kTopLimit) y = point_.y + gapBelow_;
  MoveWindow(x, y, Attr.W, Attr.H, true);
}

void CommentPopup::Paint(TDC& dc, bool, TRect&) {
  dc.SelectObject(font_);
  dc.SetBkColor(TColor(GetSysColor(COLOR_INFOBK)));
  dc.SetTextColor(TColor(GetSysColor(COLOR_INFOTEXT)));

  if (comment_) {
    dc.SetTextAlign(TA_CENTER);
    // The comment draws its own marker, centred in the header's left column. A comment type
    // without a marker draws nothing here, and its result is ignored.
    const CommentDrawInfo marker{sizeof(CommentDrawInfo),
                                 (headerRect_.left + headerRect_.right) / 2,
                                 3,
                                 headerRect_.bottom + 3,
                                 0,
                                 kHeaderMarkerFlags};
    comment_->Draw(dc.GetHDC(), dc.GetHDC(), &marker);
  }

  dc.SetTextAlign(TA_LEFT | TA_TOP);
  QMK::String header(u"t = ");
  header += timeText_;
  const int headerLength = static_cast<int>(std::min(header.Length(), kHeaderLength));
  dc.SelectObject(boldFont_);
  dc.TextOut(headerTextPos_, header.CStr(), headerLength);

  if (comment_) {
    IQMKString* rep = nullptr;
    // The text is fetched anew for each painting, so Refresh() shows an edited comment; the
    // rectangles keep the size worked out in the constructor.
    comment_->GetInfo(nullptr, nullptr, nullptr, &rep);
    QMK::String text;
    text.Attach(rep);
    dc.SelectObject(font_);
    TRect area = textRect_;
    dc.DrawText(text.CStr(), static_cast<int>(text.Length()), area, DT_WORDBREAK);
  }
  dc.RestoreFont();
}

// ---- the comment's popup slots ----

HRESULT KymoCommentBase::ShowPopup(HWND window, const CommentDrawInfo* info, IQMKString* timeText,
                                   ICommentPopupWindow** out, uint32_t reserved) {
  if (out) *out = nullptr;
  if (!info) return E_POINTER;
  // Without a marker to measure, a square of 10 pixels stands in: the popup points at x + 5, y =
  // 10, and flips below with a gap of 10.
  const RECT anchor{info->x, 10, info->x + 10, 20};
  return ShowPopupAtPoint(window, info, timeText, out, reserved, &anchor);
}

HRESULT EventCommentBase::ShowPopup(HWND window, const CommentDrawInfo* info, IQMKString* timeText,
                                    ICommentPopupWindow** out, uint32_t reserved) {
  if (out) *out = nullptr;
  if (!info) return E_POINTER;
  RECT anchor{};
  HDC dc = GetDC(window);
  // The marker's height becomes the gap used below the point, so a flipped popup leaves the marker
  // visible.
  GetMarkerRect(dc, dc, info, &anchor);
  if (dc) ReleaseDC(window, dc);
  return ShowPopupAtPoint(window, info, timeText, out, reserved, &anchor);
}

HRESULT KymoCommentBase::ShowPopupAtPoint(HWND window, const CommentDrawInfo*, IQMKString* timeText,
                                          ICommentPopupWindow** out, uint32_t, const RECT* anchor) {
  if (out) *out = nullptr;
  // A comment whose label is written beside it gets no popup; S_FALSE with a null out tells the
  // caller.
  if (labelFlags & kCommentLabel) return S_FALSE;
  if (!anchor) return E_POINTER;
  // The middle of the anchor's top edge, in client coordinates until the conversion below; with no
  // window it is taken as a screen position.
  POINT point{(anchor->left + anchor->right) / 2, anchor->top};
  if (window) ClientToScreen(window, &point);
  // Held for the call: the popup's own reference may be the last one when it closes.
  ComPtr<IKymoCommentEx> self(static_cast<IKymoCommentEx*>(this));
  // Exceptions must not cross the interface boundary, so they leave as an HRESULT, with *out still
  // null if the popup could not be made.
  try {
    TWindow* owner = window ? GetWindowPtr(window) : nullptr;
    ComPtr<CommentPopup> popup(
        new CommentPopup(owner, &point, self.Get(), timeText, anchor->bottom - anchor->top));
    if (out) {
      *out = static_cast<ICommentPopupWindow*>(popup.Get());
      (*out)->AddRef();
    }
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

}  // namespace Neuvane
