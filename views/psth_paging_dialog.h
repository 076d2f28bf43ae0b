// PSTHPagingDialog (template 112, "Paging Options"): the PSTH view's paging. The sweep source
// is either every block ("Blocks", paging mode 1) or every event of a chosen stimulus channel
// ("Stimulus events", mode 3); beside it the sweeps per page and the pre-stimulus time. Works
// on the caller's copies and writes them on OK.
//
//   PSTHPagingDialog dialog(this, &copy, &stimulusName, &channels);
//   if (dialog.Execute() != IDCANCEL) ...
#pragma once

#include <vector>

#include "analysis/channel_queries.h"
#include "foundation/controls/dialog_base.h"
#include "foundation/controls/double_edit.h"
#include "foundation/qmk_string.h"
#include "platform/owl/controls.h"
#include "views/histogram_settings.h"

namespace Neuvane {

class PSTHPagingDialog : public QMK::DialogBase {
 public:
  // The copy and the name are read and written; channels is read.
  PSTHPagingDialog(TWindow* parent, PagingSettings* settings, QMK::String* stimulusName,
                   const EventChannelMap* channels);

  // The base's, then the combo, the checked sweep source (none for modes 0 and 2), the sweeps
  // per page and the pre-stimulus time; the combo is enabled in mode 3 only, and never
  // without channels (as after a click on either radio button).
  void SetupWindow() override;
  // FillStimulusCombo(): every channel name in the map's order, the current stimulus name
  // selected (else the first item); without channels one disabled item "No event channels
  // available" that stands for an empty name.
  void FillStimulusCombo();
  // The validators, then at least one sweep per page and a pre-stimulus time that is a
  // number of at least 0; a refusal keeps the dialog open with the user's text.
  bool CanClose() override;
  // OK as TDialog's, then the controls into the caller's copies: "Blocks" gives mode 1 and an
  // empty name, "Stimulus events" mode 3 and the selected channel's name; sweeps per page at
  // least 1, a negative pre-stimulus time 0.
  void CmOk() override;

  // Names(): one name per combo item, in item order.
  const std::vector<QMK::String>& Names() const { return names_; }

 private:
  void OnSweepSource();

  PagingSettings* settings_;
  QMK::String* stimulusName_;
  const EventChannelMap* channels_;
  std::vector<QMK::String> names_;
  bool hasChannels_ = false;
  TRadioButton* blocksRadio_;  // children of the dialog, deleted with it
  TRadioButton* stimulusRadio_;
  TComboBox* stimulusCombo_;
  TEdit* sweepsEdit_;
  DoubleEdit* preStimulusEdit_;

  DECLARE_RESPONSE_TABLE(PSTHPagingDialog);
};

}  // namespace Neuvane
