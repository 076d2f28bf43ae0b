// The histogram views' small modal dialogs: the bin width (BinSizeDialog), the paging mode
// and its parameters (PagingDialog) and the statistics the pane headers show
// (StatisticsDialog). Each works on a copy the view hands it and writes the copy on OK; the
// view acts only when Execute answers something other than IDCANCEL.
//
//   double width = binWidth;
//   BinSizeDialog dialog(this, &width, xUnits);
//   if (dialog.Execute() != IDCANCEL && width != binWidth) SendBinWidth(width);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/controls/dialog_base.h"
#include "foundation/controls/double_edit.h"
#include "foundation/qmk_string.h"
#include "platform/owl/controls.h"
#include "views/histogram_settings.h"
#include "views/mode_paging_dialog.h"

namespace Neuvane {

// BinSizeDialog (template 116): the width in [1e-7, the largest double], with the view's x
// units beside it.
class BinSizeDialog : public QMK::DialogBase {
 public:
  BinSizeDialog(TWindow* parent, double* binWidth, const QMK::String& units);

  void SetupWindow() override;
  // OK as TDialog's (the range validator may keep the dialog open), then the edit's value
  // goes to the caller's width.
  void CmOk() override;

 private:
  double* binWidth_;
  QMK::String units_;
  DoubleEdit* widthEdit_;  // children of the dialog, deleted with it
  TStatic* unitsText_;
};

// PagingDialog (template "PAGINGDIALOG"): the mode by radio button, and the edit of the
// chosen mode's parameter, the others disabled; refusals under the caption "Neuvane".
class PagingDialog : public ModePagingDialog {
 public:
  PagingDialog(TWindow* parent, PagingSettings* settings);
};

// StatisticsDialog (template 114): a check box per statistic.
class StatisticsDialog : public QMK::DialogBase {
 public:
  StatisticsDialog(TWindow* parent, HistogramStatsFlags* flags);

  void SetupWindow() override;
  // OK as TDialog's, then the caller's flags: 0xFFFFFF80 with the bit of every checked box.
  void CmOk() override;

 private:
  HistogramStatsFlags* flags_;
  std::array<TCheckBox*, kStatisticCount> boxes_;  // children of the dialog
};

// EditTextToInt(): the integer at the start of an edit's text, as _wtoi reads it (blanks, a
// sign, digits; 0 without digits), saturated at the 32-bit range; at most the first 31
// characters count.
int32_t EditTextToInt(std::u16string_view text);
// DecimalText(): value in decimal digits, as the integer edits show it.
std::u16string DecimalText(int32_t value);

}  // namespace Neuvane
