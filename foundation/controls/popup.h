// QMK::Popup: the tooltip window of the bitmap-and-text buttons: a disabled, bordered,
// light-yellow popup that shows a text wrapped at 300 pixels next to a screen point, kept
// inside the monitor's work area and never activated. Its owner deletes it to hide it.
#pragma once

#include <memory>

#include "foundation/qmk_string.h"
#include "platform/owl/window.h"

namespace QMK {

class Popup : public TWindow {
 public:
  // kBackground: the tooltip colour.
  static constexpr COLORREF kBackground = RGB(255, 255, 225);
  // kWrapWidth: where the text wraps.
  static constexpr int kWrapWidth = 300;

  // Creates the window at once, 2 pixels right of and below point (screen coordinates), sized
  // to the text, and shows it without activating it unless the host application is hidden.
  Popup(TWindow* parent, const TPoint& point, const String& text);
  ~Popup() override;

  // Creates the window and shows it as the constructor does.
  bool Create() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // Moves the window into the work area of the monitor nearest to its position.
  void SetupWindow() override;

  const String& GetText() const { return text_; }

 private:
  void ShowIfApplicationVisible();

  String text_;
  std::unique_ptr<TFont> font_;
  TPoint position_;
};

}  // namespace QMK
