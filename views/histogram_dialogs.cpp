#include "views/histogram_dialogs.h"

#include <limits>
#include <string>

#include "platform/win32/message_box.h"
#include "resources/module_dialogs.h"

namespace Neuvane {

namespace {

constexpr double kSmallestBinWidth = 1e-7;
constexpr size_t kIntegerTextLimit = 31;
constexpr char16_t kCaption[] = u"Neuvane";
constexpr char16_t kBlocksRefused[] = u"Blocks per page must be greater than zero";
constexpr char16_t kDurationRefused[] = u"Fixed duration must be greater than zero";
constexpr char16_t kSweepsRefused[] = u"Stimulus events must be greater than zero";

std::u16string DecimalText(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

int32_t EditTextToInt(std::u16string_view text) {
  text = text.substr(0, kIntegerTextLimit);
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min(value * 10 + (text[i] - u'0'), kLimit);
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// ---- BinSizeDialog ----

BinSizeDialog::BinSizeDialog(TWindow* parent, double* binWidth, const QMK::String& units)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, DialogId::kBinSize, nullptr),
      binWidth_(binWidth),
      units_(units),
      widthEdit_(new DoubleEdit(this, DialogId::kBinWidthEdit, kSmallestBinWidth,
                                std::numeric_limits<double>::max())),
      unitsText_(new TStatic(this, DialogId::kBinUnitsText)) {}

void BinSizeDialog::SetupWindow() {
  DialogBase::SetupWindow();
  widthEdit_->SetValue(*binWidth_);
  unitsText_->SetText(units_.CStr());
}

void BinSizeDialog::CmOk() {
  DialogBase::CmOk();
  *binWidth_ = widthEdit_->GetValue();
}

// ---- PagingDialog ----

DEFINE_RESPONSE_TABLE1(PagingDialog, TDialog)
  EV_CHILD_NOTIFY(DialogId::kNoPagingRadio, BN_CLICKED, OnNoPaging),
  EV_CHILD_NOTIFY(DialogId::kBlocksPerPageRadio, BN_CLICKED, OnBlocksPerPage),
  EV_CHILD_NOTIFY(DialogId::kFixedDurationRadio, BN_CLICKED, OnFixedDuration),
  EV_CHILD_NOTIFY(DialogId::kStimulusEventsRadio, BN_CLICKED, OnStimulusEvents),
END_RESPONSE_TABLE;

PagingDialog::PagingDialog(TWindow* parent, PagingSettings* settings)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, DialogId::kPaging, nullptr),
      settings_(settings),
      radios_{new TRadioButton(this, DialogId::kNoPagingRadio),
              new TRadioButton(this, DialogId::kBlocksPerPageRadio),
              new TRadioButton(this, DialogId::kFixedDurationRadio),
              new TRadioButton(this, DialogId::kStimulusEventsRadio)},
      blocksEdit_(new TEdit(this, DialogId::kBlocksPerPageEdit)),
      durationEdit_(new DoubleEdit(this, DialogId::kFixedDurationEdit)),
      sweepsEdit_(new TEdit(this, DialogId::kSweepsPerPageEdit)) {}

void PagingDialog::SetupWindow() {
  DialogBase::SetupWindow();
  for (int32_t mode = 0; mode < static_cast<int32_t>(radios_.size()); ++mode)
    radios_[static_cast<size_t>(mode)]->SetCheck(settings_->mode == mode ? BF_CHECKED
                                                                         : BF_UNCHECKED);
  blocksEdit_->SetText(DecimalText(settings_->blocksPerPage).c_str());
  sweepsEdit_->SetText(DecimalText(settings_->sweepsPerPage).c_str());
  durationEdit_->SetValue(settings_->fixedDuration);
  EnableEdits(settings_->mode);
}

void PagingDialog::EnableEdits(int32_t mode) {
  blocksEdit_->EnableWindow(mode == kPagingByBlocks);
  durationEdit_->EnableWindow(mode == kPagingByDuration);
  sweepsEdit_->EnableWindow(mode == kPagingByStimulus);
}

void PagingDialog::ReadControls(PagingSettings& settings) const {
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

void PagingDialog::Refuse(const char16_t* message) {
  MessageBoxW(GetHandle(), message, kCaption, MB_OK | MB_ICONEXCLAMATION);
}

bool PagingDialog::CanClose() {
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
  if (read.mode == kPagingByStimulus && read.sweepsPerPage <= 0) {
    Refuse(kSweepsRefused);
    sweepsEdit_->SetText(DecimalText(settings_->sweepsPerPage).c_str());
    return false;
  }
  return true;
}

void PagingDialog::CmOk() {
  DialogBase::CmOk();
  ReadControls(*settings_);
  if (settings_->blocksPerPage < 1) settings_->blocksPerPage = 1;
  if (settings_->fixedDuration < 0) settings_->fixedDuration = 1.0;
  if (settings_->sweepsPerPage < 1) settings_->sweepsPerPage = 1;
}

// ---- StatisticsDialog ----

StatisticsDialog::StatisticsDialog(TWindow* parent, HistogramStatsFlags* flags)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, DialogId::kStatistics, nullptr),
      flags_(flags),
      boxes_{} {
  for (int k = 0; k < kStatisticCount; ++k)
    boxes_[static_cast<size_t>(k)] = new TCheckBox(this, DialogId::kStatisticBoxes[k]);
}

void StatisticsDialog::SetupWindow() {
  DialogBase::SetupWindow();
  const auto bits = static_cast<uint32_t>(*flags_);
  for (int k = 0; k < kStatisticCount; ++k)
    boxes_[static_cast<size_t>(k)]->SetCheck((bits >> k) & 1u ? BF_CHECKED : BF_UNCHECKED);
}

void StatisticsDialog::CmOk() {
  DialogBase::CmOk();
  // Bits 7 to 31 are always set; a statistic not checked is clear.
  uint32_t bits = 0xFFFFFF80u;
  for (int k = 0; k < kStatisticCount; ++k)
    if (boxes_[static_cast<size_t>(k)]->IsChecked()) bits |= 1u << k;
  *flags_ = static_cast<HistogramStatsFlags>(bits);
}

}  // namespace Neuvane
