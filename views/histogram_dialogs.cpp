/*
 * Moves values between the caller's variables and the controls of three dialogs. SetupWindow loads
 * the controls after the base has set up the window, and CmOk writes back through the pointer
 * given at construction, which must therefore outlive the dialog. The paging dialog leaves both
 * steps to its base and supplies only the template and the refusal texts. Two free functions
 * convert between int32_t and the text of an integer edit.
 */
#include "views/histogram_dialogs.h"

#include <limits>
#include <string>

#include "resources/module_dialogs.h"

namespace Neuvane {

namespace {

constexpr double kSmallestBinWidth = 1e-7;
constexpr size_t kIntegerTextLimit = 31;
constexpr PagingRefusals kPagingRefusals = {
    u"Neuvane", u"Blocks per page must be greater than zero",
    u"Fixed duration must be greater than zero", u"Stimulus events must be greater than zero"};

}  // namespace

std::u16string DecimalText(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

int32_t EditTextToInt(std::u16string_view text) {
  text = text.substr(0, kIntegerTextLimit);
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  // The digits stop at 2147483648, one past the int32_t maximum, so a long run of them cannot
  // overflow the int64_t, while "-2147483648" still comes out exactly. "99999999999" stays at
  // 2147483648 and the check below turns it into 2147483647.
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

PagingDialog::PagingDialog(TWindow* parent, PagingSettings* settings)
    : TWindow(parent, nullptr, nullptr),
      ModePagingDialog(parent, DialogId::kPaging, settings, kPagingRefusals) {}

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
  // Box k stands for bit k, as in SetupWindow: with only boxes 0 and 2 checked the result is
  // 0xFFFFFF85.
  for (int k = 0; k < kStatisticCount; ++k)
    if (boxes_[static_cast<size_t>(k)]->IsChecked()) bits |= 1u << k;
  *flags_ = static_cast<HistogramStatsFlags>(bits);
}

}  // namespace Neuvane
