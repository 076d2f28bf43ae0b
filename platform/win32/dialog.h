// Dialog templates as resource data, the dialog class and its manager (default button, tab
// order, keys), modeless and modal dialogs; a modal dialog is answered by the UI script
// (ui_script.h). OWL's TDialog and the module's dialogs run on this.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/message_box.h"  // IDOK, IDCANCEL, ...
#include "platform/win32/resources.h"
#include "platform/win32/window.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The dialog class; its windows keep DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER in their
// window data, as on Windows.
inline constexpr LPCWSTR WC_DIALOG = u"#32770";
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 32;

// Dialog styles (in the template's style, beside the WS_ ones).
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Dialog messages.
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// The id of controls that are never asked for.
constexpr int IDC_STATIC = -1;

// A template that is not one: damaged or truncated bytes.
constexpr DWORD ERROR_INVALID_DATA = 13;

// The bytes RegisterDialogTemplate stores (platform::SerializeDialogTemplate); their size is
// in their header, so the Indirect functions read no further than it says.
struct DLGTEMPLATE;

// Modeless: the dialog is shown when its template has WS_VISIBLE. Null when the template is
// damaged (ERROR_INVALID_DATA), not found, or a control cannot be created (unless
// DS_NOFAILCREATE).
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam);
// Modal: the owner's top-level window is disabled while the dialog runs; the UI script
// answers it. The EndDialog result, or -1 when the dialog could not be created.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam);
// Ends a modal dialog's loop with the result (a modeless dialog is only hidden).
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog class's procedure: asks the dialog procedure first, then the dialog manager's
// defaults (WM_CLOSE presses Cancel, the default button, focus on activation, fonts).
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Tab, Enter, Escape, and the arrows for controls that do not want them, for the dialog's
// controls; dispatches the message otherwise. FALSE for a message that is not for the dialog
// or one of its descendants.
BOOL IsDialogMessageW(HWND dialog, MSG* msg);

// GetDlgItemInt(): decimal, spaces around it allowed, a sign when isSigned; anything else, or
// a value out of range, answers 0 with *translated FALSE.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other buttons with ids from first to last.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
// The next (or previous) visible, enabled WS_TABSTOP child after control, round the end; the
// first (or last) one for a null control.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The same within the control's group (from a WS_GROUP child to the next).
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels with the fixed base units below.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units: horizontal in the low word, vertical in the high word.
LONG GetDialogBaseUnits();

namespace platform {

// Dialog base units, the same for every dialog font: a horizontal dialog unit is a quarter of
// 6 pixels and a vertical one an eighth of 13 (the average character of the 8-point dialog
// font at 96 dots per inch), rounded to the nearest pixel.
constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 13;

// A rectangle in dialog units: position and size.
struct DialogRect {
  SHORT x = 0;
  SHORT y = 0;
  SHORT cx = 0;
  SHORT cy = 0;
  friend bool operator==(const DialogRect&, const DialogRect&) = default;
};

struct DialogItemTemplate {
  int id = 0;                // IDC_STATIC for controls that are never asked for
  std::u16string className;  // "Button", "Edit", ... or any registered class
  std::u16string text;
  // WS_CHILD | WS_VISIBLE are added, as resource scripts add them; a control that starts
  // hidden is hidden in WM_INITDIALOG.
  DWORD style = 0;
  DWORD exStyle = 0;
  DialogRect rect;
  friend bool operator==(const DialogItemTemplate&, const DialogItemTemplate&) = default;
};

struct DialogTemplate {
  DWORD style = 0;  // WS_ and DS_ styles; WS_VISIBLE shows a modeless dialog
  DWORD exStyle = 0;
  DialogRect rect;  // the client area; the position is relative to the owner's client area
  std::u16string title;
  WORD pointSize = 0;  // 0: no font of its own
  std::u16string faceName;
  std::vector<DialogItemTemplate> items;  // in tab and z-order
  friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;
};

// The resource bytes of a template. Throws std::length_error for more than 65535 controls
// or a text of more than 65535 units.
std::vector<BYTE> SerializeDialogTemplate(const DialogTemplate& dialogTemplate);
// Reads resource bytes back; nullopt for anything damaged, truncated or with bytes left over.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const BYTE> data);
// Registers the template as the module's RT_DIALOG resource `name` in that language.
void RegisterDialogTemplate(HMODULE module, LPCWSTR name, LANGID language,
                            const DialogTemplate& dialogTemplate);
// Loads the RT_DIALOG resource in that language, else in the language the system would
// choose (FindResourceW); nullopt with GetLastError set when there is none or it is damaged.
std::optional<DialogTemplate> LoadDialogTemplate(HMODULE module, LPCWSTR name, LANGID language);

// The template's pixels: a dialog rectangle through the base units.
RECT DialogRectToPixels(const DialogRect& rect);

// The dialog functions above on an already parsed template. templateName (a resource number
// or a text, may be null) is what the UI record shows.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND parent,
                              DLGPROC dialogProc, LPARAM initParam);
INT_PTR RunModalDialog(HINSTANCE instance, const DialogTemplate& dialogTemplate, LPCWSTR templateName,
                       HWND owner, DLGPROC dialogProc, LPARAM initParam);

// For the control classes: registers the dialog class; a key that belongs to the dialog
// manager (VK_TAB, VK_RETURN, VK_ESCAPE, and the arrows that move through a group) reaching
// control `from` of the dialog. False when dialog is not a dialog or the key is none of those.
bool RegisterDialogClass();
bool HandleDialogKey(HWND dialog, HWND from, int key);

}  // namespace platform
