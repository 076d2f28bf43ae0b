/*
 * Runs light-weight items that share one window handle. Window messages enter at TGadgetWindow,
 * which picks the target gadget, converts the point to that gadget's coordinates and calls its
 * virtual handler; the gadget calls back to take the capture, ask for a new layout or mark its
 * area for repainting. LayoutSession asks the visible gadgets for their desired sizes and stores
 * the results as bounds, which painting, hit-testing and invalidation then rely on. The list
 * gadgets_ and each gadget's window_ pointer must change together, as Insert and Remove do. A text
 * needs the window's font and a button the window's module, so neither can measure its content
 * before it is inserted.
 */
#include "platform/owl/gadget.h"

#include <algorithm>

#include "platform/gdi/frame_control.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/system_metrics.h"

// ---------------------------------------------------------------------------------------------
// TGadgetWindowFont

LOGFONTW TGadgetWindowFont::Describe(int pointSize, bool bold, bool italic) {
  LOGFONTW font{};
  // A negative height asks GDI for the character height without internal leading. The scale is
  // fixed at 96 dots per inch: 8 points give 8 * 96 / 72 = 10.67, rounded to 11, so lfHeight is
  // -11.
  font.lfHeight = -MulDiv(pointSize, 96, 72);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = italic ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  const char16_t face[] = u"MS Shell Dlg 2";
  // std::end lies past the terminating null, so the terminator is copied too; the 15 units fit the
  // 32 of lfFaceName.
  std::copy(std::begin(face), std::end(face), font.lfFaceName);
  return font;
}

TGadgetWindowFont::TGadgetWindowFont(int pointSize, bool bold, bool italic)
    : TFont(Describe(pointSize, bold, italic)) {}

// ---------------------------------------------------------------------------------------------
// TGadget

TGadget::TGadget(int id, TBorderStyle borderStyle) : id_(id), borderStyle_(borderStyle) {
  SetBorderStyle(borderStyle);
}

TGadget::~TGadget() {
  // Remove runs while only the TGadget part is left, so the virtual calls it makes on this gadget
  // reach TGadget's own versions. The window's destructor clears window_ first and so skips this.
  if (window_) window_->GadgetDying(*this);
}

void TGadget::SetBounds(const TRect& bounds) {
  if (bounds == bounds_) return;
  // Called on both sides of the change because Invalidate works from bounds_: the first call marks
  // the area being left, the second the area being taken.
  Invalidate();
  bounds_ = bounds;
  Invalidate();
}

void TGadget::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  const int w = TUIBorder::Width(static_cast<TUIBorder::TStyle>(style));
  // Replaces widths given earlier through SetBorders, so custom borders have to be set after the
  // style.
  borders_ = TBorders{w, w, w, w};
}

void TGadget::SetBorders(const TBorders& borders) { borders_ = borders; }

void TGadget::SetMargins(const TMargins& margins) { margins_ = margins; }

void TGadget::SetShrinkWrap(bool shrinkWrapWidth, bool shrinkWrapHeight) {
  shrinkWrapWidth_ = shrinkWrapWidth;
  shrinkWrapHeight_ = shrinkWrapHeight;
}

void TGadget::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate(false);
}

void TGadget::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // No Invalidate is needed here: the layout gives a hidden gadget empty bounds and a shown one
  // real bounds, and SetBounds marks the area on that change.
  if (window_) window_->GadgetChangedSize(*this);
}

void TGadget::GetDesiredSize(TSize& size) {
  // Overwrites size instead of adding to it, so overrides call this first and then add their
  // content.
  size.cx = borders_.Left + borders_.Right + margins_.Left + margins_.Right;
  size.cy = borders_.Top + borders_.Bottom + margins_.Top + margins_.Bottom;
}

void TGadget::GetInnerRect(TRect& rect) {
  // A gadget of 100 by 20 with 1 pixel borders and margins of 2 on the left and right gives (3, 1,
  // 97, 19).
  rect = TRect(borders_.Left + margins_.Left, borders_.Top + margins_.Top,
               bounds_.Width() - borders_.Right - margins_.Right,
               bounds_.Height() - borders_.Bottom - margins_.Bottom);
}

void TGadget::Invalidate(bool erase) {
  InvalidateRect(TRect(0, 0, bounds_.Width(), bounds_.Height()), erase);
}

void TGadget::InvalidateRect(const TRect& rect, bool erase) {
  // A gadget outside a window, or one not yet laid out and so with empty bounds, has nothing to
  // repaint.
  if (!window_ || !window_->GetHandle() || rect.IsEmpty()) return;
  const TRect client = rect.OffsetBy(bounds_.left, bounds_.top);
  ::InvalidateRect(window_->GetHandle(), &client, erase ? TRUE : FALSE);
}

void TGadget::Update() {
  // UpdateWindow paints synchronously and covers the window's whole update region, so other
  // gadgets with pending areas are repainted as well.
  if (window_ && window_->GetHandle()) ::UpdateWindow(window_->GetHandle());
}

bool TGadget::PtIn(const TPoint& point) {
  return visible_ && TRect(0, 0, bounds_.Width(), bounds_.Height()).Contains(point);
}

void TGadget::Paint(TDC& dc) { PaintBorder(dc); }

void TGadget::PaintBorder(TDC& dc) {
  if (borderStyle_ == None) return;
  TUIBorder(TRect(0, 0, bounds_.Width(), bounds_.Height()),
            static_cast<TUIBorder::TStyle>(borderStyle_))
      .Paint(dc);
}

void TGadget::MouseEnter(uint, const TPoint&) {}
void TGadget::MouseMove(uint, const TPoint&) {}
void TGadget::MouseLeave(uint, const TPoint&) {}

void TGadget::LButtonDown(uint, const TPoint&) {
  if (TrackMouse && window_) window_->GadgetSetCapture(*this);
}

void TGadget::LButtonUp(uint, const TPoint&) {
  if (TrackMouse && window_) window_->GadgetReleaseCapture(*this);
}

void TGadget::CommandEnable() {}
void TGadget::Inserted() {}
void TGadget::Removed() {}

// ---------------------------------------------------------------------------------------------
// TSeparatorGadget

TSeparatorGadget::TSeparatorGadget(int size)
    : TGadget(0, None), size_(size > 0 ? size : kDefaultSize) {
  // The window's mouse handlers pass disabled gadgets over, which keeps clicks and enter notices
  // away from the space.
  SetEnabled(false);
}

void TSeparatorGadget::GetDesiredSize(TSize& size) {
  TGadget::GetDesiredSize(size);
  // The size is added on both axes because the separator does not look at the tile direction.
  // Across the tiles the window uses the largest gadget, so there it counts only when nothing else
  // needs more.
  size.cx += size_;
  size.cy += size_;
}

// ---------------------------------------------------------------------------------------------
// TTextGadget

TTextGadget::TTextGadget(int id, TBorderStyle borderStyle, TAlign align, uint numChars,
                         LPCWSTR text)
    : TGadget(id, borderStyle), text_(text ? text : u""), align_(align), numChars_(numChars) {
  SetMargins(TMargins{2, 2, 0, 0});
  SetShrinkWrap(false, true);
}

void TTextGadget::SetText(LPCWSTR text) {
  const std::u16string next = text ? text : u"";
  if (next == text_) return;
  text_ = next;
  // With a width based on numChars_ a new text cannot change the desired size, so a repaint is
  // enough.
  if (GetShrinkWrapWidth() && GetGadgetWindow()) {
    GetGadgetWindow()->GadgetChangedSize(*this);
  }
  // Erasing is not needed, since Paint fills the inner rectangle itself; leaving it out avoids
  // flicker.
  Invalidate(false);
}

void TTextGadget::GetDesiredSize(TSize& size) {
  TGadget::GetDesiredSize(size);
  TGadgetWindow* window = GetGadgetWindow();
  // Without a window there is no font to measure with, and the size stays at borders and margins.
  if (!window) return;
  const TFont& font = window->GetFont();
  if (GetShrinkWrapWidth()) {
    size.cx += font.GetTextExtent(text_).cx;
  } else {
    // Ten characters in a font averaging 6 pixels reserve 60 pixels, whatever the text is.
    size.cx += static_cast<int>(numChars_) * font.GetAveWidth();
  }
  size.cy += font.GetHeight();
}

void TTextGadget::Paint(TDC& dc) {
  PaintBorder(dc);
  TGadgetWindow* window = GetGadgetWindow();
  if (!window) return;
  HDC hdc = dc.GetHDC();
  const TRect inner = GetInnerRect();
  HGDIOBJ oldFont = ::SelectObject(hdc, window->GetFont().GetHandle());
  SIZE extent{0, 0};
  const int length = static_cast<int>(text_.size());
  if (length > 0) GetTextExtentPoint32W(hdc, text_.c_str(), length, &extent);
  int x = inner.left;
  // When the text is wider than the field, spare is negative and x stays at the left edge for each
  // alignment, so the end of the text is what gets cut off.
  const int spare = inner.Width() - extent.cx;
  if (spare > 0) {
    if (align_ == Center) x += spare / 2;
    if (align_ == Right) x += spare;
  }
  const int y = inner.top + (inner.Height() - extent.cy) / 2;
  const COLORREF oldBk = SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
  const COLORREF oldText = SetTextColor(hdc, GetSysColor(GetEnabled() ? COLOR_BTNTEXT
                                                                       : COLOR_GRAYTEXT));
  // ETO_OPAQUE fills the whole inner rectangle with the background colour, which wipes out a
  // longer earlier text. It is also why the call is made for an empty text.
  ExtTextOutW(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &inner, text_.c_str(),
              static_cast<UINT>(length), nullptr);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  if (oldFont) ::SelectObject(hdc, oldFont);
}

// ---------------------------------------------------------------------------------------------
// TButtonGadget

TButtonGadget::TButtonGadget(TResId glyphResId, int id, TType type, bool enabled, TState state,
                             bool)
    : TGadget(id, ButtonUp), glyphResId_(std::move(glyphResId)), type_(type), state_(state) {
  TrackMouse = true;
  SetMargins(TMargins{1, 1, 1, 1});
  SetEnabled(enabled);
}

TButtonGadget::~TButtonGadget() = default;

void TButtonGadget::SetButtonState(TState state) {
  if (state_ == state) return;
  state_ = state;
  Invalidate(false);
}

void TButtonGadget::SetEnabled(bool enabled) {
  // A button being disabled gives up its press first, since EvLButtonUp does not reach disabled
  // gadgets.
  if (!enabled && Pressed) CancelPressed(TPoint());
  TGadget::SetEnabled(enabled);
}

TCelArray* TButtonGadget::GetCelArray() {
  if (!glyphTried_ && GetGadgetWindow()) {
    // Set before the attempt, so a missing bitmap is not looked up again at each layout and paint.
    // Before insertion the flag stays false, because the module to load from comes from the
    // window.
    glyphTried_ = true;
    const bool none = !glyphResId_.IsString() && glyphResId_.GetInt() == 0;
    TModule* module = GetGadgetWindow()->GetModule();
    if (!none) {
      HBITMAP bitmap = platform::owl::LoadBitmapResource(
          module ? module->GetHandle() : nullptr, glyphResId_);
      if (bitmap) celArray_ = std::make_unique<TCelArray>(bitmap, 1);
    }
  }
  return celArray_.get();
}

void TButtonGadget::GetDesiredSize(TSize& size) {
  TGadget::GetDesiredSize(size);
  if (TCelArray* cels = GetCelArray()) size += cels->CelSize();
}

void TButtonGadget::Paint(TDC& dc) {
  const bool down = Pressed || state_ == Down;
  // The style must be settled before GetInnerRect, which subtracts the borders that SetBorderStyle
  // derives from it.
  SetBorderStyle(down ? ButtonDn : ButtonUp);
  PaintBorder(dc);
  HDC hdc = dc.GetHDC();
  TRect inner = GetInnerRect();
  // A button that stays down by its state gets the highlight colour, which sets it apart from one
  // that is merely held by the mouse.
  const int face = state_ == Down && !Pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE;
  FillRect(hdc, &inner, platform::SysBrush(face));
  TCelArray* cels = GetCelArray();
  if (!cels) return;
  const TSize cel = cels->CelSize();
  // Centres the glyph: a 16 pixel cel in 20 pixels starts 2 in, and 3 in when the button is down,
  // so that it appears to move with the press.
  int x = inner.left + (inner.Width() - cel.cx) / 2;
  int y = inner.top + (inner.Height() - cel.cy) / 2;
  if (down) {
    ++x;
    ++y;
  }
  if (GetEnabled()) {
    // The disabled look is made from a copy, because the recolouring below would otherwise alter
    // the glyph used for the enabled look.
    cels->BitBlt(0, hdc, x, y);
  } else if (HBITMAP copy = cels->CopyCel(0, hdc)) {
    // The glyphs' light grey is the button face, as the library maps it: paper in the
    // disabled look, not ink.
    if (HDC memory = CreateCompatibleDC(hdc)) {
      HGDIOBJ old = SelectObject(memory, copy);
      for (int py = 0; py < cel.cy; ++py)
        for (int px = 0; px < cel.cx; ++px)
          if (GetPixel(memory, px, py) == RGB(192, 192, 192))
            SetPixel(memory, px, py, RGB(255, 255, 255));
      // A bitmap can be selected into only one device context at a time, so the copy must be
      // released here before DrawStateW uses it.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    DrawStateW(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(copy), 0, x, y, cel.cx, cel.cy,
               DST_BITMAP | DSS_DISABLED);
    DeleteObject(copy);
  }
}

void TButtonGadget::BeginPressed(const TPoint&) {
  Pressed = true;
  SetBorderStyle(ButtonDn);
  Invalidate(false);
  Update();
}

void TButtonGadget::CancelPressed(const TPoint&, bool) {
  Pressed = false;
  // A button whose state is Down keeps the pressed border even after the mouse press has ended.
  SetBorderStyle(state_ == Down ? ButtonDn : ButtonUp);
  Invalidate(false);
  Update();
}

void TButtonGadget::Activate(const TPoint& point) {
  switch (type_) {
    case NonExclusive:
      // Both Up and Indeterminate go to Down; only Down goes to Up.
      state_ = state_ == Down ? Up : Down;
      break;
    case Exclusive:
    case SemiExclusive: {
      // Clicking an Exclusive button that is already down leaves it down, while a SemiExclusive
      // one comes up and leaves the other buttons untouched.
      const bool toUp = type_ == SemiExclusive && state_ == Down;
      state_ = toUp ? Up : Down;
      // Neighbours of the same group (exclusive gadgets next to each other) come up.
      TGadgetWindow* window = GetGadgetWindow();
      if (!toUp && window) {
        // The walk covers the whole window and separators do not stop it, so its Exclusive and
        // SemiExclusive buttons act as one group.
        for (TGadget* g = window->FirstGadget(); g; g = window->NextGadget(*g)) {
          auto* button = dynamic_cast<TButtonGadget*>(g);
          if (button && button != this &&
              (button->type_ == Exclusive || button->type_ == SemiExclusive))
            button->SetButtonState(Up);
        }
      }
      break;
    }
    case Command:
    case RepeatCmd:
      break;
  }
  // state_ was assigned directly above, without a repaint; this call clears Pressed and repaints
  // with the new state.
  CancelPressed(point);
  TGadgetWindow* window = GetGadgetWindow();
  // An id of 0 sends no command. The message is posted, not sent, so its handler runs after this
  // mouse message has been dealt with. Only the low 16 bits of the id travel: 65537 would arrive
  // as 1.
  if (GetId() != 0 && window && window->GetHandle()) {
    HWND parent = ::GetParent(window->GetHandle());
    ::PostMessageW(parent ? parent : window->GetHandle(), WM_COMMAND,
                   static_cast<WPARAM>(static_cast<WORD>(GetId())), 0);
  }
}

void TButtonGadget::MouseMove(uint modKeys, const TPoint& point) {
  TGadget::MouseMove(modKeys, point);
  TGadgetWindow* window = GetGadgetWindow();
  // Moves without the capture are plain hovering and must not press the button.
  if (!window || window->GetCaptureGadget() != this) return;
  // While the mouse is held, the button shows down only with the cursor on it.
  const bool inside = PtIn(point);
  // Testing Pressed limits the immediate repaint to the moments when the cursor crosses the
  // button's edge.
  if (inside && !Pressed) BeginPressed(point);
  if (!inside && Pressed) CancelPressed(point);
}

void TButtonGadget::LButtonDown(uint modKeys, const TPoint& point) {
  TGadget::LButtonDown(modKeys, point);
  BeginPressed(point);
}

void TButtonGadget::LButtonUp(uint modKeys, const TPoint& point) {
  // The base class gives up the capture but leaves Pressed alone, so the test below still knows
  // whether a press was in progress. A release outside the button cancels without a command.
  TGadget::LButtonUp(modKeys, point);
  if (Pressed) {
    if (PtIn(point)) {
      Activate(point);
    } else {
      CancelPressed(point);
    }
  }
}

void TButtonGadget::CommandEnable() {
  TGadgetWindow* window = GetGadgetWindow();
  if (GetId() == 0 || !window) return;
  TCommandEnabler enabler(static_cast<uint>(GetId()), window->GetHandle());
  TWindow* target = window->GetParentO() ? window->GetParentO() : window;
  target->EvCommandEnable(enabler);
  // When nobody answers for the command, the button keeps its present state.
  if (!enabler.GetHandled()) return;
  SetEnabled(enabler.GetEnabled());
  // Plain buttons ignore the check mark, and a negative check value means the state is left as it
  // is.
  if (type_ != Command && type_ != RepeatCmd && enabler.GetCheck() >= 0) {
    SetButtonState(enabler.GetCheck() == TCommandEnabler::Checked         ? Down
                   : enabler.GetCheck() == TCommandEnabler::Indeterminate ? Indeterminate
                                                                          : Up);
  }
}

// ---------------------------------------------------------------------------------------------
// TGadgetWindow

DEFINE_RESPONSE_TABLE1(TGadgetWindow, TWindow)
  EV_WM_MOUSEMOVE,
  EV_WM_LBUTTONDOWN,
  EV_WM_LBUTTONUP,
  EV_WM_LBUTTONDBLCLK,
  EV_WM_MOUSELEAVE,
  EV_WM_CAPTURECHANGED,
  EV_WM_SIZE,
  EV_WM_SYSCOLORCHANGE,
END_RESPONSE_TABLE;

TGadgetWindow::TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font,
                             TModule* module)
    : TWindow(parent, nullptr, module),
      font_(font ? font : new TGadgetWindowFont()),
      direction_(direction) {
  Attr.Style |= WS_CLIPSIBLINGS;
  if (direction_ == Horizontal) {
    // A row fits its height to the gadgets and keeps its given width; a column does the reverse.
    shrinkWrapHeight_ = true;
  } else {
    shrinkWrapWidth_ = true;
  }
  SetBkgndColor(TColor::Sys3dFace);
}

TGadgetWindow::~TGadgetWindow() {
  std::vector<TGadget*> gadgets;
  // The list is emptied and each window_ cleared before the delete, so ~TGadget does not call
  // Remove, which would change the list during the loop and lay out a window being destroyed.
  // Removed() is not called on this path.
  gadgets.swap(gadgets_);
  capture_ = nullptr;
  atMouse_ = nullptr;
  for (TGadget* gadget : gadgets) {
    gadget->window_ = nullptr;
    delete gadget;
  }
}

void TGadgetWindow::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling) {
  // A gadget already in this window keeps its place; moving it takes a Remove first.
  if (gadget.window_ == this) return;
  if (gadget.window_) gadget.window_->Remove(gadget);
  auto at = std::find(gadgets_.begin(), gadgets_.end(), sibling);
  if (!sibling || at == gadgets_.end()) {
    // An unknown sibling is treated like a null one. With A and B in the list, Before B and After
    // A both give A, new, B.
    at = placement == Before ? gadgets_.begin() : gadgets_.end();
  } else if (placement == After) {
    ++at;
  }
  gadgets_.insert(at, &gadget);
  // Set before Inserted() so that an override can already reach the window.
  gadget.window_ = this;
  gadget.Inserted();
  if (GetHandle()) LayoutSession();
}

TGadget* TGadgetWindow::Remove(TGadget& gadget) {
  auto at = std::find(gadgets_.begin(), gadgets_.end(), &gadget);
  if (at == gadgets_.end()) return nullptr;
  // Both pointers are dropped so that later mouse messages cannot reach a gadget that is gone. The
  // gadget gets no MouseLeave for it.
  if (capture_ == &gadget) GadgetReleaseCapture(gadget);
  if (atMouse_ == &gadget) atMouse_ = nullptr;
  // Has to come before window_ is cleared, because Invalidate does nothing without a window.
  gadget.Invalidate();
  gadgets_.erase(at);
  gadget.window_ = nullptr;
  gadget.Removed();
  if (GetHandle()) LayoutSession();
  return &gadget;
}

void TGadgetWindow::GadgetDying(TGadget& gadget) { Remove(gadget); }

TGadget* TGadgetWindow::FirstGadget() const {
  return gadgets_.empty() ? nullptr : gadgets_.front();
}

TGadget* TGadgetWindow::NextGadget(const TGadget& gadget) const {
  auto at = std::find(gadgets_.begin(), gadgets_.end(), &gadget);
  // Null means either the last gadget or one that is not in this window. Each step searches from
  // the start, so a full walk costs quadratic time in the number of gadgets.
  if (at == gadgets_.end() || ++at == gadgets_.end()) return nullptr;
  return *at;
}

TGadget* TGadgetWindow::GadgetWithId(int id) const {
  for (TGadget* gadget : gadgets_) {
    // With duplicate ids the first gadget in tile order wins, so separators and others with id 0
    // cannot be told apart here.
    if (gadget->GetId() == id) return gadget;
  }
  return nullptr;
}

TGadget* TGadgetWindow::GadgetFromPoint(const TPoint& point) const {
  for (TGadget* gadget : gadgets_) {
    if (gadget->IsVisible() && gadget->GetBounds().Contains(point)) return gadget;
  }
  return nullptr;
}

void TGadgetWindow::SetFont(TFont* font) {
  if (!font) return;
  font_.reset(font);
  if (GetHandle()) {
    LayoutSession();
    // The layout repaints only gadgets whose bounds changed; the rest must be redrawn in the new
    // font too.
    Invalidate();
  }
}

int TGadgetWindow::GetFontHeight() const { return font_->GetHeight(); }

void TGadgetWindow::SetDirection(TTileDirection direction) {
  if (direction_ == direction) return;
  direction_ = direction;
  // The flags belong to the axes, so a row that wrapped its height becomes a column that wraps its
  // width.
  std::swap(shrinkWrapWidth_, shrinkWrapHeight_);
  if (GetHandle()) LayoutSession();
}

void TGadgetWindow::SetMargins(const TGadget::TMargins& margins) {
  margins_ = margins;
  if (GetHandle()) LayoutSession();
}

void TGadgetWindow::SetShrinkWrap(bool shrinkWrapWidth, bool shrinkWrapHeight) {
  shrinkWrapWidth_ = shrinkWrapWidth;
  shrinkWrapHeight_ = shrinkWrapHeight;
  if (GetHandle()) LayoutSession();
}

void TGadgetWindow::GetDesiredSize(TSize& size) {
  // Along the tile direction the gadgets add up; across it the largest counts.
  int along = 0;
  int across = 0;
  for (TGadget* gadget : gadgets_) {
    if (!gadget->IsVisible()) continue;
    TSize desired;
    gadget->GetDesiredSize(desired);
    along += direction_ == Horizontal ? desired.cx : desired.cy;
    across = std::max(across, direction_ == Horizontal ? desired.cy : desired.cx);
  }
  const int marginsX = margins_.Left + margins_.Right;
  const int marginsY = margins_.Top + margins_.Bottom;
  // In a row, gadgets of 24 by 22 and 60 by 17 with margins of 2 on each side need 84 + 4 = 88 by
  // 22 + 4 = 26.
  size = direction_ == Horizontal ? TSize(along + marginsX, across + marginsY)
                                  : TSize(across + marginsX, along + marginsY);
}

void TGadgetWindow::LayoutSession() {
  // SetWindowPos below sends WM_SIZE before it returns, and a gadget's callback may also ask for a
  // layout; the flag turns such nested calls into nothing.
  if (inLayout_) return;
  inLayout_ = true;
  TSize desired;
  GetDesiredSize(desired);
  TRect client = GetHandle() ? GetClientRect() : TRect(0, 0, Attr.W, Attr.H);
  const int width = shrinkWrapWidth_ ? desired.cx : client.Width();
  const int height = shrinkWrapHeight_ ? desired.cy : client.Height();
  if (width != client.Width() || height != client.Height()) {
    if (GetHandle()) {
      const TRect window = GetWindowRect();
      // SetWindowPos takes the outer size, so the frame is added back: a client height of 20 in a
      // window of 24 that should become 26 asks for 30.
      const int frameX = window.Width() - client.Width();
      const int frameY = window.Height() - client.Height();
      SetWindowPos(nullptr, 0, 0, width + frameX, height + frameY,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // Read again because the window may not have received exactly the size asked for.
      client = GetClientRect();
    } else {
      // Without a handle the size is recorded in Attr instead of being applied to a window.
      Attr.W = width;
      Attr.H = height;
      client = TRect(0, 0, width, height);
    }
  }

  const bool horizontal = direction_ == Horizontal;
  const TRect inner(client.left + margins_.Left, client.top + margins_.Top,
                    client.right - margins_.Right, client.bottom - margins_.Bottom);
  const int innerAlong = horizontal ? inner.Width() : inner.Height();
  const int innerAcross = horizontal ? inner.Height() : inner.Width();
  std::vector<TSize> sizes(gadgets_.size());
  int used = 0;
  int wide = 0;
  for (size_t i = 0; i < gadgets_.size(); ++i) {
    if (!gadgets_[i]->IsVisible()) continue;
    gadgets_[i]->GetDesiredSize(sizes[i]);
    used += horizontal ? sizes[i].cx : sizes[i].cy;
    if (gadgets_[i]->GetWideAsPossible()) ++wide;
  }
  // Gadgets that are as wide as possible share what the others leave, the first ones taking
  // the odd pixels.
  const int spare = std::max(0, innerAlong - used);
  int wideSeen = 0;
  int pos = horizontal ? inner.left : inner.top;
  for (size_t i = 0; i < gadgets_.size(); ++i) {
    TGadget& gadget = *gadgets_[i];
    if (!gadget.IsVisible()) {
      // Empty bounds keep a hidden gadget from being painted, and pos does not advance, so the
      // next one closes the gap.
      gadget.SetBounds(horizontal ? TRect(pos, inner.top, pos, inner.top)
                                  : TRect(inner.left, pos, inner.left, pos));
      continue;
    }
    int along = horizontal ? sizes[i].cx : sizes[i].cy;
    if (gadget.GetWideAsPossible() && wide > 0) {
      // With 11 spare pixels and 3 such gadgets, each gets 3 and the first two one more: 4, 4 and
      // 3.
      along += spare / wide + (wideSeen < spare % wide ? 1 : 0);
      ++wideSeen;
    }
    const bool wrapsAcross =
        horizontal ? gadget.GetShrinkWrapHeight() : gadget.GetShrinkWrapWidth();
    const int across = wrapsAcross ? (horizontal ? sizes[i].cy : sizes[i].cx) : innerAcross;
    // Centres a gadget that wraps across the tiles: 22 pixels in a row of 30 start 4 down. One
    // that does not wrap fills the row and gets an offset of 0.
    const int offset = (innerAcross - across) / 2;
    gadget.SetBounds(horizontal
                         ? TRect(pos, inner.top + offset, pos + along, inner.top + offset + across)
                         : TRect(inner.left + offset, pos, inner.left + offset + across,
                                 pos + along));
    pos += along;
  }
  inLayout_ = false;
}

void TGadgetWindow::GadgetChangedSize(TGadget&) {
  if (GetHandle()) LayoutSession();
}

bool TGadgetWindow::GadgetSetCapture(TGadget& gadget) {
  // The gadget already holding the capture may ask again; another gadget is refused until it is
  // released.
  if (!GetHandle() || (capture_ && capture_ != &gadget)) return false;
  capture_ = &gadget;
  SetCapture();
  return true;
}

void TGadgetWindow::GadgetReleaseCapture(TGadget& gadget) {
  if (capture_ != &gadget) return;
  // Cleared first: the release tells this window its capture changed.
  capture_ = nullptr;
  // The check leaves alone a capture that another window has taken in the meantime.
  if (GetHandle() && GetCapture() == GetHandle()) ReleaseCapture();
}

void TGadgetWindow::CommandEnable() {
  // Walks a copy, because a handler that inserts or removes gadgets would invalidate iterators
  // into gadgets_.
  const std::vector<TGadget*> gadgets = gadgets_;
  for (TGadget* gadget : gadgets) gadget->CommandEnable();
}

void TGadgetWindow::SetupWindow() {
  TWindow::SetupWindow();
  // Has to follow the base call, as this layout measures the real client area; changes made before
  // the window existed were not laid out.
  LayoutSession();
}

void TGadgetWindow::Paint(TDC& dc, bool, TRect& rect) {
  HDC hdc = dc.GetHDC();
  for (TGadget* gadget : gadgets_) {
    const TRect& bounds = gadget->GetBounds();
    if (!gadget->IsVisible() || bounds.IsEmpty() || !bounds.Intersects(rect)) continue;
    // Saving and restoring undoes the origin and clipping set here, along with whatever the gadget
    // left selected, before the next gadget paints.
    const int saved = SaveDC(hdc);
    OffsetViewportOrgEx(hdc, bounds.left, bounds.top, nullptr);
    // IntersectClipRect takes logical coordinates, so it must come after the origin has moved.
    if (gadget->Clip) IntersectClipRect(hdc, 0, 0, bounds.Width(), bounds.Height());
    gadget->Paint(dc);
    RestoreDC(hdc, saved);
  }
}

TPoint TGadgetWindow::ToGadget(const TGadget& gadget, const TPoint& point) {
  return point.OffsetBy(-gadget.GetBounds().left, -gadget.GetBounds().top);
}

void TGadgetWindow::MouseEnterGadget(TGadget* gadget, uint modKeys, const TPoint& point) {
  if (gadget == atMouse_) return;
  if (TGadget* left = atMouse_) {
    // Cleared before the call, so that a MouseLeave handler leading back here does not cause a
    // second leave notice.
    atMouse_ = nullptr;
    left->MouseLeave(modKeys, ToGadget(*left, point));
  }
  atMouse_ = gadget;
  if (gadget) gadget->MouseEnter(modKeys, ToGadget(*gadget, point));
}

void TGadgetWindow::EvMouseMove(uint modKeys, const TPoint& point) {
  // During a capture the holder gets the moves even outside its bounds, and no enter or leave
  // notices are given.
  if (capture_) {
    capture_->MouseMove(modKeys, ToGadget(*capture_, point));
    return;
  }
  if (!trackingLeave_) {
    // Windows drops the request once it has sent WM_MOUSELEAVE, so EvMouseLeave resets the flag
    // and the next move asks again.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), 0};
    trackingLeave_ = TrackMouseEvent(&track) != FALSE;
  }
  TGadget* gadget = GadgetFromPoint(point);
  // A disabled gadget counts as no gadget, so moving onto it sends the previous one its leave
  // notice.
  if (gadget && !gadget->GetEnabled()) gadget = nullptr;
  MouseEnterGadget(gadget, modKeys, point);
  if (gadget) gadget->MouseMove(modKeys, ToGadget(*gadget, point));
}

void TGadgetWindow::EvLButtonDown(uint modKeys, const TPoint& point) {
  TGadget* gadget = capture_ ? capture_ : GadgetFromPoint(point);
  if (gadget && gadget->GetEnabled()) gadget->LButtonDown(modKeys, ToGadget(*gadget, point));
}

void TGadgetWindow::EvLButtonUp(uint modKeys, const TPoint& point) {
  TGadget* gadget = capture_ ? capture_ : GadgetFromPoint(point);
  if (gadget && gadget->GetEnabled()) gadget->LButtonUp(modKeys, ToGadget(*gadget, point));
}

void TGadgetWindow::EvLButtonDblClk(uint modKeys, const TPoint& point) {
  // Windows replaces the second press of a quick pair with this message; passing it on as a press
  // keeps fast clicking from losing every other click.
  EvLButtonDown(modKeys, point);
}

void TGadgetWindow::EvMouseLeave() {
  trackingLeave_ = false;
  // While a gadget holds the capture the notice is skipped, and atMouse_ keeps its value.
  if (!capture_) MouseEnterGadget(nullptr, 0, TPoint(-1, -1));
}

void TGadgetWindow::EvCaptureChanged(HWND hWndCapture) {
  // Someone else took the mouse: the gadget that held it ends its press as a release away
  // from it would.
  if (capture_ && hWndCapture != GetHandle()) {
    TGadget* gadget = capture_;
    // With this cleared, the GadgetReleaseCapture call made from LButtonUp returns at once and
    // does not touch the new owner's capture.
    capture_ = nullptr;
    gadget->LButtonUp(0, TPoint(-1, -1));  // gadget coordinates: outside it
  }
}

void TGadgetWindow::EvSize(uint sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // A resize made by LayoutSession itself is skipped, as that layout goes on with the new client
  // size.
  if (!inLayout_) LayoutSession();
}

void TGadgetWindow::EvSysColorChange() {
  TWindow::EvSysColorChange();
  // Gadgets look up system colours when they paint, so a repaint is enough to show the new ones.
  Invalidate();
}
