// The window library's dialogs: TDialogRes loads a dialog template in a language, TDialog runs
// one modally (answered by the UI script) or modelessly, binds the control objects made as
// aliases of its template's controls, and closes on OK only when every child agrees (an edit's
// validator among them). The module's dialogs derive from TDialog.
#pragma once

#include <optional>

#include "platform/win32/dialog.h"
#include "platform/owl/window.h"

// EV_WM_INITDIALOG: bool EvInitDialog(HWND focus), true to give the focus to that control.
#define EV_WM_INITDIALOG \
  OWL_MSG_(WM_INITDIALOG, return self_.EvInitDialog(reinterpret_cast<HWND>(wp_)) ? TRUE : FALSE;)

// TDialogRes: a dialog template resource of a module in a language; when there is none in that
// language, the one the system would choose (FindResourceW's order). IsOK tells whether one
// was found and read.
class TDialogRes {
 public:
  TDialogRes(HINSTANCE instance, TResId id, LANGID language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));

  bool IsOK() const { return template_.has_value(); }
  const platform::DialogTemplate* GetTemplate() const { return template_ ? &*template_ : nullptr; }
  const TResId& GetResId() const { return id_; }

 private:
  TResId id_;
  std::optional<platform::DialogTemplate> template_;
};

// TDialog: a dialog from a template. Like every window with a parent object it is one of the
// parent's children (so it must go before its parent does), but it is never created with it.
class TDialog : virtual public TWindow {
 public:
  // The template is loaded from the module (GetModule's instance) when the dialog is run.
  TDialog(TWindow* parent, TResId resId, TModule* module = nullptr);
  // From a template already loaded (a copy is kept).
  TDialog(TWindow* parent, const TDialogRes& resource, TModule* module = nullptr);
  ~TDialog() override;

  // Runs the dialog modally: the UI script works it; answers the result it ended with (IDOK,
  // IDCANCEL, ...). Throws TXWindow when the template cannot be found or the dialog cannot
  // be made, and rethrows what a handler threw while it ran.
  virtual int Execute();
  // Modeless; shown when the template has WS_VISIBLE.
  bool Create() override;
  // Binds the control objects (aliases of the template's controls) to their windows.
  void SetupWindow() override;
  // A modal dialog ends with retVal; a modeless one is destroyed.
  void Destroy(int retVal = 0) override;
  // When CanClose agrees: takes the data from the controls (TransferData) and ends.
  void CloseWindow(int retVal = 0) override;

  // OK: CloseWindow(IDOK), so the children's CanClose (edits' validators) decide first.
  virtual void CmOk();
  // Cancel: ends with IDCANCEL, asking no one.
  virtual void CmCancel();
  // Sets the dialog up (SetupWindow, then the transfer to the controls).
  bool EvInitDialog(HWND hWndFocus);
  // The close box presses Cancel, as the dialog manager does.
  void EvClose();

  bool IsModal() const { return IsFlagSet(wfModalWindow); }
  HWND GetItemHandle(int childId) const { return GetDlgItem(childId); }
  const TResId& GetResId() const { return resId_; }

 private:
  bool LoadTemplate();
  static INT_PTR StdDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  TResId resId_;
  std::optional<platform::DialogTemplate> template_;

  DECLARE_RESPONSE_TABLE(TDialog);
};
