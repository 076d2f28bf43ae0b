// SpikeViewBase: the copy every view puts on the clipboard, its RenderToDC as an enhanced
// metafile and a metafile picture, framed as the screen shows the view.
#include <memory>

#include "foundation/controls/metafile_picture.h"
#include "foundation/controls/printer_dc.h"
#include "framework/framework_access.h"
#include "platform/win32/clipboard.h"
#include "views/spike_view_base.h"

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

}  // namespace

void SpikeViewBase::CopyPictureToClipboard(const std::function<void()>& addMore) {
  // The screen DC, the reference DC and the metafile go on every path out, the busy
  // clipboard's included.
  TScreenDC screen;
  TDC* made = nullptr;
  CreateDefaultPrinterDC(&made);
  const std::unique_ptr<TDC> reference(made);
  if (!reference) return;

  const TRect client = GetHandle() ? GetClientRect() : TRect(0, 0, Attr.W, Attr.H);
  const int64_t screenHorzRes = screen.GetDeviceCaps(HORZRES);
  const int64_t screenVertRes = screen.GetDeviceCaps(VERTRES);
  if (screenHorzRes <= 0 || screenVertRes <= 0) return;
  // The frame in 0.01 mm, as the screen shows the view.
  const auto frameX = static_cast<int32_t>(int64_t{client.Width()} *
                                           screen.GetDeviceCaps(HORZSIZE) * 100 / screenHorzRes);
  const auto frameY = static_cast<int32_t>(int64_t{client.Height()} *
                                           screen.GetDeviceCaps(VERTSIZE) * 100 / screenVertRes);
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
  if (addMore) addMore();
}

}  // namespace Neuvane
