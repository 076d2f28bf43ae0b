// Dialog fonts for the controls and views: "MS Shell Dlg 2" in points (larger for Chinese and
// Japanese), turned into cell heights on a device, as library fonts or as plain font handles.
#pragma once

#include "platform/owl/dc.h"
#include "platform/owl/gdi.h"

// kDialogFontFace: the face of dialog fonts.
inline constexpr char16_t kDialogFontFace[] = u"MS Shell Dlg 2";

// DefaultDialogPointSize(): 12 when the application's language is Chinese or Japanese,
// otherwise (also without an application object) 10.
int DefaultDialogPointSize();

// PointSizeToLogicalHeight(): the cell height (positive) of a font of points on dc: points
// scaled by the DC's vertical resolution, then by its window over viewport x extent.
int PointSizeToLogicalHeight(HDC dc, int points);
// The same through the library DC, whose metrics may come from another DC (print preview).
int PointSizeToLogicalHeight(const TDC& dc, int points);

// MakeDialogFont(): constructs in out (storage for one TFont) a dialog font of pointSize
// points (0: the default size) for dc, rotated by escapement (tenths of a degree); the caller
// destroys it. Rotated fonts, and fonts for devices other than raster displays, are TrueType
// only.
TFont* MakeDialogFont(TFont* out, TDC& dc, int pointSize, int escapement);

// CreateDialogFontHandle(): *out becomes a new dialog font for dc (null: the screen) that the
// caller deletes, or null when it could not be made; false only for a null out.
bool CreateDialogFontHandle(HDC dc, HFONT* out, int pointSize, int escapement);
