/*
 * Runs a template dialog modally through Execute or modelessly through Create; both load the
 * template if needed and hand the dialog manager StdDlgProc. While the window is being made, a
 * thread-local pointer names the object waiting for it, and StdDlgProc gives that object the
 * handle and subclasses the window, so later messages reach its response table. WM_INITDIALOG then
 * sets up the controls and transfers data in, and CloseWindow transfers it out before the dialog
 * ends.
 */
#include "platform/owl/dialog.h"

#include "platform/win32/controls.h"
#include "platform/win32/message_box.h"

namespace {

// The dialog object whose window the dialog manager is making: bound to the first window that
// reaches StdDlgProc without an object.
thread_local TDialog* creatingDialog = nullptr;

// Puts the previous pointer back on every exit, exceptions included, so a dialog started while
// another is still waiting for its window does not lose the outer one's place.
class CreatingScope {
 public:
  explicit CreatingScope(TDialog* dialog) : previous_(creatingDialog) { creatingDialog = dialog; }
  ~CreatingScope() { creatingDialog = previous_; }
  CreatingScope(const CreatingScope&) = delete;
  CreatingScope& operator=(const CreatingScope&) = delete;

 private:
  TDialog* previous_;
};

}  // namespace

// TDialogRes

TDialogRes::TDialogRes(HINSTANCE instance, TResId id, LANGID language)
    : id_(std::move(id)), template_(platform::LoadDialogTemplate(instance, id_, language)) {}

// TDialog

DEFINE_RESPONSE_TABLE1(TDialog, TWindow)
  EV_WM_INITDIALOG,
  EV_WM_CLOSE,
  EV_COMMAND(IDOK, CmOk),
  EV_COMMAND(IDCANCEL, CmCancel),
END_RESPONSE_TABLE;

TDialog::TDialog(TWindow* parent, TResId resId, TModule* module)
    : TWindow(parent, nullptr, module), resId_(std::move(resId)) {
  DisableAutoCreate();
  Attr.Style = WS_POPUP;
}

TDialog::TDialog(TWindow* parent, const TDialogRes& resource, TModule* module)
    : TWindow(parent, nullptr, module), resId_(resource.GetResId()) {
  DisableAutoCreate();
  Attr.Style = WS_POPUP;
  if (const platform::DialogTemplate* t = resource.GetTemplate()) template_ = *t;
}

TDialog::~TDialog() = default;

bool TDialog::LoadTemplate() {
  // A template copied from a TDialogRes or loaded by an earlier run is reused.
  if (template_) return true;
  TModule* module = GetModule();
  template_ = platform::LoadDialogTemplate(module ? module->GetHandle() : nullptr, resId_,
                                           MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  return template_.has_value();
}

INT_PTR TDialog::StdDlgProc(HWND dialog, UINT, WPARAM, LPARAM) {
  if (creatingDialog && !creatingDialog->GetHandle() && !::GetWindowPtr(dialog)) {
    TDialog* object = creatingDialog;
    // Cleared before binding, so that no other window whose messages arrive meanwhile can claim
    // the same object.
    creatingDialog = nullptr;
    object->SetHandle(dialog);
    // From here on the object's response table sees the dialog's messages first; the dialog
    // manager (DefDlgProcW, which asks this procedure again) is the default processing.
    object->SubclassWindowFunction();
  }
  return FALSE;
}

int TDialog::Execute() {
  if (GetHandle()) throw TXWindow(this, u"The dialog is already running");
  if (!LoadTemplate()) throw TXWindow(this, u"The dialog template could not be found");
  TModule* module = GetModule();
  SetFlag(wfModalWindow);
  INT_PTR result;
  {
    CreatingScope scope(this);
    result = platform::RunModalDialog(module ? module->GetHandle() : nullptr, *template_, resId_,
                                      GetParentH(), &StdDlgProc, 0);
  }
  // Cleared ahead of both throws below, so neither leaves the object marked as modal.
  ClearFlag(wfModalWindow);
  // Comes before the -1 test, so a handler's own exception reaches the caller instead of the
  // general creation failure.
  platform::ResumeThrow();
  if (result == -1) throw TXWindow(this, u"The dialog could not be created");
  return static_cast<int>(result);
}

bool TDialog::Create() {
  if (GetHandle()) return true;
  if (!LoadTemplate()) return false;
  TModule* module = GetModule();
  HWND dialog;
  {
    CreatingScope scope(this);
    dialog = platform::CreateDialogFromTemplate(module ? module->GetHandle() : nullptr, *template_,
                                                GetParentH(), &StdDlgProc, 0);
  }
  // A window that StdDlgProc did not bind to this object counts as a failure too.
  return dialog && GetHandle() == dialog;
}

void TDialog::SetupWindow() { TWindow::SetupWindow(); }

void TDialog::Destroy(int retVal) {
  // EndDialog makes the modal run return retVal, which Execute then answers.
  if (IsModal() && GetHandle()) {
    ::EndDialog(GetHandle(), retVal);
    return;
  }
  TWindow::Destroy(retVal);
}

void TDialog::CloseWindow(int retVal) {
  if (!CanClose()) return;
  // The controls must still exist here, so the transfer precedes Destroy; a CanClose refusal above
  // leaves the data untouched.
  TransferData(tdGetData);
  Destroy(retVal);
}

void TDialog::CmOk() { CloseWindow(IDOK); }

void TDialog::CmCancel() { Destroy(IDCANCEL); }

bool TDialog::EvInitDialog(HWND) {
  try {
    PerformSetupAndTransfer();
  } catch (...) {
    // A dialog that cannot be set up is not shown; the failure reaches Execute's caller.
    if (GetHandle()) ::EndDialog(GetHandle(), IDCANCEL);
    throw;
  }
  return true;
}

void TDialog::EvClose() { DefaultProcessing(); }
