/*
 * Gives the host plain functions over framework documents, document classes and view classes, and
 * keeps one process-wide record of help, print and preview requests. The document and class
 * functions look up the framework object behind the given IUnknown and forward to it; without one
 * they answer a failure code, false, zero, null or an empty list. In the request record a mutex
 * guards the help list, output path and preview, while the two counts are atomic.
 */
#include "host/framework/host_documents.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "host/framework/document_helper.h"
#include "host/framework/framework_object.h"
#include "host/framework/view_class_helper.h"

namespace zeb {
namespace {

struct Requests {
  std::mutex mutex;
  std::vector<std::u16string> help;
  std::atomic<size_t> prints{0};
  std::atomic<size_t> printSetups{0};
  std::u16string printOutput;  // empty: named after the printout
  PrintPreview preview;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
Requests& TheRequests() {
  static Requests requests;
  return requests;
}

}  // namespace

void RecordHelpRequest(const std::u16string& fileName) {
  Requests& requests = TheRequests();
  std::lock_guard lock(requests.mutex);
  requests.help.push_back(fileName);
}

// Atomic, so counting needs no lock and cannot wait behind a preview being copied.
void CountPrintRequest() { ++TheRequests().prints; }

void CountPrintSetupRequest() { ++TheRequests().printSetups; }

void RecordPreview(PrintPreview preview) {
  Requests& requests = TheRequests();
  std::lock_guard lock(requests.mutex);
  // The new preview replaces the last one whole; moving it keeps its pixels from being copied
  // under the lock.
  requests.preview = std::move(preview);
}

void SetPrintOutputPath(const std::u16string& path) {
  Requests& requests = TheRequests();
  std::lock_guard lock(requests.mutex);
  requests.printOutput = path;
}

std::u16string PrintOutputPath() {
  Requests& requests = TheRequests();
  std::lock_guard lock(requests.mutex);
  return requests.printOutput;
}

PrintPreview LastPreview() {
  Requests& requests = TheRequests();
  std::lock_guard lock(requests.mutex);
  // The caller gets a full copy, pixels included, which later previews do not alter.
  return requests.preview;
}

size_t ConnectClassObjects() {
  size_t connected = 0;
  for (const ComPtr<IZEBClassObject>& object : Framework::Instance().TakeUnconnectedClasses()) {
    // A class object belongs to a module: nothing it throws may reach the host's caller.
    try {
      // The document class is tried first, so an object offering both interfaces is connected as a
      // document class alone. One with neither is skipped, and one that fails or throws is left
      // out of the count while the loop goes on to the next.
      if (ComPtr<ICustomDocClass> documentClass = object.As<ICustomDocClass>()) {
        if (SUCCEEDED(documentClass->ConnectCommandHandler(nullptr))) ++connected;
      } else if (ComPtr<IViewClass> viewClass = object.As<IViewClass>()) {
        if (SUCCEEDED(viewClass->Connect())) ++connected;
      }
    } catch (...) {
    }
  }
  return connected;
}

bool IsFrameworkDocument(IUnknown* document) {
  return FrameworkDocument::Find(document) != nullptr;
}

HRESULT OpenView(IUnknown* document, uint32_t viewTypeId) {
  FrameworkDocument* framework = FrameworkDocument::Find(document);
  if (!framework) return E_INVALIDARG;
  try {
    // Opening a view can run module code, so an exception is turned into E_FAIL here instead of
    // reaching the host.
    return framework->OpenView(viewTypeId);
  } catch (...) {
    return E_FAIL;
  }
}

size_t CloseViews(IUnknown* document) {
  FrameworkDocument* framework = FrameworkDocument::Find(document);
  return framework ? framework->CloseViews() : 0;
}

HRESULT ActivateView(IUnknown* document, size_t index) {
  FrameworkDocument* framework = FrameworkDocument::Find(document);
  if (!framework) return E_INVALIDARG;
  try {
    return framework->ActivateOpenView(index);
  } catch (...) {
    return E_FAIL;
  }
}

size_t OpenViewCount(IUnknown* document) {
  FrameworkDocument* framework = FrameworkDocument::Find(document);
  // Zero means either no open views or no framework document; IsFrameworkDocument tells the two
  // apart.
  return framework ? framework->ViewCount() : 0;
}

std::vector<HWND> ViewFrames(IUnknown* document) {
  FrameworkDocument* framework = FrameworkDocument::Find(document);
  return framework ? framework->ViewFrames() : std::vector<HWND>{};
}

std::vector<ComPtr<IDocView2>> OpenViewObjects(IUnknown* document) {
  FrameworkDocument* framework = FrameworkDocument::Find(document);
  return framework ? framework->ViewObjects() : std::vector<ComPtr<IDocView2>>{};
}

IUnknown* ActiveDocumentOf(IUnknown* documentClass) {
  FrameworkDocumentClass* framework = FrameworkDocumentClass::Find(documentClass);
  if (!framework) return nullptr;
  FrameworkDocument* active = framework->ActiveDocument();
  // Null covers both a class the framework does not know and one with no active document.
  // Otherwise the answer is the module's own document, not the framework's object for it.
  return active ? active->ModuleDocument() : nullptr;
}

size_t DocumentCountOf(IUnknown* documentClass) {
  FrameworkDocumentClass* framework = FrameworkDocumentClass::Find(documentClass);
  return framework ? framework->DocumentCount() : 0;
}

bool ViewClassConnected(IUnknown* viewClass) {
  FrameworkViewClass* helper = FrameworkViewClass::Find(viewClass);
  // False also when no helper is found, so it does not prove that a helper exists.
  return helper && helper->Connected();
}

uint32_t ViewActivationsOf(IUnknown* viewClass) {
  FrameworkViewClass* helper = FrameworkViewClass::Find(viewClass);
  return helper ? helper->Activations() : 0;
}

std::vector<std::u16string> HelpRequests() {
  Requests& requests = TheRequests();
  std::lock_guard lock(requests.mutex);
  return requests.help;
}

size_t PrintRequests() { return TheRequests().prints.load(); }

size_t PrintSetupRequests() { return TheRequests().printSetups.load(); }

void ClearDocumentRequests() {
  Requests& requests = TheRequests();
  std::lock_guard lock(requests.mutex);
  requests.help.clear();
  // The counters are raised without this lock, so a request counted while this runs may fall
  // before or after the reset.
  requests.prints = 0;
  requests.printSetups = 0;
  requests.preview = PrintPreview{};
}

}  // namespace zeb
