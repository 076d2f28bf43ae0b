// The window library's gadgets: light-weight items (buttons, separators, texts) that live in
// one gadget window, which lays them out in a row or a column, paints them and hands them the
// mouse. The analysis views' tool bars and the tool-bar drop-down menu gadget stand on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/dc.h"
#include "platform/owl/gdi.h"
#include "platform/owl/geometry.h"
#include "platform/owl/uihelper.h"
#include "platform/owl/window.h"

class TGadgetWindow;

// TGadgetWindowFont: the font gadget windows draw with unless told otherwise, the dialog face
// at a point size (8 by default).
class TGadgetWindowFont : public TFont {
 public:
  explicit TGadgetWindowFont(int pointSize = 8, bool bold = false, bool italic = false);
  // The logical font of that size: height -MulDiv(pointSize, 96, 72).
  static LOGFONTW Describe(int pointSize, bool bold, bool italic);
};

// TGadget: one item of a gadget window. Its bounds are in the window's client coordinates; it
// paints and takes the mouse in its own coordinates, (0, 0) being its top-left corner.
class TGadget {
 public:
  // The border styles are TUIBorder's.
  enum TBorderStyle {
    None = TUIBorder::None,
    Plain = TUIBorder::Plain,
    Raised = TUIBorder::Raised,
    Recessed = TUIBorder::Recessed,
    Embossed = TUIBorder::Embossed,
    Grooved = TUIBorder::Grooved,
    ButtonUp = TUIBorder::ButtonUp,
    ButtonDn = TUIBorder::ButtonDn,
    WndRaised = TUIBorder::WndRaised,
    WndRecessed = TUIBorder::WndRecessed,
    WellSet = TUIBorder::WellSet,
  };

  // Pixels on each side.
  struct TBorders {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
  };
  struct TMargins {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
  };

  explicit TGadget(int id = 0, TBorderStyle borderStyle = None);
  // Leaves its window first, if it is in one.
  virtual ~TGadget();
  TGadget(const TGadget&) = delete;
  TGadget& operator=(const TGadget&) = delete;

  int GetId() const { return id_; }
  TGadgetWindow* GetGadgetWindow() const { return window_; }
  const TRect& GetBounds() const { return bounds_; }
  // SetBounds(): the window's layout places the gadget; a changed rectangle is repainted.
  virtual void SetBounds(const TRect& bounds);

  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  // SetBorderStyle(): also sets the borders to the style's width.
  void SetBorderStyle(TBorderStyle style);
  const TBorders& GetBorders() const { return borders_; }
  void SetBorders(const TBorders& borders);
  const TMargins& GetMargins() const { return margins_; }
  void SetMargins(const TMargins& margins);

  // SetShrinkWrap(): whether the gadget sizes itself to its content in each direction; the
  // window gives a gadget that does not the whole row height (column width).
  void SetShrinkWrap(bool shrinkWrapWidth, bool shrinkWrapHeight);
  bool GetShrinkWrapWidth() const { return shrinkWrapWidth_; }
  bool GetShrinkWrapHeight() const { return shrinkWrapHeight_; }
  // SetWideAsPossible(): the gadget takes the width (height) the others leave.
  void SetWideAsPossible(bool wide) { wideAsPossible_ = wide; }
  bool GetWideAsPossible() const { return wideAsPossible_; }

  virtual void SetEnabled(bool enabled);
  bool GetEnabled() const { return enabled_; }
  void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }

  // GetDesiredSize(): the size the gadget wants: borders and margins, plus its content in the
  // gadgets that have one.
  virtual void GetDesiredSize(TSize& size);
  // GetInnerRect(): the gadget's own rectangle (0, 0, width, height) less borders and margins.
  virtual void GetInnerRect(TRect& rect);
  TRect GetInnerRect() {
    TRect r;
    GetInnerRect(r);
    return r;
  }

  // Invalidate(), InvalidateRect(): marks the gadget (or a rectangle in its own coordinates)
  // for repainting in its window.
  void Invalidate(bool erase = true);
  void InvalidateRect(const TRect& rect, bool erase = true);
  // Update(): repaints what is invalid in the window now.
  void Update();

  // PtIn(): the point (own coordinates) lies in the gadget.
  virtual bool PtIn(const TPoint& point);

  // Painting, with the DC's origin at the gadget's top-left corner.
  virtual void Paint(TDC& dc);
  virtual void PaintBorder(TDC& dc);

  // The mouse, in the gadget's coordinates. The defaults capture the mouse for gadgets that
  // track it (from the press to the release).
  virtual void MouseEnter(uint modKeys, const TPoint& point);
  virtual void MouseMove(uint modKeys, const TPoint& point);
  virtual void MouseLeave(uint modKeys, const TPoint& point);
  virtual void LButtonDown(uint modKeys, const TPoint& point);
  virtual void LButtonUp(uint modKeys, const TPoint& point);

  // CommandEnable(): asks the gadget to update its enabled state; nothing by default.
  virtual void CommandEnable();
  // Inserted(), Removed(): the gadget joined or left its window.
  virtual void Inserted();
  virtual void Removed();

 protected:
  // Whether the gadget wants the mouse captured from the press to the release.
  bool TrackMouse = false;
  // Whether the window clips the gadget's painting to its bounds.
  bool Clip = false;

 private:
  friend class TGadgetWindow;

  int id_;
  TGadgetWindow* window_ = nullptr;
  TRect bounds_{0, 0, 0, 0};
  TBorderStyle borderStyle_;
  TBorders borders_;
  TMargins margins_;
  bool shrinkWrapWidth_ = true;
  bool shrinkWrapHeight_ = true;
  bool wideAsPossible_ = false;
  bool enabled_ = true;
  bool visible_ = true;
};

// TSeparatorGadget: empty space between gadgets, size pixels wide in a row (high in a column);
// 0 takes the default of 6. It never takes the mouse.
class TSeparatorGadget : public TGadget {
 public:
  explicit TSeparatorGadget(int size = 0);
  void GetDesiredSize(TSize& size) override;

  static constexpr int kDefaultSize = 6;

 private:
  int size_;
};

// TTextGadget: a text shown in a frame (a status field). Its width is numChars average
// characters of the window's font, or the text's own width when it shrink-wraps.
class TTextGadget : public TGadget {
 public:
  enum TAlign { Left, Center, Right };

  TTextGadget(int id = 0, TBorderStyle borderStyle = Recessed, TAlign align = Left,
              uint numChars = 10, LPCWSTR text = nullptr);

  const std::u16string& GetText() const { return text_; }
  // SetText(): a changed text is repainted; null is the empty text.
  void SetText(LPCWSTR text);
  TAlign GetAlign() const { return align_; }

  void GetDesiredSize(TSize& size) override;
  void Paint(TDC& dc) override;

 private:
  std::u16string text_;
  TAlign align_;
  uint numChars_;
};

// TButtonGadget: a button in a tool bar, with an optional glyph (a bitmap resource of the
// window's module, loaded when first needed). A press shows it down while the mouse stays on
// it; a release on it activates it: its state follows its type and its command goes to the
// window's parent as WM_COMMAND.
class TButtonGadget : public TGadget {
 public:
  // Command: a plain button. Exclusive: one of a group of neighbours, down until another is
  // chosen. NonExclusive: toggles between up and down. SemiExclusive: as Exclusive, but a
  // second click brings it up again. RepeatCmd: a plain button.
  enum TType { Command, Exclusive, NonExclusive, SemiExclusive, RepeatCmd };
  enum TState { Up, Down, Indeterminate };

  // glyphResId: 0 for a button without a glyph. sharedGlyph is kept for callers; glyphs are
  // always the button's own here.
  TButtonGadget(TResId glyphResId, int id, TType type = Command, bool enabled = false,
                TState state = Up, bool sharedGlyph = false);
  ~TButtonGadget() override;

  TType GetButtonType() const { return type_; }
  TState GetButtonState() const { return state_; }
  // SetButtonState(): a changed state is repainted.
  void SetButtonState(TState state);
  // IsPressed(): the mouse went down on the button and has not been released or cancelled.
  bool IsPressed() const { return Pressed; }

  void GetDesiredSize(TSize& size) override;
  void Paint(TDC& dc) override;
  void SetEnabled(bool enabled) override;
  // CommandEnable(): asks the window's parent whether the command is enabled (and, for the
  // kinds that stay down, checked) and shows the answer.
  void CommandEnable() override;

  void MouseMove(uint modKeys, const TPoint& point) override;
  void LButtonDown(uint modKeys, const TPoint& point) override;
  void LButtonUp(uint modKeys, const TPoint& point) override;

 protected:
  // BeginPressed(): shows the button down. CancelPressed(): shows it as its state says again.
  // Activate(): the release on the button.
  virtual void BeginPressed(const TPoint& point);
  virtual void CancelPressed(const TPoint& point, bool mstate = false);
  virtual void Activate(const TPoint& point);
  // The glyph, loaded on first use; null without one.
  TCelArray* GetCelArray();

  bool Pressed = false;

 private:
  TResId glyphResId_;
  TType type_;
  TState state_;
  std::unique_ptr<TCelArray> celArray_;
  bool glyphTried_ = false;
};

// TGadgetWindow: the window that holds gadgets. It owns them (and its font), lays them out in
// a row (Horizontal) or a column (Vertical) inside its margins, paints each in its bounds and
// routes the mouse: to the gadget that captured it, else to the gadget under the cursor, with
// enter and leave notices as the cursor moves between gadgets. With shrink-wrapping the window
// sizes itself to its gadgets at each layout.
class TGadgetWindow : public TWindow {
 public:
  enum TTileDirection { Horizontal, Vertical };
  enum TPlacement { Before, After };

  // font: taken over; null uses a TGadgetWindowFont.
  explicit TGadgetWindow(TWindow* parent = nullptr, TTileDirection direction = Horizontal,
                         TFont* font = nullptr, TModule* module = nullptr);
  // Deletes the gadgets and the font.
  ~TGadgetWindow() override;

  // Insert(): takes the gadget over, placed before or after sibling (null: at the start or the
  // end). Lays out again when the window exists.
  void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr);
  // Remove(): gives the gadget back to the caller; null when it is not in this window.
  TGadget* Remove(TGadget& gadget);

  TGadget* FirstGadget() const;
  TGadget* NextGadget(const TGadget& gadget) const;
  int GadgetCount() const { return static_cast<int>(gadgets_.size()); }
  TGadget* GadgetWithId(int id) const;
  // GadgetFromPoint(): the visible gadget whose bounds hold the point (client coordinates).
  TGadget* GadgetFromPoint(const TPoint& point) const;

  TFont& GetFont() const { return *font_; }
  // SetFont(): takes the font over (null keeps the current one) and lays out again.
  void SetFont(TFont* font);
  // GetFontHeight(): the font's cell height.
  int GetFontHeight() const;

  TTileDirection GetDirection() const { return direction_; }
  void SetDirection(TTileDirection direction);
  const TGadget::TMargins& GetMargins() const { return margins_; }
  void SetMargins(const TGadget::TMargins& margins);
  // SetShrinkWrap(): whether layouts size the window's client area to its gadgets.
  void SetShrinkWrap(bool shrinkWrapWidth, bool shrinkWrapHeight);
  bool GetShrinkWrapWidth() const { return shrinkWrapWidth_; }
  bool GetShrinkWrapHeight() const { return shrinkWrapHeight_; }

  // GetDesiredSize(): the client size the gadgets need inside the margins.
  virtual void GetDesiredSize(TSize& size);
  // LayoutSession(): places every gadget (and, shrink-wrapping, sizes the window).
  virtual void LayoutSession();
  // GadgetChangedSize(): a gadget's desired size changed; lays out again.
  void GadgetChangedSize(TGadget& gadget);

  // GadgetSetCapture(): the gadget gets every mouse message until it releases; false when
  // another gadget holds the capture or the window does not exist.
  bool GadgetSetCapture(TGadget& gadget);
  void GadgetReleaseCapture(TGadget& gadget);
  TGadget* GetCaptureGadget() const { return capture_; }

  // CommandEnable(): asks every gadget to update its enabled state.
  void CommandEnable();

 protected:
  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;

  void EvMouseMove(uint modKeys, const TPoint& point);
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvLButtonDblClk(uint modKeys, const TPoint& point);
  void EvMouseLeave();
  void EvCaptureChanged(HWND hWndCapture);
  void EvSize(uint sizeType, const TSize& size);
  void EvSysColorChange();

 private:
  friend class TGadget;
  void GadgetDying(TGadget& gadget);
  void MouseEnterGadget(TGadget* gadget, uint modKeys, const TPoint& point);
  // ToGadget(): a client point in the gadget's coordinates.
  static TPoint ToGadget(const TGadget& gadget, const TPoint& point);

  std::vector<TGadget*> gadgets_;
  std::unique_ptr<TFont> font_;
  TTileDirection direction_;
  TGadget::TMargins margins_{2, 2, 2, 2};
  bool shrinkWrapWidth_ = false;
  bool shrinkWrapHeight_ = false;
  TGadget* capture_ = nullptr;
  TGadget* atMouse_ = nullptr;
  bool trackingLeave_ = false;
  bool inLayout_ = false;

  DECLARE_RESPONSE_TABLE(TGadgetWindow);
};
