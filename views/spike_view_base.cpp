/*
 * Gives an analysis view its link to the document, its place in the document's table of open
 * views, and its printing. The constructor looks up the SpikeDoc once; the pointer stays null for
 * a view without one, so its users here test it first. The callbacks the document makes have
 * neutral bodies that derived views override. For printing, the view is wrapped in a
 * SpikeViewPrintout and given to the host's print service, whose painting comes back through
 * PaintPage to the view's RenderToDC.
 */
#include "views/spike_view_base.h"

#include "analysis/spike_doc.h"

namespace Neuvane {

namespace {

// The analysis document behind a host document: the answer to ISpikeDocInterface, cast.
SpikeDoc* FindSpikeDoc(IHostDocument* document) {
  // A null document, a failed query and a success that leaves the pointer null all give a view
  // without an analysis document.
  ISpikeDocInterface* marker = nullptr;
  if (!document ||
      FAILED(
          document->QueryInterface(ISpikeDocInterface::kIid, reinterpret_cast<void**>(&marker))) ||
      !marker)
    return nullptr;
  // Kept without the reference: the document outlives its views.
  marker->Release();
  // The downcast relies on the object that answers this interface being a SpikeDoc; another class
  // answering it would make the pointer invalid.
  return static_cast<SpikeDoc*>(marker);
}

}  // namespace

SpikeViewBase::SpikeViewBase(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                             IHostDocument* document, LPCWSTR title, TModule* module)
    : ViewBase(parent, viewClass, hostView, document, title, module),
      document_(FindSpikeDoc(document)) {}

// document_ keeps its null initialiser here, so the table and print service methods return early.
SpikeViewBase::SpikeViewBase() : ViewBase(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}

SpikeViewBase::~SpikeViewBase() {
  // A window destroyed with its object never reaches the derived CleanupWindow, which would
  // have left the table: the document must not keep calling a view that is gone.
  LeaveViewTable();
}

void SpikeViewBase::CloseWindow(int) {
  // The :: is needed: it picks the Win32 function, where the plain name would find this member
  // again. Without a parent window nothing happens.
  if (const HWND parent = GetParentH()) ::CloseWindow(parent);
}

bool SpikeViewBase::CanPrintAlt() { return CanPrint(); }

QMK::String SpikeViewBase::GetCopyMenuText() { return QMK::String(); }
QMK::String SpikeViewBase::GetPrintMenuText() { return QMK::String(); }

HRESULT SpikeViewBase::OnSamplingStarted(IUnknown*) { return E_NOTIMPL; }
HRESULT SpikeViewBase::OnBlockStarted(uint32_t, IUnknown*, uint64_t, int32_t) { return E_NOTIMPL; }
HRESULT SpikeViewBase::OnSamplesAdded(int32_t) { return E_NOTIMPL; }
HRESULT SpikeViewBase::OnSamplingInfo(IUnknown*) { return E_NOTIMPL; }
HRESULT SpikeViewBase::QueryOnlineSetting() { return E_NOTIMPL; }
HRESULT SpikeViewBase::QueryOnlineRequirement(uint32_t, uint32_t, uint32_t, int32_t*) {
  return E_NOTIMPL;
}
HRESULT SpikeViewBase::OnSamplingStopped() { return E_NOTIMPL; }
void SpikeViewBase::AddUnitPane(uint32_t, const UnitDisplayInfo*) {}
void SpikeViewBase::RemoveUnitPane(int32_t) {}
void SpikeViewBase::RefreshAnalysis() {}
void SpikeViewBase::RefreshUnitPane(int32_t) {}
void SpikeViewBase::OnAnalysisEvent(const AnalysisEvent&) {}
void SpikeViewBase::OnSpike(uint32_t, const AnalysisEvent&) {}
void SpikeViewBase::ClearAnalysis(bool) {}
void SpikeViewBase::SetUnitAppearance(int32_t, const TColor&, const QMK::String&) {}
void SpikeViewBase::UpdateDisplay() {}
QMK::String SpikeViewBase::GetTitle() { return QMK::String(GetCaption()); }
void SpikeViewBase::RenderToDC(HDC, HDC, const TRect&) {}

// A document named "Cell 4" and the view name "Rate Meter" give "Cell 4: Rate Meter"; without a
// document the title starts at the colon.
QMK::String SpikeViewBase::TitleFor(const char16_t* viewName) const {
  QMK::String title = document_ ? document_->GetDocumentName() : QMK::String();
  title += u": ";
  title += viewName;
  return title;
}

void SpikeViewBase::EnterViewTable() {
  // The kind follows from the object's type, so this has to run once the derived view is
  // constructed; from this base's constructor the type would still be the base's.
  const ViewKind kind = SpikeDoc::ViewKindOf(this);
  if (document_ && kind != kNoAnalysisView) document_->SetViewEntry(kind, true, this);
}

// Only entries that still point at this view are cleared, so a different view that has since taken
// the slot stays registered. A second call finds nothing and does no harm.
void SpikeViewBase::LeaveViewTable() {
  if (!document_) return;
  // By the entries rather than by kind: in the destructor the view's type is this base's.
  for (size_t kind = 0; kind < document_->views.size(); ++kind)
    if (document_->views[kind].view == this)
      document_->SetViewEntry(static_cast<int32_t>(kind), false, nullptr);
}

// Each failure on the way gives null, so callers need a single test. The site is cast rather than
// queried, which requires GetDocumentSite to return an IDocumentSite pointer.
ComPtr<IHostPrintService> SpikeViewBase::DocumentPrintService() const {
  if (!document_) return nullptr;
  IUnknown* site = document_->GetDocumentSite();
  if (!site) return nullptr;
  ComPtr<IHostPrintService> service;
  if (FAILED(static_cast<IDocumentSite*>(site)->GetPrintService(service.Out()))) service.Reset();
  return service;
}

HRESULT SpikeViewBase::OnPrint() {
  if (!CanPrint()) return S_OK;
  // Exceptions stop here instead of passing into the code that dispatched the message. The
  // printout is declared inside the service's scope, so its reference is dropped before the
  // service's.
  try {
    if (const ComPtr<IHostPrintService> service = DocumentPrintService()) {
      const ComPtr<SpikeViewPrintout> printout(
          new SpikeViewPrintout(HostDocument(), this, GetTitle()));
      // What the host made of it is its own to report.
      service->Print(static_cast<IZEBPrintoutEx*>(printout.Get()), 1);
    }
  } catch (...) {
    // Nothing printed; the message was still this view's.
  }
  return S_OK;
}

HRESULT SpikeViewBase::OnPrintPreview() {
  if (!CanPrint()) return S_OK;
  try {
    if (const ComPtr<IHostPrintService> service = DocumentPrintService()) {
      const ComPtr<SpikeViewPrintout> printout(
          new SpikeViewPrintout(HostDocument(), this, GetTitle()));
      service->Preview(static_cast<IZEBPrintoutEx*>(printout.Get()));
    }
  } catch (...) {
  }
  return S_OK;
}

SpikeViewPrintout::SpikeViewPrintout(IUnknown* hostDocument, SpikeViewBase* view,
                                     const QMK::String& title)
    : ZEBSinglePagePrintout(hostDocument, title), view_(view) {}

void SpikeViewPrintout::PaintPage(uint32_t, TDC& dc, const RECT& rect) {
  // The page number is unused because there is one page. Without a printer DC the view gets a null
  // attribute DC, which RenderToDC has to accept.
  TPrintDC* printer = PrinterDC();
  view_->RenderToDC(dc.GetHDC(), printer ? printer->GetHDC() : nullptr, TRect(rect));
}

}  // namespace Neuvane
