// CrossCorrPagingDialog (template "CROSSCORRPAGINGDIALOG", "Paging and Reference Options"):
// the Cross-correlation view's paging mode with the parameter of the chosen mode, and the
// reference source, a unit's event channel or any other event channel of the recording. Works
// on the caller's copies and writes them on OK.
//
//   CrossCorrPagingDialog dialog(this, &copy, &referenceName, &channels);
//   if (dialog.Execute() != IDCANCEL) ...
#pragma once

#include <vector>

#include "analysis/channel_queries.h"
#include "foundation/qmk_string.h"
#include "platform/owl/controls.h"
#include "views/histogram_settings.h"
#include "views/mode_paging_dialog.h"

namespace Neuvane {

// The mode, its parameter, the refusals and the clamping are ModePagingDialog's, under the
// caption "Error in Paging Options".
class CrossCorrPagingDialog : public ModePagingDialog {
 public:
  // The copy and the name are read and written; channels is read.
  CrossCorrPagingDialog(TWindow* parent, PagingSettings* settings, QMK::String* referenceName,
                        const EventChannelMap* channels);

  // The base's (the mode's radio button, the three parameters, only the mode's own enabled),
  // then the combo.
  void SetupWindow() override;
  // FillReferenceCombo(): every channel name in the map's order, the current reference name
  // selected (else the first item); without channels one disabled item "No event channels
  // available" that stands for an empty name.
  void FillReferenceCombo();
  // The base's OK (the caller's copy, clamped), then the selected source's name.
  void CmOk() override;

  // Names(): one name per combo item, in item order.
  const std::vector<QMK::String>& Names() const { return names_; }

 private:
  QMK::String* referenceName_;
  const EventChannelMap* channels_;
  std::vector<QMK::String> names_;
  TComboBox* referenceCombo_;  // child of the dialog
};

}  // namespace Neuvane
