// AnalysisView: the clipboard copy (an enhanced metafile, a metafile picture and the panes'
// text) and the drawing for print and copy, the panes stacked one above the other.
#include <cstring>
#include <memory>

#include "foundation/controls/metafile_picture.h"
#include "foundation/controls/printer_dc.h"
#include "foundation/text_stream.h"
#include "framework/framework_access.h"
#include "platform/win32/clipboard.h"
#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace Neuvane {

namespace {

// The clipboard, closed on every path once opened.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool IsOpen() const { return open_; }

 private:
  bool open_;
};

// The text as a movable global block of UTF-16 with its terminator; null when it cannot be had.
HGLOBAL TextBlock(std::u16string_view text) {
  const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return nullptr;
  auto* data = static_cast<char16_t*>(GlobalLock(block));
  if (!data) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(data, text.data(), text.size() * sizeof(char16_t));
  data[text.size()] = 0;
  GlobalUnlock(block);
  return block;
}

}  // namespace

void AnalysisView::CopyToClipboard() {
  // Each DC and the metafile go on every path out.
  TScreenDC screen;
  TDC* made = nullptr;
  CreateDefaultPrinterDC(&made);
  std::unique_ptr<TDC> reference(made);
  if (!reference) return;

  const TRect client = GetHandle() ? GetClientRect() : TRect(0, 0, Attr.W, Attr.H);
  const int32_t w = client.Width();
  const int32_t h = client.Height();
  const int64_t screenHorzRes = screen.GetDeviceCaps(HORZRES);
  const int64_t screenVertRes = screen.GetDeviceCaps(VERTRES);
  if (screenHorzRes <= 0 || screenVertRes <= 0) return;
  // The picture's frame in 0.01 mm, as the screen shows the view.
  const int32_t frameX =
      static_cast<int32_t>(int64_t{w} * screen.GetDeviceCaps(HORZSIZE) * 100 / screenHorzRes);
  const int32_t frameY =
      static_cast<int32_t>(int64_t{h} * screen.GetDeviceCaps(VERTSIZE) * 100 / screenVertRes);
  const TRect frame(0, 0, frameX, frameY);
  TMetaFileDC metafile(*reference, nullptr, &frame, nullptr);
  if (!metafile.GetHDC()) return;

  // The frame in the reference device's pixels.
  const int64_t refHorzSize = int64_t{reference->GetDeviceCaps(HORZSIZE)} * 100;
  const int64_t refVertSize = int64_t{reference->GetDeviceCaps(VERTSIZE)} * 100;
  const TRect drawing(
      0, 0,
      refHorzSize > 0 ? static_cast<int>(frameX * reference->GetDeviceCaps(HORZRES) / refHorzSize)
                      : 0,
      refVertSize > 0 ? static_cast<int>(frameY * reference->GetDeviceCaps(VERTRES) / refVertSize)
                      : 0);
  RenderToDC(metafile.GetHDC(), metafile.GetHDC(), drawing);

  PrepareHostClipboard();
  OpenedClipboard clipboard(GetHandle());
  EnhMetaFileHolder picture(metafile.Close());
  if (!clipboard.IsOpen()) {
    ShowMessageBox(GetHandle(), u"Unable to copy to clipboard at present", u"Error", MB_OK);
    return;
  }
  EmptyClipboard();
  if (picture.metafile) {
    HGLOBAL windowsPicture = picture.CreateMetaFilePict(*reference);
    if (SetClipboardData(CF_ENHMETAFILE, picture.metafile)) picture.owned = false;
    if (windowsPicture && !SetClipboardData(CF_METAFILEPICT, windowsPicture))
      platform::DeleteMetaFilePict(windowsPicture);
  }
  QMK::OStringStream text;
  for (HistogramPane* pane : panes_) pane->ExportText(text);
  const QMK::String exported = text.str();
  // Without memory for it the text is left out; the pictures stay.
  if (HGLOBAL block = TextBlock(exported.View()))
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
}

void AnalysisView::RenderToDC(HDC dc, HDC attributeDC, const TRect& rect) {
  if (panes_.empty()) return;
  const float step = static_cast<float>(rect.bottom - rect.top) / static_cast<float>(panes_.size());
  float edge = static_cast<float>(rect.top);
  int top = rect.top;
  for (HistogramPane* pane : panes_) {
    edge += step;
    const int bottom = static_cast<int>(edge);
    pane->RenderToDC(dc, attributeDC, TRect(rect.left, top, rect.right, bottom));
    top = bottom;
  }
}

}  // namespace Neuvane
