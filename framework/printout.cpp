/*
 * Implements a printout object that keeps a title, host, page selection and options, and paints
 * pages into device contexts supplied by the host. SetDCs has to succeed before PrintPage, and
 * HasPage relies on the count stored by the last CountPages. Exceptions from counting and painting
 * are turned into HRESULTs before they reach the caller.
 */
#include "framework/printout.h"

#include "platform/com/oleauto.h"

ZEBPrintout::ZEBPrintout(IUnknown* host, const QMK::String& title) : title_(title), host_(host) {}

ZEBPrintout::~ZEBPrintout() {
  // The preview DC holds only handles, so the order does not matter; drawing side first.
  drawDC_.reset();
  printerDC_.reset();
}

HRESULT ZEBPrintout::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // COM identity requires one pointer for IUnknown, so it shares a single base with the two
  // printout interfaces.
  if (iid == IUnknown::kIid || iid == IZEBPrintout::kIid || iid == IZEBPrintoutEx::kIid) {
    *out = static_cast<IZEBPrintoutEx*>(this);
  } else if (iid == IZEBPrintoutType::kIid) {
    *out = static_cast<IZEBPrintoutType*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT ZEBPrintout::GetKind(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = kind_;
  return S_OK;
}

HRESULT ZEBPrintout::GetTitle(BSTR* inout) {
  if (!inout) return E_POINTER;
  // The caller's old string is freed, so *inout must be null or a valid BSTR on entry.
  SysFreeString(*inout);
  *inout = nullptr;
  if (title_.IsEmpty()) return S_OK;
  *inout = SysAllocStringLen(title_.CStr(), title_.Length());
  return *inout ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEBPrintout::SetDCs(const RECT* pageRect, HDC dc, HDC printerDC) {
  if (!pageRect) return E_POINTER;
  if (!dc) return E_INVALIDARG;
  try {
    // Build the new objects first, so a failure keeps the old ones.
    std::unique_ptr<TPrintDC> newPrinter;
    std::unique_ptr<TDC> newDraw;
    if (printerDC) {
      newPrinter = std::make_unique<TPrintDC>(printerDC, false);
      const TDC screen(dc, false);
      // The local screen object may go out of scope because the preview DC keeps only handles; the
      // printer DC lives on in printerDC_.
      newDraw = std::make_unique<TPrintPreviewDC>(screen, *newPrinter);
    } else {
      newDraw = std::make_unique<TDC>(dc, false);
    }
    pageRect_ = *pageRect;
    printerDC_ = std::move(newPrinter);
    drawDC_ = std::move(newDraw);
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT ZEBPrintout::CountPages(uint32_t* out) {
  if (!out) return E_POINTER;
  try {
    pageCount_ = PageCount();
  } catch (...) {
    return QMK::HResultFromException();
  }
  *out = pageCount_;
  return S_OK;
}

// Pages count from zero: with three pages, 0 to 2 give S_OK and 3 gives S_FALSE.
HRESULT ZEBPrintout::HasPage(uint32_t page) { return page < pageCount_ ? S_OK : S_FALSE; }

HRESULT ZEBPrintout::PrintPage(uint32_t page, const RECT* rect) {
  if (!drawDC_) return E_UNEXPECTED;
  if (!rect) return E_POINTER;
  HRESULT hr = S_OK;
  try {
    PaintPage(page, *drawDC_, *rect);
  } catch (...) {
    hr = QMK::HResultFromException();
  }
  // Runs after a failed paint too, so the next page does not start with this page's objects.
  drawDC_->RestoreObjects();
  return hr;
}

HRESULT ZEBPrintout::GetHost(IUnknown** out) {
  if (!out) return S_OK;
  *out = host_.Get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

HRESULT ZEBPrintout::SetPages(IQMKBitset* pages) {
  try {
    pages_ = pages;
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT ZEBPrintout::IsPageSelected(uint32_t page) {
  const QMK::BitsetRep* rep = pages_.Rep();
  if (!rep) return S_OK;
  // A set without any bits means the same as no set: every page is selected.
  bool empty = rep->FillWord() == 0;
  for (unsigned i = 0; empty && i < rep->WordCount(); ++i) empty = rep->Word(i) == 0;
  if (empty) return S_OK;
  return rep->Contains(page) ? S_OK : S_FALSE;
}

HRESULT ZEBPrintout::SetOptions(uint32_t set, uint32_t clear) {
  // Set wins over clear: options 0110 with set 0001 and clear 0011 become 0101.
  options_ = set | (options_ & ~clear);
  return S_OK;
}

HRESULT ZEBPrintout::GetOptions(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = options_;
  return S_OK;
}
