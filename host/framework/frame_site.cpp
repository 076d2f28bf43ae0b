#include "host/framework/frame_site.h"

#include <mutex>

namespace zeb {
namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

// Registered on first use, and again should the window layer have forgotten it.
bool EnsureFrameClass() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  WNDCLASSEXW existing{};
  if (GetClassInfoExW(nullptr, kViewFrameClassName, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = kViewFrameClassName;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

HostFrameSite::HostFrameSite(const std::u16string& title) {
  if (!EnsureFrameClass()) return;
  window_ =
      CreateWindowExW(0, kViewFrameClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      0, 0, kFrameWidth, kFrameHeight, nullptr, nullptr, nullptr, nullptr);
}

HostFrameSite::~HostFrameSite() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

HRESULT HostFrameSite::GetFrameWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = window_;
  return window_ ? S_OK : E_FAIL;
}

HRESULT HostFrameSite::RequestClose(uint32_t /*flags*/) {
  ++closeRequests_;
  return S_OK;
}

}  // namespace zeb
