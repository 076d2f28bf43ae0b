// Documents and views as the host drives them through the framework: connecting the document
// and view classes modules registered, opening and closing the views of a module document,
// where printouts are printed to, and what the framework documents' sites, print services and
// the view-class helpers were told. The host's recording documents and the tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/framework/zeb_registry.h"
#include "platform/gdi/gdi_types.h"
#include "sdk/zeb_view.h"

namespace zeb {

// ConnectClassObjects(): hooks up every class object registered since the last call: a
// document class gets ConnectCommandHandler (host argument null), a view class Connect. The
// number of classes connected.
ZEB_API size_t ConnectClassObjects();

// IsFrameworkDocument(): whether object is (or aggregates) a framework document.
ZEB_API bool IsFrameworkDocument(IUnknown* document);

// OpenView(): what the open-view request does for a module document: a view of the view
// class of viewTypeId in a new frame. E_INVALIDARG for an object without a framework
// document; otherwise as the request (CLASS_E_CLASSNOTAVAILABLE for an unknown view type,
// E_NOINTERFACE when the document lacks an interface the class requires).
ZEB_API HRESULT OpenView(IUnknown* document, uint32_t viewTypeId);

// CloseViews(): closes the document's open views, newest first; the number closed. The host
// closes a document's views before it closes the document: each view holds its document.
ZEB_API size_t CloseViews(IUnknown* document);

// ActivateView(): the document's open view at index (oldest first) becomes active, as when
// the user clicks into it: its view class and its document are told. E_INVALIDARG when there
// is no such view or framework document.
ZEB_API HRESULT ActivateView(IUnknown* document, size_t index);

// OpenViewCount(), ViewFrames(): the document's open views and their frame windows.
ZEB_API size_t OpenViewCount(IUnknown* document);
ZEB_API std::vector<HWND> ViewFrames(IUnknown* document);
// OpenViewObjects(): the document's open host view objects, oldest first, each held.
ZEB_API std::vector<ComPtr<IDocView2>> OpenViewObjects(IUnknown* document);

// ActiveDocumentOf(): the module document (its IUnknown, without a reference) that the
// commands of documentClass go to first, or null.
ZEB_API IUnknown* ActiveDocumentOf(IUnknown* documentClass);
// DocumentCountOf(): the framework documents of a module's document class.
ZEB_API size_t DocumentCountOf(IUnknown* documentClass);

// The view-class helper inside a view class: whether the class connected, and how many
// view activations it was told of.
ZEB_API bool ViewClassConnected(IUnknown* viewClass);
ZEB_API uint32_t ViewActivationsOf(IUnknown* viewClass);

// What the print services answer when the profile names no default printer.
inline constexpr HRESULT kNoDefaultPrinter = HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME);

// SetPrintOutputPath(): the PDF file the print services print into from now on (UTF-16
// path). Empty, as at start: a file in the current directory named after the printout's
// title, made a plain file name ("Spikes 1.pdf").
ZEB_API void SetPrintOutputPath(const std::u16string& path);
ZEB_API std::u16string PrintOutputPath();

// PrintPreview: what a print service's last preview drew.
struct PrintPreview {
  // 1 when the printout's first page was drawn; a preview shows no other page.
  uint32_t pagesDrawn = 0;
  // Whether the default printer measured the page; without one the screen did.
  bool measuredWithPrinter = false;
  // The page rectangle the printout was given: printer dots, or screen pixels without one.
  RECT pageRect{0, 0, 0, 0};
  // The page at the screen's resolution: 0x00RRGGBB, rows top-down.
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // The calls that drew the page, in the printout's units ("[mem1] LineTo(100,200)").
  std::vector<std::string> records;
};

// LastPreview(): the last preview a print service made; an empty one (no page drawn) after a
// preview that failed or had no page, and before any.
ZEB_API PrintPreview LastPreview();

// HelpRequests(): the help files the document sites were asked to open, oldest first.
ZEB_API std::vector<std::u16string> HelpRequests();
// PrintRequests(): the print and preview requests the print services were handed, whatever
// came of them.
ZEB_API size_t PrintRequests();
// PrintSetupRequests(): how often a print service was asked for its print set-up (Invoke).
ZEB_API size_t PrintSetupRequests();
// ClearDocumentRequests(): forgets the help, print and print set-up requests and the last
// preview; the output path stays.
ZEB_API void ClearDocumentRequests();

}  // namespace zeb
