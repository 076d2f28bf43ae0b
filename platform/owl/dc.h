// The window library's device-context objects: TDC wraps a DC handle (owning it or not) with
// drawing calls in TPoint, TRect and TColor and remembers what its selections replaced; the
// window, screen, paint, memory, metafile and printer DCs make and free their own handles, and
// TPrintPreviewDC draws into a screen DC while it measures with a printer DC. Windows, gadgets,
// controls, views and the framework's printouts paint through them.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/owl/gdi.h"
#include "platform/owl/geometry.h"
#include "platform/gdi/print_dc.h"
#include "platform/win32/window.h"

class TDC {
 public:
  // Wraps handle; an owned handle is deleted with the object.
  explicit TDC(HDC handle, bool owned = false) : handle_(handle), owned_(owned) {}
  // Puts back the objects SelectObject replaced, then deletes an owned handle.
  virtual ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  HDC GetHDC() const { return handle_; }
  operator HDC() const { return handle_; }  // NOLINT: passed wherever an HDC is
  bool IsOwned() const { return owned_; }
  // The DC whose metrics drawing is measured with: the DC itself unless a preview says otherwise.
  virtual HDC GetAttributeHDC() const { return handle_; }

  // SelectObject(): selects a pen, brush, font or bitmap and remembers, the first time each
  // kind is replaced, the object it replaced; the previous object, null on failure. A region
  // selects the clip region (SelectClipRgn). The objects must outlive their selection, or be
  // restored before they go.
  HGDIOBJ SelectObject(HGDIOBJ object);
  HGDIOBJ SelectObject(const TFont& font) { return SelectObject(font.GetHandle()); }
  HGDIOBJ SelectObject(const TPen& pen) { return SelectObject(pen.GetHandle()); }
  HGDIOBJ SelectObject(const TBrush& brush) { return SelectObject(brush.GetHandle()); }
  HGDIOBJ SelectObject(const TBitmap& bitmap) { return SelectObject(bitmap.GetHandle()); }
  int SelectObject(const TRegion& region) { return SelectClipRgn(region); }
  // SelectStockObject(): a stock pen, brush or font (WHITE_BRUSH, NULL_PEN, DEFAULT_GUI_FONT..).
  HGDIOBJ SelectStockObject(int index) { return SelectObject(::GetStockObject(index)); }
  // Restore...(): selects back the object of that kind that the first selection replaced.
  void RestorePen() { Restore(origPen_); }
  void RestoreBrush() { Restore(origBrush_); }
  void RestoreFont() { Restore(origFont_); }
  void RestoreBitmap() { Restore(origBitmap_); }
  // RestoreObjects(): selects the remembered objects back and forgets them.
  void RestoreObjects();

  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(GetAttributeHDC(), index); }
  int SaveDC() { return ::SaveDC(handle_); }
  BOOL RestoreDC(int savedDc = -1) { return ::RestoreDC(handle_, savedDc); }

  // Colours and modes; each answers the previous value.
  TColor SetTextColor(const TColor& color) { return ::SetTextColor(handle_, color.GetValue()); }
  TColor GetTextColor() const { return ::GetTextColor(handle_); }
  TColor SetBkColor(const TColor& color) { return ::SetBkColor(handle_, color.GetValue()); }
  TColor GetBkColor() const { return ::GetBkColor(handle_); }
  int SetBkMode(int mode) { return ::SetBkMode(handle_, mode); }
  int GetBkMode() const { return ::GetBkMode(handle_); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(handle_, align); }
  UINT GetTextAlign() const { return ::GetTextAlign(handle_); }
  int SetROP2(int mode) { return ::SetROP2(handle_, mode); }
  int GetROP2() const { return ::GetROP2(handle_); }
  int SetPolyFillMode(int mode) { return ::SetPolyFillMode(handle_, mode); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(handle_, mode); }

  // Mapping. The old origin or extent goes to old when it is given.
  int SetMapMode(int mode) { return ::SetMapMode(handle_, mode); }
  int GetMapMode() const { return ::GetMapMode(handle_); }
  bool SetViewportOrg(const TPoint& origin, TPoint* old = nullptr);
  bool SetWindowOrg(const TPoint& origin, TPoint* old = nullptr);
  bool OffsetViewportOrg(const TPoint& delta, TPoint* old = nullptr);
  bool OffsetWindowOrg(const TPoint& delta, TPoint* old = nullptr);
  bool SetViewportExt(const TSize& extent, TSize* old = nullptr);
  bool SetWindowExt(const TSize& extent, TSize* old = nullptr);
  TPoint GetViewportOrg() const;
  TPoint GetWindowOrg() const;
  TSize GetViewportExt() const;
  TSize GetWindowExt() const;
  bool LPtoDP(TPoint* points, int count = 1) const;
  bool DPtoLP(TPoint* points, int count = 1) const;
  // The rectangle's two corners converted.
  bool LPtoDP(TRect& rect) const;
  bool DPtoLP(TRect& rect) const;

  // Clipping; each answers the new clip region's complexity (RGN_ERROR on failure).
  int IntersectClipRect(const TRect& rect) {
    return ::IntersectClipRect(handle_, rect.left, rect.top, rect.right, rect.bottom);
  }
  int ExcludeClipRect(const TRect& rect) {
    return ::ExcludeClipRect(handle_, rect.left, rect.top, rect.right, rect.bottom);
  }
  // SelectClipRgn(): a copy of the region clips; null removes the clipping.
  int SelectClipRgn(const TRegion& region) { return ::SelectClipRgn(handle_, region.GetHandle()); }
  int SelectClipRgn(HRGN region) { return ::SelectClipRgn(handle_, region); }
  int GetClipBox(TRect& box) const { return ::GetClipBox(handle_, &box); }
  TRect GetClipBox() const;
  bool PtVisible(const TPoint& point) const { return ::PtVisible(handle_, point.x, point.y); }
  bool RectVisible(const TRect& rect) const { return ::RectVisible(handle_, &rect); }

  // Lines and shapes (GDI's rules: lines leave out their last pixel, shapes their right and
  // bottom edges).
  bool MoveTo(int x, int y) { return ::MoveToEx(handle_, x, y, nullptr); }
  bool MoveTo(const TPoint& point) { return MoveTo(point.x, point.y); }
  bool MoveTo(const TPoint& point, TPoint& old) {
    return ::MoveToEx(handle_, point.x, point.y, &old);
  }
  TPoint GetCurrentPosition() const;
  bool LineTo(int x, int y) { return ::LineTo(handle_, x, y); }
  bool LineTo(const TPoint& point) { return LineTo(point.x, point.y); }
  bool Polyline(const TPoint* points, int count) { return ::Polyline(handle_, points, count); }
  bool Polygon(const TPoint* points, int count) { return ::Polygon(handle_, points, count); }
  bool Rectangle(int left, int top, int right, int bottom) {
    return ::Rectangle(handle_, left, top, right, bottom);
  }
  bool Rectangle(const TRect& rect) {
    return Rectangle(rect.left, rect.top, rect.right, rect.bottom);
  }
  bool Rectangle(const TPoint& point, const TSize& size) { return Rectangle(TRect(point, size)); }
  bool Ellipse(int left, int top, int right, int bottom) {
    return ::Ellipse(handle_, left, top, right, bottom);
  }
  bool Ellipse(const TRect& rect) { return Ellipse(rect.left, rect.top, rect.right, rect.bottom); }
  bool Ellipse(const TPoint& point, const TSize& size) { return Ellipse(TRect(point, size)); }
  bool FillRect(const TRect& rect, const TBrush& brush) {
    return ::FillRect(handle_, &rect, brush.GetHandle()) != 0;
  }
  bool FrameRect(const TRect& rect, const TBrush& brush) {
    return ::FrameRect(handle_, &rect, brush.GetHandle()) != 0;
  }
  // FillSolidRect(): the rectangle in one colour, without touching the selected brush.
  bool FillSolidRect(const TRect& rect, const TColor& color);
  bool InvertRect(const TRect& rect) { return ::InvertRect(handle_, &rect); }
  bool DrawFocusRect(const TRect& rect) { return ::DrawFocusRect(handle_, &rect); }
  bool FillRgn(const TRegion& region, const TBrush& brush) {
    return ::FillRgn(handle_, region.GetHandle(), brush.GetHandle());
  }
  bool FrameRgn(const TRegion& region, const TBrush& brush, const TSize& size) {
    return ::FrameRgn(handle_, region.GetHandle(), brush.GetHandle(), size.cx, size.cy);
  }
  bool PatBlt(const TRect& rect, DWORD rop = PATCOPY) {
    return ::PatBlt(handle_, rect.left, rect.top, rect.Width(), rect.Height(), rop);
  }
  // SetPixel(): the colour the pixel got (CLR_INVALID on failure).
  TColor SetPixel(int x, int y, const TColor& color) {
    return ::SetPixel(handle_, x, y, color.GetValue());
  }
  TColor SetPixel(const TPoint& point, const TColor& color) {
    return SetPixel(point.x, point.y, color);
  }
  TColor GetPixel(int x, int y) const { return ::GetPixel(handle_, x, y); }
  TColor GetPixel(const TPoint& point) const { return GetPixel(point.x, point.y); }

  // Text. A negative count means a text that ends at its terminator.
  bool TextOut(int x, int y, LPCWSTR text, int count = -1);
  bool TextOut(const TPoint& point, LPCWSTR text, int count = -1) {
    return TextOut(point.x, point.y, text, count);
  }
  bool TextOut(int x, int y, const std::u16string& text) {
    return TextOut(x, y, text.c_str(), CountOf(text));
  }
  bool TextOut(const TPoint& point, const std::u16string& text) {
    return TextOut(point, text.c_str(), CountOf(text));
  }
  bool ExtTextOut(int x, int y, UINT options, const TRect* rect, LPCWSTR text, int count = -1,
                  const int* dx = nullptr);
  bool ExtTextOut(const TPoint& point, UINT options, const TRect* rect, LPCWSTR text,
                  int count = -1, const int* dx = nullptr) {
    return ExtTextOut(point.x, point.y, options, rect, text, count, dx);
  }
  bool ExtTextOut(const TPoint& point, UINT options, const TRect* rect, const std::u16string& text,
                  const int* dx = nullptr) {
    return ExtTextOut(point.x, point.y, options, rect, text.c_str(), CountOf(text), dx);
  }
  // DrawText(): the text's height; with DT_CALCRECT the non-const rectangle gets the extent.
  int DrawText(LPCWSTR text, int count, const TRect& rect, UINT format = 0);
  int DrawText(LPCWSTR text, int count, TRect& rect, UINT format = 0);
  int DrawText(const std::u16string& text, const TRect& rect, UINT format = 0) {
    return DrawText(text.c_str(), CountOf(text), rect, format);
  }
  int DrawText(const std::u16string& text, TRect& rect, UINT format = 0) {
    return DrawText(text.c_str(), CountOf(text), rect, format);
  }
  // Measured with the selected font; an empty size on failure.
  TSize GetTextExtent(LPCWSTR text, int count = -1) const;
  TSize GetTextExtent(const std::u16string& text) const {
    return GetTextExtent(text.c_str(), CountOf(text));
  }
  bool GetTextMetrics(TEXTMETRICW& metrics) const { return ::GetTextMetricsW(handle_, &metrics); }
  std::u16string GetTextFace() const;

  // Blits from another DC.
  bool BitBlt(int x, int y, int width, int height, const TDC& source, int sourceX, int sourceY,
              DWORD rop = SRCCOPY) {
    return ::BitBlt(handle_, x, y, width, height, source.GetHDC(), sourceX, sourceY, rop);
  }
  bool BitBlt(const TRect& destination, const TDC& source, const TPoint& sourcePoint,
              DWORD rop = SRCCOPY) {
    return BitBlt(destination.left, destination.top, destination.Width(), destination.Height(),
                  source, sourcePoint.x, sourcePoint.y, rop);
  }
  bool StretchBlt(const TRect& destination, const TDC& source, const TRect& sourceRect,
                  DWORD rop = SRCCOPY) {
    return ::StretchBlt(handle_, destination.left, destination.top, destination.Width(),
                        destination.Height(), source.GetHDC(), sourceRect.left, sourceRect.top,
                        sourceRect.Width(), sourceRect.Height(), rop);
  }

 protected:
  // For the DCs that make their handle in their own constructor.
  TDC() : handle_(nullptr), owned_(false) {}
  void SetHandle(HDC handle, bool owned) {
    handle_ = handle;
    owned_ = owned;
  }
  // ReleaseHandle(): restores the selections and forgets the handle, so that a derived DC can
  // give it back its own way (ReleaseDC, EndPaint, CloseEnhMetaFile) before ~TDC runs.
  HDC ReleaseHandle();

 private:
  static int CountOf(const std::u16string& text) {
    return text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(text.size());
  }
  void Restore(HGDIOBJ& original);

  HDC handle_;
  bool owned_;
  HGDIOBJ origPen_ = nullptr;
  HGDIOBJ origBrush_ = nullptr;
  HGDIOBJ origFont_ = nullptr;
  HGDIOBJ origBitmap_ = nullptr;
};

// TWindowDC: a DC for the whole of a window (GetWindowDC), given back with ReleaseDC. The
// handle is null for a window that does not exist.
class TWindowDC : public TDC {
 public:
  explicit TWindowDC(HWND hwnd);
  ~TWindowDC() override;
  HWND GetWindow() const { return hwnd_; }

 protected:
  // For the derived DCs that get their handle another way.
  TWindowDC(HWND hwnd, HDC handle) : TDC(handle, false), hwnd_(hwnd) {}

 private:
  HWND hwnd_;
};

// TClientDC: a DC for a window's client area (GetDC).
class TClientDC : public TWindowDC {
 public:
  explicit TClientDC(HWND hwnd) : TWindowDC(hwnd, ::GetDC(hwnd)) {}
};

// TScreenDC: a DC for the whole screen (GetDC of no window).
class TScreenDC : public TWindowDC {
 public:
  TScreenDC() : TWindowDC(nullptr, ::GetDC(nullptr)) {}
};

// TPaintDC: the DC of a WM_PAINT answer: BeginPaint when made, EndPaint when it goes. Ps holds
// what BeginPaint filled in (the rectangle to paint, whether to erase).
class TPaintDC : public TDC {
 public:
  explicit TPaintDC(HWND hwnd);
  ~TPaintDC() override;
  HWND GetWindow() const { return hwnd_; }

  PAINTSTRUCT Ps;

 private:
  HWND hwnd_;
};

// TMemoryDC: a memory DC compatible with another DC (or the screen), drawing into the bitmap
// selected into it; deleted with the object.
class TMemoryDC : public TDC {
 public:
  TMemoryDC();
  explicit TMemoryDC(const TDC& dc);
  explicit TMemoryDC(HDC dc);
  // Compatible with the screen, with bitmap selected.
  explicit TMemoryDC(const TBitmap& bitmap);
};

// TMetaFileDC: a DC recording an enhanced metafile (CreateEnhMetaFileW): reference measures
// (null: the screen), frame in 0.01 mm (null: the bounds of the drawing), an optional file.
// Close() ends the recording; a DC never closed is discarded with the object.
class TMetaFileDC : public TDC {
 public:
  explicit TMetaFileDC(LPCWSTR fileName = nullptr, const TRect* frame = nullptr,
                       LPCWSTR description = nullptr)
      : TMetaFileDC(nullptr, fileName, frame, description) {}
  explicit TMetaFileDC(const TDC& reference, LPCWSTR fileName = nullptr,
                       const TRect* frame = nullptr, LPCWSTR description = nullptr)
      : TMetaFileDC(reference.GetHDC(), fileName, frame, description) {}
  TMetaFileDC(HDC reference, LPCWSTR fileName, const TRect* frame, LPCWSTR description);

  // Close(): the metafile, now the caller's (DeleteEnhMetaFile); the DC is gone afterwards.
  // Null when the DC could not be made or was closed already.
  HENHMETAFILE Close();
};
using TEnhMetaFileDC = TMetaFileDC;

// TPrintDC: a printer DC with its document and page calls (print_dc.h).
class TPrintDC : public TDC {
 public:
  explicit TPrintDC(HDC handle, bool owned = false) : TDC(handle, owned) {}
  // A printer DC of its own (CreateDCW), deleted with the object; null when the names are
  // not a printer's.
  TPrintDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* initData);

  int StartDoc(const DOCINFOW& info);
  // StartDoc(): a document named name printed to the PDF file output.
  int StartDoc(LPCWSTR name, LPCWSTR output);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
};

// TPrintPreviewDC: draws into the screen DC's handle and answers metrics from the printer's.
// It keeps only the two handles, never the objects, so either object may go first; the
// handles themselves stay their owners'.
class TPrintPreviewDC : public TDC {
 public:
  TPrintPreviewDC(const TDC& screen, const TPrintDC& printer)
      : TDC(screen.GetHDC(), false), printerHandle_(printer.GetHDC()) {}

  HDC GetAttributeHDC() const override { return printerHandle_; }

 private:
  HDC printerHandle_;
};
