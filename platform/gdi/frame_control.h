// The classic look of frames and controls: DrawEdge, DrawFrameControl and DrawStateW, drawn
// through ordinary GDI calls in the system colours (so a recording shows the strokes and a
// raster DC the pixels). Buttons, menus, gadgets and the popup menu button draw with them.
// DrawFocusRect is in gdi.h.
#pragma once

#include "platform/gdi/gdi.h"

// DrawEdge: the inner and outer borders, and which sides.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
constexpr UINT BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
constexpr UINT BDR_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT BDR_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_MIDDLE = 0x0800;   // fill the inside
constexpr UINT BF_SOFT = 0x1000;     // the softer colours of push buttons
constexpr UINT BF_ADJUST = 0x2000;   // shrink the rectangle by the borders drawn
constexpr UINT BF_FLAT = 0x4000;     // one shadow line
constexpr UINT BF_MONO = 0x8000;     // one black line

// DrawFrameControl kinds and states.
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_POPUPMENU = 5;

constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;

constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;

constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_SCROLLSIZEGRIPRIGHT = 0x0010;

constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;

constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;

// DrawStateW image kinds and effects.
constexpr UINT DST_COMPLEX = 0x0000;
constexpr UINT DST_TEXT = 0x0001;
constexpr UINT DST_PREFIXTEXT = 0x0002;
constexpr UINT DST_ICON = 0x0003;
constexpr UINT DST_BITMAP = 0x0004;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_UNION = 0x0010;
constexpr UINT DSS_DISABLED = 0x0020;
constexpr UINT DSS_MONO = 0x0080;
constexpr UINT DSS_HIDEPREFIX = 0x0200;
constexpr UINT DSS_PREFIXONLY = 0x0400;
constexpr UINT DSS_RIGHT = 0x8000;

using DRAWSTATEPROC = BOOL (*)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);

// DrawEdge(): sunken borders are shadow above and left, light below and right; raised ones the
// reverse. With BF_ADJUST the rectangle shrinks by what was drawn.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

// DrawFrameControl():
//   DFC_BUTTON: push buttons (raised, sunken when DFCS_PUSHED or DFCS_CHECKED, flat or mono),
//     check boxes and radio buttons (a 13-pixel box at the left, centred vertically);
//   DFC_MENU: the check mark, bullet and submenu arrow glyphs, in the DC's text colour on its
//     background colour (so a caller can draw them white on black);
//   DFC_SCROLL: scroll-bar buttons with their arrow (DFCS_SCROLLCOMBOBOX is the down arrow),
//     the size grip; DFCS_TRANSPARENT leaves the face unpainted;
//   DFC_CAPTION: caption buttons with their glyph.
// DFCS_INACTIVE draws glyphs embossed in grey; DFCS_PUSHED moves them by one pixel. With
// DFCS_ADJUSTRECT (push buttons) the rectangle shrinks to the face inside the border.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

// DrawStateW(): draws text (data: the text, wData: its length, 0 for a terminated text), a
// bitmap (data: the HBITMAP) or what a callback draws (DST_COMPLEX, also text with a callback)
// at (x, y); cx and cy 0 take the image's own size. DST_TEXT draws '&' as it is, DST_PREFIXTEXT
// as a prefix. DSS_DISABLED embosses (highlight one pixel down and right, then shadow);
// DSS_MONO draws the image's ink (what is not white) in the brush's colour (default: the text
// colour); DSS_UNION dithers a bitmap with the brush (default: the highlight colour) and draws
// text in that colour. The DC's colours, modes and selections are left as they were. FALSE for
// icons (there are none here) and bad arguments.
BOOL DrawStateW(HDC dc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int x,
                int y, int cx, int cy, UINT flags);
