// The tool-bar drop-down menu gadget of the analysis views (bin width, page): a caption button
// that, pressed, drops its menu down below itself; the chosen command goes to its owner window
// as WM_COMMAND, and the view shows the new choice with TextButtonGadget::SetText.
//
//   auto* binWidth = new SizeableMenuGadget(TMenu(module, 107), view);
//   binWidth->SetShrinkWrap(true, false);
//   toolBar->Insert(*binWidth);
#pragma once

#include <memory>

#include "platform/owl/gadget.h"
#include "platform/owl/menu.h"

// SizableButtonGadget: the library's button gadget under the name the tool bars know it by.
class SizableButtonGadget : public TButtonGadget {
 public:
  SizableButtonGadget(TResId glyphResId, int id, TType type = Command, bool enabled = false,
                      TState state = Up, bool sharedGlyph = false);
  ~SizableButtonGadget() override;
};

// TextButtonGadget: a button gadget whose face is a one-line caption, drawn as it is (an
// ampersand is an ordinary character) in the gadget window's font.
class TextButtonGadget : public SizableButtonGadget {
 public:
  using SizableButtonGadget::SizableButtonGadget;
  ~TextButtonGadget() override;

  // SetText(): replaces the caption (null: none) and repaints; the same text, or the caption's
  // own buffer, changes nothing. A gadget that shrink-wraps its width has its window lay out
  // again when the caption's width changed.
  void SetText(const char16_t* text);
  // The caption, null when there is none; its length in UTF-16 units.
  const char16_t* GetText() const { return caption_.get(); }
  int GetTextLength() const { return captionLength_; }
  // 0 left, 1 centred, anything else right, for a caption narrower than the face.
  int GetAlignment() const { return alignment_; }
  void SetAlignment(int alignment);

  // GetDesiredSize(): borders and margins, plus the caption's width and the font's height + 2
  // in the directions the gadget shrink-wraps (neither without a window font).
  void GetDesiredSize(TSize& size) override;
  // Paint(): the button border (down while pressed or in the down state), then the caption
  // centred vertically in the face inset by 3 pixels, clipped to it.
  void Paint(TDC& dc) override;

 protected:
  // CaptionWidth(): the caption's width in the font; 0 without a caption.
  static int CaptionWidth(const TFont& font, const char16_t* caption, int length);

  int alignment_ = 0;

 private:
  std::unique_ptr<char16_t[]> caption_;
  int captionLength_ = 0;
};

// SizeableMenuGadget: a caption button that drops a copy of its menu down below itself. The
// caption starts as the menu's first item's text. The gadget never activates: the menu's
// choice is its only command.
class SizeableMenuGadget : public TextButtonGadget {
 public:
  // owner receives the chosen commands; null sends them to the gadget's window.
  SizeableMenuGadget(const TMenu& menu, TWindow* owner);
  ~SizeableMenuGadget() override;

  TPopupMenu& GetMenu() { return *menu_; }
  TWindow* GetOwner() const { return owner_; }

  // LButtonDown(): shows the gadget pressed and tracks the menu at the gadget's bottom-left
  // corner, keeping the gadget itself clear; a click that closed the menu on the gadget is
  // dropped, so that it does not open the menu again.
  void LButtonDown(uint modKeys, const TPoint& point) override;
  // LButtonUp(): ends a press; nothing else.
  void LButtonUp(uint modKeys, const TPoint& point) override;

  // kMaxItemText: the units of the first item's text the caption takes.
  static constexpr int kMaxItemText = 512;

 private:
  std::unique_ptr<TPopupMenu> menu_;
  TWindow* owner_;
};
