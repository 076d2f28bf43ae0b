/*
 * Paints classic 3D edges, buttons, menu and scroll glyphs, caption buttons and state-dependent
 * images with plain GDI fills, pens and text in system colours. DrawFrameControl picks a painter
 * by control type; the push, caption, check box and scroll painters draw their border through
 * DrawEdge, whose BF_ADJUST result is the face that they then fill and centre on. DrawStateW sends
 * text to DrawStateText, and turns bitmaps and callback drawings that need an effect into an
 * Image, which DrawImageWithState recolours and BlitPixels copies out. The three public functions
 * check the DC first, so the helpers assume a valid one. Temporary GDI objects are deselected, by
 * RestoreDC or by selecting the old object again, before they are deleted.
 */
#include "platform/gdi/frame_control.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_device.h"
#include "platform/win32/system_metrics.h"

namespace {

using platform::gdi::BitmapObject;

using platform::SysBrush;

// An empty or inverted rectangle counts as success and paints nothing, so callers can pass a face
// that the borders have used up. The brush comes from SysBrush and is not deleted here, unlike the
// one FillColour creates for itself.
bool Fill(HDC dc, LONG left, LONG top, LONG right, LONG bottom, int colourIndex) {
  if (right <= left || bottom <= top) return true;
  const RECT r{left, top, right, bottom};
  return FillRect(dc, &r, SysBrush(colourIndex)) != 0;
}

bool FillColour(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return true;
  HBRUSH brush = CreateSolidBrush(colour);
  const bool ok = FillRect(dc, &r, brush) != 0;
  DeleteObject(brush);
  return ok;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// GetBkColor answers CLR_INVALID for a bad handle, which makes it a check that leaves the DC
// unchanged.
bool ValidDc(HDC dc) { return GetBkColor(dc) != CLR_INVALID; }

// One border line around r on the sides asked for: topLeft on the left and top, bottomRight on
// the right and bottom (drawn second, so it owns the top-right and bottom-left corners).
void DrawBorder(HDC dc, RECT& r, UINT sides, int topLeft, int bottomRight) {
  // Each strip spans the full length of its side, corners included, so r must keep its original
  // size until all four are drawn.
  if (sides & BF_LEFT) Fill(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
  if (sides & BF_TOP) Fill(dc, r.left, r.top, r.right, r.top + 1, topLeft);
  if (sides & BF_RIGHT) Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
  if (sides & BF_BOTTOM) Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  // Only the sides drawn move inwards, so a second call nests its line inside the first: {0, 0,
  // 20, 20} with all sides becomes {1, 1, 19, 19}.
  if (sides & BF_LEFT) ++r.left;
  if (sides & BF_TOP) ++r.top;
  if (sides & BF_RIGHT) --r.right;
  if (sides & BF_BOTTOM) --r.bottom;
}

// Which pixels of a glyph are set, as rows of (first column, width) relative to its box.
struct Span {
  int dx;
  int dy;
  int width;
};

// The menu check mark: a 7 x 7 tick, three pixels thick.
constexpr Span kCheckSpans[] = {
    {0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {1, 5, 3}, {2, 6, 1}, {6, 0, 1}, {5, 1, 2},
    {4, 2, 3}, {3, 3, 3}, {2, 4, 3}, {2, 5, 2},
};
// Callers centre the tick by this size, so it must match the columns and rows that kCheckSpans
// covers.
constexpr int kCheckSize = 7;

// The menu bullet: a 6 x 6 disc.
constexpr Span kBulletSpans[] = {{2, 0, 2}, {1, 1, 4}, {0, 2, 6}, {0, 3, 6}, {1, 4, 4}, {2, 5, 2}};
constexpr int kBulletSize = 6;

// Paints each span as a rectangle one pixel high, with (x, y) as the top-left corner of the
// glyph's box. Spans may overlap, as in row 4 of the tick (columns 0 to 2 and 2 to 4), because a
// single solid colour makes the order and repetition irrelevant.
void DrawSpans(HDC dc, const Span* spans, size_t count, LONG x, LONG y, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  for (size_t i = 0; i < count; ++i) {
    const RECT r{x + spans[i].dx, y + spans[i].dy, x + spans[i].dx + spans[i].width,
                 y + spans[i].dy + 1};
    FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

enum class Direction { kUp, kDown, kLeft, kRight };

// A filled triangle pointing in the direction given, centred on (cx, cy); half is the number
// of pixel rows from its base to its tip.
void DrawArrow(HDC dc, LONG cx, LONG cy, int half, Direction direction, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  for (int k = 0; k < half; ++k) {
    // Rows (or columns) run from the base to the tip for down and right, the reverse for up
    // and left; extent is the half-width of row k.
    const bool towardsEnd = direction == Direction::kDown || direction == Direction::kRight;
    // With half = 3 a down arrow gets extents 2, 1, 0, which are rows 5, 3 and 1 pixels wide; an
    // up arrow gets 0, 1, 2. The width 2 * extent + 1 is always odd, so the tip is a single pixel
    // on the centre line.
    const int extent = towardsEnd ? half - 1 - k : k;
    RECT r{};
    // Puts the rows around the centre: half = 3 gives offsets -1, 0, 1, and half = 4 gives -2 to
    // 1.
    const LONG along = -(half / 2) + k;
    switch (direction) {
      case Direction::kUp:
      case Direction::kDown:
        r = {cx - extent, cy + along, cx + extent + 1, cy + along + 1};
        break;
      case Direction::kLeft:
      case Direction::kRight:
        r = {cx + along, cy - extent, cx + along + 1, cy + extent + 1};
        break;
    }
    FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

// Draws a glyph in colour, or embossed in grey when inactive: highlight one pixel down and
// right, then shadow in place.
template <class Draw>
void Glyph(bool inactive, COLORREF colour, Draw draw) {
  // draw takes an offset and a colour, and must add the offset to both x and y. It runs once for
  // an active glyph and twice for an inactive one, so it has to create and free its own resources
  // on each call.
  if (!inactive) {
    draw(0, colour);
    return;
  }
  draw(1, GetSysColor(COLOR_3DHIGHLIGHT));
  draw(0, GetSysColor(COLOR_3DSHADOW));
}

// The edge of a push button in its state, then the face; r becomes the face.
void PushFace(HDC dc, RECT& r, UINT state, bool soft) {
  // BF_ADJUST makes DrawEdge shrink r by the two border lines, so a 20 x 20 button leaves a 16 x
  // 16 face for the fill below and for the caller's glyph.
  UINT flags = BF_RECT | BF_ADJUST | (soft ? BF_SOFT : 0);
  UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
  // Mono wins over flat when both are set, the same precedence that DrawEdge applies.
  if (state & DFCS_MONO) {
    flags |= BF_MONO;
  } else if (state & DFCS_FLAT) {
    flags |= BF_FLAT;
  }
  DrawEdge(dc, &r, edge, flags);
  Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
}

BOOL DrawButton(HDC dc, RECT* rect, UINT state) {
  // Works on a copy; the caller's rectangle changes only for a push button with DFCS_ADJUSTRECT.
  RECT r = *rect;
  if (state & DFCS_BUTTONPUSH) {
    PushFace(dc, r, state, true);
    if (state & DFCS_ADJUSTRECT) *rect = r;
    return TRUE;
  }
  const bool inactive = state & DFCS_INACTIVE;
  // The box is 13 pixels or whatever smaller size fits: a rectangle 20 wide and 9 high gets a box
  // of 9. An empty rectangle is a success with nothing drawn.
  const LONG size = std::min<LONG>({13, Width(r), Height(r)});
  if (size <= 0) return TRUE;
  // Centred vertically: height 21 and size 13 put the box 4 pixels below the top. The bottom is
  // filled in afterwards because it depends on the computed top.
  RECT box{r.left, r.top + (Height(r) - size) / 2, r.left + size, 0};
  box.bottom = box.top + size;
  const bool checked = state & DFCS_CHECKED;
  // DFCS_BUTTON3STATE is not among these bits, so a three-state button falls through to the check
  // box code.
  if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
    const int saved = SaveDC(dc);
    // The mask kind needs an exact match of the low four bits. It draws a black disc on white and
    // ignores the checked, pushed and inactive states.
    const bool mask = (state & 0xF) == DFCS_BUTTONRADIOMASK;
    if (mask) FillColour(dc, box, RGB(255, 255, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, mask ? RGB(0, 0, 0) : GetSysColor(COLOR_3DSHADOW));
    HBRUSH face = CreateSolidBrush(
        mask ? RGB(0, 0, 0) : GetSysColor(inactive || (state & DFCS_PUSHED) ? COLOR_3DFACE : COLOR_WINDOW));
    SelectObject(dc, pen);
    SelectObject(dc, face);
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (checked && !mask) {
      HBRUSH dot = CreateSolidBrush(GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
      SelectObject(dc, dot);
      SelectObject(dc, GetStockObject(NULL_PEN));
      // A third of the size on each side: 13 gives an inset of 4 and so a dot in a 5 x 5 box. The
      // null pen keeps an outline from being added to it.
      const LONG inset = size / 3;
      Ellipse(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
      // The restore deselects dot, pen and face, and must come before they are deleted.
      RestoreDC(dc, saved);
      DeleteObject(dot);
    } else {
      RestoreDC(dc, saved);
    }
    DeleteObject(pen);
    DeleteObject(face);
    return TRUE;
  }
  // A check box: a sunken square, white unless pushed or inactive, with the tick.
  UINT flags = BF_RECT | BF_ADJUST;
  if (state & DFCS_MONO) flags |= BF_MONO;
  else if (state & DFCS_FLAT) flags |= BF_FLAT;
  // The border takes two pixels from each side of box, so a 13-pixel box leaves 9 inside and the
  // 7-pixel tick starts 1 pixel in.
  DrawEdge(dc, &box, EDGE_SUNKEN, flags);
  // A three-state box is indeterminate only while checked; it then gets the face colour behind a
  // tick in the shadow colour.
  const bool indeterminate = (state & DFCS_BUTTON3STATE) && checked;
  Fill(dc, box.left, box.top, box.right, box.bottom,
       inactive || indeterminate || (state & DFCS_PUSHED) ? COLOR_3DFACE : COLOR_WINDOW);
  if (checked) {
    const COLORREF colour =
        GetSysColor(inactive ? COLOR_GRAYTEXT : indeterminate ? COLOR_3DSHADOW : COLOR_WINDOWTEXT);
    const LONG x = box.left + (Width(box) - kCheckSize) / 2;
    const LONG y = box.top + (Height(box) - kCheckSize) / 2;
    DrawSpans(dc, kCheckSpans, std::size(kCheckSpans), x, y, colour);
  }
  return TRUE;
}

BOOL DrawMenuGlyph(HDC dc, RECT* rect, UINT state) {
  const RECT r = *rect;
  // The background is painted before the kind is looked at, so an unknown kind returns FALSE with
  // the rectangle already filled.
  if (!FillColour(dc, r, GetBkColor(dc))) return FALSE;
  const COLORREF ink = GetTextColor(dc);
  const LONG cx = r.left + Width(r) / 2;
  const LONG cy = r.top + Height(r) / 2;
  switch (state & 0xFF) {
    case DFCS_MENUCHECK:
      DrawSpans(dc, kCheckSpans, std::size(kCheckSpans), r.left + (Width(r) - kCheckSize) / 2,
                r.top + (Height(r) - kCheckSize) / 2, ink);
      return TRUE;
    case DFCS_MENUBULLET:
      DrawSpans(dc, kBulletSpans, std::size(kBulletSpans), r.left + (Width(r) - kBulletSize) / 2,
                r.top + (Height(r) - kBulletSize) / 2, ink);
      return TRUE;
    case DFCS_MENUARROW:
    case DFCS_MENUARROWRIGHT: {
      // A quarter of the shorter side, but at least 2 so that the triangle keeps a visible slope:
      // 16 x 16 gives 4 columns.
      const int half = std::max<int>(2, std::min(Width(r), Height(r)) / 4);
      // DFCS_MENUARROW points right and DFCS_MENUARROWRIGHT points left, as in Windows, where the
      // second serves right-to-left menus.
      DrawArrow(dc, cx, cy, half,
                (state & 0xFF) == DFCS_MENUARROW ? Direction::kRight : Direction::kLeft, ink);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void DrawSizeGrip(HDC dc, const RECT& r, bool right) {
  // Three pairs of diagonal strokes in the corner: highlight, then shadow beside it.
  const LONG size = std::min(Width(r), Height(r));
  const int saved = SaveDC(dc);
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  // One highlight and shadow pair for every four pixels of the shorter side: size 13 gives k = 3,
  // 7 and 11, and a larger square gets more pairs.
  for (LONG k = 3; k < size; k += 4) {
    for (int line = 0; line < 2; ++line) {
      SelectObject(dc, line == 0 ? light : dark);
      const LONG d = k + line;
      if (right) {
        // LineTo leaves out its end point, so the stroke aims one pixel past the edge: at r.right
        // here and at r.left - 1 for the mirrored grip. The last pixel drawn then lies on the edge
        // column itself.
        MoveToEx(dc, r.right - d, r.bottom - 1, nullptr);
        LineTo(dc, r.right, r.bottom - 1 - d);
      } else {
        MoveToEx(dc, r.left + d - 1, r.bottom - 1, nullptr);
        LineTo(dc, r.left - 1, r.bottom - 1 - d);
      }
    }
  }
  RestoreDC(dc, saved);
  DeleteObject(light);
  DeleteObject(dark);
}

BOOL DrawScrollButton(HDC dc, RECT* rect, UINT state) {
  RECT r = *rect;
  const UINT kind = state & 0xFF;
  // The grips have no button border or arrow, so they are handled before a direction is looked up.
  // DFCS_SCROLLSIZEGRIP sits in the right corner and DFCS_SCROLLSIZEGRIPRIGHT in the left.
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    if (!(state & DFCS_TRANSPARENT)) Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
    DrawSizeGrip(dc, r, kind == DFCS_SCROLLSIZEGRIP);
    return TRUE;
  }
  Direction direction;
  switch (kind) {
    case DFCS_SCROLLUP: direction = Direction::kUp; break;
    case DFCS_SCROLLDOWN:
    case DFCS_SCROLLCOMBOBOX: direction = Direction::kDown; break;
    case DFCS_SCROLLLEFT: direction = Direction::kLeft; break;
    case DFCS_SCROLLRIGHT: direction = Direction::kRight; break;
    // An unknown kind is refused before anything is painted.
    default: return FALSE;
  }
  const bool pushed = state & DFCS_PUSHED;
  if (!(state & DFCS_TRANSPARENT)) {
    UINT flags = BF_RECT | BF_ADJUST;
    // A pressed scroll button is drawn flat, as the classic look has it.
    if (state & DFCS_MONO) flags |= BF_MONO;
    else if ((state & DFCS_FLAT) || pushed) flags |= BF_FLAT;
    DrawEdge(dc, &r, EDGE_RAISED, flags);
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
  }
  // Size and centre come from the caller's rectangle, not from the shrunken r, so the arrow is the
  // same with or without DFCS_TRANSPARENT. A 17 x 17 button gives (17 + 1) / 4 = 4 rows.
  const int half = std::max<int>(1, (std::min(Width(*rect), Height(*rect)) + 1) / 4);
  const LONG shift = pushed ? 1 : 0;
  // An arrow of odd width has no exact centre in an even width, so the left one of the two middle
  // columns is taken: width 16 gives left + 7, width 17 gives left + 8.
  const LONG cx = rect->left + Width(*rect) / 2 + shift - (Width(*rect) % 2 == 0 ? 1 : 0);
  const LONG cy = rect->top + Height(*rect) / 2 + shift;
  Glyph(state & DFCS_INACTIVE, GetSysColor(COLOR_BTNTEXT), [&](LONG offset, COLORREF c) {
    DrawArrow(dc, cx + offset, cy + offset, half, direction, c);
  });
  return TRUE;
}

BOOL DrawCaptionButton(HDC dc, RECT* rect, UINT state) {
  RECT r = *rect;
  const UINT kind = state & 0xFF;
  // Kinds run without gaps from DFCS_CAPTIONCLOSE (0) to DFCS_CAPTIONHELP, so one comparison
  // rejects the unknown ones before the button is painted.
  if (kind > DFCS_CAPTIONHELP) return FALSE;
  PushFace(dc, r, state, true);
  const LONG shift = (state & DFCS_PUSHED) ? 1 : 0;
  // The glyph is a square with a margin of 2 pixels inside the face. A 20 x 18 button has a 16 x
  // 14 face, so size is 10 and the glyph starts at (5, 4) from the button's corner, or at (6, 5)
  // when pushed.
  const LONG size = std::max<LONG>(2, std::min(Width(r), Height(r)) - 4);
  const LONG left = r.left + (Width(r) - size) / 2 + shift;
  const LONG top = r.top + (Height(r) - size) / 2 + shift;
  Glyph(state & DFCS_INACTIVE, GetSysColor(COLOR_BTNTEXT), [&](LONG offset, COLORREF c) {
    const LONG x = left + offset;
    const LONG y = top + offset;
    HBRUSH brush = CreateSolidBrush(c);
    auto bar = [&](LONG l, LONG t, LONG rr, LONG b) {
      const RECT piece{l, t, rr, b};
      FillRect(dc, &piece, brush);
    };
    switch (kind) {
      case DFCS_CAPTIONCLOSE:
        // Both diagonals are drawn in one pass, one pixel each per row: with size 10, row 0 sets
        // columns 0 and 9.
        for (LONG k = 0; k < size; ++k) {
          bar(x + k, y + k, x + k + 1, y + k + 1);
          bar(x + size - 1 - k, y + k, x + size - k, y + k + 1);
        }
        break;
      case DFCS_CAPTIONMIN:
        bar(x, y + size - 2, x + size, y + size);
        break;
      case DFCS_CAPTIONMAX:
        bar(x, y, x + size, y + 2);
        bar(x, y, x + 1, y + size);
        bar(x + size - 1, y, x + size, y + size);
        bar(x, y + size - 1, x + size, y + size);
        break;
      case DFCS_CAPTIONRESTORE: {
        // Two window outlines, each two thirds of the square. With size 12, s is 8: the first pass
        // (d = 4) draws one at (4, 0), at the upper right, and the second (d = 0) one at (0, 4),
        // at the lower left.
        const LONG s = size * 2 / 3;
        for (LONG d : {size - s, LONG{0}}) {
          const LONG bx = x + d;
          const LONG by = y + (size - s) - d;
          bar(bx, by, bx + s, by + 2);
          bar(bx, by, bx + 1, by + s);
          bar(bx + s - 1, by, bx + s, by + s);
          bar(bx, by + s - 1, bx + s, by + s);
        }
        break;
      }
      case DFCS_CAPTIONHELP: {
        // Colour and background mode are changed for the text only, so they are saved around it.
        // DT_NOCLIP lets the character reach beyond the square when the DC's font is taller than
        // it.
        const int saved = SaveDC(dc);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, c);
        RECT t{x, y, x + size, y + size};
        DrawTextW(dc, u"?", 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        RestoreDC(dc, saved);
        break;
      }
    }
    DeleteObject(brush);
  });
  return TRUE;
}

// The colour a DrawState brush paints with: a brush, a system colour index + 1, or fallback.
COLORREF BrushColour(HBRUSH brush, COLORREF fallback) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  // Null has to be caught first, since the index calculation below would turn it into -1.
  if (!brush) return fallback;
  // Values this small are system colour indices plus one, the convention FillRect also accepts,
  // and must not be looked up as handles.
  if (value <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1) return GetSysColor(static_cast<int>(value) - 1);
  LOGBRUSH info{};
  if (GetObjectW(brush, sizeof(info), &info) == sizeof(info) && info.lbStyle == BS_SOLID)
    return info.lbColor;
  return fallback;
}

// DrawState's image as 0x00RRGGBB pixels, white where nothing was drawn.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // White counts as not drawn, so white pixels of a source bitmap are lost in the disabled and
  // mono effects. There is no range check: x and y must lie inside the image.
  bool Ink(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] != 0xFFFFFF; }
};

// Copies without scaling: a larger bitmap is cropped to cx x cy and a smaller one is padded with
// white on the right and at the bottom. Returns false when the handle is not a bitmap.
bool ImageFromBitmap(HBITMAP bitmap, int cx, int cy, Image& image) {
  auto object = platform::gdi::Find<BitmapObject>(bitmap);
  if (!object) return false;
  image.width = cx;
  image.height = cy;
  image.pixels.assign(static_cast<size_t>(cx) * cy, 0xFFFFFF);
  for (int y = 0; y < std::min(cy, object->height); ++y) {
    for (int x = 0; x < std::min(cx, object->width); ++x)
      image.pixels[static_cast<size_t>(y) * cx + x] = object->Row(y)[x];
  }
  return true;
}

// Renders the callback into a white bitmap of cx x cy compatible with dc.
bool ImageFromCallback(HDC dc, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int cx, int cy,
                       Image& image) {
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, cx, cy);
  if (!memory || !bitmap) {
    // Either creation may have failed alone, so each is released only if it exists.
    if (memory) DeleteDC(memory);
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  const RECT all{0, 0, cx, cy};
  FillColour(memory, all, RGB(255, 255, 255));
  const bool ok = callback(memory, data, wData, cx, cy) != FALSE;
  // The bitmap is taken out of the memory DC before the DC goes, and outlives it until its pixels
  // have been read. If the callback reports failure, its drawing is discarded.
  SelectObject(memory, old);
  DeleteDC(memory);
  const bool read = ok && ImageFromBitmap(bitmap, cx, cy, image);
  DeleteObject(bitmap);
  return read;
}

// Blits pixels (0x00RRGGBB) to (x, y); pixels equal to the key stay transparent when a key is
// given.
bool BlitPixels(HDC dc, int x, int y, int width, int height, const std::vector<uint32_t>& pixels,
                std::optional<uint32_t> key) {
  // pixels must hold width * height values, row after row, to fill the new bitmap. From AddObject
  // on the bitmap is reached through its handle, which every path below deletes.
  auto bitmap = platform::gdi::NewBitmap(width, height, 32, 0);
  std::copy(pixels.begin(), pixels.end(), bitmap->pixels.begin());
  HBITMAP handle = platform::gdi::AddObject(bitmap);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) {
    DeleteObject(handle);
    return false;
  }
  HGDIOBJ old = SelectObject(memory, handle);
  const bool ok = key ? TransparentBlt(dc, x, y, width, height, memory, 0, 0, width, height,
                                       platform::gdi::FromPixel(*key)) != FALSE
                      : BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY) != FALSE;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(handle);
  return ok;
}

// A colour that none of the pixels has, to key the transparent ones.
uint32_t UnusedColour(const std::vector<uint32_t>& pixels, uint32_t first) {
  // Sorting a copy makes each lookup a binary search. If 0xFF00FF is taken, the next candidate is
  // 0x000200, because the sum is cut to 24 bits; the two effects that use this put at most two
  // real colours in pixels, so the search ends quickly.
  std::vector<uint32_t> sorted(pixels);
  std::sort(sorted.begin(), sorted.end());
  uint32_t key = first;
  while (std::binary_search(sorted.begin(), sorted.end(), key)) key = (key + 0x010101) & 0xFFFFFF;
  return key;
}

// Effects are tested in the order disabled, mono, union, and the first one set wins. Disabled and
// mono leave the paper transparent; union and the plain case overwrite the whole rectangle, white
// pixels included.
bool DrawImageWithState(HDC dc, const Image& image, int x, int y, UINT flags, HBRUSH brush) {
  const int w = image.width;
  const int h = image.height;
  if (flags & DSS_DISABLED) {
    // Ink embossed: the highlight one pixel down and right, the shadow over it.
    const uint32_t light = platform::gdi::ToPixel(GetSysColor(COLOR_3DHIGHLIGHT));
    const uint32_t dark = platform::gdi::ToPixel(GetSysColor(COLOR_3DSHADOW));
    // One extra column and row hold the shifted highlight: ink at (0, 0) puts light at (1, 1) and
    // dark at (0, 0).
    const int ow = w + 1;
    // 0xFFFFFFFF marks untouched pixels. It cannot be mistaken for a colour, which uses only the
    // low 24 bits, and is replaced by the key once that is known.
    std::vector<uint32_t> out(static_cast<size_t>(ow) * (h + 1), 0xFFFFFFFF);
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx)
        if (image.Ink(xx, yy)) out[static_cast<size_t>(yy + 1) * ow + xx + 1] = light;
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx)
        if (image.Ink(xx, yy)) out[static_cast<size_t>(yy) * ow + xx] = dark;
    const uint32_t key = UnusedColour(out, 0xFF00FF);
    for (uint32_t& p : out)
      if (p == 0xFFFFFFFF) p = key;
    return BlitPixels(dc, x, y, ow, h + 1, out, key);
  }
  if (flags & DSS_MONO) {
    const uint32_t ink = platform::gdi::ToPixel(BrushColour(brush, GetTextColor(dc)));
    std::vector<uint32_t> out(image.pixels.size(), 0xFFFFFFFF);
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx)
        if (image.Ink(xx, yy)) out[static_cast<size_t>(yy) * w + xx] = ink;
    const uint32_t key = UnusedColour(out, 0xFF00FF);
    for (uint32_t& p : out)
      if (p == 0xFFFFFFFF) p = key;
    return BlitPixels(dc, x, y, w, h, out, key);
  }
  std::vector<uint32_t> out(image.pixels);
  if (flags & DSS_UNION) {
    // The brush colour replaces every pixel whose column and row add up to an odd number, a
    // checkerboard: (1, 0) and (0, 1) change, (0, 0) and (1, 1) keep the image.
    const uint32_t dither = platform::gdi::ToPixel(BrushColour(brush, GetSysColor(COLOR_HIGHLIGHT)));
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx)
        if ((xx + yy) % 2 == 1) out[static_cast<size_t>(yy) * w + xx] = dither;
  }
  return BlitPixels(dc, x, y, w, h, out, std::nullopt);
}

BOOL DrawStateText(HDC dc, HBRUSH brush, LPCWSTR text, int length, int x, int y, int cx, int cy,
                   UINT flags) {
  const bool prefix = (flags & 0xF) == DST_PREFIXTEXT;
  UINT format = DT_SINGLELINE | DT_NOCLIP | (prefix ? 0 : DT_NOPREFIX);
  if (flags & DSS_HIDEPREFIX) format |= DT_HIDEPREFIX;
  // Only a size given as 0 is measured; the other one keeps the caller's value.
  if (cx == 0 || cy == 0) {
    // Measured without drawing anything: a prefix character takes no room.
    std::u16string shown;
    for (int i = 0; i < length; ++i) {
      // The prefix is skipped and the character after it kept, so "&File" measures as "File" and
      // "a&&b" as "a&b". A '&' at the very end has nothing to mark and is counted.
      if (prefix && text[i] == u'&' && i + 1 < length) ++i;
      shown.push_back(text[i]);
    }
    SIZE extent{0, 0};
    if (!GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent)) return FALSE;
    if (cx == 0) cx = extent.cx;
    if (cy == 0) cy = extent.cy;
  }
  if (flags & DSS_RIGHT) format |= DT_RIGHT;
  const int saved = SaveDC(dc);
  if (!saved) return FALSE;
  SetBkMode(dc, TRANSPARENT);
  // ExtTextOutW places text by the DC's alignment, so it is set to match the top-left corner used
  // below; RestoreDC brings the caller's setting back.
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  auto draw = [&](int offset, COLORREF colour) {
    SetTextColor(dc, colour);
    RECT r{x + offset, y + offset, x + offset + cx, y + offset + cy};
    // Prefixes and right alignment need DrawTextW, which may run past the box because of
    // DT_NOCLIP. Other text goes out literally and is clipped to the box, which moves with the
    // offset so that the highlight is not cut short.
    if (prefix || (flags & DSS_RIGHT)) {
      DrawTextW(dc, text, length, &r, format);
    } else {
      ExtTextOutW(dc, r.left, r.top, ETO_CLIPPED, &r, text, static_cast<UINT>(length), nullptr);
    }
  };
  if (flags & DSS_DISABLED) {
    draw(1, GetSysColor(COLOR_3DHIGHLIGHT));
    draw(0, GetSysColor(COLOR_3DSHADOW));
  } else if (flags & (DSS_MONO | DSS_UNION)) {
    // Text has no dither here: both draw it in the brush's colour.
    draw(0, BrushColour(brush, (flags & DSS_MONO) ? GetTextColor(dc) : GetSysColor(COLOR_HIGHLIGHT)));
  } else {
    draw(0, GetTextColor(dc));
  }
  RestoreDC(dc, saved);
  return TRUE;
}

}  // namespace

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (!rect || !ValidDc(dc)) return FALSE;
  // r shrinks with each border drawn, whatever the flags say. That is how the inner border and the
  // BF_MIDDLE fill end up inside the outer one; the caller sees the change only with BF_ADJUST.
  RECT r = *rect;
  const UINT sides = flags & BF_RECT;
  const UINT outer = edge & BDR_OUTER;
  const UINT inner = edge & BDR_INNER;
  const bool soft = flags & BF_SOFT;
  if (outer) {
    int tl, br;
    if (flags & BF_MONO) {
      tl = br = COLOR_WINDOWFRAME;
    } else if (flags & BF_FLAT) {
      tl = br = COLOR_3DSHADOW;
    } else if (outer & BDR_RAISEDOUTER) {
      // BF_SOFT swaps the top-left colours of the outer and inner lines and leaves the
      // bottom-right ones alone: a raised edge goes from light outside and highlight inside to
      // highlight outside and light inside.
      tl = soft ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT;
      br = COLOR_3DDKSHADOW;
    } else {
      tl = soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW;
      br = COLOR_3DHIGHLIGHT;
    }
    DrawBorder(dc, r, sides, tl, br);
  }
  if (inner) {
    int tl, br;
    if (flags & BF_MONO) {
      tl = br = COLOR_WINDOW;
    } else if (flags & BF_FLAT) {
      tl = br = COLOR_3DFACE;
    } else if (inner & BDR_RAISEDINNER) {
      tl = soft ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT;
      br = COLOR_3DSHADOW;
    } else {
      tl = soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW;
      br = COLOR_3DLIGHT;
    }
    DrawBorder(dc, r, sides, tl, br);
  }
  if (flags & BF_MIDDLE)
    Fill(dc, r.left, r.top, r.right, r.bottom,
         (flags & (BF_MONO | BF_FLAT)) ? COLOR_WINDOW : COLOR_3DFACE);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!rect || !ValidDc(dc)) return FALSE;
  switch (type) {
    case DFC_BUTTON: return DrawButton(dc, rect, state);
    case DFC_MENU:
    case DFC_POPUPMENU: return DrawMenuGlyph(dc, rect, state);
    case DFC_SCROLL: return DrawScrollButton(dc, rect, state);
    case DFC_CAPTION: return DrawCaptionButton(dc, rect, state);
    default: return FALSE;
  }
}

BOOL DrawStateW(HDC dc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int x,
                int y, int cx, int cy, UINT flags) {
  if (!ValidDc(dc) || cx < 0 || cy < 0) return FALSE;
  // Images are composed in memory: a size beyond any real one is refused, not allocated.
  auto tooLarge = [](int w, int h) { return int64_t{w} * h > (int64_t{1} << 24); };
  UINT kind = flags & 0xF;
  // With a callback, data and wData belong to it and are passed on untouched instead of being read
  // as a text and its length.
  if ((kind == DST_TEXT || kind == DST_PREFIXTEXT) && callback) kind = DST_COMPLEX;
  switch (kind) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      const auto* text = reinterpret_cast<LPCWSTR>(data);
      if (!text) return FALSE;
      // A length of 0 means the text must be terminated, as it is then scanned for its end. The
      // check below keeps the cast to int from overflowing.
      const size_t length = wData ? wData : std::u16string_view(text).size();
      if (length > 0x7FFFFFFF) return FALSE;
      return DrawStateText(dc, brush, text, static_cast<int>(length), x, y, cx, cy, flags);
    }
    case DST_BITMAP: {
      auto bitmap = platform::gdi::Find<BitmapObject>(reinterpret_cast<HBITMAP>(data));
      if (!bitmap) return FALSE;
      if (cx == 0) cx = bitmap->width;
      if (cy == 0) cy = bitmap->height;
      // A bitmap without pixels is a success with nothing to draw.
      if (cx == 0 || cy == 0) return TRUE;
      if (tooLarge(cx, cy)) return FALSE;
      Image image;
      if (!ImageFromBitmap(reinterpret_cast<HBITMAP>(data), cx, cy, image)) return FALSE;
      return DrawImageWithState(dc, image, x, y, flags, brush) ? TRUE : FALSE;
    }
    case DST_COMPLEX: {
      // A callback has no size of its own to fall back on, so here, unlike for text and bitmaps, 0
      // is an error.
      if (!callback || cx == 0 || cy == 0) return FALSE;
      if ((flags & (DSS_DISABLED | DSS_MONO | DSS_UNION)) == 0) {
        // No effect: the callback draws straight into the DC, at (x, y).
        const int saved = SaveDC(dc);
        if (!saved) return FALSE;
        OffsetViewportOrgEx(dc, x, y, nullptr);
        const BOOL ok = callback(dc, data, wData, cx, cy);
        // Undoes the moved origin and also whatever the callback selected or set in the DC.
        RestoreDC(dc, saved);
        return ok ? TRUE : FALSE;
      }
      if (tooLarge(cx, cy)) return FALSE;
      Image image;
      if (!ImageFromCallback(dc, callback, data, wData, cx, cy, image)) return FALSE;
      return DrawImageWithState(dc, image, x, y, flags, brush) ? TRUE : FALSE;
    }
    default:
      return FALSE;  // DST_ICON: there are no icons
  }
}
