#include "views/cross_corr_paging_dialog.h"

#include <string>

#include "platform/win32/message_box.h"
#include "resources/module_dialogs.h"
#include "views/histogram_dialogs.h"

namespace Neuvane {

namespace {

constexpr char16_t kCaption[] = u"Error in Paging Options";
constexpr char16_t kBlocksRefused[] = u"Blocks Per Page must be greater than zero";
constexpr char16_t kDurationRefused[] = u"Fixed Duration must be greater than zero";
constexpr char16_t kSweepsRefused[] = u"Sweeps Per Page must be greater than zero";
constexpr char16_t kNoEventChannels[] = u"No event channels available";

std::u16string DecimalText(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

DEFINE_RESPONSE_TABLE1(CrossCorrPagingDialog, TDialog)
  EV_CHILD_NOTIFY(DialogId::kNoPagingRadio, BN_CLICKED, OnNoPaging),
  EV_CHILD_NOTIFY(DialogId::kBlocksPerPageRadio, BN_CLICKED, OnBlocksPerPage),
  EV_CHILD_NOTIFY(DialogId::kFixedDurationRadio, BN_CLICKED, OnFixedDuration),
  EV_CHILD_NOTIFY(DialogId::kStimulusEventsRadio, BN_CLICKED, OnStimulusEvents),
END_RESPONSE_TABLE;

CrossCorrPagingDialog::CrossCorrPagingDialog(TWindow* parent, PagingSettings* settings,
                                             QMK::String* referenceName,
                                             const EventChannelMap* channels)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, DialogId::kCrossCorrPaging, nullptr),
      settings_(settings),
      referenceName_(referenceName),
      channels_(channels),
      radios_{new TRadioButton(this, DialogId::kNoPagingRadio),
              new TRadioButton(this, DialogId::kBlocksPerPageRadio),
              new TRadioButton(this, DialogId::kFixedDurationRadio),
              new TRadioButton(this, DialogId::kStimulusEventsRadio)},
      blocksEdit_(new TEdit(this, DialogId::kBlocksPerPageEdit)),
      durationEdit_(new DoubleEdit(this, DialogId::kFixedDurationEdit)),
      sweepsEdit_(new TEdit(this, DialogId::kSweepsPerPageEdit)),
      referenceCombo_(new TComboBox(this, DialogId::kReferenceCombo, 0)) {}

void CrossCorrPagingDialog::SetupWindow() {
  DialogBase::SetupWindow();
  for (int32_t mode = 0; mode < static_cast<int32_t>(radios_.size()); ++mode)
    radios_[static_cast<size_t>(mode)]->SetCheck(settings_->mode == mode ? BF_CHECKED
                                                                         : BF_UNCHECKED);
  blocksEdit_->SetText(DecimalText(settings_->blocksPerPage).c_str());
  sweepsEdit_->SetText(DecimalText(settings_->sweepsPerPage).c_str());
  durationEdit_->SetValue(settings_->fixedDuration);
  EnableEdits(settings_->mode);
  FillReferenceCombo();
}

void CrossCorrPagingDialog::FillReferenceCombo() {
  referenceCombo_->ClearList();
  names_.clear();
  int selected = -1;
  if (channels_) {
    for (const auto& [name, channel] : *channels_) {
      const int index = referenceCombo_->AddString(name.CStr());
      names_.push_back(name);
      if (referenceName_ && name.View() == referenceName_->View()) selected = index;
    }
  }
  if (names_.empty()) {
    referenceCombo_->EnableWindow(false);
    referenceCombo_->AddString(kNoEventChannels);
    names_.emplace_back();
  }
  referenceCombo_->SetSelIndex(selected >= 0 ? selected : 0);
}

void CrossCorrPagingDialog::EnableEdits(int32_t mode) {
  blocksEdit_->EnableWindow(mode == kPagingByBlocks);
  durationEdit_->EnableWindow(mode == kPagingByDuration);
  sweepsEdit_->EnableWindow(mode == kPagingByStimulus);
}

void CrossCorrPagingDialog::ReadControls(PagingSettings& settings) const {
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

QMK::String CrossCorrPagingDialog::SelectedName() const {
  const int index = referenceCombo_->GetSelIndex();
  if (index < 0 || static_cast<size_t>(index) >= names_.size()) return QMK::String();
  return names_[static_cast<size_t>(index)];
}

void CrossCorrPagingDialog::Refuse(const char16_t* message) {
  MessageBoxW(GetHandle(), message, kCaption, MB_OK | MB_ICONEXCLAMATION);
}

bool CrossCorrPagingDialog::CanClose() {
  if (!DialogBase::CanClose()) return false;
  PagingSettings read = *settings_;
  ReadControls(read);
  if (read.mode == kPagingByBlocks && read.blocksPerPage < 1) {
    Refuse(kBlocksRefused);
    blocksEdit_->SetText(DecimalText(settings_->blocksPerPage).c_str());
    return false;
  }
  // Not a number passes: only a duration of 0 or less is refused.
  if (read.mode == kPagingByDuration && read.fixedDuration <= 0) {
    Refuse(kDurationRefused);
    durationEdit_->SetValue(settings_->fixedDuration);
    return false;
  }
  if (read.mode == kPagingByStimulus && read.sweepsPerPage < 1) {
    Refuse(kSweepsRefused);
    sweepsEdit_->SetText(DecimalText(settings_->sweepsPerPage).c_str());
    return false;
  }
  return true;
}

void CrossCorrPagingDialog::CmOk() {
  DialogBase::CmOk();
  ReadControls(*settings_);
  if (referenceName_) *referenceName_ = SelectedName();
  if (settings_->blocksPerPage < 1) settings_->blocksPerPage = 1;
  if (settings_->fixedDuration < 0) settings_->fixedDuration = 1.0;
  if (settings_->sweepsPerPage < 1) settings_->sweepsPerPage = 1;
}

}  // namespace Neuvane
