// What the system controls' sources share: per-window data behind the window extra bytes, text
// and notification helpers, the painting frame, and the default handler every control falls
// back to. Only platform/win32/controls.cpp and control_*.cpp include it.
#pragma once

#include <new>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win32/controls.h"
#include "platform/win32/system_metrics.h"

namespace platform::controls {

// Item rows of list boxes and combo lists, in pixels: what a classic Windows shows with the
// 8-point dialog font.
constexpr int kItemHeight = 13;
// EM_LIMITTEXT 0 (and CB_LIMITTEXT 0) lifts the limit to this.
constexpr size_t kLiftedEditLimit = 0x7FFFFFFE;

// Text compares without case: 'a'-'z' and the Latin-1 letters fold to upper case.
char16_t FoldCase(char16_t c);
// Class names compare without case; false for resource numbers.
bool SameName(LPCWSTR a, LPCWSTR b);

// The window's own text, as DefWindowProcW keeps it.
std::u16string TextOf(HWND hwnd);
void StoreText(HWND hwnd, const std::u16string& text);

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// One character back from (or on from) pos, a surrogate pair as one.
size_t PreviousPosition(const std::u16string& text, size_t pos);
size_t NextPosition(const std::u16string& text, size_t pos);

// WM_COMMAND with a notification code to the parent (a popup control's owner).
void Notify(HWND hwnd, WORD code);

// Tab, Enter and Escape reaching a control belong to its dialog (for messages that did not
// pass through IsDialogMessage); so do the arrow keys for controls that have no use for them.
// HandleDialogKey refuses every other key.
bool ForwardDialogKey(HWND hwnd, WPARAM key, bool arrows = false);

// What every control's data holds; each control's own data derives from it.
struct ControlData {
  HFONT font = nullptr;
};

// Per-window data lives behind a pointer in the class's window extra bytes.
template <class Data>
Data* DataOf(HWND hwnd) {
  return reinterpret_cast<Data*>(GetWindowLongPtrW(hwnd, 0));
}

template <class Data>
bool Attach(HWND hwnd) {
  try {
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Data));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <class Data>
void Detach(HWND hwnd) {
  delete DataOf<Data>(hwnd);
  SetWindowLongPtrW(hwnd, 0, 0);
}

// The messages every control answers alike (text, background, font, enabling); the rest go
// to DefWindowProcW. A control's procedure falls back to it for what it does not handle.
LRESULT DefControlProc(HWND hwnd, ControlData* data, UINT message, WPARAM wParam, LPARAM lParam);

// The frame of every control's procedure: its data is made on WM_NCCREATE (no data, no
// window) and freed on WM_NCDESTROY; handle sees every other message while the data lives.
template <class Data>
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                    LRESULT (*handle)(HWND, Data*, UINT, WPARAM, LPARAM)) {
  if (message == WM_NCCREATE) {
    if (!Attach<Data>(hwnd)) return FALSE;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  Data* data = DataOf<Data>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    Detach<Data>(hwnd);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return handle(hwnd, data, message, wParam, lParam);
}

// Painting with the control's font and the colours its parent chooses (WM_CTLCOLOR*).
class ControlPaint {
 public:
  ControlPaint(HWND hwnd, HFONT font, UINT colourMessage, int background);
  ~ControlPaint();
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;

  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }
  void FillBackground(const RECT& r) const {
    if (brush_) FillRect(dc_, &r, brush_);
  }
  void Frame(const RECT& r, int colour) const { FrameRect(dc_, &r, GetSysColorBrush(colour)); }

 private:
  HWND hwnd_;
  PAINTSTRUCT paint_{};
  HDC dc_;
  RECT client_{};
  HGDIOBJ oldFont_ = nullptr;
  HBRUSH brush_ = nullptr;
};

// Sends WM_DRAWITEM for an owner-drawn control.
void DrawOwnerItem(HWND hwnd, UINT type, UINT state);

// The procedures of the system classes, one source each.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::controls
