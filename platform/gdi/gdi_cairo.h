// The cairo back end: DCs that draw into pixels (memory DCs, window images, PNG files), SVG
// files and PDF pages. Text goes through Pango with the DejaVu fonts standing for the Windows
// faces. The host's picture commands and the tests that look at real pixels use these.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace platform {

// CreateImageDC(): a memory DC holding a new width x height colour bitmap filled with white;
// the bitmap lives as long as the DC (save it with SaveDCAsPng). Null for a size below 1.
HDC CreateImageDC(int width, int height);
// CreateSvgDC(): a DC drawing into an SVG file of width x height pixels at 96 per inch,
// written through the atomic file writer; the file is complete when the DC is closed or
// deleted. Null, with the system's reason as the last error, when the file cannot be made.
HDC CreateSvgDC(const std::string& path, int width, int height);
// CloseSvgDC(): puts the SVG DC's file in place and deletes the DC; false, with the reason as
// the last error and the file at the path as it was, when it cannot be written (DeleteDC
// also finishes the file, but answers nothing about it).
bool CloseSvgDC(HDC dc);
// SaveBitmapAsPng(), SaveDCAsPng(): the pixels of a bitmap, or of the bitmap a DC draws into,
// as a PNG file through the atomic file writer. False for a bad handle, a DC without pixels or
// a file that cannot be written (the system's reason as the last error, the file as it was).
bool SaveBitmapAsPng(HBITMAP bitmap, const std::string& path);
bool SaveDCAsPng(HDC dc, const std::string& path);
// FontFamilyFor(): the installed family that draws a Windows face: "DejaVu Sans Mono" for
// the fixed-pitch faces ("Courier New", "Courier", "Consolas", "Lucida Console", "Fixedsys",
// "Terminal") and fixed-pitch or modern families, "DejaVu Serif" for "Times New Roman",
// "Times", "Georgia" and roman families, "DejaVu Sans" for everything else ("MS Shell Dlg 2",
// "Tahoma", "Arial", "Segoe UI", ...).
std::string FontFamilyFor(std::u16string_view face, BYTE pitchAndFamily = 0);

}  // namespace platform
