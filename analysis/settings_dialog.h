// SettingsDialogEx: the modal dialog of the Settings command. It shows one channel's detection
// settings (times in ms, threshold and tolerance in the channel's prefixed unit), lets the user
// pick another channel, refuses a pretrigger interval not shorter than the total one, opens the
// help topic, and hands the edited record back in `record`.
//
//   SettingsDialogEx dialog(mainWindow, dataDocument);
//   dialog.settings = doc.settings.get();  dialog.channel = current;
//   if (dialog.Execute() == IDOK) Store(dialog.record);
#pragma once

#include <cstdint>

#include "analysis/analysis_settings.h"
#include "foundation/controls/bmp_txt_button.h"
#include "foundation/controls/dialog_base.h"
#include "foundation/controls/double_edit.h"
#include "platform/owl/controls.h"
#include "sdk/recording_services.h"

namespace Neuvane {

class SettingsDialogEx : public QMK::DialogBase {
 public:
  // Dialog resource 122 of the module. The data document is kept without a reference: it
  // outlives the dialog's one run.
  SettingsDialogEx(TWindow* parent, IKymoDataDocument* dataDocument);
  ~SettingsDialogEx() override;

  // SetupWindow(): the channel list (the item index is the channel index), the shown channel,
  // the Help button's glyph and tooltip.
  void SetupWindow() override;
  // CanClose(): a total interval not above the pretrigger interval is refused with a message
  // before the fields' validators are asked.
  bool CanClose() override;
  // CmOk(): the controls into `record`, then the library's OK (which asks CanClose).
  void CmOk() override;
  // EvChannelChange(): shows the channel chosen in the list; edits made for the channel shown
  // before are dropped.
  void EvChannelChange();
  // CmHelp(): the help topic "NV_SpikeDetectSettings" of "NeuvaneHelp".
  void CmHelp();
  // ShowChannel(): `channel`'s units and record (made with the defaults when missing) into
  // the controls.
  void ShowChannel();

  IKymoDataDocument* dataDocument;
  DoubleEdit* thresholdEdit;
  DoubleEdit* pretriggerEdit;
  DoubleEdit* totalEdit;
  TComboBox* channelCombo;
  TRadioButton* wholeChannelRadio;
  TRadioButton* selectionRadio;
  TStatic* thresholdUnits;
  TStatic* toleranceUnits;
  TRadioButton* monophasicRadio;
  TRadioButton* biphasicRadio;
  TRadioButton* positiveRadio;
  TRadioButton* negativeRadio;
  DoubleEdit* toleranceEdit;
  QMKControls::TBmpTxtButton* helpButton;
  // Set by the caller before the dialog runs; not owned.
  AnalysisSettings* settings = nullptr;
  int32_t channel = 0;
  // 10 to the power of the shown channel's SI prefix.
  double unitScale = 1.0;
  // The shown channel's record as edited: the result after IDOK.
  DetectionSettingsRecord record;

 private:
  // The recording object of the data document, asked once per run; null without one.
  IRecordingObject* RecordingObject();

  ComPtr<IRecordingObject> recordingObject_;

  DECLARE_RESPONSE_TABLE(SettingsDialogEx);
};

}  // namespace Neuvane
