// ZEBPrintout: the module's base for the objects it hands the host's print service: title, page
// selection, option flags and the device contexts the host supplies; a derived class paints one
// page at a time. ZEBSinglePagePrintout is the base of the views' printout.
#pragma once

#include <memory>

#include "foundation/bitset.h"
#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "platform/owl/dc.h"
#include "sdk/zeb_printout.h"

class ZEBPrintout : public IZEBPrintoutEx, public IZEBPrintoutType, public QMK::CComObjectRoot {
 public:
  static constexpr uint32_t kKind = 2;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  HRESULT GetKind(uint32_t* out) override;
  HRESULT GetTitle(BSTR* inout) override;
  // Keeps the page rectangle and replaces the DC objects: with a printer handle pages go
  // through a print-preview DC over dc that measures with the printer, else straight into dc.
  // A null rectangle or dc changes nothing and answers E_POINTER / E_INVALIDARG.
  HRESULT SetDCs(const RECT* pageRect, HDC dc, HDC printerDC) override;
  HRESULT CountPages(uint32_t* out) override;
  HRESULT HasPage(uint32_t page) override;
  // Paints the page, then restores the objects selected meanwhile. E_UNEXPECTED before any
  // SetDCs (there is nothing to paint into); E_POINTER for a null rectangle.
  HRESULT PrintPage(uint32_t page, const RECT* rect) override;
  HRESULT GetHost(IUnknown** out) override;

  HRESULT SetPages(IQMKBitset* pages) override;
  // An empty selection (fill word and every word 0) selects every page.
  HRESULT IsPageSelected(uint32_t page) override;
  HRESULT SetOptions(uint32_t set, uint32_t clear) override;
  HRESULT GetOptions(uint32_t* out) override;

  const RECT& PageRect() const { return pageRect_; }
  TDC* DrawDC() const { return drawDC_.get(); }
  TPrintDC* PrinterDC() const { return printerDC_.get(); }

 protected:
  // Holds host (may be null) for GetHost.
  ZEBPrintout(IUnknown* host, const QMK::String& title);
  ~ZEBPrintout() override;

  // PaintPage(): the derived class paints page into dc within rect.
  virtual void PaintPage(uint32_t page, TDC& dc, const RECT& rect) = 0;
  virtual uint32_t PageCount() { return 1; }

 private:
  QMK::BitsetPtr pages_;
  RECT pageRect_{0, 0, 0, 0};
  QMK::String title_;
  std::unique_ptr<TDC> drawDC_;
  std::unique_ptr<TPrintDC> printerDC_;
  uint32_t kind_ = kKind;
  uint32_t options_ = 0;
  ComPtr<IUnknown> host_;
  uint32_t pageCount_ = 0;
};

// ZEBSinglePagePrintout: a printout of exactly one page.
class ZEBSinglePagePrintout : public ZEBPrintout {
 protected:
  ZEBSinglePagePrintout(IUnknown* host, const QMK::String& title) : ZEBPrintout(host, title) {}

  uint32_t PageCount() final { return 1; }
};
