// The host's document site and print service: what a framework document's IHostDocument
// slot 5 answers (kept without a reference while the document lives), and the print service
// the site hands out. The host (libZeb.so) implements both; documents and views call them.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/zeb_printout.h"

// IHostPrintService: prints and previews printouts (IZEBPrintoutEx, sdk/zeb_printout.h).
struct IHostPrintService : IUnknown {
  static constexpr IID kIid = MakeGuid("{4C7E1F02-9B3A-4D85-A6E1-3F0B2D9C8E51}");
  using Base = IUnknown;
  // Prints the printout's pages (counted from 0, as HasPage counts them) to the default
  // printer, one printer page each. flag: 1 to print only the pages the printout's
  // IZEBPrintoutType selects. S_FALSE when no page was to be printed.
  virtual HRESULT Print(IZEBPrintout* printout, uint32_t flag) = 0;                // 3
  // Draws the printout's first page for the screen, measured with the default printer.
  virtual HRESULT Preview(IZEBPrintout* printout) = 0;                             // 5
  // *out VARIANT_TRUE when a printer can be printed to.
  virtual HRESULT CanPrint(VARIANT_BOOL* out) = 0;                                 // 6
  // Opens the host's own print set-up.
  virtual HRESULT Invoke() = 0;                                                    // 7
};

// IDocumentSite: the host's side of one open document. IHostDocument::GetDocumentSite hands
// out this interface's pointer (as IUnknown).
struct IDocumentSite : IUnknown {
  static constexpr IID kIid = MakeGuid("{4C7E1F01-9B3A-4D85-A6E1-3F0B2D9C8E51}");
  using Base = IUnknown;
  // The host's print service, with one reference.
  virtual HRESULT GetPrintService(IHostPrintService** out) = 0;                    // 20
  // Opens a help file of the host's help ("NeuvaneHelp.chm").
  virtual HRESULT OpenHelpFile(IQMKString* fileName) = 0;                          // 22
};
