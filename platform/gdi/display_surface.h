// What windows draw on without a display: each window's DC either records into the window's
// recording (the default, for tests) or draws into the window's image, which keeps its pixels
// from one DC to the next. The window layer's GetDC and BeginPaint get their DCs from here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_recording.h"

namespace platform {

enum class DisplayDrawing { kRecording, kPixels };

// SetDisplayDrawing(): how the window and screen DCs made from now on draw.
void SetDisplayDrawing(DisplayDrawing drawing);
DisplayDrawing GetDisplayDrawing();

// CreateWindowDC(): a DC of width x height pixels for the client area of window (null: the
// screen, whose DCs record into a recording of their own). GetDC and BeginPaint hand these out
// with the window's client size; DeleteDC releases one.
HDC CreateWindowDC(HWND window, int width, int height);

// WindowRecording(): what the window's DCs recorded, oldest first (made on first use). A
// recording keeps at most a million records: beyond that the older half is dropped.
std::shared_ptr<RecordingLog> WindowRecording(HWND window);
std::vector<std::string> WindowRecordedLines(HWND window);
void ClearWindowRecording(HWND window);
// The window's pixels (kPixels): one pixel, CLR_INVALID outside or before the window drew;
// the whole image as a PNG file (false when there is none or it cannot be written).
COLORREF WindowPixel(HWND window, int x, int y);
bool SaveWindowImageAsPng(HWND window, const std::string& path);
// SaveWindowPictureAsPng(): the window as a person would see it: its image with the images of
// its visible children (and theirs) drawn in at their places, a child's border in the
// button-shadow colour, as a PNG file written through the atomic file writer. False when the
// window has no image or the file cannot be written (the reason as the last error).
bool SaveWindowPictureAsPng(HWND window, const std::string& path);
// WindowPicturePixel(): one pixel of that picture (0x00BBGGRR); CLR_INVALID outside it or
// without an image.
COLORREF WindowPicturePixel(HWND window, int x, int y);
// ForgetWindowDrawing(): drops the recording and the image of a window (null: of every
// window). Those of destroyed windows are also dropped when the next window DC is made.
void ForgetWindowDrawing(HWND window);

}  // namespace platform
