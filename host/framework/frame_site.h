// HostFrameSite: the host's frame around one view: a top-level window of the window layer
// (class "KymoraViewFrame") that the view's window is made in. The framework document keeps
// one per open view and lets it go once the view's window has gone.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/com_object.h"
#include "platform/win32/window.h"
#include "sdk/zeb_view.h"

namespace zeb {

inline constexpr char16_t kViewFrameClassName[] = u"KymoraViewFrame";

class HostFrameSite final : public platform::ComObject<HostFrameSite, IFrameSite> {
 public:
  // Makes the frame window, titled title; Window() is null when it could not be made.
  explicit HostFrameSite(const std::u16string& title);
  // Destroys the frame window (with whatever is left inside it).
  ~HostFrameSite() override;

  // E_FAIL, with a null handle, when the frame has no window.
  HRESULT GetFrameWindow(HWND* out) override;
  // The frame always lets its view close; each request is counted.
  HRESULT RequestClose(uint32_t flags) override;

  HWND Window() const { return window_; }
  uint32_t CloseRequests() const { return closeRequests_.load(); }

 private:
  HWND window_ = nullptr;
  std::atomic<uint32_t> closeRequests_{0};
};

}  // namespace zeb
