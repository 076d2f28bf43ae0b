// CrossCorrPagingDialog (template "CROSSCORRPAGINGDIALOG", "Paging and Reference Options"):
// the Cross-correlation view's paging mode with the parameter of the chosen mode, and the
// reference source, a unit's event channel or any other event channel of the recording. Works
// on the caller's copies and writes them on OK.
//
//   CrossCorrPagingDialog dialog(this, &copy, &referenceName, &channels);
//   if (dialog.Execute() != IDCANCEL) ...
#pragma once

#include <array>
#include <vector>

#include "analysis/channel_queries.h"
#include "foundation/controls/dialog_base.h"
#include "foundation/controls/double_edit.h"
#include "foundation/qmk_string.h"
#include "platform/owl/controls.h"
#include "views/histogram_settings.h"

namespace Neuvane {

class CrossCorrPagingDialog : public QMK::DialogBase {
 public:
  // The copy and the name are read and written; channels is read.
  CrossCorrPagingDialog(TWindow* parent, PagingSettings* settings, QMK::String* referenceName,
                        const EventChannelMap* channels);

  // The base's, then the mode's radio button, the three parameters (only the mode's own
  // enabled), then the combo.
  void SetupWindow() override;
  // FillReferenceCombo(): every channel name in the map's order, the current reference name
  // selected (else the first item); without channels one disabled item "No event channels
  // available" that stands for an empty name.
  void FillReferenceCombo();
  // The validators, then the chosen mode's parameter: out of range it is refused with a
  // message and its edit gets the caller's value back. No paging is always accepted.
  bool CanClose() override;
  // OK as TDialog's, then the controls into the caller's copy and the selected source's name;
  // clamped to at least one block and one sweep, a negative duration becoming 1 s.
  void CmOk() override;

  // ReadControls(): the checked mode and only its parameter; the others keep their values.
  void ReadControls(PagingSettings& settings) const;
  // Names(): one name per combo item, in item order.
  const std::vector<QMK::String>& Names() const { return names_; }

 private:
  void EnableEdits(int32_t mode);
  void OnNoPaging() { EnableEdits(kNoPaging); }
  void OnBlocksPerPage() { EnableEdits(kPagingByBlocks); }
  void OnFixedDuration() { EnableEdits(kPagingByDuration); }
  void OnStimulusEvents() { EnableEdits(kPagingByStimulus); }
  void Refuse(const char16_t* message);
  // SelectedName(): the name of the combo's selected item; empty without a selection.
  QMK::String SelectedName() const;

  PagingSettings* settings_;
  QMK::String* referenceName_;
  const EventChannelMap* channels_;
  std::vector<QMK::String> names_;
  std::array<TRadioButton*, 4> radios_;  // by mode; children of the dialog
  TEdit* blocksEdit_;
  DoubleEdit* durationEdit_;
  TEdit* sweepsEdit_;
  TComboBox* referenceCombo_;

  DECLARE_RESPONSE_TABLE(CrossCorrPagingDialog);
};

}  // namespace Neuvane
