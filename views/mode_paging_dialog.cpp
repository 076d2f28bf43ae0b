/*
 * Runs the radio buttons and edits shared by the paging dialogs that offer all four modes.
 * SetupWindow loads the caller's record into the controls, a radio click moves the enabled state
 * to that mode's edit, CanClose checks a copy of the record, and CmOk writes the record itself.
 * ReadControls serves both of the last two, so what is checked and what is stored are read the
 * same way.
 */
#include "views/mode_paging_dialog.h"

#include "platform/win32/message_box.h"
#include "resources/module_dialogs.h"
#include "views/histogram_dialogs.h"

namespace Neuvane {

DEFINE_RESPONSE_TABLE1(ModePagingDialog, TDialog)
  EV_CHILD_NOTIFY(DialogId::kNoPagingRadio, BN_CLICKED, OnNoPaging),
  EV_CHILD_NOTIFY(DialogId::kBlocksPerPageRadio, BN_CLICKED, OnBlocksPerPage),
  EV_CHILD_NOTIFY(DialogId::kFixedDurationRadio, BN_CLICKED, OnFixedDuration),
  EV_CHILD_NOTIFY(DialogId::kStimulusEventsRadio, BN_CLICKED, OnStimulusEvents),
END_RESPONSE_TABLE;

// TWindow is a virtual base, so a dialog derived from this one has to initialize it itself; the
// initializer here is then skipped. The radios are listed in the order of PagingMode, because they
// are indexed by mode everywhere else.
ModePagingDialog::ModePagingDialog(TWindow* parent, TResId templateId, PagingSettings* settings,
                                   const PagingRefusals& refusals)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, templateId, nullptr),
      settings_(settings),
      refusals_(refusals),
      radios_{new TRadioButton(this, DialogId::kNoPagingRadio),
              new TRadioButton(this, DialogId::kBlocksPerPageRadio),
              new TRadioButton(this, DialogId::kFixedDurationRadio),
              new TRadioButton(this, DialogId::kStimulusEventsRadio)},
      blocksEdit_(new TEdit(this, DialogId::kBlocksPerPageEdit)),
      durationEdit_(new DoubleEdit(this, DialogId::kFixedDurationEdit)),
      sweepsEdit_(new TEdit(this, DialogId::kSweepsPerPageEdit)) {}

void ModePagingDialog::SetupWindow() {
  // The base has to run first: the controls need their windows before they can be checked, filled
  // or enabled.
  DialogBase::SetupWindow();
  // A mode outside 0 to 3 checks no radio, and EnableEdits then disables all three edits.
  for (int32_t mode = 0; mode < static_cast<int32_t>(radios_.size()); ++mode)
    radios_[static_cast<size_t>(mode)]->SetCheck(settings_->mode == mode ? BF_CHECKED
                                                                         : BF_UNCHECKED);
  blocksEdit_->SetText(DecimalText(settings_->blocksPerPage).c_str());
  sweepsEdit_->SetText(DecimalText(settings_->sweepsPerPage).c_str());
  durationEdit_->SetValue(settings_->fixedDuration);
  EnableEdits(settings_->mode);
}

void ModePagingDialog::EnableEdits(int32_t mode) {
  blocksEdit_->EnableWindow(mode == kPagingByBlocks);
  durationEdit_->EnableWindow(mode == kPagingByDuration);
  sweepsEdit_->EnableWindow(mode == kPagingByStimulus);
}

// Reads only the checked mode's edit, so text left in a disabled one is ignored. From a record
// with mode 1 and 4 blocks, choosing duration 2.5 gives mode 2 and fixedDuration 2.5, with
// blocksPerPage still 4. With no radio checked nothing changes.
void ModePagingDialog::ReadControls(PagingSettings& settings) const {
  if (radios_[kNoPaging]->IsChecked()) {
    settings.mode = kNoPaging;
  } else if (radios_[kPagingByBlocks]->IsChecked()) {
    settings.mode = kPagingByBlocks;
    settings.blocksPerPage = EditTextToInt(blocksEdit_->GetText());
  } else if (radios_[kPagingByDuration]->IsChecked()) {
    settings.mode = kPagingByDuration;
    settings.fixedDuration = durationEdit_->GetValue();
  } else if (radios_[kPagingByStimulus]->IsChecked()) {
    settings.mode = kPagingByStimulus;
    settings.sweepsPerPage = EditTextToInt(sweepsEdit_->GetText());
  }
}

void ModePagingDialog::Refuse(const char16_t* message) {
  MessageBoxW(GetHandle(), message, refusals_.caption, MB_OK | MB_ICONEXCLAMATION);
}

bool ModePagingDialog::CanClose() {
  if (!DialogBase::CanClose()) return false;
  // Checking a copy leaves the caller's values at hand to put back into a refused edit.
  PagingSettings read = *settings_;
  ReadControls(read);
  // Each range test is tied to its mode, since the other fields still hold the caller's values and
  // must not keep the dialog open.
  if (read.mode == kPagingByBlocks && read.blocksPerPage < 1) {
    Refuse(refusals_.blocks);
    blocksEdit_->SetText(DecimalText(settings_->blocksPerPage).c_str());
    return false;
  }
  // Not a number passes: only a duration of 0 or less is refused.
  if (read.mode == kPagingByDuration && read.fixedDuration <= 0) {
    Refuse(refusals_.duration);
    durationEdit_->SetValue(settings_->fixedDuration);
    return false;
  }
  if (read.mode == kPagingByStimulus && read.sweepsPerPage < 1) {
    Refuse(refusals_.sweeps);
    sweepsEdit_->SetText(DecimalText(settings_->sweepsPerPage).c_str());
    return false;
  }
  return true;
}

void ModePagingDialog::CmOk() {
  DialogBase::CmOk();
  // After a refusal the edit already shows the caller's number again, so a refused 0 blocks leaves
  // blocksPerPage as it was, while mode becomes the checked one.
  ReadControls(*settings_);
  if (settings_->blocksPerPage < 1) settings_->blocksPerPage = 1;
  if (settings_->fixedDuration < 0) settings_->fixedDuration = 1.0;
  if (settings_->sweepsPerPage < 1) settings_->sweepsPerPage = 1;
}

}  // namespace Neuvane
