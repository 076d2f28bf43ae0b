// The push button of the dialogs and tool strips with a bitmap glyph and a caption: drawn in
// the visual theme when there is one (else in the classic look), hot-tracked, and with a hover
// tooltip. The settings dialogs' Help buttons and the Discriminator's tool-strip buttons.
//
//   auto* help = new QMKControls::TBmpTxtButton(dialog, QMK::String(u"Get dialog help"));
//   // once the dialog is set up:
//   help->SetGlyphFromResource(8039);
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/controls/popup.h"
#include "foundation/controls/ux_theme.h"
#include "foundation/qmk_string.h"
#include "platform/owl/glyph_button.h"
#include "platform/win32/system_info.h"

namespace QMKControls {

class TBmpTxtButton : public TGlyphButton {
 public:
  // A new child button at (x, 3), 75 x 23.
  TBmpTxtButton(TWindow* parent, int id, const char16_t* caption, int x, QMK::String tooltip);
  // The dialog's Help button (control 9).
  TBmpTxtButton(TWindow* parent, QMK::String tooltip);
  // Deletes the tooltip and closes the theme data.
  ~TBmpTxtButton() override;

  static constexpr int kHelpButtonId = 9;
  static constexpr int kTop = 3;
  static constexpr int kWidth = 75;
  static constexpr int kHeight = 23;
  // The tooltip timer (id, tick) and how long a tooltip shows.
  static constexpr UINT_PTR kTooltipTimerId = 1;
  static constexpr uint kTooltipTick = 500;
  static constexpr int32_t kTooltipLifetime = 5000;
  // Where the tooltip opens, from the cursor.
  static constexpr int kTooltipDx = -3;
  static constexpr int kTooltipDy = 19;

  // SetGlyphFromResource(): the bitmap resource of the button's module as the normal-state
  // glyph, owned by the button; repaints. A missing bitmap leaves the glyph as it was.
  void SetGlyphFromResource(int bitmapId);
  // SetTooltip(): the tooltip text; empty for none.
  void SetTooltip(QMK::String text);
  const QMK::String& GetTooltip() const { return tooltip_; }

  // ThemeVersionQualifies(): the themed look needs an NT system of version 5.1 exactly or of a
  // major version above 5 (5.2 does not qualify).
  static bool ThemeVersionQualifies(const OSVERSIONINFOW& version);

  // What tests and the dialogs look at.
  bool IsClassicLook() const { return classicLook_; }
  bool IsHot() const { return hot_; }
  bool IsClicked() const { return clicked_; }
  bool IsTooltipShown() const { return tooltipShown_; }
  // The tooltip window while one is shown, else null.
  QMK::Popup* GetTooltipPopup() const { return popup_.get(); }
  int32_t GetTooltipElapsed() const { return elapsed_; }

 protected:
  void SetupWindow() override;
  // Classic look: the button border; themed: nothing (the theme draws the whole face).
  void PaintFrame(TDC& dc, TRect& rect) override;
  void PaintDefaultRect(TDC& dc, TRect& rect) override;
  void PaintFace(TDC& dc, const TRect& rect) override;
  void PaintFocusRect(TDC& dc, const TRect& faceRect) override;
  // PaintClassicFace(): the face colour, the content, and the focus rectangle when focused.
  virtual void PaintClassicFace(TDC& dc, const TRect& rect);

  void EvMouseMove(uint modKeys, const TPoint& point);
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvLButtonDblClk(uint modKeys, const TPoint& point);
  void EvKeyUp(uint key, uint repeatCount, uint flags);
  void EvKeyDown(uint key, uint repeatCount, uint flags);
  void EvMouseLeave();
  void EvTimer(uint timerId);
  void EvThemeChanged();
  void EvRButtonDown(uint modKeys, const TPoint& point);
  void EvMButtonDown(uint modKeys, const TPoint& point);
  void EvCancelMode();
  void EvKillFocus(HWND hWndGetFocus);
  void EvEnable(bool enabled);

 private:
  void InitState();
  // PaintContent(): glyph and caption in the face (themed: the theme's variant).
  void PaintContent(TDC& dc, const TRect& face, bool themed);
  void DrawDisabledGlyph(HDC dc, HBITMAP cel, const TRect& glyphRect);
  // HideTooltip(): stops the timer and deletes the popup.
  void HideTooltip();
  void MouseOut();
  void Unpress();
  void OpenTheme();
  void CloseTheme();

  HTHEME theme_ = nullptr;
  bool classicLook_ = true;
  bool hot_ = false;
  bool clicked_ = false;
  bool keyboardCue_ = false;
  bool leaveTracking_ = false;
  const char16_t* themeClass_ = u"BUTTON";
  QMK::String tooltip_;
  std::unique_ptr<QMK::Popup> popup_;
  bool tooltipShown_ = false;
  UINT_PTR tooltipTimer_ = 0;
  int32_t elapsed_ = 0;
  int32_t lifetime_ = kTooltipLifetime;

  DECLARE_RESPONSE_TABLE(TBmpTxtButton);
};

}  // namespace QMKControls
