#include "host/view_sources.h"

#include <vector>

#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/codepage.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog.h"
#include "platform/win32/ui_script.h"
#include "platform/win32/window.h"

namespace Kymora {

namespace {

// The document type the analysis views serve.
constexpr GUID kAnalysisViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
// Where a person clicks: the tool bar's paging button, the PSTH's "Stimulus events" button and
// the source combo of both dialogs.
constexpr int kPagingCommand = 1014;
constexpr int kStimulusEventsButton = 1009;
constexpr int kSourceCombo = 1014;

void Pump() {
  MSG msg{};
  // Bounded: a view that keeps posting must not hang the host.
  for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
    DispatchMessageW(&msg);
}

// The type id of the analysis view class of that name; 0 when none is registered.
uint32_t ViewTypeId(const std::u16string& className) {
  for (const ComPtr<IZEBClassObject>& object : zeb::ClassObjectsOfCategory(kAnalysisViewCategory)) {
    ComPtr<IDocViewClass> viewClass = object.As<IDocViewClass>();
    BSTR name = nullptr;
    uint32_t typeId = 0;
    if (!viewClass || FAILED(viewClass->GetClassName(&name)) || !name) continue;
    const bool same = std::u16string(name, SysStringLen(name)) == className;
    SysFreeString(name);
    if (same && SUCCEEDED(viewClass->GetTypeId(&typeId))) return typeId;
  }
  return 0;
}

std::vector<std::u16string> ComboItems(HWND dialog) {
  std::vector<std::u16string> items;
  const LRESULT count = SendDlgItemMessageW(dialog, kSourceCombo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length =
        SendDlgItemMessageW(dialog, kSourceCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
    SendDlgItemMessageW(dialog, kSourceCombo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.find(u'\0'));
    items.push_back(std::move(text));
  }
  return items;
}

// Opens the view class over the document, works its paging dialog with the source and
// closes the view again; an error text, empty when the source was chosen.
std::string ChooseIn(RecordingDocument& document, const std::u16string& className,
                     const char* viewName, const std::u16string& source, bool stimulusEvents) {
  const uint32_t typeId = ViewTypeId(className);
  if (typeId == 0) return std::string("no ") + viewName + " view is registered";
  IUnknown* opened = nullptr;
  for (IUnknown* moduleDocument : document.ModuleDocuments()) {
    if (SUCCEEDED(zeb::OpenView(moduleDocument, typeId))) {
      opened = moduleDocument;
      break;
    }
  }
  if (!opened) return std::string("the ") + viewName + " view cannot be opened";
  const std::vector<HWND> frames = zeb::ViewFrames(opened);
  const HWND view = frames.empty() ? nullptr : GetWindow(frames.back(), GW_CHILD);
  std::string error;
  bool shown = false;
  if (view) {
    platform::UiScript script;
    script.dialog = [&](const platform::DialogRequest& request) {
      shown = true;
      // The PSTH's combo is open only with "Stimulus events"; without event channels it stays
      // closed and its one item names none.
      if (stimulusEvents)
        SendMessageW(GetDlgItem(request.dialog, kStimulusEventsButton), BM_CLICK, 0, 0);
      const bool open = IsWindowEnabled(GetDlgItem(request.dialog, kSourceCombo));
      const std::vector<std::u16string> items = ComboItems(request.dialog);
      for (size_t i = 0; i < items.size(); ++i) {
        if (!open || items[i] != source) continue;
        SendDlgItemMessageW(request.dialog, kSourceCombo, CB_SETCURSEL, i, 0);
        SendMessageW(request.dialog, WM_COMMAND, IDOK, 0);
        return;
      }
      error = "the " + std::string(viewName) + " view lists no event source named \"" +
              platform::Utf16ToUtf8(source) + "\" (it lists:";
      if (open)
        for (const std::u16string& item : items)
          error += " \"" + platform::Utf16ToUtf8(item) + "\"";
      if (!open) error += " none";
      error += ")";
      // Returning without OK cancels the dialog: nothing changes.
    };
    platform::ScopedUiScript scoped(script);
    SendMessageW(view, WM_COMMAND, kPagingCommand, 0);
  }
  if (error.empty() && !shown)
    error = std::string("the ") + viewName + " view showed no paging dialog";
  zeb::CloseViews(opened);
  Pump();
  return error;
}

}  // namespace

ViewSourceReport ChooseViewSources(RecordingDocument& document, const ViewSourceOptions& options) {
  ViewSourceReport report;
  if (options.stimulus)
    report.error = ChooseIn(document, u"Peristimulus Time Histogram View", "PSTH",
                            *options.stimulus, true);
  if (report.Ok() && options.reference)
    report.error = ChooseIn(document, u"Cross-correlation Histogram View", "Cross-correlation",
                            *options.reference, false);
  return report;
}

}  // namespace Kymora
