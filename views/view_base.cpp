/*
 * Runs a view window under two dispatch schemes: an OWL response table takes Windows' hit-test
 * message, and a separate event table takes the host's Copy, Print and print set-up traffic.
 * Command updates ask the virtual text and Can... methods, so a derived view changes the menus by
 * overriding those. Printing goes through the document's site, asked anew on each use and not
 * cached. Painting and hit-testing share one grip rectangle and one test for a maximised frame,
 * which keeps the drawn grip and the draggable area in step.
 */
#include "views/view_base.h"

#include <algorithm>

#include "framework/host_data_helpers.h"
#include "framework/msg_id.h"
#include "platform/gdi/frame_control.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/system_metrics.h"

namespace Neuvane {

namespace {

constexpr char16_t kPrint[] = u"&Print";
constexpr char16_t kSpanishPrint[] = u"&Imprimir";
constexpr uint16_t kSpanishLanguage = 0x0A;

}  // namespace

// Only the prefix is swapped and the tail is kept: "&Print..." under language 0x0C0A (low byte
// 0x0A) becomes "&Imprimir...". The match is case-sensitive and must start at the first character;
// other text comes back as it was.
QMK::String PrintMenuTextFor(const QMK::String& text, uint16_t language) {
  const std::u16string_view shown = text.View();
  const std::u16string_view print(kPrint);
  if ((language & 0xFF) != kSpanishLanguage || !shown.starts_with(print)) return text;
  QMK::String spanish(kSpanishPrint);
  const std::u16string rest(shown.substr(print.size()));
  spanish += rest.c_str();
  return spanish;
}

DEFINE_RESPONSE_TABLE1(ViewBase, TWindow)
  EV_WM_NCHITTEST,
END_RESPONSE_TABLE;

// The header and end entries bracket the table, so new entries go between them. Lookup and
// enumeration both read this one array.
const EventTableEntry ViewBase::kEventTable[] = {
    EventTableHeader(),
    UpdateEntry<&ViewBase::UpdateCopyCommand>(FixedMsgIdClass<kHostCopyCommand>::GetId),
    UpdateEntry<&ViewBase::UpdatePrintCommand>(FixedMsgIdClass<kHostPrintCommand>::GetId),
    UpdateEntry<&ViewBase::UpdatePrintAltCommand>(FixedMsgIdClass<kHostPrintAltCommand>::GetId),
    MessageEntry<&ViewBase::OnPrintSetupMessage>(FixedMsgIdClass<kHostPrintSetupMessage>::GetId),
    EventTableEnd(),
};

ViewBase::ViewBase(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                   IHostDocument* document, LPCWSTR title, TModule* module)
    : TWindow(parent, title, module),
      viewClass_(viewClass),
      hostView_(hostView),
      document_(document) {}

ViewBase::~ViewBase() = default;

bool ViewBase::CanPrint() {
  const ComPtr<IHostPrintService> service = PrintServiceOf(document_);
  VARIANT_BOOL can = VARIANT_FALSE;
  // Failure at any step counts as "cannot print". The flag is compared with VARIANT_FALSE because
  // a COM true is -1, not 1.
  return service && SUCCEEDED(service->CanPrint(&can)) && can != VARIANT_FALSE;
}

bool ViewBase::CanCopy() { return true; }

bool ViewBase::CanPrintAlt() { return false; }

ComPtr<IHostPrintService> ViewBase::PrintServiceOf(IHostDocument* document) {
  IUnknown* site = nullptr;
  if (!document || FAILED(document->GetDocumentSite(&site)) || !site) return nullptr;
  // The document hands out its site's IDocumentSite pointer, without a reference.
  ComPtr<IHostPrintService> service;
  // After a failed call the result is null whatever was left in the out pointer, so callers need
  // test only the pointer.
  if (FAILED(static_cast<IDocumentSite*>(site)->GetPrintService(service.Out()))) service.Reset();
  return service;
}

void ViewBase::UpdateCopyCommand(ICommandUI* ui) {
  if (!ui) return;
  ui->SetText(GetCopyMenuText().Rep());
  ui->Enable(CanCopy() ? VARIANT_TRUE : VARIANT_FALSE);
}

void ViewBase::UpdatePrintCommand(ICommandUI* ui) {
  if (!ui) return;
  // A host that does not answer leaves the language at 0, and the text as it is.
  LANGID language = 0;
  HostUserInterfaceLanguage(&language);
  ui->SetText(PrintMenuTextFor(GetPrintMenuText(), language).Rep());
  ui->Enable(CanPrint() ? VARIANT_TRUE : VARIANT_FALSE);
}

void ViewBase::UpdatePrintAltCommand(ICommandUI* ui) {
  if (ui) ui->Enable(CanPrintAlt() ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT ViewBase::OnPrintSetupMessage() {
  if (const ComPtr<IHostPrintService> service = PrintServiceOf(document_)) service->Invoke();
  return S_OK;
}

const EventTableEntry* ViewBase::FindTableEntry(const EventTrigger& trigger, void** owner) {
  return FindOwnTableEntry(kEventTable, trigger, this, owner);
}

void ViewBase::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(kEventTable, action);
}

TRect ViewBase::GripRect() const {
  const int g = std::max(GetSystemMetrics(SM_CYVSCROLL), GetSystemMetrics(SM_CXHSCROLL));
  // OWL keeps the window's size in its attributes; ours does so only until the window is
  // made, so a window that exists gives its own.
  int width = Attr.W;
  int height = Attr.H;
  // Only the extent is taken from the screen rectangle, not its position. A 400 by 300 window with
  // g = 17 gives (383, 283, 400, 300).
  if (GetHandle()) {
    const TRect window = GetWindowRect();
    width = window.Width();
    height = window.Height();
  }
  return TRect(width - g, height - g, width, height);
}

// Any missing link in the parent chain, including a window not yet made, gives false.
bool ViewBase::FrameMaximised() const {
  const HWND handle = GetHandle();
  const HWND parent = handle ? ::GetParent(handle) : nullptr;
  const HWND grandparent = parent ? ::GetParent(parent) : nullptr;
  return grandparent && IsZoomed(grandparent);
}

void ViewBase::Paint(TDC& dc, bool erase, TRect& rect) {
  if (gripPainting_) {
    TRect grip = GripRect();
    // A maximised frame can't be resized by dragging, so the corner is filled with the button face
    // colour, covering a grip drawn earlier.
    if (FrameMaximised()) {
      ::FillRect(dc, &grip, GetSysColorBrush(COLOR_BTNFACE));
    } else {
      DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
  }
  TWindow::Paint(dc, erase, rect);
}

uint ViewBase::EvNCHitTest(const TPoint& screenPoint) {
  if (!FrameMaximised() && gripSizing_) {
    TPoint client = screenPoint;
    ScreenToClient(client);
    const TRect grip = GripRect();
    // Right and bottom are exclusive: with the grip (383, 283, 400, 300), x = 399 hits and x = 400
    // doesn't.
    if (client.x >= grip.left && client.x < grip.right && client.y >= grip.top &&
        client.y < grip.bottom)
      return static_cast<uint>(HTBOTTOMRIGHT);
  }
  return TWindow::EvNCHitTest(screenPoint);
}

}  // namespace Neuvane
