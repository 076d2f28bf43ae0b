/*
 * Draws and runs an owner-drawn push button from a set of state bits. Window messages arrive
 * through the response table; their handlers change bits in flags_ and invalidate the window, and
 * the next WM_PAINT draws the button from those bits. SetGlyph() stores bitmaps and has
 * BuildCelArray() pack them into one strip, from which PaintFace() picks a cel. Mouse, space bar
 * and BM_CLICK meet in ClickNotify(), which tells the parent. The capture marks a press begun by
 * the mouse, while biPushed says whether the button looks pressed.
 */
#include "platform/owl/glyph_button.h"

#include <algorithm>
#include <string>

#include "platform/gdi/frame_control.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"

namespace {

using platform::SysBrush;

// Gives an empty size for a null handle, so BuildCelArray() can measure the glyph slots without
// first checking which are filled.
TSize BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return TSize();
  return TSize(info.bmWidth, info.bmHeight);
}

}  // namespace

// The BM_ messages are answered here from flags_, because the window's owner-draw style holds
// neither the pushed nor the default state that is painted.
DEFINE_RESPONSE_TABLE1(TGlyphButton, TButton)
  EV_WM_PAINT,
  EV_WM_ERASEBKGND,
  EV_WM_SETFOCUS,
  EV_WM_KILLFOCUS,
  EV_WM_GETFONT,
  EV_WM_SETFONT,
  EV_WM_GETDLGCODE,
  EV_WM_LBUTTONDOWN,
  EV_WM_LBUTTONDBLCLK,
  EV_WM_LBUTTONUP,
  EV_WM_MOUSEMOVE,
  EV_WM_KEYDOWN,
  EV_WM_KEYUP,
  EV_WM_ENABLE,
  EV_WM_CANCELMODE,
  EV_MESSAGE(WM_SETTEXT, EvSetText),
  EV_MESSAGE(BM_GETSTATE, BmGetState),
  EV_MESSAGE(BM_SETSTATE, BmSetState),
  EV_MESSAGE(BM_SETSTYLE, BmSetStyle),
  EV_MESSAGE(BM_CLICK, BmClick),
END_RESPONSE_TABLE;

// TWindow is a virtual base, so this class has to construct it itself, beside TButton.
TGlyphButton::TGlyphButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h,
                           TBtnType type, bool isDefault, TModule* module)
    : TWindow(parent, text, module), TButton(parent, id, text, x, y, w, h, isDefault, module) {
  // Painted by this object: the push-button type gives way to owner drawing.
  Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
  // With BS_OWNERDRAW in the type bits the style can no longer mark a default button; biDefault
  // carries that from here on.
  Init(type, isDefault);
}

// Whether the dialog's control is the default button isn't known until its window exists, so false
// is passed and SetupWindow() reads it from the style.
TGlyphButton::TGlyphButton(TWindow* parent, int resourceId, TBtnType type, TModule* module)
    : TWindow(parent, nullptr, module), TButton(parent, resourceId, module) {
  Init(type, false);
}

// The glyphs belong to the button and go with it; font_ belongs to whoever set it and is left
// alone.
TGlyphButton::~TGlyphButton() {
  for (HBITMAP& glyph : glyphs_) {
    if (glyph) DeleteObject(glyph);
    glyph = nullptr;
  }
}

void TGlyphButton::Init(TBtnType type, bool isDefault) {
  flags_ = 0;
  if (type == btCustom) Set(biShowText);
  if (isDefault) Set(biDefault);
}

LPCWSTR TGlyphButton::GetClassName() { return kClassName; }

void TGlyphButton::GetWindowClass(WNDCLASSW& windowClass) {
  TButton::GetWindowClass(windowClass);
  windowClass.hbrBackground = SysBrush(COLOR_BTNFACE);
}

// The base call comes first because the rest needs the window. The style is read before
// ModifyStyle() replaces its type bits, which would lose BS_DEFPUSHBUTTON. biDefault is only set
// here, not cleared, so a default chosen in the constructor survives although that window is
// already owner-drawn.
void TGlyphButton::SetupWindow() {
  TButton::SetupWindow();
  // A dialog's button keeps its class; owner-drawn, it leaves its face to this object.
  const DWORD style = GetStyle();
  if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) Set(biDefault);
  if ((style & BS_TYPEMASK) != BS_OWNERDRAW) ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  // WM_ENABLE reports changes only, so the state the window starts with is fetched here.
  if (IsWindowEnabled()) {
    Clear(biDisabled);
  } else {
    Set(biDisabled);
  }
}

// ---------------------------------------------------------------------------------------------
// Glyphs

void TGlyphButton::SetGlyph(HBITMAP bitmap, TGlyphType type) {
  const int index = static_cast<int>(type);
  if (index < 0 || index > 2) {
    // The caller has handed the bitmap over even when the type is out of range, so it is freed
    // here rather than leaked.
    if (bitmap) DeleteObject(bitmap);
    return;
  }
  // Setting the same bitmap again must not delete it, since the slot goes on using it.
  if (glyphs_[index] && glyphs_[index] != bitmap) DeleteObject(glyphs_[index]);
  glyphs_[index] = bitmap;
  static constexpr uint kHasGlyph[3] = {biGtUp, biGtDown, biGtDisabled};
  if (bitmap) {
    Set(kHasGlyph[index]);
  } else {
    Clear(kHasGlyph[index]);
  }
  BuildCelArray();
  if (GetHandle()) Invalidate(false);
}

// A failed load returns before anything is touched, so the former glyph stays.
bool TGlyphButton::SetGlyph(TResId resId, TModule* module, TGlyphType type) {
  TModule* from = module ? module : GetModule();
  HBITMAP bitmap = platform::owl::LoadBitmapResource(from ? from->GetHandle() : nullptr, resId);
  if (!bitmap) return false;
  SetGlyph(bitmap, type);
  return true;
}

void TGlyphButton::BuildCelArray() {
  // Dropping the old array first means that the early returns below leave neither an array nor
  // biShowGlyph. Without a normal glyph nothing is shown, even if the other two are set.
  celArray_.reset();
  if (!glyphs_[kCelUp]) {
    Clear(biShowGlyph);
    return;
  }
  // The cel takes the greatest width and the greatest height. Glyphs of 16x16 and 20x18 with the
  // third missing give a 20x18 cel and a strip of 60x18.
  TSize cel;
  for (HBITMAP glyph : glyphs_) {
    const TSize size = BitmapSize(glyph);
    cel.cx = std::max(cel.cx, size.cx);
    cel.cy = std::max(cel.cy, size.cy);
  }
  if (cel.cx <= 0 || cel.cy <= 0) {
    Clear(biShowGlyph);
    return;
  }
  HDC target = CreateCompatibleDC(nullptr);
  HDC source = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(target, cel.cx * 3, cel.cy);
  if (!target || !source || !strip) {
    if (strip) DeleteObject(strip);
    if (target) DeleteDC(target);
    if (source) DeleteDC(source);
    Clear(biShowGlyph);
    return;
  }
  HGDIOBJ oldTarget = SelectObject(target, strip);
  // The normal glyph is selected first because the fill colour is read from its corner; the loop
  // then swaps in the glyph for each cel.
  HGDIOBJ oldSource = SelectObject(source, glyphs_[kCelUp]);
  // Where a state's glyph is smaller than the cel, the normal glyph's corner colour (the one
  // drawn transparent) fills the rest.
  const COLORREF background = GetPixel(source, 0, 0);
  HBRUSH fill = CreateSolidBrush(background);
  const RECT all{0, 0, cel.cx * 3, cel.cy};
  FillRect(target, &all, fill);
  DeleteObject(fill);
  for (int i = 0; i < 3; ++i) {
    HBITMAP glyph = glyphs_[i] ? glyphs_[i] : glyphs_[kCelUp];
    const TSize size = BitmapSize(glyph);
    SelectObject(source, glyph);
    ::BitBlt(target, i * cel.cx, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
  }
  // The old bitmaps go back before the DCs are deleted, so that the strip and the glyphs are free
  // to be selected elsewhere.
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  celArray_ = std::make_unique<TCelArray>(strip, 3, cel);
  Set(biShowGlyph);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TGlyphButton::EvPaint() {
  // BeginPaint() and EndPaint() must pair up even without a DC. The inner block ends owlDc before
  // EndPaint() releases the DC it wraps.
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(GetHandle(), &paint);
  if (dc) {
    TDC owlDc(dc);
    TRect rect(paint.rcPaint);
    Paint(owlDc, paint.fErase != FALSE, rect);
  }
  EndPaint(GetHandle(), &paint);
}

// Reports the background as erased without drawing, which avoids a flash before the paint. A
// PaintFace() override therefore has to fill its whole rectangle.
bool TGlyphButton::EvEraseBkgnd(HDC) { return true; }

void TGlyphButton::Paint(TDC& dc, bool, TRect&) { PaintButton(dc); }

// The same rect passes through the hooks, so their order matters. For a default button of 75x23
// the frame gets (1,1)-(74,22), and the face what the border leaves of that.
void TGlyphButton::PaintButton(TDC& dc) {
  TRect rect = GetClientRect();
  PaintDefaultRect(dc, rect);
  PaintFrame(dc, rect);
  PaintFace(dc, rect);
}

void TGlyphButton::PaintDefaultRect(TDC& dc, TRect& rect) {
  if (!IsSet(biDefault)) return;
  FrameRect(dc.GetHDC(), &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  rect.Inflate(-1, -1);
}

void TGlyphButton::PaintFrame(TDC& dc, TRect& rect) {
  const TUIBorder border(rect, IsSet(biPushed) ? TUIBorder::ButtonDn : TUIBorder::ButtonUp);
  border.Paint(dc);
  rect = border.GetClientRect();
}

// The font is selected before the text is measured, and both sizes must be known before
// LayoutTextGlyph() places them.
void TGlyphButton::PaintFace(TDC& dc, const TRect& rect) {
  HDC hdc = dc.GetHDC();
  FillRect(hdc, &rect, SysBrush(COLOR_3DFACE));
  const bool pushed = IsSet(biPushed);
  const bool disabled = IsSet(biDisabled);

  TRect glyphRect;
  if (IsSet(biShowGlyph) && celArray_) glyphRect = TRect(TPoint(), celArray_->CelSize());
  std::u16string text;
  TRect textRect;
  HGDIOBJ oldFont = nullptr;
  if (IsSet(biShowText)) {
    text = GetWindowText();
    HFONT font = font_ ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    oldFont = SelectObject(hdc, font);
    if (!text.empty()) {
      // DT_CALCRECT wraps at the given width and sets the real size; the large height puts no
      // limit on the lines. A face 100 wide with a glyph of 16 wraps the text at 84.
      textRect = TRect(0, 0, std::max(0, rect.Width() - glyphRect.Width()), 32767);
      DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &textRect,
                DT_CALCRECT | DT_WORDBREAK);
    }
  }
  LayoutTextGlyph(rect, textRect, glyphRect);
  // The shift follows the layout, so a LayoutTextGlyph() override needn't care about the pushed
  // state.
  if (pushed) {
    glyphRect.Offset(1, 1);
    textRect.Offset(1, 1);
  }
  if (!glyphRect.IsEmpty()) {
    // A pressed glyph wins over a disabled one. With neither set for the current state, the normal
    // cel is drawn, and a press shows only by the border and the shift.
    const int cel = pushed && IsSet(biGtDown)        ? kCelDown
                    : disabled && IsSet(biGtDisabled) ? kCelDisabled
                                                      : kCelUp;
    if (HBITMAP copy = celArray_->CopyCel(cel, hdc)) {
      // Without a disabled glyph of its own, the normal cel is greyed by DrawState().
      if (disabled && !IsSet(biGtDisabled)) {
        DrawStateW(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(copy), 0, glyphRect.left,
                   glyphRect.top, glyphRect.Width(), glyphRect.Height(),
                   DST_BITMAP | DSS_DISABLED);
      } else {
        HDC memory = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(memory, copy);
        // The top left pixel names the colour left out, so a glyph needs background in that
        // corner.
        const COLORREF transparent = GetPixel(memory, 0, 0);
        TransparentBlt(hdc, glyphRect.left, glyphRect.top, glyphRect.Width(), glyphRect.Height(),
                       memory, 0, 0, glyphRect.Width(), glyphRect.Height(), transparent);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      DeleteObject(copy);
    }
  }
  if (!text.empty() && !textRect.IsEmpty()) {
    const UINT format = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
    if (disabled) {
      TUIFace(TRect(TPoint(), textRect.Size()), text, TColor::Sys3dHilight, format)
          .Paint(dc, textRect.TopLeft(), TUIFace::Disabled, false, false);
    } else {
      const int oldMode = SetBkMode(hdc, TRANSPARENT);
      const COLORREF oldColour = SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
      DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &textRect, format);
      SetTextColor(hdc, oldColour);
      SetBkMode(hdc, oldMode);
    }
  }
  if (oldFont) SelectObject(hdc, oldFont);
  // The focus rectangle uses the unshifted face, so it stays put while the button is pushed.
  if (IsSet(biFocus)) PaintFocusRect(dc, rect);
}

// DrawFocusRect() inverts by XOR, so a second call at the same place would erase it; PaintFace()
// has just filled the face beneath.
void TGlyphButton::PaintFocusRect(TDC& dc, const TRect& faceRect) {
  const TRect focus = faceRect.InflatedBy(-1, -1);
  DrawFocusRect(dc.GetHDC(), &focus);
}

// With a face of 100x30 at the origin, a glyph of 16x16 and text of 40x13, the total is 16 + 4 +
// 40 = 60, so left is 20: the glyph goes to (20,7) and the text to (40,8).
void TGlyphButton::LayoutTextGlyph(const TRect& faceRect, TRect& textRect, TRect& glyphRect) {
  const TSize glyph = glyphRect.IsEmpty() ? TSize() : glyphRect.Size();
  TSize text = textRect.IsEmpty() ? TSize() : textRect.Size();
  const int gap = glyph.cx > 0 && text.cx > 0 ? kGlyphTextGap : 0;
  text.cx = std::min(text.cx, std::max(0, faceRect.Width() - glyph.cx - gap));
  text.cy = std::min(text.cy, faceRect.Height());
  const int total = glyph.cx + gap + text.cx;
  const int left = faceRect.left + (faceRect.Width() - total) / 2;
  glyphRect = glyph.cx > 0 ? TRect(TPoint(left, faceRect.top + (faceRect.Height() - glyph.cy) / 2),
                                   glyph)
                           : TRect();
  textRect = text.cx > 0 && text.cy > 0
                 ? TRect(TPoint(left + glyph.cx + gap, faceRect.top + (faceRect.Height() - text.cy) / 2),
                         text)
                 : TRect();
}

// ---------------------------------------------------------------------------------------------
// Mouse, keys and state

void TGlyphButton::ClickNotify() {
  // The message is sent, not posted, so the parent's handler runs before this returns and may even
  // destroy the button. Callers therefore clear their state first and touch no member afterwards.
  const HWND parent = GetParentH();
  if (!parent) return;
  ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetId()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetHandle()));
}

// Ends a press without a click. The capture is released only when this window holds it, as a press
// by the space bar takes none.
void TGlyphButton::Unpush() {
  if (GetCapture() == GetHandle()) ReleaseCapture();
  Clear(biPushed);
  Invalidate(false);
}

void TGlyphButton::EvSetFocus(HWND) {
  Set(biFocus);
  Invalidate(false);
}

void TGlyphButton::EvKillFocus(HWND) {
  Clear(biFocus);
  if (IsSet(biPushed)) {
    Unpush();
  } else {
    Invalidate(false);
  }
}

void TGlyphButton::EvLButtonDown(uint, const TPoint&) {
  if (IsSet(biDisabled)) return;
  if (GetFocus() != GetHandle()) SetFocus();
  SetCapture();
  Set(biPushed);
  Invalidate(false);
}

// The second press of a quick pair can arrive as a double click; treating it as a press makes both
// count.
void TGlyphButton::EvLButtonDblClk(uint modKeys, const TPoint& point) {
  EvLButtonDown(modKeys, point);
}

void TGlyphButton::EvMouseMove(uint, const TPoint& point) {
  if (GetCapture() != GetHandle()) return;
  const bool inside = GetClientRect().Contains(point);
  // Repaints only when the cursor crosses the edge, not on every move.
  if (inside == IsSet(biPushed)) return;
  if (inside) {
    Set(biPushed);
  } else {
    Clear(biPushed);
  }
  Invalidate(false);
}

void TGlyphButton::EvLButtonUp(uint, const TPoint& point) {
  if (GetCapture() != GetHandle()) return;
  // Decided before biPushed is cleared below. Dragging off and back on before the release still
  // clicks.
  const bool click = IsSet(biPushed) && GetClientRect().Contains(point);
  ReleaseCapture();
  Clear(biPushed);
  Invalidate(false);
  if (click) ClickNotify();
}

void TGlyphButton::EvKeyDown(uint key, uint repeatCount, uint flags) {
  if (key != VK_SPACE) {
    TButton::EvKeyDown(key, repeatCount, flags);
    return;
  }
  // The biPushed test also swallows the key repeats of a held space bar.
  if (IsSet(biDisabled) || IsSet(biPushed)) return;
  Set(biPushed);
  Invalidate(false);
}

void TGlyphButton::EvKeyUp(uint key, uint repeatCount, uint flags) {
  if (key != VK_SPACE) {
    TButton::EvKeyUp(key, repeatCount, flags);
    return;
  }
  // If losing the focus or being disabled has cancelled the press, the key's release sends no
  // click.
  if (!IsSet(biPushed)) return;
  // A press that the mouse began ends with the mouse.
  if (GetCapture() == GetHandle()) return;
  Clear(biPushed);
  Invalidate(false);
  ClickNotify();
}

void TGlyphButton::EvEnable(bool enabled) {
  if (enabled) {
    Clear(biDisabled);
  } else {
    if (IsSet(biPushed)) Unpush();
    Set(biDisabled);
  }
  Invalidate(false);
}

void TGlyphButton::EvCancelMode() {
  if (IsSet(biPushed)) Unpush();
}

// The dialog manager asks this to find the default button, and moves the default with BM_SETSTYLE,
// which BmSetStyle() turns into biDefault.
uint TGlyphButton::EvGetDlgCode(const MSG*) {
  return static_cast<uint>(DLGC_BUTTON |
                           (IsSet(biDefault) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON));
}

HFONT TGlyphButton::EvGetFont() { return font_; }

// The handle is kept, not copied, so the font must outlive its use here.
void TGlyphButton::EvSetFont(HFONT font, bool redraw) {
  font_ = font;
  if (redraw) Invalidate(false);
}

LRESULT TGlyphButton::EvSetText(WPARAM, LPARAM) {
  // The default processing stores the caption that PaintFace() reads back, so it has to precede
  // the repaint.
  const LRESULT result = DefaultProcessing();
  Invalidate(false);
  return result;
}

LRESULT TGlyphButton::BmGetState(WPARAM, LPARAM) {
  return static_cast<LRESULT>((IsSet(biPushed) ? BST_PUSHED : 0) |
                              (IsSet(biFocus) ? BST_FOCUS : 0));
}

LRESULT TGlyphButton::BmSetState(WPARAM pushed, LPARAM) {
  if ((pushed != 0) == IsSet(biPushed)) return 0;
  if (pushed) {
    Set(biPushed);
  } else {
    Clear(biPushed);
  }
  Invalidate(false);
  return 0;
}

// Only the default mark is taken from the style. Applying it to the window would replace
// BS_OWNERDRAW and end the painting done here.
LRESULT TGlyphButton::BmSetStyle(WPARAM style, LPARAM redraw) {
  if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    Set(biDefault);
  } else {
    Clear(biDefault);
  }
  if (redraw) Invalidate(false);
  return 0;
}

// Notifies the parent at once, without showing a press or taking the focus.
LRESULT TGlyphButton::BmClick(WPARAM, LPARAM) {
  if (!IsSet(biDisabled)) ClickNotify();
  return 0;
}
