/*
 * Runs and paints a push button with a glyph, a caption and a timed tooltip, in a themed or a
 * classic look. SetupWindow and EvThemeChanged choose the look through classicLook_, and PaintFace
 * falls back to the classic one when the theme cannot be opened. The mouse, key and focus handlers
 * only change the flags (hot_, clicked_ and the base button's bi bits) and invalidate the window;
 * the paint hooks later turn those flags into a picture. The tooltip runs on a timer that mouse
 * moves start and that clicks, keys, leaving the button or its lifetime end.
 */
#include "foundation/controls/bmp_txt_button.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/controls/os_info.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiplus.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/theme.h"

namespace QMKControls {

namespace {

// The grey conversion of disabled glyphs: every colour channel becomes (r + g + b) times a
// weight, plus 0.4; red and green weigh a, blue b. The light-grey background of classic
// glyph bitmaps becomes transparent first.
constexpr Gdiplus::ARGB kGlyphBackground = 0xFFC0C0C0;
const float kWeightRedGreen = static_cast<float>(0.4 * std::cos(38.0 * M_PI / 180.0) *
                                                 std::cos(45.0 * M_PI / 180.0));
const float kWeightBlue = static_cast<float>(0.4 * std::sin(38.0 * M_PI / 180.0));

// The rows are the source channels and the last row is added as a constant, so alpha passes
// unchanged. Black becomes 0.4 in each channel; a grey of 0.5 becomes about 0.73 in red and green
// and 0.77 in blue, a pale, slightly bluish tone.
Gdiplus::ColorMatrix DisabledGlyphMatrix() {
  const float a = kWeightRedGreen;
  const float b = kWeightBlue;
  return Gdiplus::ColorMatrix{{
      {a, a, b, 0, 0},
      {a, a, b, 0, 0},
      {a, a, b, 0, 0},
      {0, 0, 0, 1, 0},
      {0.4f, 0.4f, 0.4f, 0, 1},
  }};
}

// Win32 accepts a system colour index plus one in place of a brush handle in FillRect, so there is
// no brush to create or delete.
HBRUSH SysBrush(int index) { return reinterpret_cast<HBRUSH>(static_cast<intptr_t>(index + 1)); }

// DrawTextW would take an ampersand as a mnemonic prefix; removing it keeps the measured and the
// drawn text the same plain string.
std::u16string WithoutAmpersands(std::u16string text) {
  text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
  return text;
}

bool ThemesAvailable() { return TBmpTxtButton::ThemeVersionQualifies(GetOSInfo().versionInfo); }

}  // namespace

// WM_MOUSELEAVE arrives only after EvMouseMove has asked for it with TrackMouseEvent.
DEFINE_RESPONSE_TABLE1(TBmpTxtButton, TGlyphButton)
  EV_WM_MOUSEMOVE,
  EV_WM_LBUTTONDOWN,
  EV_WM_LBUTTONUP,
  EV_WM_KEYUP,
  EV_WM_KEYDOWN,
  EV_WM_LBUTTONDBLCLK,
  OWL_MSG_(WM_MOUSELEAVE, self_.EvMouseLeave(); return 0;),
  EV_WM_TIMER,
  EV_WM_THEMECHANGED,
  EV_WM_RBUTTONDOWN,
  EV_WM_MBUTTONDOWN,
  EV_WM_CANCELMODE,
  EV_WM_KILLFOCUS,
  EV_WM_ENABLE,
END_RESPONSE_TABLE;

// TWindow is a virtual base, so this most derived constructor has to initialise it itself, ahead
// of TGlyphButton.
TBmpTxtButton::TBmpTxtButton(TWindow* parent, int id, const char16_t* caption, int x,
                             QMK::String tooltip)
    : TWindow(parent, caption, nullptr),
      TGlyphButton(parent, id, caption, x, kTop, kWidth, kHeight, btCustom, false, nullptr),
      tooltip_(std::move(tooltip)) {}

TBmpTxtButton::TBmpTxtButton(TWindow* parent, QMK::String tooltip)
    : TWindow(parent, nullptr, nullptr),
      TGlyphButton(parent, kHelpButtonId, btCustom, nullptr),
      tooltip_(std::move(tooltip)) {}

TBmpTxtButton::~TBmpTxtButton() {
  // The popup was created with this button as its window, so it goes while the button is still
  // whole.
  popup_.reset();
  CloseTheme();
}

bool TBmpTxtButton::ThemeVersionQualifies(const OSVERSIONINFOW& version) {
  // On the NT platform 5.1 and major versions from 6 on qualify, while 5.0 does not.
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         ((version.dwMajorVersion == 5 && version.dwMinorVersion == 1) ||
          version.dwMajorVersion > 5);
}

void TBmpTxtButton::OpenTheme() {
  // A null theme_ means either that themes are unavailable or that the open failed; callers treat
  // both as the classic look. An old handle is not closed here, so CloseTheme has to come first.
  theme_ = ThemesAvailable() ? QMKLinkingUtils::OpenThemeData(GetHandle(), themeClass_) : nullptr;
}

void TBmpTxtButton::CloseTheme() {
  if (theme_) QMKLinkingUtils::CloseThemeData(theme_);
  // Nulling the handle keeps a later call, such as the destructor's, from closing it twice.
  theme_ = nullptr;
}

void TBmpTxtButton::InitState() {
  hot_ = false;
  clicked_ = false;
  keyboardCue_ = false;
  leaveTracking_ = false;
  tooltipShown_ = false;
  elapsed_ = 0;
}

void TBmpTxtButton::SetupWindow() {
  // Opening the theme needs the window handle, which does not exist yet in the constructor. The
  // look and the flags are settled before the base set-up runs.
  OpenTheme();
  classicLook_ = theme_ == nullptr;
  InitState();
  // The glyph button's set-up makes the button owner-painted.
  TGlyphButton::SetupWindow();
}

void TBmpTxtButton::SetGlyphFromResource(int bitmapId) {
  // The module that owns the window: the one it was created with (a dialog's, for its Help
  // button), else the object's.
  HINSTANCE module = nullptr;
  if (GetHandle()) {
    module = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(GWLP_HINSTANCE));
  } else if (TModule* owner = GetModule()) {
    module = owner->GetHandle();
  }
  HBITMAP bitmap = platform::owl::LoadBitmapResource(module, MAKEINTRESOURCEW(bitmapId));
  // A resource that cannot be loaded leaves the present glyph in place.
  if (!bitmap) return;
  SetGlyph(bitmap, gtUp);
  if (GetHandle()) Invalidate(false);
}

void TBmpTxtButton::SetTooltip(QMK::String text) { tooltip_ = std::move(text); }

// ---------------------------------------------------------------------------------------------
// Mouse, keys and focus

void TBmpTxtButton::HideTooltip() {
  // Stops the timer and removes the popup but leaves tooltipShown_ alone. A caller that wants the
  // tooltip to be able to return clears that flag itself, as EvMouseLeave does; otherwise further
  // moves do not start the timer again.
  if (tooltipTimer_) KillTimer(kTooltipTimerId);
  tooltipTimer_ = 0;
  popup_.reset();
}

void TBmpTxtButton::Unpress() {
  // Capture is released only when this button holds it, so another window's capture is not
  // disturbed.
  if (GetCapture() == GetHandle()) ReleaseCapture();
  Clear(biPushed);
  Invalidate(false);
}

void TBmpTxtButton::MouseOut() {
  hot_ = false;
  // SendMessage returns after the message has been handled, and handling it may already have
  // cleared biPushed. The flag is therefore tested again below, and Unpress runs only if it is
  // still set.
  if (IsSet(biPushed)) SendMessage(BM_SETSTATE, FALSE);
  Clear(biFocus);
  if (IsSet(biPushed)) {
    Unpress();
  } else {
    Invalidate(false);
  }
  Invalidate(false);
}

void TBmpTxtButton::EvMouseMove(uint modKeys, const TPoint& point) {
  // A TME_LEAVE request is used up by the one WM_MOUSELEAVE it produces. EvMouseLeave clears the
  // flag so that the next move over the button asks again.
  if (!leaveTracking_) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), 0};
    TrackMouseEvent(&track);
    leaveTracking_ = true;
  }
  // Each move starts the count-down again, so the tooltip comes once the mouse rests.
  if (!tooltipShown_ && !tooltip_.IsEmpty() && !clicked_) {
    tooltipTimer_ = SetTimer(kTooltipTimerId, kTooltipTick);
  }
  // clicked_ stays set from a button release until the mouse leaves; meanwhile moves go to the
  // base class alone and start no tooltip.
  if (clicked_) {
    TGlyphButton::EvMouseMove(modKeys, point);
    return;
  }
  const bool inside = GetClientRect().Contains(point);
  // The themed look repaints when the mouse enters or leaves, and calls the base focus handler
  // directly, without moving the keyboard focus. The classic look only records hot_, as its
  // painting does not depend on it.
  if (!classicLook_) {
    if (inside && !hot_) {
      hot_ = true;
      // The themed look draws a focused button as hot.
      TGlyphButton::EvSetFocus(GetHandle());
      Invalidate(false);
    } else if (!inside && hot_) {
      MouseOut();
    }
    return;
  }
  if (inside) {
    hot_ = true;
  } else if (hot_) {
    hot_ = false;
    if (IsSet(biPushed)) SendMessage(BM_SETSTATE, FALSE);
  }
}

void TBmpTxtButton::EvLButtonDown(uint modKeys, const TPoint& point) {
  TGlyphButton::EvLButtonDown(modKeys, point);
  // Capture brings the release here even when the mouse has moved off the button; EvLButtonUp also
  // takes it as the sign that the press began here.
  SetCapture();
  if (!tooltip_.IsEmpty() && tooltipShown_) {
    HideTooltip();
    tooltipShown_ = false;
  }
  hot_ = true;
  Invalidate(false);
}

void TBmpTxtButton::EvLButtonUp(uint, const TPoint& point) {
  // A release without capture is no click, and one outside the client area only lifts the button:
  // pressing, dragging off and letting go cancels.
  if (GetCapture() == GetHandle()) {
    SendMessage(BM_SETSTATE, FALSE);
    if (GetClientRect().Contains(point)) ClickNotify();
  }
  ::ReleaseCapture();
  // Keeps the tooltip away until the mouse has left the button: EvMouseMove and EvTimer both test
  // this flag.
  clicked_ = true;
  Invalidate(false);
}

void TBmpTxtButton::EvLButtonDblClk(uint modKeys, const TPoint& point) {
  // Windows sends the second press of a double click as this message. The first release has
  // normally given up the capture already, so the pair gives one ClickNotify, not two.
  EvLButtonUp(modKeys, point);
}

void TBmpTxtButton::EvKeyUp(uint key, uint, uint) {
  TGlyphButton::EvKeyUp(key, 0, 0);
  // Tab moves the focus on key down, so its key up reaches the button that has just received the
  // focus. The cue then lets the themed look draw one focus rectangle.
  if (key == VK_TAB) {
    keyboardCue_ = true;
    Clear(biDefault);
  }
  Invalidate(false);
}

void TBmpTxtButton::EvKeyDown(uint key, uint, uint) {
  TGlyphButton::EvKeyDown(key, 0, 0);
  if (!tooltip_.IsEmpty()) HideTooltip();
  Invalidate(false);
}

void TBmpTxtButton::EvMouseLeave() {
  if (!tooltip_.IsEmpty()) {
    HideTooltip();
    tooltipShown_ = false;
  }
  // When MouseOut has already run for a move outside, hot_ is false and this part is skipped.
  if (hot_) {
    hot_ = false;
    if (IsSet(biPushed)) SendMessage(BM_SETSTATE, FALSE);
    Clear(biFocus);
    if (IsSet(biPushed)) {
      Unpress();
    } else {
      Invalidate(false);
    }
    Invalidate(false);
  }
  // The tracking request is spent and the click is over, so the next move starts afresh with
  // tracking and tooltip.
  leaveTracking_ = false;
  clicked_ = false;
}

void TBmpTxtButton::EvTimer(uint) {
  if (IsSet(biPushed) || clicked_) {
    HideTooltip();
    return;
  }
  if (tooltip_.IsEmpty()) return;
  // Each timer message adds one tick. The first one shows the popup, later ones only count, and
  // once the sum exceeds lifetime_ the popup and the timer go. tooltipShown_ stays true then, so
  // the tooltip does not reappear while the mouse remains on the button.
  elapsed_ += static_cast<int32_t>(kTooltipTick);
  if (elapsed_ > lifetime_) {
    HideTooltip();
    elapsed_ = 0;
    return;
  }
  if (tooltipShown_) return;
  tooltipShown_ = true;
  POINT cursor{};
  GetCursorPos(&cursor);
  // GetCursorPos answers in screen coordinates, so the popup's position is a screen position too.
  const TPoint at(cursor.x + kTooltipDx, cursor.y + kTooltipDy);
  popup_.reset();
  popup_ = std::make_unique<QMK::Popup>(this, at, tooltip_);
}

void TBmpTxtButton::EvThemeChanged() {
  // The old handle belongs to the previous theme and must be closed before theme_ is overwritten.
  // The look is then chosen afresh, so a button that had fallen back to classic can become themed
  // again.
  CloseTheme();
  if (ThemesAvailable()) OpenTheme();
  // A theme that could not be opened leaves the classic look: the themed hooks would draw no
  // frame at all.
  classicLook_ = theme_ == nullptr;
  Invalidate(false);
}

void TBmpTxtButton::EvRButtonDown(uint, const TPoint&) {
  DefaultProcessing();
  if (!tooltip_.IsEmpty()) HideTooltip();
}

void TBmpTxtButton::EvMButtonDown(uint, const TPoint&) {
  DefaultProcessing();
  if (!tooltip_.IsEmpty()) HideTooltip();
}

// The system is cancelling mouse modes: the press ends without ClickNotify.
void TBmpTxtButton::EvCancelMode() { Unpress(); }

void TBmpTxtButton::EvKillFocus(HWND) {
  Clear(biFocus);
  if (IsSet(biPushed)) {
    Unpress();
  } else {
    Invalidate(false);
  }
}

void TBmpTxtButton::EvEnable(bool enabled) {
  if (enabled) {
    Clear(biDisabled);
  } else {
    // A press in progress is undone first, so that a disabled button keeps neither the capture nor
    // the pushed look.
    Unpress();
    Set(biDisabled);
  }
  Invalidate(false);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TBmpTxtButton::PaintFrame(TDC& dc, TRect& rect) {
  // In the themed look rect stays whole, because the theme's background brings its own border. The
  // classic border shrinks rect to its inside, which is left for the face.
  if (!classicLook_) return;
  const TUIBorder border(rect, IsSet(biPushed) ? TUIBorder::ButtonDn : TUIBorder::ButtonUp);
  border.Paint(dc);
  rect = border.GetClientRect();
}

void TBmpTxtButton::PaintDefaultRect(TDC& dc, TRect& rect) {
  if (classicLook_) TGlyphButton::PaintDefaultRect(dc, rect);
}

void TBmpTxtButton::PaintFace(TDC& dc, const TRect& rect) {
  if (classicLook_) {
    PaintClassicFace(dc, rect);
    return;
  }
  HTHEME theme = QMKLinkingUtils::OpenThemeData(GetHandle(), themeClass_);
  if (!theme) {
    // The themed frame hooks of this paint drew nothing: the whole button is painted again in
    // the classic look, border and all.
    classicLook_ = true;
    PaintButton(dc);
    return;
  }
  // Later tests override earlier ones: disabled beats pushed, pushed beats focus, focus beats
  // default. A focused default button that is held down is drawn as PBS_PRESSED.
  int state = PBS_NORMAL;
  if (IsSet(biDefault)) state = PBS_DEFAULTED;
  if (IsSet(biFocus)) state = PBS_HOT;
  if (IsSet(biPushed)) state = PBS_PRESSED;
  if (IsSet(biDisabled)) state = PBS_DISABLED;
  HDC hdc = dc.GetHDC();
  // Themed buttons can have transparent parts such as rounded corners, so the parent's background
  // has to be drawn beneath them first.
  QMKLinkingUtils::DrawThemeParentBackground(GetHandle(), hdc, &rect);
  QMKLinkingUtils::DrawThemeBackground(theme, hdc, BP_PUSHBUTTON, state, &rect);
  PaintContent(dc, rect, true);
  QMKLinkingUtils::CloseThemeData(theme);
}

void TBmpTxtButton::PaintFocusRect(TDC& dc, const TRect& faceRect) {
  // A themed face of (0, 0, 75, 23) gets its focus rectangle at (3, 3, 72, 20). DrawFocusRect
  // works by XOR, so drawing it twice in the same place would erase it.
  const int inset = classicLook_ ? 2 : 3;
  const TRect focus = faceRect.InflatedBy(-inset, -inset);
  DrawFocusRect(dc.GetHDC(), &focus);
  keyboardCue_ = false;
}

void TBmpTxtButton::PaintClassicFace(TDC& dc, const TRect& rect) {
  FillRect(dc.GetHDC(), &rect, SysBrush(COLOR_3DFACE));
  PaintContent(dc, rect, false);
  // The classic look shows the focus on each paint while biFocus is set, without waiting for the
  // Tab cue.
  if (IsSet(biFocus)) PaintFocusRect(dc, rect);
}

void TBmpTxtButton::DrawDisabledGlyph(HDC dc, HBITMAP cel, const TRect& glyphRect) {
  Gdiplus::Bitmap bitmap(cel, nullptr);
  Gdiplus::ImageAttributes attributes;
  // The background remap is left out for premultiplied-alpha bitmaps, where opaque light grey may
  // be part of the picture.
  if (bitmap.GetPixelFormat() != Gdiplus::PixelFormat32bppPARGB) {
    const Gdiplus::ColorMap remap{Gdiplus::Color(kGlyphBackground), Gdiplus::Color(0x00000000)};
    attributes.SetRemapTable(1, &remap);
  }
  const Gdiplus::ColorMatrix matrix = DisabledGlyphMatrix();
  attributes.SetColorMatrix(&matrix);
  Gdiplus::Graphics graphics(dc);
  graphics.DrawImage(&bitmap,
                     Gdiplus::Rect(glyphRect.left, glyphRect.top, glyphRect.Width(),
                                   glyphRect.Height()),
                     0, 0, static_cast<INT>(bitmap.GetWidth()),
                     static_cast<INT>(bitmap.GetHeight()), Gdiplus::UnitPixel, &attributes);
}

void TBmpTxtButton::PaintContent(TDC& dc, const TRect& face, bool themed) {
  HDC hdc = dc.GetHDC();
  const bool pushed = IsSet(biPushed);
  const bool disabled = IsSet(biDisabled);

  // 1. The glyph's cel and size.
  TRect glyphRect;
  int cel = kCelUp;
  TCelArray* cels = GetCelArray();
  if (IsSet(biShowGlyph) && cels) {
    // A pushed button without a down cel falls through to the disabled test and otherwise to the
    // up cel.
    cel = pushed && IsSet(biGtDown)            ? kCelDown
          : disabled && IsSet(biGtDisabled)    ? kCelDisabled
                                               : kCelUp;
    glyphRect = TRect(TPoint(), cels->CelSize());
  }

  // 2. The caption, measured in the button's, the parent's or the default GUI font.
  std::u16string text;
  TRect textRect;
  int measuredHeight = 0;
  HGDIOBJ oldFont = nullptr;
  HFONT createdFont = nullptr;
  COLORREF textColour = GetSysColor(COLOR_BTNTEXT);
  if (IsSet(biShowText)) text = WithoutAmpersands(GetWindowText());
  if (!text.empty()) {
    HFONT font = GetFont();
    // A button without a font of its own borrows the parent's. Only a font created below goes into
    // createdFont, so a borrowed one is not deleted at the end.
    if (!font && GetParentH()) {
      font = reinterpret_cast<HFONT>(::SendMessageW(GetParentH(), WM_GETFONT, 0, 0));
    }
    if (!font) {
      LOGFONTW description{};
      if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description)) {
        createdFont = CreateFontIndirectW(&description);
        font = createdFont;
      }
    }
    if (font) oldFont = SelectObject(hdc, font);
    // The caption wraps in the width the glyph leaves: a face 100 wide with a glyph 16 wide gives
    // 84. DT_CALCRECT then replaces the generous height with that of the wrapped text.
    textRect = TRect(0, 0, std::max(0, face.Width() - glyphRect.Width()), 32767);
    DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK);
    measuredHeight = textRect.Height();
    if (disabled) {
      textColour = GetSysColor(TSystem::Has3dUI() ? COLOR_3DSHADOW : COLOR_GRAYTEXT);
    }
  }

  // 3. - 6. Layout, glyph and caption.
  if (!text.empty() || !glyphRect.IsEmpty()) {
    LayoutTextGlyph(face, textRect, glyphRect);
    if (themed) {
      // If the layout left the caption less height than it measured, the full height is restored
      // and centred on the face. A face from 0 to 23 and a text 26 high give top 11 - 13 = -2 and
      // bottom 24.
      if (measuredHeight > textRect.Height() && !textRect.IsEmpty()) {
        textRect.top = (face.top + face.bottom) / 2 -
                       static_cast<int>(std::floor(measuredHeight / 2.0 + 0.5));
        textRect.bottom = textRect.top + measuredHeight;
      }
    } else if (pushed) {
      // The classic pressed look shifts the content by one pixel; a separate down cel stays where
      // it is.
      if (cel != kCelDown) glyphRect.Offset(1, 1);
      textRect.Offset(1, 1);
    }
    // glyphRect is filled only where cels was found non-null, so this test also guards the use of
    // cels.
    if (!glyphRect.IsEmpty()) {
      if (HBITMAP copy = cels->CopyCel(cel, hdc)) {
        if (disabled) {
          DrawDisabledGlyph(hdc, copy, glyphRect);
        } else {
          HDC memory = CreateCompatibleDC(hdc);
          HGDIOBJ old = SelectObject(memory, copy);
          // The top left pixel sets the colour that TransparentBlt leaves out, so a glyph's corner
          // has to show its background.
          const COLORREF transparent = GetPixel(memory, 0, 0);
          TransparentBlt(hdc, glyphRect.left, glyphRect.top, glyphRect.Width(),
                         glyphRect.Height(), memory, 0, 0, glyphRect.Width(), glyphRect.Height(),
                         transparent);
          // The copy must be out of the memory DC before DeleteObject can delete it.
          SelectObject(memory, old);
          DeleteDC(memory);
        }
        DeleteObject(copy);
      }
    }
    if (!text.empty() && !textRect.IsEmpty()) {
      const UINT format = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
      if (disabled && TSystem::Has3dUI()) {
        TUIFace(TRect(TPoint(), textRect.Size()), text, TColor::Sys3dHilight, format)
            .Paint(dc, textRect.TopLeft(), TUIFace::Disabled, false, false);
      } else {
        // Transparent mode lets the face show between the letters; mode and colour are put back
        // because the DC belongs to the caller.
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(hdc, textColour);
        DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &textRect, format);
        SetTextColor(hdc, oldColour);
        SetBkMode(hdc, oldMode);
      }
    }
  }

  // 7. The themed look shows the focus rectangle once after a Tab.
  if (themed && IsSet(biFocus) && keyboardCue_) PaintFocusRect(dc, face);

  // 8.
  if (oldFont) SelectObject(hdc, oldFont);
  // Deleted only after the old font is back in the DC, since a selected font cannot be deleted.
  if (createdFont) DeleteObject(createdFont);
}

}  // namespace QMKControls
