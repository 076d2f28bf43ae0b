/*
 * Lets the user choose whether a PSTH's sweeps start at blocks or at stimulus events, and set the
 * sweeps per page and the pre-stimulus time. SetupWindow fills the controls from the caller's
 * record and channel map, CanClose refuses values out of range, and CmOk writes the record and the
 * stimulus name. The combo's list and names_ are filled together, and the selection is later
 * turned back into a name through names_.
 */
#include "views/psth_paging_dialog.h"

#include <cmath>

#include "platform/win32/message_box.h"
#include "resources/module_dialogs.h"
#include "views/event_channel_combo.h"
#include "views/histogram_dialogs.h"

namespace Neuvane {

namespace {

constexpr char16_t kCaption[] = u"Error in Paging Options";
constexpr char16_t kSweepsRefused[] = u"Sweeps Per Page must be one or greater";
constexpr char16_t kPreStimulusRefused[] =
    u"Pre-stimulus Time must be greater than or equal to zero";

}  // namespace

// Both radios share one handler, which reads the stimulus radio's state rather than which button
// was clicked.
DEFINE_RESPONSE_TABLE1(PSTHPagingDialog, TDialog)
  EV_CHILD_NOTIFY(DialogId::kSweepSourceBlocksRadio, BN_CLICKED, OnSweepSource),
  EV_CHILD_NOTIFY(DialogId::kSweepSourceStimulusRadio, BN_CLICKED, OnSweepSource),
END_RESPONSE_TABLE;

// The pointers are kept, so what they point to must outlive the dialog. stimulusName may be null;
// settings may not.
PSTHPagingDialog::PSTHPagingDialog(TWindow* parent, PagingSettings* settings,
                                   QMK::String* stimulusName, const EventChannelMap* channels)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, DialogId::kPsthPaging, nullptr),
      settings_(settings),
      stimulusName_(stimulusName),
      channels_(channels),
      blocksRadio_(new TRadioButton(this, DialogId::kSweepSourceBlocksRadio)),
      stimulusRadio_(new TRadioButton(this, DialogId::kSweepSourceStimulusRadio)),
      stimulusCombo_(new TComboBox(this, DialogId::kStimulusCombo, 0)),
      sweepsEdit_(new TEdit(this, DialogId::kPsthSweepsEdit)),
      preStimulusEdit_(new DoubleEdit(this, DialogId::kPreStimulusEdit)) {}

void PSTHPagingDialog::SetupWindow() {
  DialogBase::SetupWindow();
  // Sets hasChannels_, which the combo's enabling at the end depends on.
  FillStimulusCombo();
  // A record in another mode checks neither radio, and CmOk then leaves mode and name alone.
  blocksRadio_->SetCheck(settings_->mode == kPagingByBlocks ? BF_CHECKED : BF_UNCHECKED);
  stimulusRadio_->SetCheck(settings_->mode == kPagingByStimulus ? BF_CHECKED : BF_UNCHECKED);
  sweepsEdit_->SetText(DecimalText(settings_->sweepsPerPage).c_str());
  preStimulusEdit_->SetValue(settings_->extraValue);
  stimulusCombo_->EnableWindow(hasChannels_ && settings_->mode == kPagingByStimulus);
}

void PSTHPagingDialog::FillStimulusCombo() {
  hasChannels_ = FillEventChannelCombo(*stimulusCombo_, channels_, stimulusName_, names_);
}

void PSTHPagingDialog::OnSweepSource() {
  // Without channels the combo stays disabled: its one item names none.
  stimulusCombo_->EnableWindow(hasChannels_ && stimulusRadio_->IsChecked());
}

// A refused value stays in its edit for the user to correct, unlike in ModePagingDialog.
bool PSTHPagingDialog::CanClose() {
  if (!DialogBase::CanClose()) return false;
  if (EditTextToInt(sweepsEdit_->GetText()) <= 0) {
    MessageBoxW(GetHandle(), kSweepsRefused, kCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // A time that is no finite number (1e999 reads as infinity) would keep every spike queued
  // and count none.
  const double preStimulus = preStimulusEdit_->GetValue();
  // The negated comparison also catches a value that is no number. 0 is accepted, -0.5 refused.
  if (!(preStimulus >= 0.0) || !std::isfinite(preStimulus)) {
    MessageBoxW(GetHandle(), kPreStimulusRefused, kCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void PSTHPagingDialog::CmOk() {
  DialogBase::CmOk();
  if (blocksRadio_->IsChecked()) {
    settings_->mode = kPagingByBlocks;
    // Sweeps that start at blocks need no stimulus, so the caller's name is cleared.
    if (stimulusName_) *stimulusName_ = QMK::String();
  } else if (stimulusRadio_->IsChecked()) {
    settings_->mode = kPagingByStimulus;
    if (stimulusName_) *stimulusName_ = SelectedChannelName(*stimulusCombo_, names_);
  }
  // Time and sweep count apply to both sources, so they are read whichever radio is checked. The
  // clamps then turn 0 sweeps into 1 and -0.5 s into 0.
  settings_->extraValue = preStimulusEdit_->GetValue();
  settings_->sweepsPerPage = EditTextToInt(sweepsEdit_->GetText());
  if (settings_->sweepsPerPage < 1) settings_->sweepsPerPage = 1;
  if (settings_->extraValue < 0.0) settings_->extraValue = 0.0;
}

}  // namespace Neuvane
