/*
 * Draws tool-bar buttons with a text caption and drops a menu from one of them. SetText stores its
 * own copy of the caption, and CaptionWidth serves both GetDesiredSize, which tells the window how
 * much room to give, and SetText, which asks for a new layout when that room changes.
 * SizeableMenuGadget handles a whole press inside LButtonDown: it shows the button down, tracks
 * the menu until it closes, drops the closing click and releases the button.
 */
#include "foundation/controls/menu_gadget.h"

#include <algorithm>

#include "platform/gdi/frame_control.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/window.h"

// ---------------------------------------------------------------------------------------------
// SizableButtonGadget

SizableButtonGadget::SizableButtonGadget(TResId glyphResId, int id, TType type, bool enabled,
                                         TState state, bool sharedGlyph)
    : TButtonGadget(std::move(glyphResId), id, type, enabled, state, sharedGlyph) {}

SizableButtonGadget::~SizableButtonGadget() = default;

// ---------------------------------------------------------------------------------------------
// TextButtonGadget

TextButtonGadget::~TextButtonGadget() = default;

int TextButtonGadget::CaptionWidth(const TFont& font, const char16_t* caption, int length) {
  if (!caption || length <= 0) return 0;
  return font.GetTextExtent(std::u16string(caption, static_cast<size_t>(length))).cx;
}

void TextButtonGadget::SetText(const char16_t* text) {
  if (text && caption_ && std::u16string_view(text) == std::u16string_view(caption_.get()))
    return;
  TGadgetWindow* window = GetGadgetWindow();
  // The old width has to be measured before caption_ is replaced. Without a window, a valid font
  // or shrink-wrapping the caption cannot affect the layout, so both measurements are skipped.
  const bool checkWidth = window && GetShrinkWrapWidth() && window->GetFont().IsValid();
  const int oldWidth =
      checkWidth ? CaptionWidth(window->GetFont(), caption_.get(), captionLength_) : 0;
  // The copy is made before the old caption goes: the new text may lie inside it.
  std::unique_ptr<char16_t[]> copy;
  int length = 0;
  if (text) {
    const size_t units = std::u16string_view(text).size();
    // One unit more than the text, so that the terminator is copied too and GetText() can be read
    // as an ordinary string.
    copy = std::make_unique<char16_t[]>(units + 1);
    std::copy(text, text + units + 1, copy.get());
    length = static_cast<int>(units);
  }
  caption_ = std::move(copy);
  captionLength_ = length;
  InvalidateRect(TRect(0, 0, GetBounds().Width(), GetBounds().Height()), false);
  // A shrink-wrapped caption that changed its width would otherwise be clipped or leave a gap
  // until something else lays the tool bar out.
  if (checkWidth &&
      CaptionWidth(window->GetFont(), caption_.get(), captionLength_) != oldWidth) {
    window->GadgetChangedSize(*this);
  }
}

void TextButtonGadget::SetAlignment(int alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  Invalidate(false);
}

void TextButtonGadget::GetDesiredSize(TSize& size) {
  TGadget::GetDesiredSize(size);
  TGadgetWindow* window = GetGadgetWindow();
  if (!window || !window->GetFont().IsValid()) return;
  const TFont& font = window->GetFont();
  if (GetShrinkWrapWidth()) size.cx += CaptionWidth(font, caption_.get(), captionLength_);
  if (GetShrinkWrapHeight()) size.cy += font.GetHeight() + 2;
}

void TextButtonGadget::Paint(TDC& dc) {
  const bool down = GetButtonState() == Down;
  SetBorderStyle(Pressed || down ? ButtonDn : ButtonUp);
  PaintBorder(dc);

  HDC hdc = dc.GetHDC();
  // A gadget of 60 by 22 leaves an inner face from 3 to 57 across and from 3 to 19 down.
  const TRect inner = TRect(0, 0, GetBounds().Width(), GetBounds().Height()).InflatedBy(-3, -3);
  TGadgetWindow* window = GetGadgetWindow();
  HGDIOBJ oldFont = nullptr;
  if (window && window->GetFont().IsValid()) {
    oldFont = ::SelectObject(hdc, window->GetFont().GetHandle());
  }
  SIZE extent{0, 0};
  if (caption_ && captionLength_ > 0) {
    GetTextExtentPoint32W(hdc, caption_.get(), captionLength_, &extent);
  }
  int x = inner.left;
  // With that face, 16 high, a caption 13 high starts at 3 + 3 / 2 = 4.
  int y = inner.top + (inner.Height() - extent.cy) / 2;
  if (Pressed || down) {
    ++x;
    ++y;
  }
  // A caption wider than the face stays at the left edge, whatever the alignment, so its beginning
  // remains readable. With 54 pixels of face and 40 of text, centring adds 7 and right alignment
  // 14.
  if (extent.cx < inner.Width()) {
    const int spare = inner.Width() - extent.cx;
    if (alignment_ == 1) {
      x += spare / 2;
    } else if (alignment_ != 0) {
      x += spare;
    }
  }
  const COLORREF oldBk =
      SetBkColor(hdc, GetSysColor(down && !Pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
  const COLORREF oldText =
      SetTextColor(hdc, GetSysColor(GetEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const char16_t* caption = caption_ ? caption_.get() : u"";
  // Called without a caption as well: ETO_OPAQUE fills the inner face with the background colour,
  // which also wipes the previous text.
  ExtTextOutW(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &inner, caption,
              static_cast<UINT>(captionLength_), nullptr);
  if (!GetEnabled() && captionLength_ > 0) {
    DrawStateW(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(caption),
               static_cast<WPARAM>(captionLength_), x, y, 0, 0, DST_TEXT | DSS_DISABLED);
  }
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  if (oldFont) ::SelectObject(hdc, oldFont);
}

// ---------------------------------------------------------------------------------------------
// SizeableMenuGadget

SizeableMenuGadget::SizeableMenuGadget(const TMenu& menu, TWindow* owner)
    : TextButtonGadget(0, 0, NonExclusive, true, Up, false),
      menu_(std::make_unique<TPopupMenu>(menu)),
      owner_(owner) {
  SetShrinkWrap(true, true);
  char16_t text[kMaxItemText] = {};
  // GetMenuString gives 0 for a missing item or one without text, and the caption then stays null.
  if (menu_->GetMenuString(0, text, kMaxItemText, MF_BYPOSITION) > 0) SetText(text);
  alignment_ = 1;
}

SizeableMenuGadget::~SizeableMenuGadget() = default;

void SizeableMenuGadget::LButtonDown(uint, const TPoint& point) {
  BeginPressed(point);
  TGadgetWindow* window = GetGadgetWindow();
  if (!window || !window->GetHandle()) {
    if (Pressed) CancelPressed(point);
    return;
  }
  const HWND windowHandle = window->GetHandle();
  // Kept in window coordinates beside the screen copy, because the click tested after tracking
  // carries window coordinates too.
  TRect bounds = GetBounds();
  POINT corners[2] = {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}};
  ::MapWindowPoints(windowHandle, nullptr, corners, 2);
  const TRect screenBounds(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  // The menu may not cover this rectangle; with TPM_VERTICAL it moves above the gadget when there
  // is no room below.
  TPMPARAMS params{sizeof(TPMPARAMS), screenBounds};
  HWND owner = owner_ && owner_->GetHandle() ? owner_->GetHandle() : windowHandle;
  menu_->TrackPopupMenuEx(TPM_VERTICAL, screenBounds.BottomLeft(), owner, &params);

  // The click that closed the menu on this gadget would open it again at once.
  MSG msg{};
  // Looked at first without removing it, so that a click elsewhere stays in the queue and reaches
  // its target.
  if (::PeekMessageW(&msg, windowHandle, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) &&
      msg.hwnd == windowHandle &&
      bounds.Contains(TPoint(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)))) {
    ::PeekMessageW(&msg, windowHandle, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE);
  }
  // The menu's own message loop usually takes the button-up, so the press is ended here rather
  // than left to LButtonUp.
  if (Pressed) CancelPressed(point);
}

void SizeableMenuGadget::LButtonUp(uint, const TPoint& point) {
  if (Pressed) CancelPressed(point);
}
