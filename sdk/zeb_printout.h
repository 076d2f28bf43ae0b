// The host's printout interfaces: a client hands the print service an object answering
// IZEBPrintoutEx and IZEBPrintoutType; the host sets its device contexts, counts its pages and
// has it print them one by one.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/com/unknown.h"
#include "sdk/qmk_bitset_interface.h"

struct IZEBPrintout : IUnknown {
  static constexpr IID kIid = MakeGuid("{90A2D5E0-CF63-11D3-80CD-005004AD3C53}");
  using Base = IUnknown;
  virtual HRESULT GetKind(uint32_t* out) = 0;                                  // 3
  // A BSTR already in *inout is freed; the title, null when there is none.
  virtual HRESULT GetTitle(BSTR* inout) = 0;                                   // 4
  // dc: where pages are painted; printerDC: the printer measured with, null for none.
  virtual HRESULT SetDCs(const RECT* pageRect, HDC dc, HDC printerDC) = 0;     // 5
  virtual HRESULT CountPages(uint32_t* out) = 0;                               // 6
  // S_OK for a page below the counted pages, else S_FALSE.
  virtual HRESULT HasPage(uint32_t page) = 0;                                  // 9
  virtual HRESULT PrintPage(uint32_t page, const RECT* rect) = 0;              // 10
};

struct IZEBPrintoutEx : IZEBPrintout {
  static constexpr IID kIid = MakeGuid("{6E20F842-83CB-4BD6-B034-F2D7CB61CBC6}");
  using Base = IZEBPrintout;
  // The object the printout was made for, with a reference.
  virtual HRESULT GetHost(IUnknown** out) = 0;                                 // 14
};

struct IZEBPrintoutType : IUnknown {
  static constexpr IID kIid = MakeGuid("{6B845783-88B5-4D7B-9737-1BDC0C396BA9}");
  using Base = IUnknown;
  // The printout keeps a private copy of the pages to print.
  virtual HRESULT SetPages(IQMKBitset* pages) = 0;                             // 3
  virtual HRESULT IsPageSelected(uint32_t page) = 0;                           // 4
  // options := set | (options & ~clear).
  virtual HRESULT SetOptions(uint32_t set, uint32_t clear) = 0;                // 5
  virtual HRESULT GetOptions(uint32_t* out) = 0;                               // 6
};
