// CommentPopup: the small window a comment opens over the host's recording view, showing
// its marker, the time and its text. The comment's ShowPopup slots make it; the host keeps
// it through ICommentPopupWindow, and its last reference closes it.
#pragma once

#include <cstdint>

#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "platform/owl/gadget.h"
#include "platform/owl/window.h"
#include "sdk/kymo_comment.h"

namespace Neuvane {

class CommentPopup : public TWindow, public ICommentPopupWindow, public QMK::CComObjectRoot {
 public:
  // The flags of the marker the popup draws in its header: no label, no drop line.
  static constexpr uint32_t kHeaderMarkerFlags = 0x8200000;
  // Characters of the header text, "t = " included.
  static constexpr unsigned kHeaderLength = 31;
  static constexpr int kTextColumns = 40;
  static constexpr int kMaxTextLines = 7;

  // Made and shown at once (unless the host application is hidden) above point (screen
  // coordinates), or gapBelow below it when it does not fit above. The window is owned by
  // parent's window, but the object belongs to its references alone.
  CommentPopup(TWindow* parent, const POINT* point, IKymoCommentEx* comment, IQMKString* timeText,
               int32_t gapBelow);
  ~CommentPopup() override;

  // TextLines(): the lines the text rectangle holds for a text of that many characters.
  static int TextLines(unsigned characters);

  // IUnknown, ICommentPopupWindow
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }
  HRESULT GetComment(IKymoCommentEx** out) override;
  HRESULT Refresh() override;

  // TWindow
  LPCWSTR GetClassName() override { return u"CommentPopup"; }
  void GetWindowClass(WNDCLASSW& windowClass) override;
  // Creates the window and shows it without activating it while the host shows itself.
  bool Create() override;
  // Moves the window into the work area of the monitor nearest to the point.
  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;

  const QMK::String& TimeText() const { return timeText_; }
  const TRect& HeaderRect() const { return headerRect_; }
  const TRect& TextRect() const { return textRect_; }
  const TPoint& HeaderTextPos() const { return headerTextPos_; }

 private:
  QMK::String timeText_;
  IKymoCommentEx* comment_;  // one reference
  TPoint point_;
  TGadgetWindowFont font_;
  TFont boldFont_;
  int32_t gapBelow_;
  HWND owner_;
  TRect headerRect_;
  TRect textRect_;
  TPoint headerTextPos_;
};

}  // namespace Neuvane
