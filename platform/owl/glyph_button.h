// The window library's glyph button: a push button that paints a glyph (normal, pressed and
// disabled cels) and a caption itself, through hooks that subclasses replace, and keeps its state
// in flags. The bitmap-and-text button of the dialogs and tool strips stands on it.
#pragma once

#include <memory>

#include "platform/win32/controls.h"
#include "platform/owl/controls.h"
#include "platform/owl/dc.h"
#include "platform/owl/geometry.h"
#include "platform/owl/uihelper.h"
#include "platform/owl/window.h"

// TGlyphButton: painted by itself in its own window class, whether it made its window or took
// over a dialog's button. Mouse and keys work as a push button's: a press captures the mouse
// and shows the button pushed while the cursor is on it; a release on it (or the space bar)
// sends the parent WM_COMMAND with BN_CLICKED.
class TGlyphButton : public TButton {
 public:
  // The state flags.
  enum TButtonInfo : uint {
    biPushed = 0x0001,
    biFocus = 0x0002,
    biDefault = 0x0004,
    biDisabled = 0x0008,
    biShowText = 0x0010,
    biShowGlyph = 0x0020,
    biGtUp = 0x0080,        // a normal-state glyph is set
    biGtDown = 0x0100,      // a pressed-state glyph is set
    biGtDisabled = 0x0200,  // a disabled-state glyph is set
  };
  // The button's kind. btCustom shows its caption and the glyph its owner sets.
  enum TBtnType { btCustom = 16 };
  enum TGlyphType { gtUp, gtDown, gtDisabled };
  static constexpr int kGlyphTextGap = 4;
  // The cels of the cel array.
  static constexpr int kCelUp = 0;
  static constexpr int kCelDown = 1;
  static constexpr int kCelDisabled = 2;

  TGlyphButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h,
               TBtnType type = btCustom, bool isDefault = false, TModule* module = nullptr);
  // Takes over the dialog's control resourceId when the parent is set up.
  TGlyphButton(TWindow* parent, int resourceId, TBtnType type = btCustom,
               TModule* module = nullptr);
  // The window class of the buttons this library creates.
  static constexpr const char16_t* kClassName = u"OWL_GlyphBtn";
  ~TGlyphButton() override;

  // SetGlyph(): takes the bitmap over as the glyph of that state (null removes it) and builds
  // the cel array again. The resource form loads a bitmap resource of module (null: the
  // button's module); false when there is none.
  void SetGlyph(HBITMAP bitmap, TGlyphType type = gtUp);
  bool SetGlyph(TResId resId, TModule* module = nullptr, TGlyphType type = gtUp);
  // The glyph's cels (normal, pressed, disabled); null without a glyph.
  TCelArray* GetCelArray() const { return celArray_.get(); }

  void Set(uint flags) { flags_ |= flags; }
  void Clear(uint flags) { flags_ &= ~flags; }
  bool IsSet(uint flags) const { return (flags_ & flags) != 0; }
  uint GetFlags() const { return flags_; }

  // GetFont(): the font set with WM_SETFONT (not owned); null when none was.
  HFONT GetFont() const { return font_; }

 protected:
  void SetupWindow() override;
  LPCWSTR GetClassName() override;
  void GetWindowClass(WNDCLASSW& windowClass) override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;

  // The painting hooks. PaintButton calls, in turn, the default rectangle (a black frame
  // around a default button), the frame (the raised or pushed border) and the face (fill, glyph
  // and caption, then the focus rectangle of a focused button); the rectangle hooks shrink rect
  // by what they drew.
  virtual void PaintButton(TDC& dc);
  virtual void PaintFrame(TDC& dc, TRect& rect);
  virtual void PaintDefaultRect(TDC& dc, TRect& rect);
  virtual void PaintFace(TDC& dc, const TRect& rect);
  virtual void PaintFocusRect(TDC& dc, const TRect& faceRect);
  // LayoutTextGlyph(): textRect and glyphRect come with the sizes of the text and of the glyph
  // and leave placed: the glyph left of the text with kGlyphTextGap between them, the pair
  // centred in the face, each centred vertically; a text higher than the face gets the face's
  // height, one wider than the room left gets that room. An empty size places nothing there.
  virtual void LayoutTextGlyph(const TRect& faceRect, TRect& textRect, TRect& glyphRect);
  // BuildCelArray(): the cel array from the glyphs set (missing states copy the normal one).
  virtual void BuildCelArray();

  // ClickNotify(): WM_COMMAND with BN_CLICKED, the id and the window to the parent.
  void ClickNotify();

  // The button's message handling, for subclasses to call.
  void EvPaint();
  void EvSetFocus(HWND lostFocus);
  void EvKillFocus(HWND getFocus);
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvLButtonDblClk(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvMouseMove(uint modKeys, const TPoint& point);
  void EvKeyDown(uint key, uint repeatCount, uint flags);
  void EvKeyUp(uint key, uint repeatCount, uint flags);
  void EvEnable(bool enabled);
  void EvCancelMode();
  bool EvEraseBkgnd(HDC dc);
  uint EvGetDlgCode(const MSG* msg);
  HFONT EvGetFont();
  void EvSetFont(HFONT font, bool redraw);
  LRESULT EvSetText(WPARAM, LPARAM text);
  LRESULT BmGetState(WPARAM, LPARAM);
  LRESULT BmSetState(WPARAM pushed, LPARAM);
  LRESULT BmSetStyle(WPARAM style, LPARAM redraw);
  LRESULT BmClick(WPARAM, LPARAM);

 private:
  void Init(TBtnType type, bool isDefault);
  // Unpush(): releases the capture, clears pushed, repaints.
  void Unpush();

  uint flags_ = 0;
  HFONT font_ = nullptr;
  HBITMAP glyphs_[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<TCelArray> celArray_;

  DECLARE_RESPONSE_TABLE(TGlyphButton);
};
