// The window library's painting helpers, for gadgets and glyph buttons: TUIBorder (classic 3-D
// borders in the system colours), TUIFace (a caption, embossed when disabled), TCelArray (a
// glyph's pictures side by side) and the loader of bitmap resources.
#pragma once

#include <span>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/owl/dc.h"
#include "platform/owl/geometry.h"

// TUIBorder: a border of one of the classic styles around a rectangle. Each style is one or two
// one-pixel rings; GetClientRect() is what lies inside them.
class TUIBorder {
 public:
  // The numbers are the library's: gadgets and buttons pass them on as they are.
  enum TStyle {
    None = 0,         // nothing
    Plain = 1,        // one ring in the window-frame colour
    Raised = 2,       // highlight top-left, shadow bottom-right
    Recessed = 3,     // shadow top-left, highlight bottom-right
    Embossed = 4,     // a raised ring outside a sunken one: a ridge
    Grooved = 5,      // a sunken ring outside a raised one: a groove
    ButtonUp = 6,     // a push button at rest: two rings, light towards the top-left
    ButtonDn = 7,     // a pushed button: two rings, dark towards the top-left
    WndRaised = 8,    // a raised window edge
    WndRecessed = 9,  // a sunken window edge (client edge)
    WellSet = 10,     // a flat well: one shadow ring
  };

  TUIBorder(const TRect& frame, TStyle style);

  // Width(): the pixels the border takes on each side.
  static int Width(TStyle style);
  // GetClientRect(): the frame less the border.
  TRect GetClientRect() const;
  TStyle GetStyle() const { return style_; }

  void Paint(TDC& dc) const;
  void Paint(HDC dc) const;

 private:
  TRect frame_;
  TStyle style_;
};

// TUIFace: a caption drawn in a face rectangle, as enabled text or in the embossed look of a
// disabled control (the text once in the fill colour one pixel down and right, then in the
// 3-D shadow colour on top).
class TUIFace {
 public:
  enum TState { Normal = 0, Down = 1, Indeterminate = 2, Default = 3, Disabled = 4 };

  // format: the DrawText format of the caption; fillColor fills the face when asked and is the
  // embossing colour of the disabled look.
  TUIFace(const TRect& faceRect, std::u16string text, TColor fillColor = TColor::Sys3dFace,
          UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER);

  // Paint(): the face moved so its top-left corner is at dstPt; pressed moves the text by one
  // pixel right and down; fillFace fills the face with the fill colour first.
  void Paint(TDC& dc, const TPoint& dstPt, TState state, bool pressed, bool fillFace) const;
  void Paint(HDC dc, const TPoint& dstPt, TState state, bool pressed, bool fillFace) const;

 private:
  TRect faceRect_;
  std::u16string text_;
  TColor fillColor_;
  UINT format_;
};

// TSystem: what the library asks of the system about its look.
class TSystem {
 public:
  // Has3dUI(): the system draws the 3-D look (shadowed, embossed disabled texts); always so here.
  static bool Has3dUI() { return true; }
};

// TCelArray: equal cels side by side in one bitmap (a glyph's normal, pressed and disabled
// pictures). It owns the bitmap.
class TCelArray {
 public:
  // Takes the bitmap. An empty celSize divides the bitmap's width into numCels cels of its full
  // height; numCels below 1 counts as 1.
  TCelArray(HBITMAP bitmap, int numCels, TSize celSize = TSize());
  ~TCelArray();
  TCelArray(const TCelArray&) = delete;
  TCelArray& operator=(const TCelArray&) = delete;

  HBITMAP GetHandle() const { return bitmap_; }
  int NumCels() const { return numCels_; }
  TSize CelSize() const { return celSize_; }
  // CelOffset(), CelRect(): where cel n lies in the bitmap.
  TPoint CelOffset(int cel) const { return TPoint(cel * celSize_.cx, 0); }
  TRect CelRect(int cel) const { return TRect(CelOffset(cel), celSize_); }

  // BitBlt(): copies cel n to (x, y) of dc; false for a cel outside the array.
  bool BitBlt(int cel, HDC dc, int x, int y, DWORD rop = SRCCOPY) const;
  // CopyCel(): a new bitmap compatible with dc (null: the screen) holding cel n; the caller
  // deletes it. Null for a cel outside the array.
  HBITMAP CopyCel(int cel, HDC dc) const;

 private:
  HBITMAP bitmap_;
  int numCels_;
  TSize celSize_;
};

namespace platform::owl {

// CreateBitmapFromPackedDib(): a 32-bit bitmap from the bytes of a bitmap resource (a
// BITMAPINFOHEADER, the colour table of 1-, 4- and 8-bit pictures, then the rows; 24 and 32
// bits per pixel too, uncompressed). Null for anything damaged, compressed or larger than
// 4096 pixels a side.
HBITMAP CreateBitmapFromPackedDib(std::span<const BYTE> dib);
// LoadBitmapResource(): the RT_BITMAP resource `name` of module as such a bitmap; null when
// there is none or it is damaged. The caller deletes it.
HBITMAP LoadBitmapResource(HINSTANCE module, LPCWSTR name);

}  // namespace platform::owl
