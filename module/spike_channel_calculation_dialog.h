// SpikeChannelCalculationDialog: the channel calculation's modal dialog (template 121): the
// unit from the document's units, the mode (unit spikes at event time, or instantaneous
// frequency), and the help topic. Without units it says so and can only be cancelled. What is
// chosen goes into the settings it edits (not owned).
//
//   SpikeChannelCalculationDialog dialog(parent, site, settings);
//   if (dialog.Execute() == IDOK) ...  // settings hold the unit, its selector and the mode
#pragma once

#include "analysis/spike_data.h"
#include "foundation/controls/bmp_txt_button.h"
#include "foundation/controls/dialog_base.h"
#include "module/spike_channel_calculation.h"
#include "platform/owl/controls.h"

namespace Neuvane {

class SpikeChannelCalculationDialog : public QMK::DialogBase {
 public:
  // The site is held while the dialog lives; the settings outlive it.
  SpikeChannelCalculationDialog(TWindow* parent, IKymoDataDocument* site,
                                SpikeChannelCalculation::Settings& settings);
  ~SpikeChannelCalculationDialog() override;

  // SetupWindow(): the units of every channel in list order (the settings' unit selected,
  // else the first), or "No Units" with the combo box and the modes disabled; the mode; the
  // Help button's glyph and tooltip.
  void SetupWindow() override;
  // CanClose(): without units, the message box and false; otherwise the chosen unit (with
  // its selector calculation) and mode go into the settings.
  bool CanClose() override;
  // CmHelp(): the topic "NV_Channel_Calc" of "NeuvaneHelp".
  void CmHelp();

  // SpikeStoreOfSite(): the document's spike store through the site's data object; null
  // when there is none.
  static ComPtr<SpikeData> SpikeStoreOfSite(IKymoDataDocument* site);

 private:
  SpikeChannelCalculation::Settings& settings_;
  ComPtr<IKymoDataDocument> site_;
  ComPtr<SpikeData> store_;
  bool noUnits_ = true;
  TComboBox* unitCombo_;
  TRadioButton* spikesRadio_;
  TRadioButton* frequencyRadio_;
  QMKControls::TBmpTxtButton* helpButton_;

  DECLARE_RESPONSE_TABLE(SpikeChannelCalculationDialog);
};

}  // namespace Neuvane
