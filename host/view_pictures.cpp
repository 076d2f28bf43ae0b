/*
 * Opens each wanted analysis view over a document, paints it and saves what the view shows, copies
 * and prints. WriteViewPictures() drives it: for one class at a time it stores the settings, opens
 * the view, sizes and paints its window with ShowView(), then lets a ViewWriter make the files and
 * closes the view. Failures inside that loop are noted in the report and the loop goes on. The
 * display drawing mode, the default printer entry, the clipboard and the print output path are
 * shared state; all but the clipboard are put back afterwards.
 */
#include "host/view_pictures.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/codepage.h"
#include "platform/gdi/display_surface.h"
#include "platform/gdi/metafile.h"
#include "platform/win32/atomic_file.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/system_info.h"
#include "platform/win32/window.h"

namespace Kymora {

namespace {

// The document type the analysis views serve.
constexpr GUID kAnalysisViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
// The host's messages to a view, copy and print, and the commands whose states say whether
// the view can.
constexpr uint32_t kCopyMessage = 0x80010008;
constexpr uint32_t kPrintMessage = 0x8001000B;
constexpr uint32_t kCopyCommand = 0x80170004;
constexpr uint32_t kPrintCommand = 0x80170000;
// The setting messages' indexes in a view's message class.
enum : uint32_t {
  kBinWidth = 2,
  kPagingMode = 3,
  kBlocksPerPage = 4,
  kFixedDuration = 5,
  kSweepsPerPage = 6,
  kStatisticsFlags = 8,
};
// Named in the profile when no default printer is: the host's printers print into PDF files.
constexpr char16_t kPdfPrinter[] = u"Kymora PDF,winspool,PDF:";

struct ViewClass {
  uint32_t typeId;
  std::string fileName;
};

std::vector<ViewClass> AnalysisViewClasses() {
  std::vector<ViewClass> classes;
  for (const ComPtr<IZEBClassObject>& object : zeb::ClassObjectsOfCategory(kAnalysisViewCategory)) {
    ComPtr<IDocViewClass> viewClass = object.As<IDocViewClass>();
    uint32_t typeId = 0;
    // A class without a usable type id cannot be opened and is left out; one without a name stays,
    // and ViewFileName() calls it "view".
    if (!viewClass || FAILED(viewClass->GetTypeId(&typeId)) || typeId == 0) continue;
    BSTR name = nullptr;
    std::u16string text;
    if (SUCCEEDED(viewClass->GetClassName(&name)) && name) text.assign(name, SysStringLen(name));
    SysFreeString(name);
    classes.push_back({typeId, ViewFileName(text)});
  }
  return classes;
}

// The host's settings every view of the class starts with.
void PresetSettings(uint32_t typeId, const ViewPictureOptions& o) {
  // A setting's id is the upper half of the type id joined with the setting's index: type
  // 0x12340007 and kBinWidth give 0x12340002.
  const uint32_t family = typeId & 0xFFFF0000u;
  if (o.binWidth) zeb::KeepSetting(family | kBinWidth, zeb::MakeDoubleValue(*o.binWidth));
  if (o.pagingMode) zeb::KeepSetting(family | kPagingMode, zeb::MakeInt32Value(*o.pagingMode));
  if (o.blocksPerPage)
    zeb::KeepSetting(family | kBlocksPerPage, zeb::MakeInt32Value(*o.blocksPerPage));
  if (o.fixedDuration)
    zeb::KeepSetting(family | kFixedDuration, zeb::MakeDoubleValue(*o.fixedDuration));
  if (o.sweepsPerPage)
    zeb::KeepSetting(family | kSweepsPerPage, zeb::MakeInt32Value(*o.sweepsPerPage));
  if (o.statisticsFlags)
    zeb::KeepSetting(family | kStatisticsFlags, zeb::MakeInt32Value(*o.statisticsFlags));
}

// Sends one of the host's messages to the open view; whether it was handled.
bool SendToView(IDocView2* view, uint32_t id) {
  ComPtr<IMessageHandler> handler = ComPtr<IUnknown>(view).As<IMessageHandler>();
  ComPtr<IMessage> message = zeb::CreateMessage(id, 0, 0, nullptr);
  // Exactly 1 means handled; S_OK, which is 0, does not.
  return handler && message && handler->HandleMessage(message.Get()) == 1;
}

// Whether the view enables the host's command now.
bool Enabled(IDocView2* view, uint32_t command) {
  ComPtr<IZEBCommandHandler> handler = ComPtr<IUnknown>(view).As<IZEBCommandHandler>();
  return handler && zeb::UpdateCommandState(handler.Get(), command).enabled.value_or(false);
}

void Pump() {
  MSG msg{};
  // Bounded: a view that keeps posting must not hang the host.
  for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
    DispatchMessageW(&msg);
}

// The view's window, sized to a client area of width x height inside its shown frame, and
// painted with its children.
HWND ShowView(HWND frame, int width, int height) {
  const HWND window = GetWindow(frame, GW_CHILD);
  if (!window) return nullptr;
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // The client area starts at 0, so outer size minus client.right is the border: for a width of
  // 800, an outer width of 204 and a client width of 200, w is 800 + 204 - 200 = 804.
  const int w = width + (outer.right - outer.left) - client.right;
  const int h = height + (outer.bottom - outer.top) - client.bottom;
  ShowWindow(frame, SW_SHOWNORMAL);
  MoveWindow(frame, 0, 0, w + 16, h + 40, TRUE);
  MoveWindow(window, 0, 0, w, h, TRUE);
  Pump();
  // Painted at once with its children, so the picture taken next does not depend on paint messages
  // still waiting.
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  return window;
}

// Makes the files of the view that is open and notes them in the caller's report, which it holds
// by reference and which must outlive it. One file's failure does not keep the others from being
// tried.
class ViewWriter {
 public:
  ViewWriter(const std::filesystem::path& folder, ViewPictureReport& report)
      : folder_(folder), report_(report) {}

  void Fail(const std::string& message) {
    if (report_.error.empty()) report_.error = message;
  }
  std::string PathOf(const std::string& name, const char* extension) const {
    return (folder_ / (name + extension)).string();
  }
  void Wrote(const std::string& path) { report_.written.push_back(path); }

  void Picture(HWND window, const std::string& name) {
    const std::string path = PathOf(name, ".png");
    if (platform::SaveWindowPictureAsPng(window, path))
      Wrote(path);
    else
      Fail("cannot write \"" + path + "\"");
  }

  // The copy's metafile as SVG and its text as UTF-8, when it has text; nothing for a view
  // that cannot be copied now (a histogram view without panes).
  void Copy(IDocView2* view, const std::string& name) {
    if (!Enabled(view, kCopyCommand)) return;
    // Emptied first, so that a metafile or text left by an earlier copy is not taken for this
    // view's.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    // The clipboard is opened after the view has filled it; a copy not handled returns before
    // that, so nothing is left open.
    if (!SendToView(view, kCopyMessage) || !OpenClipboard(nullptr)) {
      Fail("the " + name + " view could not be copied");
      return;
    }
    // The handle stays the clipboard's: it must not be deleted here, and the SVG has to be written
    // before CloseClipboard().
    const auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    const std::string svg = PathOf(name, ".svg");
    const bool pictured = metafile && platform::SaveEnhMetaFileAsSvg(metafile, svg);
    CloseClipboard();
    if (pictured)
      Wrote(svg);
    else
      Fail("the " + name + " view gave no picture for \"" + svg + "\"");
    const std::optional<std::u16string> text = platform::ClipboardText();
    if (!text) return;
    const std::string path = PathOf(name, ".txt");
    std::string message;
    if (platform::WriteFileAtomically(path, platform::Utf16ToUtf8(*text), &message))
      Wrote(path);
    else
      Fail(message);
  }

  // The print; nothing for a view that cannot be printed now.
  void Print(IDocView2* view, const std::string& name) {
    if (!Enabled(view, kPrintCommand)) return;
    const std::string path = PathOf(name, ".pdf");
    // The output path is one setting for the whole print service, so the previous one is put back
    // right after the print.
    const std::u16string previous = zeb::PrintOutputPath();
    zeb::SetPrintOutputPath(platform::Utf8ToUtf16(path));
    std::error_code ignored;
    // Success is judged below by the file being there, so a PDF from an earlier run has to go
    // first. A missing one is no error.
    std::filesystem::remove(path, ignored);
    SendToView(view, kPrintMessage);
    zeb::SetPrintOutputPath(previous);
    if (std::filesystem::exists(path))
      Wrote(path);
    else
      Fail("the " + name + " view printed nothing to \"" + path + "\"");
  }

 private:
  std::filesystem::path folder_;
  ViewPictureReport& report_;
};

}  // namespace

std::string ViewFileName(const std::u16string& viewClassName) {
  static const std::pair<std::u16string_view, const char*> kKnown[] = {
      {u"Amplitude Histogram View", "amplitude"},
      {u"Interspike Interval Histogram View", "interval"},
      {u"Rate Meter View", "ratemeter"},
      {u"Peristimulus Time Histogram View", "psth"},
      {u"Autocorrelation Histogram View", "autocorrelation"},
      {u"Cross-correlation Histogram View", "crosscorrelation"},
      {u"Neuvane Discriminator View", "discriminator"},
  };
  for (const auto& [known, file] : kKnown)
    if (viewClassName == known) return file;
  // Other names lose everything but ASCII letters and digits: "Raster View 2" becomes
  // "rasterview2", and a name with none of them becomes "view".
  std::string name;
  for (char16_t c : viewClassName)
    if (c < 0x80 && std::isalnum(static_cast<unsigned char>(c)))
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return name.empty() ? "view" : name;
}

ViewPictureReport WriteViewPictures(RecordingDocument& document,
                                    const ViewPictureOptions& options) {
  ViewPictureReport report;
  const std::filesystem::path folder(options.folder);
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  // An existing folder is no error for create_directories(); the second test rejects a path that
  // is not a folder. This return and the next come before any shared state is changed, so they
  // have nothing to restore.
  if (made || !std::filesystem::is_directory(folder)) {
    report.error = "cannot make the folder \"" + options.folder + "\"";
    return report;
  }
  if (options.width <= 0 || options.height <= 0) {
    report.error = "a view needs a size of at least 1 x 1";
    return report;
  }
  WCHAR printer[256] = {};
  GetProfileStringW(u"windows", u"device", u"", printer, 256);
  // Written when the entry is empty; printer itself stays empty, so the same test at the end knows
  // to remove it.
  if (printer[0] == 0) WriteProfileStringW(u"windows", u"device", kPdfPrinter);
  const platform::DisplayDrawing drawing = platform::GetDisplayDrawing();
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);

  ViewWriter writer(folder, report);
  // With no view named this starts true, so an empty list of classes is no failure.
  bool found = options.view.empty();
  for (const ViewClass& viewClass : AnalysisViewClasses()) {
    if (!options.view.empty() && viewClass.fileName != options.view) continue;
    found = true;
    // Has to come before OpenView(), because a view starts with the settings kept by then.
    PresetSettings(viewClass.typeId, options);
    // The view opens over the module document that has what it needs.
    IUnknown* opened = nullptr;
    // Tried in order; the first document the view opens over wins, and opened stays null when none
    // does.
    for (IUnknown* moduleDocument : document.ModuleDocuments()) {
      if (SUCCEEDED(zeb::OpenView(moduleDocument, viewClass.typeId))) {
        opened = moduleDocument;
        break;
      }
    }
    if (!opened) {
      writer.Fail("the " + viewClass.fileName + " view cannot be opened");
      continue;
    }
    // Runs before the window is painted and saved, so what the callback feeds the view can show in
    // the files.
    if (options.opened) options.opened(viewClass.fileName);
    const std::vector<ComPtr<IDocView2>> views = zeb::OpenViewObjects(opened);
    const std::vector<HWND> frames = zeb::ViewFrames(opened);
    const HWND window =
        frames.empty() ? nullptr : ShowView(frames.back(), options.width, options.height);
    if (window && !views.empty()) {
      report.views.push_back(viewClass.fileName);
      writer.Picture(window, viewClass.fileName);
      writer.Copy(views.back().Get(), viewClass.fileName);
      writer.Print(views.back().Get(), viewClass.fileName);
    } else {
      writer.Fail("the " + viewClass.fileName + " view has no window");
    }
    zeb::CloseViews(opened);
    Pump();
  }
  if (!found) writer.Fail("no view is named \"" + options.view + "\"");

  platform::SetDisplayDrawing(drawing);
  // A null value deletes the entry, which puts back the state of no default printer.
  if (printer[0] == 0) WriteProfileStringW(u"windows", u"device", nullptr);
  return report;
}

}  // namespace Kymora
