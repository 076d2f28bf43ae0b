#include "host/framework/document_helper.h"

#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/framework/framework_object.h"
#include "host/framework/host_colours.h"
#include "host/framework/host_settings.h"
#include "host/framework/host_subject.h"
#include "platform/com/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/com/oleauto.h"
#include "platform/gdi/print_dc.h"
#include "platform/gdi/printer_entry.h"
#include "platform/com/sync.h"
#include "platform/win32/system_info.h"

namespace zeb {
namespace {

std::mutex liveMutex;

std::set<const IHostDocument*>& LiveDocuments() {
  static std::set<const IHostDocument*> live;
  return live;
}

// The views framework documents keep open, each held by its document (under liveMutex).
std::set<const IDocView2*>& OpenViews() {
  static std::set<const IDocView2*> open;
  return open;
}

// The view type id a request carries: a 32-bit value of any integer type.
bool ReadViewTypeId(IMessage* message, uint32_t& out) {
  const MsgValue* value = nullptr;
  if (FAILED(message->GetValue(&value)) || !value) return false;
  if (value->valueType != MsgValueType::kId && value->valueType != MsgValueType::kInt32 &&
      value->valueType != MsgValueType::kInt32Alt)
    return false;
  std::memcpy(&out, value->value, sizeof out);
  return true;
}

std::u16string ClassTitle(IZEBClassObject* viewClass) {
  BSTR name = nullptr;
  std::u16string title;
  if (SUCCEEDED(viewClass->GetName(&name)) && name) title.assign(name, SysStringLen(name));
  SysFreeString(name);
  return title;
}

// Whether object answers every interface the view class asks of its documents. A class
// that lists none asks nothing.
HRESULT CheckRequiredInterfaces(IDocViewClass* viewClass, IUnknown* object) {
  ComPtr<IEnumInterface> required;
  if (FAILED(viewClass->GetRequiredInterfaces(required.Out())) || !required) return S_OK;
  const GUID* iid = nullptr;
  // Bounded: an enumerator that never ends must not hang the host.
  for (int i = 0; i < 1024 && required->Next(1, &iid, nullptr) == S_OK; ++i) {
    if (!iid) continue;
    ComPtr<IUnknown> found;
    if (FAILED(object->QueryInterface(*iid, found.OutVoid())) || !found) return E_NOINTERFACE;
  }
  return S_OK;
}

}  // namespace

ComPtr<IZEBCommandHandler> OpenViewCommandHandler(IDocView2* view) {
  if (!view) return nullptr;
  ComPtr<IDocView2> held;
  {
    std::lock_guard lock(liveMutex);
    if (!OpenViews().count(view)) return nullptr;
    held = ComPtr<IDocView2>(view);
  }
  return held.As<IZEBCommandHandler>();
}

// ---- print service and site ----

namespace {

// A printout that claims more pages is refused before anything is printed: walking billions
// of pages would hang the host.
constexpr uint32_t kMaxPrintedPages = 10000;
// Flag of Print: only the pages the printout selects.
constexpr uint32_t kPrintSelection = 1;
// Without a printer a preview shows the printable part of an A4 sheet.
constexpr int kPreviewPageWidthMm = 202;
constexpr int kPreviewPageHeightMm = 289;
// Units of a file name made from a title, before its ".pdf".
constexpr size_t kMaxFileNameUnits = 100;

class OwnedDc {
 public:
  explicit OwnedDc(HDC dc = nullptr) : dc_(dc) {}
  OwnedDc(const OwnedDc&) = delete;
  OwnedDc& operator=(const OwnedDc&) = delete;
  // A printer DC deleted with its document open drops the document.
  ~OwnedDc() {
    if (dc_) DeleteDC(dc_);
  }
  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
};

class OwnedBitmap {
 public:
  explicit OwnedBitmap(HBITMAP bitmap) : bitmap_(bitmap) {}
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  ~OwnedBitmap() {
    if (bitmap_) DeleteObject(bitmap_);
  }
  HBITMAP Get() const { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

// The default printer's entry ("name,driver,port"); one without a device name names none.
std::optional<platform::PrinterDeviceEntry> DefaultPrinter() {
  WCHAR entry[256] = {};
  GetProfileStringW(u"windows", u"device", u"", entry, static_cast<DWORD>(std::size(entry)));
  platform::PrinterDeviceEntry parts = platform::SplitPrinterDeviceEntry(entry);
  if (parts.device.empty()) return std::nullopt;
  return parts;
}

// A DC of the printer (information: for measuring only), or null. A "DISPLAY" driver would
// give the screen, which prints nothing: no printer either.
HDC OpenPrinter(const platform::PrinterDeviceEntry& printer, bool information) {
  const LPCWSTR driver = printer.driver.empty() ? nullptr : printer.driver.c_str();
  const LPCWSTR port = printer.port.empty() ? nullptr : printer.port.c_str();
  HDC dc = information ? CreateICW(driver, printer.device.c_str(), port, nullptr)
                       : CreateDCW(driver, printer.device.c_str(), port, nullptr);
  if (dc && GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) {
    DeleteDC(dc);
    dc = nullptr;
  }
  return dc;
}

HDC OpenDefaultPrinter(bool information) {
  const std::optional<platform::PrinterDeviceEntry> printer = DefaultPrinter();
  return printer ? OpenPrinter(*printer, information) : nullptr;
}

std::u16string TitleOf(IZEBPrintout* printout) {
  BSTR title = nullptr;
  std::u16string text;
  if (SUCCEEDED(printout->GetTitle(&title)) && title) text.assign(title, SysStringLen(title));
  SysFreeString(title);
  // The document name is a C string: a title stops at its first terminator.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A plain file name made from a title: letters, digits and a few marks stay, anything else
// (a separator, a drive colon, a control character, a lone surrogate) becomes '_', so a title
// never chooses a directory. Leading dots would hide the file or name a parent.
std::u16string FileNameFor(std::u16string_view title) {
  std::u16string name;
  for (size_t i = 0; i < title.size() && name.size() < kMaxFileNameUnits; ++i) {
    const char16_t c = title[i];
    if (IsHighSurrogate(c) && i + 1 < title.size() && IsLowSurrogate(title[i + 1])) {
      name += c;
      name += title[++i];
      continue;
    }
    const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'a' && c <= u'z') || c == u' ' || c == u'-' || c == u'_' ||
                       c == u'.' || c == u'(' || c == u')' || c == u',' ||
                       (c >= 0xA0 && !IsHighSurrogate(c) && !IsLowSurrogate(c));
    name += plain ? c : u'_';
  }
  const size_t first = name.find_first_not_of(u". ");
  name.erase(0, first == std::u16string::npos ? name.size() : first);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  if (name.empty()) name = u"Printout";
  return name + u".pdf";
}

// The last error a print call set, as an HRESULT; fallback when it set none.
HRESULT LastPrintError(HRESULT fallback) {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : fallback;
}

// The pages Print prints, in order: those the printout has and, for a selection, selects.
HRESULT PagesToPrint(IZEBPrintout* printout, bool selectionOnly, std::vector<uint32_t>& pages) {
  uint32_t count = 0;
  HRESULT hr = printout->CountPages(&count);
  if (FAILED(hr)) return hr;
  if (count > kMaxPrintedPages) return E_INVALIDARG;
  // A printout without a selection interface has every page selected.
  ComPtr<IZEBPrintoutType> type;
  if (selectionOnly &&
      FAILED(printout->QueryInterface(IZEBPrintoutType::kIid, type.OutVoid())))
    type.Reset();
  for (uint32_t page = 0; page < count; ++page) {
    if (printout->HasPage(page) != S_OK) continue;
    if (type && type->IsPageSelected(page) != S_OK) continue;
    pages.push_back(page);
  }
  return S_OK;
}

// One printer page: the printout paints straight into the printer's DC.
HRESULT PrintOnePage(IZEBPrintout* printout, HDC printer, uint32_t page, const RECT& rect) {
  SetLastError(ERROR_SUCCESS);
  if (StartPage(printer) <= 0) return LastPrintError(E_FAIL);
  HRESULT hr = printout->SetDCs(&rect, printer, printer);
  if (SUCCEEDED(hr)) hr = printout->PrintPage(page, &rect);
  if (FAILED(hr)) return hr;
  SetLastError(ERROR_SUCCESS);
  if (EndPage(printer) <= 0) return LastPrintError(E_FAIL);
  return S_OK;
}

HRESULT PrintPages(IZEBPrintout* printout, uint32_t flag) {
  if (!DefaultPrinter()) return kNoDefaultPrinter;
  std::vector<uint32_t> pages;
  HRESULT hr = PagesToPrint(printout, flag == kPrintSelection, pages);
  if (FAILED(hr)) return hr;
  // Nothing to print starts no document, so nothing at the output path is touched.
  if (pages.empty()) return S_FALSE;
  const OwnedDc dc(OpenDefaultPrinter(false));
  if (!dc) return kNoDefaultPrinter;

  const std::u16string title = TitleOf(printout);
  std::u16string output = PrintOutputPath();
  if (output.empty()) output = FileNameFor(title);
  // The printer's DC puts the file in place only once the document is complete.
  const std::u16string documentName = title.empty() ? u"Printout" : title;
  const DOCINFOW info{sizeof(DOCINFOW), documentName.c_str(), output.c_str(), nullptr, 0};
  SetLastError(ERROR_SUCCESS);
  if (StartDocW(dc.Get(), &info) <= 0) return LastPrintError(E_FAIL);

  // Device (0, 0) is the printable area's corner: the page is the printable area.
  const RECT page{0, 0, GetDeviceCaps(dc.Get(), HORZRES), GetDeviceCaps(dc.Get(), VERTRES)};
  for (const uint32_t index : pages) {
    hr = PrintOnePage(printout, dc.Get(), index, page);
    if (FAILED(hr)) {
      AbortDoc(dc.Get());
      return hr;
    }
  }
  // A full disk or an unwritable folder shows only here, when the file is finished.
  SetLastError(ERROR_SUCCESS);
  if (EndDoc(dc.Get()) <= 0) return LastPrintError(E_FAIL);
  return S_OK;
}

// The drawn page's pixels, 0x00RRGGBB rows top-down; empty when they cannot be read.
std::vector<uint32_t> PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                DIB_RGB_COLORS) != height)
    pixels.clear();
  for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
  return pixels;
}

HRESULT PreviewFirstPage(IZEBPrintout* printout) {
  RecordPreview(PrintPreview{});  // a failed preview leaves none behind
  uint32_t count = 0;
  HRESULT hr = printout->CountPages(&count);
  if (FAILED(hr)) return hr;
  if (count == 0 || printout->HasPage(0) != S_OK) return S_FALSE;

  PrintPreview preview;
  const OwnedDc printer(OpenDefaultPrinter(true));
  // The page is drawn through a memory DC of a recording DC: the calls are kept as made, and
  // drawn into the bitmap.
  const OwnedDc recording(platform::CreateRecordingDC());
  if (!recording) return E_OUTOFMEMORY;
  const int screenX = GetDeviceCaps(recording.Get(), LOGPIXELSX);
  const int screenY = GetDeviceCaps(recording.Get(), LOGPIXELSY);
  if (printer) {
    preview.pageRect = RECT{0, 0, GetDeviceCaps(printer.Get(), HORZRES),
                            GetDeviceCaps(printer.Get(), VERTRES)};
    preview.width = MulDiv(preview.pageRect.right, screenX,
                           GetDeviceCaps(printer.Get(), LOGPIXELSX));
    preview.height = MulDiv(preview.pageRect.bottom, screenY,
                            GetDeviceCaps(printer.Get(), LOGPIXELSY));
  } else {
    preview.width = MulDiv(kPreviewPageWidthMm * 10, screenX, 254);
    preview.height = MulDiv(kPreviewPageHeightMm * 10, screenY, 254);
    preview.pageRect = RECT{0, 0, preview.width, preview.height};
  }
  if (preview.width <= 0 || preview.height <= 0) return E_FAIL;

  const OwnedDc memory(CreateCompatibleDC(recording.Get()));
  if (!memory) return E_OUTOFMEMORY;
  const OwnedBitmap bitmap(CreateCompatibleBitmap(memory.Get(), preview.width, preview.height));
  if (!bitmap.Get()) return E_OUTOFMEMORY;
  HGDIOBJ previous = SelectObject(memory.Get(), bitmap.Get());
  PatBlt(memory.Get(), 0, 0, preview.width, preview.height, WHITENESS);
  if (printer) {
    // The printout paints in printer dots; the mapping shrinks them to the screen's pixels.
    SetMapMode(memory.Get(), MM_ANISOTROPIC);
    SetWindowExtEx(memory.Get(), preview.pageRect.right, preview.pageRect.bottom, nullptr);
    SetViewportExtEx(memory.Get(), preview.width, preview.height, nullptr);
  }
  platform::ClearRecording(recording.Get());

  hr = printout->SetDCs(&preview.pageRect, memory.Get(), printer.Get());
  if (SUCCEEDED(hr)) hr = printout->PrintPage(0, &preview.pageRect);
  preview.records = platform::RecordedLines(recording.Get());
  SelectObject(memory.Get(), previous);
  if (FAILED(hr)) return hr;
  preview.pagesDrawn = 1;
  preview.measuredWithPrinter = static_cast<bool>(printer);
  preview.pixels = PixelsOf(memory.Get(), bitmap.Get(), preview.width, preview.height);
  RecordPreview(std::move(preview));
  return S_OK;
}

}  // namespace

HRESULT HostPrintService::Print(IZEBPrintout* printout, uint32_t flag) {
  if (!printout) return E_POINTER;
  CountPrintRequest();
  try {
    return PrintPages(printout, flag);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT HostPrintService::Preview(IZEBPrintout* printout) {
  if (!printout) return E_POINTER;
  CountPrintRequest();
  try {
    return PreviewFirstPage(printout);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT HostPrintService::CanPrint(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  try {
    const OwnedDc printer(OpenDefaultPrinter(true));
    *out = printer ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  } catch (const std::bad_alloc&) {
    *out = VARIANT_FALSE;
    return E_OUTOFMEMORY;
  }
}

HRESULT HostPrintService::Invoke() {
  CountPrintSetupRequest();
  return E_NOTIMPL;
}

HRESULT DocumentSite::GetPrintService(IHostPrintService** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = HostPrintService::Create();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DocumentSite::GetColour(uint32_t index, COLORREF* colour) {
  return AnswerHostColour(index, colour);
}

HRESULT DocumentSite::OpenHelpFile(IQMKString* fileName) {
  if (!fileName || !fileName->Chars()) return E_POINTER;
  try {
    RecordHelpRequest(std::u16string(fileName->Chars()));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---- framework document ----

FrameworkDocument::FrameworkDocument(IUnknown* outer, FrameworkDocumentClass* documentClass,
                                     bool option)
    : ComObject(outer),
      class_(documentClass),
      site_(ComPtr<DocumentSite>::Adopt(static_cast<DocumentSite*>(DocumentSite::Create()))),
      option_(option) {
  {
    std::lock_guard lock(liveMutex);
    LiveDocuments().insert(this);
  }
  if (class_) class_->AddDocument(this);
}

FrameworkDocument::~FrameworkDocument() {
  if (class_) class_->RemoveDocument(this);
  Framework::Instance().ForgetSubject(SubjectKey());
  std::lock_guard lock(liveMutex);
  LiveDocuments().erase(this);
}

FrameworkDocument* FrameworkDocument::Find(IUnknown* object) {
  if (!object) return nullptr;
  IHostDocument* host = nullptr;
  if (FAILED(object->QueryInterface(IHostDocument::kIid, reinterpret_cast<void**>(&host))) || !host)
    return nullptr;
  FrameworkDocument* found = nullptr;
  {
    std::lock_guard lock(liveMutex);
    if (LiveDocuments().count(host)) found = static_cast<FrameworkDocument*>(host);
  }
  host->Release();  // the caller holds the object, which holds its framework document
  return found;
}

ComPtr<IZEBCommandHandler> FrameworkDocument::CommandHandler() {
  ComPtr<IZEBCommandHandler> handler;
  if (IUnknown* outer = Outer())
    if (FAILED(outer->QueryInterface(IZEBCommandHandler::kIid, handler.OutVoid()))) handler.Reset();
  return handler;
}

HRESULT FrameworkDocument::GetDocumentSite(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IDocumentSite*>(site_.Get());
  return S_OK;
}

HRESULT FrameworkDocument::QueryCloseView(IDocView2* view, VARIANT_BOOL* out) {
  if (!view || !out) return E_POINTER;
  // The host keeps no view open against its document's will: the answer stays as it is.
  return S_OK;
}

HRESULT FrameworkDocument::CloseView(IDocView2* view) {
  if (!view) return E_POINTER;
  OpenViewEntry closed;
  {
    std::lock_guard lock(mutex_);
    for (auto it = views_.begin(); it != views_.end(); ++it) {
      if (it->view.Get() != view) continue;
      closed = std::move(*it);
      views_.erase(it);
      break;
    }
  }
  if (closed.view) {
    {
      std::lock_guard lock(liveMutex);
      OpenViews().erase(view);
    }
    if (ComPtr<IObserver> observer = closed.view.As<IObserver>())
      DisplayPreferenceSubject()->DetachObserver(observer.Get());
  }
  // Released here, outside the lock: the view's caller still holds it, and its window has
  // gone, so the frame may go.
  return closed.view ? S_OK : S_FALSE;
}

HRESULT FrameworkDocument::ActivateView(IDocView2* view) {
  if (!view) return E_POINTER;
  if (class_) class_->Activate(this);
  return S_OK;
}

HRESULT FrameworkDocument::FireNotification(uint32_t id, const void* data) {
  return FireEightByteNotification(this, id, data);
}

HRESULT FrameworkDocument::AttachObserver(IObserver* observer) {
  if (!observer) return E_POINTER;
  const HRESULT hr = Framework::Instance().AddObservation(SubjectKey(), observer);
  if (FAILED(hr)) return hr;
  observer->ObserveSubject(this);
  return S_OK;
}

HRESULT FrameworkDocument::DetachObserver(IObserver* observer) {
  if (!observer) return E_POINTER;
  return Framework::Instance().RemoveObservation(SubjectKey(), observer);
}

HRESULT FrameworkDocument::Subscribe(IObserver* observer, uint32_t id, uint32_t /*reserved*/) {
  if (!observer) return E_POINTER;
  return Framework::Instance().Subscribe(SubjectKey(), observer, id);
}

HRESULT FrameworkDocument::HandleMessage(IMessage* message) {
  if (!message) return 0;
  uint32_t id = 0;
  if (FAILED(message->GetId(&id)) || id != FixedMessageId::kOpenViewRequest) return 0;
  uint32_t viewTypeId = 0;
  if (!ReadViewTypeId(message, viewTypeId)) return E_INVALIDARG;
  const HRESULT hr = OpenView(viewTypeId);
  return FAILED(hr) ? hr : 1;
}

HRESULT FrameworkDocument::AddChild(IMessageHandler*) { return E_NOTIMPL; }
HRESULT FrameworkDocument::RemoveChild(IMessageHandler*) { return E_NOTIMPL; }
HRESULT FrameworkDocument::SetParent(IMessageHandler*) { return S_OK; }

HRESULT FrameworkDocument::GetOrigin(IMessageHandler** out) {
  if (!out) return S_OK;
  *out = static_cast<IMessageHandler*>(this);
  AddRef();
  return S_OK;
}

bool FrameworkDocument::ShouldHandle(IMessage* message) { return message != nullptr; }

HRESULT FrameworkDocument::ObserveSubject(ISubject*) { return S_OK; }

HRESULT FrameworkDocument::Notify(ISubject*, uint32_t, uint32_t, const void*) {
  ++notifications_;
  return S_OK;
}

HRESULT FrameworkDocument::OpenView(uint32_t viewTypeId) {
  try {
    ComPtr<IZEBClassObject> classObject = Framework::Instance().FindClassObject(viewTypeId);
    if (!classObject) return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<IDocViewClass> viewClass = classObject.As<IDocViewClass>();
    if (!viewClass) return CLASS_E_CLASSNOTAVAILABLE;
    if (IUnknown* outer = Outer()) {
      const HRESULT hr = CheckRequiredInterfaces(viewClass.Get(), outer);
      if (FAILED(hr)) return hr;
    }

    OpenViewEntry entry;
    HRESULT hr =
        viewClass->CreateView(nullptr, static_cast<IHostDocument*>(this), entry.view.Out());
    if (FAILED(hr)) return hr;
    if (!entry.view) return E_FAIL;
    ComPtr<IClientWindow> client = entry.view.As<IClientWindow>();
    if (!client) return E_NOINTERFACE;

    entry.frame = ComPtr<HostFrameSite>::Adopt(
        static_cast<HostFrameSite*>(HostFrameSite::Create(ClassTitle(classObject.Get()))));
    if (!entry.frame->Window()) return E_FAIL;
    {
      std::lock_guard lock(mutex_);
      entry.view->SetIdLow(nextViewId_++);
    }
    HWND window = nullptr;
    hr = client->Create(entry.frame.Get(), &window);
    // A view without a window is let go at once; it never reached the open views.
    if (FAILED(hr)) return hr;
    if (!window) {
      client->Destroy();
      return E_FAIL;
    }
    {
      std::lock_guard live(liveMutex);
      OpenViews().insert(entry.view.Get());
    }
    // Every open view hears of changed display preferences; it subscribes what it wants.
    if (ComPtr<IObserver> observer = entry.view.As<IObserver>())
      DisplayPreferenceSubject()->AttachObserver(observer.Get());
    std::lock_guard lock(mutex_);
    views_.push_back(std::move(entry));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    // Reached from the open-view message: nothing may leave through the handler's slot.
    return E_FAIL;
  }
}

size_t FrameworkDocument::CloseViews() {
  std::vector<ComPtr<IDocView2>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) open.push_back(it->view);
  }
  size_t closed = 0;
  for (const ComPtr<IDocView2>& view : open) {
    // The view tells this document (CloseView), which forgets it; a view that does not is
    // forgotten here, so that no reference outlives the close.
    if (SUCCEEDED(view->Close(0))) ++closed;
    CloseView(view.Get());
  }
  return closed;
}

HRESULT FrameworkDocument::ActivateOpenView(size_t index) {
  ComPtr<IDocView2> view;
  {
    std::lock_guard lock(mutex_);
    if (index >= views_.size()) return E_INVALIDARG;
    view = views_[index].view;
  }
  return view->Activate();
}

size_t FrameworkDocument::ViewCount() const {
  std::lock_guard lock(mutex_);
  return views_.size();
}

std::vector<HWND> FrameworkDocument::ViewFrames() const {
  std::lock_guard lock(mutex_);
  std::vector<HWND> frames;
  for (const OpenViewEntry& entry : views_) frames.push_back(entry.frame->Window());
  return frames;
}

std::vector<ComPtr<IDocView2>> FrameworkDocument::ViewObjects() const {
  std::lock_guard lock(mutex_);
  std::vector<ComPtr<IDocView2>> views;
  for (const OpenViewEntry& entry : views_) views.push_back(entry.view);
  return views;
}

HRESULT DocumentHelperObject::CreateFrameworkDocument(IUnknown* documentClass,
                                                      IUnknown* /*hostObject*/, IUnknown* outer,
                                                      VARIANT_BOOL option, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!outer) return E_INVALIDARG;
  try {
    *out = FrameworkDocument::CreateAggregated(outer, FrameworkDocumentClass::Find(documentClass),
                                               option != VARIANT_FALSE);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zeb
