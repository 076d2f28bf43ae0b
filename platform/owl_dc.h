// The window library's device-context objects, as far as printouts need them yet: TDC wraps a
// DC handle (owning it or not), TPrintDC a printer's, and TPrintPreviewDC draws into a screen
// DC while it measures with a printer DC. The framework's printouts paint through them.
#pragma once

#include "platform/print_dc.h"

class TDC {
 public:
  // Wraps handle; an owned handle is deleted with the object.
  explicit TDC(HDC handle, bool owned = false) : handle_(handle), owned_(owned) {}
  // Puts back the objects SelectObject replaced, then deletes an owned handle.
  virtual ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  HDC GetHDC() const { return handle_; }
  bool IsOwned() const { return owned_; }
  // The DC whose metrics drawing is measured with: the DC itself unless a preview says otherwise.
  virtual HDC GetAttributeHDC() const { return handle_; }

  // SelectObject(): selects a pen, brush, font or bitmap and remembers, the first time each
  // kind is replaced, the object it replaced; the previous object, null on failure.
  HGDIOBJ SelectObject(HGDIOBJ object);
  // RestoreObjects(): selects the remembered objects back and forgets them.
  void RestoreObjects();

  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(GetAttributeHDC(), index); }
  int SaveDC() { return ::SaveDC(handle_); }
  BOOL RestoreDC(int savedDc) { return ::RestoreDC(handle_, savedDc); }

 private:
  HDC handle_;
  bool owned_;
  HGDIOBJ origPen_ = nullptr;
  HGDIOBJ origBrush_ = nullptr;
  HGDIOBJ origFont_ = nullptr;
  HGDIOBJ origBitmap_ = nullptr;
};

// TPrintDC: a printer DC with its document and page calls (print_dc.h).
class TPrintDC : public TDC {
 public:
  explicit TPrintDC(HDC handle, bool owned = false) : TDC(handle, owned) {}

  int StartDoc(const DOCINFOW& info);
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
