// ModePagingDialog: the base of the paging dialogs that offer every mode by radio button
// (PagingDialog, CrossCorrPagingDialog). It holds the four radios and the three parameter
// edits, enables the checked mode's edit only, refuses a parameter out of range and writes the
// clamped record on OK; each dialog brings its template, its texts and what else it shows.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/controls/dialog_base.h"
#include "foundation/controls/double_edit.h"
#include "platform/owl/controls.h"
#include "views/histogram_settings.h"

namespace Neuvane {

// The texts of one dialog's refusals: the message boxes' caption and a message per parameter.
struct PagingRefusals {
  const char16_t* caption;
  const char16_t* blocks;
  const char16_t* duration;
  const char16_t* sweeps;
};

class ModePagingDialog : public QMK::DialogBase {
 public:
  // The base's, then the mode's radio button and the three parameters, only the mode's own
  // enabled.
  void SetupWindow() override;
  // The validators, then the chosen mode's parameter: a value out of range is refused with a
  // message, and its edit gets the caller's value back. No paging is always accepted.
  bool CanClose() override;
  // OK as TDialog's; then the controls go to the caller's record (also when CanClose
  // refused), clamped to at least one block, a duration of at least 0 (else 1 s) and at
  // least one sweep.
  void CmOk() override;

  // ReadControls(): the checked mode and its parameter into settings; the other modes'
  // fields keep their values.
  void ReadControls(PagingSettings& settings) const;

 protected:
  // settings is the caller's record, read and written; refusals' texts outlive the dialog.
  ModePagingDialog(TWindow* parent, TResId templateId, PagingSettings* settings,
                   const PagingRefusals& refusals);

 private:
  void EnableEdits(int32_t mode);
  void OnNoPaging() { EnableEdits(kNoPaging); }
  void OnBlocksPerPage() { EnableEdits(kPagingByBlocks); }
  void OnFixedDuration() { EnableEdits(kPagingByDuration); }
  void OnStimulusEvents() { EnableEdits(kPagingByStimulus); }
  // The refusal of one parameter: the message, and the caller's value back in its edit.
  void Refuse(const char16_t* message);

  PagingSettings* settings_;
  PagingRefusals refusals_;
  std::array<TRadioButton*, 4> radios_;  // by mode; children of the dialog
  TEdit* blocksEdit_;
  DoubleEdit* durationEdit_;
  TEdit* sweepsEdit_;

  DECLARE_RESPONSE_TABLE(ModePagingDialog);
};

}  // namespace Neuvane
