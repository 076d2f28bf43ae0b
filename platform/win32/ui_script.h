// The script that answers what would wait for a person: message boxes, popup menus, file
// dialogs and modal dialogs. A test (or the kymora program) installs one; everything shown is
// recorded with its texts, items or filters and the answer it got. With no script a message
// box answers its default button, and a menu, a file dialog or a modal dialog is cancelled.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/window.h"

namespace platform {

enum class UiKind { kMessageBox, kPopupMenu, kOpenFileDialog, kSaveFileDialog, kDialog };

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  WORD languageId = 0;
};

// A menu as the menu layer hands it over: texts as shown (with their '&'), flags decoded.
struct PopupMenuItem {
  UINT id = 0;  // the command; 0 for separators and submenus
  std::u16string text;
  bool separator = false;
  bool grayed = false;  // grayed or disabled: cannot be chosen
  bool checked = false;
  bool ownerDraw = false;
  ULONG_PTR itemData = 0;
  std::vector<PopupMenuItem> submenu;
};

struct PopupMenuRequest {
  HWND owner = nullptr;
  HMENU menu = nullptr;
  POINT point{};   // screen coordinates
  UINT flags = 0;  // the TPM_ flags of the call
  std::optional<RECT> exclude;  // TrackPopupMenuEx's rectangle to keep clear
  std::vector<PopupMenuItem> items;
};

struct PopupMenuAnswer {
  UINT command = 0;  // 0 closes the menu without a choice
  // Where the cursor is when the menu closes; with closingClick, a WM_LBUTTONDOWN for the
  // window under it stays in the queue, as when a click outside closes a menu.
  std::optional<POINT> cursorAt;
  bool closingClick = false;
};

struct FileFilter {
  std::u16string name;     // "Nex Files (*.nex)"
  std::u16string pattern;  // "*.nex"
};

struct FileDialogRequest {
  HWND owner = nullptr;
  std::u16string title;
  std::vector<FileFilter> filters;
  DWORD filterIndex = 0;  // 1-based, as the caller asked
  std::u16string initialDir;
  std::u16string initialFile;
  std::u16string defaultExt;
  DWORD flags = 0;
};

struct FileDialogAnswer {
  // A relative path is taken from the initial directory; a name without an extension gets the
  // default extension.
  std::u16string path;
  DWORD filterIndex = 0;  // 0 keeps the caller's
};

// A modal dialog as the dialog manager hands it over, after WM_INITDIALOG.
struct DialogRequest {
  HWND dialog = nullptr;  // live while the script runs
  HWND owner = nullptr;
  UINT templateId = 0;  // the resource number; 0 for a template named by text or in memory
  std::u16string templateName;  // a resource name given as text
  std::u16string title;
};

// Each member left empty gives the answer of a missing script.
struct UiScript {
  // The button pressed (IDOK, IDNO, ...); 0, or a button the box does not have, presses the
  // default button.
  std::function<int(const MessageBoxRequest&)> messageBox;
  // A command that is not an item that can be chosen (enabled, not a separator or submenu)
  // closes the menu without a choice.
  std::function<PopupMenuAnswer(const PopupMenuRequest&)> popupMenu;
  // nullopt cancels. The kind tells an open dialog from a save dialog.
  std::function<std::optional<FileDialogAnswer>(UiKind, const FileDialogRequest&)> fileDialog;
  // Works the live dialog with ordinary messages (texts, checks, selections, WM_CHAR, button
  // clicks) as a person would. When it returns with the dialog not ended, the dialog gets
  // Cancel (WM_COMMAND IDCANCEL), and is ended with IDCANCEL if that does not end it either;
  // a missing script does the same.
  std::function<void(const DialogRequest&)> dialog;
};

// Replaces the script (an empty UiScript is no script).
void SetUiScript(UiScript script);
void ClearUiScript();

// ScopedUiScript: a script for one scope; the previous one comes back afterwards.
class ScopedUiScript {
 public:
  explicit ScopedUiScript(UiScript script);
  ~ScopedUiScript();
  ScopedUiScript(const ScopedUiScript&) = delete;
  ScopedUiScript& operator=(const ScopedUiScript&) = delete;

 private:
  UiScript previous_;
};

struct UiRecord {
  UiKind kind = UiKind::kMessageBox;
  MessageBoxRequest messageBox;  // kMessageBox
  PopupMenuRequest popupMenu;    // kPopupMenu
  FileDialogRequest fileDialog;  // the file dialogs
  DialogRequest dialog;          // kDialog
  // The button, the command (0 none), IDOK/IDCANCEL for a file dialog, or a modal dialog's
  // result.
  int answer = 0;
  std::u16string path;  // the file chosen
};

// Everything shown since the start or the last clear, oldest first.
std::vector<UiRecord> UiRecords();
void ClearUiRecords();
void ClearUiRecords(UiKind kind);

// The menu layer's TrackPopupMenu(Ex) calls this: records the menu, asks the script, moves the
// cursor and queues the closing click as answered, and returns the command chosen or 0.
UINT ScriptPopupMenuChoice(const PopupMenuRequest& request);

// For dialog.cpp: records the dialog, runs the script's dialog member (if any, and if the
// request has a dialog: one that ended in WM_INITDIALOG has none), then `conclude`, which
// ends the dialog as described above and answers its result; the record gets that answer.
INT_PTR ScriptModalDialog(const DialogRequest& request, const std::function<INT_PTR()>& conclude);

// For message_box.cpp: asks the script, records the box and returns the button pressed.
int ScriptMessageBoxAnswer(const MessageBoxRequest& request, int defaultAnswer,
                           const std::vector<int>& buttons);

}  // namespace platform

// File dialogs.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// CommDlgExtendedError codes.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of name and pattern, each NUL-terminated, then an empty one
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;  // in: the initial file name; out: the path chosen
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
// The size of the structure without its last three members, which older callers pass.
constexpr DWORD OPENFILENAME_SIZE_VERSION_400W = offsetof(OPENFILENAMEW, pvReserved);

// Ask the script. FALSE when cancelled or refused: a path that does not exist under
// OFN_FILEMUSTEXIST or OFN_PATHMUSTEXIST, a save over an existing file under
// OFN_OVERWRITEPROMPT that the (scripted) confirmation box answers No, or a path too long for
// lpstrFile (FNERR_BUFFERTOOSMALL, with the length needed in lpstrFile[0]).
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
// The reason the last file dialog answered FALSE; 0 when it was cancelled or succeeded.
DWORD CommDlgExtendedError();
