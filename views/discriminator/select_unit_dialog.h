// SelectUnitDlg (template 126, "Select Unit"): asks for one of the current channel's units.
// The analysis document runs it for "Assign to unit..." and assigns the selected spike to the
// unit it answers.
//
//   SelectUnitDlg dialog(mainWindow, doc);
//   if (dialog.Execute() == IDOK) Assign(dialog.UnitId());
#pragma once

#include <cstdint>

#include "foundation/controls/dialog_base.h"
#include "platform/owl/controls.h"

namespace Neuvane {

class SpikeDoc;

class SelectUnitDlg : public QMK::DialogBase {
 public:
  SelectUnitDlg(TWindow* parent, SpikeDoc* document);

  // SetupWindow(): one item per unit of the document's current channel (name, unit id), the
  // first selected; without units the combo is disabled and holds "No Units".
  void SetupWindow() override;
  // CmOk(): the selected item's unit id, then the base's OK. With only "No Units" there is
  // no unit to answer: the dialog ends as cancelled.
  void CmOk() override;

  int32_t UnitId() const { return unitId_; }

 private:
  TWindow* parent_;
  SpikeDoc* document_;
  int32_t unitId_ = -1;
  TComboBox* unitCombo_;  // child of the dialog, deleted with it
  bool hasUnits_ = false;
};

}  // namespace Neuvane
