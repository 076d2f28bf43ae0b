// AnalysisView: the clipboard copy (an enhanced metafile, a metafile picture and the panes'
// text) and the drawing for print and copy, the panes stacked one above the other.
#include <cstring>

#include "foundation/text_stream.h"
#include "platform/win32/clipboard.h"
#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace Neuvane {

namespace {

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
  CopyPictureToClipboard([this] {
    QMK::OStringStream text;
    for (HistogramPane* pane : panes_) pane->ExportText(text);
    const QMK::String exported = text.str();
    // Without memory for it the text is left out; the pictures stay.
    if (HGLOBAL block = TextBlock(exported.View()))
      if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  });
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
