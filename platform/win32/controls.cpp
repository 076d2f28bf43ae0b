// What the system controls share: the class registration, text and notification helpers,
// the painting frame and the default handler. Each control's procedure has its own source
// (control_button.cpp, control_edit.cpp, ...); they meet in internal/control_state.h.
#include "platform/win32/controls.h"

#include <algorithm>
#include <string>

#include "platform/win32/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/internal/control_state.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"

namespace platform::controls {

// Covers ASCII and the Latin-1 letters, whose capitals lie 32 lower: 0xE9 becomes 0xC9. The
// division sign 0xF7 is left out because it is no letter, and 0xFF because its capital is outside
// Latin-1. Other characters compare exactly.
char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

bool SameName(LPCWSTR a, LPCWSTR b) {
  // A class may be given as an atom, a small number in place of a pointer, which must not be read
  // as text.
  if (!a || !b || IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return false;
  for (; *a && *b; ++a, ++b) {
    if (FoldCase(*a) != FoldCase(*b)) return false;
  }
  // The loop stops when either name ends; they are equal only if both have ended.
  return *a == *b;
}

// Asks DefWindowProcW directly instead of sending a message, so the control's own procedure is not
// entered again.
std::u16string TextOf(HWND hwnd) {
  const LRESULT n = DefWindowProcW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // WM_GETTEXT counts the terminator in the buffer size, hence the extra unit; the resize below
  // removes it again.
  std::u16string text(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, u'\0');
  const LRESULT got = DefWindowProcW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
  return text;
}

// Bypasses the control's WM_SETTEXT handling, so the caller must update its own state, repaint and
// notify.
void StoreText(HWND hwnd, const std::u16string& text) {
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Steps over a surrogate pair as one character: in a letter followed by a pair, 3 goes to 1 and
// then to 0. The position must not exceed the text's size.
size_t PreviousPosition(const std::u16string& text, size_t pos) {
  if (pos == 0) return 0;
  if (pos >= 2 && IsLowSurrogate(text[pos - 1]) && IsHighSurrogate(text[pos - 2])) return pos - 2;
  return pos - 1;
}

// A position at or past the end gives the size, so callers need not test for the end first.
size_t NextPosition(const std::u16string& text, size_t pos) {
  if (pos >= text.size()) return text.size();
  if (pos + 1 < text.size() && IsHighSurrogate(text[pos]) && IsLowSurrogate(text[pos + 1])) return pos + 2;
  return pos + 1;
}

// The parent gets the control's ID in the low word, the code in the high word and the window
// handle in lParam. SendMessageW waits, so its handler has finished when this returns.
void Notify(HWND hwnd, WORD code) {
  const HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(LOWORD(static_cast<uintptr_t>(GetDlgCtrlID(hwnd))), code),
               reinterpret_cast<LPARAM>(hwnd));
}

bool ForwardDialogKey(HWND hwnd, WPARAM key, bool arrows) {
  if (key > 0xFF) return false;
  const bool arrow = key == static_cast<WPARAM>(VK_LEFT) || key == static_cast<WPARAM>(VK_RIGHT) ||
                     key == static_cast<WPARAM>(VK_UP) || key == static_cast<WPARAM>(VK_DOWN);
  // Arrow keys go to the dialog only if the caller asks for it.
  if (arrow && !arrows) return false;
  const HWND dialog = GetParent(hwnd);
  return dialog && platform::HandleDialogKey(dialog, hwnd, static_cast<int>(key));
}

// Begins the painting and prepares the colours. Callers must test dc() before drawing.
ControlPaint::ControlPaint(HWND hwnd, HFONT font, UINT colourMessage, int background)
    : hwnd_(hwnd), dc_(BeginPaint(hwnd, &paint_)) {
  GetClientRect(hwnd, &client_);
  if (!dc_) return;
  if (font) oldFont_ = SelectObject(dc_, font);
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  // These defaults are set before the parent is asked, so colours it sets on the device context in
  // its reply win.
  SetBkColor(dc_, GetSysColor(background));
  brush_ = GetSysColorBrush(background);
  if (const HWND parent = GetParent(hwnd)) {
    const LRESULT chosen =
        SendMessageW(parent, colourMessage, reinterpret_cast<WPARAM>(dc_), reinterpret_cast<LPARAM>(hwnd));
    // The parent's brush is only borrowed; the destructor does not delete it. A zero reply keeps
    // the system brush.
    if (chosen) brush_ = reinterpret_cast<HBRUSH>(chosen);
  }
}

ControlPaint::~ControlPaint() {
  // The original font goes back before EndPaint gives up the device context.
  if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
  EndPaint(hwnd_, &paint_);
}

// Leaves the whole drawing to the parent through WM_DRAWITEM. Painting is begun and ended even
// without a parent, since an area left invalid would bring WM_PAINT again and again.
void DrawOwnerItem(HWND hwnd, UINT type, UINT state) {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(hwnd, &paint);
  DRAWITEMSTRUCT item{};
  item.CtlType = type;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = state | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  item.hwndItem = hwnd;
  item.hDC = dc;
  GetClientRect(hwnd, &item.rcItem);
  if (const HWND parent = GetParent(hwnd); parent && dc)
    SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  EndPaint(hwnd, &paint);
}

// Takes the messages a control's own handler did not want, and passes the rest on to Windows.
LRESULT DefControlProc(HWND hwnd, ControlData* data, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the background itself
    case WM_SETFONT:
      // The font is not copied, and WM_GETFONT returns the same handle, so whoever set it must
      // keep it alive while the control uses it.
      data->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(data->font);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

namespace {

struct SystemClass {
  LPCWSTR name;
  WNDPROC proc;
  UINT style;
  int background;  // system colour index of the class brush
};

// CS_DBLCLKS is needed for the double-click messages that the list box and static handlers answer.
const SystemClass kSystemClasses[] = {
    {WC_BUTTONW, ButtonProc, CS_DBLCLKS | CS_PARENTDC, COLOR_BTNFACE},
    {WC_EDITW, EditProc, CS_DBLCLKS | CS_PARENTDC, COLOR_WINDOW},
    {WC_STATICW, StaticProc, CS_DBLCLKS | CS_PARENTDC, COLOR_BTNFACE},
    {WC_COMBOBOXW, ComboProc, CS_DBLCLKS | CS_PARENTDC, COLOR_WINDOW},
    {WC_LISTBOXW, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, COLOR_WINDOW},
};

}  // namespace
}  // namespace platform::controls

namespace platform {

// Registers a class by name, ignoring case. False means that the name is null, an atom or unknown
// here, or that registration failed.
bool RegisterSystemClass(LPCWSTR className) {
  if (!className || IS_INTRESOURCE(className)) return false;
  if (controls::SameName(className, WC_DIALOG)) return RegisterDialogClass();
  for (const controls::SystemClass& c : controls::kSystemClasses) {
    if (!controls::SameName(className, c.name)) continue;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // CS_GLOBALCLASS lets other modules in the process create windows of the class without
    // registering it.
    wc.style = c.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(nullptr, c.proc == controls::EditProc ? IDC_IBEAM : IDC_ARROW);
    wc.hbrBackground = SysBrush(c.background);
    wc.lpszClassName = c.name;
    // A class that already exists counts as success, so asking for the same name again is
    // harmless.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  return false;
}

}  // namespace platform
