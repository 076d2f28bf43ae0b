/*
 * Builds dialog windows from serialized templates and runs the keyboard, focus and result handling
 * behind them. A template is parsed, CreateDialogWindow makes a hidden window with its font and
 * controls, sends WM_INITDIALOG and then shows it. The class's window procedure, DefDlgProcW,
 * offers a message to the program's dialog procedure first and falls back to DefaultDialogMessage.
 * The shared state is a DialogInfo hung on the window from WM_NCCREATE to WM_NCDESTROY; EndDialog
 * marks it ended, and RunModalDialog reads the result there before destroying the window.
 */
#include "platform/win32/dialog.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/win32/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/message_box.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/ui_script.h"

// Resource bytes of a dialog template, little-endian, field by field:
//   0  'N' 'D' 'L' 'G'          magic
//   4  u16 version (1)
//   6  u16 control count
//   8  u32 total size in bytes
//  12  u32 style, u32 exStyle
//  20  i16 x, y, cx, cy
//  28  u16 point size
//  30  text title, text face name
//  then per control: i32 id, u32 style, u32 exStyle, i16 x, y, cx, cy, text class, text text
// A text is a u16 count of UTF-16 units followed by the units.

namespace {

constexpr BYTE kMagic[4] = {'N', 'D', 'L', 'G'};
constexpr WORD kVersion = 1;
// Magic, version, control count and total size: 4 + 2 + 2 + 4 bytes. Nothing is parsed from fewer.
constexpr size_t kHeaderSize = 12;
constexpr int kInfoOffset = 24;  // DialogInfo* in the dialog's window data, after DWLP_USER

// Appends fields low byte first, the mirror of Reader. A change to one must be made in the other.
class Writer {
 public:
  void U16(WORD v) {
    bytes_.push_back(static_cast<BYTE>(v & 0xFF));
    bytes_.push_back(static_cast<BYTE>(v >> 8));
  }
  void U32(DWORD v) {
    U16(static_cast<WORD>(v & 0xFFFF));
    U16(static_cast<WORD>(v >> 16));
  }
  void I16(SHORT v) { U16(static_cast<WORD>(v)); }
  void Text(const std::u16string& text) {
    // Checked before the count is written: 65536 units would wrap to a count of 0 and the reader
    // would take the text for the next fields.
    if (text.size() > 0xFFFF) throw std::length_error("dialog template text longer than 65535 units");
    U16(static_cast<WORD>(text.size()));
    for (char16_t c : text) U16(c);
  }
  void Rect(const platform::DialogRect& r) {
    I16(r.x);
    I16(r.y);
    I16(r.cx);
    I16(r.cy);
  }
  // Overwrites four bytes already written, for a value known only at the end. The caller must make
  // sure at + 4 is within the buffer. 0x0000012C is stored as 2C 01 00 00.
  void PatchU32(size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes_[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  }
  std::vector<BYTE>& bytes() { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

// Every read checks the bytes left; the first failure makes the reader fail for good.
class Reader {
 public:
  explicit Reader(std::span<const BYTE> data) : data_(data) {}
  bool ok() const { return ok_; }
  // Lets the parser refuse bytes left over after the last control.
  bool AtEnd() const { return pos_ == data_.size(); }
  WORD U16() {
    if (!Need(2)) return 0;
    const WORD v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD U32() {
    // Two statements, because the operands of one expression may be evaluated in either order and
    // the low word has to be read first.
    const DWORD low = U16();
    const DWORD high = U16();
    return low | (high << 16);
  }
  SHORT I16() { return static_cast<SHORT>(U16()); }
  std::u16string Text() {
    const size_t n = U16();
    // The full length is checked before the string is allocated, so a count larger than the
    // remaining data costs no memory. A failed read and a count of 0 both give an empty text; ok()
    // tells them apart.
    if (!Need(n * 2)) return {};
    std::u16string text(n, u'\0');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(U16());
    return text;
  }
  platform::DialogRect Rect() {
    platform::DialogRect r;
    r.x = I16();
    r.y = I16();
    r.cx = I16();
    r.cy = I16();
    return r;
  }
  void Skip(size_t n) {
    if (Need(n)) pos_ += n;
  }

 private:
  // Compares with the bytes left instead of computing pos_ + n, which could overflow. The
  // subtraction can't wrap, since pos_ moves forward only after a successful check.
  bool Need(size_t n) {
    if (!ok_ || data_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  std::span<const BYTE> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// State of one dialog window, allocated in WM_NCCREATE and freed in WM_NCDESTROY. Code that may
// have let the dialog be destroyed has to fetch it again through InfoOf.
struct DialogInfo {
  HFONT font = nullptr;
  bool ownsFont = false;
  int defaultId = 0;  // 0: the first BS_DEFPUSHBUTTON child
  // Set by EndDialog. The window still exists then, merely hidden, so the result can be read.
  bool ended = false;
  INT_PTR result = 0;
  HWND focus = nullptr;          // the control that had the focus when the dialog lost it
  HWND ownerToEnable = nullptr;  // the owner a modal dialog disabled
};

// The class check keeps the read at kInfoOffset away from windows that have no such slot. The name
// "#32770" fits the buffer with its terminator; a longer name is cut to 7 characters and doesn't
// match. Null means not a dialog, or one whose state is already freed.
DialogInfo* InfoOf(HWND dialog) {
  if (!IsWindow(dialog)) return nullptr;
  WCHAR name[8];
  if (!GetClassNameW(dialog, name, 8) || std::u16string_view(name) != WC_DIALOG) return nullptr;
  return reinterpret_cast<DialogInfo*>(GetWindowLongPtrW(dialog, kInfoOffset));
}

using platform::StyleOf;

// Looks at the control's own style bits. IsWindowVisible would also ask the parents and refuse
// every control while the dialog is still hidden during creation.
bool CanTakeFocus(HWND hwnd) {
  const DWORD style = StyleOf(hwnd);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// A snapshot of the direct children in z-order, which serves as the tab order. Callers can send
// messages while walking it without the walk depending on sibling links.
std::vector<HWND> ChildrenOf(HWND dialog) {
  std::vector<HWND> children;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) children.push_back(h);
  return children;
}

LRESULT DialogCode(HWND control) { return SendMessageW(control, WM_GETDLGCODE, 0, 0); }

HWND DefaultButton(HWND dialog) {
  const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(static_cast<uintptr_t>(def)) != DC_HASDEFID) return nullptr;
  // The id travels in 16 bits; the cast through SHORT brings a negative one back, 0xFFFF becoming
  // -1.
  return GetDlgItem(dialog, static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(def))));
}

// Moves the focus to a control; an edit's text is selected whole, as tabbing into it does.
void FocusControl(HWND control) {
  if (!control) return;
  SetFocus(control);
  if (DialogCode(control) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
}

void FocusFirstItem(HWND dialog, DialogInfo* info) {
  // Goes back to the control remembered on deactivation if it is still in this dialog, otherwise
  // to the first tab stop.
  HWND target = info && info->focus && IsChild(dialog, info->focus) ? info->focus : nullptr;
  if (!target) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (target) FocusControl(target);
}

// Moves the default look between buttons: a default button with another id becomes plain, and a
// plain push button with this id becomes default. Other controls report neither code and are left
// alone. The caller must pass a non-null info.
void SetDefaultId(HWND dialog, DialogInfo* info, int id) {
  for (HWND child : ChildrenOf(dialog)) {
    const LRESULT code = DialogCode(child);
    if ((code & DLGC_DEFPUSHBUTTON) && GetDlgCtrlID(child) != id)
      SendMessageW(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    else if ((code & DLGC_UNDEFPUSHBUTTON) && GetDlgCtrlID(child) == id)
      SendMessageW(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  info->defaultId = id;
}

// The dialog manager's part of DefDlgProcW.
LRESULT DefaultDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, hence the checks
  // below.
  DialogInfo* info = reinterpret_cast<DialogInfo*>(GetWindowLongPtrW(dialog, kInfoOffset));
  switch (message) {
    case WM_NCDESTROY:
      if (info) {
        if (info->ownsFont && info->font) DeleteObject(info->font);
        delete info;
        // With the slot cleared InfoOf returns null, which Ended counts as ended, so a running
        // PumpDialog stops.
        SetWindowLongPtrW(dialog, kInfoOffset, 0);
      }
      return DefWindowProcW(dialog, message, wParam, lParam);
    // Closing is turned into the Cancel command; the window isn't destroyed here, so the dialog
    // procedure has to act on IDCANCEL. A disabled Cancel button blocks closing, and a missing one
    // leaves a null handle in the command.
    case WM_CLOSE: {
      const HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETFONT:
      if (info) info->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    // An id set by DM_SETDEFID wins; otherwise the first child that reports itself as the default
    // button is used. An id of 0 means there is none, so a control with id 0 can't be the default.
    case DM_GETDEFID: {
      int id = info ? info->defaultId : 0;
      if (!id) {
        for (HWND child : ChildrenOf(dialog)) {
          if (DialogCode(child) & DLGC_DEFPUSHBUTTON) {
            id = GetDlgCtrlID(child);
            break;
          }
        }
      }
      return id ? MAKELPARAM(static_cast<WORD>(id), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      if (info) SetDefaultId(dialog, info, static_cast<int>(wParam));
      return TRUE;
    // A nonzero low word in lParam makes wParam the control to focus; with zero, wParam gives the
    // direction, nonzero for backwards. Focus outside this dialog counts as no position, so the
    // search starts at the first or last tab stop.
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(static_cast<uintptr_t>(lParam))) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        HWND current = GetFocus();
        if (current && !IsChild(dialog, current)) current = nullptr;
        target = GetNextDlgTabItem(dialog, current, wParam != 0);
      }
      if (target && IsChild(dialog, target)) FocusControl(target);
      return 0;
    }
    case WM_ACTIVATE:
      // The focus is remembered on the way out and restored by FocusFirstItem on the way in,
      // unless a control here already has it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (info && focus && IsChild(dialog, focus)) info->focus = focus;
      } else {
        const HWND focus = GetFocus();
        if (!focus || !IsChild(dialog, focus)) FocusFirstItem(dialog, info);
      }
      return 0;
    // The dialog window doesn't keep the focus itself but passes it on to a control.
    case WM_SETFOCUS:
      FocusFirstItem(dialog, info);
      return 0;
    case WM_KILLFOCUS:
      return 0;
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

// For these messages the dialog procedure's return value is the answer itself, such as a brush,
// and not a "handled" flag with the answer in DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
  return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_INITDIALOG;
}

// Carries the dialog procedure through CreateWindowExW to WM_NCCREATE. It lives on
// CreateDialogWindow's stack, so it must not be kept beyond that call.
struct CreateParams {
  DLGPROC proc;
};

// Returns null if creation fails or the dialog is destroyed during WM_INITDIALOG. In the second
// case *ownerToEnable may already be set, and the caller has to enable that window again.
HWND CreateDialogWindow(HINSTANCE instance, const platform::DialogTemplate& t, HWND parent, DLGPROC proc,
                        LPARAM initParam, bool modal, HWND* ownerToEnable) {
  platform::RegisterDialogClass();
  const bool child = t.style & WS_CHILD;
  // Kept hidden until the controls exist and WM_INITDIALOG has run; the template's own flag is
  // looked at again at the end.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // A modal dialog needs an owner it can disable, so it becomes a popup even if the template asks
  // for a child.
  if (modal) style &= ~WS_CHILD;
  if (!child || modal) {
    if (!(style & WS_POPUP)) style |= WS_POPUP;
  }
  // The template's rectangle is the client area; the window takes its frame around it.
  RECT client = platform::DialogRectToPixels(t.rect);
  // With a 200 by 100 client area and a frame that yields {-3, -26, 203, 103}, the window is 206
  // by 129. Its left and top are the negative frame offsets used below.
  RECT window{0, 0, client.right - client.left, client.bottom - client.top};
  AdjustWindowRectEx(&window, style, FALSE, exStyle);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  POINT origin{client.left, client.top};
  // The owner of a popup is a top-level window, so a control passed as parent is replaced by its
  // root. A child dialog keeps the parent it was given.
  const HWND owner = parent && !(style & WS_CHILD) ? GetAncestor(parent, GA_ROOT) : parent;
  if (!(style & WS_CHILD)) {
    // Centred in the monitor's work area: 1920 wide from 0 with a 400 wide window gives left 760.
    // The template's position is ignored.
    if (t.style & DS_CENTER) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      GetMonitorInfoW(owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY),
                      &monitor);
      const RECT& work = monitor.rcWork;
      origin = {work.left + (work.right - work.left - width) / 2,
                work.top + (work.bottom - work.top - height) / 2};
    } else {
      // Without DS_ABSALIGN the template's position is relative to the owner's client area. Adding
      // the frame offsets then moves the outer corner so that the client area lands on the
      // requested point.
      if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
      origin.x += window.left;
      origin.y += window.top;
    }
  }
  CreateParams params{proc};
  const HWND dialog = CreateWindowExW(exStyle, WC_DIALOG, t.title.c_str(), style, origin.x, origin.y, width,
                                      height, owner, nullptr, instance, &params);
  if (!dialog) return nullptr;
  DialogInfo* info = InfoOf(dialog);
  if (!info) {
    DestroyWindow(dialog);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (t.pointSize > 0) {
    // Points to pixels at 96 per inch: 9 points give 12, and 8 give 10.67, rounded to 11. The
    // negative height passed to CreateFontW asks for character height instead of cell height.
    const int pixels = MulDiv(t.pointSize, 96, 72);
    info->font = CreateFontW(-pixels, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, t.faceName.c_str());
    info->ownsFont = info->font != nullptr;
    if (info->font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
  }
  for (const platform::DialogItemTemplate& item : t.items) {
    const RECT r = platform::DialogRectToPixels(item.rect);
    // The id goes through intptr_t so that a negative one such as -1 keeps its sign in the menu
    // argument. WS_EX_NOPARENTNOTIFY spares the dialog WM_PARENTNOTIFY messages from its controls.
    const HWND control =
        CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                        item.style | WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    if (!control) {
      // DS_NOFAILCREATE accepts a dialog with controls left out; otherwise one failure discards
      // the whole dialog.
      if (t.style & DS_NOFAILCREATE) continue;
      // Saved first, because DestroyWindow can change the last error.
      const DWORD error = GetLastError();
      DestroyWindow(dialog);
      SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Looked up again for each control, since creating one runs window procedures that may change
    // the font or destroy the dialog.
    if (const DialogInfo* i = InfoOf(dialog); i && i->font)
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(i->font), FALSE);
  }
  // An owner that is already disabled is left out, so that closing this dialog doesn't enable a
  // window someone else disabled. It is recorded twice: in DialogInfo for EndDialog, and in the
  // out parameter for when the dialog is gone without EndDialog.
  if (modal && owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    *ownerToEnable = owner;
    info->ownerToEnable = owner;
  }
  const HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // A nonzero answer asks for the focus to go to the first tab stop; zero means the procedure has
  // placed it itself.
  const LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(dialog)) return nullptr;
  if (setFocus && first && IsWindow(first)) FocusControl(first);
  // Fetched again because the procedure has run. If it called EndDialog the window stays hidden; a
  // modeless dialog also stays hidden when its template lacks WS_VISIBLE.
  info = InfoOf(dialog);
  const bool ended = info && info->ended;
  if (!ended && (modal || (t.style & WS_VISIBLE))) ShowWindow(dialog, SW_SHOWNORMAL);
  return IsWindow(dialog) ? dialog : nullptr;
}

// A destroyed dialog counts as ended, so loops waiting on it finish.
bool Ended(HWND dialog) {
  const DialogInfo* info = InfoOf(dialog);
  return !info || info->ended;
}

// Dispatches what is queued until the dialog has ended or nothing is left.
void PumpDialog(HWND dialog) {
  MSG msg;
  // The bound stops a queue that keeps refilling itself from holding the loop forever. Returning
  // therefore doesn't prove the dialog has ended; the caller checks Ended.
  for (size_t guard = 0; guard < 1000000 && !Ended(dialog); ++guard) {
    // No window filter: messages of the thread's other windows are taken too, and dispatched below
    // when IsDialogMessageW declines them.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      // Left for the application's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// The result points into *out, so *out must outlive its use. The caller gives no length: the
// memory must hold the 12-byte header and as many bytes as the header's size field says.
const platform::DialogTemplate* AsTemplate(const DLGTEMPLATE* data,
                                           std::optional<platform::DialogTemplate>* out) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(data);
  if (std::memcmp(bytes, kMagic, 4) != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Low byte first: 2C 01 00 00 is 300. The top byte is widened before its shift so that it can't
  // run into the sign bit of an int.
  const DWORD size = static_cast<DWORD>(bytes[8] | (bytes[9] << 8) | (bytes[10] << 16)) |
                     (static_cast<DWORD>(bytes[11]) << 24);
  if (size < kHeaderSize) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  *out = platform::ParseDialogTemplate(std::span<const BYTE>(bytes, size));
  if (!*out) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return &**out;
}

}  // namespace

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam) {
  std::optional<platform::DialogTemplate> parsed;
  const platform::DialogTemplate* t = AsTemplate(dialogTemplate, &parsed);
  return t ? platform::CreateDialogFromTemplate(instance, *t, parent, dialogProc, initParam) : nullptr;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam) {
  const auto t =
      platform::LoadDialogTemplate(instance, templateName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  return t ? platform::CreateDialogFromTemplate(instance, *t, parent, dialogProc, initParam) : nullptr;
}

// Returns -1 for an unusable template, with the last error set by AsTemplate. There is no resource
// name to pass on, hence the null.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam) {
  std::optional<platform::DialogTemplate> parsed;
  const platform::DialogTemplate* t = AsTemplate(dialogTemplate, &parsed);
  return t ? platform::RunModalDialog(instance, *t, nullptr, owner, dialogProc, initParam) : -1;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam) {
  // Asks for the neutral language; LoadDialogTemplate falls back to a search without a language.
  const auto t =
      platform::LoadDialogTemplate(instance, templateName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  return t ? platform::RunModalDialog(instance, *t, templateName, owner, dialogProc, initParam) : -1;
}

// Records the result and hides the window but doesn't destroy it: RunModalDialog still has to read
// the result. A modeless dialog ended this way stays alive until something destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogInfo* info = InfoOf(dialog);
  if (!info) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->ended = true;
  info->result = result;
  // The owner comes back before the dialog goes, so that it is activated in its place.
  if (const HWND owner = info->ownerToEnable) {
    // Cleared first so that a second EndDialog doesn't enable the owner again.
    info->ownerToEnable = nullptr;
    if (IsWindow(owner)) EnableWindow(owner, TRUE);
  }
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// Window procedure of the dialog class. WM_NCCREATE sets up the state; later messages go to the
// dialog procedure, and those it doesn't handle reach DefaultDialogMessage.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    try {
      SetWindowLongPtrW(dialog, kInfoOffset, reinterpret_cast<LONG_PTR>(new DialogInfo));
    } catch (const std::bad_alloc&) {
      // FALSE from WM_NCCREATE makes CreateWindowExW fail, so no dialog exists without its state.
      return FALSE;
    }
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (create && create->lpCreateParams) {
      // Code that creates a WC_DIALOG window itself must pass either null or a CreateParams as the
      // creation parameter. The procedure is stored here so that it already sees the following
      // creation messages.
      const auto* params = static_cast<const CreateParams*>(create->lpCreateParams);
      SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(params->proc));
    }
    return DefWindowProcW(dialog, message, wParam, lParam);
  }
  if (const auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC))) {
    // Cleared so that a procedure that returns TRUE without setting a result answers 0, not a
    // value left from an earlier message.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR handled = proc(dialog, message, wParam, lParam);
    if (ReturnsDirectly(message)) {
      // Zero is a real answer for WM_INITDIALOG, but for a colour message it means the default
      // brush is wanted, so that one falls through.
      if (handled || message == WM_INITDIALOG) return handled;
    } else if (handled) {
      return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
    }
    // The procedure may have destroyed the window, and its state with it; default handling has
    // nothing left to work on.
    if (!IsWindow(dialog)) return 0;
  } else if (message == WM_INITDIALOG) {
    return TRUE;
  }
  return DefaultDialogMessage(dialog, message, wParam, lParam);
}

// TRUE means the message was dealt with here, dispatched or used as a dialog key, and the caller
// must not dispatch it again. FALSE leaves it to the caller, as for windows outside this dialog.
BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (!msg || !InfoOf(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  const WPARAM key = msg->wParam;
  const bool navigation = key == static_cast<WPARAM>(VK_TAB) || key == static_cast<WPARAM>(VK_RETURN) ||
                          key == static_cast<WPARAM>(VK_ESCAPE);
  // These codes overlap with characters: VK_LEFT is 0x25, which in WM_CHAR is '%'. Tab, Enter and
  // Escape have the same value as key and as character.
  const bool arrow = key == static_cast<WPARAM>(VK_LEFT) || key == static_cast<WPARAM>(VK_RIGHT) ||
                     key == static_cast<WPARAM>(VK_UP) || key == static_cast<WPARAM>(VK_DOWN);
  if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && (navigation || arrow)) {
    // The control is asked with the actual message, so it can decide key by key. A multi-line edit
    // can claim Enter this way.
    const LRESULT code =
        msg->hwnd == dialog ? 0 : SendMessageW(msg->hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg));
    const bool wanted = (code & DLGC_WANTALLKEYS) || (key == static_cast<WPARAM>(VK_TAB) && (code & DLGC_WANTTAB)) ||
                        (arrow && (code & DLGC_WANTARROWS));
    // A character code that happens to equal an arrow's key code is a character.
    if (!wanted && !(arrow && msg->message == WM_CHAR)) {
      // The action belongs to the key press; a matching WM_CHAR is swallowed without a second
      // action.
      if (msg->message == WM_KEYDOWN) platform::HandleDialogKey(dialog, msg->hwnd, static_cast<int>(key));
      return TRUE;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// Accepts spaces, a sign if isSigned, digits and spaces, and nothing else. Failure and a real zero
// both return 0; translated tells them apart.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buffer[64];
  const UINT n = GetDlgItemTextW(dialog, id, buffer, 64);
  // A text that fills the buffer is longer than any number.
  if (n == 0 || n >= 63) return 0;
  size_t i = 0;
  while (i < n && buffer[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < n && (buffer[i] == u'-' || buffer[i] == u'+')) negative = buffer[i++] == u'-';
  const size_t digitsStart = i;
  unsigned long long value = 0;
  for (; i < n && buffer[i] >= u'0' && buffer[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<unsigned>(buffer[i] - u'0');
    // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // 64 bits can't overflow.
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (i == digitsStart) return 0;
  while (i < n && buffer[i] == u' ') ++i;
  if (i != n) return 0;
  if (isSigned) {
    // The negative side reaches one further: "-2147483648" passes while "2147483648" is refused.
    const unsigned long long limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (value > limit) return 0;
  }
  if (translated) *translated = TRUE;
  const long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  // A negative number comes back as its 32-bit pattern: "-5" gives 0xFFFFFFFB, which the caller
  // casts to int.
  return static_cast<UINT>(signedValue);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // long long holds both readings: 0xFFFFFFFF is written as "-1" if signed and as "4294967295" if
  // not.
  const long long number = isSigned ? static_cast<long long>(static_cast<INT>(value)) : value;
  std::u16string text;
  for (char c : std::to_string(number)) text.push_back(static_cast<char16_t>(c));
  return SetDlgItemTextW(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND button = GetDlgItem(dialog, id);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  const HWND button = GetDlgItem(dialog, id);
  // A missing button gives 0, the same as BST_UNCHECKED.
  return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

// Works on the ids of the direct children, both ends included, whatever kind of control they are.
// A checkId outside the range clears the whole group.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  for (HWND child : ChildrenOf(dialog)) {
    const int id = GetDlgCtrlID(child);
    if (id >= firstId && id <= lastId)
      SendMessageW(child, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

namespace {

// The next candidate after (or before) control among the list, round the end.
HWND NextAmong(const std::vector<HWND>& candidates, const std::vector<HWND>& order, HWND control,
               bool previous) {
  // With no candidate the control itself comes back, which may be null.
  if (candidates.empty()) return control;
  auto at = std::find(order.begin(), order.end(), control);
  if (!control || at == order.end()) return previous ? candidates.back() : candidates.front();
  const size_t start = static_cast<size_t>(at - order.begin());
  // Walks the full order, since control itself need not be a candidate. With order A B C D,
  // candidates A and D, and control B, next skips C and gives D; previous gives index (1 + 4 - 1)
  // % 4 = 0, A. The last step returns to control. Adding order.size() keeps the unsigned
  // subtraction from wrapping.
  for (size_t step = 1; step <= order.size(); ++step) {
    const size_t i = previous ? (start + order.size() - step) % order.size() : (start + step) % order.size();
    if (std::find(candidates.begin(), candidates.end(), order[i]) != candidates.end()) return order[i];
  }
  return control;
}

}  // namespace

// A null control, or one that isn't a direct child, gives the first stop, or the last when going
// backwards. With no tab stop at all the control passed in is returned.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const std::vector<HWND> children = ChildrenOf(dialog);
  std::vector<HWND> stops;
  for (HWND child : children) {
    if ((StyleOf(child) & WS_TABSTOP) && CanTakeFocus(child)) stops.push_back(child);
  }
  return NextAmong(stops, children, control, previous);
}

// A group runs from a child with WS_GROUP up to the next one that has it. With A and D marked
// among A B C D, C belongs to A B C and its next item is A. WS_TABSTOP plays no part, so arrows
// reach radio buttons that Tab skips.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const std::vector<HWND> children = ChildrenOf(dialog);
  auto at = std::find(children.begin(), children.end(), control);
  if (at == children.end()) return GetNextDlgTabItem(dialog, nullptr, previous);
  auto start = at;
  while (start != children.begin() && !(StyleOf(*start) & WS_GROUP)) --start;
  auto end = start + 1;
  while (end != children.end() && !(StyleOf(*end) & WS_GROUP)) ++end;
  const std::vector<HWND> group(start, end);
  std::vector<HWND> candidates;
  for (HWND h : group) {
    if (CanTakeFocus(h)) candidates.push_back(h);
  }
  return NextAmong(candidates, group, control, previous);
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// Each edge is rounded on its own.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect || !IsWindow(dialog)) return FALSE;
  rect->left = MulDiv(rect->left, platform::kDialogBaseUnitX, 4);
  rect->right = MulDiv(rect->right, platform::kDialogBaseUnitX, 4);
  rect->top = MulDiv(rect->top, platform::kDialogBaseUnitY, 8);
  rect->bottom = MulDiv(rect->bottom, platform::kDialogBaseUnitY, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  return static_cast<LONG>(MAKELPARAM(platform::kDialogBaseUnitX, platform::kDialogBaseUnitY));
}

namespace platform {

// Writes the fields in the order ParseDialogTemplate reads them; a change of layout has to be made
// in both. Throws std::length_error when a count or size doesn't fit its field.
std::vector<BYTE> SerializeDialogTemplate(const DialogTemplate& t) {
  if (t.items.size() > 0xFFFF) throw std::length_error("dialog template with more than 65535 controls");
  Writer w;
  for (BYTE b : kMagic) w.bytes().push_back(b);
  w.U16(kVersion);
  w.U16(static_cast<WORD>(t.items.size()));
  w.U32(0);  // the total size, patched below
  w.U32(t.style);
  w.U32(t.exStyle);
  w.Rect(t.rect);
  w.U16(t.pointSize);
  w.Text(t.title);
  w.Text(t.faceName);
  for (const DialogItemTemplate& item : t.items) {
    w.U32(static_cast<DWORD>(item.id));
    w.U32(item.style);
    w.U32(item.exStyle);
    w.Rect(item.rect);
    w.Text(item.className);
    w.Text(item.text);
  }
  if (w.bytes().size() > std::numeric_limits<DWORD>::max())
    throw std::length_error("dialog template too large");
  // Offset 8 follows the magic, version and count. The total includes the header itself.
  w.PatchU32(8, static_cast<DWORD>(w.bytes().size()));
  // bytes() returns a reference to the member, so without the move the whole buffer would be
  // copied.
  return std::move(w.bytes());
}

// All or nothing: a wrong version, a short read or leftover bytes give no template.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const BYTE> data) {
  if (data.size() < kHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), data.begin()))
    return std::nullopt;
  Reader r(data);
  r.Skip(4);
  if (r.U16() != kVersion) return std::nullopt;
  const size_t count = r.U16();
  // The stored size must equal the span's length exactly, so both cut-off and padded data are
  // refused.
  if (r.U32() != data.size()) return std::nullopt;
  DialogTemplate t;
  t.style = r.U32();
  t.exStyle = r.U32();
  t.rect = r.Rect();
  t.pointSize = r.U16();
  t.title = r.Text();
  t.faceName = r.Text();
  if (!r.ok()) return std::nullopt;
  // Each control takes at least 24 bytes: a count beyond what is left is damage, not a
  // reason to reserve memory.
  constexpr size_t kMinItemSize = 24;
  // The minimum is 12 bytes for id and styles, 8 for the rectangle and 4 for two empty texts. In
  // 100 bytes there can be at most 4 controls.
  if (count > data.size() / kMinItemSize) return std::nullopt;
  t.items.reserve(count);
  for (size_t i = 0; i < count && r.ok(); ++i) {
    DialogItemTemplate item;
    item.id = static_cast<int>(r.U32());
    item.style = r.U32();
    item.exStyle = r.U32();
    item.rect = r.Rect();
    item.className = r.Text();
    item.text = r.Text();
    // A control can't be created without a class name. A read that ran out of data also ends here,
    // as Text then returns an empty string.
    if (item.className.empty()) return std::nullopt;
    t.items.push_back(std::move(item));
  }
  if (!r.ok() || !r.AtEnd()) return std::nullopt;
  return t;
}

void RegisterDialogTemplate(HMODULE module, LPCWSTR name, LANGID language,
                            const DialogTemplate& dialogTemplate) {
  const std::vector<BYTE> bytes = SerializeDialogTemplate(dialogTemplate);
  RegisterResource(module, RT_DIALOG, name, language, bytes);
}

// Tries the requested language first, then a search without one. The two calls take type and name
// in opposite order.
std::optional<DialogTemplate> LoadDialogTemplate(HMODULE module, LPCWSTR name, LANGID language) {
  HRSRC resource = FindResourceExW(module, RT_DIALOG, name, language);
  if (!resource) resource = FindResourceW(module, name, RT_DIALOG);
  if (!resource) return std::nullopt;
  const void* data = LockResource(LoadResource(module, resource));
  const DWORD size = SizeofResource(module, resource);
  if (!data) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  // The resource's size has to match the total in the template's header, so padding after the
  // template makes it invalid.
  auto parsed = ParseDialogTemplate(std::span<const BYTE>(static_cast<const BYTE*>(data), size));
  if (!parsed) SetLastError(ERROR_INVALID_DATA);
  return parsed;
}

// Size is converted apart from position, so equal controls get equal pixel sizes wherever they
// stand. With a horizontal base unit of 6, x 1 and cx 5 give left 2 and width 8, while converting
// the edges 1 and 6 would give 2 and 9, width 7. Negative sizes become 0.
RECT DialogRectToPixels(const DialogRect& rect) {
  const LONG left = MulDiv(rect.x, kDialogBaseUnitX, 4);
  const LONG top = MulDiv(rect.y, kDialogBaseUnitY, 8);
  const LONG width = std::max<LONG>(MulDiv(rect.cx, kDialogBaseUnitX, 4), 0);
  const LONG height = std::max<LONG>(MulDiv(rect.cy, kDialogBaseUnitY, 8), 0);
  return {left, top, left + width, top + height};
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND parent,
                              DLGPROC dialogProc, LPARAM initParam) {
  // Needed for the call alone: with modal false it stays null, and no owner is disabled.
  HWND ownerToEnable = nullptr;
  return CreateDialogWindow(instance, dialogTemplate, parent, dialogProc, initParam, false, &ownerToEnable);
}

// Returns -1 if the dialog can't be created. Otherwise it handles the queued messages and passes a
// request and a callback to ScriptModalDialog, whose return value is the result.
INT_PTR RunModalDialog(HINSTANCE instance, const DialogTemplate& dialogTemplate, LPCWSTR templateName,
                       HWND owner, DLGPROC dialogProc, LPARAM initParam) {
  HWND ownerToEnable = nullptr;
  const HWND dialog =
      CreateDialogWindow(instance, dialogTemplate, owner, dialogProc, initParam, true, &ownerToEnable);
  // Covers the ways out that bypass EndDialog, such as a dialog destroyed by its own procedure. If
  // EndDialog already enabled the owner this does nothing.
  auto enableOwner = [&] {
    if (ownerToEnable && IsWindow(ownerToEnable) && !IsWindowEnabled(ownerToEnable))
      EnableWindow(ownerToEnable, TRUE);
    ownerToEnable = nullptr;
  };
  if (!dialog) {
    enableOwner();
    return -1;
  }
  DialogRequest request;
  request.dialog = dialog;
  request.owner = GetWindow(dialog, GW_OWNER);
  // An integer name is a small number in a pointer's place and must not be read as a string.
  if (templateName && IS_INTRESOURCE(templateName))
    request.templateId = static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName));
  else if (templateName)
    request.templateName = templateName;
  request.title = dialogTemplate.title;

  // Ended early (in WM_INITDIALOG) or destroyed: what EndDialog said, else Cancel.
  INT_PTR result = IDCANCEL;
  // Gives the dialog a last chance to end: pump, send Cancel if it is still open, pump again. The
  // result is read before DestroyWindow frees the DialogInfo, and the owner is enabled before the
  // window goes. It captures locals by reference, so it must run before RunModalDialog returns.
  auto conclude = [&]() -> INT_PTR {
    PumpDialog(dialog);
    if (!Ended(dialog)) {
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      PumpDialog(dialog);
    }
    if (const DialogInfo* info = InfoOf(dialog); info && info->ended) result = info->result;
    enableOwner();
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
  };
  if (const DialogInfo* info = InfoOf(dialog); info && info->ended) {
    // Ended in WM_INITDIALOG: never shown, nothing for the script to do.
    result = info->result;
    enableOwner();
    DestroyWindow(dialog);
    // The window is already gone, so the request carries none and the callback returns its own
    // copy of the result.
    request.dialog = nullptr;
    return ScriptModalDialog(request, [result] { return result; });
  }
  // Work queued during creation is done before the request is handed over. If the dialog ends
  // here, the pump in conclude returns at once.
  PumpDialog(dialog);
  return ScriptModalDialog(request, conclude);
}

// Called for each dialog created, so finding the class already registered counts as success.
bool RegisterDialogClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DefDlgProcW;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = SysBrush(COLOR_BTNFACE);
  wc.lpszClassName = WC_DIALOG;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// True means the key was used up, even when nothing could be done with it, such as Escape with a
// disabled Cancel button.
bool HandleDialogKey(HWND dialog, HWND from, int key) {
  if (!InfoOf(dialog)) return false;
  switch (key) {
    case VK_TAB:
      // GetKeyState sets the top bit while a key is down, which makes the value negative; Shift
      // thus turns the direction.
      SendMessageW(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
      return true;
    case VK_RETURN: {
      // A focused push button is pressed itself; otherwise the default button, or IDOK.
      HWND button = from && (DialogCode(from) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? from : nullptr;
      if (!button) button = DefaultButton(dialog);
      // A disabled button swallows Enter, so the command isn't sent under its id.
      if (button && !IsWindowEnabled(button)) return true;
      const int id = button ? GetDlgCtrlID(button) : IDOK;
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      return true;
    }
    case VK_ESCAPE: {
      const HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return true;
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      // Through the group; a radio button reached is clicked, as a person's arrow key does.
      if (!from || !IsChild(dialog, from)) return false;
      const HWND next = GetNextDlgGroupItem(dialog, from, key == VK_LEFT || key == VK_UP);
      // Alone in its group: the key is used up, and the radio button isn't clicked again.
      if (!next || next == from) return true;
      FocusControl(next);
      // Moving the focus runs the program's code, which may have destroyed the control.
      if (IsWindow(next) && (DialogCode(next) & DLGC_RADIOBUTTON)) SendMessageW(next, BM_CLICK, 0, 0);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace platform
