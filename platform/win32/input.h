// Keyboard focus, mouse capture, the cursor, key state and mouse-leave tracking, with the
// synthetic input that tests (and the kymora program's scripts) use to press, drag, hover and
// type. The controls, the graph windows and the views read this state as on Windows.
#pragma once

#include "platform/win32/window.h"

// Mouse key flags in the wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;

// TrackMouseEvent.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};

// System cursors (LoadCursorW with a null instance).
inline const LPCWSTR IDC_ARROW = reinterpret_cast<LPCWSTR>(uintptr_t{32512});
inline const LPCWSTR IDC_IBEAM = reinterpret_cast<LPCWSTR>(uintptr_t{32513});
inline const LPCWSTR IDC_WAIT = reinterpret_cast<LPCWSTR>(uintptr_t{32514});
inline const LPCWSTR IDC_CROSS = reinterpret_cast<LPCWSTR>(uintptr_t{32515});
inline const LPCWSTR IDC_UPARROW = reinterpret_cast<LPCWSTR>(uintptr_t{32516});
inline const LPCWSTR IDC_SIZENWSE = reinterpret_cast<LPCWSTR>(uintptr_t{32642});
inline const LPCWSTR IDC_SIZENESW = reinterpret_cast<LPCWSTR>(uintptr_t{32643});
inline const LPCWSTR IDC_SIZEWE = reinterpret_cast<LPCWSTR>(uintptr_t{32644});
inline const LPCWSTR IDC_SIZENS = reinterpret_cast<LPCWSTR>(uintptr_t{32645});
inline const LPCWSTR IDC_SIZEALL = reinterpret_cast<LPCWSTR>(uintptr_t{32646});
inline const LPCWSTR IDC_NO = reinterpret_cast<LPCWSTR>(uintptr_t{32648});
inline const LPCWSTR IDC_HAND = reinterpret_cast<LPCWSTR>(uintptr_t{32649});
inline const LPCWSTR IDC_APPSTARTING = reinterpret_cast<LPCWSTR>(uintptr_t{32650});
inline const LPCWSTR IDC_HELP = reinterpret_cast<LPCWSTR>(uintptr_t{32651});

// Focus: WM_KILLFOCUS to the old window (wParam the new), then WM_SETFOCUS to the new one
// (wParam the old); focusing a window activates its top-level window. Null removes the focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// Capture: the window losing it gets WM_CAPTURECHANGED (lParam the new capture window).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Leave tracking follows the window the mouse talks to: the capture window while there is
// one, else the window under the cursor with the cursor in its client area (non-client area
// with TME_NONCLIENT). When that stops being the tracked window, WM_MOUSELEAVE is posted and
// tracking ends; asking while the cursor is already elsewhere posts it at once. Hover posts
// WM_MOUSEHOVER once the cursor rested (within SPI_GETMOUSEHOVERWIDTH) for the hover time on
// the test clock.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// The cursor position in screen coordinates. SetCursorPos also queues a WM_MOUSEMOVE for the
// window under the new position, as Windows does.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Cursors are handles without pictures: system cursors have one handle per IDC_ id, module
// cursors one per (module, name). SetCursor answers the previous cursor.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DestroyCursor(HCURSOR cursor);
int ShowCursor(BOOL show);

// Key state: high bit set while the key is down, low bit toggled by each press.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

namespace platform {

// The IDC_ number (or the module resource number) a cursor handle was loaded for; 0 for a
// handle that LoadCursorW did not make.
uintptr_t CursorResourceId(HCURSOR cursor);

// Moves the cursor without any mouse message; leave and hover tracking react.
void SetCursorPosForTesting(POINT screen);
// Presses or releases a key without a message (for the MK_SHIFT and MK_CONTROL flags of mouse
// messages, or GetKeyState).
void SetKeyStateForTesting(int virtualKey, bool down);

enum class MouseButton { kLeft, kRight, kMiddle };

// Synthetic mouse input at a point in hwnd's client coordinates (hwnd only places the point;
// it need not receive the message). Each moves the cursor there, picks the receiver as Windows
// does (the capture window, else the window under the cursor, with WM_NCHITTEST deciding
// between client and non-client messages), sends WM_SETCURSOR when nothing has the capture,
// activates an inactive top-level window on a press (WM_MOUSEACTIVATE), queues the message with
// MK_ flags from the buttons and keys held, and pumps the queue. A second press of the same
// button within GetDoubleClickTime on the test clock and SM_CXDOUBLECLK x SM_CYDOUBLECLK
// becomes a double click for windows of CS_DBLCLKS classes.
void SimulateMouseMove(HWND hwnd, POINT client);
void SimulateMouseDown(HWND hwnd, POINT client, MouseButton button = MouseButton::kLeft);
void SimulateMouseUp(HWND hwnd, POINT client, MouseButton button = MouseButton::kLeft);
// Press and release.
void SimulateClick(HWND hwnd, POINT client, MouseButton button = MouseButton::kLeft);
// WM_MOUSEWHEEL goes to the capture window, else the window under the cursor; lParam holds the
// screen position.
void SimulateMouseWheel(HWND hwnd, POINT client, int delta);
// A move to a screen point (over another window or none): how a test makes the mouse leave.
void SimulateMouseMoveScreen(POINT screen);
// Queues a mouse message for the window under a screen point without pumping, as a click that
// closes a popup menu leaves it behind.
void PostMouseInput(UINT message, POINT screen);

// Keys go to the focus window (WM_KEYDOWN, WM_KEYUP), or as WM_SYSKEYDOWN/WM_SYSKEYUP to the
// active window when nothing has the focus; the pump's TranslateMessage adds WM_CHAR.
void SimulateKeyDown(int virtualKey);
void SimulateKeyUp(int virtualKey);
void SimulateKeyPress(int virtualKey);
// WM_CHAR for each unit of the text, to the focus window.
void SimulateText(const char16_t* text);

}  // namespace platform
